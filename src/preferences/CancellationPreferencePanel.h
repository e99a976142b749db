#pragma once

#include "preferences/PreferencePanel.h"
#include "services/ryn/RynClient.h"
#include "utils/SignalHub.h"

#include <optional>

class FeedbackBanner;
class KaButton;
class RynClient;

/// The page "Cancel account": three paragraphs on what a cancellation means and the button that
/// starts it. The service mails a security code, which the security-code dialog asks for; the
/// page sends it to confirm. It reports only failures, in its banner; a confirmed cancellation
/// ends with the client's logout and the account coordinator's message. Not server-backed: it
/// loads nothing. GUI thread only.
class CancellationPreferencePanel : public PreferencePanel {
public:
    /// The code length used when the service names none.
    static constexpr unsigned DEFAULT_CODE_LENGTH = 6;

    /// Builds the page and connects it to the client (null: the process-wide one).
    static CancellationPreferencePanel* create(wxWindow* parent, RynClient* client = nullptr);
    ~CancellationPreferencePanel() override;

    /// Hides an old banner and sets the button's state; on every activation of the page.
    void reloadData();
    void onButton(wxCommandEvent& event) override;

    /// The cancellation flow; nothing while no user is logged in.
    void submit();

    FeedbackBanner* getBanner() const { return banner; }
    KaButton* getSubmitButton() const { return submitButton; }
    int getSubmitButtonId() const { return submitButtonId; }

private:
    CancellationPreferencePanel(wxWindow* parent, RynClient* client);
    void buildUi();
    void addParagraph(const wxString& key);
    void connectFormEvents();
    void disconnectFormEvents();
    void updateSubmitButtonState();

    /// Asks the service to start (it mails a code); false after showing the failure. A code in
    /// the answer sets the length (at least 1).
    bool requestStart(unsigned& codeLength);
    /// Asks for the code until the service confirms, the user stops or a failure ends it.
    void runVerification(unsigned codeLength);
    void showFailureFeedback(const wxString& text);
    /// The last error recorded under the event, if any.
    std::optional<KaRestError> lastError(RynEvent event) const;

    SlotResult onLoggedOut(RynEventSlotData data);

    RynClient* rynClient;
    FeedbackBanner* banner = nullptr;
    KaButton* submitButton = nullptr;
    int submitButtonId = -1;
    /// The last flow ended without any answer of the service: its failure stays through the
    /// logout that follows.
    bool keepBannerAtLogout = false;
    ScopedConnections connections;
};
