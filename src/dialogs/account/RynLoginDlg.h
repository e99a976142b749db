#pragma once

#include "dialogs/KaDialogBase.h"
#include "pgf/KaCanvas.h"
#include "services/Credentials.h"
#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

#include <wx/dialog.h>

#include <functional>

class KaButton;
class KaExtendedLabel;
class KaTextCtrl;
class wxPGFComponent;

/// The modal sign-in to the online account: an e-mail, a password, the "Remember access"
/// toggle, a forgot-password link and a register link. Without a login client it only collects
/// and checks the input: the caller logs in with `getCredentials` after 5100. With one
/// (`runLoginWith`) a valid submit starts the login on the client's worker and the dialog
/// stays open in its busy state (the input locked, "Logging in…", a Cancel button) until the
/// login ends: 5100 once logged in, 204 when it was refused (the caller shows why). Cancel, the
/// close button, Escape and the window's close request then cancel the login and close with
/// 5101 at its end (within a second); a close forced from outside (the program's end) cancels
/// it and closes at once. Otherwise closes with 5101 (close button, Escape), 202 (forgot
/// password: the typed e-mail stays readable by `getEmail`) or 203 (register). A logout of the
/// service client empties the password. GUI thread only; the caller destroys it after `open`
/// returned.
class RynLoginDlg : public wxDialog, public KaDialogBase {
public:
    static constexpr int PASSWORD_LOST_CODE = 202;
    static constexpr int REGISTER_CODE = 203;
    static constexpr int LOGIN_FAILED_CODE = 204;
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
    /// A valid submit logs in through the client (null: the caller does): `beforeStart` gets
    /// the credentials and the remember toggle's state right before the login starts.
    void runLoginWith(RynClient* client,
                      std::function<void(const Credentials&, bool remember)> beforeStart);
    /// Whether a login started here has not ended yet.
    bool isLoginBusy() const { return busy; }
    bool isCancelling() const { return cancelling; }
    /// Asks the running login to stop; the dialog closes at its end. Nothing when idle.
    void cancelRunningLogin();

    KaTextCtrl* getEmailField() const { return emailField; }
    KaTextCtrl* getPasswordField() const { return passwordField; }
    KaButton* getRememberToggle() const { return rememberToggle; }
    KaButton* getLoginButton() const { return loginButton; }
    KaButton* getCloseButton() const { return closeButton; }
    KaButton* getCancelLoginButton() const { return cancelLoginButton; }
    KaExtendedLabel* getBusyLabel() const { return busyLabel; }
    wxPGFComponent* getPasswordLostLink() const { return passwordLostLink; }
    wxPGFComponent* getRegisterLink() const { return registerLink; }

protected:
    void beforeClose() override;
    void beforeOpen() override;
    void beforeCancel() override;
    void onCharHook(wxKeyEvent& event) override;
    void onClose(wxCloseEvent& event) override;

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
    SlotResult onLoginLoggedIn(RynEventSlotData data);
    SlotResult onLoginEnded(RynEventSlotData data);
    /// Locks or frees the input and swaps the login button for Cancel.
    void setBusy(bool value);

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
    KaButton* cancelLoginButton = nullptr;
    KaExtendedLabel* busyLabel = nullptr;
    RynClient* loginClient = nullptr;
    std::function<void(const Credentials&, bool)> beforeLoginStart;
    bool busy = false;
    bool cancelling = false;
    ScopedConnections loginConnections;
    bool credentialsPrefilled = false;
    bool connected = false;
    ScopedConnections connections;
};
