#pragma once

#include "dialogs/account/PasswordFormDlg.h"

/// The modal reset of a forgotten password: the account e-mail and a new password typed twice
/// with the policy panel, and the "Remember access" toggle. The reset button is enabled while
/// the e-mail is filled, both passwords are filled and equal and the policy does not refuse
/// the password. Closes with 5100 after a valid submit (`getCredentials`: the e-mail and the
/// new password) or 5101. GUI thread only.
class RynPasswordLossDlg : public PasswordFormDlg {
public:
    static constexpr int SUBMIT_BUTTON_ID = 191;
    static constexpr int VERIFY_PASSWORD_FIELD_ID = 207;

    static RynPasswordLossDlg* create(wxTopLevelWindow* parent);
    ~RynPasswordLossDlg() override;

    /// The e-mail without a text event; the password field takes the focus after showing.
    void setEmail(const wxString& email);
    void setHasToStoreCredentials(bool value);

protected:
    bool isSubmitAllowed() const override;

private:
    explicit RynPasswordLossDlg(wxTopLevelWindow* parent);
    void createComponents();
    void layoutComponents();
    void connectComponents();
    void disconnectComponents();

    void validateAndSubmit() override;
    void onEmailChanged(wxCommandEvent& event);

    bool connected = false;
};
