/*
 * Drives PasswordPolicyService::validatePassword() against an in-process fake service, and in one
 * test against a server that accepts connections but stays silent. The requests the fake records
 * show when the cached answer is used and when the service builds a new client: a repeated
 * password in the same language sends nothing, while another language or an HTTP error starts
 * over. Further tests cover how the answer is read, what happens without credentials or servers,
 * the wiping of request bodies, and checks from several threads, including their end at shutdown.
 * The result's `answered` tells a check without a verdict from a password that was judged not
 * valid.
 */
#include "prefs/PreferenceManager.h"
#include "services/ryn/PasswordPolicyService.h"
#include "utils/PrefIds.h"

#include "RynTestSupport.h"
#include "common/hostile_server.h"
#include "files/ReleaseWatch.h"
#include "services/KaRestClient.h"

#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

namespace {

// Keeps order and duplicates, which matters because the results are compared as whole vectors.
std::vector<wxString> texts(std::initializer_list<const char*> items) {
    std::vector<wxString> out;
    for (const char* item : items)
        out.push_back(wxString::FromUTF8(item));
    return out;
}

/// A policy service of its own over the fake, with the fake's application account; the UI
/// language preference of the test's own.
class PasswordPolicyTest : public rynt::FakeServiceTest {
protected:
    void SetUp() override {
        // Runs first because the lines below need `fake_`.
        rynt::FakeServiceTest::SetUp();
        previousPrefs_ = mainPrefs;
        // The language is taken from this global, so the test puts its own preferences in place
        // and remembers the former pointer for TearDown().
        mainPrefs = &prefs_;
        prefs_.Add(PREFID_LANGUAGE, "en", false);
        service_.getServerConfig().addServer(fake_->url(kafake::kHttp));
        service_.setClientCredentials(
            Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
    }
    // Without this the global would go on pointing at `prefs_` after the fixture is destroyed.
    void TearDown() override { mainPrefs = previousPrefs_; }

    // Uses `dir_` of the base class, which is built before the members declared here.
    PreferenceManager prefs_{wxString::FromUTF8((dir_ / "prefs.pref").string())};
    PreferenceManager* previousPrefs_ = nullptr;
    PasswordPolicyService service_;
};

TEST_F(PasswordPolicyTest, SamePasswordAndLanguageAskOnce) {
    const auto first = service_.validatePassword(wxString::FromUTF8("short"));
    EXPECT_TRUE(first.answered);
    EXPECT_FALSE(first.valid);
    EXPECT_FALSE(first.missingRules.empty());
    // Answered from the cache: the rules are the same and the request count below stays at one.
    const auto second = service_.validatePassword(wxString::FromUTF8("short"));
    EXPECT_EQ(second.missingRules, first.missingRules);
    EXPECT_EQ(requestsOf("validatePassword").size(), 1U);
    EXPECT_EQ(requestsOf("validatePassword").front().body, "{\"password\": \"short\"}");

    // A different password needs a request of its own but keeps the client, so the root is not
    // read again and its count stays at 2.
    const auto good = service_.validatePassword(wxString::FromUTF8("Long-Enough-1!"));
    EXPECT_TRUE(good.valid);
    EXPECT_TRUE(good.missingRules.empty());
    EXPECT_EQ(requestsOf("validatePassword").size(), 2U);
    EXPECT_EQ(requestsOf("root").size(), 2U); // the factory's probe and the link's GET, once

    // Another language: a new client, a new request in that language.
    prefs_.Add(PREFID_LANGUAGE, "de", false);
    const auto german = service_.validatePassword(wxString::FromUTF8("short"));
    EXPECT_TRUE(german.answered);
    const auto requests = requestsOf("validatePassword");
    ASSERT_EQ(requests.size(), 3U);
    EXPECT_EQ(requests.back().header("Accept-Language"), "de");
    // The new client costs two more root reads: 2 for English plus 2 for German make 4.
    EXPECT_EQ(requestsOf("root").size(), 4U);
    // The rule texts come in the requested language, so an answer cached in English must not serve
    // a German check.
    EXPECT_NE(german.missingRules, first.missingRules);
}

TEST_F(PasswordPolicyTest, HttpErrorDropsClientAndCache) {
    service_.validatePassword(wxString::FromUTF8("short"));
    fault("validatePassword", 500, rynt::errorBody("KAE99"));
    EXPECT_FALSE(service_.validatePassword(wxString::FromUTF8("other")).answered);
    fake_->clearFaults();
    // "short" had been answered before the error, yet it is asked again. That makes three
    // requests, "short", "other" and "short", and the new client adds two root reads to the first
    // two.
    const auto again = service_.validatePassword(wxString::FromUTF8("short"));
    EXPECT_TRUE(again.answered);
    EXPECT_EQ(requestsOf("validatePassword").size(), 3U);
    EXPECT_EQ(requestsOf("root").size(), 4U);

    fault("validatePassword", 200, "not json");
    EXPECT_FALSE(service_.validatePassword(wxString::FromUTF8("third")).answered);
    fake_->clearFaults();
    // A body that is no JSON leaves the cached answer in place.
    EXPECT_TRUE(service_.validatePassword(wxString::FromUTF8("short")).answered);
    // Only "third" added a request, the fourth; "short" came from the cache, unlike after the HTTP
    // error above.
    EXPECT_EQ(requestsOf("validatePassword").size(), 4U);
}

TEST_F(PasswordPolicyTest, MissingRulesAndHintsFromTheAnswer) {
    struct Case {
        const char* name;
        const char* body;
        bool valid;
        std::vector<wxString> rules;
        std::vector<wxString> missing;
    };
    // A valid answer has no missing rules. Otherwise they are the rules not among the matched
    // ones, in order and with duplicates: a, b, a without b gives a, a. When that leaves nothing,
    // the hints stand in: h1, h2. Matching is case-sensitive, elements that are not strings are
    // skipped, and a `validPW` that is not a boolean, or is absent, counts as not valid.
    const Case cases[] = {
        {"valid, all matched",
         "{\"validPW\":true,\"passwordRules\":[\"a\",\"b\"],\"matchedPasswordRules\":[\"b\",\"a\"],"
         "\"passwordHints\":[\"h\"]}",
         true,
         texts({"a", "b"}),
         {}},
        {"not valid, all matched, hints",
         "{\"validPW\":false,\"passwordRules\":[\"a\"],\"matchedPasswordRules\":[\"a\"],"
         "\"passwordHints\":[\"h1\",\"h2\"]}",
         false, texts({"a"}), texts({"h1", "h2"})},
        {"not valid, one unmatched, hints",
         "{\"validPW\":false,\"passwordRules\":[\"a\",\"b\",\"a\"],\"matchedPasswordRules\":[\"b\"]"
         ","
         "\"passwordHints\":[\"h\"]}",
         false, texts({"a", "b", "a"}), texts({"a", "a"})},
        {"validPW a string", "{\"validPW\":\"true\",\"passwordRules\":[\"a\"]}", false,
         texts({"a"}), texts({"a"})},
        {"validPW a number", "{\"validPW\":1}", false, {}, {}},
        {"other elements skipped",
         "{\"validPW\":false,\"passwordRules\":[\"a\",7,null,\"B\"],\"matchedPasswordRules\":"
         "[\"b\"]}",
         false, texts({"a", "B"}), texts({"a", "B"})},
        {"no arrays", "{}", false, {}, {}},
    };
    int n = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        fake_->clearFaults();
        fault("validatePassword", 200, test.body);
        // Each case asks about another password, pw-1, pw-2 and so on; a repeated one would be
        // answered from the cache and the scripted body would never be read.
        const auto result = service_.validatePassword(wxString::Format("pw-%d", ++n));
        EXPECT_TRUE(result.answered);
        EXPECT_EQ(result.valid, test.valid);
        EXPECT_EQ(result.rules, test.rules);
        EXPECT_EQ(result.missingRules, test.missing);
    }
}

TEST_F(PasswordPolicyTest, NoVerdictWithoutCredentialsServersOrAnswer) {
    // Has neither server nor credentials at first, then a server only. Both checks must end before
    // anything is sent, so even the root stays unread.
    PasswordPolicyService unconfigured;
    EXPECT_FALSE(unconfigured.validatePassword(wxString::FromUTF8("x")).answered);
    unconfigured.getServerConfig().addServer(fake_->url(kafake::kHttp));
    EXPECT_FALSE(unconfigured.validatePassword(wxString::FromUTF8("x")).answered);
    EXPECT_TRUE(fake_->requests().empty());

    service_.setClientCredentials(Credentials(kafake::kApplicationEmail, SecretValue("wrong")));
    // The probe answered 401: the root links nothing to validate with.
    EXPECT_FALSE(service_.validatePassword(wxString::FromUTF8("x")).answered);
    EXPECT_TRUE(requestsOf("validatePassword").empty());

    // Now the credentials are right but nothing listens, so the connection itself fails; this too
    // ends without a verdict.
    fake_->stopListener(kafake::kHttp);
    service_.setClientCredentials(
        Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
    EXPECT_FALSE(service_.validatePassword(wxString::FromUTF8("x")).answered);
}

TEST_F(PasswordPolicyTest, RequestBodyIsZeroedBeforeItsMemoryGoesBack) {
    // Long enough not to fit the small buffer inside a std::string, so the text lies in heap
    // memory whose release can be watched.
    const std::string stem = "A-Long-Password-For-The-Heap-1!";
    std::string password;
    releasewatch::reset();
    std::size_t watched = 0;
    // Sees the body while it is still alive and registers its address and size under the next
    // slot. Finding the password in it first shows that the watched memory really held the secret.
    service_.setBodyObserverForTests([&](const std::string& body) {
        ASSERT_NE(body.find(password), std::string::npos);
        releasewatch::watch(watched++, body.data(), body.size());
    });
    struct Case {
        const char* name;
        std::optional<int> status;
    };
    // One check is answered and one refused with 500, so that the wiping is seen on the error path
    // too.
    for (const Case& test : {Case{"answered", std::nullopt}, Case{"refused", 500}}) {
        SCOPED_TRACE(test.name);
        fake_->clearFaults();
        if (test.status)
            fault("validatePassword", *test.status, rynt::errorBody("KAE99"));
        // The slot the observer will use next. The count must then grow by exactly one, or the
        // slot checked below would not belong to this request.
        const std::size_t slot = watched;
        password = stem + test.name;
        const auto result = service_.validatePassword(SecretValue(password));
        EXPECT_EQ(result.answered, !test.status.has_value());
        ASSERT_EQ(watched, slot + 1);
        EXPECT_TRUE(releasewatch::released(slot));
        EXPECT_TRUE(releasewatch::clean(slot));
    }
    EXPECT_EQ(requestsOf("validatePassword").size(), 2U);
}

TEST_F(PasswordPolicyTest, ChecksFromSeveralThreadsRunOneAfterAnother) {
    std::vector<std::thread> threads;
    // Sized before the threads start: each writes to its own element and the vector never
    // reallocates, so the results need no lock.
    std::vector<PasswordPolicyValidationResult> results(6);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([this, &results, i] {
            results[i] = service_.validatePassword(SecretValue(std::string_view("Same-Pass-1!")));
        });
    for (auto& thread : threads)
        thread.join();
    // A check that a newer one overtook while it waited gives no verdict; the others all give
    // the one answer.
    std::size_t answered = 0;
    for (const auto& result : results) {
        if (!result.answered)
            continue;
        ++answered;
        EXPECT_TRUE(result.valid);
    }
    // How many checks are overtaken depends on the scheduling, so only the lower bound is fixed.
    EXPECT_GE(answered, 1U);
    // The checks that got a verdict share one request: the first sends it and later ones with the
    // same password use its cached answer.
    EXPECT_EQ(requestsOf("validatePassword").size(), 1U);
}

// Three checks typed one after another against a service that never answers, then the program
// ends: the stop ends the check under way, the waiting ones make no request of their own and
// everything is over well within the shutdown's bound.
TEST_F(PasswordPolicyTest, ChecksFromSeveralThreadsEndPromptlyAtTheProgramsEnd) {
    katest::HostileServer silent(katest::HostileServer::Behaviour::SilentAfterAccept);
    PasswordPolicyService stalled;
    stalled.getServerConfig().addServer(silent.url());
    stalled.setClientCredentials(
        Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
    std::vector<std::thread> threads;
    std::vector<PasswordPolicyValidationResult> results(3);
    for (std::size_t i = 0; i < results.size(); ++i)
        threads.emplace_back([&stalled, &results, i] {
            // Each thread has a password of its own, so that no check could be settled by the
            // answer to another.
            results[i] = stalled.validatePassword(SecretValue("Typed-Pass-" + std::to_string(i)));
        });
    // The first check is held by the silent server.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    // Bounded, so that a check that never connects makes the assertion below fail instead of
    // hanging the test.
    while (silent.accepted() == 0 && std::chrono::steady_clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    // Exactly one connection: the other two checks wait for their turn without opening any.
    ASSERT_EQ(silent.accepted(), 1);

    const auto stoppedAt = std::chrono::steady_clock::now();
    // Stops the REST clients of the whole process, which ends the call held by the silent server;
    // stopChecks() then deals with this service's checks.
    KaRestClient::stopEveryClient();
    stalled.stopChecks();
    for (auto& thread : threads)
        thread.join();
    const auto took = std::chrono::steady_clock::now() - stoppedAt;
    // The stop was process-wide and would reach later tests. Lifting it here also means that the
    // refusal of the last check below comes from stopChecks() on this service and not from stopped
    // clients.
    KaRestClient::allowClientsAgainForTests();
    // The silent server would hold each check until its deadline of 20 s; ending well before it
    // shows that the stop ended them, whatever the machine's load.
    EXPECT_LT(took, std::chrono::seconds(15));
    for (const auto& result : results)
        EXPECT_FALSE(result.answered);
    EXPECT_EQ(silent.accepted(), 1);
    // Checks after the end make no request.
    EXPECT_FALSE(stalled.validatePassword(SecretValue(std::string_view("Later-Pass-1"))).answered);
    EXPECT_EQ(silent.accepted(), 1);
}

} // namespace
