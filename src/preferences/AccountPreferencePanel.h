#pragma once

#include "preferences/ServerBackedPreferencePanel.h"
#include "services/ryn/AddressDto.h"
#include "services/ryn/RynClient.h"
#include "services/ryn/UserDto.h"
#include "utils/SignalHub.h"

#include <array>
#include <optional>
#include <string>

class FeedbackBanner;
class KaButton;
class KaLabeledTextCtrl;
class KaTextCtrl;
class RynVerificationDlg;

/// The page "Account": the login e-mail, the name and the postal address with an optional
/// institution as the service keeps them. A save sends only what changed, in the order name,
/// address, e-mail, and stops at the first failure (what was saved before stays saved); the
/// form then shows again what the client holds. An e-mail change is confirmed with the code the
/// service mails to the new address; afterwards kept credentials follow the new address.
/// Values are trimmed before they are compared and sent; the e-mail's letter case is no change.
/// GUI thread only.
class AccountPreferencePanel : public ServerBackedPreferencePanel {
public:
    /// The code length used when the service names none.
    static constexpr unsigned DEFAULT_CODE_LENGTH = 6;

    enum Row { EMAIL, LAST_NAME, FIRST_NAME, INSTITUTION, STREET, ZIP_CODE, CITY, COUNTRY, ROWS };

    struct FieldWidgets {
        KaLabeledTextCtrl* labeledCtrl = nullptr;
        KaTextCtrl* input = nullptr;
        bool required = false;
        bool isEmail = false;
        bool touched = false;
    };

    /// Builds the page and connects it to the client (null: the process-wide one).
    static AccountPreferencePanel* create(wxWindow* parent, RynClient* client = nullptr);
    ~AccountPreferencePanel() override;

    void onButton(wxCommandEvent& event) override;
    /// The save of the changed parts.
    void submit();

    KaButton* getSubmitButton() const { return submitButton; }
    FeedbackBanner* getBanner() const { return feedbackBanner; }
    KaLabeledTextCtrl* getField(Row row) const { return fields[row].labeledCtrl; }

protected:
    bool requestClientData() override;
    bool applyClientData() override;
    void clearClientView() override;

private:
    AccountPreferencePanel(wxWindow* parent, RynClient* client);
    void buildUi();
    void addInputField(Row row, const wxString& labelKey, bool required);
    void addWideInputField(Row row, bool required, bool isEmail);
    void connectFormEvents();
    void disconnectFormEvents();

    FieldWidgets* findFieldByInput(wxObject* native);
    void resetValidationInteraction();
    void applyDataToForm();
    void setFormEnabled(bool enable);
    void clearForm();
    void setQuietly(Row row, const std::string& utf8);
    wxString trimmedValue(Row row) const;
    std::string trimmedUtf8(Row row) const;
    bool isFormValid() const;
    void refreshValidationDisplay(bool force);
    UserDto createTargetUser() const;
    AddressDto createTargetAddress() const;
    std::string createTargetEmail() const;
    bool userDiffers(const UserDto& target) const;
    void updateSubmitButtonState();
    void onTextChanged(wxCommandEvent& event);
    void refreshFromServer();
    bool updateUserFailFast(const UserDto& target);
    bool updateAddressFailFast(const AddressDto& target);
    bool updateEmailFailFast(const std::string& email);
    /// Asks the service for (another) code to the new address; false after showing the failure.
    bool requestEmailChange(const std::string& email, unsigned& codeLength);
    bool runEmailVerification(const std::string& email, unsigned codeLength);
    /// Kept credentials follow the confirmed address (with the current password); when they
    /// cannot be stored, they are no longer kept.
    void syncStoredCredentialsAfterEmailChange();
    void showLatestError(RynEvent event, const wxString& fallback);
    void showFailureFeedback(const wxString& text);
    std::optional<KaRestError> lastError(RynEvent event) const;

    SlotResult onLoggedIn(RynEventSlotData data);
    SlotResult onLoggedOut(RynEventSlotData data);
    SlotResult onUserAddressChanged(RynEventSlotData data);

    std::array<FieldWidgets, ROWS> fields{};
    FeedbackBanner* feedbackBanner = nullptr;
    KaButton* submitButton = nullptr;
    int submitButtonId = -1;
    RynVerificationDlg* verificationDlg = nullptr;
    UserDto loadedUser;
    AddressDto loadedAddress;
    std::string currentEmail;
    bool userDataReady = false;
    bool applyingData = false;
    bool submitAttempted = false;
    bool formConnected = false;
    ScopedConnections connections;
};
