#include "services/ryn/RynClient.h"

#include "osinfo/OsInfo.h"
#include "services/Credentials.h"
#include "services/KaRestClient.h"
#include "services/ServiceSession.h"
#include "services/status/StatusManager.h"
#include "utils/Version.h"

#include "RynClientFixture.h"
#include "RynTestSupport.h"
#include "common/event_pump.h"

#include <Poco/Timestamp.h>
#include <gtest/gtest.h>
#include <wx/event.h>

#include <Poco/Net/NetException.h>
#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

namespace {

using rynt::errorBody;
using rynt::EventLog;
using rynt::kUserEmail;
using rynt::kUserPassword;
using rynt::RynClientTest;

TEST_F(RynClientTest, LoginRunsInTheServicesOrderAndRaisesItsEvents) {
    // The status monitor's checks of the AI services run beside the login on clients of their
    // own; without a client they send nothing.
    StatusManager::getInstance().setRawClientProvider({});
    loginFully();
    EXPECT_TRUE(client_->isLoggedIn());
    const std::vector<RynEvent> first(log_->seen.begin(), log_->seen.begin() + 3);
    EXPECT_EQ(first, (std::vector<RynEvent>{RynEvent::BEFORE_LOGIN, RynEvent::LOGGED_IN,
                                            RynEvent::USER_MESSAGES_RECEIVED}));
    // Then the four background reads, each once, in the order their workers finish.
    const std::multiset<RynEvent> refreshed(log_->seen.begin() + 3, log_->seen.end());
    EXPECT_EQ(refreshed, (std::multiset<RynEvent>{
                             RynEvent::QUOTA_CHANGED, RynEvent::LANGUAGE_MODELS_CHANGED,
                             RynEvent::USER_ADDRESS_CHANGED, RynEvent::USER_AVVS_CHANGED}));
    // The session probe, the root, the user; the user's locale "de" differs from the service
    // locale "en", so it is written (from the root's link); the messages from the cached user
    // position. Then each worker's probe and its reads, on connections of their own.
    const std::vector<std::string> requests = serviceRequests();
    ASSERT_GE(requests.size(), 7U);
    EXPECT_EQ(std::vector<std::string>(requests.begin(), requests.begin() + 7),
              (std::vector<std::string>{"GET root", "GET root", "GET myuser", "GET root",
                                        "PATCH myuser", "GET myuser", "GET messages"}));
    // Each read once; the navigation before it depends on what the shared link cache already
    // knows when a worker starts.
    const std::multiset<std::string> background(requests.begin() + 7, requests.end());
    for (const char* read :
         {"GET models", "GET quota", "GET addresses", "GET advs", "GET validAdv"})
        EXPECT_EQ(background.count(read), 1U) << read;
    for (const std::string& request : background)
        EXPECT_TRUE(request == "GET root" || request == "GET myuser" || request == "GET i18n" ||
                    request == "GET documents" || request == "GET documentAdvs" ||
                    request == "GET models" || request == "GET quota" ||
                    request == "GET addresses" || request == "GET advs" ||
                    request == "GET validAdv")
            << request;
    EXPECT_EQ(client_->getUser().locale, "en");
    ASSERT_EQ(client_->getPendingMessages().size(), 3U);
    EXPECT_EQ(client_->getPendingMessages()[0].getTitle(), "Welcome");
    EXPECT_EQ(client_->getPendingMessages()[0].getDate(), "05/01/2024");
    EXPECT_EQ(client_->getPendingMessages()[0].getIsoDateTime(), "2024-05-01T14:30:00");
    EXPECT_FALSE(client_->getPendingMessages()[2].getSelf().empty());
    ASSERT_EQ(client_->getLanguageModels().size(), 2U);
    EXPECT_EQ(client_->getAgbStatus(), AgbStatus::VALID);

    const std::string agent =
        std::string("ka/") + VERSION + " (" + OsInfo::getInstance().getFullVersion() + ")";
    for (const auto& request : fake_->requests()) {
        SCOPED_TRACE(request.method + " " + request.route);
        EXPECT_EQ(request.header("Authorization").value_or("").rfind("Basic ", 0), 0U);
        EXPECT_EQ(request.header("Accept-Language"), "en");
        EXPECT_EQ(request.header("User-Agent"), agent);
    }

    // A second login while logged in logs out first.
    log_->seen.clear();
    fake_->clearRecorder();
    login();
    ASSERT_TRUE(log_->waitFor(RynEvent::LANGUAGE_MODELS_CHANGED));
    ASSERT_GE(log_->seen.size(), 2U);
    EXPECT_EQ(log_->seen[0], RynEvent::LOGGED_OUT);
    EXPECT_EQ(log_->seen[1], RynEvent::BEFORE_LOGIN);
    // The locale matches now: no second PATCH.
    for (const std::string& request : serviceRequests())
        EXPECT_NE(request, "PATCH myuser");

    client_->logout();
    EXPECT_FALSE(client_->isLoggedIn());
    EXPECT_FALSE(provider_.getUserCredentials().has_value());
    EXPECT_TRUE(client_->getPendingMessages().empty());
    EXPECT_TRUE(client_->getLanguageModels().empty());
    EXPECT_EQ(client_->getAgbStatus(), AgbStatus::UNKNOWN);
    EXPECT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    ASSERT_TRUE(log_->logoutContext.has_value());
    EXPECT_EQ(log_->logoutContext->reason, LogoutReason::NONE);
}

// A worker that asks for a logout of its own while one is being carried out (it passed the
// client's stop check just before the teardown): LOGGED_OUT still tells the reason of the logout
// done, and the late request logs nothing out. Before, the late request replaced the reason and
// its own event, queued ahead of LOGGED_OUT, then wiped it: the user was told nothing.
TEST_F(RynClientTest, ALogoutRequestedWhileOneRunsLeavesItsReason) {
    login();
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_IN));
    ASSERT_TRUE(katest::pumpUntil([this] { return !client_->isLoginUnderWay(); }, 10000));
    const KaRestError maintenance(503, errorBody("KAS01"));
    std::atomic<bool> asked{false};
    const std::shared_ptr<RynTask> late = client_->startTask(
        "late logout request",
        [this, &asked, maintenance](RynTask&) {
            // The logout under way has begun once the client no longer counts as logged in;
            // the teardown joins this worker before it announces LOGGED_OUT.
            const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (client_->isLoggedIn() && std::chrono::steady_clock::now() < until)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            client_->requestLogout(LogoutContext{LogoutReason::MAINTENANCE, maintenance});
            asked.store(true);
        },
        {}, false);
    ASSERT_TRUE(late);
    client_->requestLogout(LogoutReason::SESSION_ENDED);
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    EXPECT_TRUE(asked.load());
    ASSERT_TRUE(log_->logoutContext.has_value());
    EXPECT_EQ(log_->logoutContext->reason, LogoutReason::SESSION_ENDED);
    // The late request's event is handled once the client is logged out: nothing more happens.
    ASSERT_TRUE(katest::pumpUntil([this] { return !client_->isLogoutPending(); }, 10000));
    EXPECT_EQ(std::count(log_->seen.begin(), log_->seen.end(), RynEvent::LOGGED_OUT), 1);
    EXPECT_EQ(client_->getRequestedLogoutContext().reason, LogoutReason::NONE);
}

TEST_F(RynClientTest, ErrorsAreClassifiedByStatusReasonAndContext) {
    using T = RequestContextType;
    const KaRestError unauthorized(401, errorBody("KAE05"));
    const KaRestError unreachable(503, errorBody("KACE01"));
    const KaRestError maintenance(503, errorBody("KAS01"));
    const KaRestError refused(409, errorBody("KAE21"));
    struct Case {
        const char* name;
        const KaRestError& error;
        RequestContextType type;
        bool recorded;
        bool endsLogin;
        LogoutReason reason;
    };
    const Case cases[] = {
        {"401 login", unauthorized, T::LOGIN, true, false, LogoutReason::NONE},
        {"401 user action", unauthorized, T::USER_ACTION, true, true, LogoutReason::SESSION_ENDED},
        {"401 background", unauthorized, T::BACKGROUND, true, true, LogoutReason::SESSION_ENDED},
        {"KACE01 login", unreachable, T::LOGIN, true, false, LogoutReason::NONE},
        {"KACE01 user action", unreachable, T::USER_ACTION, false, true,
         LogoutReason::CONNECTIVITY_LOST},
        {"KACE01 background", unreachable, T::BACKGROUND, false, false, LogoutReason::NONE},
        {"maintenance login", maintenance, T::LOGIN, true, false, LogoutReason::NONE},
        {"maintenance user action", maintenance, T::USER_ACTION, false, true,
         LogoutReason::MAINTENANCE},
        {"maintenance background", maintenance, T::BACKGROUND, false, true,
         LogoutReason::MAINTENANCE},
        {"other login", refused, T::LOGIN, true, false, LogoutReason::NONE},
        {"other user action", refused, T::USER_ACTION, true, false, LogoutReason::NONE},
        {"other background", refused, T::BACKGROUND, true, false, LogoutReason::NONE},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(client_->classifyError(test.error, test.type), test.endsLogin);
        EXPECT_EQ(client_->handleError(RynEvent::KAREC_ERROR, test.error, test.type),
                  test.endsLogin);
        EXPECT_EQ(client_->getErrors(RynEvent::KAREC_ERROR).size(), test.recorded ? 1U : 0U);
        EXPECT_EQ(client_->isLogoutPending(), test.endsLogin);
        const LogoutContext context = client_->getRequestedLogoutContext();
        EXPECT_EQ(context.reason, test.reason);
        EXPECT_EQ(context.error.has_value(), test.reason == LogoutReason::MAINTENANCE);
        // Not logged in: the requested logout only clears its flag on the GUI thread.
        katest::pumpPending();
        EXPECT_FALSE(client_->isLogoutPending());
        EXPECT_TRUE(client_->getErrors(RynEvent::KAREC_ERROR).empty());
    }
    EXPECT_FALSE(client_->classifyError(unauthorized, static_cast<RequestContextType>(3)));
}

// Within a session a refusal of the credentials is told by the logout it brings and by nothing
// else: no error of the request waits to be shown, whichever thread takes what first. An answer
// without the service's texts (an empty one, say) is recorded as an unknown error without its
// status, so a recorded error could not even be recognised as the refusal.
TEST_F(RynClientTest, ARefusalWithinTheSessionIsToldByItsLogoutAlone) {
    using T = RequestContextType;
    const struct {
        const char* name;
        std::string body;
        RequestContextType type;
    } cases[] = {
        {"the service's refusal, user action", errorBody("KAE05"), T::USER_ACTION},
        {"the service's refusal, background", errorBody("KAE05"), T::BACKGROUND},
        {"an answer without texts, background", std::string(), T::BACKGROUND},
    };
    for (const auto& row : cases) {
        SCOPED_TRACE(row.name);
        login();
        ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_IN));
        ASSERT_TRUE(katest::pumpUntil([this] { return !client_->isLoginUnderWay(); }, 10000));
        log_->seen.clear();
        log_->delivered.clear();
        log_->logoutContext.reset();
        EXPECT_TRUE(
            client_->handleError(RynEvent::KAREC_ERROR, KaRestError(401, row.body), row.type));
        EXPECT_TRUE(client_->getErrors(RynEvent::KAREC_ERROR).empty());
        ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
        ASSERT_TRUE(log_->logoutContext.has_value());
        EXPECT_EQ(log_->logoutContext->reason, LogoutReason::SESSION_ENDED);
        for (const auto& [event, errors] : log_->delivered)
            EXPECT_TRUE(errors.empty()) << enumName(event);
    }
}

TEST_F(RynClientTest, RecordedErrorsAreDeliveredOnceWithTheirFixedTexts) {
    client_->addError(RynEvent::KAREC_ERROR,
                      KaRestError(404, std::string("<h1>404 - Not Found</h1>")));
    client_->addError(RynEvent::KAREC_ERROR, KaRestError(500, std::string()));
    client_->addError(RynEvent::KAREC_ERROR, KaRestError(404, errorBody("KAE00")));
    client_->addError(RynEvent::KAREC_ERROR, KaError(u"T", u"M", u"KACE00"));
    const auto recorded = client_->getErrors(RynEvent::KAREC_ERROR);
    ASSERT_EQ(recorded.size(), 3U);
    EXPECT_EQ(recorded[0].getReasonStr(), u"KACE05");
    EXPECT_EQ(recorded[0].getStatusCode(), 404);
    EXPECT_EQ(recorded[1].getReasonStr(), u"KACE00");
    EXPECT_EQ(recorded[1].getStatusCode(), -1);
    EXPECT_EQ(recorded[1].getTitle(), u"Unknown Error");
    EXPECT_EQ(recorded[2].getReasonStr(), u"KAE00");
    ASSERT_TRUE(log_->waitFor(RynEvent::KAREC_ERROR));
    katest::pumpPending();
    ASSERT_EQ(log_->delivered.size(), 3U);
    EXPECT_EQ(log_->delivered[0].second.size(), 3U);
    EXPECT_TRUE(log_->delivered[1].second.empty());
    EXPECT_TRUE(client_->getErrors(RynEvent::KAREC_ERROR).empty());
}

TEST_F(RynClientTest, BackgroundUnauthorizedEndsTheSession) {
    loginFully();
    kafake::Account changed = *fake_->account(kUserEmail);
    changed.password = "Changed-Secret-9!";
    fake_->addAccount(changed);
    EXPECT_TRUE(client_->fetchPendingMessages().empty());
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    EXPECT_FALSE(client_->isLoggedIn());
    ASSERT_TRUE(log_->logoutContext.has_value());
    EXPECT_EQ(log_->logoutContext->reason, LogoutReason::SESSION_ENDED);
}

TEST_F(RynClientTest, MaintenanceOnAUserActionEndsTheLoginWithItsError) {
    loginFully();
    kafake::Maintenance down;
    down.global = true;
    fake_->setMaintenance(down);
    client_->updateAGB();
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    ASSERT_TRUE(log_->logoutContext.has_value());
    EXPECT_EQ(log_->logoutContext->reason, LogoutReason::MAINTENANCE);
    ASSERT_TRUE(log_->logoutContext->error.has_value());
    EXPECT_EQ(log_->logoutContext->error->getReasonStr(), u"KAS01");
    EXPECT_FALSE(log_->has(RynEvent::KAREC_ERROR));
    EXPECT_FALSE(StatusManager::getInstance().isGlobalAvailable());
}

TEST_F(RynClientTest, UnreachableServiceInTheBackgroundChangesNothing) {
    loginFully();
    log_->seen.clear();
    fake_->stopListener(kafake::kHttp);
    EXPECT_TRUE(client_->fetchPendingMessages().empty());
    katest::pumpUntil([] { return false; }, 200);
    EXPECT_TRUE(log_->seen.empty());
    EXPECT_TRUE(client_->isLoggedIn());
    EXPECT_FALSE(client_->isLogoutPending());
}

TEST_F(RynClientTest, FailOverToTheSecondServer) {
    client_->addServer(fake_->url(kafake::kHttpSecond));
    const std::string first = fake_->url(kafake::kHttp);
    const std::string second = fake_->url(kafake::kHttpSecond);
    fake_->stopListener(kafake::kHttp);
    loginFully();
    EXPECT_TRUE(client_->isLoggedIn());
    EXPECT_EQ(client_->getServers(), (std::vector<std::string>{second, first}));
    fake_->clearRecorder();
    const auto next = client_->createRawClient();
    ASSERT_TRUE(next);
    next->resourceGet(HalRel("/"));
    EXPECT_EQ(fake_->requests().back().listener, kafake::kHttpSecond);
}

TEST_F(RynClientTest, MaintenanceAtTheFirstServerTriesNoOther) {
    client_->addServer(fake_->url(kafake::kHttpSecond));
    kafake::Maintenance down;
    down.global = true;
    fake_->setMaintenance(down);
    login();
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGIN_FAILED));
    EXPECT_FALSE(client_->isLoggedIn());
    for (const auto& request : fake_->requests())
        EXPECT_NE(request.listener, kafake::kHttpSecond);
    EXPECT_EQ(client_->getServers().front(), fake_->url(kafake::kHttp));
    ASSERT_FALSE(log_->delivered.empty());
    EXPECT_EQ(log_->delivered.back().second.at(0).getReasonStr(), u"KAS01");
}

TEST_F(RynClientTest, RefusedLoginsTellWhatIsMissing) {
    account([](kafake::Account& a) { a.terms = kafake::Terms::Outdated; });
    login();
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGIN_FAILED));
    EXPECT_EQ(client_->getAgbStatus(), AgbStatus::OUTDATED);
    const auto& failed = log_->delivered.back().second;
    ASSERT_EQ(failed.size(), 1U);
    EXPECT_EQ(failed[0].getReasonStr(), u"KAE15");
    ASSERT_TRUE(failed[0].getRequestContext() && failed[0].getRequestContext()->client);
    const auto refusedClient = failed[0].getRequestContext()->client;
    const auto terms = client_->getValidAGB(refusedClient);
    ASSERT_EQ(terms.outcome, AGBGetValidOutcome::OK);
    EXPECT_FALSE(terms.value->empty());
    EXPECT_EQ(client_->confirmAGB(refusedClient).outcome, AGBConfirmOutcome::OK);
    EXPECT_EQ(client_->getAgbStatus(), AgbStatus::VALID);
    // The refused login's credentials stayed with the provider.
    client_->login();
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_IN));
    EXPECT_TRUE(client_->isLoggedIn());
    client_->logout();

    account([](kafake::Account& a) { a.terms = kafake::Terms::Missing; });
    login();
    katest::pumpPending();
    EXPECT_EQ(client_->getAgbStatus(), AgbStatus::MISSING);

    account([](kafake::Account& a) {
        a.terms = kafake::Terms::Valid;
        a.verified = false;
    });
    log_->seen.clear();
    login();
    ASSERT_TRUE(log_->waitFor(RynEvent::VERIFICATION_PENDING));
    EXPECT_TRUE(log_->has(RynEvent::LOGIN_FAILED));
    EXPECT_TRUE(client_->getAccountOperations().getVerificationPending().verificationPending);
    EXPECT_EQ(client_->getAccountOperations().getVerificationPending().codeLength, 6);
    EXPECT_FALSE(client_->isLoggedIn());

    // A verification answer saying nothing is pending: the refusal alone, the state kept.
    fault("userVerification", 200, "{\"verificationPending\":false,\"codeLength\":4}");
    log_->seen.clear();
    login();
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGIN_FAILED));
    katest::pumpPending();
    EXPECT_FALSE(log_->has(RynEvent::VERIFICATION_PENDING));
    EXPECT_EQ(client_->getAccountOperations().getVerificationPending().codeLength, 6);
}

TEST_F(RynClientTest, LogoutStopsWaitingWorkersAtOnce) {
    loginFully();
    fake_->clearRecorder();
    kafake::FaultRule slow;
    slow.route = "messages";
    slow.fault.delay = std::chrono::milliseconds(3000);
    fake_->addFault(slow);
    for (int i = 0; i < 3; ++i)
        client_->registerWorkerThread(std::thread([this] { client_->fetchPendingMessages(); }));
    ASSERT_TRUE(katest::pumpUntil([this] { return requestsOf("myuser").size() >= 3; }));
    log_->seen.clear();
    const auto start = std::chrono::steady_clock::now();
    client_->logout();
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_OUT));
    katest::pumpUntil([] { return false; }, 300);
    EXPECT_EQ(log_->seen.back(), RynEvent::LOGGED_OUT);
}

// A worker that does not end at the logout (a long file read, say) is waited for within the
// logout's bound and then left to end by itself: the logout returns, and says so in the log.
TEST_F(RynClientTest, LogoutAbandonsAWorkerThatOutlastsItsBound) {
    loginFully();
    struct Gate {
        std::mutex mutex;
        std::condition_variable wake;
        bool open = false;
    };
    const auto gate = std::make_shared<Gate>();
    const auto ended = std::make_shared<std::atomic<bool>>(false);
    client_->registerWorkerThread(std::thread([gate, ended] {
        std::unique_lock lock(gate->mutex);
        gate->wake.wait_for(lock, std::chrono::seconds(120), [&] { return gate->open; });
        ended->store(true);
    }));
    const auto start = std::chrono::steady_clock::now();
    client_->logout();
    const auto took = std::chrono::steady_clock::now() - start;
    // The logout came back while the worker still waited at its gate.
    EXPECT_FALSE(ended->load());
    {
        std::lock_guard lock(gate->mutex);
        gate->open = true;
    }
    gate->wake.notify_all();
    // It waited for the worker first: a lower bound, which no load can make fail.
    EXPECT_GE(took, RynClient::kLogoutJoinBound);
    EXPECT_FALSE(client_->isLoggedIn());
    EXPECT_EQ(client_->keptWorkerCountForTests(), 0U);
}

TEST_F(RynClientTest, MessagesAreMarkedInOrderUntilTheFirstFailure) {
    loginFully();
    const auto messages = client_->getPendingMessages();
    ASSERT_EQ(messages.size(), 3U);
    fault("message", 500, errorBody("KAE99"), 2);
    fake_->clearRecorder();
    client_->markAsRead(messages);
    EXPECT_EQ(requestsOf("message").size(), 2U);
    const auto left = fake_->account(kUserEmail)->messages;
    ASSERT_EQ(left.size(), 2U);
    EXPECT_EQ(left[0].id, "m2");
    const auto errors = client_->getErrors(RynEvent::KAREC_ERROR);
    ASSERT_EQ(errors.size(), 1U);
    EXPECT_EQ(errors[0].getStatusCode(), 500);

    client_->logout();
    fake_->clearRecorder();
    client_->markAsRead(messages);
    EXPECT_TRUE(fake_->requests().empty());

    account([](kafake::Account& a) { a.messages.clear(); });
    log_->seen.clear();
    loginFully();
    EXPECT_FALSE(log_->has(RynEvent::USER_MESSAGES_RECEIVED));
}

TEST_F(RynClientTest, LanguageModelsRefreshEverySixHours) {
    loginFully();
    EXPECT_FALSE(client_->shouldRefreshLanguageModels());
    const std::int64_t now = Poco::Timestamp().epochMicroseconds();
    client_->setLastLanguageModelsRefreshForTests(now - RynClient::kLanguageModelsRefreshPeriod +
                                                  60'000'000);
    EXPECT_FALSE(client_->shouldRefreshLanguageModels());
    client_->setLastLanguageModelsRefreshForTests(now - RynClient::kLanguageModelsRefreshPeriod);
    EXPECT_TRUE(client_->shouldRefreshLanguageModels());
    client_->setLanguageModels({});
    client_->setLastLanguageModelsRefreshForTests(now);
    EXPECT_TRUE(client_->shouldRefreshLanguageModels());

    // No enabled model: the list stays and nothing is raised.
    client_->setLanguageModels({RynModel(u"de_DE", u"Deutsch", "PRIMARY")});
    account([](kafake::Account& a) { a.models = {{"de_DE", "Deutsch", "PRIMARY", false}}; });
    log_->seen.clear();
    client_->doRefreshLanguageModels();
    katest::pumpPending();
    EXPECT_EQ(client_->getLanguageModels().size(), 1U);
    EXPECT_TRUE(log_->seen.empty());

    client_->setAGBState("outdated");
    EXPECT_EQ(client_->getAgbStatus(), AgbStatus::OUTDATED);
    client_->setAGBState("Valid");
    EXPECT_EQ(client_->getAgbStatus(), AgbStatus::OUTDATED);
}

TEST_F(RynClientTest, WorkersStoppedClientsAndRepeatedLogoutRequests) {
    // A worker registered while the list is closed is waited for at once.
    client_->joinWorkerThreads();
    std::atomic<bool> ran{false};
    client_->registerWorkerThread(std::thread([&ran] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        ran = true;
    }));
    EXPECT_TRUE(ran);
    client_->reopenWorkerThreads();
    // A worker that joins the list itself is detached, not joined (which would never end).
    std::atomic<bool> joined{false};
    client_->registerWorkerThread(std::thread([this, &joined] {
        client_->joinWorkerThreads();
        joined = true;
    }));
    ASSERT_TRUE(katest::pumpUntil([&joined] { return joined.load(); }));
    client_->joinWorkerThreads();
    client_->reopenWorkerThreads();

    // Clients already gone are skipped; the living ones are stopped for good.
    auto gone = client(), living = client();
    client_->registerActiveClient(gone);
    client_->registerActiveClient(living);
    gone.reset();
    client_->stopAllInFlight();
    EXPECT_THROW(living->resourceGet(HalRel("/")), Poco::Net::HTTPException);
    EXPECT_EQ(living->getResponseStatusCode(), 499);

    // Only the first logout request counts until the GUI thread has carried it out.
    const RequestGuard guard = client_->makeRequestGuard();
    client_->requestLogout(LogoutReason::CONNECTIVITY_LOST);
    client_->requestLogout(LogoutReason::SESSION_ENDED);
    EXPECT_FALSE(guard());
    EXPECT_TRUE(client_->isLogoutPending());
    katest::pumpPending();
    EXPECT_FALSE(client_->isLogoutPending());
    EXPECT_EQ(client_->getRequestedLogoutContext().reason, LogoutReason::NONE);
    client_->requestLogout(LogoutReason::SESSION_ENDED);
    EXPECT_TRUE(guard());
    katest::pumpPending();
}

} // namespace

namespace {

// The other services (the AI assistant's connections) hear of every end of a login: the logout,
// and a login that replaces the one before.
TEST_F(RynClientTest, TheEndOfEveryLoginIsReported) {
    std::atomic<int> ended{0};
    ServiceSession& session = ServiceSession::getInstance();
    const std::uint64_t subscription = session.subscribe([&ended] { ++ended; });
    const std::uint64_t before = session.generation();
    loginFully();
    const int atLogin = ended.load();
    EXPECT_GE(atLogin, 1);
    client_->logout();
    EXPECT_EQ(ended.load(), atLogin + 1);
    EXPECT_GT(session.generation(), before + 1);
    session.unsubscribe(subscription);
    client_->logout();
    EXPECT_EQ(ended.load(), atLogin + 1);
}

// A login on its worker against a user resource that does not answer: the caller is free at
// once, a second login asked for meanwhile is kept for its end, and a cancel or a logout ends
// it without waiting for the service and drops the kept one; LOGIN_ENDED comes last; the next
// login goes through.
TEST_F(RynClientTest, ALoginOnItsWorkerEndsAtACancelOrALogout) {
    for (const bool byLogout : {false, true}) {
        SCOPED_TRACE(byLogout ? "logout" : "cancel");
        fake_->clearRecorder();
        kafake::FaultRule silent;
        silent.route = "myuser";
        silent.fault.delay = std::chrono::milliseconds(25000);
        fake_->addFault(silent);
        log_->seen.clear();
        ASSERT_TRUE(client_->startLogin(Credentials(kUserEmail, SecretValue(kUserPassword))));
        EXPECT_TRUE(client_->isLoginRunning());
        EXPECT_TRUE(client_->isLoginUnderWay());
        EXPECT_TRUE(client_->startLogin(Credentials(kUserEmail, SecretValue(kUserPassword))));
        ASSERT_TRUE(katest::pumpUntil([this] { return !requestsOf("myuser").empty(); }));
        if (byLogout) {
            client_->logout();
            // The logout joined the login's worker.
            EXPECT_FALSE(client_->isLoginRunning());
        } else {
            client_->cancelLogin();
        }
        // Well within the service's delay.
        ASSERT_TRUE(log_->waitFor(RynEvent::LOGIN_ENDED));
        EXPECT_FALSE(client_->isLoginRunning());
        EXPECT_FALSE(client_->isLoginUnderWay());
        if (!byLogout) {
            // The refusal, then the end.
            ASSERT_GE(log_->seen.size(), 2u);
            EXPECT_EQ(log_->seen[log_->seen.size() - 2], RynEvent::LOGIN_FAILED);
            EXPECT_EQ(log_->seen.back(), RynEvent::LOGIN_ENDED);
        }
        // The kept login was dropped: one request of the user resource, none after the end.
        katest::pumpPending();
        EXPECT_EQ(requestsOf("myuser").size(), 1u);
        EXPECT_FALSE(client_->isLoginRunning());
        EXPECT_FALSE(client_->isLoggedIn());
        fake_->clearFaults();
    }
    log_->seen.clear();
    ASSERT_TRUE(client_->startLogin(Credentials(kUserEmail, SecretValue(kUserPassword))));
    EXPECT_TRUE(log_->waitFor(RynEvent::LOGGED_IN));
    EXPECT_TRUE(log_->waitFor(RynEvent::LOGIN_ENDED));
    EXPECT_FALSE(client_->isLoginRunning());
    EXPECT_TRUE(client_->isLoggedIn());
}

// A flow that answers a login's outcome with a new login (the verification's new code, the
// terms accepted, the login dialog again after a wrong password) does so while the earlier
// login's worker has not announced its end yet: the new login is kept and runs at that end, so
// the flow gets its login whatever the worker's timing.
TEST_F(RynClientTest, ALoginAskedForFromAnOutcomeRunsAfterTheEarlierLogin) {
    struct Retry {
        RynClient* client;
        bool underWay = false;
        bool started = false;
        SlotResult on(RynEventSlotData) {
            if (started)
                return SlotResult::NEXT_SLOT;
            started = true;
            underWay = client->isLoginUnderWay();
            EXPECT_TRUE(client->startLogin(Credentials(kUserEmail, SecretValue(kUserPassword))));
            return SlotResult::NEXT_SLOT;
        }
    } retry{client_.get()};
    ScopedConnections connections;
    connections += client_->connectRynEvent(RynEvent::LOGIN_FAILED, &Retry::on, &retry);
    log_->seen.clear();
    ASSERT_TRUE(client_->startLogin(Credentials(kUserEmail, SecretValue("Wrong-Passw0rd!"))));
    ASSERT_TRUE(log_->waitFor(RynEvent::LOGGED_IN));
    EXPECT_TRUE(retry.underWay);
    ASSERT_TRUE(katest::pumpUntil([this] {
        return std::count(log_->seen.begin(), log_->seen.end(), RynEvent::LOGIN_ENDED) == 2;
    }));
    EXPECT_TRUE(client_->isLoggedIn());
    EXPECT_FALSE(client_->isLoginUnderWay());
    // In order: the refusal, the first login's end, the second login.
    const auto failed = std::find(log_->seen.begin(), log_->seen.end(), RynEvent::LOGIN_FAILED);
    const auto firstEnd = std::find(log_->seen.begin(), log_->seen.end(), RynEvent::LOGIN_ENDED);
    const auto loggedIn = std::find(log_->seen.begin(), log_->seen.end(), RynEvent::LOGGED_IN);
    EXPECT_LT(failed, firstEnd);
    EXPECT_LT(firstEnd, loggedIn);
}

} // namespace
