// The account caches of the service client with their background refreshes, and the account
// operations, against the in-process fake.

#include "services/ryn/RynClient.h"

#include "services/Credentials.h"
#include "services/KaRestClient.h"

#include "RynClientFixture.h"
#include "RynTestSupport.h"
#include "common/event_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

using rynt::errorBody;
using rynt::kUserEmail;
using rynt::kUserPassword;

constexpr const char* kRynClientAccountNewPassword = "ryn-Changed-2!";
constexpr const char* kNewEmail = "renamed@fake-service.test";
constexpr const char* kRynClientAccountRegisteredEmail = "new@fake-service.test";
constexpr const char* kRynClientAccountRegisteredPassword = "ryn-Register-3!";

// Wraps the typed text as it is, so a test can pass a wrong code as easily as the one the fake
// mailed.
SecurityCode code(const std::string& text) {
    SecurityCode made;
    made.securityCode = text;
    return made;
}

// Fills the fields that the fake wants for a complete address; an empty street gives one that it
// refuses, which the save test uses.
AddressDto address(const std::string& street) {
    AddressDto made;
    made.street1 = street;
    made.zipCode = "12345";
    made.city = "Musterstadt";
    made.country = "DE";
    return made;
}

// Adds readers of the event log to the client fixture. The log collects events in order of
// delivery, in `seen` by name and in `delivered` with their errors, and delivery needs the event
// loop to be pumped; tests therefore wait for an event, or pump, before they read the log.
class RynClientAccountTest : public rynt::RynClientTest {
protected:
    void SetUp() override {
        RynClientTest::SetUp();
        // Registration and password reset run without a logged-in user, so the application's
        // account has to be in place before any login.
        provider_.setClientCredentials(
            Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
    }

    /// How often the event was delivered.
    std::size_t count(RynEvent value) const {
        return static_cast<std::size_t>(std::count(log_->seen.begin(), log_->seen.end(), value));
    }
    /// Where the event was first delivered in the log; the log's size when never.
    std::size_t indexOf(RynEvent value) const {
        return static_cast<std::size_t>(std::find(log_->seen.begin(), log_->seen.end(), value) -
                                        log_->seen.begin());
    }
    /// The errors the first delivery of the error event carried.
    std::vector<KaRestError> deliveredErrors(RynEvent value) const {
        // Returns at the first match. A test that expects the same event twice has to call
        // resetLog() in between, or it reads the older errors again.
        for (const auto& [event, errors] : log_->delivered)
            if (event == value)
                return errors;
        return {};
    }
    /// Waits for the error event and checks the status and reason of its one error.
    void expectRecorded(RynEvent value, int status, const std::u16string& reason) {
        // A failed ASSERT leaves only this helper; the calling test goes on with its next line.
        ASSERT_TRUE(log_->waitFor(value)) << enumName(value);
        const auto errors = deliveredErrors(value);
        ASSERT_EQ(errors.size(), 1U) << enumName(value);
        EXPECT_EQ(errors[0].getStatusCode(), status) << enumName(value);
        EXPECT_EQ(errors[0].getReasonStr(), reason) << enumName(value);
    }
    void resetLog() {
        // Delivers what is still queued before clearing; otherwise an event of the previous step
        // would turn up in the log of the next one.
        katest::pumpPending();
        log_->seen.clear();
        log_->delivered.clear();
    }
};

// Caches and refreshes ----------------------------------------------------------------------

TEST_F(RynClientAccountTest, QuotaChangesAreTheFirstReadAndChangedNumbers) {
    // All numbers are zero, the same as in a cache that was never filled. The event after the
    // login therefore comes from the first read itself, not from a difference in the numbers.
    account([](kafake::Account& a) { a.quota = kafake::Quota{0, 0, 0, 0, "", "", "", ""}; });
    loginFully();
    EXPECT_EQ(count(RynEvent::QUOTA_CHANGED), 1U);
    EXPECT_TRUE(client_->hasQuotaLoaded());
    EXPECT_EQ(client_->getQuota().balance, 0);

    // A changed text alone raises nothing, yet it is stored.
    account([](kafake::Account& a) { a.quota.balanceTxt = "0 minutes"; });
    resetLog();
    const auto rest = client_->createClient();
    const std::int64_t before = client_->getLastQuotaRefresh();
    // Returns true although no event follows, so the result does not report a change.
    // refreshAvvs() and refreshUserAddress() differ: the next test expects false from them for an
    // unchanged read.
    EXPECT_TRUE(client_->refreshQuota(rest));
    katest::pumpPending();
    EXPECT_EQ(count(RynEvent::QUOTA_CHANGED), 0U);
    EXPECT_EQ(client_->getQuota().balanceTxt, "0 minutes");
    // Not strictly greater, because two reads may fall on the same tick of the clock.
    EXPECT_GE(client_->getLastQuotaRefresh(), before);

    // From 0 to 30: a changed number, unlike the changed text above, raises the event.
    account([](kafake::Account& a) { a.quota.balance = 30; });
    EXPECT_TRUE(client_->refreshQuota(rest));
    EXPECT_TRUE(log_->waitFor(RynEvent::QUOTA_CHANGED));
    EXPECT_EQ(client_->getQuota().balance, 30);

    // Loaded: a page's request starts nothing.
    fake_->clearRecorder();
    // The request variant reads only when nothing is loaded yet, whereas refreshQuotaAsync() reads
    // in any case.
    client_->requestQuotaAsync();
    // Waits for a worker that might have been started after all, so that the empty record is
    // conclusive. Each join is paired with a reopen, so that later steps can start workers again.
    client_->joinWorkerThreads();
    client_->reopenWorkerThreads();
    EXPECT_TRUE(requestsOf("quota").empty());
}

TEST_F(RynClientAccountTest, NoAddressIsALoadedEmptyCacheAndAgreementsChangeOnce) {
    loginFully();
    // Loaded and present are two states: here the read succeeded and found no address, which is
    // neither an error nor a cache still waiting for its first read.
    EXPECT_TRUE(client_->hasUserAddressLoaded());
    EXPECT_FALSE(client_->getUserAddress().has_value());
    EXPECT_FALSE(log_->has(RynEvent::USER_ADDRESS_FAILED));
    EXPECT_FALSE(log_->has(RynEvent::KAREC_ERROR));

    EXPECT_TRUE(client_->hasAvvsLoaded());
    EXPECT_FALSE(client_->getValidAvvHtml().empty());
    EXPECT_EQ(count(RynEvent::USER_AVVS_CHANGED), 1U);
    // Read again unchanged: no change.
    EXPECT_FALSE(client_->refreshAvvs(client_->createClient()));
    EXPECT_FALSE(client_->refreshUserAddress(client_->createClient()));

    // An address answer equal in its fields but with other links is no change.
    AddressDto linked = address("Weg 1");
    linked.setLinkMap({{"self", "http://elsewhere/1"}});
    EXPECT_TRUE(client_->setUserAddress(address("Weg 1"), true));
    EXPECT_FALSE(client_->setUserAddress(linked, true));
    // The links of the second answer were stored although the call reported no change.
    EXPECT_EQ(client_->getUserAddress()->getLinkMap().count("self"), 1U);
    // Sets the cache back to empty and not loaded. The value differs from "Weg 1", so this counts
    // as a change.
    EXPECT_TRUE(client_->setUserAddress(std::nullopt, false));

    // A failed read records USER_ADDRESS_FAILED and leaves the cache not loaded; no logout.
    fault("addresses", 500, errorBody("KAE00"));
    resetLog();
    // A failed read in the background reaches the user as an event only; the call itself returns
    // nothing to check.
    client_->refreshUserAddressAsync();
    expectRecorded(RynEvent::USER_ADDRESS_FAILED, 500, u"KAE00");
    client_->joinWorkerThreads();
    client_->reopenWorkerThreads();
    EXPECT_FALSE(client_->hasUserAddressLoaded());
    EXPECT_TRUE(client_->isLoggedIn());
}

TEST_F(RynClientAccountTest, RefreshesStartedWhileOneRunsSendOneRequest) {
    loginFully();
    fake_->clearRecorder();
    kafake::FaultRule slow;
    slow.route = "quota";
    // Keeps the first read open long enough for the two further calls to find it running.
    slow.fault.delay = std::chrono::milliseconds(300);
    fake_->addFault(slow);
    const std::int64_t before = client_->getLastQuotaRefresh();
    client_->refreshQuotaAsync();
    client_->refreshQuotaAsync();
    client_->refreshQuotaAsync();
    // The time of the last refresh changes when the read has finished. Pumping while waiting lets
    // events be delivered meanwhile, and the limit of 10 s ends a wait that would never succeed.
    ASSERT_TRUE(katest::pumpUntil([&] { return client_->getLastQuotaRefresh() != before; }, 10000));
    client_->joinWorkerThreads();
    client_->reopenWorkerThreads();
    // The second and third call were dropped, not queued: after the join there is still one
    // request.
    EXPECT_EQ(requestsOf("quota").size(), 1U);

    // Finished: the next refresh runs again.
    fake_->clearFaults();
    // Shows that the mark for a running refresh is taken back at its end; if it stayed, this call
    // would send nothing and the count would remain 1.
    client_->refreshQuotaAsync();
    client_->joinWorkerThreads();
    client_->reopenWorkerThreads();
    EXPECT_EQ(requestsOf("quota").size(), 2U);
}

TEST_F(RynClientAccountTest, LogoutDuringADelayedRefreshRaisesNoChangeAfterIt) {
    loginFully();
    // Changes the address after the login, so that a refresh which did complete would have a
    // change to report.
    account([](kafake::Account& a) {
        a.address = kafake::Address{"Weg 2", "", "12345", "", "DE", "Musterstadt", ""};
    });
    // Slows all three reads by the same 2 s, so that the logout meets each of them unfinished.
    for (const char* route : {"addresses", "advs", "quota"}) {
        kafake::FaultRule slow;
        slow.route = route;
        slow.fault.delay = std::chrono::milliseconds(2000);
        fake_->addFault(slow);
    }
    fake_->clearRecorder();
    resetLog();
    client_->refreshUserAddressAsync();
    client_->refreshAvvsAsync();
    client_->refreshQuotaAsync();
    // The workers' probes are answered; their reads wait.
    ASSERT_TRUE(katest::pumpUntil([&] { return requestsOf("root").size() >= 3; }, 10000));
    const auto started = std::chrono::steady_clock::now();
    client_->logout();
    // The limit of 1.5 s lies below the delay of 2 s: a logout that waited for the slow answers
    // would exceed it.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(1500));
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    // Pumps once more, so that an event raised late by a worker is in the log before the loop
    // looks for it.
    katest::pumpPending();
    const auto out = indexOf(RynEvent::LOGGED_OUT);
    // Starts one past the logout: whatever follows it would show the user data of a session that
    // has ended.
    for (std::size_t i = out + 1; i < log_->seen.size(); ++i)
        ADD_FAILURE() << "after LOGGED_OUT: " << enumName(log_->seen[i]);
    for (RynEvent change :
         {RynEvent::USER_ADDRESS_CHANGED, RynEvent::USER_AVVS_CHANGED, RynEvent::QUOTA_CHANGED})
        EXPECT_EQ(count(change), 0U) << enumName(change);
    // The logout resets the loaded marks as well; an empty cache still marked as loaded would read
    // as "this account has no address".
    EXPECT_FALSE(client_->hasUserAddressLoaded());
    EXPECT_FALSE(client_->hasAvvsLoaded());
    EXPECT_FALSE(client_->hasQuotaLoaded());
    EXPECT_FALSE(client_->getUserAddress().has_value());
}

// What one account's login brought is gone at its logout and never shown for the next account:
// per cache, what it holds after A's login, after the logout and after B's login.
TEST_F(RynClientAccountTest, EveryAccountCacheBelongsToOneLogin) {
    const std::string otherEmail = "second@fake-service.test";
    const std::string otherPassword = "ryn-Second-4!";
    // Each value set here differs from the second account's, so a leftover of either account is
    // visible in the texts compared below.
    account([](kafake::Account& a) {
        a.quota.balance = 111;
        a.address = kafake::Address{"Weg A", "", "12345", "", "DE", "Musterstadt", ""};
        a.models = {{"de_DE", "Deutsch", "PRIMARY", true}};
        kafake::Agreement agreement;
        agreement.technicalId = "adv-A";
        a.agreements = {agreement};
    });
    kafake::Account other;
    other.email = otherEmail;
    other.password = otherPassword;
    other.quota.balance = 222;
    other.address = kafake::Address{"Weg B", "", "54321", "", "DE", "Anderstadt", ""};
    other.models = {{"fr_FR", "Francais", "PRIMARY", true}};
    // Only the second account gets messages of its own; the first keeps those the fake gives it,
    // Welcome, Notice and Tip.
    other.messages = {{"b1", "For B", "Only B's", "2024-06-01T10:00:00"}};
    kafake::Agreement agreement;
    agreement.technicalId = "adv-B";
    other.agreements = {agreement};
    fake_->addAccount(other);

    // Narrows the text unit by unit, which is right for ASCII only; locale names such as de_DE are
    // that.
    const auto ascii = [](const kastr& text) { return std::string(text.begin(), text.end()); };
    // Each entry turns one cache into text, so that a single loop can check all of them after each
    // login and logout.
    const struct {
        const char* name;
        std::function<std::string()> held; // "" for an empty cache
        std::string first;
        std::string second;
    } caches[] = {
        {"quota",
         [&] {
             return client_->hasQuotaLoaded() ? std::to_string(client_->getQuota().balance) : "";
         },
         "111", "222"},
        {"address",
         [&] {
             // Tells three states apart: "" for not loaded, "none" for loaded without an address,
             // otherwise the street. A loaded mark that survived the logout would show as "none"
             // and fail the check for "".
             const auto held = client_->getUserAddress();
             return client_->hasUserAddressLoaded() ? (held ? held->street1 : "none") : "";
         },
         "Weg A", "Weg B"},
        {"agreements",
         [&] {
             // Joins every entry with a semicolon, so that mixed lists show: "adv-A;adv-B;" equals
             // neither account's expected text.
             std::string out;
             for (const auto& adv : client_->getAvvs().advs)
                 out += adv.technicalId + ";";
             return client_->hasAvvsLoaded() ? out : "";
         },
         "adv-A;", "adv-B;"},
        {"language models",
         [&] {
             std::string out;
             for (const auto& model : client_->getLanguageModels())
                 out += ascii(model.getLocale()) + ";";
             return out;
         },
         "de_DE;", "fr_FR;"},
        {"messages",
         [&] {
             std::string out;
             for (const auto& message : client_->getPendingMessages())
                 out += message.getTitle() + ";";
             return out;
         },
         "Welcome;Notice;Tip;", "For B;"},
    };
    // The login goes on in the background after login() has returned. This waits for the four
    // change events and then for the workers, so that the caches are read in their final state.
    const auto waitForTheWholeLogin = [&] {
        for (RynEvent refreshed : {RynEvent::LANGUAGE_MODELS_CHANGED, RynEvent::QUOTA_CHANGED,
                                   RynEvent::USER_ADDRESS_CHANGED, RynEvent::USER_AVVS_CHANGED})
            ASSERT_TRUE(log_->waitFor(refreshed)) << enumName(refreshed);
        client_->joinWorkerThreads();
        client_->reopenWorkerThreads();
    };

    resetLog();
    login();
    waitForTheWholeLogin();
    for (const auto& cache : caches)
        EXPECT_EQ(cache.held(), cache.first) << cache.name << " after A's login";

    client_->logout();
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    for (const auto& cache : caches)
        EXPECT_EQ(cache.held(), "") << cache.name << " after the logout";

    // Needed before each login: waitFor() would otherwise find the change events of the previous
    // one and return before the new account's data has arrived.
    resetLog();
    client_->login(Credentials(otherEmail, SecretValue(otherPassword)));
    ASSERT_TRUE(client_->isLoggedIn());
    waitForTheWholeLogin();
    for (const auto& cache : caches)
        EXPECT_EQ(cache.held(), cache.second) << cache.name << " after B's login";

    // A's login replacing B's without a logout between: nothing of B's stays.
    resetLog();
    login();
    waitForTheWholeLogin();
    for (const auto& cache : caches)
        EXPECT_EQ(cache.held(), cache.first) << cache.name << " after A's second login";
}

// Account walks -----------------------------------------------------------------------------

TEST_F(RynClientAccountTest, RegistrationVerificationAndLogin) {
    const auto created = client_->getAccountOperations().createUser(Credentials(
        kRynClientAccountRegisteredEmail, SecretValue(kRynClientAccountRegisteredPassword)));
    ASSERT_TRUE(created.has_value());
    EXPECT_TRUE(log_->waitFor(RynEvent::USER_CREATED));
    ASSERT_EQ(requestsOf("users").size(), 1U);
    EXPECT_EQ(requestsOf("users")[0].method, "POST");

    // The account exists but is not verified yet, so the login leads to a pending verification
    // instead of a session.
    client_->login(Credentials(kRynClientAccountRegisteredEmail,
                               SecretValue(kRynClientAccountRegisteredPassword)));
    ASSERT_TRUE(log_->waitFor(RynEvent::VERIFICATION_PENDING));
    EXPECT_FALSE(client_->isLoggedIn());
    EXPECT_EQ(client_->getAccountOperations().getVerificationPending().codeLength, 6);

    // A wrong code, a 403 with another reason, then an expired code: told apart only when
    // status and reason both match; the pending record stays.
    client_->getAccountOperations().finishVerification(code("000000"));
    expectRecorded(RynEvent::VERIFICATION_CODE_WRONG, 403, u"KAE16");
    // Applies to one request only. The status is that of a wrong code but the reason is KAE17, so
    // the general error event is raised; the same reason with status 408 means an expired code
    // further down.
    fault("verificationCode", 403, errorBody("KAE17"), 1);
    client_->getAccountOperations().finishVerification(code("000000"));
    expectRecorded(RynEvent::KAREC_ERROR, 403, u"KAE17");
    // The code sent next is the right one and only its age is wrong, so the refusal can have no
    // other cause.
    fake_->expireCodes(kRynClientAccountRegisteredEmail);
    client_->getAccountOperations().finishVerification(
        code(fake_->lastCode(kRynClientAccountRegisteredEmail, "verification")));
    expectRecorded(RynEvent::VERIFICATION_CODE_EXPIRED, 408, u"KAE17");
    EXPECT_FALSE(log_->has(RynEvent::VERIFICATION_SUCCESSFUL));
    // As the record stays after all three failures, the user can enter another code without
    // starting again.
    EXPECT_TRUE(client_->getAccountOperations().getVerificationPending().verificationPending);

    // A new login mails a new code; the right one verifies.
    resetLog();
    client_->login(Credentials(kRynClientAccountRegisteredEmail,
                               SecretValue(kRynClientAccountRegisteredPassword)));
    ASSERT_TRUE(log_->waitFor(RynEvent::VERIFICATION_PENDING));
    client_->getAccountOperations().finishVerification(
        code(fake_->lastCode(kRynClientAccountRegisteredEmail, "verification")));
    ASSERT_TRUE(log_->waitFor(RynEvent::VERIFICATION_SUCCESSFUL));
    EXPECT_FALSE(client_->getAccountOperations().getVerificationPending().verificationPending);
    EXPECT_TRUE(fake_->account(kRynClientAccountRegisteredEmail)->verified);

    // Without a pending record nothing is sent.
    fake_->clearRecorder();
    // The client looks at its own pending record first; without one it ends there, whatever the
    // code.
    client_->getAccountOperations().finishVerification(code("123456"));
    EXPECT_TRUE(requestsOf("verificationCode").empty());

    // A new account has yet to accept the terms (a flow of its own): the login now fails for
    // them only, then succeeds once they are accepted.
    resetLog();
    client_->login(Credentials(kRynClientAccountRegisteredEmail,
                               SecretValue(kRynClientAccountRegisteredPassword)));
    expectRecorded(RynEvent::LOGIN_FAILED, 403, u"KAE02");
    // Changes a copy and adds it again under the same e-mail, which replaces the fake's record of
    // the account.
    kafake::Account registered = *fake_->account(kRynClientAccountRegisteredEmail);
    registered.terms = kafake::Terms::Valid;
    fake_->addAccount(registered);
    client_->login(Credentials(kRynClientAccountRegisteredEmail,
                               SecretValue(kRynClientAccountRegisteredPassword)));
    EXPECT_TRUE(log_->waitFor(RynEvent::LOGGED_IN));
    EXPECT_TRUE(client_->isLoggedIn());
}

TEST_F(RynClientAccountTest, PasswordResetWithAWrongThenTheRightCode) {
    // The new password goes along with this request, not with the confirmation. It counts once the
    // code is confirmed, as the login at the end shows.
    const auto pending = client_->getAccountOperations().requestPasswordReset(
        Credentials(kUserEmail, SecretValue(kRynClientAccountNewPassword)));
    ASSERT_TRUE(pending.has_value());
    EXPECT_TRUE(pending->passwordUpdatePending);
    EXPECT_EQ(pending->passwordCodeLength, 6);
    EXPECT_TRUE(log_->waitFor(RynEvent::PASSWORD_LOSS_PENDING));

    client_->getAccountOperations().confirmPasswordReset(SecurityCodeAndMail(kUserEmail, "000000"));
    expectRecorded(RynEvent::PASSWORD_LOSS_CODE_WRONG, 403, u"KAE16");
    // A wrong code does not use up the request: the record stays pending and the mailed code still
    // works below.
    EXPECT_TRUE(client_->getAccountOperations().getPasswordLossPending().passwordUpdatePending);

    client_->getAccountOperations().confirmPasswordReset(
        SecurityCodeAndMail(kUserEmail, fake_->lastCode(kUserEmail, "passwordReset")));
    ASSERT_TRUE(log_->waitFor(RynEvent::PASSWORD_LOSS_SUCCESSFUL));
    EXPECT_FALSE(client_->getAccountOperations().getPasswordLossPending().passwordUpdatePending);

    // Nothing pending any more: nothing is sent.
    fake_->clearRecorder();
    client_->getAccountOperations().confirmPasswordReset(SecurityCodeAndMail(kUserEmail, "000000"));
    EXPECT_TRUE(requestsOf("passwordLossCode").empty());

    // Logs in with the new password, which shows that the reset reached the service and did not
    // merely clear the client's record.
    login(kRynClientAccountNewPassword);
    EXPECT_TRUE(client_->isLoggedIn());
}

TEST_F(RynClientAccountTest, CredentialChangesAuthenticateWithTheNewCredentials) {
    loginFully();
    // The password: answered 202 with the code mailed, then confirmed.
    const auto status = client_->getAccountOperations().requestUserCredentialsUpdate(Credentials(
        std::string_view(), SecretValue(std::string_view(kRynClientAccountNewPassword))));
    // The update had an empty user name, which stands for keeping the e-mail; only the password is
    // to change.
    ASSERT_TRUE(status.has_value());
    ASSERT_TRUE(log_->waitFor(RynEvent::USER_CREDENTIALS_UPDATE_PENDING));
    EXPECT_TRUE(client_->getAccountOperations().hasPendingCredentials());
    EXPECT_EQ(requestsOf("credentials").back().status, 202);

    EXPECT_FALSE(client_->getAccountOperations().confirmUserCredentialsUpdate(code("000000")));
    expectRecorded(RynEvent::USER_CREDENTIALS_UPDATE_CODE_WRONG, 403, u"KAE16");
    // The new credentials are kept aside after a wrong code, so that the right code can still put
    // them in force.
    EXPECT_TRUE(client_->getAccountOperations().hasPendingCredentials());

    EXPECT_TRUE(client_->getAccountOperations().confirmUserCredentialsUpdate(
        code(fake_->lastCode(kUserEmail, "credentialChange"))));
    ASSERT_TRUE(log_->waitFor(RynEvent::USER_CREDENTIALS_UPDATE_SUCCESSFUL));
    EXPECT_FALSE(client_->getAccountOperations().hasPendingCredentials());
    EXPECT_EQ(fake_->account(kUserEmail)->password, kRynClientAccountNewPassword);
    // The client's stored password follows the service's at the confirmation. If it stayed behind,
    // the next request would authenticate with a password that no longer counts.
    EXPECT_EQ(client_->getAccountOperations().getUserCredentials().getPassword().view(),
              kRynClientAccountNewPassword);
    fake_->clearRecorder();
    EXPECT_TRUE(client_->getAccountOperations().getBookings(BookingsQuery()).has_value());
    // A 401 among the requests would show that the old password was tried first, even if the call
    // succeeded in the end.
    for (const auto& request : fake_->requests())
        EXPECT_NE(request.status, 401) << request.route;

    // The e-mail with an empty password: the password is kept.
    ASSERT_TRUE(
        client_->getAccountOperations().requestUserCredentialsUpdate(
            Credentials(kNewEmail, SecretValue(std::string_view()))) ||
        client_->getAccountOperations().getUserCredentialsUpdatePending().emailUpdatePending ||
        client_->getAccountOperations().hasPendingCredentials());
    // The code may be filed under the new address or the old one, so the new one is looked up
    // first and the old one when that gives nothing.
    std::string mailed = fake_->lastCode(kNewEmail, "credentialChange");
    if (mailed.empty())
        mailed = fake_->lastCode(kUserEmail, "credentialChange");
    ASSERT_TRUE(client_->getAccountOperations().confirmUserCredentialsUpdate(code(mailed)));
    EXPECT_EQ(client_->getAccountOperations().getUserCredentials().getUser(), kNewEmail);
    // The update carried an empty password, which must not overwrite the one changed in the first
    // half of this test.
    EXPECT_EQ(client_->getAccountOperations().getUserCredentials().getPassword().view(),
              kRynClientAccountNewPassword);
    fake_->clearRecorder();
    EXPECT_TRUE(client_->getAccountOperations().getBookings(BookingsQuery()).has_value());
    for (const auto& request : fake_->requests())
        EXPECT_NE(request.status, 401) << request.route;
    EXPECT_TRUE(client_->isLoggedIn());
}

TEST_F(RynClientAccountTest, MergingCredentialsKeepsWhatIsEmpty) {
    // Sets the stored credentials directly; the merge works on what the provider holds and needs
    // no login.
    provider_.setUserCredentials(Credentials(kUserEmail, SecretValue(kUserPassword)));
    struct Case {
        const char* name;
        Credentials update;
        std::string email;
        std::string password;
    };
    // The middle cases differ only in how the missing password is expressed, as an empty text or
    // as a secret without one; both keep the stored password. An update with both parts replaces
    // both.
    const Case cases[] = {
        {"password only",
         Credentials(std::string_view(), SecretValue(kRynClientAccountNewPassword)), kUserEmail,
         kRynClientAccountNewPassword},
        {"e-mail with an empty password", Credentials(kNewEmail, SecretValue(std::string_view())),
         kNewEmail, kUserPassword},
        {"e-mail with no password", Credentials(kNewEmail, SecretValue()), kNewEmail,
         kUserPassword},
        {"both", Credentials(kNewEmail, SecretValue(kRynClientAccountNewPassword)), kNewEmail,
         kRynClientAccountNewPassword},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Credentials merged =
            client_->getAccountOperations().mergeUserCredentialsForUpdate(c.update);
        EXPECT_EQ(merged.getUser(), c.email);
        EXPECT_EQ(merged.getPassword().view(), c.password);
    }
    // Without stored credentials there is nothing to fill the gap: the update comes back with its
    // password and a user that is still empty.
    provider_.clearUserCredentials();
    const Credentials alone =
        client_->getAccountOperations().mergeUserCredentialsForUpdate(cases[0].update);
    EXPECT_EQ(alone.getPassword().view(), kRynClientAccountNewPassword);
    EXPECT_TRUE(alone.getUser().empty());
}

TEST_F(RynClientAccountTest, AddressSaveCreatesThenUpdates) {
    loginFully();
    resetLog();
    fake_->clearRecorder();
    // Saving first reads what the service has. No address exists yet, so this one is created with
    // POST; the later saves find one and send PUT.
    const auto created = client_->getAccountOperations().saveUserAddress(address("Weg 3"));
    ASSERT_TRUE(created.has_value());
    EXPECT_EQ(created->street1, "Weg 3");
    ASSERT_TRUE(log_->waitFor(RynEvent::USER_ADDRESS_CHANGED));
    EXPECT_EQ(requestsOf("addresses").back().method, "POST");
    // The answer of the save feeds the cache, so no separate refresh is needed to see the new
    // street.
    EXPECT_EQ(client_->getUserAddress()->street1, "Weg 3");

    // Non-ASCII letters and long fields go through unchanged; the same fields again still
    // raise the change.
    AddressDto changed = address("Straße " + std::string(1000, 'x'));
    // A thousand letters and an umlaut in one field: the comparison below fails if the text is cut
    // or its encoding changed on either way.
    changed.organization = std::string(1000, 'o') + "Ä";
    changed.city = "Köln";
    // The second round saves the very same fields. A user who saves expects to be told so, and the
    // event comes again, whereas setUserAddress() reports no change for equal fields.
    for (int i = 0; i < 2; ++i) {
        resetLog();
        const auto updated = client_->getAccountOperations().saveUserAddress(changed);
        ASSERT_TRUE(updated.has_value());
        EXPECT_EQ(*updated, changed);
        EXPECT_TRUE(log_->waitFor(RynEvent::USER_ADDRESS_CHANGED));
        EXPECT_EQ(fake_->requests().back().method, "PUT");
    }
    EXPECT_EQ(fake_->account(kUserEmail)->address->city, "Köln");

    // Refused: recorded, the cache unchanged.
    resetLog();
    // An empty street makes the service refuse with 400. The cache check afterwards still finds
    // the city of the last successful save.
    AddressDto invalid = address("");
    EXPECT_FALSE(client_->getAccountOperations().saveUserAddress(invalid).has_value());
    expectRecorded(RynEvent::USER_ADDRESS_VALIDATION_FAILED, 400, u"KAE19");
    EXPECT_EQ(client_->getUserAddress()->city, "Köln");

    // The read before the save fails: recorded, nothing created or updated.
    fake_->clearRecorder();
    resetLog();
    // Both routes fail, the single address and the collection, so the read fails whichever of the
    // two it uses.
    fault("address", 500, errorBody("KAE00"));
    fault("addresses", 500, errorBody("KAE00"));
    EXPECT_FALSE(client_->getAccountOperations().saveUserAddress(changed).has_value());
    ASSERT_TRUE(log_->waitFor(RynEvent::USER_ADDRESS_FAILED));
    // Only reads were sent: without knowing whether an address exists, the save must not choose
    // between POST and PUT.
    for (const auto& request : fake_->requests())
        EXPECT_EQ(request.method, "GET") << request.route;
}

TEST_F(RynClientAccountTest, AgreementsCreateCancelResend) {
    loginFully();
    IncomingAvvDto entries;
    entries.dataNature = "Interviews";
    entries.dataSubjects = "Participants";

    // No complete address: the service's refusal is handled as a user action's error.
    resetLog();
    EXPECT_FALSE(client_->getAccountOperations().createAvv(entries).has_value());
    expectRecorded(RynEvent::KAREC_ERROR, 409, u"KAE20");
    // A refusal of something the user did is shown but does not end the session.
    EXPECT_TRUE(client_->isLoggedIn());

    // The agreement needs a complete address on the account, so the same entries are accepted
    // after this save.
    ASSERT_TRUE(client_->getAccountOperations().saveUserAddress(address("Weg 4")).has_value());
    resetLog();
    const auto created = client_->getAccountOperations().createAvv(entries);
    ASSERT_TRUE(created.has_value());
    ASSERT_TRUE(log_->waitFor(RynEvent::USER_AVVS_CHANGED));
    // Taken as a copy, so it keeps the state before the cancellation for the comparison at the
    // end.
    const AvvsDto listed = client_->getAvvs();
    ASSERT_EQ(listed.advs.size(), 1U);

    // Creating, resending and cancelling raise the same event, so the log is cleared before each
    // of them.
    resetLog();
    ASSERT_TRUE(client_->getAccountOperations().resendAvv(listed.advs[0]));
    EXPECT_TRUE(log_->waitFor(RynEvent::USER_AVVS_CHANGED));
    // The count lives in the fake's account, which shows that the service carried out the resend
    // and not only that the client reported it.
    EXPECT_EQ(fake_->account(kUserEmail)->agreements[0].resent, 1U);

    resetLog();
    const auto cancelled = client_->getAccountOperations().cancelAvv(listed.advs[0]);
    ASSERT_TRUE(cancelled.has_value());
    EXPECT_TRUE(log_->waitFor(RynEvent::USER_AVVS_CHANGED));
    EXPECT_EQ(fake_->account(kUserEmail)->agreements[0].status, "cancelled");
    // The cached list was replaced after the cancellation; if it still held the old entry, both
    // texts would be equal.
    EXPECT_NE(client_->getAvvs().serialize(), listed.serialize());
}

TEST_F(RynClientAccountTest, VoucherNeedingTheTermsThenRedeemed) {
    account([](kafake::Account& a) { a.vouchers["FREE-60"] = kafake::Voucher{60}; });
    loginFully();
    resetLog();
    // The terms changed after the login step: the voucher resource refuses with the links of
    // the terms. The fake's refusal is scripted over a redemption that then did not happen.
    const kafake::Account before = *fake_->account(kUserEmail);
    // The body carries the links to the terms, because the client that comes with the error
    // follows them in the calls below.
    fault("voucher", 409,
          "{\"reason\":\"KAE15\",\"title\":\"Terms outdated\",\"detail\":\"Accept them.\","
          "\"_links\":{\"validAgb\":{\"href\":\"" +
              fake_->href("validAgb") + "\"},\"agb\":{\"href\":\"" + fake_->href("agb") + "\"}}}",
          1);
    const auto refused = client_->getAccountOperations().tryRedeemVoucher("FREE-60");
    // Undoes the redemption that the fake performed behind the scripted answer; otherwise the
    // second try would meet a used voucher.
    fake_->addAccount(before);
    EXPECT_EQ(refused.outcome, QuotaRedeemOutcome::AGB_RECONFIRMATION_REQUIRED);
    ASSERT_TRUE(refused.error.has_value());
    EXPECT_EQ(refused.error->getReasonStr(), u"KAE15");
    ASSERT_TRUE(refused.error->getRequestContext().has_value());
    // The error brings along the client that received the refusal. Reading and accepting the terms
    // go through this one, since it knows the links from the answer.
    const auto termsClient = refused.error->getRequestContext()->client;
    ASSERT_TRUE(termsClient != nullptr);
    katest::pumpPending();
    // This refusal is told by the return value alone. An event as well would show the user an
    // error for a step that the terms dialogue can still resolve.
    EXPECT_TRUE(log_->delivered.empty());

    EXPECT_EQ(client_->getValidAGB(termsClient).outcome, AGBGetValidOutcome::OK);
    EXPECT_EQ(client_->confirmAGB(termsClient).outcome, AGBConfirmOutcome::OK);
    const auto redeemed = client_->getAccountOperations().tryRedeemVoucher("FREE-60");
    EXPECT_EQ(redeemed.outcome, QuotaRedeemOutcome::OK);
    EXPECT_FALSE(redeemed.error.has_value());
    ASSERT_TRUE(log_->waitFor(RynEvent::QUOTA_ADDED));
    // The changed quota is announced before the success, so a page that reacts to QUOTA_ADDED
    // already reads the new balance.
    EXPECT_LT(indexOf(RynEvent::QUOTA_CHANGED), indexOf(RynEvent::QUOTA_ADDED));
    // The voucher's 60 on top of a balance of 600 make 660. The refused first try must not have
    // added its 60, which would give 720.
    EXPECT_EQ(client_->getQuota().balance, 660);

    // A long code with "&" and blanks goes as JSON, never into the query.
    resetLog();
    fake_->clearRecorder();
    // Characters with a meaning in a query string and a length that a URL may not carry: put into
    // the address, this code would be split at "&" or cut.
    const std::string odd = std::string(10000, 'A') + " & B=C";
    const auto unknown = client_->getAccountOperations().tryRedeemVoucher(odd);
    // Differs from the outcome FAILED, which a logged-out client returns: here the service itself
    // answered that it does not know the code.
    EXPECT_EQ(unknown.outcome, QuotaRedeemOutcome::ADD_QUOTA_FAILED);
    expectRecorded(RynEvent::ADD_QUOTA_FAILED, 400, u"KAE23");
    const auto sent = requestsOf("voucher");
    ASSERT_EQ(sent.size(), 1U);
    EXPECT_TRUE(sent[0].rawQuery.empty());
    EXPECT_NE(sent[0].body.find(odd), std::string::npos);
}

TEST_F(RynClientAccountTest, CancellationWrongCodeLostAnswerThenConfirmed) {
    loginFully();
    resetLog();
    ASSERT_TRUE(client_->getAccountOperations().requestCancellation().has_value());
    ASSERT_TRUE(log_->waitFor(RynEvent::CANCELLATION_PENDING));

    // A wrong code leaves the cancellation open; the mailed one is tried next.
    EXPECT_FALSE(client_->getAccountOperations().confirmCancellation(code("000000")));
    expectRecorded(RynEvent::CANCELLATION_CODE_WRONG, 403, u"KAE16");

    // A refused call (a server failure that changed nothing): not confirmed, recorded.
    const std::string right = fake_->lastCode(kUserEmail, "cancellation");
    // Fails a single call, so the next attempts reach the real handling of the fake again.
    fault("cancellationCode", 503, errorBody("KAE00"), 1);
    EXPECT_FALSE(client_->getAccountOperations().confirmCancellation(code(right)));
    expectRecorded(RynEvent::CANCELLATION_FAILED, 503, u"KAE00");
    EXPECT_FALSE(log_->has(RynEvent::CANCELLATION_SUCCESSFUL));
    ASSERT_TRUE(fake_->account(kUserEmail).has_value()) << "the account stays";

    // The service unreachable at the confirmation: not confirmed, and nothing is recorded for
    // the page to tell (the lost connection ends the login).
    resetLog();
    // From here no connection can be made. The client cannot tell whether the account still
    // exists, so it must not report success.
    fake_->stopListener(kafake::kHttp);
    EXPECT_FALSE(client_->getAccountOperations().confirmCancellation(code(right)));
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    EXPECT_FALSE(log_->has(RynEvent::CANCELLATION_SUCCESSFUL));
    EXPECT_FALSE(log_->has(RynEvent::CANCELLATION_FAILED));
    // Has to come before the login below, which needs the service to answer again.
    fake_->startListener(kafake::kHttp);

    loginFully();
    resetLog();
    EXPECT_TRUE(client_->getAccountOperations().confirmCancellation(code(right)));
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    // The success is announced first, so that the user learns of it before the logout changes what
    // is shown.
    EXPECT_LT(indexOf(RynEvent::CANCELLATION_SUCCESSFUL), indexOf(RynEvent::LOGGED_OUT));
    EXPECT_FALSE(client_->isLoggedIn());
    EXPECT_FALSE(fake_->account(kUserEmail).has_value()) << "the cancellation removed the account";
}

// The service removes the account when the confirmation arrives, before it answers: a read that
// the removal refuses in between is no end of the session, so the cancellation's own outcome and
// logout are what the user learns.
TEST_F(RynClientAccountTest, AReadRefusedWhileTheCancellationIsConfirmedEndsNoSession) {
    loginFully();
    ASSERT_TRUE(client_->getAccountOperations().requestCancellation().has_value());
    ASSERT_TRUE(log_->waitFor(RynEvent::CANCELLATION_PENDING));
    const std::string right = fake_->lastCode(kUserEmail, "cancellation");
    kafake::FaultRule held;
    held.route = "cancellationCode";
    // Holds only the answer. The fake has already removed the account by then, which opens a
    // window of 5 s for the read in the other thread.
    held.fault.delay = std::chrono::milliseconds(5000);
    fake_->addFault(held);
    // Made while the account still exists, because a client created after its removal would
    // already be refused on creation.
    const std::shared_ptr<KaRestClient> reader = client_->createClient();
    ASSERT_TRUE(reader);
    fake_->clearRecorder();
    resetLog();
    // Written by the background thread while the main one may read it, hence atomic.
    std::atomic<bool> readDone{false};
    std::thread background([&] {
        // Returns once the confirmation has been handled, so the read is sure to meet an account
        // that is gone; the limit keeps a failed run from waiting for ever.
        fake_->waitForServed("cancellationCode", std::chrono::seconds(20));
        client_->refreshAvvs(reader);
        readDone.store(true);
    });
    const bool confirmed = client_->getAccountOperations().confirmCancellation(code(right));
    // Taken before the join. Afterwards the flag would be true in any case and could no longer
    // tell whether the read ended ahead of the confirmation's answer.
    const bool readFirst = readDone.load();
    background.join();
    EXPECT_TRUE(confirmed);
    ASSERT_TRUE(readFirst) << "the read ran after the confirmation's answer: nothing was raced";
    const auto refused = fake_->requests();
    // Makes sure that the race took place: without a 401 among the requests, the checks below
    // would pass without testing anything.
    EXPECT_TRUE(std::any_of(refused.begin(), refused.end(), [](const kafake::RecordedRequest& r) {
        return r.status == 401;
    })) << "the read was not refused";
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    EXPECT_LT(indexOf(RynEvent::CANCELLATION_SUCCESSFUL), indexOf(RynEvent::LOGGED_OUT));
    ASSERT_TRUE(log_->logoutContext.has_value());
    // No error reason: the logout came from the cancellation and not from the refused read, which
    // would have ended the session with a reason of its own.
    EXPECT_EQ(log_->logoutContext->reason, LogoutReason::NONE);
    // The refused read must not leave an error behind either, or the user would see a failure
    // beside the successful cancellation.
    EXPECT_TRUE(client_->getErrors(RynEvent::KAREC_ERROR).empty());
}

TEST_F(RynClientAccountTest, BookingsPageThroughTheClient) {
    account([](kafake::Account& a) {
        a.bookings = {{"VOUCHER", "2024-03-06T10:00:00", "Voucher A", "x", 60},
                      {"JOB", "2024-03-07T10:00:00", "Job B", "x", -5},
                      {"JOB", "2024-03-08T10:00:00", "Job C", "x", -7}};
    });
    loginFully();
    // Pages count from 1. In descending order of date the three bookings are Job C, Job B, Voucher
    // A; with two to a page, page 2 holds Voucher A alone.
    BookingsQuery query;
    query.page = 2;
    query.pageSize = 2;
    query.sortField = "bookingDate";
    query.sortOrder = "DESC";
    const auto page = client_->getAccountOperations().getBookings(query);
    ASSERT_TRUE(page.has_value());
    // All four values go into the query, so the service does the sorting and paging, not the
    // client.
    EXPECT_EQ(requestsOf("bookings").back().rawQuery,
              "page=2&pageSize=2&sortField=bookingDate&sortOrder=DESC");
    ASSERT_EQ(page->bookings.size(), 1U);
    EXPECT_EQ(page->bookings[0].text, "Voucher A");
}

TEST_F(RynClientAccountTest, UserRecordWritesOnlyChanges) {
    loginFully();
    resetLog();
    fake_->clearRecorder();
    UserDto same = client_->getUser();
    // The record equals the one the client holds, so no PUT may follow.
    client_->getAccountOperations().updateUser(same);
    for (const auto& request : fake_->requests())
        EXPECT_NE(request.method, "PUT");
    // One changed field is enough for a write, and the umlaut has to come back unharmed.
    same.firstName = "Jörg";
    client_->getAccountOperations().updateUser(same);
    ASSERT_TRUE(log_->waitFor(RynEvent::USER_CHANGED));
    EXPECT_EQ(client_->getUser().firstName, "Jörg");

    // The locale: written without an event, not at all when equal.
    resetLog();
    fake_->clearRecorder();
    const auto rest = client_->createClient();
    // Passes the locale that the record already has; the check below looks for PATCH, the method
    // of a locale change, while the whole record is written with PUT.
    client_->getAccountOperations().updateUserLocale(rest, client_->getUser().locale);
    EXPECT_TRUE(requestsOf("myuser").empty() ||
                std::none_of(fake_->requests().begin(), fake_->requests().end(),
                             [](const auto& r) { return r.method == "PATCH"; }));
    client_->getAccountOperations().updateUserLocale(rest, "de");
    // Delivers what may be queued first; the absence of USER_CHANGED would prove nothing
    // otherwise.
    katest::pumpPending();
    EXPECT_EQ(client_->getUser().locale, "de");
    EXPECT_FALSE(log_->has(RynEvent::USER_CHANGED));
}

// Logged out ----------------------------------------------------------------------------------

TEST_F(RynClientAccountTest, LoggedOutOperationsSendNothing) {
    const AvvDto avv;
    // Each function runs one operation and returns true when it gave its empty or negative result.
    // Operations without a result return true outright; for them the empty request record and
    // event log at the end are the check.
    const std::vector<std::pair<const char*, std::function<bool()>>> operations = {
        {"requestUserCredentialsUpdate",
         [&] {
             return !client_->getAccountOperations().requestUserCredentialsUpdate(
                 Credentials(kNewEmail, SecretValue(kRynClientAccountNewPassword)));
         }},
        {"confirmUserCredentialsUpdate",
         [&] { return !client_->getAccountOperations().confirmUserCredentialsUpdate(code("1")); }},
        {"getUserCredentialsStatus",
         [&] { return !client_->getAccountOperations().getUserCredentialsStatus(); }},
        {"updateUser",
         [&] {
             UserDto other;
             other.firstName = "Other";
             client_->getAccountOperations().updateUser(other);
             return true;
         }},
        {"updateUserLocale",
         [&] {
             // Passes a usable application client, so that the missing login is the only reason to
             // send nothing.
             client_->getAccountOperations().updateUserLocale(applicationClient(), "fr");
             return true;
         }},
        {"createUserAddress",
         [&] { return !client_->getAccountOperations().createUserAddress(address("A")); }},
        {"updateUserAddress",
         [&] { return !client_->getAccountOperations().updateUserAddress(address("A")); }},
        {"saveUserAddress",
         [&] { return !client_->getAccountOperations().saveUserAddress(address("A")); }},
        {"fetchAvv", [&] { return !client_->getAccountOperations().fetchAvv(avv); }},
        {"createAvv", [&] { return !client_->getAccountOperations().createAvv(IncomingAvvDto()); }},
        {"cancelAvv", [&] { return !client_->getAccountOperations().cancelAvv(avv); }},
        {"resendAvv", [&] { return !client_->getAccountOperations().resendAvv(avv); }},
        {"requestCancellation",
         [&] { return !client_->getAccountOperations().requestCancellation(); }},
        {"confirmCancellation",
         [&] { return !client_->getAccountOperations().confirmCancellation(code("1")); }},
        {"getBookings",
         [&] { return !client_->getAccountOperations().getBookings(BookingsQuery()); }},
        {"finishVerification",
         [&] {
             client_->getAccountOperations().finishVerification(code("1"));
             return true;
         }},
        {"confirmPasswordReset",
         [&] {
             client_->getAccountOperations().confirmPasswordReset(
                 SecurityCodeAndMail(kUserEmail, "1"));
             return true;
         }},
        {"refreshes",
         [&] {
             // These return nothing and would do their work in the background, so whether they
             // stayed idle shows only after the workers are joined below.
             client_->refreshQuotaAsync();
             client_->requestUserAddressAsync();
             client_->requestAvvsAsync();
             return !client_->refreshQuota(applicationClient());
         }},
    };
    // Cleared once for the whole list: no operation in it, nor the voucher after it, may reach the
    // fake.
    fake_->clearRecorder();
    for (const auto& [name, run] : operations) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(run());
    }
    const auto voucher = client_->getAccountOperations().tryRedeemVoucher("FREE-60");
    EXPECT_EQ(voucher.outcome, QuotaRedeemOutcome::FAILED);
    ASSERT_TRUE(voucher.error.has_value());
    // A status of -1 stands for no HTTP answer. The voucher call returns its error instead of
    // raising an event, which is why the log can still be empty at the end.
    EXPECT_EQ(voucher.error->getStatusCode(), -1);
    EXPECT_EQ(voucher.error->getReasonStr(), u"KACE00");
    // Joins before looking at the record, since a worker could otherwise send its request after
    // the check.
    client_->joinWorkerThreads();
    client_->reopenWorkerThreads();
    katest::pumpPending();
    EXPECT_TRUE(fake_->requests().empty());
    EXPECT_TRUE(log_->seen.empty());
}

TEST_F(RynClientAccountTest, NoApplicationConnectionIsRecordedForRegistrationAndReset) {
    fake_->stopListener(kafake::kHttp);
    EXPECT_FALSE(client_->getAccountOperations().createUser(
        Credentials(kRynClientAccountRegisteredEmail, SecretValue(kRynClientAccountNewPassword))));
    // Registration reports a missing connection with the login's event, the password reset with
    // one of its own; both carry status -1 because no answer came.
    expectRecorded(RynEvent::LOGIN_FAILED, -1, u"KACE01");
    EXPECT_FALSE(client_->getAccountOperations().requestPasswordReset(
        Credentials(kUserEmail, SecretValue(kRynClientAccountNewPassword))));
    expectRecorded(RynEvent::PASSWORD_LOSS_FAILED, -1, u"KACE01");
}

// Bad input -------------------------------------------------------------------------------

TEST_F(RynClientAccountTest, AnswersOfTheWrongShapeNeverCrash) {
    loginFully();
    // Gives the address cache something to lose: with an empty one, "kept" and "wiped" would look
    // the same.
    ASSERT_TRUE(client_->getAccountOperations().saveUserAddress(address("Weg 1")));
    ASSERT_NE(client_->getUserAddress(), std::nullopt);
    // The account caches an answer feeds, as text.
    const std::function<std::string()> quota = [&] {
        // Read once into a copy, so that the three parts of the text belong to the same state.
        const QuotaDto read = client_->getQuota();
        return std::to_string(read.balance) + "/" + std::to_string(read.pending) + "/" +
               read.balanceTxt;
    };
    // The suffix makes a lost loaded mark visible even when the address itself is unchanged.
    const std::function<std::string()> addressCache = [&] {
        const auto read = client_->getUserAddress();
        return (read ? read->serialize() : "none") +
               (client_->hasUserAddressLoaded() ? " loaded" : "");
    };
    const std::function<std::string()> agreements = [&] {
        return client_->getAvvs().serialize() + (client_->hasAvvsLoaded() ? " loaded" : "");
    };
    // The agreement text comes from a route of its own and is checked apart from the list, though
    // the same refresh reads both.
    const std::function<std::string()> validAgreement = [&] {
        return client_->getValidAvvHtml() + (client_->hasAvvsLoaded() ? " loaded" : "");
    };
    const std::function<std::string()> user = [&] { return client_->getUser().serialize(); };
    struct Case {
        const char* route;
        std::function<void()> run;
        /// The cache the answer feeds: it keeps what it held, and the error is shown.
        std::function<std::string()> cache;
        /// Members of other types make the answer unreadable (the fake leaves "_embedded" as
        /// it is, so a collection stays readable).
        bool typesSpoilIt = true;
    };
    // Entries without a cache only have to come through without a crash. Some routes appear twice,
    // because a refresh and a user's action read the same answer along different paths.
    const std::vector<Case> cases = {
        {"quota", [&] { client_->refreshQuota(client_->createClient()); }, quota},
        {"addresses", [&] { client_->refreshUserAddress(client_->createClient()); }, addressCache,
         false},
        {"advs", [&] { client_->refreshAvvs(client_->createClient()); }, agreements},
        {"validAdv", [&] { client_->refreshAvvs(client_->createClient()); }, validAgreement},
        {"addresses", [&] { client_->getAccountOperations().saveUserAddress(address("Weg 5")); },
         nullptr},
        {"credentials",
         [&] {
             client_->getAccountOperations().requestUserCredentialsUpdate(
                 Credentials(std::string_view(), SecretValue(kRynClientAccountNewPassword)));
         },
         nullptr},
        {"credentialsCode",
         [&] { client_->getAccountOperations().confirmUserCredentialsUpdate(code("1")); }, nullptr},
        {"cancellation", [&] { client_->getAccountOperations().requestCancellation(); }, nullptr},
        {"bookings", [&] { client_->getAccountOperations().getBookings(BookingsQuery()); },
         nullptr},
        {"voucher", [&] { client_->getAccountOperations().tryRedeemVoucher("FREE-60"); }, nullptr},
        {"advs", [&] { client_->getAccountOperations().createAvv(IncomingAvvDto()); }, nullptr},
        {"myuser",
         [&] {
             UserDto other = client_->getUser();
             other.lastName = "Other";
             client_->getAccountOperations().updateUser(other);
         },
         user},
    };
    // Two rounds over the whole table: first bodies that are no JSON at all, then readable JSON
    // whose members have unexpected types.
    for (bool notJson : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.route) + (notJson ? " not JSON" : " wrong types"));
            // Refreshes started by earlier cases land first.
            katest::pumpPending();
            // Also keeps an earlier case's worker from meeting the fault set up for this one or
            // from changing the cache between the two readings.
            client_->joinWorkerThreads();
            client_->reopenWorkerThreads();
            kafake::FaultRule rule;
            rule.route = c.route;
            rule.fault.notJson = notJson;
            rule.fault.wrongMemberTypes = !notJson;
            fake_->addFault(rule);
            resetLog();
            // Taken after the workers have ended and right before the call, so a difference can
            // only come from the bad answer.
            const std::string before = c.cache ? c.cache() : std::string();
            c.run();
            // Lifted before the login below, which reads some of the same routes and would fail on
            // them.
            fake_->clearFaults();
            katest::pumpPending();
            if (c.cache) {
                EXPECT_EQ(c.cache(), before);
                // Looks for any delivered event with errors, since the event differs from route to
                // route.
                const bool recorded =
                    std::any_of(log_->delivered.begin(), log_->delivered.end(),
                                [](const auto& delivered) { return !delivered.second.empty(); });
                // With wrong types the quota must report an error (false or true gives true),
                // while the address collection must not (false or false gives false). A body that
                // is no JSON has to be reported for each cached route.
                EXPECT_EQ(recorded, notJson || c.typesSpoilIt);
            }
            // Some bad answers end the session; the next case needs one, or its call would stop at
            // the missing login and never read the answer.
            if (!client_->isLoggedIn())
                loginFully();
        }
    }
    // The stored password is still the one of the account.
    EXPECT_EQ(client_->getAccountOperations().getUserCredentials().getPassword().view(),
              kUserPassword);

    // A 202 without an embedded code: pending without a status record's code, and the new
    // password is stored only once confirmed.
    kafake::FaultRule bare;
    // Replaces only the body of the answer, with an object that has no members.
    bare.route = "credentials";
    bare.fault.body = "{}";
    fake_->addFault(bare);
    resetLog();
    client_->getAccountOperations().requestUserCredentialsUpdate(
        Credentials(std::string_view(), SecretValue(kRynClientAccountNewPassword)));
    EXPECT_FALSE(client_->getAccountOperations().getUserCredentialsUpdatePending().hasSecurityCode);
    // An unconfirmed password must not take the place of the stored one: the service still expects
    // the old password, and later requests would be refused.
    EXPECT_EQ(client_->getAccountOperations().getUserCredentials().getPassword().view(),
              kUserPassword);
}

} // namespace
