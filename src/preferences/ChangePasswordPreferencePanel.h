#pragma once

#include "preferences/PreferencePanel.h"
#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

#include <memory>
#include <optional>

class FeedbackBanner;
class KaButton;
class KaLabeledTextCtrl;
class PasswordPolicyCheck;
class PasswordPolicyPanel;
class RynClient;
class SecretValue;
class wxFocusEvent;
class wxShowEvent;

/// The page "Change password": the new password typed twice, checked against the service's
/// password policy while the user types (the policy panel below the fields), then changed by
/// the service after the security code it mails to the login address was confirmed. On success
/// the stored credentials follow the new password when the user keeps them in the system's
/// credential store. Not server-backed: it shows no service data and opens empty each time.
///
/// The typed passwords stay in the fields only while the page is shown: hiding the page, a
/// success and a logout empty both fields (their texts wiped). The policy checks run on the
/// policy check's tracked workers with their own wiping copies; late answers are dropped.
/// GUI thread only.
class ChangePasswordPreferencePanel : public PreferencePanel {
public:
    /// The code length used when the service names none.
    static constexpr unsigned DEFAULT_CODE_LENGTH = 6;

    /// Builds the page and connects it to the client (null: the process-wide one).
    static ChangePasswordPreferencePanel* create(wxWindow* parent, RynClient* client = nullptr);
    ~ChangePasswordPreferencePanel() override;

    /// Empties the form; on every showing of the page.
    void reloadData();
    void onButton(wxCommandEvent& event) override;

    /// The change flow (the button and Enter in either field); nothing while nobody is logged
    /// in.
    void submit();

    /// After a confirmed change: while the credentials are to be kept, the client's current
    /// ones (with the new password) replace the stored entry and the preference goes off when
    /// storing fails; otherwise the stored entry is deleted.
    void syncStoredCredentialsAfterPasswordChange();

    FeedbackBanner* getBanner() const { return feedbackBanner; }
    KaLabeledTextCtrl* getNewPasswordField() const { return newPasswordField; }
    KaLabeledTextCtrl* getVerifyPasswordField() const { return verifyPasswordField; }
    PasswordPolicyPanel* getPolicyPanel() const { return policyPanel; }
    PasswordPolicyCheck& getPolicyCheck() const { return *policyCheck; }
    KaButton* getSubmitButton() const { return submitButton; }
    int getSubmitButtonId() const { return submitButtonId; }

private:
    ChangePasswordPreferencePanel(wxWindow* parent, RynClient* client);
    void buildUi();
    KaLabeledTextCtrl* addPasswordField(const wxString& labelKey);
    void relayoutPolicyRow();
    void connectFormEvents();
    void disconnectFormEvents();

    /// Both fields non-empty and equal.
    bool passwordsMatchAndNotEmpty() const;
    void updateSubmitButtonState();
    void updatePasswordMatchHint();
    void onPasswordChanged(wxCommandEvent& event);
    void onVerifyPasswordChanged(wxCommandEvent& event);
    void onPasswordFocusLost(wxFocusEvent& event);
    void onEnterPressed(wxCommandEvent& event);
    void onShown(wxShowEvent& event);
    /// Empties both fields (texts wiped), drops the policy state and hides panel and banner.
    void resetForm();

    /// Asks the service to start the change (it mails a code); false after showing the
    /// failure. A code in the answer sets the length (at least 1).
    bool requestUpdate(const SecretValue& password, unsigned& codeLength);
    /// Asks for the code until the service confirms, the user stops or a failure ends it.
    bool runVerification(const SecretValue& password, unsigned codeLength);
    void showLatestError(RynEvent event, const wxString& fallback);
    void showFailureFeedback(const wxString& text);
    /// The last error recorded under the event, if any.
    std::optional<KaRestError> lastError(RynEvent event) const;

    SlotResult onLoggedOut(RynEventSlotData data);

    RynClient* rynClient;
    FeedbackBanner* feedbackBanner = nullptr;
    KaLabeledTextCtrl* newPasswordField = nullptr;
    KaLabeledTextCtrl* verifyPasswordField = nullptr;
    PasswordPolicyPanel* policyPanel = nullptr;
    KaButton* submitButton = nullptr;
    int submitButtonId = -1;
    std::unique_ptr<PasswordPolicyCheck> policyCheck;
    bool formConnected = false;
    ScopedConnections connections;
};
