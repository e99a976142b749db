// The account coordinator's flows against the in-process fake service, each driven through its
// real dialogs with keys and clicks scheduled before their modal loops. The credential-store
// cases run on a private keyring (tests/common/run-with-keyring.sh); the others without one.
#include "managers/account/RynAccountCoordinator.h"
#include "managers/account/RynOnlineServiceFacts.h"

#include "dialogs/PreferencePageSelection.h"
#include "dialogs/account/RynAcceptAgbDlg.h"
#include "dialogs/account/RynLoginDlg.h"
#include "dialogs/account/RynMessageDlg.h"
#include "dialogs/account/RynPasswordLossDlg.h"
#include "dialogs/account/RynRegisterDlg.h"
#include "dialogs/account/RynVerificationDlg.h"
#include "dialogs/account/RynWaitDlg.h"
#include "gui/CursorManager.h"
#include "gui/KaHtmlWindow.h"
#include "pgf/wxPGFComponent.h"
#include "platform/secret_store.h"
#include "prefs/FeatureController.h"
#include "services/Credentials.h"
#include "services/KaServerConfigurationManager.h"
#include "services/ServerConfiguration.h"
#include "services/ryn/RynClient.h"
#include "services/status/StatusManager.h"
#include "uihooks/TermsConfirmation.h"
#include "utils/PrefIds.h"

#include "CoordinatorTestSupport.h"
#include "common/wx_log_capture.h"
#include "dialogs/account/AccountTestSupport.h"
#include "services/FakeWithUser.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

using coordtest::on;
using coordtest::Step;

namespace {

// The fake service starts with one account, kEmail with kPassword. The other address and password
// are for the flows that register or reset. All differ, so a check on the stored or served
// password also tells which one got there.
const std::string kEmail = "user@fake-service.test";
const std::string kPassword = "Fake-Passw0rd!1";
const std::string kNewPassword = "Other-Passw0rd!2";
const std::string kNewEmail = "new@fake-service.test";

// The mere presence of the variable decides; its value is not looked at.
bool hasPrivateKeyring() {
    return std::getenv("KA_TEST_PRIVATE_BUS") != nullptr;
}

/// The entries `secret-tool` finds under the account's target attribute.
int storedEntries() {
    // The command runs in a shell, which is why the attribute value is in single quotes. grep -c
    // counts the output lines that open with a bracket and prints 0 when there are none, so an
    // empty store gives 0 and not an error.
    const std::string command = std::string("secret-tool search --all target '") + SECRET_KA +
                                "' 2>/dev/null | grep -c '^\\['";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr)
        return -1;
    // Failures give -1, which no expected count equals: a test that expects 0 entries cannot pass
    // because the command failed to start or printed no number.
    int count = -1;
    if (std::fscanf(pipe, "%d", &count) != 1)
        count = -1;
    ::pclose(pipe);
    return count;
}

// No entry and an entry without a password both give nullopt. The text is returned as a string of
// its own because the loaded secret is local and gone on return.
std::optional<std::string> storedPassword() {
    const std::optional<Secret> secret = SecretStore::getInstance().loadSecret(SECRET_KA);
    if (!secret || !secret->getPassword().isSet())
        return std::nullopt;
    return std::string(secret->getPassword().view());
}

/// Records the events of a client in delivery order, after the coordinator's slots.
class Events {
public:
    // Connects one listener per recorded kind of event. The slot does not look at the data it is
    // handed; it knows its event from its own listener. An event missing from this list is not
    // recorded, and count() gives 0 for it.
    explicit Events(RynClient& client) {
        for (RynEvent event : {RynEvent::LOGGED_IN, RynEvent::LOGGED_OUT, RynEvent::LOGIN_FAILED,
                               RynEvent::USER_MESSAGES_RECEIVED, RynEvent::KAREC_ERROR,
                               RynEvent::CANCELLATION_SUCCESSFUL, RynEvent::LOGIN_ENDED}) {
            // Held by pointer: the connection keeps the listener's raw address, which must not
            // move when the vector grows.
            listeners.push_back(std::make_unique<Listener>(Listener{this, event, &client}));
            connections += client.connectRynEvent(event, &Listener::on, listeners.back().get());
        }
    }
    // Counts since seen was last cleared. Table tests clear it for each row and can then wait for
    // a count of 1; a test that does not clear it has to compare with an earlier count.
    int count(RynEvent event) const {
        return static_cast<int>(std::count(seen.begin(), seen.end(), event));
    }
    std::vector<RynEvent> seen;
    // Filled at LOGIN_FAILED and not emptied along with seen, so the last element belongs to the
    // most recent failed login.
    std::vector<KaRestError> loginErrors;

private:
    struct Listener {
        Events* owner;
        RynEvent event;
        RynClient* client;
        SlotResult on(RynEventSlotData) {
            owner->seen.push_back(event);
            // The errors are copied while the event is being delivered, so a test can still read
            // them after the client has gone on to other requests.
            if (event == RynEvent::LOGIN_FAILED)
                for (const KaRestError& error : client->getErrors(event))
                    owner->loginErrors.push_back(error);
            return SlotResult::NEXT_SLOT;
        }
    };
    std::vector<std::unique_ptr<Listener>> listeners;
    // Declared after the listeners and so destroyed before them: the connections go while the
    // objects they call still exist.
    ScopedConnections connections;
};

// Gives each test a fake service with one account, a client that talks to it, the event recorder
// and a running dialog script, and puts the shared coordinator onto that client. A test builds its
// steps with the helpers below and passes them to run() with the call that starts the flow.
// Because the coordinator, the secret store and the status manager outlive a test, TearDown has to
// bring each of them back.
class CoordinatorTest : public accttest::AccountDialogFixture {
protected:
    // The order follows what needs what: the service before the client that takes its address, the
    // client before the recorder and the coordinator that use it, and the dialog script last.
    // CoordinatorKeyringTest relies on script being the last member set.
    void SetUp() override {
        AccountDialogFixture::SetUp();
        fake = katest::fakeWithUser(dir.path(), kEmail, kPassword);
        provider.setClientCredentials(
            Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
        client = std::make_unique<RynClient>(&provider);
        client->addServer(fake->url(kafake::kHttp));
        // The job files go into the test's own temporary directory, so no job of an earlier test
        // is picked up.
        client->setJobPath(dir.path() / "jobs");
        events = std::make_unique<Events>(*client);
        // The client is handed over before initialize(), which is to work with the test's client.
        // The configuration test keeps the same order: shut down, swap, initialise.
        coordinator().useClient(client.get());
        coordinator().initialize(main);
        // An entry left behind by an aborted run would prefill the login dialog and change the
        // entry counts. The result is ignored, since this also runs where no credential store
        // exists.
        SecretStore::getInstance().deleteSecret(SECRET_KA);
        // The script's timer starts with its construction; from here on, any dialog that no step
        // expects is recorded and closed.
        script = std::make_unique<coordtest::DialogScript>();
    }
    void TearDown() override {
        // The test's login ends here, not in the next test: its end event has been handled.
        EXPECT_TRUE(katest::waitFor([this] { return !client->isLoginUnderWay(); }));
        katest::processEvents();
        // Catches dialogs that came after the last run() had made its own check, for instance
        // during the event processing just above.
        EXPECT_TRUE(script->unexpected.empty()) << coordtest::joined(script->unexpected);
        coordinator().shutdown();
        // The coordinator instance lives on after the test, so it must let go of the client before
        // the client is freed below.
        coordinator().useClient(nullptr);
        script.reset();
        CursorManager::getInstance().forceReset();
        // The recorder is connected to the client and goes first; the client in turn goes before
        // the service it sends requests to.
        events.reset();
        client.reset();
        fake.reset();
        SecretStore::getInstance().deleteSecret(SECRET_KA);
        // The status manager is shared between tests as well: without this, an outage or
        // maintenance met in one test could still count as the state in the next.
        StatusManager::getInstance().reportGlobalAvailable();
        AccountDialogFixture::TearDown();
    }

    static RynAccountCoordinator& coordinator() { return *RynAccountCoordinator::getInstance(); }
    /// Starts the flow with the steps expected; true when every step ran and the condition
    /// holds afterwards.
    bool run(std::vector<Step> steps, const std::function<void()>& start,
             const std::function<bool()>& until = {}) {
        // Without until, the flow counts as finished once no step is left. With an empty step list
        // that holds as soon as start returns, so such a run checks that the call opened no
        // dialog: one that showed would be in the script's unexpected list and fail the run.
        return coordtest::runFlow(*script, std::move(steps), start, until);
    }

    bool isStoreOn() const { return mainPrefs->GetPrefBool(PREFID_STORE_CREDENTIALS); }
    /// Logged in, and the login's end announced: LOGGED_IN was handled before it.
    bool loggedInAndEnded() const { return client->isLoggedIn() && !client->isLoginUnderWay(); }
    /// Logs out once the login under way has ended, for the next row of a table.
    void logoutAfterTheLogin() {
        // An ASSERT in a helper leaves only the helper; the calling test goes on with the failure
        // recorded.
        ASSERT_TRUE(katest::waitFor([this] { return !client->isLoginUnderWay(); }));
        // On a table's first row, and after a login that failed, nobody is logged in and there is
        // nothing to log out from.
        if (client->isLoggedIn())
            client->logout();
        // Delivers the logout's events now, so a caller that clears the recorder next starts its
        // row at zero.
        katest::processEvents();
    }

    // Steps -----------------------------------------------------------------------------------
    Step login(const std::string& email, const std::string& password, std::optional<bool> tick,
               wxTopLevelWindow* expectedParent = nullptr) {
        // The action runs later, from the script's timer, when the arguments of this call are
        // gone; hence the captures by value. A tick of true or false is the state the toggle shall
        // have at the login, while nullopt means that the toggle must be hidden, as it is without
        // a credential store.
        return on<RynLoginDlg>("login " + email, [=, this](RynLoginDlg* dialog) {
            if (expectedParent != nullptr) {
                EXPECT_EQ(dialog->GetParent(), expectedParent);
            }
            typeInto(dialog->getEmailField(), email);
            typeInto(dialog->getPasswordField(), password);
            if (tick) {
                ASSERT_TRUE(dialog->getRememberToggle()->IsShown());
                // A click flips the toggle, so it is made only when the present state differs.
                // With the toggle already on and tick true, a click would turn it off.
                if (dialog->hasToStoreCredentials() != *tick)
                    click(dialog->getRememberToggle());
                ASSERT_EQ(dialog->hasToStoreCredentials(), *tick);
            } else {
                EXPECT_FALSE(dialog->getRememberToggle()->IsShown());
            }
            click(dialog->getLoginButton());
        });
    }
    Step cancelLogin(wxTopLevelWindow* expectedParent = nullptr) {
        return on<RynLoginDlg>("login cancelled", [=, this](RynLoginDlg* dialog) {
            if (expectedParent != nullptr) {
                EXPECT_EQ(dialog->GetParent(), expectedParent);
            }
            click(dialog->getCloseButton());
        });
    }
    // Without an e-mail the field stays as it is. A typed one is carried over by the coordinator:
    // the reset tests type kEmail here and expect it prefilled in the reset dialog.
    Step linkFromLogin(const std::string& name, bool registerLink, const std::string& email = {}) {
        return on<RynLoginDlg>(name, [=, this](RynLoginDlg* dialog) {
            if (!email.empty())
                typeInto(dialog->getEmailField(), email);
            click(registerLink ? dialog->getRegisterLink() : dialog->getPasswordLostLink());
        });
    }
    /// A message box answered with OK; its texts go to `texts` when given.
    Step box(const std::string& name, std::string* texts = nullptr,
             wxTopLevelWindow* expectedParent = nullptr) {
        // The pointers are written and compared when the box shows, so the string behind texts has
        // to live until run() has returned. Without an expected parent the parent is not checked.
        return on<MessageDlg>(name, [=, this](MessageDlg* dialog) {
            if (texts != nullptr)
                *texts = coordtest::textsOf(dialog);
            if (expectedParent != nullptr) {
                EXPECT_EQ(dialog->GetParent(), expectedParent);
            }
            // front() on an empty list is undefined, so a box without buttons has to stop here.
            ASSERT_FALSE(dialog->getButtons().empty());
            click(dialog->getButtons().front());
        });
    }
    /// The security-code dialog: the code the function gives (read when it shows), confirmed.
    Step code(const std::string& name, std::function<std::string()> value,
              unsigned expectedLength = 6) {
        // The code is asked for inside the action because it does not exist when the step list is
        // built: the service makes it only after the steps before this one have run.
        return on<RynVerificationDlg>(name, [=, this](RynVerificationDlg* dialog) {
            const std::string typed = value();
            EXPECT_EQ(typed.length(), expectedLength);
            typeInto(dialog->getCodeField(), typed);
            click(dialog->getConfirmButton());
        });
    }
    Step resendCode() {
        return on<RynVerificationDlg>("new code asked",
                                      [this](RynVerificationDlg* d) { click(d->getResendLink()); });
    }
    Step cancelCode() {
        return on<RynVerificationDlg>(
            "code cancelled", [this](RynVerificationDlg* d) { click(d->getCloseButton()); });
    }
    Step registration(const std::string& email, const std::string& password, bool tick,
                      std::string* prefilled = nullptr) {
        // The prefilled address is read first, as the typing below replaces it.
        return on<RynRegisterDlg>("registration", [=, this](RynRegisterDlg* dialog) {
            if (prefilled != nullptr)
                *prefilled = dialog->getEmailField()->GetValue().utf8_string();
            typeInto(dialog->getEmailField(), email);
            typeInto(dialog->getVerifyEmailField(), email);
            typeInto(dialog->getPasswordField(), password);
            typeInto(dialog->getVerifyPasswordField(), password);
            // Where the toggle is hidden, tick has no effect; the tests without a credential store
            // pass false.
            if (dialog->getRememberToggle()->IsShown() && dialog->hasToStoreCredentials() != tick)
                click(dialog->getRememberToggle());
            // The submit button becomes enabled some time after the input, and a click on a
            // disabled button does nothing. The wait handles events, the script's own timer among
            // them, but the script is busy during an action and so does not act on another dialog
            // meanwhile.
            ASSERT_TRUE(
                katest::waitFor([dialog] { return dialog->getSubmitButton()->IsEnabled(); }));
            click(dialog->getSubmitButton());
        });
    }
    Step reset(const std::string& password, bool tick, std::string* prefilled = nullptr) {
        return on<RynPasswordLossDlg>("password reset", [=, this](RynPasswordLossDlg* dialog) {
            if (prefilled != nullptr)
                *prefilled = dialog->getEmailField()->GetValue().utf8_string();
            // Unlike the registration, an address that is already there is kept, so the reset runs
            // with the very address the coordinator passed on. Only an empty field gets kEmail.
            if (dialog->getEmailField()->GetValue().empty())
                typeInto(dialog->getEmailField(), kEmail);
            typeInto(dialog->getPasswordField(), password);
            typeInto(dialog->getVerifyPasswordField(), password);
            if (dialog->getRememberToggle()->IsShown() && dialog->hasToStoreCredentials() != tick)
                click(dialog->getRememberToggle());
            ASSERT_TRUE(
                katest::waitFor([dialog] { return dialog->getSubmitButton()->IsEnabled(); }));
            click(dialog->getSubmitButton());
        });
    }
    Step terms(bool accept, bool* updateWording = nullptr) {
        return on<RynAcceptAgbDlg>(
            accept ? "terms accepted" : "terms declined", [=, this](RynAcceptAgbDlg* dialog) {
                // The link to the changes is the sign of the dialog's update form. The tests
                // expect it for outdated terms and not for an account that has accepted none.
                if (updateWording != nullptr)
                    *updateWording = dialog->getChangesLink() != nullptr;
                // Declining means closing the dialog with the accept toggle untouched.
                if (!accept) {
                    click(dialog->getCloseButton());
                    return;
                }
                // The accept button is enabled only in answer to this toggle, hence the wait
                // before the click.
                click(dialog->getAcceptToggle());
                ASSERT_TRUE(
                    katest::waitFor([dialog] { return dialog->getAcceptButton()->IsEnabled(); }));
                click(dialog->getAcceptButton());
            });
    }

    std::string verificationCode(const std::string& email) const {
        return fake->lastCode(email, "verification");
    }

    // Declared first and so destroyed last: the service and the client both got paths inside this
    // directory.
    katest::TempDir dir;
    std::unique_ptr<kafake::FakeService> fake;
    // The client holds the address of this provider, which therefore has to outlive it.
    AppCredentialsProvider provider;
    std::unique_ptr<RynClient> client;
    std::unique_ptr<Events> events;
    std::unique_ptr<coordtest::DialogScript> script;
};

// Flows with the credential store ----------------------------------------------------------------

class CoordinatorKeyringTest : public CoordinatorTest {
protected:
    void SetUp() override {
        // The skip returns from this SetUp before the base one has run, so neither client nor
        // script exists then.
        if (!hasPrivateKeyring())
            GTEST_SKIP() << "needs the private keyring (run-with-keyring.sh)";
        CoordinatorTest::SetUp();
        ASSERT_TRUE(SecretStore::getInstance().isAvailable());
    }
    void TearDown() override {
        // GoogleTest calls TearDown after a skipped SetUp too. The base TearDown uses the client
        // at once, so it may run only when the base SetUp got to its end, which a set script
        // shows.
        if (script)
            CoordinatorTest::TearDown();
    }
};

TEST_F(CoordinatorKeyringTest, LoginFlowsStoreOnlyWhatLoggedIn) {
    // One row of the table: before prepares the state, steps builds the dialog script, until is
    // the condition awaited after it and check looks at the result. The rows share one fixture and
    // depend on their order: the last one expects the preference off without setting it, as the
    // KAE05 row before it has left it.
    struct Case {
        const char* name;
        std::function<void()> before;
        std::function<std::vector<Step>()> steps;
        std::function<bool()> until;
        std::function<void()> check;
    };
    std::string shown;
    const std::vector<Case> cases = {
        {"ticked: stored after the login, the preference on",
         [this] { mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, false); },
         [this] { return std::vector<Step>{login(kEmail, kPassword, true, main)}; },
         [this] { return loggedInAndEnded() && events->count(RynEvent::LOGGED_IN) > 0; },
         [this] {
             // The ticked choice is held as pending while the login runs and carried out when it
             // succeeds. Afterwards there is one entry, the preference is on and nothing is
             // pending any more.
             EXPECT_EQ(storedEntries(), 1);
             EXPECT_EQ(storedPassword(), kPassword);
             EXPECT_TRUE(isStoreOn());
             EXPECT_FALSE(coordinator().hasPendingStoreChoice());
         }},
        {"prefilled from the store, unticked: deleted, the preference off", [] {},
         [this] {
             // A step of its own instead of login(), which would type over the prefilled fields
             // that are to be checked here.
             return std::vector<Step>{on<RynLoginDlg>("prefilled login", [this](RynLoginDlg* d) {
                 EXPECT_EQ(d->getEmailField()->GetValue().utf8_string(), kEmail);
                 EXPECT_EQ(d->getPasswordField()->GetValue().utf8_string(), kPassword);
                 EXPECT_TRUE(d->hasToStoreCredentials());
                 // The toggle starts ticked because the preference is on, so this single click
                 // unticks it.
                 click(d->getRememberToggle());
                 click(d->getLoginButton());
             })};
         },
         [this] { return loggedInAndEnded() && events->count(RynEvent::LOGGED_IN) > 0; },
         [this] {
             EXPECT_EQ(storedEntries(), 0);
             EXPECT_FALSE(isStoreOn());
         }},
        {"KAE05: nothing stored, the error, the login dialog again",
         [this] { mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, false); },
         [this, &shown] {
             // After refused credentials the coordinator offers the login again over the main
             // window, so the third step has to close that dialog.
             return std::vector<Step>{login(kEmail, "Wrong-Passw0rd!", true), box("KAE05", &shown),
                                      cancelLogin(main)};
         },
         [this] { return events->count(RynEvent::LOGIN_FAILED) > 0 && !client->isLoginUnderWay(); },
         [this, &shown] {
             // The toggle was ticked in this row as well; the refusal alone keeps the choice from
             // being carried out.
             EXPECT_EQ(storedEntries(), 0);
             EXPECT_FALSE(isStoreOn());
             EXPECT_FALSE(shown.empty());
             EXPECT_EQ(shown.find(kPassword), std::string::npos);
             EXPECT_FALSE(client->isLoggedIn());
         }},
        {"a closed port: nothing stored, the error shown",
         [this] { fake->stopListener(kafake::kHttp); },
         [this, &shown] {
             // No login dialog follows a failed connection, in contrast to the row above; one that
             // came would be recorded as unexpected.
             return std::vector<Step>{login(kEmail, kPassword, true), box("no connection", &shown)};
         },
         [this] { return events->count(RynEvent::LOGIN_FAILED) > 0 && !client->isLoginUnderWay(); },
         [this, &shown] {
             EXPECT_EQ(storedEntries(), 0);
             EXPECT_FALSE(isStoreOn());
             EXPECT_FALSE(coordinator().hasPendingStoreChoice());
             EXPECT_FALSE(shown.empty());
             fake->startListener(kafake::kHttp);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // The logout comes before the recorder is cleared. The other way round, its events would
        // count for the new row.
        logoutAfterTheLogin();
        events->seen.clear();
        // With a start position of 0, rfind tests whether the name begins with the word. The row's
        // own before is empty and its setup is done here, so renaming the row would leave it
        // without a stored entry.
        if (std::string(row.name).rfind("prefilled", 0) == 0) {
            ASSERT_TRUE(SecretStore::getInstance().storeSecret(
                SECRET_KA, Secret(kEmail, SecretValue(kPassword))));
            mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, true);
        }
        row.before();
        EXPECT_TRUE(run(
            row.steps(), [] { coordinator().requestLogin(nullptr); }, row.until));
        row.check();
    }
}

TEST_F(CoordinatorKeyringTest, ThePreferenceTurnedOffElsewhereDeletesTheStoredCredentials) {
    ASSERT_TRUE(
        SecretStore::getInstance().storeSecret(SECRET_KA, Secret(kEmail, SecretValue(kPassword))));
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, true);
    ASSERT_EQ(storedEntries(), 1);
    // The coordinator listens to the preference and deletes during the change itself: the entries
    // are counted right after it, with no wait in between.
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, false);
    EXPECT_EQ(storedEntries(), 0);
    // After shutdown the coordinator no longer listens.
    ASSERT_TRUE(
        SecretStore::getInstance().storeSecret(SECRET_KA, Secret(kEmail, SecretValue(kPassword))));
    // Turned on once more while the coordinator still listens, so that turning it off after the
    // shutdown is a real change of value again. The entry then stays and is deleted in TearDown,
    // which also calls shutdown() a second time.
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, true);
    coordinator().shutdown();
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, false);
    EXPECT_EQ(storedEntries(), 1);
}

TEST_F(CoordinatorKeyringTest, RegistrationWithVerification) {
    // Confirmed registration, the account created, its login answers KAE01 and the code dialog
    // opens with the fake's code length; a wrong code shows the error and reopens it; an
    // expired code logs in again for a new one; 194 sends a new one; the right code logs in and
    // only then is the ticked choice stored.
    std::string wrongShown;
    std::string expiredShown;
    // The list runs strictly in order: each refused code needs its box step before the next code
    // step, since the script compares every dialog that shows with the one step that is due.
    const std::vector<Step> steps = {
        linkFromLogin("register link", true),
        registration(kNewEmail, kNewPassword, true),
        code("wrong code", [] { return std::string("000000"); }),
        box("wrong code error", &wrongShown),
        code("expired code",
             [this] {
                 // The code is read before the expiry, so what gets typed is a code that was valid
                 // and has run out, not just a wrong one.
                 const std::string value = verificationCode(kNewEmail);
                 fake->expireCodes(kNewEmail);
                 return value;
             }),
        box("expired code error", &expiredShown),
        resendCode(),
        code("right code", [this] { return verificationCode(kNewEmail); }),
        // A new account has accepted no terms yet: its first login asks for them.
        terms(true),
    };
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, false);
    EXPECT_TRUE(run(
        steps, [] { coordinator().requestLogin(nullptr); }, [this] { return loggedInAndEnded(); }));
    EXPECT_FALSE(wrongShown.empty());
    EXPECT_FALSE(expiredShown.empty());
    // At least three mails: the one for the first code dialog, the one after the expired code and
    // the one asked for through the link.
    EXPECT_GE(fake->mailedCodes().size(), 3u);
    EXPECT_FALSE(coordinator().isVerifying());
    EXPECT_FALSE(coordinator().isRegistering());
    EXPECT_EQ(client->getAccountOperations().getUserCredentials().getUser(), kNewEmail);
    // The wrong and the expired code came earlier in the same flow, yet there is a single entry,
    // and it holds the new account's password.
    EXPECT_EQ(storedEntries(), 1);
    EXPECT_EQ(storedPassword(), kNewPassword);
    EXPECT_TRUE(isStoreOn());
}

TEST_F(CoordinatorKeyringTest, PasswordResetStoresAsChosenAndLogsInWithTheNewPassword) {
    std::string prefilled;
    std::string success;
    // No login step follows the success box: the coordinator logs in with the new password by
    // itself, and a login dialog would be reported as unexpected.
    const std::vector<Step> steps = {
        linkFromLogin("password lost", false, kEmail),
        reset(kNewPassword, true, &prefilled),
        code("reset code", [this] { return fake->lastCode(kEmail, "passwordReset"); }),
        box("reset done", &success),
    };
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, false);
    EXPECT_TRUE(run(
        steps, [] { coordinator().requestLogin(nullptr); }, [this] { return loggedInAndEnded(); }));
    EXPECT_EQ(prefilled, kEmail);
    EXPECT_EQ(success, "Your password has been changed.");
    // Checked at the service, in the store and through the login, so the three cannot disagree
    // about which password is in force.
    EXPECT_EQ(fake->account(kEmail)->password, kNewPassword);
    EXPECT_EQ(storedPassword(), kNewPassword);
    EXPECT_TRUE(isStoreOn());
    EXPECT_FALSE(coordinator().isResetInProgress());
}

TEST_F(CoordinatorKeyringTest, CancellationDeletesTheStoredCredentialsAndTellsOnce) {
    ASSERT_TRUE(
        SecretStore::getInstance().storeSecret(SECRET_KA, Secret(kEmail, SecretValue(kPassword))));
    mainPrefs->ChangePref(PREFID_STORE_CREDENTIALS, true);
    // Logs in through the client directly, without a dialog. The script has no steps yet, so any
    // dialog showing here would be recorded as unexpected.
    client->login(Credentials(kEmail, SecretValue(kPassword)));
    ASSERT_TRUE(katest::waitFor([this] { return events->count(RynEvent::LOGGED_IN) == 1; }));
    ASSERT_TRUE(client->getAccountOperations().requestCancellation().has_value());
    std::string shown;
    EXPECT_TRUE(run(
        {box("cancelled", &shown, main)},
        [this] {
            // The code is taken from the fake service and confirmed without the code dialog. This
            // test is about what the coordinator does afterwards: one box over the main window,
            // where a second one would fail the run.
            SecurityCode mailed;
            mailed.securityCode = fake->lastCode(kEmail, "cancellation");
            EXPECT_TRUE(client->getAccountOperations().confirmCancellation(mailed));
        },
        [this] { return events->count(RynEvent::LOGGED_OUT) == 1; }));
    EXPECT_EQ(shown, "Your account has been cancelled. You have been signed out.");
    EXPECT_EQ(storedEntries(), 0);
    EXPECT_FALSE(isStoreOn());
}

// Flows without a credential store --------------------------------------------------------------

TEST_F(CoordinatorTest, RequestLoginBeforeInitializeDoesNothing) {
    // Undoes the initialize() of SetUp to get the state before it.
    coordinator().shutdown();
    // The fixture's window is no main window (id 100): nothing to initialise with.
    EXPECT_TRUE(run({}, [] { coordinator().requestLogin(nullptr); }));
    EXPECT_FALSE(coordinator().isInitialized());
    // With a main window it initialises itself.
    auto* shell = new wxFrame(nullptr, 100, "shell");
    EXPECT_TRUE(run({cancelLogin(shell)}, [] { coordinator().requestLogin(nullptr); }));
    EXPECT_TRUE(coordinator().isInitialized());
    EXPECT_EQ(coordinator().getMainWindow(), shell);
    // The shell is the coordinator's main window at this point, so the coordinator has to let go
    // of it before the window is destroyed.
    coordinator().shutdown();
    shell->Destroy();
    // wxWidgets deletes a top-level window later, from event processing. This finishes it here, so
    // no window with the id 100 is left for the next test to find.
    katest::processEvents();
}

TEST_F(CoordinatorTest, TheOnlineFactsFollowTheLoginAndRequestItWhileInitialised) {
    // Held for the whole test, beyond the shutdown below, to check that an object someone has kept
    // still answers, and then says no.
    const std::shared_ptr<OnlineServiceFacts> facts = OnlineServiceFacts::get();
    EXPECT_TRUE(facts->canRequestLogin());
    EXPECT_FALSE(facts->isLoggedIn());
    // Atomic, so the count holds whichever thread the change is announced on.
    std::atomic<int> changes{0};
    ScopedHubConnection counting = OnlineServiceFacts::connectChanged([&changes] { ++changes; });
    // The AI panels' login button: the coordinator's login flow over the main window.
    EXPECT_TRUE(run(
        {login(kEmail, kPassword, std::nullopt)}, [facts] { facts->requestLogin(); },
        [this] { return loggedInAndEnded(); }));
    EXPECT_TRUE(facts->isLoggedIn());
    EXPECT_GE(changes.load(), 1);
    // How many changes a login announces is left open, so the logout is measured against the count
    // taken just before it.
    const int beforeLogout = changes.load();
    client->logout();
    ASSERT_TRUE(katest::waitFor([&] { return changes.load() > beforeLogout; }));
    EXPECT_FALSE(facts->isLoggedIn());

    // The status monitor's states as the facts name them.
    const struct {
        ServiceStatus status;
        ServiceAvailability expected;
    } states[] = {
        {ServiceStatus::availableStatus(ServiceId::AI_QUERY), ServiceAvailability::AVAILABLE},
        {ServiceStatus::checkRequiredStatus(ServiceId::AI_QUERY, std::nullopt, std::nullopt),
         ServiceAvailability::UNDETERMINED},
        {ServiceStatus{ServiceId::AI_QUERY, false, false, std::nullopt, 60},
         ServiceAvailability::UNAVAILABLE},
    };
    for (const auto& state : states)
        EXPECT_EQ(RynOnlineServiceFacts::availabilityOf(state.status), state.expected);

    // Shut down: no login can be requested; the neutral facts answer again.
    coordinator().shutdown();
    EXPECT_FALSE(facts->canRequestLogin());
    // The kept object and the one now handed out are different, and neither allows a login. Asking
    // the kept one for a login opens no dialog, which the empty run below checks.
    EXPECT_NE(OnlineServiceFacts::get(), facts);
    EXPECT_FALSE(OnlineServiceFacts::get()->canRequestLogin());
    EXPECT_TRUE(run({}, [facts] { facts->requestLogin(); }));

    // Facts installed by someone else meanwhile stay at the next shutdown.
    coordinator().initialize(main);
    // The shutdown withdraws only the facts that the coordinator installed. If it cleared the
    // place regardless, it would remove this other object too.
    auto other = std::make_shared<OnlineServiceFacts>();
    OnlineServiceFacts::install(other);
    coordinator().shutdown();
    EXPECT_EQ(OnlineServiceFacts::get(), other);
    // Takes the test's object out again before the coordinator is initialised as SetUp left it.
    OnlineServiceFacts::install(nullptr);
    coordinator().initialize(main);
}

/// The preference dialog's part the coordinator uses: the window with id 305 that selects pages.
TEST_F(CoordinatorTest, TheOnlineFactsAnswerTheWordLimitsTheServiceHandsOut) {
    // These three are locals and end before TearDown runs, which is why the test takes the
    // configuration away from the coordinator again in its last lines.
    ServerConfiguration servers;
    servers.addServer(fake->url(kafake::kHttp));
    FeatureController features;
    KaServerConfigurationManager configuration(servers, provider, features);
    // The configuration is exchanged while the coordinator is shut down; the initialize() that
    // follows then works with the new one.
    coordinator().shutdown();
    coordinator().useConfiguration(&configuration);
    coordinator().initialize(main);
    const std::shared_ptr<OnlineServiceFacts> facts = OnlineServiceFacts::get();
    std::atomic<int> changes{0};
    ScopedHubConnection counting = OnlineServiceFacts::connectChanged([&changes] { ++changes; });

    // One limit as the service names it, the value it shall hand out and the getter that has to
    // return it.
    struct Limit {
        const char* key;
        std::int64_t value;
        int (OnlineServiceFacts::*fact)() const;
    };
    // The four values differ from each other and from the default of 600, so a getter that reads
    // the wrong key or still answers the default is noticed.
    const Limit limits[] = {
        {"aibImpulseMaxSourceWords", 1234, &OnlineServiceFacts::getImpulseMaxSourceWords},
        {"aibDialogMaxSourceWords", 2345, &OnlineServiceFacts::getDialogMaxSourceWords},
        {"aibImpulseMaxUserPromptWords", 345, &OnlineServiceFacts::getImpulseMaxUserPromptWords},
        {"aibDialogMaxUserPromptWords", 456, &OnlineServiceFacts::getDialogMaxUserPromptWords},
    };
    // Before the settings arrive: the defaults.
    for (const Limit& limit : limits)
        EXPECT_EQ(((*facts).*limit.fact)(), 600) << limit.key;
    for (const Limit& limit : limits)
        fake->setConfigValue(limit.key, limit.value);
    // The update works before it returns: the change count is checked directly after it, without a
    // wait.
    configuration.updateConfiguration();
    EXPECT_GE(changes.load(), 1);
    // Read on another thread, as the AI rules do.
    std::vector<int> seen;
    // The thread only collects and the comparison is made after join(). Until then nothing else
    // touches the vector, so it needs no lock.
    std::thread reader([&] {
        for (const Limit& limit : limits)
            seen.push_back(((*facts).*limit.fact)());
    });
    reader.join();
    // Stops the test on a different size, because the loop below uses the same index for both
    // lists.
    ASSERT_EQ(seen.size(), std::size(limits));
    for (std::size_t i = 0; i < seen.size(); ++i)
        EXPECT_EQ(seen[i], limits[i].value) << limits[i].key;

    // Releases the local configuration before it goes out of scope, then initialises again so that
    // TearDown finds the usual state.
    coordinator().shutdown();
    coordinator().useConfiguration(nullptr);
    coordinator().initialize(main);
}

// A dialog with the id under which the coordinator looks for the preference dialog. It also offers
// the page selection and writes down each page asked for, in order.
struct PreferenceDialogStandIn : public wxDialog, public PreferencePageSelection {
    explicit PreferenceDialogStandIn(wxWindow* parent)
        : wxDialog(parent, 305, "preferences", wxPoint(80, 80), wxSize(300, 200)) {}
    void setActivePage(int page) override { pages.push_back(page); }
    std::vector<int> pages;
};

TEST_F(CoordinatorTest, RequestPreferencesSelectsThePageOfAnExistingDialog) {
    // Without a preference dialog nothing happens.
    EXPECT_TRUE(run({}, [] { coordinator().requestPreferences(10); }));
    auto* dialog = new PreferenceDialogStandIn(main);
    dialog->Show();
    coordinator().requestPreferences(8);
    coordinator().requestPreferences(10);
    // Both requests reached the same dialog, one after the other: pages 8 and 10 in that order.
    EXPECT_EQ(dialog->pages, (std::vector<int>{8, 10}));
    dialog->Destroy();
    // The first dialog has to be gone before the next window with the id 305 is made, or the
    // search could still find the old one.
    katest::processEvents();
    // A window of that id that selects no pages is only brought forward.
    auto* plain = new wxDialog(main, 305, "plain");
    plain->Show();
    coordinator().requestPreferences(8);
    plain->Destroy();
    katest::processEvents();
}

TEST_F(CoordinatorTest, WithoutAKeyringTheBoxIsHiddenAndTheLoginGoesOn) {
    // The mirror image of the keyring tests: with a store available the toggle would show, and the
    // nullopt in the login step below expects it hidden.
    if (SecretStore::getInstance().isAvailable())
        GTEST_SKIP() << "a credential store is available here";
    EXPECT_TRUE(run(
        {login(kEmail, kPassword, std::nullopt)}, [] { coordinator().requestLogin(nullptr); },
        [this] { return loggedInAndEnded(); }));
    EXPECT_FALSE(isStoreOn());
    // Nothing of the password went into the preference file.
    mainPrefs->Save();
    std::ifstream prefs(config.path() / "prefs.pref");
    // The extra parentheses around the first iterator keep this line from being read as the
    // declaration of a function.
    const std::string text((std::istreambuf_iterator<char>(prefs)),
                           std::istreambuf_iterator<char>());
    EXPECT_EQ(text.find(kPassword), std::string::npos);
}

// The login dialog logs in on the client's worker and waits for it, busy: the input locked, the
// busy line and a Cancel instead of the login button. Against a user resource that keeps
// silent, the Cancel button, the close button and Escape each stop the login long before the
// service would answer and the dialog closes at the login's end; closed from outside (the
// session's end) it closes at once and the login still stops. No error is shown, nothing is
// kept for storing, and a login from the dialog afterwards goes through.
TEST_F(CoordinatorTest, TheLoginDialogWaitsBusyAndItsCancelStopsTheLogin) {
    // Longer than the 20 s for which runFlow waits after the start, so its condition cannot come
    // true through the late answer.
    const std::chrono::milliseconds silence(25000);
    struct Case {
        const char* name;
        std::function<void(RynLoginDlg*)> cancel;
    };
    const std::vector<Case> cases = {
        {"the Cancel button", [this](RynLoginDlg* d) { click(d->getCancelLoginButton()); }},
        {"the close button", [this](RynLoginDlg* d) { click(d->getCloseButton()); }},
        {"Escape", [this](RynLoginDlg* d) { pressEscapeIn(d->getCancelLoginButton()); }},
        // As the session's end closes every dialog: at once, the login stopped behind it.
        {"every dialog cancelled", [](RynLoginDlg*) { KaDialogBase::cancelAllDialogs(true); }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        logoutAfterTheLogin();
        // The step below waits for a recorded request to myuser. One left over from the row before
        // would satisfy that wait too early.
        fake->clearRecorder();
        kafake::FaultRule silent;
        silent.route = "myuser";
        silent.fault.delay = silence;
        fake->addFault(silent);
        events->seen.clear();
        const Step busyThenCancelled =
            on<RynLoginDlg>("login, then cancelled", [&, this](RynLoginDlg* dialog) {
                typeInto(dialog->getEmailField(), kEmail);
                typeInto(dialog->getPasswordField(), kPassword);
                click(dialog->getLoginButton());
                // Cancels only when the dialog is busy and the request has arrived at the service,
                // so that each row stops a login really waiting for an answer, not one still about
                // to start.
                ASSERT_TRUE(katest::waitFor([&, this] {
                    const auto requests = fake->requests();
                    return dialog->isLoginBusy() &&
                           std::any_of(requests.begin(), requests.end(),
                                       [](const auto& r) { return r.route == "myuser"; });
                }));
                EXPECT_TRUE(client->isLoginRunning());
                EXPECT_FALSE(dialog->getEmailField()->IsEnabled());
                EXPECT_FALSE(dialog->getPasswordField()->IsEnabled());
                EXPECT_FALSE(dialog->getRegisterLink()->IsEnabled());
                EXPECT_FALSE(dialog->getLoginButton()->IsShown());
                EXPECT_TRUE(dialog->getCancelLoginButton()->IsShown());
                EXPECT_TRUE(dialog->getBusyLabel()->IsShown());
                EXPECT_EQ(dialog->getBusyLabel()->getLabelText(),
                          wxString::FromUTF8("Logging in…"));
                row.cancel(dialog);
            });
        EXPECT_TRUE(run(
            {busyThenCancelled}, [] { coordinator().requestLogin(nullptr); },
            [this] {
                // Both conditions are needed: in the first three rows the dialog closes at the
                // login's end, in the last one it closes first and the login ends behind it.
                return events->count(RynEvent::LOGIN_ENDED) == 1 &&
                       !coordinator().isLoginDialogOpen();
            }));
        // How fast the stop ends the request is measured by BM_RynClientCancelStalledLogin.
        EXPECT_FALSE(client->isLoginRunning());
        EXPECT_FALSE(client->isLoggedIn());
        // A stopped login is announced as failed, once, like any other. That no error box came
        // with it is checked by the script, which has no step for one.
        EXPECT_EQ(events->count(RynEvent::LOGIN_FAILED), 1);
        EXPECT_FALSE(coordinator().hasPendingStoreChoice());
        // The next row, and the login after the loop, need a service that answers again.
        fake->clearFaults();
    }
    EXPECT_TRUE(run(
        {login(kEmail, kPassword, std::nullopt)}, [] { coordinator().requestLogin(nullptr); },
        [this] { return loggedInAndEnded(); }));
}

TEST_F(CoordinatorTest, AnAccountOperationWaitsBusyAndItsCancelEndsTheFlow) {
    // Each operation's resource keeps silent far longer than any wait below: a flow that ends
    // was ended by the Cancel, not by the service.
    const std::chrono::milliseconds silence(25000);
    // One operation to stall: route names the resource that keeps silent, termsMissing makes the
    // login ask for the terms, and steps takes the wait step and puts it at the end of the row's
    // list.
    struct Case {
        const char* name;
        const char* route;
        bool termsMissing;
        std::function<std::vector<Step>(Step waitStep)> steps;
    };
    const std::vector<Case> cases = {
        {"registration", "users", false,
         [this](Step wait) {
             return std::vector<Step>{linkFromLogin("register link", true),
                                      registration(kNewEmail, kNewPassword, false), wait};
         }},
        {"password reset", "passwordLoss", false,
         [this](Step wait) {
             return std::vector<Step>{linkFromLogin("password lost", false, kEmail),
                                      reset(kNewPassword, false), wait};
         }},
        {"the terms a login demands", "validAgb", true,
         [this](Step wait) {
             return std::vector<Step>{login(kEmail, kPassword, std::nullopt), wait};
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        logoutAfterTheLogin();
        // Works on a copy of the account and puts it back under the same address. Each row sets
        // the terms anew; the last one leaves them missing, which is why the login after the loop
        // has to accept them.
        kafake::Account account = *fake->account(kEmail);
        account.terms = row.termsMissing ? kafake::Terms::Missing : kafake::Terms::Valid;
        fake->addAccount(account);
        fake->clearRecorder();
        kafake::FaultRule silent;
        silent.route = row.route;
        silent.fault.delay = silence;
        fake->addFault(silent);
        bool posted = false;
        // The script passes over the wait dialog unless the step that is due is for it, so it has
        // to be named here to be acted on.
        const Step waitThenCancel =
            on<RynWaitDlg>("wait, then cancelled", [&, this](RynWaitDlg* d) {
                // The cancel shall meet a request that is under way, so the action waits until the
                // silent resource has been asked.
                ASSERT_TRUE(katest::waitFor([&, this] {
                    const auto requests = fake->requests();
                    return std::any_of(requests.begin(), requests.end(),
                                       [&](const auto& r) { return r.route == row.route; });
                }));
                EXPECT_EQ(RynWaitDlg::getOpenWait(), d);
                EXPECT_EQ(d->getTextLabel()->getLabelText(),
                          wxString::FromUTF8("Waiting for the service…"));
                EXPECT_TRUE(d->getCancelButton()->IsShown());
                // The window goes on handling events while the service keeps silent.
                wxTheApp->CallAfter([&posted] { posted = true; });
                EXPECT_TRUE(katest::waitFor([&] { return posted; }));
                click(d->getCancelButton());
                // The click does not close the dialog at once: it first shows that it is
                // cancelling. The flow's end is therefore awaited below, through getOpenWait()
                // turning null.
                EXPECT_TRUE(d->isCancelling());
                EXPECT_EQ(d->getTextLabel()->getLabelText(), wxString::FromUTF8("Cancelling…"));
            });
        EXPECT_TRUE(run(
            row.steps(waitThenCancel), [] { coordinator().requestLogin(nullptr); },
            [this] { return RynWaitDlg::getOpenWait() == nullptr && !client->isLoginUnderWay(); }));
        katest::processEvents();
        // The flow ended as if its dialog had been closed: no error shown (the script fails on
        // any box), nothing kept for a later step.
        EXPECT_TRUE(posted);
        EXPECT_FALSE(coordinator().isRegistering());
        EXPECT_FALSE(coordinator().isResetInProgress());
        EXPECT_FALSE(coordinator().isTermsFlowRunning());
        EXPECT_FALSE(coordinator().hasPendingStoreChoice());
        EXPECT_FALSE(client->isLoggedIn());
        // The cancelled reset changed nothing at the service; the old password is still in force.
        EXPECT_EQ(fake->account(kEmail)->password, kPassword);
        EXPECT_TRUE(client->getErrors(RynEvent::KAREC_ERROR).empty());
        fake->clearFaults();
    }
    // The service answers again: the next flow runs through.
    EXPECT_TRUE(run(
        {login(kEmail, kPassword, std::nullopt), terms(true)},
        [] { coordinator().requestLogin(nullptr); }, [this] { return loggedInAndEnded(); }));
}

TEST_F(CoordinatorTest, AnAccountOperationsRefusalShowsOnceItsWaitHasClosed) {
    // The address is taken: the refusal is shown over no wait, then the registration again.
    std::string shown;
    // Starts as true, the value the test does not want, so the check fails if the box step has not
    // run.
    bool waitOpenAtTheBox = true;
    const std::vector<Step> steps = {
        linkFromLogin("register link", true),
        registration(kEmail, kNewPassword, false),
        on<MessageDlg>("address taken",
                       [&, this](MessageDlg* dialog) {
                           // Has to be read while the box is showing; after the flow the wait is
                           // closed in any case.
                           waitOpenAtTheBox = RynWaitDlg::getOpenWait() != nullptr;
                           shown = coordtest::textsOf(dialog);
                           click(dialog->getButtons().front());
                       }),
        on<RynRegisterDlg>("registration again",
                           [this](RynRegisterDlg* d) { click(d->getCloseButton()); }),
    };
    EXPECT_TRUE(run(
        steps, [] { coordinator().requestLogin(nullptr); },
        [] { return RynWaitDlg::getOpenWait() == nullptr; }));
    EXPECT_FALSE(waitOpenAtTheBox);
    EXPECT_NE(shown.find("E-mail address not possible"), std::string::npos) << shown;
    EXPECT_FALSE(coordinator().isRegistering());
}

TEST_F(CoordinatorTest, FirstLoginWithoutTermsAcceptedOrDeclined) {
    for (const bool accept : {true, false}) {
        SCOPED_TRACE(accept ? "accepted" : "declined");
        // Set to missing in both rounds, because the first one accepts the terms and leaves them
        // valid at the service.
        kafake::Account account = *fake->account(kEmail);
        account.terms = kafake::Terms::Missing;
        fake->addAccount(account);
        events->seen.clear();
        // Starts as true, so the check below also fails if the terms step never wrote to it.
        bool updateWording = true;
        EXPECT_TRUE(run(
            {login(kEmail, kPassword, std::nullopt), terms(accept, &updateWording)},
            [] { coordinator().requestLogin(nullptr); },
            [this, accept] {
                // Accepting ends in a completed login, declining in a logout, so each round waits
                // for its own last event.
                return accept ? loggedInAndEnded() : events->count(RynEvent::LOGGED_OUT) > 0;
            }));
        EXPECT_FALSE(updateWording);
        EXPECT_EQ(client->isLoggedIn(), accept);
        EXPECT_EQ(fake->account(kEmail)->terms == kafake::Terms::Valid, accept);
        EXPECT_FALSE(coordinator().isTermsFlowRunning());
        logoutAfterTheLogin();
    }
}

TEST_F(CoordinatorTest, TermsAskedWhileTheTermsDialogIsOpenAnswerTwoAndTheHookUsesTheFlow) {
    kafake::Account account = *fake->account(kEmail);
    account.terms = kafake::Terms::Outdated;
    fake->addAccount(account);
    // A refused login gives an error with its request context (and shows it).
    EXPECT_TRUE(run(
        {login(kEmail, kPassword, std::nullopt), box("outdated terms")},
        [] { coordinator().requestLogin(nullptr); },
        [this] { return !events->loginErrors.empty(); }));
    ASSERT_FALSE(events->loginErrors.empty());
    // An own copy of the real refusal with its request context. The calls below confirm the terms
    // with it, long after that login has ended.
    const KaRestError refusal = events->loginErrors.back();
    ASSERT_TRUE(refusal.getRequestContext().has_value());

    int nested = -1;
    int nestedThroughHook = -1;
    bool updateWording = false;
    int result = -1;
    const std::vector<Step> steps = {
        on<RynAcceptAgbDlg>("terms, asked twice more",
                            [&, this](RynAcceptAgbDlg* dialog) {
                                updateWording = dialog->getChangesLink() != nullptr;
                                EXPECT_EQ(dialog->GetParent(), main);
                                // Both calls are made while the terms dialog is open, once
                                // directly and once through the hook. They return at once with the
                                // failed answer; a second terms dialog would wait for a user while
                                // the script is busy with this step.
                                nested = coordinator().confirmAGBFromError(refusal, nullptr, true,
                                                                           false);
                                nestedThroughHook = TermsConfirmation::get().confirmAGBFromError(
                                    refusal, true, false, false);
                                // Closing without accepting makes the outer call return DECLINED,
                                // while the two calls made inside it gave FAILED.
                                click(dialog->getCloseButton());
                            }),
    };
    EXPECT_TRUE(run(steps, [&] {
        result = TermsConfirmation::get().confirmAGBFromError(refusal, true, false, false);
    }));
    EXPECT_EQ(result, TermsConfirmation::DECLINED);
    EXPECT_EQ(nested, RynAccountCoordinator::TERMS_FAILED);
    EXPECT_EQ(nestedThroughHook, TermsConfirmation::FAILED);
    EXPECT_TRUE(updateWording);
    EXPECT_EQ(fake->account(kEmail)->terms, kafake::Terms::Outdated);

    // Accepted through the hook: confirmed at the service, no login afterwards.
    EXPECT_TRUE(run({terms(true)}, [&] {
        result = TermsConfirmation::get().confirmAGBFromError(refusal, true, false, false);
    }));
    EXPECT_EQ(result, TermsConfirmation::ACCEPTED);
    EXPECT_EQ(fake->account(kEmail)->terms, kafake::Terms::Valid);
    // Unlike the terms asked for during a login, the hook only confirms them and leaves the user
    // signed out.
    EXPECT_FALSE(client->isLoggedIn());

    // Without a request context the error is shown and the answer is 2.
    KaRestError bare(403, u"Terms", u"Accept the terms.", u"KAE15");
    // A single box step: an error without a request context leads to no terms dialog.
    EXPECT_TRUE(run({box("no context")}, [&] {
        result = coordinator().confirmAGBFromError(bare, nullptr, true, false);
    }));
    EXPECT_EQ(result, RynAccountCoordinator::TERMS_FAILED);

    // After shutdown the hook asks nothing.
    coordinator().shutdown();
    EXPECT_EQ(TermsConfirmation::get().confirmAGBFromError(refusal, true, false, false),
              TermsConfirmation::FAILED);
}

TEST_F(CoordinatorTest, WeakPasswordsShowTheRulesAndReopenTheSameDialog) {
    // Registration: the rule box, then the registration dialog again with the e-mail kept.
    std::string rules;
    std::string prefilled;
    EXPECT_TRUE(run({linkFromLogin("register link", true), registration(kNewEmail, "abc", false),
                     box("rules", &rules),
                     on<RynRegisterDlg>("registration again",
                                        [&, this](RynRegisterDlg* dialog) {
                                            prefilled =
                                                dialog->getEmailField()->GetValue().utf8_string();
                                            click(dialog->getCloseButton());
                                        })},
                    [] { coordinator().requestLogin(nullptr); }));
    EXPECT_EQ(prefilled, kNewEmail);
    // With a start position of 0 and a result of 0 this tests that the text begins with the
    // heading and the introduction.
    EXPECT_EQ(rules.rfind("Password too weak\nYour password is too weak. Please use:\n", 0), 0u)
        << rules;
    // The beginning checked above holds two line feeds already. A third one means that at least
    // two lines of rules follow, as in a first rule, a line feed and a second rule.
    EXPECT_GT(std::count(rules.begin(), rules.end(), '\n'), 2);
    EXPECT_FALSE(coordinator().isRegistering());

    // Reset: the rule box, then the reset dialog again with the e-mail kept.
    rules.clear();
    // Emptied so that the reset half cannot pass on what the registration half left.
    prefilled.clear();
    EXPECT_TRUE(run(
        {linkFromLogin("password lost", false, kEmail), reset("abc", false), box("rules", &rules),
         on<RynPasswordLossDlg>("reset again",
                                [&, this](RynPasswordLossDlg* dialog) {
                                    prefilled = dialog->getEmailField()->GetValue().utf8_string();
                                    click(dialog->getCloseButton());
                                })},
        [] { coordinator().requestLogin(nullptr); }));
    EXPECT_EQ(prefilled, kEmail);
    EXPECT_EQ(rules.rfind("Password too weak\n", 0), 0u) << rules;
    // The weak password was turned down before it changed anything at the service.
    EXPECT_EQ(fake->account(kEmail)->password, kPassword);
}

TEST_F(CoordinatorTest, CancellingTheResetCodeForgetsTheResetCredentials) {
    // A value no field would show, which tells an empty field in the second dialog from a step
    // that did not run.
    std::string prefilled = "unset";
    EXPECT_TRUE(run(
        {linkFromLogin("password lost", false, kEmail), reset(kNewPassword, false), cancelCode()},
        [] { coordinator().requestLogin(nullptr); }));
    EXPECT_FALSE(coordinator().isResetInProgress());
    // The next reset starts with nothing remembered.
    EXPECT_TRUE(run(
        {on<RynPasswordLossDlg>("reset again",
                                [&, this](RynPasswordLossDlg* dialog) {
                                    // This reset is started directly and not from the login
                                    // dialog, so an address in the field could come only from what
                                    // the coordinator still remembers.
                                    prefilled = dialog->getEmailField()->GetValue().utf8_string();
                                    click(dialog->getCloseButton());
                                })},
        [] { coordinator().passwordLoss(wxString()); }));
    EXPECT_EQ(prefilled, "");
    EXPECT_EQ(fake->account(kEmail)->password, kPassword);
}

TEST_F(CoordinatorTest, ForcedLogoutsTellTheUserAndOfferTheLoginAgain) {
    // A second top-level window, to tell from each dialog's parent whether the coordinator chose
    // it or the main window.
    auto* preferences =
        new wxFrame(main, wxID_ANY, "preferences", wxPoint(60, 60), wxSize(400, 300));
    ASSERT_TRUE(katest::showAndWait(preferences));
    // Logs in without a dialog and lets the login's events be handled, so that the next run starts
    // with its own dialogs only.
    const auto loginNow = [this] {
        client->login(Credentials(kEmail, SecretValue(kPassword)));
        ASSERT_TRUE(katest::waitFor([this] { return client->isLoggedIn(); }));
        katest::processEvents();
    };

    // Connectivity lost while a request of the preference stand-in held its scope.
    loginNow();
    std::string shown;
    EXPECT_TRUE(run(
        {box("connection lost", &shown, preferences), cancelLogin(preferences)},
        [&, this] {
            // With the listener stopped, the status request below cannot reach the service, and
            // the coordinator treats this as a lost connection.
            fake->stopListener(kafake::kHttp);
            // The parent is in force as long as this object lives, which is to the end of the
            // lambda. After the run the test checks that the main window is the parent again.
            auto scope = coordinator().scopedConnectivityParent(preferences);
            EXPECT_EQ(coordinator().getConnectivityParent(), preferences);
            client->getAccountOperations().getUserCredentialsStatus();
        },
        [this] { return !client->isLoggedIn(); }));
    EXPECT_EQ(shown, "Connection interrupted\nThe connection was lost. Please sign in again.");
    EXPECT_EQ(coordinator().getConnectivityParent(), main);
    fake->startListener(kafake::kHttp);

    // Maintenance: the service's kept error, then the login dialog over the main window.
    loginNow();
    shown.clear();
    EXPECT_TRUE(run(
        {box("maintenance", &shown, main), cancelLogin(main)},
        [this] {
            kafake::Maintenance maintenance;
            maintenance.global = true;
            fake->setMaintenance(maintenance);
            client->getAccountOperations().getUserCredentialsStatus();
        },
        [this] { return !client->isLoggedIn(); }));
    EXPECT_FALSE(shown.empty());
    fake->setMaintenance(kafake::Maintenance{});

    // The account's credentials refused by a background request: the session has ended, which
    // is told once (not the refusal itself as well), then the login over the main window.
    loginNow();
    shown.clear();
    EXPECT_TRUE(run(
        {box("session ended", &shown, main), cancelLogin(main)},
        [this] {
            // A single refusal with status 401 on the quota resource, which the client asks
            // without the user having started anything.
            kafake::FaultRule refused;
            refused.route = "quota";
            refused.nth = 1;
            refused.fault.status = 401;
            fake->addFault(refused);
            client->doRefreshQuota();
        },
        [this] { return !client->isLoggedIn(); }));
    EXPECT_EQ(shown, "Signed out\nYour session has ended. Please sign in again.");

    // A plain logout shows nothing.
    loginNow();
    // The three forced logouts above are already recorded, so the plain one is measured as one
    // more than the count so far.
    const int before = events->count(RynEvent::LOGGED_OUT);
    EXPECT_TRUE(run(
        {}, [this] { client->logout(); },
        [&, this] { return events->count(RynEvent::LOGGED_OUT) == before + 1; }));
    preferences->Destroy();
}

TEST_F(CoordinatorTest, ARefusedSessionIsToldOnceWhicheverRequestsMeetTheRefusal) {
    // Two states of the same account: as the client logs in with it, and with a password changed
    // elsewhere. Putting the second one in place during a session makes the client's credentials
    // wrong.
    const kafake::Account account = *fake->account(kEmail);
    kafake::Account changed = account;
    changed.password = kNewPassword;
    // The service's own refusal of the account's credentials.
    const auto refusal = [](const std::string& route, std::chrono::milliseconds delay) {
        kafake::FaultRule rule;
        rule.route = route;
        rule.nth = 1;
        rule.fault.status = 401;
        // The two raw literals join into one JSON object with reason, title and detail, the texts
        // that bareRefusal leaves out.
        rule.fault.body = R"({"reason":"KAE05","title":"Login failed",)"
                          R"("detail":"The e-mail address or password is incorrect."})";
        rule.fault.delay = delay;
        return rule;
    };
    // A 401 whose answer carries none of the service's texts (the resource's own body).
    const auto bareRefusal = [](const std::string& route) {
        kafake::FaultRule rule;
        rule.route = route;
        rule.nth = 1;
        rule.fault.status = 401;
        return rule;
    };
    const std::chrono::milliseconds now{0};
    // A row refuses the session in one of two ways: by faults on single resources, or by a changed
    // password that every request meets. start then sends the requests.
    struct Case {
        const char* name;
        std::vector<kafake::FaultRule> faults;
        // The password changed elsewhere: every request of the session is refused.
        bool passwordChanged;
        std::function<void()> start;
    };
    const Case cases[] = {
        {"the poll's job list",
         {refusal("jobs", now)},
         false,
         [this] { client->getPolling().startBackgroundPoll(); }},
        {"the poll's job list, without the service's texts",
         {bareRefusal("jobs")},
         false,
         [this] { client->getPolling().startBackgroundPoll(); }},
        {"the quota read without the service's texts, then a login check that passes",
         {bareRefusal("quota")},
         false,
         [this] {
             // The quota is refused but the login check after it passes. That success must not
             // cancel the end of the session: the row expects the same box and logout as the
             // others.
             client->doRefreshQuota();
             EXPECT_NE(client->doLogin(true, RequestContextType::USER_ACTION), nullptr);
         }},
        {"the poll's login check",
         {},
         true,
         [this] { client->getPolling().startBackgroundPoll(); }},
        {"the poll and the quota read together",
         {},
         true,
         [this] {
             // Two requests run side by side and both are refused, yet the user may see one box
             // only.
             client->refreshQuotaAsync();
             client->getPolling().startBackgroundPoll();
         }},
        {"the job list while the quota read's refusal is still on its way",
         {refusal("jobs", now), refusal("quota", std::chrono::milliseconds(3000))},
         false,
         [this] {
             // The job list is refused at once and the quota read three seconds later, when the
             // session's end has been told already. The late refusal must stay silent.
             client->refreshQuotaAsync();
             client->getPolling().startBackgroundPoll();
         }},
        {"the quota read, then a login check that passes before the logout",
         {refusal("quota", now)},
         false,
         [this] {
             client->doRefreshQuota();
             EXPECT_NE(client->doLogin(true, RequestContextType::USER_ACTION), nullptr);
         }},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        // Brings back the password the login below uses; the row before may have changed it.
        fake->addAccount(account);
        client->login(Credentials(kEmail, SecretValue(kPassword)));
        ASSERT_TRUE(katest::waitFor([this] { return client->isLoggedIn(); }));
        // The login's own refreshes are over before the refusal is set up.
        client->joinWorkerThreads();
        // The workers have to be opened again after the join, because the row's own requests run
        // on them. Without the join, a refresh from the login could use up the refusal meant for
        // this row.
        client->reopenWorkerThreads();
        katest::processEvents();
        for (const kafake::FaultRule& rule : row.faults)
            fake->addFault(rule);
        if (row.passwordChanged)
            fake->addAccount(changed);
        std::string shown;
        EXPECT_TRUE(run({box("session ended", &shown, main), cancelLogin(main)}, row.start,
                        [this] { return !client->isLoggedIn(); }));
        EXPECT_EQ(shown, "Signed out\nYour session has ended. Please sign in again.");
        // Whatever the session's requests still report comes now, and shows nothing more.
        client->joinWorkerThreads();
        client->reopenWorkerThreads();
        // The join has ended the late requests; what they queued for the main thread is delivered
        // here, before the check for further dialogs.
        katest::processEvents();
        EXPECT_TRUE(script->unexpected.empty()) << coordtest::joined(script->unexpected);
        // Emptied after the check, so that a surplus dialog counts for its own row and not for the
        // following ones as well.
        script->unexpected.clear();
        fake->clearFaults();
    }
    fake->addAccount(account);
}

TEST_F(CoordinatorTest, NewsMarkedReadOnlyWithOkAndTheToggle) {
    // The first message has a tag in its text, the second one in its title, to see how the page
    // treats markup from the service.
    kafake::Account account = *fake->account(kEmail);
    account.messages = {{"m1", "Welcome", "Hello<br>there", "2024-05-01T14:30:00"},
                        {"m2", "Notice <b>", "Maintenance on Friday", "2024-05-02T09:00:00"}};
    // Counts the requests that mark a message as read, one for each message: two for the ticked
    // row with OK, none for the others.
    const auto puts = [this] {
        int count = 0;
        for (const auto& request : fake->requests())
            if (request.method == "PUT" && request.route == "message")
                ++count;
        return count;
    };
    struct Case {
        const char* name;
        bool tick;
        bool ok;
        int puts;
    };
    for (const Case& row :
         {Case{"OK with the toggle", true, true, 2}, Case{"OK without the toggle", false, true, 0},
          Case{"closed with the toggle", true, false, 0}}) {
        SCOPED_TRACE(row.name);
        logoutAfterTheLogin();
        // Messages marked read are gone at the service: each row starts with both pending.
        fake->addAccount(account);
        // Clearing the record makes puts() count this row's requests only.
        fake->clearRecorder();
        events->seen.clear();
        std::string page;
        EXPECT_TRUE(run(
            {login(kEmail, kPassword, std::nullopt),
             on<RynMessageDlg>(
                 "news",
                 [&, this](RynMessageDlg* dialog) {
                     // Taken as plain text while the dialog is open, since the view is gone once
                     // it closes.
                     page = dialog->getHtmlView()->getHtmlWindow()->ToText().utf8_string();
                     if (row.tick)
                         click(dialog->getMarkAsReadToggle());
                     // Checked in the row without a click too, which shows that the toggle starts
                     // off.
                     EXPECT_EQ(dialog->isMarkAsRead(), row.tick);
                     click(row.ok ? dialog->getOkButton() : dialog->getCloseButton());
                 })},
            [] { coordinator().requestLogin(nullptr); },
            [this] { return events->count(RynEvent::USER_MESSAGES_RECEIVED) == 1; }));
        katest::processEvents();
        EXPECT_EQ(puts(), row.puts);
        // Holds for all three rows: the client does not keep the messages for another showing,
        // even if they were not marked as read.
        EXPECT_TRUE(client->getPendingMessages().empty());
        // A title whose tag had been taken as markup would come out of ToText() without it, so
        // finding it literally shows that the title was escaped.
        EXPECT_NE(page.find("Notice <b>"), std::string::npos) << page;
    }
}

TEST_F(CoordinatorTest, NoPasswordOrCodeReachesTheLog) {
    // Created before the flow starts, so that both logins fall into the captured log.
    katest::WxLogCapture log;
    EXPECT_TRUE(run(
        {login(kEmail, "Wrong-Passw0rd!", std::nullopt), box("KAE05"),
         login(kEmail, kPassword, std::nullopt)},
        [] { coordinator().requestLogin(nullptr); }, [this] { return loggedInAndEnded(); }));
    // Looks for the refused and the accepted password, since the two logins take different ways
    // through the client.
    EXPECT_EQ(log.count("Wrong-Passw0rd!"), 0);
    EXPECT_EQ(log.count(kPassword), 0);
}

} // namespace

namespace {

// The rule lines of a refused password: split at commas and line feeds, an empty piece between
// two delimiters kept, a trailing one dropped.
TEST(PasswordPolicyRules, SplitAtCommasAndLineFeeds) {
    struct Case {
        const char* message;
        std::vector<wxString> rules;
    };
    // In the third row the second comma directly follows the first, which gives the empty piece
    // between a and b. In the fourth nothing follows the last comma, so no third piece arises,
    // while a comma at the start does give an empty first piece.
    const Case cases[] = {
        {"8 characters,a digit,a capital letter", {"8 characters", "a digit", "a capital letter"}},
        {"8 characters\na digit", {"8 characters", "a digit"}},
        {"a,,b", {"a", "", "b"}},
        {"a,b,", {"a", "b"}},
        {",a", {"", "a"}},
        {"", {}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.message);
        EXPECT_EQ(RynAccountCoordinator::splitPolicyRules(row.message), row.rules);
    }
}

} // namespace
