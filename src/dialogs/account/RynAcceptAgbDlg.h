#pragma once

#include "dialogs/KaDialogBase.h"
#include "pgf/KaCanvas.h"
#include "utils/SignalHub.h"

#include <wx/dialog.h>

#include <string>

class KaButton;
class KaExtendedLabel;
class KaHtmlWindow;
class wxPGFComponent;

/// The modal acceptance of the service's terms: the terms as HTML, the accept toggle with the
/// privacy link and the accept button, enabled exactly while the toggle is ticked. The update
/// wording adds the link to the list of changes. It only shows and answers: 5100 accepted, 5101
/// declined (close button, Escape); fetching and confirming are the caller's. GUI thread only;
/// the caller destroys it after `open` returned.
class RynAcceptAgbDlg : public wxDialog, public KaDialogBase {
public:
    /// Built over the parent with the terms (UTF-8 HTML) and the wording.
    static RynAcceptAgbDlg* create(wxTopLevelWindow* parent, const std::string& agbHtml,
                                   bool isUpdate);
    ~RynAcceptAgbDlg() override;

    /// Shows the terms and lays the dialog out again.
    void setAgbs(const std::string& agbHtml);
    bool isUpdateWording() const { return isUpdate; }

    KaExtendedLabel* getIntroLabel() const { return introLabel; }
    KaButton* getAcceptToggle() const { return acceptToggle; }
    KaButton* getAcceptButton() const { return acceptButton; }
    KaButton* getCloseButton() const { return closeButton; }
    KaHtmlWindow* getHtmlView() const { return htmlView; }
    /// Null in the first-time wording.
    wxPGFComponent* getChangesLink() const { return changesLink; }
    wxPGFComponent* getPrivacyLink() const { return privacyLink; }

private:
    RynAcceptAgbDlg(wxTopLevelWindow* parent, bool isUpdate);
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void disconnectComponents();

    SlotResult onCloseButton(KaButtonActionSlotData data);
    SlotResult onAcceptCheckBox(KaButtonActionSlotData data);
    SlotResult onAcceptButton(KaButtonActionSlotData data);
    SlotResult onChanges(KaCanvasActionSlotData data);
    SlotResult onPrivacyPolicy(KaCanvasActionSlotData data);

    bool isUpdate;
    KaExtendedLabel* titleLabel = nullptr;
    KaExtendedLabel* introLabel = nullptr;
    KaButton* closeButton = nullptr;
    KaButton* acceptToggle = nullptr;
    KaButton* acceptButton = nullptr;
    KaHtmlWindow* htmlView = nullptr;
    wxPGFComponent* changesLink = nullptr;
    wxPGFComponent* privacyLink = nullptr;
    bool connected = false;
    ScopedConnections connections;
};
