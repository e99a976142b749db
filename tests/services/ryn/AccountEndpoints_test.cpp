/*
 * Runs the clients for users, credentials, cancellations, terms and language models against the
 * fake service behind fake_ and checks the outcome, value and error they return. A test puts the
 * account into a state or scripts an answer with fault(), makes the call, then looks at what the
 * fake recorded in requestsOf() or requests(). Scripted faults and maintenance last until they are
 * cleared or replaced, so the order of setting, calling and clearing matters. Where a test keeps
 * one client in a variable, that client's last response and links carry over into the next call;
 * client() written inside a call starts afresh.
 */
#include "services/Credentials.h"
#include "services/ryn/AGBClient.h"
#include "services/ryn/CancellationsClient.h"
#include "services/ryn/LanguageModelsClient.h"
#include "services/ryn/UsersClient.h"
#include "services/ryn/UsersCredentialClient.h"

#include "RynTestSupport.h"
#include "services/JsonQuery.h"

#include <Poco/Net/NetException.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

using rynt::errorBody;
using rynt::kUserEmail;
using rynt::kUserPassword;

// The answer true means stop: this guard lets an operation run to its end, and kStop ends it at
// the first question.
const RequestGuard kGoOn([] { return false; });
const RequestGuard kStop([] { return true; });

class AccountEndpointsTest : public rynt::FakeServiceTest {};

// ASSERT_TRUE returns from this helper only, so the calling test goes on after a missing error.
// The reason must be a real string, u"" for none, because it is compared as text.
template <class Result> void expectError(const Result& result, int status, const char16_t* reason) {
    EXPECT_FALSE(result.value.has_value());
    ASSERT_TRUE(result.error.has_value());
    EXPECT_EQ(result.error->getStatusCode(), status);
    EXPECT_EQ(result.error->getReasonStr(), reason);
}

// The read record is the starting point of the update, so the PUT sends the account's own values
// with one name changed.
TEST_F(AccountEndpointsTest, UserEndpointReadsChangesAndRegisters) {
    const UsersClient users;
    auto c = client();
    const auto mine = users.getMyUser(c);
    ASSERT_EQ(mine.outcome, UserGetOutcome::OK);
    EXPECT_EQ(mine.value->firstName, "Erika");
    EXPECT_EQ(mine.value->locale, "de");
    EXPECT_FALSE(mine.error.has_value());

    UserDto changed = *mine.value;
    changed.firstName = "Ada";
    // Set in the record but absent from the body checked below: the client sends only the three
    // fields a user may change this way.
    changed.verificationPending = true;
    const auto updated = users.updateUser(c, changed);
    ASSERT_EQ(updated.outcome, UserUpdateOutcome::OK);
    EXPECT_EQ(updated.value->firstName, "Ada");
    const auto put = requestsOf("myuser").back();
    EXPECT_EQ(put.method, "PUT");
    katest::TempDir dir;
    // keys_unsorted lists the keys as the body writes them, so this fixes their order as well as
    // their set.
    EXPECT_EQ(katest::jqText(dir, put.body, "keys_unsorted | join(\",\")"),
              "firstName,lastName,locale");
    // After the update the client still stands at myuser, the resource it has just written.
    EXPECT_EQ(c->getCurrentHalPath().back().name, "myuser");

    const auto patched = users.patchUserLocale(c, "en");
    ASSERT_EQ(patched.outcome, UserPatchOutcome::OK);
    EXPECT_EQ(patched.value->locale, "en");
    EXPECT_EQ(requestsOf("myuser").back().method, "PATCH");
    // The body is compared byte for byte, including the blank after the colon, so a change of JSON
    // formatting fails here too.
    EXPECT_EQ(requestsOf("myuser").back().body, "{\"locale\": \"en\"}");

    // Registration goes through applicationClient(), not client(): the new e-mail has no account
    // yet that could log in.
    const auto created = users.createUser(
        applicationClient(), Credentials("new@fake-service.test", SecretValue("New-Secret-1!")));
    EXPECT_EQ(created.outcome, UserCreateOutcome::OK);
    EXPECT_EQ(requestsOf("users").back().status, 201);
    EXPECT_TRUE(fake_->account("new@fake-service.test").has_value());
}

TEST_F(AccountEndpointsTest, UserEndpointRefusalsAreFailures) {
    const UsersClient users;
    struct Case {
        const char* name;
        // Returns the outcome as an int because reading and registering have different outcome
        // enums but share this table.
        std::function<int(void)> call;
        int status;
        const char16_t* reason;
    };
    const Case cases[] = {
        {"wrong password",
         [&] { return int(users.getMyUser(client(kUserEmail, "wrong")).outcome); }, 401, u"KAE05"},
        {"e-mail taken",
         [&] {
             // Kept in a variable because two things are read from it: the title of the error,
             // which must not be empty, and the outcome.
             const auto r = users.createUser(
                 applicationClient(), Credentials(kUserEmail, SecretValue("Other-Secret-1!")));
             EXPECT_TRUE(r.error && !r.error->getTitle().empty());
             return int(r.outcome);
         },
         409, u"KAE30"},
        {"weak password",
         [&] {
             return int(users
                            .createUser(applicationClient(),
                                        Credentials("weak@fake-service.test", SecretValue("weak")))
                            .outcome);
         },
         400, u"KAE13"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // 1 is the number of the failure outcome in both enums, so inserting an enumerator before
        // it breaks these rows.
        EXPECT_EQ(test.call(), 1);
        // The refused request must be the last one recorded; a client that sent something more
        // after the refusal would be noticed here.
        const auto last = fake_->requests().back();
        EXPECT_EQ(last.status, test.status);
    }
    // The table keeps only the outcome number, so the wrong password is tried again here to look
    // at the whole error.
    const auto refused = users.getMyUser(client(kUserEmail, "wrong"));
    expectError(refused, 401, u"KAE05");
}

TEST_F(AccountEndpointsTest, MissingUserLinkFailsWithoutSending) {
    kafake::FaultRule rule;
    rule.route = "root";
    // The root answer comes without its myuser link, so the login itself works and only the way to
    // the user is cut.
    rule.fault.dropLink = "myuser";
    fake_->addFault(rule);
    const UsersClient users;
    const auto mine = users.getMyUser(client());
    EXPECT_EQ(mine.outcome, UserGetOutcome::FAILED);
    // Status -1 marks an error made in the client itself, where no HTTP answer was the refusal;
    // KACE00 is the reason that goes with it.
    expectError(mine, -1, u"KACE00");
    EXPECT_NE(mine.error->getTitle().find(u"myuser"), kastr::npos);
    EXPECT_EQ(users.patchUserLocale(client(), "en").outcome, UserPatchOutcome::FAILED);
    // Covers the read and the patch together: both look for the link first and give up before a
    // request to it leaves.
    EXPECT_TRUE(requestsOf("myuser").empty());
}

// The same client must be used from the refused root request to the confirmation, because the
// terms are reached through the links of the refusal it still holds.
TEST_F(AccountEndpointsTest, TermsAreReadAndConfirmedFromTheRefusal) {
    account([](kafake::Account& a) { a.terms = kafake::Terms::Missing; });
    const AGBClient terms;
    auto c = client();
    // resourceGet throws on the 403, but the client keeps the response, and the calls below work
    // from that.
    EXPECT_THROW(c->resourceGet(hal::rel::root), Poco::Net::HTTPException);
    ASSERT_EQ(c->getResponseStatusCode(), 403);
    const auto before = c->getLastResponse().getBody();

    const auto valid = terms.getValidAGB(c);
    ASSERT_EQ(valid.outcome, AGBGetValidOutcome::OK);
    EXPECT_NE(valid.value->find("<p>"), std::string::npos);
    // Reading the terms must not replace the stored refusal. If it did, the confirmation that
    // follows would no longer find its link.
    EXPECT_EQ(c->getLastResponse().getBody(), before);
    EXPECT_EQ(requestsOf("validAgb").size(), 1U);

    EXPECT_EQ(terms.confirmAGB(c).outcome, AGBConfirmOutcome::OK);
    EXPECT_EQ(fake_->account(kUserEmail)->terms, kafake::Terms::Valid);

    // The confirmation's answer links no terms.
    const auto none = terms.getValidAGB(c);
    // Without a link to terms the answer is NOT_FOUND with no error, which callers can tell from
    // FAILED with one.
    EXPECT_EQ(none.outcome, AGBGetValidOutcome::NOT_FOUND);
    EXPECT_FALSE(none.error.has_value());
    EXPECT_EQ(terms.confirmAGB(c).outcome, AGBConfirmOutcome::NOT_FOUND);
    // Still the one request from above, so the second read ended without asking the service.
    EXPECT_EQ(requestsOf("validAgb").size(), 1U);

    // A null client is reported as a FAILED result with a local error rather than by an exception.
    const auto missing = terms.getValidAGB(nullptr);
    EXPECT_EQ(missing.outcome, AGBGetValidOutcome::FAILED);
    expectError(missing, -1, u"KACE00");
    EXPECT_EQ(terms.confirmAGB(nullptr).outcome, AGBConfirmOutcome::FAILED);

    // The confirmation above made the terms valid. Without this reset the root request would
    // succeed and there would be no refusal to start from.
    account([](kafake::Account& a) { a.terms = kafake::Terms::Missing; });
    auto refused = client();
    EXPECT_THROW(refused->resourceGet(hal::rel::root), Poco::Net::HTTPException);
    // Scripted for the agb route alone, after the root request, so that only the confirmation
    // meets the 409.
    fault("agb", 409, errorBody("KAE21"));
    const auto conflict = terms.confirmAGB(refused);
    EXPECT_EQ(conflict.outcome, AGBConfirmOutcome::FAILED);
    expectError(conflict, 409, u"KAE21");
}

TEST_F(AccountEndpointsTest, LanguageModelsKeepTheEnabledOnesInOrder) {
    const LanguageModelsClient models;
    account([](kafake::Account& a) {
        // The last field says whether a model is enabled. Two of these three are, with the
        // disabled one between them, so that both the filter and the order show.
        a.models = {{"de_DE", "Deutsch", "PRIMARY", true},
                    {"fr_FR", "Français", "SECONDARY", false},
                    {"tr_TR", "Türkçe", "EXPERIMENTAL", true}};
    });
    const auto listed = models.getLanguageModels(client());
    ASSERT_EQ(listed.outcome, LanguageModelsGetOutcome::OK);
    ASSERT_EQ(listed.value->size(), 2U);
    EXPECT_EQ((*listed.value)[0].getLocale(), u"de_DE");
    EXPECT_EQ((*listed.value)[0].getModelCategory(), ModelCategory::PRIMARY);
    // Index 1 is the third stored model: fr_FR is dropped and tr_TR moves up.
    EXPECT_EQ((*listed.value)[1].getLanguage(), u"Türkçe");
    // EXPERIMENTAL has no category of its own and falls back to OTHER instead of making the model
    // or the list fail.
    EXPECT_EQ((*listed.value)[1].getModelCategory(), ModelCategory::OTHER);

    // Only a disabled model is left. An empty result after filtering counts as NOT_FOUND, not as
    // OK with an empty list.
    account([](kafake::Account& a) { a.models = {{"de_DE", "Deutsch", "PRIMARY", false}}; });
    const auto none = models.getLanguageModels(client());
    EXPECT_EQ(none.outcome, LanguageModelsGetOutcome::NOT_FOUND);
    EXPECT_FALSE(none.error.has_value());

    // An answer with no _embedded part at all is treated the same way as a list with nothing
    // enabled.
    fault("models", 200, "{\"_links\":{\"self\":{\"href\":\"/m\"}}}");
    EXPECT_EQ(models.getLanguageModels(client()).outcome, LanguageModelsGetOutcome::NOT_FOUND);
    fake_->clearFaults();
    // One entry has enabled as a string, one is a number instead of an object, and the last is
    // sound. The first two are passed over without spoiling the third, which leaves a size of 1.
    fault("models", 200,
          "{\"_embedded\":{\"models\":[{\"locale\":\"de_DE\",\"enabled\":\"true\"},"
          "7,{\"locale\":\"en_US\",\"enabled\":true}]}}");
    const auto lenient = models.getLanguageModels(client());
    ASSERT_EQ(lenient.outcome, LanguageModelsGetOutcome::OK);
    ASSERT_EQ(lenient.value->size(), 1U);
    EXPECT_EQ((*lenient.value)[0].getLocale(), u"en_US");
    fake_->clearFaults();

    kafake::Maintenance maintenance;
    maintenance.global = true;
    fake_->setMaintenance(maintenance);
    const auto down = models.getLanguageModels(client());
    EXPECT_EQ(down.outcome, LanguageModelsGetOutcome::FAILED);
    expectError(down, 503, u"KAS01");
    fake_->setMaintenance({});
    const auto noClient = models.getLanguageModels(nullptr);
    EXPECT_EQ(noClient.outcome, LanguageModelsGetOutcome::FAILED);
    // The status is -1 as for the terms client, but the reason stays empty here instead of KACE00.
    expectError(noClient, -1, u"");
}

TEST_F(AccountEndpointsTest, CredentialChangeOutcomesFromTheAccountStates) {
    const UsersCredentialClient credentials;
    // The second account has to exist before the rows run, or its e-mail would be free and the
    // conflict row would not get its 409.
    fake_->addAccount([] {
        kafake::Account other;
        other.email = "taken@fake-service.test";
        other.password = "Taken-Secret-1!";
        return other;
    }());
    struct Case {
        const char* name;
        // Applied to a fresh account before the call. An empty email or password in the row is the
        // half it does not change.
        std::function<void(kafake::Account&)> state;
        std::string email;
        std::string password;
        UserCredentialsStartUpdateOutcome outcome;
        int status;
        // nullptr means the reason is not compared, as in the row for 429.
        const char16_t* reason;
    };
    const Case cases[] = {
        {"applied at once", [](kafake::Account& a) { a.credentialChangeNeedsCode = false; }, "",
         "Changed-Secret-2!", UserCredentialsStartUpdateOutcome::OK, 200, u""},
        {"weak password", [](kafake::Account&) {}, "", "weak",
         UserCredentialsStartUpdateOutcome::BAD_REQUEST, 400, u"KAE13"},
        {"e-mail taken", [](kafake::Account&) {}, "taken@fake-service.test", "",
         UserCredentialsStartUpdateOutcome::CONFLICT, 409, u"KAE30"},
        {"no requests left", [](kafake::Account& a) { a.credentialRequestsLeft = 0; }, "",
         "Other-Secret-3!", UserCredentialsStartUpdateOutcome::TOO_MANY_REQUESTS, 429, nullptr},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Puts the user back with the original password. The first row changes it at once, after
        // which client() could no longer log in for the next row.
        fake_->addAccount([&] {
            kafake::Account user;
            user.email = kUserEmail;
            user.password = kUserPassword;
            test.state(user);
            return user;
        }());
        const auto result = credentials.startUpdate(
            client(), Credentials(test.email, SecretValue(test.password)), kGoOn);
        EXPECT_EQ(result.outcome, test.outcome);
        // Holds for the success row too: a value comes only with a change that waits for a code,
        // and none of these does.
        EXPECT_FALSE(result.value.has_value());
        EXPECT_EQ(requestsOf("credentials").back().status, test.status);
        if (test.status == 200) {
            EXPECT_FALSE(result.error.has_value());
        } else {
            ASSERT_TRUE(result.error.has_value());
            EXPECT_EQ(result.error->getStatusCode(), test.status);
            if (test.reason) {
                EXPECT_EQ(result.error->getReasonStr(), test.reason);
            }
        }
    }
}

// Follows one change from its start through wrong, expired and correct codes, then a second one
// until the tries run out. The steps build on each other's state in the fake and cannot be
// reordered.
TEST_F(AccountEndpointsTest, CredentialChangeWaitsForItsCode) {
    const UsersCredentialClient credentials;
    auto c = client();
    // The empty password leaves the old one in force, which is why the renamed account further
    // down still logs in with kUserPassword.
    const auto started = credentials.startUpdate(
        c, Credentials("new-mail@fake-service.test", SecretValue(std::string_view(""))), kGoOn);
    ASSERT_EQ(started.outcome, UserCredentialsStartUpdateOutcome::CONFIRMATION_REQUIRED);
    EXPECT_EQ(requestsOf("credentials").back().status, 202);
    ASSERT_TRUE(started.value.has_value());
    EXPECT_EQ(started.value->waitingEmail, "new-mail@fake-service.test");
    EXPECT_TRUE(started.value->emailUpdatePending);
    EXPECT_TRUE(started.value->hasSecurityCode);
    EXPECT_EQ(started.value->securityCode.length, 6);

    // Asked through a new client: the pending change belongs to the account, not to the client
    // that started it.
    const auto status = credentials.getStatus(client(), kGoOn);
    ASSERT_EQ(status.outcome, UserCredentialsGetStatusOutcome::OK);
    EXPECT_TRUE(status.value->emailUpdatePending);

    SecurityCode wrong;
    wrong.securityCode = "000000";
    wrong.length = 6;
    const auto forbidden = credentials.confirmUpdate(client(), wrong, kGoOn);
    EXPECT_EQ(forbidden.outcome, UserCredentialsConfirmUpdateOutcome::FORBIDDEN);
    expectError(forbidden, 403, u"KAE16");

    // Scripted answers for statuses the account states do not give here. 400 has its own outcome,
    // while 404 and 500 both end as FAILED with the error kept.
    for (const auto& [status, outcome] :
         {std::pair{404, UserCredentialsConfirmUpdateOutcome::FAILED},
          std::pair{400, UserCredentialsConfirmUpdateOutcome::BAD_REQUEST},
          std::pair{500, UserCredentialsConfirmUpdateOutcome::FAILED}}) {
        SCOPED_TRACE(status);
        // Rules stay until cleared, so each round first removes the one of the round before.
        fake_->clearFaults();
        fault("credentialsCode", status, errorBody("KAE99"));
        const auto result = credentials.confirmUpdate(client(), wrong, kGoOn);
        EXPECT_EQ(result.outcome, outcome);
        expectError(result, status, u"KAE99");
    }
    fake_->clearFaults();

    // A new request starts a new change with a new code.
    credentials.startUpdate(client(), Credentials("new-mail@fake-service.test", SecretValue()),
                            kGoOn);
    SecurityCode right;
    right.securityCode = fake_->lastCode(kUserEmail, "credentialChange");
    right.length = 6;
    // With the code itself correct but expired the outcome is TIMEOUT, unlike the FORBIDDEN for a
    // wrong one.
    fake_->expireCodes(kUserEmail);
    EXPECT_EQ(credentials.confirmUpdate(client(), right, kGoOn).outcome,
              UserCredentialsConfirmUpdateOutcome::TIMEOUT);

    // The expired code cannot be used any more, so the change is started again to get one that is
    // still valid.
    credentials.startUpdate(client(), Credentials("new-mail@fake-service.test", SecretValue()),
                            kGoOn);
    right.securityCode = fake_->lastCode(kUserEmail, "credentialChange");
    EXPECT_EQ(credentials.confirmUpdate(client(), right, kGoOn).outcome,
              UserCredentialsConfirmUpdateOutcome::OK);
    // Now only the new e-mail logs in, and nothing is pending.
    auto renamed = client("new-mail@fake-service.test", kUserPassword);
    // The code was right a moment ago, but with no change pending it gives CONFLICT rather than
    // FORBIDDEN.
    const auto none = credentials.confirmUpdate(renamed, right, kGoOn);
    EXPECT_EQ(none.outcome, UserCredentialsConfirmUpdateOutcome::CONFLICT);
    ASSERT_TRUE(none.error.has_value());
    EXPECT_EQ(none.error->getStatusCode(), 409);

    const auto again =
        credentials.startUpdate(renamed, Credentials("", SecretValue("Newer-Secret-4!")), kGoOn);
    ASSERT_EQ(again.outcome, UserCredentialsStartUpdateOutcome::CONFIRMATION_REQUIRED)
        << (again.error ? again.error->getStatusCode() : 0);
    // Logs in with the old password on purpose: the new one is only pending until its code is
    // confirmed.
    const auto renamedClient = [this] {
        return client("new-mail@fake-service.test", kUserPassword);
    };
    // The first three wrong codes are FORBIDDEN and the fourth, below, is TOO_MANY_REQUESTS, so
    // the loop count has to match the tries the fake allows.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(credentials.confirmUpdate(renamedClient(), wrong, kGoOn).outcome,
                  UserCredentialsConfirmUpdateOutcome::FORBIDDEN);
    const auto locked = credentials.confirmUpdate(renamedClient(), wrong, kGoOn);
    EXPECT_EQ(locked.outcome, UserCredentialsConfirmUpdateOutcome::TOO_MANY_REQUESTS)
        << (locked.error ? locked.error->getStatusCode() : 0);
}

TEST_F(AccountEndpointsTest, CancellationRunsWithItsCode) {
    const CancellationsClient cancellations;
    const auto none = cancellations.getCancellation(client(), kGoOn);
    EXPECT_EQ(none.outcome, CancellationGetOutcome::NOT_FOUND);
    // The reason is taken from the result itself, so only the status and the absent value are
    // really checked. The conditional avoids reading a missing error before expectError can report
    // it.
    expectError(none, 404, none.error ? none.error->getReasonStr().c_str() : u"");

    const auto started = cancellations.startCancellation(client(), kGoOn);
    ASSERT_EQ(started.outcome, CancellationStartOutcome::OK);
    EXPECT_TRUE(started.value->hasSecurityCode);
    EXPECT_EQ(started.value->securityCode.length, 6);
    // The client learns how long the code is, never the code itself from this answer.
    EXPECT_EQ(started.value->securityCode.securityCode, "");
    const auto post = requestsOf("cancellation").back();
    EXPECT_EQ(post.method, "POST");
    EXPECT_EQ(post.bodySize, 0U);
    // The same query gave NOT_FOUND before the start; the pending cancellation is what makes the
    // resource appear.
    EXPECT_EQ(cancellations.getCancellation(client(), kGoOn).outcome, CancellationGetOutcome::OK);

    SecurityCode wrong;
    wrong.securityCode = "000000";
    struct Case {
        const char* name;
        // 0 means nothing is scripted and the fake judges the code itself, which gives 403.
        int status;
        CancellationConfirmOutcome outcome;
    };
    // 404 and 409 both mean CONFLICT here. 429 is plain FAILED, whereas confirming credentials has
    // a TOO_MANY_REQUESTS outcome.
    for (const Case& test : {Case{"wrong code", 0, CancellationConfirmOutcome::FORBIDDEN},
                             Case{"404", 404, CancellationConfirmOutcome::CONFLICT},
                             Case{"409", 409, CancellationConfirmOutcome::CONFLICT},
                             Case{"400", 400, CancellationConfirmOutcome::BAD_REQUEST},
                             Case{"429", 429, CancellationConfirmOutcome::FAILED},
                             Case{"500", 500, CancellationConfirmOutcome::FAILED}}) {
        SCOPED_TRACE(test.name);
        fake_->clearFaults();
        if (test.status != 0)
            fault("cancellationCode", test.status, errorBody("KAE99"));
        const auto result = cancellations.confirmCancellation(client(), wrong, kGoOn);
        EXPECT_EQ(result.outcome, test.outcome);
        ASSERT_TRUE(result.error.has_value());
        EXPECT_EQ(result.error->getStatusCode(), test.status == 0 ? 403 : test.status);
    }
    fake_->clearFaults();

    SecurityCode right;
    right.securityCode = fake_->lastCode(kUserEmail, "cancellation");
    // As with credentials, a correct but expired code gives TIMEOUT, and only a new start issues a
    // usable one.
    fake_->expireCodes(kUserEmail);
    EXPECT_EQ(cancellations.confirmCancellation(client(), right, kGoOn).outcome,
              CancellationConfirmOutcome::TIMEOUT);
    cancellations.startCancellation(client(), kGoOn);
    right.securityCode = fake_->lastCode(kUserEmail, "cancellation");
    const auto done = cancellations.confirmCancellation(client(), right, kGoOn);
    EXPECT_EQ(done.outcome, CancellationConfirmOutcome::OK);
    EXPECT_FALSE(done.error.has_value());
    // The confirmed cancellation closes the account, so even reading the user is refused at login.
    EXPECT_EQ(UsersClient().getMyUser(client()).error->getStatusCode(), 401);
}

TEST_F(AccountEndpointsTest, GuardStopsEveryGuardedOperationBeforeItSends) {
    const UsersCredentialClient credentials;
    const CancellationsClient cancellations;
    // Left at its defaults, since the guard stops the operation before a code could matter.
    const SecurityCode code;
    const Credentials change("", SecretValue("Changed-Secret-5!"));
    auto c = client();
    struct Case {
        const char* name;
        // The pair holds the outcome number and whether a value or an error came with it; an
        // aborted operation has neither.
        std::function<std::pair<int, bool>(const RequestGuard&)> call;
        // The aborted outcome has a different number in each enum, so every row states its own.
        int aborted;
    };
    const auto plain = [](const auto& result) {
        return std::make_pair(int(result.outcome),
                              result.value.has_value() || result.error.has_value());
    };
    const Case cases[] = {
        {"credential status",
         [&](const RequestGuard& g) { return plain(credentials.getStatus(c, g)); }, 1},
        {"credential change",
         [&](const RequestGuard& g) { return plain(credentials.startUpdate(c, change, g)); }, 5},
        {"credential confirm",
         [&](const RequestGuard& g) { return plain(credentials.confirmUpdate(c, code, g)); }, 6},
        {"cancellation",
         [&](const RequestGuard& g) { return plain(cancellations.getCancellation(c, g)); }, 2},
        {"cancellation start",
         [&](const RequestGuard& g) { return plain(cancellations.startCancellation(c, g)); }, 1},
        {"cancellation confirm",
         [&](const RequestGuard& g) {
             return plain(cancellations.confirmCancellation(c, code, g));
         },
         5},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Cleared for each row, so that the check for no requests speaks about this row alone.
        fake_->clearRecorder();
        EXPECT_EQ(test.call(kStop), std::make_pair(test.aborted, false));
        EXPECT_TRUE(fake_->requests().empty());
    }
    // A guard that turns true after the navigation stops the operation before its request (a
    // cancellation is pending, so its resource can be reached).
    ASSERT_EQ(cancellations.startCancellation(c, kGoOn).outcome, CancellationStartOutcome::OK);
    // Rows are picked by index: the four that send something other than a GET. Adding or moving a
    // row in cases means adjusting these numbers.
    for (const Case& test : {cases[1], cases[2], cases[4], cases[5]}) {
        SCOPED_TRACE(test.name);
        fake_->clearRecorder();
        int asked = 0;
        // Answers false to the first question and true from the second on.
        const RequestGuard later([&asked] { return ++asked > 1; });
        EXPECT_EQ(test.call(later), std::make_pair(test.aborted, false));
        // Two questions: one before the navigation starts and one before the operation's own
        // request.
        EXPECT_EQ(asked, 2);
        // The navigation may read, but the request that would change something must not have gone
        // out.
        for (const auto& request : fake_->requests())
            EXPECT_EQ(request.method, "GET") << request.route;
        // Shows that the navigation did run; with nothing recorded the loop above would pass
        // without checking a thing.
        EXPECT_FALSE(fake_->requests().empty());
    }
    // An empty guard is not taken as permission to go on: calling it throws, and the client lets
    // the exception through.
    EXPECT_THROW(credentials.getStatus(c, RequestGuard(nullptr)), std::bad_function_call);
}

} // namespace
