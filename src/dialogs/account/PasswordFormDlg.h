#pragma once

#include "controls/KaButtonActionObserveable.h"
#include "dialogs/KaDialogBase.h"
#include "services/Credentials.h"
#include "utils/SignalHub.h"

#include <wx/dialog.h>

#include <memory>

class KaButton;
class KaExtendedLabel;
class KaTextCtrl;
class PasswordPolicyCheck;
class PasswordPolicyPanel;
class wxBoxSizer;
class wxFocusEvent;

/// What the registration and the password reset dialog share: a new password typed twice with
/// the mismatch hint, the password-policy panel fed by the policy check while the user types,
/// the "Remember access" toggle, a submit button enabled only under the dialog's rule, and a
/// submit that reads the credentials after every validator passed. Opening starts a policy
/// check of the (usually empty) password; closing drops the answers still to come and empties
/// the fields. GUI thread only; the caller destroys the dialog after `open` returned.
class PasswordFormDlg : public wxDialog, public KaDialogBase {
public:
    ~PasswordFormDlg() override;

    void showStoreCredentialsCheckBox(bool show);
    bool hasToStoreCredentials() const;
    /// What the last valid submit read (empty before one).
    const Credentials& getCredentials() const { return credentials; }

    KaTextCtrl* getEmailField() const { return emailField; }
    KaTextCtrl* getPasswordField() const { return passwordField; }
    KaTextCtrl* getVerifyPasswordField() const { return verifyPasswordField; }
    KaExtendedLabel* getPasswordMismatchHint() const { return passwordMismatchHint; }
    PasswordPolicyPanel* getPolicyPanel() const { return policyPanel; }
    PasswordPolicyCheck& getPolicyCheck() const { return *policyCheck; }
    KaButton* getRememberToggle() const { return rememberToggle; }
    KaButton* getSubmitButton() const { return submitButton; }
    KaButton* getCloseButton() const { return closeButton; }

protected:
    PasswordFormDlg(wxTopLevelWindow* parent, const wxString& windowTitle);

    /// The close button and the e-mail with its caption (the field takes the focus after
    /// showing).
    void createEmailComponents();
    /// The password part, the toggle and the submit button.
    void createFormComponents(const wxString& passwordCaptionText, int verifyId, int submitId,
                              const wxString& submitLabel);
    /// The column with the header row: the heading and the close button.
    wxBoxSizer* createColumn(const wxString& heading);
    /// A row stretched to the width with a scalable border below.
    void addRow(wxBoxSizer* column, wxWindow* window, const BaseSize<int>& below);
    /// Adds the toggle and the submit button, then sets width, padding and densities.
    void finishLayout(wxBoxSizer* column);
    void connectFormComponents();
    void disconnectFormComponents();

    /// Whether the submit button may be pressed now.
    virtual bool isSubmitAllowed() const = 0;
    void updateSubmitButtonState();
    /// Both password fields non-empty and equal.
    bool passwordsMatch() const;
    void updatePasswordMatchHint();
    /// Relayouts when the hint's visibility changed.
    void showHint(KaExtendedLabel* hint, bool shown);
    /// Accepted when every validator passed, `inputAccepted` holds, the passwords are equal and
    /// the policy allows it: the credentials are read and the dialog closes with 5100. Refused:
    /// the message of the text key and both password fields emptied.
    void submit(bool inputAccepted, const wxString& refusedTextKey);
    /// Hides the mismatch hints (the subclass adds its own).
    virtual void hideHints();
    /// Empties the fields without text events (the subclass adds its own).
    virtual void clearFields();

    void beforeOpen() override;
    void beforeClose() override;

    Credentials credentials;
    KaTextCtrl* emailField = nullptr;
    KaTextCtrl* passwordField = nullptr;
    KaTextCtrl* verifyPasswordField = nullptr;
    KaExtendedLabel* passwordMismatchHint = nullptr;
    PasswordPolicyPanel* policyPanel = nullptr;
    KaButton* rememberToggle = nullptr;
    KaButton* submitButton = nullptr;
    KaButton* closeButton = nullptr;
    KaExtendedLabel* titleLabel = nullptr;
    KaExtendedLabel* emailCaption = nullptr;
    KaExtendedLabel* passwordCaption = nullptr;
    KaExtendedLabel* verifyPasswordCaption = nullptr;
    std::unique_ptr<PasswordPolicyCheck> policyCheck;

private:
    void onSubmitButton(wxCommandEvent& event);
    void onPasswordChanged(wxCommandEvent& event);
    void onVerifyPasswordChanged(wxCommandEvent& event);
    void onPasswordFocusLost(wxFocusEvent& event);
    SlotResult onCloseButton(KaButtonActionSlotData data);
    /// The submit of the button and of Enter in the confirm-password field.
    virtual void validateAndSubmit() = 0;
    void onEnterPressed(wxCommandEvent& event);

    int submitButtonId = wxID_ANY;
    bool formConnected = false;
    ScopedConnections formConnections;
};
