#pragma once

#include "dialogs/account/PasswordFormDlg.h"
#include "services/ryn/RynClient.h"

/// The modal creation of an account: the e-mail twice, the password twice with the policy
/// panel, and the "Remember access" toggle (unticked at every construction). The register
/// button is enabled while both e-mails are filled and equal, both passwords are filled and
/// equal, and the policy does not refuse the password. Closes with 5100 after a valid submit
/// (`getCredentials`) or 5101. A logout empties every field. GUI thread only.
class RynRegisterDlg : public PasswordFormDlg {
public:
    static constexpr int REGISTER_BUTTON_ID = 193;
    static constexpr int VERIFY_EMAIL_FIELD_ID = 206;

    static RynRegisterDlg* create(wxTopLevelWindow* parent);
    ~RynRegisterDlg() override;

    /// Both e-mail fields, without text events.
    void setEmail(const wxString& email);

    KaTextCtrl* getVerifyEmailField() const { return verifyEmailField; }
    KaExtendedLabel* getEmailMismatchHint() const { return emailMismatchHint; }

protected:
    bool isSubmitAllowed() const override;
    void hideHints() override;
    void clearFields() override;

private:
    explicit RynRegisterDlg(wxTopLevelWindow* parent);
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void disconnectComponents();

    bool emailsMatchAndNotEmpty() const;
    void updateEmailMatchHint();
    void validateAndSubmit() override;
    void onEmailChanged(wxCommandEvent& event);
    SlotResult onUserCreated(RynEventSlotData data);
    SlotResult onLoginFailed(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);

    KaExtendedLabel* verifyEmailCaption = nullptr;
    KaExtendedLabel* emailMismatchHint = nullptr;
    KaTextCtrl* verifyEmailField = nullptr;
    bool connected = false;
    ScopedConnections connections;
};
