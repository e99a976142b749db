// The service root and the account resources, one row per answer: each request reached through
// the links from the root, each failure caused by the state of the account (or of the service),
// never by a scripted answer.
#include "FakeServiceFixture.h"

#include <functional>

namespace {

using namespace fakesvc;

const std::string kFakeServiceRowsUser = "u@example.test:Row-pass-1";
// The same e-mail as the real user with another password, so the 401 it gets comes from the
// password and not from an unknown account.
const std::string kWrongPassword = "u@example.test:Not-the-pass-1";
// A second account that exists in each row. The row "credentials POST, e-mail taken" spells this
// address out in its body and gets its 409 only because the account is there; change both
// together.
const std::string kOther = "o@example.test";

// The login used for the whole row, from the root to the last step. It cannot change on the way,
// so a row cannot start as the application and go on as the user.
enum class Who { User, Application, WrongPassword };

/// One request on the way from the root: the href is a jq filter over the previous answer.
struct Step {
    // The filter must yield a path that begins with "/". Being a full jq expression, it can also
    // build a query: the bookings row appends "?page=1&pageSize=5..." to the link with jq's string
    // +.
    std::string href;
    // The defaults here and below let a plain GET be written as a single string in braces, as in
    // {"._links.quota.href"}.
    std::string method = "GET";
    // May hold {code:PURPOSE} placeholders. They are filled in just before the step is sent, so a
    // step can use a code that an earlier step of the same walk caused to be mailed.
    std::string body = {};
    /// The status a step on the way must get (0: any success).
    int status = 0;
};

// The rows fill this by position, so the order of the fields is part of the table's format: moving
// or inserting a field shifts the values of the rows. The last three have defaults, and a plain
// success row can stop after the status.
struct Row {
    // Printed through SCOPED_TRACE with a failure, so it should tell the row apart from its
    // neighbours.
    const char* what;
    /// The state of the account u@example.test before the request.
    std::function<void(kafake::Account&)> account;
    // The rows for registration, password loss and password validation use the application login.
    // "users, by a user" sends the same kind of request as the user and expects 401.
    Who who;
    /// From the root's answer (fetched with the row's principal) to the resource; the last step
    /// is the request of the row. Empty: the row's request is the root itself.
    std::vector<Step> walk;
    // The exact status of the row's last request, or of the root if the walk is empty. Steps
    // before the last are judged by Step::status instead.
    int status;
    /// "" for a success.
    std::string reason = {};
    /// A jq filter over the answer that must print true ("" for none).
    std::string members = {};
    /// Run before the row's request (after the walk up to it): service state, mailed codes.
    std::function<void(kafake::FakeService&)> before = {};
};

// For rows that want the account with its default values. The loop calls the function without a
// check, and an empty std::function would throw there, so a row without changes still needs this.
void none(kafake::Account&) {}

// Builds the account change for one state of the terms, so that a row can write
// terms(kafake::Terms::Missing) in its account column.
std::function<void(kafake::Account&)> terms(kafake::Terms value) {
    // Captured by copy because the closure outlives the parameter: it is stored in the row and
    // called later by the loop.
    return [value](kafake::Account& account) { account.terms = value; };
}

// The root answers such an account with 403 KAE01, but that refusal still carries the
// userVerification link, and this is where the verification rows start.
void unverified(kafake::Account& account) {
    account.verified = false;
}

// A complete address. It makes "advs POST" succeed where the same request without an address gets
// 409 KAE20, and it makes a second "addresses POST" a conflict.
void withAddress(kafake::Account& account) {
    account.address = kafake::Address{"Weg 1", "", "12345", "", "DE", "Berlin", ""};
}

// An account with one agreement, which the rows reach as advs[0].
void withAgreement(kafake::Account& account) {
    withAddress(account);
    // Only the first three fields are given. The status keeps its default, and the "advs" row
    // expects that to read as valid.
    account.agreements.push_back({"avv-1", "Interviews", "Adults"});
}

void withCancelledAgreement(kafake::Account& account) {
    withAgreement(account);
    // back() is safe to call only because withAgreement has just added an entry. The "already
    // cancelled" row relies on this status to get 409 KAE21 instead of a successful cancel.
    account.agreements.back().status = "cancelled";
}

// One voucher for each state that the voucher rows need. The key is the chargeCode sent in the
// request; "NONE" is left out on purpose of the rows, as the unknown code that gets KAE23.
void withVouchers(kafake::Account& account) {
    // The number is what the voucher adds to the balance: the quota row shows 600 at the start,
    // and the voucher row expects 600 + 60 = 660.
    account.vouchers["FRESH"] = {60};
    // The flags after the number are positional: the first marks a used voucher (KAE24), the
    // second one past its end (KAE22), the third one not yet valid (KAE25). Each entry sets just
    // one flag, so that one reason applies.
    account.vouchers["USED"] = {60, true};
    account.vouchers["PAST"] = {60, false, true};
    account.vouchers["FUTURE"] = {60, false, false, true};
}

void withMessages(kafake::Account& account) {
    // The order matters: the "messages" row compares the titles as ["Welcome", "News"], and
    // "message read" takes messages[0].
    account.messages = {{"m1", "Welcome", "Hello", "2024-05-01T14:30:00"},
                        {"m2", "News", "More", "2024-05-02T09:00:00"}};
}

// Chains two account changes into one, since a row has room for a single function. Used where a
// state needs two parts, such as vouchers together with a voucher limit of 0.
std::function<void(kafake::Account&)> both(std::function<void(kafake::Account&)> first,
                                           std::function<void(kafake::Account&)> second) {
    // Both functions are copied into the closure, as the parameters are gone by the time the loop
    // calls it. They run in the order given, so the second can override what the first has set.
    return [first, second](kafake::Account& account) {
        first(account);
        second(account);
    };
}

// The first step to the resources below the user. It needs a root answer that carries the myuser
// link, so the account must be verified and its terms valid at that moment.
const Step kMyuser{"._links.myuser.href"};

/// The walk to a resource linked by myuser, with the row's request at the end.
std::vector<Step> mine(const std::string& rel, const std::string& method = "GET",
                       const std::string& body = "") {
    // rel is pasted into a jq path, so it must be a plain name: mine("quota") gives the steps
    // "._links.myuser.href" and "._links.quota.href". A link nested deeper needs a walk written
    // out in the row.
    return {kMyuser, {"._links." + rel + ".href", method, body}};
}

std::string codeBody(const std::string& code) {
    // The code goes in without JSON escaping. This lets a placeholder pass through:
    // codeBody("{code:cancellation}") holds that mark as the value of securityCode until filled()
    // puts the mailed code in its place.
    return R"({"securityCode":")" + code + R"(","expired":false,"length":6})";
}

/// Placeholders in a body: {code:PURPOSE} is the last code mailed to u@example.test for it.
std::string filled(std::string body, const kafake::FakeService& fake) {
    // These names are both the text of the marks and the purposes asked of the fake, so a new
    // purpose has to be added here. A mark with a name not in this list is sent to the service as
    // it stands.
    for (const char* purpose :
         {"verification", "passwordReset", "credentialChange", "cancellation"}) {
        const std::string mark = std::string("{code:") + purpose + "}";
        // lastCode is asked only when the mark is present, so bodies without a placeholder pass
        // through unchanged even if no code was mailed. One occurrence of each mark is replaced.
        if (const auto at = body.find(mark); at != std::string::npos)
            body.replace(at, mark.size(), fake.lastCode("u@example.test", purpose));
    }
    return body;
}

// One test runs the whole table. Each row starts from a reset service and its own accounts, so
// rows do not depend on their order. A failed ASSERT in the walk ends the test with the remaining
// rows not run, while a failed EXPECT at the end of a row lets the next one go on.
TEST_F(FakeServiceTest, EveryRowOfTheRootAndAccountResources) {
    // Starts directly at the root's answer, without kMyuser: for an unverified account the root is
    // a 403, and its links offer the verification.
    const Step verification{"._links.userVerification.href", "POST"};
    // Must follow kMyuser, where the credentials link is found. As a step on the way it may answer
    // 202 (code mailed), since a status below 300 counts as success there.
    const Step credentialChange{"._links.credentials.href", "POST",
                                R"({"email":"","password":"Changed-pass-2"})"};
    const Step cancellation{"._links.cancellation.href", "POST"};
    // The body names the account because the request is made with the application login, which
    // does not tell whose password is lost.
    const Step loss{"._links.passwordLoss.href", "POST",
                    R"({"email":"u@example.test","password":"Reset-pass-2"})"};
    // Runs after the step that mailed the code and before the row's body is filled in. The row
    // therefore sends the right code, only too late, and expects 408 KAE17 rather than the 403
    // KAE16 of a wrong code.
    const auto expire = [](kafake::FakeService& fake) { fake.expireCodes("u@example.test"); };
    // Used with an empty walk, so it takes effect before the root is fetched and the root itself
    // answers 503.
    const auto maintenance = [](kafake::FakeService& fake) {
        fake.setMaintenance({true, false, false, 7});
    };
    // Without a template, the same account state leads to two answers: 503 KAE04 when an agreement
    // is concluded, 404 KAE00 when the template is fetched.
    const auto noTemplate = [](kafake::Account& account) { account.agreementTemplate.clear(); };
    // Seven characters with a letter at the end, while the mailed codes have length 6, so it can
    // never match a real code by chance.
    const std::string wrongCode = codeBody("000000x");
    // Each entry reads: name, account state, login, walk, status, reason, filter over the answer,
    // late change. The late change comes last, so a row that needs one without a filter writes ""
    // in between.
    const std::vector<Row> rows = {
        // The root, and the login states that refuse it.
        {"root",
         none,
         Who::Application,
         {},
         200,
         "",
         "._links | has(\"myuser\") and has(\"aidialogStatus\") and has(\"validatePassword\")"},
        {"root, wrong password", none, Who::WrongPassword, {}, 401, "KAE05"},
        {"root, unverified",
         unverified,
         Who::User,
         {},
         403,
         "KAE01",
         "._links | has(\"userVerification\")"},
        {"root, terms missing",
         terms(kafake::Terms::Missing),
         Who::User,
         {},
         403,
         "KAE02",
         "._links | has(\"validAgb\") and has(\"agb\")"},
        {"root, terms outdated",
         terms(kafake::Terms::Outdated),
         Who::User,
         {},
         403,
         "KAE15",
         "._links | has(\"validAgb\") and has(\"agb\")"},
        {"root, maintenance", none, Who::User, {}, 503, "KAS01", "", maintenance},
        // Verification and terms, from the refusal's links.
        {"userVerification",
         unverified,
         Who::User,
         {verification},
         200,
         "",
         ".verificationPending and .codeLength == 6 and (._links | has(\"verificationCode\"))"},
        {"verificationCode",
         unverified,
         Who::User,
         {verification, {"._links.verificationCode.href", "POST", codeBody("{code:verification}")}},
         200,
         "",
         ".verificationPending == false"},
        {"verificationCode, wrong",
         unverified,
         Who::User,
         {verification, {"._links.verificationCode.href", "POST", wrongCode}},
         403,
         "KAE16"},
        {"verificationCode, expired",
         unverified,
         Who::User,
         {verification, {"._links.verificationCode.href", "POST", codeBody("{code:verification}")}},
         408,
         "KAE17",
         "",
         expire},
        {"validAgb",
         terms(kafake::Terms::Outdated),
         Who::User,
         {{"._links.validAgb.href"}},
         200,
         "",
         ".html | startswith(\"<p>\")"},
        {"agb",
         terms(kafake::Terms::Missing),
         Who::User,
         {{"._links.agb.href", "PUT"}},
         200,
         "",
         ".agbStatus == \"valid\""},
        // myuser.
        {"myuser",
         none,
         Who::User,
         {kMyuser},
         200,
         "",
         "[.firstName, .lastName, .locale, .agbStatus] == [\"Erika\", \"Muster\", \"de\", "
         "\"valid\"] and .verificationPending == false and (._links | has(\"jobs\") and "
         "has(\"defaultOpts\") and has(\"agb\"))"},
        {"myuser PUT",
         none,
         Who::User,
         {kMyuser,
          {"._links.self.href", "PUT", R"({"firstName":"Anna","lastName":"Ost","locale":"en"})"}},
         200,
         "",
         ".firstName == \"Anna\" and .locale == \"en\""},
        {"myuser PATCH",
         none,
         Who::User,
         {kMyuser, {"._links.self.href", "PATCH", R"({"locale":"en"})"}},
         200,
         "",
         ".locale == \"en\" and .firstName == \"Erika\""},
        {"myuser PUT, wrong shape",
         none,
         Who::User,
         {kMyuser, {"._links.self.href", "PUT", R"({"firstName":7})"}},
         400,
         "KAE00"},
        // Application-account rows.
        {"users",
         none,
         Who::Application,
         {{"._links.users.href", "POST",
           R"({"email":"new@example.test","password":"New-pass-1"})"}},
         201,
         "",
         ""},
        {"users, e-mail taken",
         none,
         Who::Application,
         {{"._links.users.href", "POST", R"({"email":"u@example.test","password":"New-pass-1"})"}},
         409,
         "KAE30"},
        {"users, weak password",
         none,
         Who::Application,
         {{"._links.users.href", "POST", R"({"email":"new@example.test","password":"weak"})"}},
         400,
         "KAE13",
         ".detail | contains(\",\")"},
        {"users, by a user",
         none,
         Who::User,
         {{"._links.users.href", "POST",
           R"({"email":"new@example.test","password":"New-pass-1"})"}},
         401,
         "KAE05"},
        {"passwordLoss",
         none,
         Who::Application,
         {loss},
         200,
         "",
         ".passwordUpdatePending and .passwordCodeLength == 6 and (._links | "
         "has(\"securityCode\"))"},
        {"passwordLoss, weak password",
         none,
         Who::Application,
         {{"._links.passwordLoss.href", "POST", R"({"email":"u@example.test","password":"weak"})"}},
         400,
         "KAE13"},
        {"passwordLoss, unknown account",
         none,
         Who::Application,
         {{"._links.passwordLoss.href", "POST",
           R"({"email":"nobody@example.test","password":"Reset-pass-2"})"}},
         404,
         "KAE00"},
        {"passwordLoss securityCode",
         none,
         Who::Application,
         {loss,
          {"._links.securityCode.href", "POST",
           R"({"email":"u@example.test","securityCode":"{code:passwordReset}"})"}},
         200,
         "",
         ""},
        {"passwordLoss securityCode, wrong",
         none,
         Who::Application,
         {loss,
          {"._links.securityCode.href", "POST",
           R"({"email":"u@example.test","securityCode":"000000x"})"}},
         403,
         "KAE16"},
        {"passwordLoss securityCode, expired",
         none,
         Who::Application,
         {loss,
          {"._links.securityCode.href", "POST",
           R"({"email":"u@example.test","securityCode":"{code:passwordReset}"})"}},
         408,
         "KAE17",
         "",
         expire},
        {"validatePassword",
         none,
         Who::Application,
         {{"._links.validatePassword.href", "POST", R"({"password":"weak"})"}},
         200,
         "",
         ".validPW == false and (.passwordRules | length) == 4 and (.passwordHints | length) > 0"},
        // The resources below myuser.
        {"messages", withMessages, Who::User, mine("messages"), 200, "",
         "._embedded.messages | map(.title) == [\"Welcome\", \"News\"]"},
        {"message read",
         withMessages,
         Who::User,
         {kMyuser,
          {"._links.messages.href"},
          {"._embedded.messages[0]._links.self.href", "PUT", R"({"read":true})"}},
         200,
         "",
         ""},
        {"defaultOpts", none, Who::User, mine("defaultOpts"), 200, "",
         ".tsPattern == \"#HH:MM:ss-m#\" and .pauseThresholdSeconds == 1000"},
        {"defaultOpts PUT", none, Who::User,
         mine("defaultOpts", "PUT",
              R"({"tsPattern":"#H:MM:SS#","tsPlacement":"END_OF_PARAGRAPH","pauseType":"FIX",)"
              R"("pauseThresholdSeconds":3})"),
         200, "", ".pauseThresholdSeconds == 3"},
        {"models",
         none,
         Who::User,
         {{"._links.i18n.href"}, {"._links.models.href"}},
         200,
         "",
         "._embedded.models[0] == {\"locale\":\"de_DE\",\"language\":\"Deutsch\","
         "\"modelCategory\":\"PRIMARY\",\"enabled\":true}"},
        {"quota", none, Who::User, mine("quota"), 200, "",
         "[.absoluteBalance, .balance, .pending, .totalUsage] == [600, 600, 0, 0] and "
         "(.balanceTxt | length) > 0 and (._links | has(\"voucher\"))"},
        {"voucher",
         withVouchers,
         Who::User,
         {kMyuser,
          {"._links.quota.href"},
          {"._links.voucher.href", "POST", R"({"chargeCode":"FRESH"})"}},
         200,
         "",
         ".balance == 660"},
        {"voucher, past its end",
         withVouchers,
         Who::User,
         {kMyuser,
          {"._links.quota.href"},
          {"._links.voucher.href", "POST", R"({"chargeCode":"PAST"})"}},
         400,
         "KAE22"},
        {"voucher, unknown",
         withVouchers,
         Who::User,
         {kMyuser,
          {"._links.quota.href"},
          {"._links.voucher.href", "POST", R"({"chargeCode":"NONE"})"}},
         400,
         "KAE23"},
        {"voucher, used",
         withVouchers,
         Who::User,
         {kMyuser,
          {"._links.quota.href"},
          {"._links.voucher.href", "POST", R"({"chargeCode":"USED"})"}},
         400,
         "KAE24"},
        {"voucher, not yet valid",
         withVouchers,
         Who::User,
         {kMyuser,
          {"._links.quota.href"},
          {"._links.voucher.href", "POST", R"({"chargeCode":"FUTURE"})"}},
         400,
         "KAE25"},
        {"voucher, limit reached",
         both(withVouchers, [](kafake::Account& account) { account.vouchersLeft = 0; }),
         Who::User,
         {kMyuser,
          {"._links.quota.href"},
          {"._links.voucher.href", "POST", R"({"chargeCode":"FRESH"})"}},
         400,
         "KAE26"},
        {"voucher, terms outdated",
         withVouchers,
         Who::User,
         {kMyuser,
          {"._links.quota.href"},
          {"._links.voucher.href", "POST", R"({"chargeCode":"FRESH"})"}},
         409,
         "KAE15",
         "",
         [](kafake::FakeService& fake) {
             // A copy of the account as the walk has left it, vouchers included. The terms cannot
             // be outdated from the start, because the root would then refuse with 403 KAE15 and
             // the walk would never reach the voucher link. Changed this late, the voucher request
             // itself meets them and answers 409.
             auto account = *fake.account("u@example.test");
             account.terms = kafake::Terms::Outdated;
             // The change was made on the copy, so it has to be handed back to the service under
             // the same e-mail.
             fake.addAccount(account);
         }},
        {"bookings",
         none,
         Who::User,
         {kMyuser,
          {"._links.bookings.href + \"?page=1&pageSize=5&sortField=bookingDate&sortOrder=ASC\""}},
         200,
         "",
         "._pageInfo.bookings | .totalSize == 0 and .hasNext == false and .configuredPageSize == "
         "5"},
        {"addresses, none", none, Who::User, mine("addresses"), 404, "KAE00"},
        {"addresses", withAddress, Who::User, mine("addresses"), 200, "",
         "._embedded.addresses[0].city == \"Berlin\""},
        {"addresses POST", none, Who::User,
         mine("addresses", "POST",
              R"({"street1":"Weg 2","street2":"","zipCode":"1","state":"","country":"DE",)"
              R"("city":"Bonn","organization":""})"),
         201, "", ".city == \"Bonn\""},
        {"addresses POST, one exists", withAddress, Who::User,
         mine("addresses", "POST",
              R"({"street1":"Weg 2","street2":"","zipCode":"1","state":"","country":"DE",)"
              R"("city":"Bonn","organization":""})"),
         409, "KAE00"},
        {"addresses POST, invalid", none, Who::User,
         mine("addresses", "POST",
              R"({"street1":"","street2":"","zipCode":"1","state":"","country":"DE",)"
              R"("city":"Bonn","organization":""})"),
         400, "KAE19"},
        {"address PUT",
         withAddress,
         Who::User,
         {kMyuser,
          {"._links.addresses.href"},
          {"._embedded.addresses[0]._links.self.href", "PUT",
           R"({"street1":"Weg 3","street2":"","zipCode":"1","state":"","country":"DE",)"
           R"("city":"Köln","organization":""})"}},
         200,
         "",
         ".city == \"Köln\""},
        {"address PUT, invalid",
         withAddress,
         Who::User,
         {kMyuser,
          {"._links.addresses.href"},
          {"._embedded.addresses[0]._links.self.href", "PUT", R"({"street1":"Weg 3"})"}},
         400,
         "KAE19"},
        {"advs", withAgreement, Who::User, mine("advs"), 200, "",
         ".advStatus == \"valid\" and (._embedded.advs[0] | keys | length) == 22 and "
         "(._embedded.advs[0]._links | has(\"cancel\") and has(\"resend\"))"},
        {"advs POST", withAddress, Who::User,
         mine("advs", "POST", R"({"dataNature":"Interviews","dataSubjects":"Adults"})"), 201, "",
         ".status == \"valid\""},
        {"advs POST, address incomplete", none, Who::User,
         mine("advs", "POST", R"({"dataNature":"Interviews","dataSubjects":"Adults"})"), 409,
         "KAE20"},
        {"advs POST, no template", both(withAddress, noTemplate), Who::User,
         mine("advs", "POST", R"({"dataNature":"Interviews","dataSubjects":"Adults"})"), 503,
         "KAE04"},
        {"agreement",
         withAgreement,
         Who::User,
         {kMyuser, {"._links.advs.href"}, {"._embedded.advs[0]._links.self.href"}},
         200,
         "",
         ".html | startswith(\"<p>\")"},
        {"agreement cancel",
         withAgreement,
         Who::User,
         {kMyuser, {"._links.advs.href"}, {"._embedded.advs[0]._links.cancel.href", "POST"}},
         200,
         "",
         ".status == \"cancelled\""},
        {"agreement cancel, already cancelled",
         withCancelledAgreement,
         Who::User,
         {kMyuser, {"._links.advs.href"}, {"._embedded.advs[0]._links.cancel.href", "POST"}},
         409,
         "KAE21"},
        {"agreement cancel, with a body",
         withAgreement,
         Who::User,
         {kMyuser, {"._links.advs.href"}, {"._embedded.advs[0]._links.cancel.href", "POST", "{}"}},
         400,
         "KAE00"},
        {"agreement resend",
         withAgreement,
         Who::User,
         {kMyuser, {"._links.advs.href"}, {"._embedded.advs[0]._links.resend.href", "POST"}},
         200,
         "",
         ""},
        {"valid agreement template",
         none,
         Who::User,
         {{"._links.documents.href"}, {"._links.advs.href"}, {"._links.valid.href"}},
         200,
         "",
         ".html | startswith(\"<p>\")"},
        {"valid agreement template, none",
         noTemplate,
         Who::User,
         {{"._links.documents.href"}, {"._links.advs.href"}, {"._links.valid.href"}},
         404,
         "KAE00"},
        // Credentials and cancellation.
        {"credentials", none, Who::User, mine("credentials"), 200, "",
         ".email == \"u@example.test\" and .keyringKey == \"u@example.test\" and "
         ".emailUpdatePending == false and .passwordUpdatePending == false and (._links | "
         "has(\"securityCode\"))"},
        {"credentials POST, code mailed",
         none,
         Who::User,
         {kMyuser, credentialChange},
         202,
         "",
         "._embedded.securityCode == {\"expired\":false,\"length\":6} and .passwordUpdatePending"},
        {"credentials POST, at once",
         [](kafake::Account& account) { account.credentialChangeNeedsCode = false; },
         Who::User,
         {kMyuser, credentialChange},
         200,
         "",
         ".passwordUpdatePending == false"},
        {"credentials POST, weak password", none, Who::User,
         mine("credentials", "POST", R"({"email":"","password":"weak"})"), 400, "KAE13"},
        {"credentials POST, e-mail taken", none, Who::User,
         mine("credentials", "POST", R"({"email":"o@example.test","password":""})"), 409, "KAE30"},
        {"credentials POST, too many requests",
         [](kafake::Account& account) { account.credentialRequestsLeft = 0; },
         Who::User,
         {kMyuser, credentialChange},
         429,
         "KAE00"},
        {"credentials securityCode",
         none,
         Who::User,
         {kMyuser,
          credentialChange,
          {"._links.securityCode.href", "POST", codeBody("{code:credentialChange}")}},
         200,
         "",
         ".passwordUpdatePending == false"},
        {"credentials securityCode, wrong shape",
         none,
         Who::User,
         {kMyuser, credentialChange, {"._links.securityCode.href", "POST", R"({"code":1})"}},
         400,
         "KAE00"},
        {"credentials securityCode, wrong",
         none,
         Who::User,
         {kMyuser, credentialChange, {"._links.securityCode.href", "POST", wrongCode}},
         403,
         "KAE16"},
        {"credentials securityCode, expired",
         none,
         Who::User,
         {kMyuser,
          credentialChange,
          {"._links.securityCode.href", "POST", codeBody("{code:credentialChange}")}},
         408,
         "KAE17",
         "",
         expire},
        {"credentials securityCode, none pending",
         none,
         Who::User,
         {kMyuser,
          {"._links.credentials.href"},
          {"._links.securityCode.href", "POST", codeBody("123456")}},
         409,
         "KAE00"},
        {"credentials securityCode, after three wrong codes",
         none,
         Who::User,
         {kMyuser,
          credentialChange,
          {"._links.securityCode.href", "POST", wrongCode, 403},
          {"._links.self.href", "POST", wrongCode, 403},
          {"._links.self.href", "POST", wrongCode, 403},
          {"._links.self.href", "POST", codeBody("{code:credentialChange}")}},
         429,
         "KAE00"},
        {"cancellation, none pending", none, Who::User, mine("cancellation"), 404, "KAE00"},
        {"cancellation",
         none,
         Who::User,
         {kMyuser, cancellation, {"._links.self.href"}},
         200,
         "",
         "._links | has(\"securityCode\")"},
        {"cancellation POST",
         none,
         Who::User,
         {kMyuser, cancellation},
         200,
         "",
         "._embedded.securityCode == {\"expired\":false,\"length\":6}"},
        {"cancellation securityCode",
         none,
         Who::User,
         {kMyuser,
          cancellation,
          {"._links.securityCode.href", "POST", codeBody("{code:cancellation}")}},
         200,
         "",
         ""},
        {"cancellation securityCode, wrong",
         none,
         Who::User,
         {kMyuser, cancellation, {"._links.securityCode.href", "POST", wrongCode}},
         403,
         "KAE16"},
        {"cancellation securityCode, expired",
         none,
         Who::User,
         {kMyuser,
          cancellation,
          {"._links.securityCode.href", "POST", codeBody("{code:cancellation}")}},
         408,
         "KAE17",
         "",
         expire},
        {"cancellation securityCode, wrong shape",
         none,
         Who::User,
         {kMyuser, cancellation, {"._links.securityCode.href", "POST", "[]"}},
         400,
         "KAE00"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Without this, the accounts, mailed codes or maintenance of one row would reach the next;
        // after the maintenance row, for example, the root would go on answering 503.
        fake_->reset();
        kafake::Account account;
        account.email = "u@example.test";
        account.password = "Row-pass-1";
        // Called after the login data are set and before the account is added, so the row's
        // function sees a complete default account and the service gets the finished state.
        row.account(account);
        fake_->addAccount(account);
        kafake::Account other;
        other.email = kOther;
        other.password = "Other-pass-1";
        fake_->addAccount(other);
        const std::string principal = row.who == Who::Application     ? kApplication
                                      : row.who == Who::WrongPassword ? kWrongPassword
                                                                      : kFakeServiceRowsUser;
        // With an empty walk the loop below does not run, so the late change has to happen here,
        // ahead of the root request that is the row's own.
        if (row.walk.empty() && row.before)
            row.before(*fake_);
        // The status is not checked here, because some walks start from a refusal: "agb" follows a
        // link in a 403 answer. If the links needed are missing, the first step fails instead.
        CurlResult answer = get(root(), principal);
        for (std::size_t i = 0; i < row.walk.size(); ++i) {
            const Step& step = row.walk[i];
            // Evaluated against the latest answer, so it must come before the next request is
            // sent.
            const std::string href = jq(step.href);
            // rfind with position 0 tests for a prefix: "/a" gives 0, while the "null" that jq
            // prints for a missing link gives npos. This stops the walk with the answer that
            // lacked the link.
            ASSERT_EQ(href.rfind("/", 0), 0u) << "step " << i + 1 << ": " << answer.body;
            const bool last = i + 1 == row.walk.size();
            // The link has already been read from the previous answer, so the change affects the
            // row's request but not the way to it.
            if (last && row.before)
                row.before(*fake_);
            // The body is filled after the late change and with the codes mailed so far. In the
            // row with three wrong codes, the fourth request thus sends the correct code and still
            // has to get 429.
            answer = send(step.method, absolute(href), principal, filled(step.body, *fake_));
            if (!last) {
                // With status 0 a 202 passes and a 403 fails; with status 403, as in the
                // wrong-code steps, only a 403 passes. The last step is left out, since its result
                // is compared with the row below.
                const bool expected =
                    step.status ? answer.status == step.status : answer.status < 300;
                ASSERT_TRUE(expected) << "step " << i + 1 << " (" << href << ") answered "
                                      << answer.status << " " << answer.body;
            }
        }
        EXPECT_EQ(answer.status, row.status) << answer.body;
        // The jq operator // supplies "" when the answer has no reason, which equals the default
        // of Row::reason. Success rows are thus also checked for not carrying a reason.
        EXPECT_EQ(jq(".reason // \"\""), row.reason);
        if (!row.members.empty()) {
            // The filter has to end in a boolean, since the printed text is compared with "true".
            // A filter that yields a value such as "Berlin" would fail even if the value is right.
            EXPECT_EQ(jq(row.members), "true") << answer.body;
        }
    }
}

} // namespace
