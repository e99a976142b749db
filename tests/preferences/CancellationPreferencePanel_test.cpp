// The cancellation page: the button's state, the start and its code length, the code loop of
// the security-code dialog, the failures in the banner (a confirmation without an answer
// included) and the success with the coordinator's message and the logout.
#include "controls/FeedbackBanner.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaTextCtrl.h"
#include "dialogs/account/RynLoginDlg.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "pgf/wxPGFComponent.h"
#include "preferences/CancellationPreferencePanel.h"

#include "PagesTestSupport.h"

namespace {

using namespace pagetest;
using coordtest::on;
using coordtest::Step;

// Fixture for tests that script the dialogs. enterCode, cancelCode and newCode do nothing when
// called: they return steps, which run takes together with the action that opens the dialogs,
// usually start. The list therefore has to name the dialogs in the order in which they appear.
// Afterwards the tests look at the banner, the button and the account in the fake.
class CancellationPageTest : public PagesFixture {
protected:
    void SetUp() override {
        PagesFixture::SetUp();
        page = host->add(CancellationPreferencePanel::create(host, client.get()));
    }
    // Reloads explicitly after showing, so the button and the banner are brought up to date on
    // every call.
    void activate() {
        host->show(page);
        page->reloadData();
    }
    bool bannerShown() const { return page->getBanner()->IsShown(); }
    wxString bannerText() const { return page->getBanner()->getLabel()->getLabelText(); }
    void start() { press(page->getSubmitButton()); }
    /// The start answer the fake gives from now on (the code link kept).
    void startAnswer(const std::string& embedded) {
        kafake::FaultRule rule;
        rule.route = "cancellation";
        // The text is put in front of "_links" as it is, so it must be empty or end with a comma:
        // "expired":false, gives {"expired":false,"_links":{...}}. The link stays in because the
        // answer still has to say where the code goes.
        rule.fault.body = "{" + embedded + R"("_links":{"securityCode":{"href":")" +
                          fake->href("cancellationCode") + R"("}}})";
        fake->addFault(rule);
    }

    /// The dialog, with the mailed code typed and confirmed; the code length it was opened with
    /// goes to `length`.
    Step enterCode(const std::string& name, unsigned* length = nullptr, std::string override = {}) {
        // The step runs after this function has returned, so name and override are captured by
        // value. Of length only the pointer is copied: the variable behind it must live until run
        // is done.
        return on<RynVerificationDlg>(name, [=, this](RynVerificationDlg* dialog) {
            if (length != nullptr)
                *length = fieldLimit(dialog);
            // The mailed code is looked up inside the step, because it does not exist before the
            // start request has been answered. An empty override means the real code.
            const std::string typed =
                override.empty() ? fake->lastCode(kEmail, "cancellation") : override;
            typeInto(dialog->getCodeField(), typed);
            click(dialog->getConfirmButton());
        });
    }
    Step cancelCode(unsigned* length = nullptr) {
        // Closes the dialog without confirming, which ends the cancellation with the "stopped"
        // banner. When a length is wanted, it is measured first, while the field is still there.
        return on<RynVerificationDlg>("code cancelled", [=, this](RynVerificationDlg* dialog) {
            if (length != nullptr)
                *length = fieldLimit(dialog);
            click(dialog->getCloseButton());
        });
    }
    Step newCode() {
        // Leaves the dialog open after the click; whatever the new request brings has to close it,
        // or a further step does.
        return on<RynVerificationDlg>("new code asked", [this](RynVerificationDlg* dialog) {
            click(dialog->getResendLink());
        });
    }
    /// How many characters the code field takes: typed one by one until it takes no more.
    unsigned fieldLimit(RynVerificationDlg* dialog) {
        KaTextCtrl* field = dialog->getCodeField();
        // The simulated keys go to the focused window, so without this nothing would reach the
        // field.
        focus(field->textCtrl);
        // Tries at most eight characters, so a result of 8 would mean eight or more. The longest
        // length expected here is 6.
        for (int i = 0; i < 8; ++i) {
            const std::size_t before = field->GetValue().length();
            sim.Char('7');
            // A key arrives through the event loop, so a refused one shows only as a wait that
            // runs out. With a limit of 6 the seventh key takes the full 400 ms and ends the loop.
            if (!katest::waitFor([&] { return field->GetValue().length() > before; },
                                 std::chrono::milliseconds(400)))
                break;
        }
        const unsigned length = static_cast<unsigned>(field->GetValue().length());
        // Emptied again so that a code typed afterwards starts in a blank field.
        field->textCtrl->Clear();
        katest::processEvents();
        return length;
    }

    CancellationPreferencePanel* page = nullptr;
};

TEST_F(CancellationPageTest, WithoutAUserTheButtonIsDisabledAndASubmitDoesNothing) {
    activate();
    EXPECT_FALSE(page->getSubmitButton()->IsEnabled());
    fake->clearRecorder();
    // submit is called directly because the button is disabled, and the empty step list means that
    // no dialog is expected.
    EXPECT_TRUE(run({}, [this] { page->submit(); }));
    EXPECT_TRUE(requestsOn("cancellation").empty());
    EXPECT_FALSE(bannerShown());
}

TEST_F(CancellationPageTest, CodeLengthsOfTheStartAnswer) {
    login();
    activate();
    ASSERT_TRUE(page->getSubmitButton()->IsEnabled());
    // An answer without a code falls back to 6, lengths of 0 and below are raised to 1, and 4 is
    // taken as it is.
    struct {
        const char* name;
        std::string embedded;
        unsigned expected;
    } cases[] = {
        {"the service's length", "", 6},
        {"no code in the answer", R"("expired":false,)", 6},
        {"length 0", R"("_embedded":{"securityCode":{"expired":false,"length":0}},)", 1},
        {"length -4", R"("_embedded":{"securityCode":{"expired":false,"length":-4}},)", 1},
        {"length 4", R"("_embedded":{"securityCode":{"expired":false,"length":4}},)", 4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this the answer set for the previous case would still be in force.
        fake->clearFaults();
        // False for the first case alone, which keeps the fake's own answer; the other four
        // replace it.
        if (!c.embedded.empty() || std::string(c.name) != "the service's length")
            startAnswer(c.embedded);
        // Starts at 0 in each round, so a dialog that never opened cannot pass with the length of
        // the case before.
        unsigned length = 0;
        EXPECT_TRUE(run({cancelCode(&length)}, [this] { start(); }));
        EXPECT_EQ(length, c.expected);
        EXPECT_TRUE(bannerShown());
        EXPECT_EQ(bannerText(), "Account cancellation was stopped.");
    }
}

TEST_F(CancellationPageTest, ANewCodeWhoseStartFailsClosesTheDialogWithThatMessage) {
    login();
    activate();
    kafake::FaultRule rule;
    rule.route = "cancellation";
    // The first start goes through and opens the dialog; the second request, sent by the resend
    // link, is the one that fails.
    rule.nth = 2;
    rule.fault.status = 400;
    fake->addFault(rule);
    EXPECT_TRUE(run({newCode()}, [this] { start(); }));
    EXPECT_TRUE(bannerShown());
    EXPECT_FALSE(bannerText().empty());
    // The step itself closes nothing, so the dialog must go away on its own. It is waited for,
    // since the closing may need further events.
    EXPECT_TRUE(katest::waitFor([] {
        for (KaDialogBase* dialog : KaDialogBase::getOpenDialogs())
            if (dialog->isOpen())
                return false;
        return true;
    }));
}

TEST_F(CancellationPageTest, AWrongCodeShowsTheMessageAndAsksAgain) {
    login();
    activate();
    std::string shown;
    EXPECT_TRUE(
        run({enterCode("wrong code", nullptr, "000000"), box("code wrong", &shown), cancelCode()},
            [this] { start(); }));
    EXPECT_NE(shown.find("The code is not the one we sent."), std::string::npos) << shown;
    EXPECT_EQ(bannerText(), "Account cancellation was stopped.");
    // Neither the wrong code nor the stop may remove the account.
    EXPECT_TRUE(fake->account(kEmail).has_value());
}

TEST_F(CancellationPageTest, AnExpiredCodeEndsWithTheBanner) {
    login();
    activate();
    EXPECT_TRUE(run({on<RynVerificationDlg>("expired code",
                                            [this](RynVerificationDlg* dialog) {
                                                // The code is read before it expires, so the dialog
                                                // sends the right code and fails for its age alone.
                                                const std::string code =
                                                    fake->lastCode(kEmail, "cancellation");
                                                fake->expireCodes(kEmail);
                                                typeInto(dialog->getCodeField(), code);
                                                click(dialog->getConfirmButton());
                                            })},
                    [this] { start(); }));
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(bannerText(), "The code has expired.");
    EXPECT_TRUE(fake->account(kEmail).has_value());
}

TEST_F(CancellationPageTest, AConfirmationThatReachesNoServiceIsAFailure) {
    login();
    activate();
    // The port closes before the code is sent: the client records no error and logs out.
    EXPECT_TRUE(run(
        {on<RynVerificationDlg>("code to a closed port",
                                [this](RynVerificationDlg* dialog) {
                                    const std::string code = fake->lastCode(kEmail, "cancellation");
                                    typeInto(dialog->getCodeField(), code);
                                    fake->stopListener(kafake::kHttp);
                                    click(dialog->getConfirmButton());
                                }),
         box("connection lost"),
         on<RynLoginDlg>("login again, closed",
                         [this](RynLoginDlg* dialog) { click(dialog->getCloseButton()); })},
        [this] { start(); }, [this] { return !client->isLoggedIn(); }));
    katest::processEvents();
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(bannerText(), "The account could not be cancelled.");
    // No answer must not be taken for a success: the event stays away, and the account in the fake
    // is untouched.
    EXPECT_EQ(events->count(RynEvent::CANCELLATION_SUCCESSFUL), 0);
    fake->startListener(kafake::kHttp);
    EXPECT_TRUE(fake->account(kEmail).has_value());
    // Disabled because the lost connection ended the login.
    EXPECT_FALSE(page->getSubmitButton()->IsEnabled());
}

TEST_F(CancellationPageTest, ASuccessShowsNoBannerButTheCoordinatorsMessageAndDisablesTheButton) {
    login();
    activate();
    std::string shown;
    // The log-out comes after the message, so run waits for its event; the checks below depend on
    // the state it leaves.
    EXPECT_TRUE(run(
        {enterCode("code"), box("cancelled", &shown)}, [this] { start(); },
        [this] { return events->count(RynEvent::LOGGED_OUT) == 1; }));
    EXPECT_EQ(shown, "Your account has been cancelled. You have been signed out.");
    EXPECT_FALSE(bannerShown());
    EXPECT_FALSE(page->getSubmitButton()->IsEnabled());
    // The only test here in which the account is really gone.
    EXPECT_FALSE(fake->account(kEmail).has_value());
}

TEST_F(CancellationPageTest, EachActivationHidesAnOldBanner) {
    login();
    activate();
    EXPECT_TRUE(run({cancelCode()}, [this] { start(); }));
    ASSERT_TRUE(bannerShown());
    // Hidden first, so that the next activate shows the page anew with the old banner still to be
    // cleared.
    host->hideCurrent();
    activate();
    EXPECT_FALSE(bannerShown());
    // And a new start hides it as well.
    EXPECT_TRUE(run({cancelCode()}, [this] { start(); }));
    ASSERT_TRUE(bannerShown());
    // The banner of the previous round is up when this start begins. It has to be checked inside
    // the step, because closing the dialog brings the banner back.
    EXPECT_TRUE(run({on<RynVerificationDlg>("banner hidden while asking",
                                            [this](RynVerificationDlg* dialog) {
                                                EXPECT_FALSE(bannerShown());
                                                click(dialog->getCloseButton());
                                            })},
                    [this] { start(); }));
}

// A cancellation stopped at its code: the banner says so, the account stays with its login,
// and the button offers the start again.
TEST_F(CancellationPageTest, ScreenshotWithFixtureData) {
    login();
    activate();
    EXPECT_TRUE(run({cancelCode()}, [this] { start(); }));
    EXPECT_TRUE(bannerShown());
    EXPECT_EQ(bannerText(), "Account cancellation was stopped.");
    // Checks that the button is on screen and not merely enabled, since the picture is to show it.
    EXPECT_TRUE(page->getSubmitButton()->IsShownOnScreen());
    EXPECT_TRUE(page->getSubmitButton()->IsEnabled());
    EXPECT_TRUE(client->isLoggedIn());
    EXPECT_TRUE(fake->account(kEmail).has_value());
    screenshot(host, "preferences-cancellation");
}

} // namespace
