// The change-password page: the button's state with the mismatch hint and the policy answers,
// the checks of a submit by Enter, the change request and the code loop of the security-code
// dialog, the success with the stored credentials following the new password, and the form
// emptied at logout and whenever the page is hidden.
#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaLabeledTextCtrl.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "dialogs/account/PasswordPolicyPanel.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "pgf/wxPGFComponent.h"
#include "platform/secret_store.h"
#include "preferences/ChangePasswordPreferencePanel.h"
#include "prefs/PreferenceManager.h"
#include "services/ryn/PasswordPolicyService.h"
#include "utils/PrefIds.h"

#include "PagesTestSupport.h"

#include <wx/timer.h>

#include <cstdlib>
#include <functional>

namespace {

using namespace pagetest;
using coordtest::on;
using coordtest::Step;

const std::string kNewPassword = "Neu-Passw0rd!7";

/// Runs the action once, on the GUI thread, as soon as the condition holds.
class Poll : public wxTimer {
public:
    void arm(std::function<bool()> condition, std::function<void()> action) {
        when = std::move(condition);
        then = std::move(action);
        Start(50);
    }
    void Notify() override {
        if (!when || !when())
            return;
        Stop();
        auto action = std::move(then);
        when = {};
        action();
    }

private:
    std::function<bool()> when;
    std::function<void()> then;
};

/// An error line without text (it keeps its height with blanks).
bool changePasswordPreferencePanelBlank(wxString text) {
    return text.Trim().Trim(false).empty();
}

class ChangePasswordPageTest : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        reachPolicyService(false);
        page = host->add(ChangePasswordPreferencePanel::create(host, client.get()));
    }
    void TearDown() override {
        PasswordPolicyCheck::joinWorkers();
        reachPolicyService(false);
        PagesFixture::TearDown();
    }
    /// The process-wide policy service asks the fake, or no server at all.
    void reachPolicyService(bool reachable) {
        PasswordPolicyService& service = PasswordPolicyService::getInstance();
        service.getServerConfig().clearServers();
        if (reachable) {
            service.getServerConfig().addServer(fake->url(kafake::kHttp));
            service.setClientCredentials(
                Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
        } else {
            service.setClientCredentials(Credentials());
        }
    }
    void activate() {
        host->show(page);
        page->reloadData();
    }
    KaTextCtrl* first() const { return page->getNewPasswordField()->getInput(); }
    KaTextCtrl* second() const { return page->getVerifyPasswordField()->getInput(); }
    /// Sets both texts as typing would (text events raised).
    void fill(const std::string& newPassword, const std::string& repeated) {
        first()->textCtrl->SetValue(wxString::FromUTF8(newPassword));
        second()->textCtrl->SetValue(wxString::FromUTF8(repeated));
        katest::processEvents();
    }
    wxString hint() const {
        return page->getVerifyPasswordField()->getErrorLabel()->getLabelText();
    }
    bool buttonEnabled() const { return page->getSubmitButton()->IsEnabled(); }
    bool bannerShown() const { return page->getBanner()->IsShown(); }
    wxString bannerText() const { return page->getBanner()->getLabel()->getLabelText(); }
    /// Waits until the page's check applied an answer after the count, the answer to its newest
    /// check among them, and nothing is pending (a worker ends a moment before its answer is
    /// applied).
    bool answered(int appliedBefore) {
        PasswordPolicyCheck& check = page->getPolicyCheck();
        return katest::waitFor([&check, appliedBefore] {
            return check.getAppliedCount() > appliedBefore && !check.isTimerRunning() &&
                   check.getAppliedGeneration() == check.getGeneration() &&
                   PasswordPolicyCheck::getRunningWorkerCount() == 0;
        });
    }
    /// Change requests (not the confirmations) the fake served since the recorder was cleared.
    int changeRequests() const {
        int count = 0;
        for (const kafake::RecordedRequest& request : requestsOn("credentials"))
            if (request.method == "POST")
                ++count;
        return count;
    }
    void start() { press(page->getSubmitButton()); }

    Step enterCode(const std::string& name, std::string typed = {}) {
        return on<RynVerificationDlg>(name, [=, this](RynVerificationDlg* dialog) {
            typeInto(dialog->getCodeField(),
                     typed.empty() ? fake->lastCode(kEmail, "credentialChange") : typed);
            click(dialog->getConfirmButton());
        });
    }
    Step cancelCode() {
        return on<RynVerificationDlg>("code cancelled", [this](RynVerificationDlg* dialog) {
            click(dialog->getCloseButton());
        });
    }
    /// A successful change of the typed password.
    void changeTo(const std::string& password) {
        fill(password, password);
        ASSERT_TRUE(buttonEnabled());
        ASSERT_TRUE(run({enterCode("code")}, [this] { start(); }));
    }

    ChangePasswordPreferencePanel* page = nullptr;
};

TEST_F(ChangePasswordPageTest, ButtonStateAndMismatchHint) {
    activate();
    fill(kNewPassword, kNewPassword);
    EXPECT_FALSE(buttonEnabled()) << "nobody logged in";
    login();
    struct {
        const char* name;
        std::string newPassword;
        std::string repeated;
        bool enabled;
        bool hint;
    } cases[] = {
        {"both empty", "", "", false, false},
        {"only the new one", kNewPassword, "", false, false},
        {"only the repeated one", "", kNewPassword, false, false},
        {"different", kNewPassword, kNewPassword + "x", false, true},
        {"different in letter case", "Neu-passw0rd!7", kNewPassword, false, true},
        {"a prefix of the other", kNewPassword.substr(0, 5), kNewPassword, false, true},
        {"equal", kNewPassword, kNewPassword, true, false},
        {"equal with an emoji", "Neu-Passw0rd!\xF0\x9F\x98\x80", "Neu-Passw0rd!\xF0\x9F\x98\x80",
         true, false},
        {"one emptied again", "", kNewPassword, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fill(c.newPassword, c.repeated);
        EXPECT_EQ(buttonEnabled(), c.enabled);
        EXPECT_EQ(hint().Contains("Passwords do not match"), c.hint) << hint();
        EXPECT_TRUE(changePasswordPreferencePanelBlank(
            page->getNewPasswordField()->getErrorLabel()->getLabelText()));
    }
    // The policy service cannot answer here: the panel stays hidden and the match alone decides.
    EXPECT_FALSE(page->getPolicyPanel()->IsShown());
}

TEST_F(ChangePasswordPageTest, PolicyAnswersDecideTheButtonUntilTheNextKeystroke) {
    reachPolicyService(true);
    login();
    activate();
    int applied = page->getPolicyCheck().getAppliedCount();
    fill("abc", "abc");
    ASSERT_TRUE(answered(applied));
    EXPECT_TRUE(page->getPolicyPanel()->IsShown());
    EXPECT_FALSE(buttonEnabled()) << "an invalid password, even though both match";

    applied = page->getPolicyCheck().getAppliedCount();
    fill(kNewPassword, kNewPassword);
    ASSERT_TRUE(answered(applied));
    EXPECT_TRUE(buttonEnabled());

    // A keystroke after the answer: disabled until the answer for the new text.
    applied = page->getPolicyCheck().getAppliedCount();
    append(first(), "x");
    second()->textCtrl->SetValue(wxString::FromUTF8(kNewPassword + "x"));
    EXPECT_FALSE(buttonEnabled());
    ASSERT_TRUE(answered(applied));
    EXPECT_TRUE(buttonEnabled());
}

TEST_F(ChangePasswordPageTest, WithoutPolicyAnswersAWeakPasswordIsRefusedByTheChange) {
    login();
    activate();
    fill("abc", "abc");
    ASSERT_TRUE(buttonEnabled());
    fake->clearRecorder();
    EXPECT_TRUE(run({}, [this] { start(); }));
    EXPECT_EQ(changeRequests(), 1);
    ASSERT_TRUE(bannerShown());
    EXPECT_TRUE(bannerText().Contains("At least 8 characters")) << bannerText();
    EXPECT_EQ(first()->GetValue(), "abc");
    EXPECT_EQ(second()->GetValue(), "abc");
    EXPECT_EQ(fake->account(kEmail)->password, kPassword);
}

TEST_F(ChangePasswordPageTest, EnterSubmitsWithTheSameChecks) {
    login();
    activate();
    struct {
        const char* name;
        std::string newPassword;
        std::string repeated;
        bool repeatedField;
    } refused[] = {
        {"both empty, Enter in the new one", "", "", false},
        {"both empty, Enter in the repeated one", "", "", true},
        {"different", kNewPassword, kNewPassword + "x", true},
    };
    for (const auto& c : refused) {
        SCOPED_TRACE(c.name);
        fill(c.newPassword, c.repeated);
        fake->clearRecorder();
        std::string shown;
        EXPECT_TRUE(run({box("refused", &shown)},
                        [&] { pressEnterIn(c.repeatedField ? second() : first()); }));
        EXPECT_NE(shown.find("Please enter your e-mail address and repeat your new password "
                             "exactly."),
                  std::string::npos)
            << shown;
        EXPECT_EQ(changeRequests(), 0);
        EXPECT_EQ(first()->GetValue(), wxString::FromUTF8(c.newPassword));
    }
    // Accepted: Enter starts the change like the button.
    fill(kNewPassword, kNewPassword);
    fake->clearRecorder();
    EXPECT_TRUE(run({cancelCode()}, [this] { pressEnterIn(second()); }));
    EXPECT_EQ(changeRequests(), 1);
}

TEST_F(ChangePasswordPageTest, TheCodeLoop) {
    login();
    activate();
    fill(kNewPassword, kNewPassword);

    // A new code requests the change again and reopens the dialog, a wrong code asks again,
    // and cancelling keeps the typed passwords.
    fake->clearRecorder();
    std::string wrong;
    // The script acts once per showing of a dialog and cannot tell the same dialog opened
    // again at once; the reopened one is handled by a poll armed before the resend.
    Poll reopened;
    int requestsAtReopen = 0;
    EXPECT_TRUE(run({on<RynVerificationDlg>("new code",
                                            [&, this](RynVerificationDlg* dialog) {
                                                reopened.arm(
                                                    [this, dialog] {
                                                        return dialog->isOpen() &&
                                                               changeRequests() == 2;
                                                    },
                                                    [&, this, dialog] {
                                                        requestsAtReopen = changeRequests();
                                                        typeInto(dialog->getCodeField(), "000000");
                                                        click(dialog->getConfirmButton());
                                                    });
                                                click(dialog->getResendLink());
                                            }),
                     box("code wrong", &wrong), cancelCode()},
                    [this] { start(); }));
    EXPECT_EQ(requestsAtReopen, 2);
    EXPECT_EQ(changeRequests(), 2);
    EXPECT_NE(wrong.find("The code is not the one we sent."), std::string::npos) << wrong;
    EXPECT_EQ(bannerText(), "Password change was cancelled.");
    EXPECT_EQ(first()->GetValue(), wxString::FromUTF8(kNewPassword));
    EXPECT_EQ(second()->GetValue(), wxString::FromUTF8(kNewPassword));
    EXPECT_EQ(fake->account(kEmail)->password, kPassword);

    // Submitting again requests a new change.
    fake->clearRecorder();
    EXPECT_TRUE(run({cancelCode()}, [this] { start(); }));
    EXPECT_EQ(changeRequests(), 1);

    // Expired: the failure banner, the dialog does not reopen.
    EXPECT_TRUE(run({on<RynVerificationDlg>("expired code",
                                            [this](RynVerificationDlg* dialog) {
                                                const std::string code =
                                                    fake->lastCode(kEmail, "credentialChange");
                                                fake->expireCodes(kEmail);
                                                typeInto(dialog->getCodeField(), code);
                                                click(dialog->getConfirmButton());
                                            })},
                    [this] { start(); }));
    EXPECT_EQ(bannerText(), "The code has expired.");
    EXPECT_EQ(fake->account(kEmail)->password, kPassword);
    EXPECT_EQ(first()->GetValue(), wxString::FromUTF8(kNewPassword));
}

TEST_F(ChangePasswordPageTest, ASuccessEmptiesTheFormAndTheNewPasswordLogsIn) {
    struct {
        const char* name;
        std::string password;
    } cases[] = {
        {"letters, digit and sign", kNewPassword},
        {"with an emoji", "Neu-Passw0rd!\xF0\x9F\x98\x80"},
    };
    std::string current = kPassword;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        login(kEmail, current);
        activate();
        changeTo(c.password);
        EXPECT_TRUE(bannerShown());
        EXPECT_EQ(bannerText(), "Your password has been changed.");
        EXPECT_TRUE(first()->GetValue().empty());
        EXPECT_TRUE(second()->GetValue().empty());
        EXPECT_FALSE(buttonEnabled());
        EXPECT_EQ(fake->account(kEmail)->password, c.password);
        EXPECT_EQ(
            std::string(client->getAccountOperations().getUserCredentials().getPassword().view()),
            c.password);
        logout();
        current = c.password;
    }
    login(kEmail, current);
    EXPECT_TRUE(client->isLoggedIn());
}

TEST_F(ChangePasswordPageTest, LogoutAndHidingEmptyTheForm) {
    login();
    activate();
    struct {
        const char* name;
        std::function<void()> act;
    } cases[] = {
        {"logout", [this] { logout(); }},
        {"hidden", [this] { host->hideCurrent(); }},
        {"shown again",
         [this] {
             host->hideCurrent();
             activate();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (!client->isLoggedIn())
            login();
        activate();
        fill(kNewPassword, kNewPassword + "x");
        ASSERT_FALSE(changePasswordPreferencePanelBlank(hint()));
        fill(kNewPassword, kNewPassword);
        ASSERT_TRUE(buttonEnabled());
        page->getBanner()->showFeedback("old", FeedbackBanner::FAILED);
        c.act();
        katest::processEvents();
        EXPECT_TRUE(first()->GetValue().empty());
        EXPECT_TRUE(second()->GetValue().empty());
        EXPECT_TRUE(changePasswordPreferencePanelBlank(hint())) << hint();
        EXPECT_FALSE(page->getBanner()->IsShown());
        EXPECT_FALSE(page->getPolicyPanel()->IsShown());
        EXPECT_FALSE(buttonEnabled());
    }
}

TEST_F(ChangePasswordPageTest, ScreenshotWithFixtureData) {
    reachPolicyService(true);
    login();
    activate();
    const int applied = page->getPolicyCheck().getAppliedCount();
    fill("Neu-Pass", "Neu-Pas");
    ASSERT_TRUE(answered(applied));
    // The service's rules for the new password: the digit missing, the rest met in its order;
    // the repetition differs, so the change cannot start.
    PasswordPolicyPanel* policy = page->getPolicyPanel();
    EXPECT_TRUE(policy->IsShownOnScreen());
    EXPECT_TRUE(policy->getTitleLabel()->IsShown());
    EXPECT_FALSE(policy->getAllRulesLabel()->IsShown());
    const wxString missing = wxString::FromUTF8("\u2717 ");
    const wxString met = wxString::FromUTF8("\u2713 ");
    EXPECT_EQ(policy->getMissingRulesLabel()->getLabelText(), missing + "At least one digit");
    EXPECT_EQ(policy->getMatchedRulesLabel()->getLabelText(),
              met + "At least 8 characters\n" + met + "At least one upper-case letter\n" + met +
                  "At least one special character");
    EXPECT_EQ(first()->GetValue(), "Neu-Pass");
    EXPECT_EQ(second()->GetValue(), "Neu-Pas");
    EXPECT_TRUE(hint().Contains("Passwords do not match")) << hint();
    EXPECT_FALSE(buttonEnabled());
    EXPECT_FALSE(bannerShown());
    screenshot(host, "preferences-change-password");
}

/// The flows that store credentials: on a private session bus with a keyring of its own.
class ChangePasswordKeyringTest : public ChangePasswordPageTest {
protected:
    void SetUp() override {
        if (std::getenv("KA_TEST_PRIVATE_BUS") == nullptr)
            GTEST_SKIP() << "needs the private keyring of run-with-keyring.sh";
        ChangePasswordPageTest::SetUp();
        SecretStore::getInstance().deleteSecret(SECRET_KA);
        storeBefore = mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS);
    }
    void TearDown() override {
        if (page == nullptr)
            return;
        SecretStore::getInstance().deleteSecret(SECRET_KA);
        mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, storeBefore);
        ChangePasswordPageTest::TearDown();
    }
    bool storeBefore = false;
};

TEST_F(ChangePasswordKeyringTest, TheStoredCredentialsFollowTheNewPassword) {
    SecretStore& store = SecretStore::getInstance();
    ASSERT_TRUE(store.isAvailable());
    // On: the entry holds the e-mail with the new password.
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, true);
    ASSERT_TRUE(store.storeSecret(SECRET_KA, Credentials(kEmail, SecretValue(kPassword))));
    login();
    activate();
    changeTo(kNewPassword);
    std::optional<Secret> stored = store.loadSecret(SECRET_KA);
    ASSERT_TRUE(stored.has_value());
    EXPECT_EQ(std::string(stored->getUser()), kEmail);
    EXPECT_EQ(std::string(stored->getPassword().view()), kNewPassword);
    EXPECT_TRUE(mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS));
    logout();

    // Off: nothing is left under the target, also an entry stored earlier.
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, false);
    ASSERT_TRUE(store.storeSecret(SECRET_KA, Credentials(kEmail, SecretValue(kNewPassword))));
    login(kEmail, kNewPassword);
    activate();
    changeTo(kPassword);
    EXPECT_FALSE(store.loadSecret(SECRET_KA).has_value());
    EXPECT_FALSE(mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS));
}

} // namespace
