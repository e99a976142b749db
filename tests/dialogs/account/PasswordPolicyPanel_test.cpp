/*
 * Types into the password field of an open registration dialog and checks what the policy panel
 * shows, which answers the check applies or drops, and what happens when the dialog closes, is
 * destroyed or gets no usable answer. The dialog tests pass their steps to open(), which returns
 * the code the dialog closed with, 5101 after a cancel or Escape. The usual step is to note
 * getAppliedCount(), type, and let answered() wait for a higher count. The count of running
 * workers is static, shared by all dialogs, so workers can outlive a closed dialog until they end
 * or are joined.
 */
#include "PolicyTestSupport.h"

#include "controls/KaExtendedLabel.h"
#include "dialogs/account/RynRegisterDlg.h"

#include "common/thread_count.h"

namespace {

using namespace std::chrono_literals;

// Each prefix carries its trailing space, like the one toLines() puts between prefix and item, so
// an expected label is prefix plus text with newlines between the lines.
const wxString BULLET = wxString::FromUTF8("\u2022 ");
const wxString BALLOT_X = wxString::FromUTF8("\u2717 ");
const wxString CHECK_MARK = wxString::FromUTF8("\u2713 ");

TEST(PasswordPolicyPanelLines, JoinsItemsBehindThePrefix) {
    // An empty list gives an empty string, not a lone prefix. Newlines stand only between items,
    // so three items have two of them and none at the end.
    EXPECT_EQ(PasswordPolicyPanel::toLines({}, "*"), "");
    EXPECT_EQ(PasswordPolicyPanel::toLines({"one"}, "*"), "* one");
    EXPECT_EQ(PasswordPolicyPanel::toLines({"one", "two", "three"}, "-"), "- one\n- two\n- three");
}

/// The registration dialog as the panel's host, over the fake's policy answers delayed by
/// 500 ms.
class PasswordPolicyPanelTest : public accttest::PolicyFixture {
protected:
    void SetUp() override {
        PolicyFixture::SetUp();
        // Needs the fake that the base SetUp() creates, and must come before the dialog can ask
        // anything. The 500 ms leave time to look at the panel before an answer and to close the
        // dialog while a worker still runs.
        slowAnswers(500ms);
        dialog = RynRegisterDlg::create(main);
    }
    void TearDown() override {
        // The dialog goes first, then the base class joins the workers and resets the fake. There
        // is no null check, so a test that destroys the dialog itself must put another in its
        // place.
        dialog->Destroy();
        PolicyFixture::TearDown();
    }
    // An ASSERT inside the actions leaves only that lambda, so the statements after open() in the
    // test still run.
    int open(const std::function<void()>& actions) {
        return openAndRun(
            dialog, [this] { return dialog->open(); }, actions);
    }
    PasswordPolicyPanel* panel() const { return dialog->getPolicyPanel(); }
    PasswordPolicyCheck& check() const { return dialog->getPolicyCheck(); }

    RynRegisterDlg* dialog = nullptr;
};

TEST_F(PasswordPolicyPanelTest, RuleLinesInTheServicesOrder) {
    EXPECT_EQ(open([this] {
                  // Opening the dialog starts a check by itself. Its answer is still on the way
                  // here, so the panel is hidden; waiting from count 0 catches that first answer.
                  EXPECT_FALSE(panel()->IsShown());
                  ASSERT_TRUE(answered(dialog, 0));
                  EXPECT_TRUE(panel()->IsShown());
                  EXPECT_TRUE(panel()->getAllRulesLabel()->IsShown());
                  EXPECT_FALSE(panel()->getMissingRulesLabel()->IsShown());
                  EXPECT_EQ(panel()->getAllRulesLabel()->getLabelText(),
                            BULLET + "At least 8 characters\n" + BULLET + "At least one digit\n" +
                                BULLET + "At least one upper-case letter\n" + BULLET +
                                "At least one special character");

                  // Taken before typing, so that the answer to the new text is sure to raise the
                  // count above it.
                  const int applied = check().getAppliedCount();
                  // Eight characters with a digit but neither a capital nor a special character:
                  // two rules are matched and two missing, and both labels keep the service's
                  // order.
                  typeInto(dialog->getPasswordField(), "abcdefg1");
                  ASSERT_TRUE(answered(dialog, applied));
                  EXPECT_FALSE(panel()->getAllRulesLabel()->IsShown());
                  EXPECT_EQ(panel()->getMissingRulesLabel()->getLabelText(),
                            BALLOT_X + "At least one upper-case letter\n" + BALLOT_X +
                                "At least one special character");
                  EXPECT_EQ(panel()->getMatchedRulesLabel()->getLabelText(),
                            CHECK_MARK + "At least 8 characters\n" + CHECK_MARK +
                                "At least one digit");
                  // Answered and valid are separate states: an answer has arrived, and it rejects
                  // the password.
                  EXPECT_TRUE(check().isAnswered());
                  EXPECT_FALSE(check().isValid());
                  typeInto(dialog->getVerifyPasswordField(), "abcdefg");
                  screenshot(dialog, "account-register");
                  dialog->cancel();
              }),
              5101);
}

TEST_F(PasswordPolicyPanelTest, HintsWhenEveryRuleMatchedButInvalid) {
    // Removes the 500 ms rule that SetUp() added for the same route, so the rule with the replaced
    // body is the one that answers.
    fake->clearFaults();
    slowAnswers(0ms, R"({"validPW": false, "passwordRules": ["Rule one", "Rule two"],
        "matchedPasswordRules": ["Rule one", "Rule two"],
        "passwordHints": ["Not a common password", "Not your e-mail"]})");
    EXPECT_EQ(open([this] {
                  ASSERT_TRUE(answered(dialog, 0));
                  const int applied = check().getAppliedCount();
                  typeInto(dialog->getPasswordField(), "Password1!");
                  ASSERT_TRUE(answered(dialog, applied));
                  // Both rules are in the matched list, so no rule is left to name as missing. The
                  // hints take that label instead, and the user still sees why the password is
                  // refused.
                  EXPECT_EQ(panel()->getMissingRulesLabel()->getLabelText(),
                            BALLOT_X + "Not a common password\n" + BALLOT_X + "Not your e-mail");
                  EXPECT_EQ(panel()->getMatchedRulesLabel()->getLabelText(),
                            CHECK_MARK + "Rule one\n" + CHECK_MARK + "Rule two");
                  dialog->cancel();
              }),
              5101);
}

TEST_F(PasswordPolicyPanelTest, DebounceAndLateAnswers) {
    EXPECT_EQ(open([this] {
                  ASSERT_TRUE(answered(dialog, 0));
                  // The opening's request is already in the list, so the positions below are
                  // counted from here.
                  const std::size_t before = policyRequests().size();
                  // Three characters, then a fourth within 350 ms: one request, for four.
                  focus(dialog->getPasswordField()->textCtrl);
                  sim.Text("abc");
                  sim.Text("d");
                  // Reading the count after typing is early enough here, because the fake holds
                  // the answer back for 500 ms.
                  int applied = check().getAppliedCount();
                  ASSERT_TRUE(answered(dialog, applied));
                  std::vector<std::string> requests = policyRequests();
                  ASSERT_EQ(requests.size(), before + 1);
                  EXPECT_EQ(requests.back(), "{\"password\": \"abcd\"}");

                  // An answer for an earlier text (a check when the focus left) arrives after
                  // the next keystroke: dropped; the answer for the new text is shown.
                  const int dropped = check().getDroppedCount();
                  applied = check().getAppliedCount();
                  append(dialog->getPasswordField(), "E");
                  // Skips the debounce, so the request for "abcdE" is already out when the next
                  // key makes its text outdated.
                  check().checkNow();
                  append(dialog->getPasswordField(), "1");
                  ASSERT_TRUE(answered(dialog, applied));
                  // A worker ends a moment before its answer is handled, so pending events are
                  // worked off before the drop is counted.
                  katest::processEvents();
                  EXPECT_EQ(check().getDroppedCount(), dropped + 1);
                  EXPECT_EQ(check().getAppliedCount(), applied + 1);
                  requests = policyRequests();
                  // Must hold before the indexed reads below. The three requests are "abcd",
                  // "abcdE" and "abcdE1"; the second is served but its answer is dropped.
                  ASSERT_EQ(requests.size(), before + 3);
                  EXPECT_EQ(requests[before + 1], "{\"password\": \"abcdE\"}");
                  EXPECT_EQ(requests[before + 2], "{\"password\": \"abcdE1\"}");
                  // "abcdE1" has a digit and a capital but only six characters. The digit line
                  // shows that the answer for "abcdE" did not win.
                  EXPECT_EQ(panel()->getMatchedRulesLabel()->getLabelText(),
                            CHECK_MARK + "At least one digit\n" + CHECK_MARK +
                                "At least one upper-case letter");
                  dialog->cancel();
              }),
              5101);
}

TEST_F(PasswordPolicyPanelTest, ClosingWhileACheckRunsDropsItsAnswer) {
    int threadsBefore = 0;
    EXPECT_EQ(open([this, &threadsBefore] {
                  ASSERT_TRUE(answered(dialog, 0));
                  // Baseline without a policy worker: answered() has just seen the running count
                  // at 0.
                  threadsBefore = katest::threadCount();
                  typeInto(dialog->getPasswordField(), "x");
                  // Once the worker runs, the request is under way; cancelling during the debounce
                  // would leave no answer to drop.
                  ASSERT_TRUE(katest::waitFor(
                      [] { return PasswordPolicyCheck::getRunningWorkerCount() == 1; }));
                  dialog->cancel();
              }),
              5101);
    const int applied = check().getAppliedCount();
    const int dropped = check().getDroppedCount();
    // The dialog closed without waiting for the worker.
    EXPECT_EQ(PasswordPolicyCheck::getRunningWorkerCount(), 1U);
    // settled() instead of answered(), because a dropped answer never raises the applied count.
    ASSERT_TRUE(settled(dialog));
    katest::processEvents();
    EXPECT_EQ(check().getAppliedCount(), applied);
    EXPECT_EQ(check().getDroppedCount(), dropped + 1);
    PasswordPolicyCheck::joinWorkers();
    EXPECT_EQ(PasswordPolicyCheck::getRunningWorkerCount(), 0U);
    // Polled, since a thread may take a moment to vanish from the count; it may also fall below
    // the baseline.
    EXPECT_TRUE(katest::waitFor([threadsBefore] { return katest::threadCount() <= threadsBefore; }))
        << katest::threadCount() << " threads, " << threadsBefore << " before";
}

TEST_F(PasswordPolicyPanelTest, DestroyedHostDropsTheAnswerWithoutWaiting) {
    EXPECT_EQ(open([this] {
                  ASSERT_TRUE(answered(dialog, 0));
                  // Characters no key of the simulated keyboard types.
                  dialog->getPasswordField()->setValue(wxString::FromUTF8("Pässwört 🔑"));
                  ASSERT_TRUE(katest::waitFor(
                      [] { return PasswordPolicyCheck::getRunningWorkerCount() == 1; }));
                  dialog->cancel();
              }),
              5101);
    const auto start = std::chrono::steady_clock::now();
    dialog->Destroy();
    dialog = nullptr;
    katest::processEvents();
    // The worker was running and its answer is held for 500 ms, so finishing below 400 ms shows
    // that destroying the dialog does not wait for it.
    EXPECT_LT(std::chrono::steady_clock::now() - start, 400ms);
    // The worker ends on its own; the events processed next are where its answer would reach the
    // destroyed dialog.
    EXPECT_TRUE(katest::waitFor([] { return PasswordPolicyCheck::getRunningWorkerCount() == 0; }));
    katest::processEvents();
    // TearDown() destroys whatever dialog points to, so it needs a live one.
    dialog = RynRegisterDlg::create(main);
}

TEST_F(PasswordPolicyPanelTest, UnreachableServiceAndAnswersOfTheWrongShape) {
    // Without a usable answer the panel stays hidden and submitting is allowed; a readable answer
    // that is not valid shows the panel and blocks it.
    struct Case {
        const char* name;
        std::function<void(kafake::Fault&)> fault; // null: no server at all
        bool panelShown;
        bool allowsSubmit;
    };
    const Case cases[] = {
        {"no server", nullptr, false, true},
        {"answer not JSON", [](kafake::Fault& f) { f.notJson = true; }, false, true},
        {"error status", [](kafake::Fault& f) { f.status = 500; }, false, true},
        // Readable JSON without the rules: an answer that lists nothing and is not valid.
        {"members of the wrong type", [](kafake::Fault& f) { f.wrongMemberTypes = true; }, true,
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fault rules and the server setting last beyond one round, so both are set anew. This
        // also removes the delay from SetUp().
        fake->clearFaults();
        reachService(c.fault != nullptr);
        if (c.fault) {
            kafake::FaultRule rule;
            rule.route = "validatePassword";
            c.fault(rule.fault);
            fake->addFault(rule);
        }
        EXPECT_EQ(open([this, &c] {
                      // The same dialog is opened in each round and its count keeps growing, so
                      // the start value is read here. Failed requests raise it too, or answered()
                      // would time out.
                      const int applied = check().getAppliedCount();
                      typeInto(dialog->getPasswordField(), "abc");
                      ASSERT_TRUE(answered(dialog, applied));
                      EXPECT_EQ(panel()->IsShown(), c.panelShown);
                      EXPECT_EQ(check().allowsSubmit(), c.allowsSubmit);
                      dialog->cancel();
                  }),
                  5101);
    }
}

TEST_F(PasswordPolicyPanelTest, AServiceThatDoesNotAnswerFreezesNothing) {
    fake->clearFaults();
    slowAnswers(3000ms);
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(open([this] {
                  typeInto(dialog->getPasswordField(), "a");
                  // At least one, not exactly one: the opening's check was not awaited and may
                  // still run beside the typed one.
                  ASSERT_TRUE(katest::waitFor(
                      [] { return PasswordPolicyCheck::getRunningWorkerCount() >= 1; }));
                  // Typing goes on and the dialog closes while the service keeps silent.
                  append(dialog->getPasswordField(), "bc");
                  EXPECT_FALSE(panel()->IsShown());
                  EXPECT_TRUE(check().allowsSubmit());
                  pressEscapeIn(dialog->getPasswordField()->textCtrl);
              }),
              5101);
    // The limit is below the 3000 ms of a single answer, so neither typing nor closing waited for
    // one. The workers are joined in TearDown(), outside this measurement.
    EXPECT_LT(std::chrono::steady_clock::now() - started, 2500ms);
}

} // namespace
