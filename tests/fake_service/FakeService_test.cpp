/*
 * Starts a fake HTTP service, sends it requests with curl, picks values out of the JSON answers
 * with jq, and compares them with the state that the fake object exposes directly. The jq helper
 * reads the latest answer, so a link or value needed later has to be stored before the next
 * request replaces that answer. The tests share state through the fixture's fake_: accounts,
 * mailed codes, faults, maintenance switches, listeners and a recorder of requests. The control
 * tests drive the same object through its HTTP control endpoint as well. The last test uses no
 * fixture and runs the executable as a separate process.
 */
#include "FakeServiceFixture.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

// POSIX leaves the declaration of this variable to the program. It has to stand at global scope:
// inside the unnamed namespace below it would name a different variable, and the posix_spawn call
// in the last test would not find the process environment.
extern char** environ;

namespace {

using namespace fakesvc;

// Makes three requests in a fixed order: the root over HTTP, the access root over HTTP, the root
// over HTTPS. The recorder checks at the end address them as 0, 1 and 2, so a request added in
// between shifts those indices and the counter as well.
TEST_F(FakeServiceTest, RootWithTheApplicationAccountLinksEveryResource) {
    const auto answer = get(root(), kApplication);
    // Stops the test when curl itself failed, because the checks below would then read a body that
    // never came. Streaming answer.errors puts curl's own message into the failure text.
    ASSERT_EQ(answer.exit, 0) << answer.errors;
    EXPECT_EQ(answer.status, 200);
    EXPECT_EQ(answer.header("Content-Type"), "application/hal+json");
    // keys_unsorted lists the names in the order of the JSON text, where keys would sort them. The
    // check therefore pins the order of the links as well as their names, and a new link in the
    // root has to be added here at its place.
    EXPECT_EQ(jq("._links | keys_unsorted | join(\",\")"),
              "self,myuser,users,passwordLoss,validAgb,i18n,documents,validatePassword,config,"
              "llms,dialogs,aiQueryWebSocket,aiDialogWebSocket,aiqueryStatus,aidialogStatus");
    // The href is a path without scheme or host, unlike the WebSocket links. That is why the tests
    // pass such links through absolute() before they request them.
    EXPECT_EQ(jq("._links.self.href"), "/karecognition/resources");
    // WebSocket links are absolute, with the port of the listener asked.
    EXPECT_EQ(jq("._links.aiQueryWebSocket.href"),
              "ws://127.0.0.1:" + std::to_string(fake_->port(kafake::kHttp)) +
                  "/karecognition/ai/ws/query");

    const auto stub =
        get(fake_->url(kafake::kHttp) + "/karecognition/kaaccessmgmt/root", kApplication);
    EXPECT_EQ(stub.status, 200);
    EXPECT_EQ(jq("._links.self.href"), "/karecognition/kaaccessmgmt/root");

    // Over HTTPS the WebSocket links are wss.
    const auto secure = curl("--cacert " + shellQuote(fake_->authorityFile().string()) + " -u " +
                             shellQuote(kApplication) + " " + shellQuote(root(kafake::kHttps)));
    // This request goes through curl() with its own options, because the certificate comes from an
    // authority that curl has to be told about. Without --cacert the handshake would fail and
    // there would be no HTTP status to compare.
    EXPECT_EQ(secure.status, 200) << secure.errors;
    EXPECT_EQ(jq("._links.aiDialogWebSocket.href"),
              "wss://127.0.0.1:" + std::to_string(fake_->port(kafake::kHttps)) +
                  "/karecognition/ai/ws/dialog");

    // The recorder saw each request with its credentials, route and listener.
    const auto seen = fake_->requests();
    // Has to be an ASSERT: the lines below index up to seen[2], and a shorter vector would be read
    // past its end.
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[0].method, "GET");
    EXPECT_EQ(seen[0].route, "root");
    EXPECT_EQ(seen[0].listener, kafake::kHttp);
    EXPECT_FALSE(seen[0].tls);
    // The object keeps the header as it was sent, which for Basic is the base64 form of user,
    // colon and password. The control endpoint reports the same header masked, so a check of real
    // credentials has to go through requests().
    EXPECT_EQ(seen[0].header("Authorization"), "Basic " + base64(kApplication));
    EXPECT_EQ(seen[1].route, "accessRoot");
    EXPECT_TRUE(seen[2].tls);
    EXPECT_EQ(seen[2].listener, kafake::kHttps);
    // Two, not three: the HTTP and the HTTPS request share the route root, while the request in
    // between is recorded under accessRoot. The counter adds up over listeners.
    EXPECT_EQ(fake_->counters()["root"], 2u);
}

// Walks a table of account states. Each row creates its own account, tries to log in, compares the
// refusal, and where the state can be mended follows the links of the refusal until the login
// works. Since no two rows share an account, a remedy in one row cannot influence another.
TEST_F(FakeServiceTest, LoginStatesAndTheirRemedies) {
    // Tells the loop which steps turn the refusal into a login. None stands for the row that
    // succeeds at once and also for the wrong password and the cancelled account, which get no
    // link to a remedy: their error body links to self and nothing else.
    enum class Remedy { None, Verify, AcceptTerms };
    struct Case {
        const char* name;
        bool verified;
        kafake::Terms terms;
        bool cancelled;
        bool wrongPassword;
        int status;
        // Compared as text from jq. A successful root has no such member, and jq prints null for a
        // missing one, so the valid row expects the word null.
        const char* reason;
        // The names of the links in the error body, joined by commas in the order of the document.
        // It is compared when the status is not 200, so the value in the valid row plays no part.
        const char* links;
        Remedy remedy;
    };
    // The position of a row decides its account: the first becomes user1 with secret-1. The check
    // after the loop logs in with exactly that account and needs it to be the valid one, so a new
    // row belongs at the end.
    const Case cases[] = {
        {"valid", true, kafake::Terms::Valid, false, false, 200, "null", "", Remedy::None},
        {"wrong password", true, kafake::Terms::Valid, false, true, 401, "KAE05", "self",
         Remedy::None},
        {"unverified", false, kafake::Terms::Valid, false, false, 403, "KAE01",
         "self,userVerification", Remedy::Verify},
        {"terms missing", true, kafake::Terms::Missing, false, false, 403, "KAE02",
         "self,validAgb,agb", Remedy::AcceptTerms},
        {"terms outdated", true, kafake::Terms::Outdated, false, false, 403, "KAE15",
         "self,validAgb,agb", Remedy::AcceptTerms},
        {"cancelled", true, kafake::Terms::Valid, true, false, 401, "KAE05", "self", Remedy::None},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string email = "user" + std::to_string(++n) + "@example.test";
        const std::string user = email + ":secret-" + std::to_string(n);
        addUser(email, "secret-" + std::to_string(n), c.verified, c.terms, c.cancelled);
        const auto first = get(root(), c.wrongPassword ? email + ":wrong" : user);
        EXPECT_EQ(first.status, c.status);
        EXPECT_EQ(jq(".reason"), c.reason);
        if (c.status != 200) {
            EXPECT_EQ(jq("._links | keys_unsorted | join(\",\")"), c.links);
        }
        if (c.remedy == Remedy::Verify) {
            // The link comes out of the body of the refused login. Arguments are evaluated before
            // send runs, so jq still sees that refusal here, and by the time the next jq call runs
            // the answer to this POST has taken its place.
            const auto verification =
                send("POST", absolute(jq("._links.userVerification.href")), user);
            EXPECT_EQ(verification.status, 200);
            // In jq the comma binds tighter than the pipe, so tostring is applied to each of the
            // three values and each is printed on a line of its own. That is where the line breaks
            // in the expected text come from.
            EXPECT_EQ(jq(".verificationPending, .codeLength, .verificationCodeExpired | tostring"),
                      "true\n6\nfalse");
            // Asking the fake for the mailed code is a direct call and not a request, so the
            // latest answer stays in place and the verificationCode link below can still be read
            // from it. The length is asserted before the code is pasted into a JSON body.
            const std::string code = fake_->lastCode(email, "verification");
            ASSERT_EQ(code.size(), 6u);
            const auto confirmed =
                send("POST", absolute(jq("._links.verificationCode.href")), user,
                     "{\"securityCode\":\"" + code + "\",\"expired\":false,\"length\":6}");
            EXPECT_EQ(confirmed.status, 200);
            EXPECT_TRUE(fake_->account(email)->verified);
        }
        if (c.remedy == Remedy::AcceptTerms) {
            // Stored before the terms are fetched, because that GET replaces the body in which
            // both links stood. Read afterwards, the link would be looked up in the answer that
            // carries the terms.
            const std::string agb = jq("._links.agb.href");
            const auto terms = get(absolute(jq("._links.validAgb.href")), user);
            EXPECT_EQ(terms.status, 200);
            // jq prints the word null for a missing member, so being different from null shows
            // that the answer carries the terms' text.
            EXPECT_NE(jq(".html"), "null");
            const auto accepted = send("PUT", absolute(agb), user);
            EXPECT_EQ(accepted.status, 200);
            EXPECT_EQ(jq(".agbStatus"), "valid");
        }
        // The proof that a remedy worked is the same login, with the same credentials, now
        // answered 200. Rows without a remedy stay as they are, since nothing was done that could
        // change their answer.
        if (c.remedy != Remedy::None) {
            EXPECT_EQ(get(root(), user).status, 200);
        }
    }
    // Without credentials, or with a user on an application-only resource: 401 KAE05.
    EXPECT_EQ(curl(shellQuote(root())).status, 401);
    EXPECT_EQ(jq(".reason"), "KAE05");
    // The credentials are good, as user1 is the valid account of the first row. The 401 therefore
    // comes from the kind of principal, and not from a wrong password. The next line does the
    // reverse, with the application account on a user's resource.
    EXPECT_EQ(get(absolute(fake_->href("config")), "user1@example.test:secret-1").status, 401);
    EXPECT_EQ(get(absolute(fake_->href("myuser")), kApplication).status, 401);
}

// Tries one code three times, first with a wrong value, then in the wrong shape, then right but
// too late. The first two attempts must not use the code up, otherwise the third would not be
// answered as expired.
TEST_F(FakeServiceTest, VerificationCodesCanBeWrongOrExpired) {
    addUser("late@example.test", "pw", false);
    const std::string user = "late@example.test:pw";
    const std::string verify = absolute(fake_->href("userVerification"));
    const std::string code = absolute(fake_->href("verificationCode"));
    EXPECT_EQ(send("POST", verify, user).status, 200);
    const std::string sent = fake_->lastCode("late@example.test", "verification");
    // Picks a six-digit code that is certain to differ from the one sent. If 000000 was mailed,
    // 000001 is used, and in any other case 000000. A fixed wrong code would be right by chance
    // once in a while and make the test fail at random.
    const std::string wrong = sent == "000000" ? "000001" : "000000";
    EXPECT_EQ(send("POST", code, user, "{\"securityCode\":\"" + wrong + "\"}").status, 403);
    EXPECT_EQ(jq(".reason"), "KAE16");
    // A number where a string belongs is a malformed body and gets 400, not the 403 of a wrong
    // code. Clients can tell the two apart by status alone.
    EXPECT_EQ(send("POST", code, user, "{\"securityCode\":5}").status, 400);
    fake_->expireCodes("late@example.test");
    // The code sent here is the right one. The answer 408 with KAE17 shows that an expired code is
    // distinguished from a wrong one, which got 403 with KAE16 above.
    EXPECT_EQ(send("POST", code, user, "{\"securityCode\":\"" + sent + "\"}").status, 408);
    EXPECT_EQ(jq(".reason"), "KAE17");
    EXPECT_FALSE(fake_->account("late@example.test")->verified);
    // A new code replaces the expired one.
    EXPECT_EQ(send("POST", verify, user).status, 200);
    const std::string fresh = fake_->lastCode("late@example.test", "verification");
    EXPECT_EQ(send("POST", code, user, "{\"securityCode\":\"" + fresh + "\"}").status, 200);
    // One mail for each of the two POSTs to the verification link. The refused attempts in between
    // sent none.
    EXPECT_EQ(fake_->mailedCodes().size(), 2u);
}

// Starts from the application's root and takes every later address but the root itself from an
// answer. The order is part of what is checked: the unverified address is reported first with
// KAE01, and the missing terms come up with KAE02 once that is settled.
TEST_F(FakeServiceTest, RegistrationThenVerificationByTheMailedCode) {
    ASSERT_EQ(get(root(), kApplication).status, 200);
    const std::string users = absolute(jq("._links.users.href"));
    const std::string user = "new@example.test:Secret-42";
    EXPECT_EQ(
        send("POST", users, kApplication, R"({"email":"new@example.test","password":"Secret-42"})")
            .status,
        201);
    // The values are turned into strings so that one comparison can cover a text, a boolean and a
    // state. A fresh account has two hurdles at once, the pending verification and the missing
    // terms.
    EXPECT_EQ(jq("[.email, .verificationPending, .agbStatus] | map(tostring) | join(\",\")"),
              "new@example.test,true,missing");
    // The login is refused until the mailed code comes back.
    EXPECT_EQ(get(root(), user).status, 403);
    EXPECT_EQ(jq(".reason"), "KAE01");
    // Holds the address that has the code mailed, taken from the refusal above. The digits
    // themselves are in sent, two lines further down.
    const std::string code = absolute(jq("._links.userVerification.href"));
    EXPECT_EQ(send("POST", code, user).status, 200);
    const std::string sent = fake_->lastCode("new@example.test", "verification");
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(send("POST", absolute(jq("._links.verificationCode.href")), user,
                   "{\"securityCode\":\"" + sent + "\"}")
                  .status,
              200);
    // Verified, the terms are still missing; accepting them opens the root.
    EXPECT_EQ(get(root(), user).status, 403);
    EXPECT_EQ(jq(".reason"), "KAE02");
    // The agb link is read from the second refusal, the one with KAE02, so no other request may be
    // put between that login and this line.
    EXPECT_EQ(send("PUT", absolute(jq("._links.agb.href")), user).status, 200);
    EXPECT_EQ(get(root(), user).status, 200);
}

// The reset is requested and confirmed with the application account, since somebody who lost the
// password cannot log in. The new password travels with the first request, is held back, and takes
// effect when the mailed code is confirmed.
TEST_F(FakeServiceTest, PasswordResetByTheMailedCode) {
    addUser("lost@example.test", "Old-pass-1");
    ASSERT_EQ(get(root(), kApplication).status, 200);
    const std::string loss = absolute(jq("._links.passwordLoss.href"));
    ASSERT_EQ(
        send("POST", loss, kApplication, R"({"email":"lost@example.test","password":"New-pass-2"})")
            .status,
        200);
    EXPECT_EQ(jq("[.passwordUpdatePending, .passwordCodeLength] | map(tostring) | join(\",\")"),
              "true,6");
    // Stored at once, because the login check that follows replaces the answer in which this link
    // stands.
    const std::string confirm = absolute(jq("._links.securityCode.href"));
    // Until the code is confirmed the old password stays.
    EXPECT_EQ(get(root(), "lost@example.test:Old-pass-1").status, 200);
    const std::string sent = fake_->lastCode("lost@example.test", "passwordReset");
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(send("POST", confirm, kApplication,
                   "{\"email\":\"lost@example.test\",\"securityCode\":\"" + sent + "\"}")
                  .status,
              200);
    // The new password comes before the old one in this call. Swapped, the helper would be told to
    // expect the opposite of what the reset has done.
    expectOnlyNewPassword("lost@example.test", "New-pass-2", "Old-pass-1");
    // The code was used up: a second confirmation is a wrong code.
    EXPECT_EQ(send("POST", confirm, kApplication,
                   "{\"email\":\"lost@example.test\",\"securityCode\":\"" + sent + "\"}")
                  .status,
              403);
    // With nothing left to confirm, the reset still reports a wrong code. Confirming a credential
    // change in the same situation is answered 409, as the password change test shows, so the two
    // must not be handled alike.
    EXPECT_EQ(jq(".reason"), "KAE16");
}

// Sends four passwords and compares three lists of the answer: the rules, the rules that are met,
// and the hints for those that are not. In each case met rules and hints add up to four, namely 2
// and 2, again 2 and 2, then 4 and 0, and last 0 and 4.
TEST_F(FakeServiceTest, PasswordRulesInGermanAndEnglish) {
    const std::string check = absolute(fake_->href("validatePassword"));
    // Builds the whole curl call itself because the language header differs from call to call. The
    // password is pasted into the JSON without escaping, so a test password must not contain a
    // quote or a backslash.
    auto validate = [&](const std::string& password, const std::string& language) {
        return curl("-X POST -u " + shellQuote(kApplication) +
                    " -H 'Content-Type: application/json' -H " +
                    shellQuote("Accept-Language: " + language) + " --data-binary " +
                    shellQuote("{\"password\":\"" + password + "\"}") + " " + shellQuote(check));
    };
    // abcdefg1 has exactly eight characters and one digit, so it meets the first two rules at
    // their limit. It lacks an upper-case letter and a special character, which are the two hints.
    // The status is 200 all the same: a weak password is a result here and not an error.
    ASSERT_EQ(validate("abcdefg1", "de").status, 200);
    EXPECT_EQ(jq(".validPW"), "false");
    EXPECT_EQ(jq(".passwordRules | join(\"|\")"),
              "Mindestens 8 Zeichen|Mindestens eine Ziffer|Mindestens ein Großbuchstabe|"
              "Mindestens ein Sonderzeichen");
    EXPECT_EQ(jq(".matchedPasswordRules | join(\"|\")"),
              "Mindestens 8 Zeichen|Mindestens eine Ziffer");
    EXPECT_EQ(jq(".passwordHints | join(\"|\")"),
              "Fügen Sie einen Großbuchstaben hinzu.|Fügen Sie ein Sonderzeichen hinzu.");
    // A language tag with a region and a list with weights, as browsers send them, has to lead to
    // the same English texts as a plain en.
    ASSERT_EQ(validate("abcdefg1", "en-GB,en;q=0.8").status, 200);
    EXPECT_EQ(jq(".passwordRules | join(\"|\")"),
              "At least 8 characters|At least one digit|At least one upper-case letter|At "
              "least one special character");
    EXPECT_EQ(jq(".matchedPasswordRules | length"), "2");
    EXPECT_EQ(jq(".passwordHints | join(\"|\")"),
              "Add an upper-case letter.|Add a special character.");
    ASSERT_EQ(validate("Abcdefg1!", "en").status, 200);
    EXPECT_EQ(jq("[.validPW, (.matchedPasswordRules | length), (.passwordHints | length)] | "
                 "map(tostring) | join(\",\")"),
              "true,4,0");
    ASSERT_EQ(validate("", "de").status, 200);
    EXPECT_EQ(jq("[.validPW, (.matchedPasswordRules | length), (.passwordHints | length)] | "
                 "map(tostring) | join(\",\")"),
              "false,0,4");
}

// Sends a table of requests that must be refused, then checks that they left nothing behind, and
// after that follows one real reset through a wrong and an expired code. That order matters,
// because the check for no mails would fail once the real reset has sent its code.
TEST_F(FakeServiceTest, RegistrationAndResetRowsAndTheirFailures) {
    addUser("taken@example.test", "Taken-pass-1");
    addUser("late@example.test", "Late-pass-1");
    addUser("user@example.test", "User-pass-1");
    const std::string users = absolute(fake_->href("users"));
    const std::string loss = absolute(fake_->href("passwordLoss"));
    const std::string lossCode = absolute(fake_->href("passwordLossCode"));
    const std::string check = absolute(fake_->href("validatePassword"));
    const std::string user = "user@example.test:User-pass-1";
    // One refused POST. An empty detail means that the text is not compared for that row, not that
    // the answer must have none.
    struct Row {
        const char* what;
        std::string url;
        std::string principal;
        std::string body;
        int status;
        std::string reason;
        std::string detail;
    };
    // The passwords are chosen by the rules they break. short fails all four, nouppercase-1 fails
    // one, and weakpass has exactly eight characters and so fails the other three. The detail
    // lists the broken rules in the order of the rule list, joined by a comma and a space.
    const std::vector<Row> rows = {
        {"registration, e-mail taken", users, kApplication,
         R"({"email":"taken@example.test","password":"Good-pass-1"})", 409, "KAE30", ""},
        {"registration, not an e-mail", users, kApplication,
         R"({"email":"nobody","password":"Good-pass-1"})", 409, "KAE30", ""},
        {"registration, weak password", users, kApplication,
         R"({"email":"weak@example.test","password":"short"})", 400, "KAE13",
         "At least 8 characters, At least one digit, At least one upper-case letter, At least "
         "one special character"},
        {"registration, one rule missing", users, kApplication,
         R"({"email":"weak@example.test","password":"nouppercase-1"})", 400, "KAE13",
         "At least one upper-case letter"},
        {"registration, wrong shape", users, kApplication, R"({"email":5})", 400, "KAE00", ""},
        {"registration, not JSON", users, kApplication, "email=x", 400, "KAE00", ""},
        {"registration by a user", users, user,
         R"({"email":"other@example.test","password":"Good-pass-1"})", 401, "KAE05", ""},
        {"reset, unknown account", loss, kApplication,
         R"({"email":"none@example.test","password":"Good-pass-1"})", 404, "KAE00", ""},
        {"reset, weak password", loss, kApplication,
         R"({"email":"user@example.test","password":"weakpass"})", 400, "KAE13",
         "At least one digit, At least one upper-case letter, At least one special character"},
        {"reset, wrong shape", loss, kApplication, R"(["user@example.test"])", 400, "KAE00", ""},
        {"reset by a user", loss, user, R"({"email":"user@example.test","password":"Good-pass-1"})",
         401, "KAE05", ""},
        {"reset code, none pending", lossCode, kApplication,
         R"({"email":"taken@example.test","securityCode":"123456"})", 403, "KAE16", ""},
        {"reset code, wrong shape", lossCode, kApplication,
         R"({"email":"taken@example.test","securityCode":123456})", 400, "KAE00", ""},
        {"password check, wrong shape", check, kApplication, R"({"password":null})", 400, "KAE00",
         ""},
        {"password check by a user", check, user, R"({"password":"x"})", 401, "KAE05", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // These calls name no language, and the rows expect the English rule texts. The German
        // ones are requested separately at the end of the test.
        EXPECT_EQ(send("POST", row.url, row.principal, row.body).status, row.status);
        EXPECT_EQ(jq(".reason"), row.reason);
        if (!row.detail.empty()) {
            EXPECT_EQ(jq(".detail"), row.detail);
        }
    }
    // Neither the weak password nor the malformed address may have created an account, and none of
    // the refused requests may have sent a code.
    EXPECT_FALSE(fake_->account("weak@example.test"));
    EXPECT_FALSE(fake_->account("nobody"));
    EXPECT_TRUE(fake_->mailedCodes().empty());

    // The reset code answers wrong and expired by the state of the account's pending reset.
    ASSERT_EQ(send("POST", loss, kApplication,
                   R"({"email":"late@example.test","password":"Late-pass-2"})")
                  .status,
              200);
    const std::string sent = fake_->lastCode("late@example.test", "passwordReset");
    // Built like the wrong code of the verification test, so that it differs from whatever was
    // mailed.
    const std::string wrong = sent == "000000" ? "000001" : "000000";
    EXPECT_EQ(send("POST", lossCode, kApplication,
                   "{\"email\":\"late@example.test\",\"securityCode\":\"" + wrong + "\"}")
                  .status,
              403);
    EXPECT_EQ(jq(".reason"), "KAE16");
    fake_->expireCodes("late@example.test");
    EXPECT_EQ(send("POST", lossCode, kApplication,
                   "{\"email\":\"late@example.test\",\"securityCode\":\"" + sent + "\"}")
                  .status,
              408);
    EXPECT_EQ(jq(".reason"), "KAE17");
    // The reset was accepted but never confirmed, so the account has to keep its first password
    // even after the code has run out.
    EXPECT_EQ(fake_->account("late@example.test")->password, "Late-pass-1");
    // German rule texts in the KAE13 detail when the request asks for German.
    EXPECT_EQ(curl("-X POST -u " + shellQuote(kApplication) +
                   " -H 'Accept-Language: de-DE' --data-binary " +
                   shellQuote(R"({"email":"weak@example.test","password":"Abcdefgh1"})") + " " +
                   shellQuote(users))
                  .status,
              400);
    // Abcdefgh1 has nine characters, an upper-case letter and a digit. One rule is left, so the
    // detail is a single text without a comma.
    EXPECT_EQ(jq(".detail"), "Mindestens ein Sonderzeichen");
}

// The change is accepted with 202 and waits for the mailed code. Until then the old password is
// the valid one, so the confirmation itself is sent with the old credentials and the check after
// it with the new ones.
TEST_F(FakeServiceTest, PasswordChangeAnswered202ThenConfirmed) {
    addUser("me@example.test", "Old-pass-1");
    const std::string old = "me@example.test:Old-pass-1";
    ASSERT_EQ(get(absolute(fake_->href("myuser")), old).status, 200);
    const std::string credentials = absolute(jq("._links.credentials.href"));
    ASSERT_EQ(get(credentials, old).status, 200);
    // The gap between the two commas in the expected text is waitingEmail as an empty string. A
    // null there would be printed as the word null and fail the comparison.
    EXPECT_EQ(jq("[.email, .emailUpdatePending, .waitingEmail, .passwordUpdatePending] | "
                 "map(tostring) | join(\",\")"),
              "me@example.test,false,,false");
    // Taken from the answer to the GET and kept through the POST and the login below, both of
    // which replace the latest answer.
    const std::string confirm = absolute(jq("._links.securityCode.href"));
    ASSERT_EQ(send("POST", credentials, old, R"({"email":"","password":"New-pass-2"})").status,
              202);
    EXPECT_EQ(jq("[.passwordUpdatePending, ._embedded.securityCode.expired, "
                 "._embedded.securityCode.length] | map(tostring) | join(\",\")"),
              "true,false,6");
    // Pending: the old password still logs in.
    EXPECT_EQ(get(root(), old).status, 200);
    const std::string sent = fake_->lastCode("me@example.test", "credentialChange");
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(send("POST", confirm, old,
                   "{\"securityCode\":\"" + sent + "\",\"expired\":false,\"length\":6}")
                  .status,
              200);
    expectOnlyNewPassword("me@example.test", "New-pass-2", "Old-pass-1");
    // Nothing pending any more.
    EXPECT_EQ(
        send("POST", confirm, "me@example.test:New-pass-2", "{\"securityCode\":\"" + sent + "\"}")
            .status,
        409);
}

TEST_F(FakeServiceTest, EmailChangeWithAnEmptyPasswordKeepsThePassword) {
    kafake::Account account;
    account.email = "old@example.test";
    account.password = "Same-pass-1";
    // Switches off the confirmation by code for this account. The change then takes effect within
    // the same request, so the answer is 200 where the password change test gets 202, and no mail
    // goes out.
    account.credentialChangeNeedsCode = false;
    fake_->addAccount(account);
    const std::string credentials = absolute(fake_->href("credentials"));
    ASSERT_EQ(send("POST", credentials, "old@example.test:Same-pass-1",
                   R"({"email":"new@example.test","password":""})")
                  .status,
              200);
    EXPECT_EQ(jq(".email"), "new@example.test");
    EXPECT_EQ(get(root(), "new@example.test:Same-pass-1").status, 200);
    EXPECT_EQ(get(root(), "old@example.test:Same-pass-1").status, 401);
    // The account is now found under its new address alone. Together with the two logins above
    // this shows that the entry was renamed and not duplicated, with the password unchanged.
    EXPECT_FALSE(fake_->account("old@example.test"));
    EXPECT_TRUE(fake_->mailedCodes().empty());
}

// A cancellation is a resource that exists only while one is pending. GET answers 404 before the
// POST and 200 after it, and both answers carry the same link for the code. Confirming the code
// removes the account itself.
TEST_F(FakeServiceTest, CancellationByTheMailedCodeEndsTheAccount) {
    addUser("bye@example.test", "Bye-pass-1");
    const std::string user = "bye@example.test:Bye-pass-1";
    ASSERT_EQ(get(absolute(fake_->href("myuser")), user).status, 200);
    const std::string cancellation = absolute(jq("._links.cancellation.href"));
    EXPECT_EQ(get(cancellation, user).status, 404);
    ASSERT_EQ(send("POST", cancellation, user).status, 200);
    EXPECT_EQ(jq("._embedded.securityCode | [.expired, .length] | map(tostring) | join(\",\")"),
              "false,6");
    const std::string confirm = absolute(jq("._links.securityCode.href"));
    ASSERT_EQ(get(cancellation, user).status, 200);
    // A client that comes back later and reads the pending cancellation must be led to the same
    // address as the one that started it.
    EXPECT_EQ(absolute(jq("._links.securityCode.href")), confirm);
    const std::string sent = fake_->lastCode("bye@example.test", "cancellation");
    ASSERT_EQ(sent.size(), 6u);
    EXPECT_EQ(send("POST", confirm, user, "{\"securityCode\":\"" + sent + "\"}").status, 200);
    EXPECT_EQ(get(root(), user).status, 401);
    // A login to the removed account is answered exactly like a wrong password, with 401 and
    // KAE05. The check on the fake below is what shows that the account is really gone.
    EXPECT_EQ(jq(".reason"), "KAE05");
    EXPECT_FALSE(fake_->account("bye@example.test"));
}

TEST_F(FakeServiceTest, CredentialAndCancellationRowsAndTheirFailures) {
    addUser("me@example.test", "Mine-pass-1");
    addUser("other@example.test", "Other-pass-1");
    const std::string user = "me@example.test:Mine-pass-1";
    const std::string credentials = absolute(fake_->href("credentials"));
    const std::string credentialsCode = absolute(fake_->href("credentialsCode"));
    const std::string cancellation = absolute(fake_->href("cancellation"));
    const std::string cancellationCode = absolute(fake_->href("cancellationCode"));
    // Carries the method as well, because one row reads the pending cancellation with GET while
    // the others POST.
    struct Row {
        const char* what;
        std::string method;
        std::string url;
        std::string principal;
        std::string body;
        int status;
        std::string reason;
    };
    // The rows share one account and rely on none of them leaving anything pending. The row for a
    // cancellation code without a pending one comes after the refused cancellation with a body,
    // and would not get 409 if that request had started one. An empty e-mail or password means no
    // change, while a missing member is a wrong shape.
    const std::vector<Row> rows = {
        {"change to a taken e-mail", "POST", credentials, user,
         R"({"email":"other@example.test","password":""})", 409, "KAE30"},
        {"change to no e-mail", "POST", credentials, user, R"({"email":"x","password":""})", 409,
         "KAE30"},
        {"change to a weak password", "POST", credentials, user,
         R"({"email":"","password":"weak"})", 400, "KAE13"},
        {"change of nothing", "POST", credentials, user, R"({"email":"","password":""})", 400,
         "KAE00"},
        {"change, wrong shape", "POST", credentials, user, R"({"email":""})", 400, "KAE00"},
        {"change by the application", "POST", credentials, kApplication,
         R"({"email":"","password":"Good-pass-1"})", 401, "KAE05"},
        {"change code, none pending", "POST", credentialsCode, user, R"({"securityCode":"1"})", 409,
         "KAE00"},
        {"change code, wrong shape", "POST", credentialsCode, user, "[]", 400, "KAE00"},
        {"cancellation, none pending", "GET", cancellation, user, "", 404, "KAE00"},
        {"cancellation with a body", "POST", cancellation, user, "{}", 400, "KAE00"},
        {"cancellation code, none pending", "POST", cancellationCode, user,
         R"({"securityCode":"1"})", 409, "KAE00"},
        {"cancellation by the application", "POST", cancellation, kApplication, "", 401, "KAE05"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(send(row.method, row.url, row.principal, row.body).status, row.status);
        EXPECT_EQ(jq(".reason"), row.reason);
    }
    EXPECT_TRUE(fake_->mailedCodes().empty());
    EXPECT_EQ(fake_->account("me@example.test")->password, "Mine-pass-1");

    // Wrong and expired codes of a pending change and a pending cancellation.
    ASSERT_EQ(send("POST", credentials, user, R"({"email":"","password":"Next-pass-2"})").status,
              202);
    ASSERT_EQ(send("POST", cancellation, user).status, 200);
    // Naming std::pair in the first element fixes the type of the list, so the second can be
    // written in plain braces. Each pair joins an address with the purpose under which its code
    // was mailed. A code that is wrong for one must not disturb the other.
    for (const auto& [confirm, purpose] :
         {std::pair{credentialsCode, "credentialChange"}, {cancellationCode, "cancellation"}}) {
        SCOPED_TRACE(purpose);
        const std::string sent = fake_->lastCode("me@example.test", purpose);
        const std::string wrong = sent == "000000" ? "000001" : "000000";
        EXPECT_EQ(send("POST", confirm, user, "{\"securityCode\":\"" + wrong + "\"}").status, 403);
        EXPECT_EQ(jq(".reason"), "KAE16");
    }
    // Ages both pending codes at once. The loop after it sends the right codes, so a 408 can only
    // be due to their age, whereas the loop before it sent wrong ones while the codes were still
    // fresh.
    fake_->expireCodes("me@example.test");
    for (const auto& [confirm, purpose] :
         {std::pair{credentialsCode, "credentialChange"}, {cancellationCode, "cancellation"}}) {
        SCOPED_TRACE(purpose);
        EXPECT_EQ(send("POST", confirm, user,
                       "{\"securityCode\":\"" + fake_->lastCode("me@example.test", purpose) + "\"}")
                      .status,
                  408);
        EXPECT_EQ(jq(".reason"), "KAE17");
    }
    // Neither the change nor the cancellation has taken effect, so the first password still logs
    // in.
    EXPECT_EQ(get(root(), user).status, 200);
}

// An account holds one address. Reading gives 404 while there is none, the first POST creates it
// with 201, a second gets 409, and from then on changes go by PUT to the address's own link.
TEST_F(FakeServiceTest, OneAddressCreatedReadAndChanged) {
    addUser("a@example.test", "Addr-pass-1");
    const std::string user = "a@example.test:Addr-pass-1";
    ASSERT_EQ(get(absolute(fake_->href("myuser")), user).status, 200);
    const std::string addresses = absolute(jq("._links.addresses.href"));
    EXPECT_EQ(get(addresses, user).status, 404);
    // street2 and state are empty here and the address is still accepted. An empty city is refused
    // in the first row below, so not all members are treated alike.
    const std::string good = R"({"street1":"Hauptstr. 1","street2":"","zipCode":"10115",)"
                             R"("state":"","country":"DE","city":"Berlin","organization":"Lab"})";
    struct Row {
        const char* what;
        std::string body;
        int status;
        std::string reason;
    };
    // Before one exists: invalid bodies are refused, nothing is stored.
    for (const Row& row : std::vector<Row>{
             {"city empty",
              R"({"street1":"A","street2":"","zipCode":"1","state":"",)"
              R"("country":"DE","city":"","organization":""})",
              400, "KAE19"},
             {"a member missing", R"({"street1":"A","zipCode":"1","country":"DE","city":"B"})", 400,
              "KAE19"},
             {"not JSON", "street1=A", 400, "KAE19"},
         }) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(send("POST", addresses, user, row.body).status, row.status);
        // A body that is not JSON gets KAE19 here as well, where registration and the credential
        // change answer KAE00 to a wrong shape.
        EXPECT_EQ(jq(".reason"), row.reason);
    }
    EXPECT_FALSE(fake_->account("a@example.test")->address);
    ASSERT_EQ(send("POST", addresses, user, good).status, 201);
    EXPECT_EQ(jq(".city + \"|\" + .organization"), "Berlin|Lab");
    // Kept for the comparison with the link in the list and for the PUTs further down, which come
    // after several other answers.
    const std::string self = absolute(jq("._links.self.href"));
    EXPECT_EQ(send("POST", addresses, user, good).status, 409);
    ASSERT_EQ(get(addresses, user).status, 200);
    EXPECT_EQ(jq("._embedded.addresses | length"), "1");
    EXPECT_EQ(absolute(jq("._embedded.addresses[0]._links.self.href")), self);
    ASSERT_EQ(send("PUT", self, user,
                   R"({"street1":"Ring 2","street2":"Hof","zipCode":"80331","state":"BY",)"
                   R"("country":"DE","city":"München","organization":""})")
                  .status,
              200);
    EXPECT_EQ(jq(".street1 + \"|\" + .city"), "Ring 2|München");
    EXPECT_EQ(send("PUT", self, user, R"({"street1":""})").status, 400);
    EXPECT_EQ(jq(".reason"), "KAE19");
    // One more digit on the link gives an address that does not exist. The body is a good one, so
    // the 404 is about the link.
    EXPECT_EQ(send("PUT", self + "9", user, good).status, 404);
    // The two refused PUTs left the result of the successful one in place, so the city is still
    // the changed one.
    EXPECT_EQ(fake_->account("a@example.test")->address->city, "München");
}

// An agreement needs an address and a template, and the fake tests for the address first. With
// both missing the answer is 409 with KAE20, with the address added it becomes 503 with KAE04, and
// with the template as well it is 201.
TEST_F(FakeServiceTest, AgreementsNeedAnAddressAndATemplate) {
    kafake::Account account;
    account.email = "g@example.test";
    account.password = "Agree-pass-1";
    account.agreementTemplate.clear();
    fake_->addAccount(account);
    const std::string user = "g@example.test:Agree-pass-1";
    ASSERT_EQ(get(absolute(fake_->href("myuser")), user).status, 200);
    const std::string advs = absolute(jq("._links.advs.href"));
    const std::string entries = R"({"dataNature":"Namen","dataSubjects":"Befragte"})";
    EXPECT_EQ(send("POST", advs, user, entries).status, 409);
    EXPECT_EQ(jq(".reason"), "KAE20");
    account.address = kafake::Address{"Hauptstr. 1", "", "10115", "", "DE", "Berlin", ""};
    // Hands the changed account over again under the same e-mail. The answer moves from KAE20 to
    // KAE04, which shows that the fake now works with the address.
    fake_->addAccount(account);
    EXPECT_EQ(send("POST", advs, user, entries).status, 503);
    EXPECT_EQ(jq(".reason"), "KAE04");
    ASSERT_EQ(get(root(), user).status, 200);
    ASSERT_EQ(get(absolute(jq("._links.documents.href")), user).status, 200);
    ASSERT_EQ(get(absolute(jq("._links.advs.href")), user).status, 200);
    // The same link is asked twice, before and after the template is set. It answers 404 first and
    // then delivers the template's text.
    const std::string valid = absolute(jq("._links.valid.href"));
    EXPECT_EQ(get(valid, user).status, 404);
    account.agreementTemplate = "<p>Vertrag</p>";
    fake_->addAccount(account);
    EXPECT_EQ(get(valid, user).status, 200);
    EXPECT_EQ(jq(".html"), "<p>Vertrag</p>");
    EXPECT_EQ(send("POST", advs, user, R"({"dataNature":1})").status, 400);

    ASSERT_EQ(send("POST", advs, user, entries).status, 201);
    // Counts the members of the agreement without its links. A member added to or removed from the
    // fake's answer changes this number.
    EXPECT_EQ(jq("del(._links) | keys | length"), "21");
    EXPECT_EQ(jq("[.status, .valid, .city, .dataNature] | map(tostring) | join(\",\")"),
              "valid,true,Berlin,Namen");
    // These three links are read from the creation answer and stored together, because the GET
    // that follows replaces it.
    const std::string self = absolute(jq("._links.self.href"));
    const std::string cancel = absolute(jq("._links.cancel.href"));
    const std::string resend = absolute(jq("._links.resend.href"));
    ASSERT_EQ(get(advs, user).status, 200);
    EXPECT_EQ(jq("[.advStatus, (._embedded.advs | length)] | map(tostring) | join(\",\")"),
              "valid,1");
    ASSERT_EQ(get(self, user).status, 200);
    EXPECT_EQ(jq(".html"), "<p>Vertrag</p>");
    EXPECT_EQ(send("POST", resend, user).status, 200);
    // The answer to a resend is just a status here, so the effect is read from the counter that
    // the fake keeps with the agreement.
    EXPECT_EQ(fake_->account("g@example.test")->agreements[0].resent, 1u);
    EXPECT_EQ(send("POST", cancel, user).status, 200);
    EXPECT_EQ(jq(".status"), "cancelled");
    EXPECT_EQ(send("POST", cancel, user).status, 409);
    EXPECT_EQ(jq(".reason"), "KAE21");
    // The agreement is already cancelled, yet the answer is 400 and not the 409 from above. The
    // check for an empty body therefore comes before the check of the state.
    EXPECT_EQ(send("POST", cancel, user, "{}").status, 400);
    EXPECT_EQ(get(self + "x", user).status, 404);
}

// Loads one good file into the running fake, then gives three bad ones to the executable and to
// loadState. The third has a valid first account followed by one without an e-mail, and the last
// check makes sure that the valid one was not added either.
TEST_F(FakeServiceTest, StateFileSeedsAccountsOrIsRefusedWhole) {
    const auto good = dir_ / "state.json";
    katest::writeFile(good, R"({"accounts":[{"email":"s@example.test","password":"State-pass-1",)"
                            R"("quota":{"balance":42},"messages":[{"id":"1","title":"Hi"}]}]})");
    kafake::loadState(*fake_, good);
    ASSERT_EQ(get(absolute(fake_->href("quota")), "s@example.test:State-pass-1").status, 200);
    EXPECT_EQ(jq(".balance"), "42");

    // The executable refuses a bad file with a message naming it, before it serves anything.
    const std::string exe = KA_FAKE_SERVICE_EXE;
    for (const auto& [name, text] : std::vector<std::pair<std::string, std::string>>{
             {"broken.json", "{\"accounts\":["},
             {"shape.json", "{\"accounts\":{}}"},
             {"partial.json", R"({"accounts":[{"email":"p@example.test","password":"x"},)"
                              R"({"email":"","password":"y"}]})"},
         }) {
        SCOPED_TRACE(name);
        const auto file = dir_ / name;
        katest::writeFile(file, text);
        const auto ports = dir_ / (name + ".ports");
        const auto result =
            runCommand("timeout 20 " + shellQuote(exe) + " --state " + shellQuote(file.string()) +
                       " --port-file " + shellQuote(ports.string()) + " 2>&1");
        EXPECT_NE(result.status, 0);
        EXPECT_NE(result.output.find(file.string()), std::string::npos) << result.output;
        EXPECT_FALSE(std::filesystem::exists(ports));
        // The same file is refused in-process too, with an exception. This call is also what could
        // have put the first account of the partial file into fake_.
        EXPECT_THROW(kafake::loadState(*fake_, file), std::runtime_error);
    }
    EXPECT_FALSE(fake_->account("p@example.test"));
}

// Contrasts PUT, which wants the complete set of members, with PATCH, which takes a part. A lone
// firstName is refused by PUT, while a lone locale is accepted by PATCH and leaves the names
// alone.
TEST_F(FakeServiceTest, MyuserReadsAndChanges) {
    addUser("me@example.test", "pw");
    const std::string user = "me@example.test:pw";
    const std::string me = absolute(fake_->href("myuser"));
    ASSERT_EQ(get(me, user).status, 200);
    EXPECT_EQ(jq("[.firstName, .lastName, .locale, .verificationPending, .agbStatus] | "
                 "map(tostring) | join(\",\")"),
              "Erika,Muster,de,false,valid");
    EXPECT_EQ(jq("._links | keys_unsorted | join(\",\")"),
              "self,jobs,messages,quota,addresses,credentials,cancellation,advs,bookings,"
              "defaultOpts,agb");
    // Makes the service store something other than what was sent. The blanks at both ends go and
    // the double blank inside becomes one, which gives Anna Maria. A client that kept its own text
    // instead of reading the answer would now differ from the service.
    fake_->setNormaliseNames(true);
    EXPECT_EQ(
        send("PUT", me, user, R"({"firstName":"  Anna  Maria ","lastName":"Berg","locale":"en"})")
            .status,
        200);
    EXPECT_EQ(jq(".firstName + \"|\" + .locale"), "Anna Maria|en");
    EXPECT_EQ(send("PATCH", me, user, R"({"locale":"de"})").status, 200);
    EXPECT_EQ(jq(".firstName + \"|\" + .locale"), "Anna Maria|de");
    EXPECT_EQ(fake_->account("me@example.test")->locale, "de");
    // Incomplete or malformed bodies: 400, the account unchanged.
    EXPECT_EQ(send("PUT", me, user, R"({"firstName":"X"})").status, 400);
    EXPECT_EQ(send("PATCH", me, user, "not json").status, 400);
    // Still the name from the successful PUT, so the refused body with firstName X was not applied
    // in part.
    EXPECT_EQ(fake_->account("me@example.test")->firstName, "Anna Maria");
}

TEST_F(FakeServiceTest, ConfigValuesAreSettable) {
    const std::string config = absolute(fake_->href("config"));
    ASSERT_EQ(get(config, kApplication).status, 200);
    EXPECT_EQ(jq(".values | length"), "10");
    EXPECT_EQ(jq(".values.aibClientInitResponseTimeout"), "20000");
    // jq prints a string and a number alike here, as 20000, so the type has to be asked for
    // separately. A client has to cope with numbers that arrive as strings.
    EXPECT_EQ(jq(".values.aibClientInitResponseTimeout | type"), "string");
    // The C++ type of the argument decides the JSON type. std::int64_t makes the value a number,
    // as the check below shows, where it was a string before.
    fake_->setConfigValue("aibClientInitResponseTimeout", std::int64_t{300});
    fake_->setConfigValue("aibDialogMaxSourceWords", std::string("12"));
    ASSERT_EQ(get(config, kApplication).status, 200);
    EXPECT_EQ(jq(".values.aibClientInitResponseTimeout | type"), "number");
    EXPECT_EQ(jq(".values.aibClientInitResponseTimeout"), "300");
    EXPECT_EQ(jq(".values.aibDialogMaxSourceWords"), "12");
}

// Sets the switches one after another and asks ten routes after each change, comparing the outcome
// with the set of routes that should be down. Listing the routes that stay up as well is what
// catches a switch that reaches too far.
TEST_F(FakeServiceTest, MaintenanceSwitches) {
    addUser("m@example.test", "pw");
    const std::string user = "m@example.test:pw";
    struct Probe {
        std::string route;
        std::string credentials;
    };
    const std::vector<Probe> probes = {{"root", user},
                                       {"myuser", user},
                                       {"validAgb", user},
                                       {"config", kApplication},
                                       {"aiqueryStatus", user},
                                       {"aidialogStatus", user},
                                       {"accessRoot", kApplication},
                                       {"aiQueryWebSocket", user},
                                       {"aiDialogWebSocket", user},
                                       {"dialogs", user}};
    // Reduces a probe to 200 or 503 for the comparison in the loop. Root and access root have
    // fixed paths, the other routes are looked up in the fake.
    auto statusOf = [&](const Probe& probe) {
        const std::string href = probe.route == "root"         ? "/karecognition/resources"
                                 : probe.route == "accessRoot" ? "/karecognition/kaaccessmgmt/root"
                                                               : fake_->href(probe.route);
        const auto answer = get(absolute(href), probe.credentials);
        // A plain GET is refused where a route takes an upgrade (400) or a POST (405): up is
        // anything but the maintenance answer there.
        const bool getRefused = probe.route == "aiQueryWebSocket" ||
                                probe.route == "aiDialogWebSocket" || probe.route == "dialogs";
        if (getRefused && answer.status != 503)
            return 200;
        // The 7 is the last value of every switch setting below, and it has to come back as the
        // Retry-After header. Being checked here, it is covered for each route that is down.
        if (answer.status == 503) {
            EXPECT_EQ(jq(".reason"), "KAS01") << probe.route;
            EXPECT_EQ(answer.header("Retry-After"), "7") << probe.route;
        }
        return answer.status;
    };
    struct Setting {
        const char* name;
        kafake::Maintenance switches;
        std::set<std::string> down;
    };
    // The switches are given by position: global, AI query, AI dialog, then the value for
    // Retry-After. The dialogs route goes down with the AI dialog although it is not a WebSocket.
    // The last row turns everything off and so shows that the earlier settings do not linger.
    const Setting settings[] = {
        {"global",
         {true, false, false, 7},
         {"root", "myuser", "validAgb", "config", "aiqueryStatus", "aidialogStatus", "accessRoot",
          "aiQueryWebSocket", "aiDialogWebSocket", "dialogs"}},
        {"AI query", {false, true, false, 7}, {"aiqueryStatus", "aiQueryWebSocket"}},
        {"AI dialog", {false, false, true, 7}, {"aidialogStatus", "aiDialogWebSocket", "dialogs"}},
        {"off", {false, false, false, 7}, {}},
    };
    for (const Setting& setting : settings) {
        SCOPED_TRACE(setting.name);
        fake_->setMaintenance(setting.switches);
        for (const Probe& probe : probes)
            EXPECT_EQ(statusOf(probe), setting.down.count(probe.route) ? 503 : 200) << probe.route;
    }
    // Global maintenance also answers paths that name no resource, and requests without
    // credentials.
    fake_->setMaintenance({true, false, false, 7});
    EXPECT_EQ(curl(shellQuote(fake_->url(kafake::kHttp) + "/karecognition/ai/ws/query")).status,
              503);
    EXPECT_EQ(curl(shellQuote(fake_->url(kafake::kHttp) + "/nothing")).status, 503);
}

// Each case adds one fault, makes one request and checks what curl reports, then removes the fault
// and expects a normal 200 from the same address. Two further parts cover a fault bound to a
// certain request and a link that moves.
TEST_F(FakeServiceTest, FaultHooksAsCurlSeesThem) {
    const std::string me = absolute(fake_->href("myuser"));
    addUser("f@example.test", "pw");
    const std::string user = "f@example.test:pw";
    // The date form that HTTP prescribes for headers, for example Wed, 01 May 2024 14:30:00 GMT.
    // It checks the shape and not whether the day exists.
    const std::regex httpDate(R"([A-Z][a-z]{2}, \d{2} [A-Z][a-z]{2} \d{4} \d{2}:\d{2}:\d{2} GMT)");

    struct Case {
        const char* name;
        kafake::FaultRule rule;
        std::string url;
        std::string extra;
        std::function<void(const CurlResult&)> check;
    };
    kafake::Fault override;
    override.status = 418;
    override.headers = {{"X-Fake", "yes"}, {"Content-Type", "application/json"}};
    override.body = R"({"replaced":true})";
    kafake::Fault slow;
    // Six times as long as the half second curl is given in the table. The wide margin keeps the
    // case clear of slow machines, and curl ends with 28, its code for a timeout.
    slow.delay = std::chrono::milliseconds(3000);
    kafake::Fault drop;
    // The connection is closed without a byte of an answer. curl reports this as 52, an empty
    // reply, which a client has to tell from a refused connection, where curl ends with 7.
    drop.closeWithoutAnswer = true;
    kafake::Fault page;
    page.notFoundPage = true;
    kafake::Fault notJson;
    notJson.notJson = true;
    kafake::Fault types;
    types.wrongMemberTypes = true;
    kafake::Fault missing;
    missing.dropLink = "myuser";
    kafake::Fault date;
    date.status = 503;
    date.retryAfterAsDate = true;
    const std::vector<Case> cases = {
        {"override",
         {"root", 0, override},
         root(),
         "",
         [&](const CurlResult& r) {
             EXPECT_EQ(r.status, 418);
             EXPECT_EQ(r.header("X-Fake"), "yes");
             EXPECT_EQ(jq(".replaced"), "true");
         }},
        {"delay beyond curl's limit",
         {"root", 0, slow},
         root(),
         "--max-time 0.5",
         [&](const CurlResult& r) { EXPECT_EQ(r.exit, 28) << r.errors; }},
        {"closed without answer",
         {"root", 0, drop},
         root(),
         "",
         [&](const CurlResult& r) { EXPECT_EQ(r.exit, 52) << r.errors; }},
        {"404 page",
         {"myuser", 0, page},
         me,
         "",
         [&](const CurlResult& r) {
             EXPECT_EQ(r.status, 404);
             EXPECT_NE(r.body.find("404 - Not Found"), std::string::npos);
             EXPECT_EQ(r.header("Content-Type"), "text/html");
         }},
        {"not JSON",
         {"myuser", 0, notJson},
         me,
         "",
         [&](const CurlResult& r) {
             EXPECT_EQ(r.status, 200);
             // On a body it cannot parse the helper returns a text that starts with these words.
             // rfind with position 0 looks at the start of the string and nowhere else, so the
             // result is 0 exactly when the text begins that way.
             EXPECT_EQ(jq(".").rfind("(jq failed", 0), 0u);
         }},
        {"wrong member types",
         {"myuser", 0, types},
         me,
         "",
         [&](const CurlResult& r) {
             // The fault turns texts into numbers and booleans into strings but leaves the links
             // as objects, so a client can still navigate while it meets wrong types.
             EXPECT_EQ(jq(".firstName | type"), "number");
             EXPECT_EQ(jq(".verificationPending | type"), "string");
             EXPECT_EQ(jq("._links.self | type"), "object");
         }},
        {"link left out",
         {"root", 0, missing},
         root(),
         "",
         [&](const CurlResult& r) {
             EXPECT_EQ(r.status, 200);
             EXPECT_EQ(jq("._links | has(\"myuser\"), has(\"users\") | tostring"), "false\ntrue");
         }},
        {"Retry-After as a date",
         {"", 0, date},
         me,
         "",
         [&](const CurlResult& r) {
             EXPECT_EQ(r.status, 503);
             EXPECT_TRUE(std::regex_match(r.header("Retry-After"), httpDate))
                 << r.header("Retry-After");
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fake_->addFault(c.rule);
        c.check(curl(c.extra + " -u " + shellQuote(c.rule.route == "root" ? kApplication : user) +
                     " " + shellQuote(c.url)));
        // Has to happen before the next line, which checks that the service is back to normal, and
        // before the next case, whose request would otherwise meet this fault as well.
        fake_->clearFaults();
        EXPECT_EQ(get(c.url, c.rule.route == "root" ? kApplication : user).status, 200);
    }

    // The n-th request of a route only, then never again.
    kafake::Fault failure;
    failure.status = 500;
    // Counted from the moment the fault is added. The cases above have already requested the root
    // several times, yet the second request from here on is the one that fails, which gives 200,
    // 500, 200, 200.
    fake_->addFault({"root", 2, failure});
    std::vector<int> statuses;
    for (int i = 0; i < 4; ++i)
        statuses.push_back(get(root(), kApplication).status);
    EXPECT_EQ(statuses, (std::vector<int>{200, 500, 200, 200}));

    // A moved link: the root names the new href, the old one answers 404.
    const std::string old = fake_->href("myuser");
    fake_->moveLink("myuser");
    ASSERT_EQ(get(root(), kApplication).status, 200);
    const std::string moved = jq("._links.myuser.href");
    EXPECT_NE(moved, old);
    EXPECT_EQ(moved, fake_->href("myuser"));
    EXPECT_EQ(get(absolute(old), user).status, 404);
    EXPECT_EQ(get(absolute(moved), user).status, 200);
}

// Looks at each TLS listener twice, with curl for the result a client gets and with openssl for
// the cause. curl ends with 60 for a wrong host and for an unknown authority alike, so the verify
// code is what separates the two.
TEST_F(FakeServiceTest, TlsListenersAsCurlAndOpensslSeeThem) {
    const std::string authority = fake_->authorityFile().string();
    struct Case {
        const char* listener;
        const char* host;
        bool trusted;
        const char* verifyCode;
    };
    const Case cases[] = {
        {kafake::kHttps, "127.0.0.1", true, "0 (ok)"},
        {kafake::kHttps, "localhost", true, "0 (ok)"},
        {kafake::kHttpsWrongHost, "127.0.0.1", false, "62 (hostname mismatch)"},
        {kafake::kHttpsUntrusted, "127.0.0.1", false,
         "21 (unable to verify the first certificate)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.listener) + " as " + c.host);
        const std::string port = std::to_string(fake_->port(c.listener));
        const auto answer = curl(
            "--cacert " + shellQuote(authority) + " -u " + shellQuote(kApplication) + " " +
            shellQuote(std::string("https://") + c.host + ":" + port + "/karecognition/resources"));
        if (c.trusted) {
            EXPECT_EQ(answer.exit, 0) << answer.errors;
            EXPECT_EQ(answer.status, 200);
        } else {
            EXPECT_EQ(answer.exit, 60) << answer.errors;
        }
        // openssl connects to the same address in every row and checks the name localhost,
        // whatever host the curl call used. The empty input makes s_client end after the handshake
        // instead of waiting for data.
        const auto handshake = runCommand("openssl s_client -connect 127.0.0.1:" + port +
                                          " -verify_hostname localhost -CAfile " +
                                          shellQuote(authority) + " </dev/null");
        EXPECT_NE(handshake.output.find(std::string("Verify return code: ") + c.verifyCode),
                  std::string::npos)
            << handshake.output;
    }
    // The untrusted listener's own authority makes it trusted.
    const auto own =
        curl("--cacert " + shellQuote(fake_->untrustedAuthorityFile().string()) + " -u " +
             shellQuote(kApplication) + " " + shellQuote(root(kafake::kHttpsUntrusted)));
    EXPECT_EQ(own.status, 200) << own.errors;
}

// Stops the first listener, moves on to a second, then brings the first back. The address is
// stored beforehand so that the check after the restart can show that it has not changed and
// clients may keep using it.
TEST_F(FakeServiceTest, ListenersStopStartAndFailOver) {
    const std::string url = root();
    fake_->stopListener(kafake::kHttp);
    EXPECT_FALSE(fake_->listenerRunning(kafake::kHttp));
    EXPECT_EQ(get(url, kApplication).exit, 7); // connection refused
    fake_->startListener(kafake::kHttpSecond);
    EXPECT_EQ(get(root(kafake::kHttpSecond), kApplication).status, 200);
    fake_->startListener(kafake::kHttp);
    EXPECT_EQ(root(), url); // same port again
    EXPECT_EQ(get(url, kApplication).status, 200);
    const auto seen = fake_->requests();
    // Two, although three requests were made: the first met a closed port and never reached the
    // fake. The order, second listener before first, follows from the restart above.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].listener, kafake::kHttpSecond);
    EXPECT_EQ(seen[1].listener, kafake::kHttp);
    // Every connection was opened and closed again, in order.
    EXPECT_TRUE(fake_->waitUntilConnectionsClosed(std::chrono::seconds(10)));
    const auto connections = fake_->connections();
    // Reading the list is meaningful only after the wait above. curl may have ended before the
    // fake has noticed the close, and an entry would then still lack its closing time.
    ASSERT_EQ(connections.size(), 2u);
    for (const auto& connection : connections) {
        ASSERT_TRUE(connection.closed.has_value());
        EXPECT_LE(connection.opened, *connection.closed);
    }
}

// Sends one set of credentials to a proxy and another to the service, once in plain HTTP and once
// through a tunnel. The header values must be visible in memory, or proxy handling could not be
// checked, but must not turn up in the control output or in a file.
TEST_F(FakeServiceTest, ProxiedRequestsKeepTheirCredentialsInMemoryOnly) {
    // An unusual text on purpose, since the search at the end looks for it in whole files and a
    // common word could match by accident.
    const std::string proxySecret = "proxy-pass-word-114";
    const std::string proxyUser = "proxy-user:" + proxySecret;
    // Plain HTTP through the fake's own listener as a forward proxy (absolute-form requests).
    const auto plain =
        curl("-x " + shellQuote(fake_->url(kafake::kHttp)) + " -U " + shellQuote(proxyUser) +
             " -u " + shellQuote(kApplication) + " " + shellQuote(root()));
    EXPECT_EQ(plain.status, 200) << plain.errors;
    EXPECT_EQ(jq("._links.self.href"), "/karecognition/resources");
    const auto seen = fake_->requests();
    ASSERT_EQ(seen.size(), 1u);
    // A client sends a proxy the whole URL instead of the path. The recorder keeps it in that
    // form, and the route is still recognised as root.
    EXPECT_EQ(seen[0].target, root());
    EXPECT_EQ(seen[0].route, "root");
    // The fake plays proxy and service at once on this listener, so one request carries both the
    // proxy's and the service's credentials, in separate headers.
    EXPECT_EQ(seen[0].header("Proxy-Authorization"), "Basic " + base64(proxyUser));

    // A host other than 127.0.0.1 is never reached.
    const auto elsewhere =
        curl("-x " + shellQuote(fake_->url(kafake::kHttp)) + " -u " + shellQuote(kApplication) +
             " http://192.0.2.1:9/karecognition/resources");
    EXPECT_EQ(elsewhere.status, 502);

    // HTTPS through the CONNECT proxy.
    katest::ConnectProxy proxy("Basic " + base64(proxyUser));
    const auto tunnelled =
        curl("-x http://127.0.0.1:" + std::to_string(proxy.port()) + " -U " +
             shellQuote(proxyUser) + " --cacert " + shellQuote(fake_->authorityFile().string()) +
             " -u " + shellQuote(kApplication) + " " + shellQuote(root(kafake::kHttps)));
    EXPECT_EQ(tunnelled.status, 200) << tunnelled.errors;
    ASSERT_EQ(proxy.requests().size(), 1u);
    // For HTTPS curl first asks the proxy with CONNECT and sends the proxy's credentials there.
    // The service's own credentials follow inside the tunnel.
    EXPECT_TRUE(proxy.requests()[0].hasHeader("Proxy-Authorization"));

    // Neither the secrets nor their encodings are in any file of the test folder, nor in what
    // the control endpoint tells.
    const std::vector<std::string> secrets = {proxySecret, base64(proxyUser), base64(kApplication)};
    // The base64 forms are searched for as well as the plain password, because the headers carry
    // those. The same recorder that showed a full header through requests() has to leave it out of
    // this JSON.
    const std::string recorder = kafake::recordedRequestsJson(*fake_);
    for (const auto& secret : secrets)
        EXPECT_EQ(recorder.find(secret), std::string::npos);
    // Runs last so that files written during the requests are covered too. Directories and other
    // entries that are not regular files are skipped, as they have no content to read.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir_.path())) {
        if (!entry.is_regular_file())
            continue;
        const std::string content = katest::readFile(entry.path());
        for (const auto& secret : secrets)
            EXPECT_EQ(content.find(secret), std::string::npos) << entry.path();
    }
}

/// The same fake with its control endpoint, driven through it with curl and jq.
TEST_F(FakeServiceControlTest, SeedsScriptsReadsAndResets) {
    // The steps alternate between the two sides: something is set through the control endpoint and
    // then seen in the service or in fake_, or the other way round. Both sides have to agree
    // because they work on the same state.
    const std::string user = "c@example.test:pw";
    EXPECT_EQ(control("POST", "/control/accounts", ".ok",
                      R"({"email":"c@example.test","password":"pw","verified":false})"),
              "true");
    EXPECT_EQ(
        control("GET", "/control/account?email=c@example.test", ".verified, .terms | tostring"),
        "false\nvalid");
    ASSERT_EQ(get(root(), user).status, 403);
    EXPECT_EQ(send("POST", absolute(jq("._links.userVerification.href")), user).status, 200);
    const std::string code =
        control("GET", "/control/codes", ".[] | select(.email == \"c@example.test\") | .code");
    EXPECT_EQ(code, fake_->lastCode("c@example.test", "verification"));
    EXPECT_EQ(send("POST", absolute(fake_->href("verificationCode")), user,
                   "{\"securityCode\":\"" + code + "\"}")
                  .status,
              200);
    EXPECT_EQ(control("GET", "/control/account?email=c@example.test", ".verified"), "true");

    // Scripted faults, moved links, settings, switches and listeners.
    control("POST", "/control/faults", ".ok", R"({"route":"root","nth":1,"status":500})");
    EXPECT_EQ(get(root(), user).status, 500);
    // The fault names the first request, so it is spent after one 500 and needs no clearing.
    EXPECT_EQ(get(root(), user).status, 200);
    const std::string old = fake_->href("myuser");
    control("POST", "/control/links/move", ".ok", R"({"route":"myuser"})");
    EXPECT_NE(control("GET", "/control/links", ".myuser"), old);
    EXPECT_EQ(get(absolute(old), user).status, 404);
    control("POST", "/control/config", ".ok", R"({"aibClientThinkTimeout":250})");
    EXPECT_EQ(get(absolute(fake_->href("config")), kApplication).status, 200);
    EXPECT_EQ(jq(".values.aibClientThinkTimeout"), "250");
    control("POST", "/control/maintenance", ".ok", R"({"aiDialog":true,"retryAfter":4})");
    EXPECT_EQ(get(absolute(fake_->href("aidialogStatus")), user).status, 503);
    // The body named aiDialog and retryAfter and left out global, which stays off. Otherwise the
    // requests to the root further down would be answered 503.
    EXPECT_TRUE(fake_->maintenance().aiDialog);
    EXPECT_FALSE(fake_->maintenance().global);
    control("POST", "/control/listeners", ".ok", R"({"name":"httpSecond","running":true})");
    EXPECT_EQ(control("GET", "/control/ports", ".httpSecond | tostring"),
              std::to_string(fake_->port(kafake::kHttpSecond)));
    EXPECT_EQ(get(root(kafake::kHttpSecond), user).status, 200);

    // The recorder holds the service's requests only, in order, credentials masked.
    const std::size_t served = fake_->requests().size();
    EXPECT_EQ(control("GET", "/control/requests", "length | tostring"), std::to_string(served));
    // unique collapses equal values, so a single line saying (masked) means that not one
    // Authorization header was shown in clear.
    EXPECT_EQ(control("GET", "/control/requests",
                      "[.[].headers[] | select(.[0] == \"Authorization\") | .[1]] | unique[]"),
              "(masked)");
    EXPECT_EQ(control("GET", "/control/requests", "[.[].sequence] == ([.[].sequence] | sort)"),
              "true");
    // The root was asked four times so far: the 403 before verification, the scripted 500, the 200
    // after it, and the 200 on the second listener. Failed requests count too, and a further root
    // request above would change this number.
    EXPECT_EQ(control("GET", "/control/counters", ".root | tostring"), "4");
    EXPECT_EQ(control("GET", "/control/connections", "length >= 1"), "true");
    // A fault held back until a request of another route has come: it counts from there on.
    control("POST", "/control/faults", ".ok",
            R"({"route":"root","nth":1,"status":500,"after":"myuser"})");
    // The scripted fault exists but is not counting yet, because myuser has not been requested
    // since it was added. After that request the next root is number one and fails.
    EXPECT_EQ(get(root(), user).status, 200);
    EXPECT_EQ(get(absolute(fake_->href("myuser")), user).status, 200);
    EXPECT_EQ(get(root(), user).status, 500);
    EXPECT_EQ(get(root(), user).status, 200);

    // Refusals: a body that is not an object, an unknown call, an unknown route.
    control("POST", "/control/maintenance", ".error", "[1]");
    // control returns the filtered text, so the status of the latest control call has to be read
    // from this member before another call overwrites it.
    EXPECT_EQ(lastControlStatus_, 400);
    control("GET", "/control/nothing", ".error");
    EXPECT_EQ(lastControlStatus_, 404);
    control("POST", "/control/links/move", ".error", R"({"route":"nowhere"})");
    EXPECT_EQ(lastControlStatus_, 400);

    // Reset: accounts, switches and recorder as after construction.
    control("POST", "/control/reset", ".ok");
    // Stands before the login below, which would be recorded and make the list one entry long.
    EXPECT_EQ(control("GET", "/control/requests", "length"), "0");
    control("GET", "/control/account?email=c@example.test", ".error");
    EXPECT_EQ(lastControlStatus_, 404);
    EXPECT_EQ(get(root(), user).status, 401);
    // The moved link is back at its first address, so a reset undoes moves as well as accounts and
    // switches. old was read before the move for this comparison.
    EXPECT_EQ(fake_->href("myuser"), old);
    EXPECT_FALSE(fake_->maintenance().aiDialog);
}

// Marking a message as read removes it from the list. The test makes sure that this happens on
// success alone: after a 500 both messages are still there, and after the repeated request one is
// left.
TEST_F(FakeServiceControlTest, MessagesAreReadAwayUnlessTheServiceFails) {
    EXPECT_EQ(
        control("POST", "/control/accounts", ".ok",
                R"({"email":"m@example.test","password":"Mail-pass-1","messages":[)"
                R"({"id":"7","title":"Welcome","message":"Hello","date":"2024-05-01T14:30:00"},)"
                R"({"id":"8","title":"Second","message":"Again","date":"2024-05-02T09:00:00"}]})"),
        "true");
    const std::string user = "m@example.test:Mail-pass-1";
    ASSERT_EQ(get(absolute(fake_->href("myuser")), user).status, 200);
    const std::string messages = absolute(jq("._links.messages.href"));
    ASSERT_EQ(get(messages, user).status, 200);
    EXPECT_EQ(jq("._embedded.messages | map(.title + \"@\" + .date) | join(\",\")"),
              "Welcome@2024-05-01T14:30:00,Second@2024-05-02T09:00:00");
    // Both links are kept from this listing. The list gets shorter later, and an index would then
    // point at a different message.
    const std::string first = absolute(jq("._embedded.messages[0]._links.self.href"));
    const std::string second = absolute(jq("._embedded.messages[1]._links.self.href"));
    EXPECT_NE(first, second);

    // A scripted 500 leaves the message pending.
    kafake::FaultRule rule;
    rule.route = "message";
    // One failure and no more, so the identical PUT further down succeeds without the fault being
    // cleared.
    rule.nth = 1;
    rule.fault.status = 500;
    fake_->addFault(rule);
    EXPECT_EQ(send("PUT", first, user, R"({"read":true})").status, 500);
    ASSERT_EQ(get(messages, user).status, 200);
    EXPECT_EQ(jq("._embedded.messages | length"), "2");
    // Read: gone from the pending list; the other stays.
    EXPECT_EQ(send("PUT", first, user, R"({"read":true})").status, 200);
    ASSERT_EQ(get(messages, user).status, 200);
    EXPECT_EQ(jq("._embedded.messages | map(.title) | join(\",\")"), "Second");
    EXPECT_EQ(control("GET", "/control/account?email=m@example.test", ".messages | length"), "1");
    // Gone, wrong shape, other method.
    EXPECT_EQ(send("PUT", first, user, R"({"read":true})").status, 404);
    EXPECT_EQ(send("PUT", second, user, R"({"read":"yes"})").status, 400);
    EXPECT_EQ(jq(".reason"), "KAE00");
    EXPECT_EQ(send("POST", second, user, R"({"read":true})").status, 405);
    EXPECT_EQ(send("PUT", second, kApplication, R"({"read":true})").status, 401);
    EXPECT_EQ(jq(".reason"), "KAE05");
    EXPECT_EQ(get(messages, user).status, 200);
    // None of the refused attempts, with a wrong type, a wrong method or the application account,
    // has removed the second message.
    EXPECT_EQ(jq("._embedded.messages | length"), "1");
}

TEST_F(FakeServiceControlTest, DefaultOptionsAndLanguageModelsPerAccount) {
    // The account is given incomplete settings, and the missing parts come from defaults. The
    // first model names no enabled and is reported as true, and the options name two of four
    // members while the answer has all four.
    EXPECT_EQ(
        control(
            "POST", "/control/accounts", ".ok",
            R"({"email":"o@example.test","password":"Opts-pass-1","models":[)"
            R"({"locale":"de_DE","language":"Deutsch","modelCategory":"PRIMARY"},)"
            R"({"locale":"fr_FR","language":"Français","modelCategory":"OTHER","enabled":false}],)"
            R"("defaultOptions":{"pauseType":"DOTS","pauseThresholdSeconds":2500}})"),
        "true");
    const std::string user = "o@example.test:Opts-pass-1";
    ASSERT_EQ(get(root(), user).status, 200);
    ASSERT_EQ(get(absolute(jq("._links.i18n.href")), user).status, 200);
    ASSERT_EQ(get(absolute(jq("._links.models.href")), user).status, 200);
    EXPECT_EQ(jq("._embedded.models | map([.locale, .language, .modelCategory, .enabled] | "
                 "map(tostring) | join(\"/\")) | join(\",\")"),
              "de_DE/Deutsch/PRIMARY/true,fr_FR/Français/OTHER/false");

    ASSERT_EQ(get(absolute(fake_->href("myuser")), user).status, 200);
    const std::string options = absolute(jq("._links.defaultOpts.href"));
    ASSERT_EQ(get(options, user).status, 200);
    EXPECT_EQ(jq("[.tsPattern, .tsPlacement, .pauseType, .pauseThresholdSeconds] | "
                 "map(tostring) | join(\",\")"),
              "#HH:MM:ss-m#,END_OF_PARAGRAPH,DOTS,2500");
    EXPECT_EQ(send("PUT", options, user,
                   R"({"tsPattern":"[HH:MM]","tsPlacement":"BEGIN_OF_PARAGRAPH",)"
                   R"("pauseType":"FIX","pauseThresholdSeconds":1000})")
                  .status,
              200);
    // The answer to the PUT carries the stored options, both of them different from the defaults
    // seen above.
    EXPECT_EQ(jq(".tsPattern + \"|\" + .tsPlacement"), "[HH:MM]|BEGIN_OF_PARAGRAPH");
    // Incomplete or mistyped options: 400, the stored ones unchanged.
    EXPECT_EQ(
        send("PUT", options, user,
             R"({"tsPattern":"x","tsPlacement":"y","pauseType":"z","pauseThresholdSeconds":"1"})")
            .status,
        400);
    EXPECT_EQ(send("PUT", options, user, R"({"tsPattern":"x"})").status, 400);
    ASSERT_EQ(get(options, user).status, 200);
    // In the mistyped body three members were valid strings, yet none of them was taken over. A
    // refused PUT is refused as a whole.
    EXPECT_EQ(jq(".tsPattern + \"|\" + .pauseType + \"|\" + (.pauseThresholdSeconds | tostring)"),
              "[HH:MM]|FIX|1000");
}

// Checks the refusals first and then redeems one voucher. The second account has outdated terms
// and holds a code of the same name, which shows that vouchers belong to an account. A voucher is
// given as plain minutes or as an object that can mark it as used.
TEST_F(FakeServiceControlTest, VouchersRaiseTheBalanceAndAddABooking) {
    EXPECT_EQ(control("POST", "/control/accounts", ".ok",
                      R"({"email":"q@example.test","password":"Quota-pass-1",)"
                      R"("quota":{"absoluteBalance":90,"balance":60,"pending":15,"totalUsage":30},)"
                      R"("vouchers":{"FRESH-1":120,"OLD-2":{"minutes":60,"used":true}}})"),
              "true");
    EXPECT_EQ(control("POST", "/control/accounts", ".ok",
                      R"({"email":"t@example.test","password":"Terms-pass-1","terms":"outdated",)"
                      R"("vouchers":{"FRESH-1":120}})"),
              "true");
    const std::string user = "q@example.test:Quota-pass-1";
    ASSERT_EQ(get(absolute(fake_->href("myuser")), user).status, 200);
    ASSERT_EQ(get(absolute(jq("._links.quota.href")), user).status, 200);
    // The text forms are the minutes written as hours: 60 becomes 1:00 h and 15 becomes 0:15 h,
    // with the minutes filled up to two digits.
    EXPECT_EQ(jq("[.absoluteBalance, .balance, .pending, .totalUsage, .balanceTxt, .pendingTxt] | "
                 "map(tostring) | join(\",\")"),
              "90,60,15,30,1:00 h,0:15 h");
    // The link comes from the first account's quota and is used with the other principals too. The
    // account is decided by the credentials and not by the address.
    const std::string voucher = absolute(jq("._links.voucher.href"));
    struct Row {
        const char* what;
        std::string principal;
        std::string body;
        int status;
        std::string reason;
    };
    // Two of these rows name the fresh code and are refused because of the terms or the principal.
    // They must not use it up, since the first account redeems it right after the loop.
    const std::vector<Row> rows = {
        {"unknown code", user, R"({"chargeCode":"NONE"})", 400, "KAE23"},
        {"used code", user, R"({"chargeCode":"OLD-2"})", 400, "KAE24"},
        {"terms outdated", "t@example.test:Terms-pass-1", R"({"chargeCode":"FRESH-1"})", 409,
         "KAE15"},
        {"wrong shape", user, R"({"chargeCode":7})", 400, "KAE00"},
        {"by the application", kApplication, R"({"chargeCode":"FRESH-1"})", 401, "KAE05"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(send("POST", voucher, row.principal, row.body).status, row.status);
        EXPECT_EQ(jq(".reason"), row.reason);
    }
    ASSERT_EQ(send("POST", voucher, user, R"({"chargeCode":"FRESH-1"})").status, 200);
    // 120 minutes are added to both figures: 90 becomes 210 and 60 becomes 180, which reads 3:00
    // h.
    EXPECT_EQ(jq("[.absoluteBalance, .balance, .balanceTxt] | map(tostring) | join(\",\")"),
              "210,180,3:00 h");
    EXPECT_EQ(send("POST", voucher, user, R"({"chargeCode":"FRESH-1"})").status, 400);
    EXPECT_EQ(jq(".reason"), "KAE24");
    ASSERT_EQ(get(absolute(fake_->href("bookings")), user).status, 200);
    // One entry for the one voucher that was redeemed. The refused attempts and the second try
    // with the same code have left no booking.
    EXPECT_EQ(jq("._embedded.bookings | map([.type, .text, .createdBy, .amount] | map(tostring) | "
                 "join(\"/\")) | join(\",\")"),
              "VOUCHER/Voucher FRESH-1/q@example.test/120");
    // The date is the moment of the booking, which the test cannot know, so the form is checked
    // instead of the value.
    EXPECT_EQ(jq("._embedded.bookings[0].bookingDate | test(\"^[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:"
                 "[0-9]{2}:[0-9]{2}$\") | tostring"),
              "true");
}

// Seeds 25 bookings, one a day, whose text and amount carry the number of the day. The expected
// pages can then be read off directly: Job 21 is the booking of 21 March.
TEST_F(FakeServiceControlTest, BookingsArePagedSortedAndFiltered) {
    std::string bookings;
    for (int day = 1; day <= 25; ++day) {
        // Room to spare: the longest entry, with a comma and two-digit days, has 80 characters.
        // snprintf would cut a longer one short, and the account body would no longer be valid
        // JSON.
        char entry[160];
        // The comma goes in front of an entry except the first, so the list needs no repair at its
        // end. %02d keeps the day at two digits, as the date form requires.
        std::snprintf(entry, sizeof entry,
                      R"(%s{"type":"JOB","bookingDate":"2024-03-%02dT10:00:00","text":"Job %d",)"
                      R"("amount":-%d})",
                      day == 1 ? "" : ",", day, day, day);
        bookings += entry;
    }
    EXPECT_EQ(control("POST", "/control/accounts", ".ok",
                      R"({"email":"b@example.test","password":"Book-pass-1","bookings":[)" +
                          bookings + "]}"),
              "true");
    const std::string user = "b@example.test:Book-pass-1";
    ASSERT_EQ(get(absolute(fake_->href("myuser")), user).status, 200);
    const std::string href = absolute(jq("._links.bookings.href"));
    // Returns the body so that two queries can be compared as a whole. The query is pasted in as
    // it stands, which leaves the encoding to the caller.
    auto page = [&](const std::string& query) {
        const auto answer = get(href + "?" + query, user);
        EXPECT_EQ(answer.status, 200) << query;
        return answer.body;
    };
    const std::string paging = "pageSize=10&sortField=bookingDate&sortOrder=";
    page("page=1&" + paging + "ASC");
    // 25 bookings at ten a page make three pages. The first runs from 1 to 10 and reports that
    // there is a next one.
    EXPECT_EQ(jq("._pageInfo.bookings | [.pageStart, .pageEnd, .totalSize, .pageNumber, "
                 ".pageSize, .configuredPageSize, .maxPageNumber, .hasNext] | map(tostring) | "
                 "join(\",\")"),
              "1,10,25,1,10,10,3,true");
    EXPECT_EQ(jq("._embedded.bookings[0].text"), "Job 1");
    page("page=3&" + paging + "ASC");
    // The last page holds the remaining five, 21 to 25. pageSize is the number on this page, while
    // configuredPageSize on the first page was the size asked for.
    EXPECT_EQ(jq("._pageInfo.bookings | [.pageStart, .pageEnd, .pageSize, .hasNext] | "
                 "map(tostring) | join(\",\")"),
              "21,25,5,false");
    EXPECT_EQ(jq("._embedded.bookings | map(.text) | join(\",\")"),
              "Job 21,Job 22,Job 23,Job 24,Job 25");
    // DESC reverses ASC.
    page("page=1&pageSize=25&sortField=bookingDate&sortOrder=ASC");
    const std::string ascending = jq("._embedded.bookings | map(.text) | join(\",\")");
    page("page=1&pageSize=25&sortField=bookingDate&sortOrder=DESC");
    EXPECT_EQ(jq("._embedded.bookings | map(.text) | reverse | join(\",\")"), ascending);
    // The date bounds, unencoded and percent-encoded, give the same page.
    const std::string plain =
        page("page=1&" + paging + "DESC&bookingDate>==2024-03-07&bookingDate<==2024-03-09");
    // Both bounds belong to the range. The booking of the 9th is included although it was made at
    // ten o'clock and the bound names the day without a time.
    EXPECT_EQ(jq("._embedded.bookings | map(.text) | join(\",\")"), "Job 9,Job 8,Job 7");
    EXPECT_EQ(jq("._pageInfo.bookings | [.totalSize, .maxPageNumber, .hasNext] | map(tostring) | "
                 "join(\",\")"),
              "3,1,false");
    // The operator is part of the parameter's name, so the decoded text is the same as above. In
    // the second bound the equals sign that separates name and value is encoded as well, which
    // leaves no plain one to split at. The service has to find the value all the same.
    EXPECT_EQ(page("page=1&" + paging +
                   "DESC&bookingDate%3E%3D=2024-03-07&bookingDate%3C%3D%3D2024-03-09"),
              plain);
    // Bad paging: 400 with an error body.
    for (const std::string query : {"page=0", "pageSize=x", "sortOrder=UP", "sortField=amount"}) {
        SCOPED_TRACE(query);
        EXPECT_EQ(get(href + "?" + query, user).status, 400);
        EXPECT_EQ(jq(".reason"), "KAE00");
    }
}

// Sends broken input to the listeners, then requests that are odd but acceptable, then bodies just
// over the size limit. Normal requests in between show that the service still answers after the
// broken ones.
TEST_F(FakeServiceControlTest, MalformedAndOversizeRequestsOnEveryListener) {
    // Garbage on every listener: each answered 400 or dropped, and the fake serves on.
    fake_->startListener(kafake::kHttpSecond);
    // These ports go to the script as one list separated by commas, the TLS ports as a second. The
    // HTTPS port is in both, since it is to receive plain bytes as well as a proper handshake
    // followed by garbage.
    const std::string plain = std::to_string(fake_->port(kafake::kHttp)) + "," +
                              std::to_string(fake_->port(kafake::kHttpSecond)) + "," +
                              std::to_string(fake_->port(kafake::kControl)) + "," +
                              // Plain bytes where a TLS handshake is expected.
                              std::to_string(fake_->port(kafake::kHttps));
    const std::string tls = std::to_string(fake_->port(kafake::kHttps)) + "," +
                            std::to_string(fake_->port(kafake::kHttpsWrongHost)) + "," +
                            std::to_string(fake_->port(kafake::kHttpsUntrusted));
    const auto run =
        runCommand("python3 " + shellQuote(kScripts + "/garbage_requests.py") + " 114 40 " + plain +
                   " " + tls + " " + shellQuote(fake_->authorityFile().string()));
    ASSERT_EQ(run.status, 0) << run.output;
    std::istringstream lines(run.output);
    // The script prints one line for each attempt. A line outside this set, such as a 200 or a
    // 500, would mean that broken input was served or brought a handler down.
    for (std::string line; std::getline(lines, line);)
        EXPECT_TRUE(line == "400" || line == "closed" || line == "401" || line == "404" ||
                    line == "405")
            << line;
    std::size_t refused = 0;
    // The step past each hit is needed, because the search would otherwise find the same place
    // again without end. The line break in the pattern keeps it to whole status lines.
    for (std::size_t at = 0; (at = run.output.find("400\n", at)) != std::string::npos; ++at)
        ++refused;
    EXPECT_GE(refused, 40u);
    std::size_t malformed = 0;
    for (const auto& request : fake_->requests())
        if (!request.problem.empty()) {
            ++malformed;
            EXPECT_TRUE(request.status == 400 || request.status == 0) << request.problem;
        }
    EXPECT_GE(malformed, 40u);
    // A query string the way the client sends it, neither encoded nor free of spaces, is fine.
    const auto lenient =
        curl("-u " + shellQuote(kApplication) + " --request-target " +
             shellQuote("/karecognition/resources?bookingDate>==2024-03-07&x=a b") + " " +
             shellQuote(fake_->url(kafake::kHttp)));
    EXPECT_EQ(lenient.status, 200) << lenient.errors;
    EXPECT_EQ(fake_->requests().back().rawQuery, "bookingDate>==2024-03-07&x=a b");
    // Bytes that are not UTF-8 in a path: a 404 with a whole error body, recorded as sent.
    const auto bytes =
        curl("-u " + shellQuote(kApplication) + " --request-target " +
             shellQuote("/karecognition/\xff\xfe") + " " + shellQuote(fake_->url(kafake::kHttp)));
    EXPECT_EQ(bytes.status, 404) << bytes.errors;
    // Each of the two invalid bytes is replaced by one U+FFFD in the answer, because JSON has to
    // be valid UTF-8. The recorder keeps the original bytes, as the next line shows.
    EXPECT_EQ(jq(".reason + \" \" + ._links.self.href"), "KAE00 /karecognition/\uFFFD\uFFFD");
    EXPECT_EQ(fake_->requests().back().path, "/karecognition/\xff\xfe");
    EXPECT_EQ(get(root(), kApplication).status, 200);
    EXPECT_EQ(curl("--cacert " + shellQuote(fake_->authorityFile().string()) + " -u " +
                   shellQuote(kApplication) + " " + shellQuote(root(kafake::kHttps)))
                  .status,
              200);

    // A body over 64 MiB: 413, and the recorder holds only its size. Once sent whole, once
    // refused before it is sent (Expect: 100-continue).
    const auto big = dir_ / "big.bin";
    // One byte more than the limit, 67108865 in all. truncate only sets the length, so the file is
    // made quickly and its content does not matter.
    ASSERT_EQ(runCommand("truncate -s " + std::to_string(64 * 1024 * 1024 + 1) + " " +
                         shellQuote(big.string()))
                  .status,
              0);
    // A header name with nothing after the colon tells curl to leave out the Expect header it may
    // add to large bodies, so the data goes out at once. The second form makes curl wait for
    // permission, which gives the service the chance to refuse first.
    for (const std::string expect : {"-H 'Expect:'", "-H 'Expect: 100-continue'"}) {
        SCOPED_TRACE(expect);
        // Empties the list so that requests()[0] is the request of this round, and the count of
        // one holds in the second round too.
        fake_->clearRecorder();
        const auto answer = curl(expect + " -u " + shellQuote(kApplication) + " --data-binary @" +
                                 shellQuote(big.string()) + " " + shellQuote(root()));
        EXPECT_EQ(answer.status, 413) << answer.errors;
        ASSERT_EQ(fake_->requests().size(), 1u);
        // The full size is reported in both rounds, also when the body was refused before it was
        // sent. The body itself is left out, so that a large upload does not stay in memory.
        EXPECT_EQ(fake_->requests()[0].bodySize, 64u * 1024 * 1024 + 1);
        EXPECT_TRUE(fake_->requests()[0].body.empty());
    }
}

// Covers what the fixture cannot: the program's options, the port file as a signal that it is
// ready, and its end on a signal. It needs its own temporary folder and talks to the process
// through the network and the file alone.
TEST(FakeServiceExecutable, WritesPortsAnswersAndEndsOnSigterm) {
    katest::TempDir dir;
    const auto portFile = dir / "ports.json";
    const std::string exe = KA_FAKE_SERVICE_EXE;
    std::vector<std::string> args = {exe, "--port-file", portFile.string(), "--seed", "demo"};
    // posix_spawn wants pointers to writable text, closed by a null pointer. They point into the
    // strings of args, so args must not change or go out of scope before the call has returned.
    std::vector<char*> argv;
    for (auto& arg : args)
        argv.push_back(arg.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Returns 0 or an error number, and does not report through errno. The child gets the
    // environment of the test.
    ASSERT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv.data(), environ), 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The program picks its ports itself, so the test has to wait until they are written down. The
    // steady clock is unaffected by changes of the system time, and the limit keeps the test from
    // waiting for ever.
    while (!std::filesystem::exists(portFile) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    ASSERT_TRUE(std::filesystem::exists(portFile));
    auto field = [&](const std::string& name) {
        auto result = runCommand("jq -r ." + name + " " + shellQuote(portFile.string()));
        // Removes the line break that jq adds. If there is nothing but line breaks, or no text at
        // all, the search gives npos, adding 1 wraps to 0, and the whole text is erased.
        result.output.erase(result.output.find_last_not_of('\n') + 1);
        return result.output;
    };
    const std::string http = field("http");
    EXPECT_TRUE(std::filesystem::exists(field("authority")));
    // The demo account logs in over HTTPS with the written authority.
    const auto demo =
        runCommand(kCurl + " -sS --cacert " + shellQuote(field("authority")) + " -u " +
                   shellQuote(std::string(kafake::kDemoEmail) + ":" + kafake::kDemoPassword) +
                   " https://127.0.0.1:" + field("https") +
                   "/karecognition/resources/myuser | jq -r .agbStatus");
    EXPECT_EQ(demo.output, "valid\n");
    // The control endpoint flips a switch; the service answers with it.
    const std::string control = "http://127.0.0.1:" + field("control");
    EXPECT_EQ(runCommand(kCurl + " -sS --data-binary '{\"global\":true,\"retryAfter\":3}' " +
                         control + "/control/maintenance | jq -r .ok")
                  .output,
              "true\n");
    // The body is thrown away and curl prints just the status. It adds no line break, so the
    // expected text has none, unlike the outputs of jq around it.
    EXPECT_EQ(runCommand(kCurl + " -s -o /dev/null -w '%{http_code}' http://127.0.0.1:" + http +
                         "/karecognition/resources")
                  .output,
              "503");
    const auto recorded =
        runCommand(kCurl + " -sS " + control + "/control/requests | jq -r '.[].headers[][1]'");
    EXPECT_NE(recorded.output.find("(masked)"), std::string::npos);
    EXPECT_EQ(recorded.output.find(base64(std::string(kafake::kDemoEmail) + ":")),
              std::string::npos);
    const auto codes = runCommand(kCurl + " -sS " + control + "/control/codes | jq -r length");
    EXPECT_EQ(codes.output, "0\n");

    const auto stopAt = std::chrono::steady_clock::now();
    ASSERT_EQ(::kill(pid, SIGTERM), 0);
    int status = 0;
    pid_t ended = 0;
    // With WNOHANG the call returns 0 while the child is still running, so the loop can give up
    // after five seconds. A blocking wait would hang the whole test run if the program ignored the
    // signal.
    while ((ended = ::waitpid(pid, &status, WNOHANG)) == 0 &&
           std::chrono::steady_clock::now() - stopAt < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto took = std::chrono::steady_clock::now() - stopAt;
    // Ends a child that did not react and collects it, so that no process is left behind. ended
    // stays 0, and the check below therefore still reports the failure.
    if (ended == 0) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &status, 0);
    }
    ASSERT_EQ(ended, pid);
    EXPECT_LT(took, std::chrono::seconds(1));
    // WIFEXITED is true when the process ended by itself. A program killed by the signal would
    // fail here, so this shows that SIGTERM is handled and leads to an orderly exit with 0.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_FALSE(std::filesystem::exists(field("authority"))); // its keys went with it
}

} // namespace
