#pragma once

#include "dialogs/KaDialogBase.h"
#include "pgf/KaCanvas.h"
#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

#include <wx/dialog.h>

class KaButton;
class KaExtendedLabel;
class KaTextCtrl;
class wxPGFComponent;

/// The modal request for the security code the service has just mailed, for every flow the
/// service confirms with a code. The caller gives the text naming the address, the code length
/// (0: unlimited) and the title, and reads the code with `getSecurityCode` after 5100. Closes
/// with 5100 (confirm or Enter with a code), 5101 (close button, Escape) or 194 (send a new
/// code). The code stays in the field after closing until the next opening or a logout. GUI
/// thread only; the caller destroys it after `open` returned.
class RynVerificationDlg : public wxDialog, public KaDialogBase {
public:
    static constexpr int RESEND_CODE = 194;
    static constexpr int CODE_FIELD_ID = 204;
    static constexpr int CONFIRM_BUTTON_ID = 188;

    static RynVerificationDlg* create(wxTopLevelWindow* parent);
    ~RynVerificationDlg() override;

    /// Sets the title and the address text, empties the field, limits it to the code length
    /// and shows the dialog modally; the close code.
    int open(const wxString& address, unsigned codeLength, const wxString& title);
    void setTitle(const wxString& text);
    /// The field's text.
    wxString getSecurityCode() const;

    KaExtendedLabel* getTitleLabel() const { return titleLabel; }
    KaExtendedLabel* getAddressLabel() const { return addressLabel; }
    KaTextCtrl* getCodeField() const { return codeField; }
    KaButton* getConfirmButton() const { return confirmButton; }
    KaButton* getCloseButton() const { return closeButton; }
    wxPGFComponent* getResendLink() const { return resendLink; }

protected:
    void beforeOpen() override;

private:
    explicit RynVerificationDlg(wxTopLevelWindow* parent);
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void disconnectComponents();

    void validateAndConfirm();
    void onConfirmationButton(wxCommandEvent& event);
    void onEnterPressed(wxCommandEvent& event);
    void onCodeChanged(wxCommandEvent& event);
    SlotResult onLoggedOut(RynEventSlotData data);
    SlotResult onResend(KaCanvasActionSlotData data);
    SlotResult onCloseButton(KaButtonActionSlotData data);

    KaExtendedLabel* titleLabel = nullptr;
    KaExtendedLabel* sentCaption = nullptr;
    KaExtendedLabel* addressLabel = nullptr;
    KaExtendedLabel* codeCaption = nullptr;
    KaTextCtrl* codeField = nullptr;
    KaButton* confirmButton = nullptr;
    KaButton* closeButton = nullptr;
    wxPGFComponent* resendLink = nullptr;
    /// The code length of the opening; 0: unlimited.
    unsigned codeLength = 0;
    bool connected = false;
    ScopedConnections connections;
};
