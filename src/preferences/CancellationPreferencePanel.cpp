/*
 * Cancels the logged-in account in two steps: submit asks the service to start the cancellation,
 * then a code entered in a dialog confirms it. requestStart delivers the length of the code and is
 * used again when the user wants a new one; runVerification repeats the dialog until the attempt
 * is decided. Failures end in the banner through showFailureFeedback, except a wrong code, which
 * gets a message and another try. Error lists kept by the client are emptied before each call, so
 * that what is found afterwards belongs to it. keepBannerAtLogout links the end of an attempt with
 * a logout that may follow.
 */
#include "preferences/CancellationPreferencePanel.h"

#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "dialogs/MessageDlg.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "dialogs/account/RynWaitDlg.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "managers/account/RynAccountCoordinator.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/sizer.h>

#include <algorithm>

// The button must exist before its state is set, so buildUi comes first.
CancellationPreferencePanel* CancellationPreferencePanel::create(wxWindow* parent,
                                                                 RynClient* client) {
    auto* page = new CancellationPreferencePanel(parent, client);
    page->buildUi();
    page->connectFormEvents();
    page->updateSubmitButtonState();
    return page;
}

// Without a client of its own the page uses the process-wide one.
CancellationPreferencePanel::CancellationPreferencePanel(wxWindow* parent, RynClient* client)
    : PreferencePanel(parent), rynClient(client != nullptr ? client : RynClient::getInstance()) {}

CancellationPreferencePanel::~CancellationPreferencePanel() {
    // A later logout event must not reach a page that is gone.
    disconnectFormEvents();
}

void CancellationPreferencePanel::buildUi() {
    addCategory(wxID_ANY, "PREF_CANCELLATION_HEADLINE", wxNullColour);
    // Added ahead of the paragraphs, so that messages appear above the text.
    banner = addFeedbackBanner();
    addParagraph("PREF_CANCELLATION_DESCRIPTION_1");
    addParagraph("PREF_CANCELLATION_DESCRIPTION_2");
    addParagraph("PREF_CANCELLATION_DESCRIPTION_3");

    // The id is kept because onButton recognises the button by it.
    submitButtonId = wxWindow::NewControlId();
    wxBoxSizer* column = addPanel(wxID_ANY, true);
    submitButton = KaButton::createLabelButton(column->GetContainingWindow(), submitButtonId,
                                               uiText("PREF_CANCELLATION_SUBMIT_BUTTON"),
                                               Theme::SERVICE_ACTION);
    // Replaces the colours of the service theme with red, darker under the pointer.
    submitButton->getStyles()
        ->setBackgroundColor(wxColour(255, 0, 0))
        .setBackgroundColorHovered(wxColour(200, 0, 0));
    submitButton->getStyles()->setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE);
    column->Add(submitButton, 0, wxEXPAND);
    updatePPI();
}

void CancellationPreferencePanel::addParagraph(const wxString& key) {
    wxBoxSizer* column = addPanel(wxID_ANY, true);
    auto* label = new KaExtendedLabel(column->GetContainingWindow(), uiText(key));
    label->setFont(FontName::PREFERENCE_LABEL);
    label->setMultiline(true);
    label->setExpandedBySizer(true);
    column->Add(label, 0, wxEXPAND);
}

void CancellationPreferencePanel::connectFormEvents() {
    connections += rynClient->connectRynEvent(RynEvent::LOGGED_OUT,
                                              &CancellationPreferencePanel::onLoggedOut, this);
}

void CancellationPreferencePanel::disconnectFormEvents() {
    connections.clear();
}

void CancellationPreferencePanel::updateSubmitButtonState() {
    submitButton->Enable(rynClient->isLoggedIn());
}

// Starts afresh: an old failure message and its protection against the next logout are both
// dropped.
void CancellationPreferencePanel::reloadData() {
    keepBannerAtLogout = false;
    banner->hideFeedback();
    updateSubmitButtonState();
    refresh();
}

void CancellationPreferencePanel::onButton(wxCommandEvent& event) {
    if (event.GetId() == submitButtonId)
        submit();
    else
        PreferencePanel::onButton(event);
}

void CancellationPreferencePanel::submit() {
    // The login can end after the button was enabled, so it is tested again here.
    if (!rynClient->isLoggedIn())
        return;
    keepBannerAtLogout = false;
    banner->hideFeedback();
    refresh();
    // Kept in a named variable so that it lasts until submit returns, through the requests and the
    // dialogs.
    const auto scope =
        RynAccountCoordinator::getInstance()->scopedConnectivityParent(getDialogParent());
    // This length stands if the answer brings no security code.
    unsigned codeLength = DEFAULT_CODE_LENGTH;
    if (!requestStart(codeLength))
        return;
    runVerification(codeLength);
}

// Takes the last entry of the list. It says something about the latest call only if the list was
// cleared before that call.
std::optional<KaRestError> CancellationPreferencePanel::lastError(RynEvent event) const {
    const std::vector<KaRestError> errors = rynClient->getErrors(event);
    if (errors.empty())
        return std::nullopt;
    return errors.back();
}

bool CancellationPreferencePanel::requestStart(unsigned& codeLength) {
    rynClient->clearErrors(RynEvent::CANCELLATION_FAILED);
    // Two levels of result: the outer one is empty if the wait gave no result, which returns
    // without a message; the inner one is empty if the service call failed, which shows the error
    // or a general text.
    const std::optional<std::optional<CancellationDto>> asked =
        RynWaitDlg::perform<std::optional<CancellationDto>>(
            getDialogParent(), *rynClient, [](RynClient& service) {
                return service.getAccountOperations().requestCancellation();
            });
    if (!asked)
        return false;
    const std::optional<CancellationDto>& answer = *asked;
    if (!answer) {
        const std::optional<KaRestError> error = lastError(RynEvent::CANCELLATION_FAILED);
        showFailureFeedback(error ? Converter::kastr2wxstr(error->getMessage())
                                  : uiText("PREF_CANCELLATION_FAILED"));
        return false;
    }
    // The limit is applied before the cast: 6 stays 6, while 0 or -1 becomes 1 instead of a
    // useless or huge unsigned length.
    if (answer->hasSecurityCode)
        codeLength = static_cast<unsigned>(std::max(1, answer->securityCode.length));
    return true;
}

void CancellationPreferencePanel::runVerification(unsigned codeLength) {
    const Credentials credentials = rynClient->getAccountOperations().getUserCredentials();
    // This is only a view, so the credentials must stay alive until the address has been
    // converted.
    const std::string_view user = credentials.getUser();
    const wxString email = wxString::FromUTF8(user.data(), user.size());
    wxTopLevelWindow* parent = getDialogParent();
    RynVerificationDlg* dialog = RynVerificationDlg::create(parent);
    // At the end, kept holds an error reported by the client and notedKey the text for a cancelled
    // attempt. If both are empty without success, the attempt failed without a recorded reason.
    std::optional<KaRestError> kept;
    wxString notedKey;
    bool succeeded = false;
    bool ended = false;
    while (!ended) {
        const int code = dialog->open(email, codeLength, uiText("PREF_CANCELLATION_VERIFY_TITLE"));
        if (code == 5101) {
            notedKey = "PREF_CANCELLATION_CONFIRMATION_CANCELLED";
            ended = true;
        } else if (code == RynVerificationDlg::RESEND_CODE) {
            // codeLength is passed by reference, so the next round opens the dialog with the
            // length of the new code.
            if (!requestStart(codeLength)) {
                // The start has shown its failure.
                dialog->Destroy();
                return;
            }
        } else if (code == 5100) {
            // Errors of an earlier round must go first; an old wrong code would otherwise be
            // reported again for a correct one.
            for (RynEvent event :
                 {RynEvent::CANCELLATION_CODE_WRONG, RynEvent::CANCELLATION_CODE_EXPIRED,
                  RynEvent::CANCELLATION_PROCESS_NOT_STARTED, RynEvent::CANCELLATION_FAILED})
                rynClient->clearErrors(event);
            SecurityCode securityCode;
            securityCode.securityCode = dialog->getSecurityCode().utf8_string();
            securityCode.expired = false;
            securityCode.length = 0;
            const std::optional<bool> answered =
                RynWaitDlg::perform<bool>(parent, *rynClient, [securityCode](RynClient& service) {
                    return service.getAccountOperations().confirmCancellation(securityCode);
                });
            // Leaving the loop here still passes the common end below, which destroys the dialog
            // and shows the text.
            if (!answered) {
                notedKey = "PREF_CANCELLATION_CONFIRMATION_CANCELLED";
                break;
            }
            const bool confirmed = *answered;
            // Tested before the other errors because it alone allows another try: the loop goes on
            // and the same dialog opens again.
            if (const auto wrong = lastError(RynEvent::CANCELLATION_CODE_WRONG)) {
                MessageDlg::notifyKaError(parent, *wrong);
                continue;
            }
            for (RynEvent event :
                 {RynEvent::CANCELLATION_CODE_EXPIRED, RynEvent::CANCELLATION_PROCESS_NOT_STARTED,
                  RynEvent::CANCELLATION_FAILED}) {
                // The first event in the list with an error wins; each pass overwrites the result
                // of the one before.
                kept = lastError(event);
                if (kept)
                    break;
            }
            // Only the client's confirmation counts: a refused call, a lost connection or
            // maintenance records no error, and the account is then not cancelled.
            succeeded = !kept && confirmed;
            ended = true;
        } else {
            // Other results set neither an error nor a text, so they end with the general failure
            // message.
            ended = true;
        }
    }
    dialog->Destroy();
    // Success shows nothing in the banner.
    if (succeeded)
        return;
    // A confirmation that reached no answer records nothing; the logout that follows it must
    // not take the only sign of the failure away.
    keepBannerAtLogout = !kept && notedKey.empty();
    // The client's own message comes first, then the cancelled text, then the general one.
    if (kept)
        showFailureFeedback(Converter::kastr2wxstr(kept->getMessage()));
    else if (!notedKey.empty())
        showFailureFeedback(uiText(notedKey));
    else
        showFailureFeedback(uiText("PREF_CANCELLATION_FAILED"));
}

void CancellationPreferencePanel::showFailureFeedback(const wxString& text) {
    banner->showFeedback(text, FeedbackBanner::FAILED);
    // The page is refreshed with the banner in it before it scrolls there.
    refresh();
    scrollTo(0, 1);
}

SlotResult CancellationPreferencePanel::onLoggedOut(RynEventSlotData) {
    // The protection lasts for one logout only. It is used up here, and the next logout hides the
    // banner again.
    if (!keepBannerAtLogout)
        banner->hideFeedback();
    keepBannerAtLogout = false;
    updateSubmitButtonState();
    return SlotResult::NEXT_SLOT;
}
