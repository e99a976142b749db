#pragma once

#include "dialogs/KaDialogBase.h"
#include "pgf/KaCanvas.h"
#include "services/Credentials.h"
#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

#include <wx/dialog.h>

class KaButton;
class KaExtendedLabel;
class KaTextCtrl;
class wxPGFComponent;

/// The modal sign-in to the online account: an e-mail, a password, the "Remember access"
/// toggle, a forgot-password link and a register link. It only collects and checks the input;
/// the caller logs in with `getCredentials` after 5100 (and alone decides on storing them).
/// Closes with 5100 (valid submit), 5101 (close button, Escape), 202 (forgot password: the
/// typed e-mail stays readable by `getEmail`) or 203 (register). A logout of the service client
/// empties the password. GUI thread only; the caller destroys it after `open` returned.
class RynLoginDlg : public wxDialog, public KaDialogBase {
public:
    static constexpr int PASSWORD_LOST_CODE = 202;
    static constexpr int REGISTER_CODE = 203;
    static constexpr int LOGIN_BUTTON_ID = 189;
    static constexpr int REGISTER_LINK_ID = 203;

    /// Built over the parent with its controls laid out and connected to the service client.
    static RynLoginDlg* create(wxTopLevelWindow* parent);
    ~RynLoginDlg() override;

    void showStoreCredentialsCheckBox(bool show);
    void setHasToStoreCredentials(bool value);
    bool hasToStoreCredentials() const;
    /// Fills both fields without text events; the next opening gives the login button the
    /// focus.
    void setCredentials(const Credentials& prefill);
    /// The e-mail field's text, whatever the close code.
    wxString getEmail() const;
    /// What a valid submit read (empty otherwise).
    const Credentials& getCredentials() const { return credentials; }

    KaTextCtrl* getEmailField() const { return emailField; }
    KaTextCtrl* getPasswordField() const { return passwordField; }
    KaButton* getRememberToggle() const { return rememberToggle; }
    KaButton* getLoginButton() const { return loginButton; }
    KaButton* getCloseButton() const { return closeButton; }
    wxPGFComponent* getPasswordLostLink() const { return passwordLostLink; }
    wxPGFComponent* getRegisterLink() const { return registerLink; }

protected:
    void beforeClose() override;
    void beforeOpen() override;

private:
    explicit RynLoginDlg(wxTopLevelWindow* parent);
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void disconnectComponents();

    void validateAndLogin();
    void onLoginButton(wxCommandEvent& event);
    void onEnterPressed(wxCommandEvent& event);
    SlotResult onPasswordLost(KaCanvasActionSlotData data);
    SlotResult onRegister(KaCanvasActionSlotData data);
    SlotResult onCloseButton(KaButtonActionSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);

    Credentials credentials;
    KaExtendedLabel* titleLabel = nullptr;
    KaExtendedLabel* emailCaption = nullptr;
    KaExtendedLabel* passwordCaption = nullptr;
    KaTextCtrl* emailField = nullptr;
    KaTextCtrl* passwordField = nullptr;
    KaButton* rememberToggle = nullptr;
    KaButton* loginButton = nullptr;
    KaButton* closeButton = nullptr;
    wxPGFComponent* passwordLostLink = nullptr;
    wxPGFComponent* noAccountText = nullptr;
    wxPGFComponent* registerLink = nullptr;
    bool credentialsPrefilled = false;
    bool connected = false;
    ScopedConnections connections;
};
