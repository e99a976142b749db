/*
 * Checks how a monitor keeps the statuses of a global service and two AI services, using a fake
 * service that the fixture starts. Reports change a status directly, while checks run on other
 * threads with REST clients to the fake. What the monitor announces lands in a recorder with its
 * arrival time, so tests wait for a number of events and then read them by index, counting the
 * events of their own reports too. Faults and maintenance are set on the fake before a check
 * starts. The last test leaves the monitor out and asks the status client directly.
 */
#include "services/KaRestClient.h"
#include "services/TransportFaultInjector.h"
#include "services/status/StatusClient.h"
#include "services/status/StatusManager.h"

#include "FakeService.h"
#include "FakeWithUser.h"
#include "common/test_env.h"
#include "common/thread_count.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// Shared by the fake's user and the clients made in client(), so the two must stay the same.
constexpr const char* kStatusManagerUserEmail = "status@fake-service.test";
constexpr const char* kStatusManagerUserPassword = "status-Pw-1";

// Serves both as the error handed to the report calls and as a faked 503 answer; the table in the
// last test expects its reason KAS01 back.
const std::string kMaintenanceBody =
    "{\"reason\":\"KAS01\",\"title\":\"Maintenance\",\"detail\":\"back soon\"}";

/// The STATUS_CHANGED announcements with the moment each arrived; any thread.
class StatusRecorder {
public:
    // The arrival time lets tests measure the delay between two checks.
    struct Event {
        ServiceStatus status;
        Clock::time_point time;
    };

    // The time is taken under the lock, so times never decrease along events_, even when
    // announcements come from several threads.
    SlotResult onStatus(ServiceStatusEventData data) {
        std::lock_guard lock(mutex_);
        events_.push_back({data.status, Clock::now()});
        changed_.notify_all();
        return SlotResult::NEXT_SLOT;
    }

    // Hands out a copy, so a test can index into it while further announcements arrive.
    std::vector<Event> events() const {
        std::lock_guard lock(mutex_);
        return events_;
    }

    /// Waits until `count` announcements arrived; false at the deadline.
    bool waitFor(std::size_t count, milliseconds timeout = milliseconds(10000)) {
        std::unique_lock lock(mutex_);
        // Events that came before the call count too, and more than `count` also passes. A test
        // that needs an exact number has to compare the size itself.
        return changed_.wait_for(lock, timeout, [&] { return events_.size() >= count; });
    }

private:
    mutable std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Event> events_;
};

/// Waits until `condition` holds; false at the deadline.
template <typename Condition> bool eventually(Condition condition, milliseconds timeout) {
    // The condition is tested before the clock, so it runs at least once, and a condition found
    // true is accepted even when the deadline has just passed.
    const auto deadline = Clock::now() + timeout;
    while (!condition()) {
        if (Clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(milliseconds(5));
    }
    return true;
}

// Keeps the fraction of a second, which bounds such as 1.9 and 3.5 need.
double secondsBetween(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

/// A fake with one user and a monitor of its own whose checks get REST clients to the fake.
class StatusManagerTest : public ::testing::Test {
protected:
    void SetUp() override {
        fake_ =
            katest::fakeWithUser(dir_.path(), kStatusManagerUserEmail, kStatusManagerUserPassword);
        monitor_ = std::make_unique<StatusManager>();
        // Runs for checks on other threads and uses the fixture through `this`, so no check may
        // still call it once the fixture is gone.
        monitor_->setRawClientProvider([this] { return client(); });
        // Connected before a test can start a check or make a report, so index 0 is the monitor's
        // first announcement in that test.
        recorderConnection_ = monitor_->connect(KaServiceStatusEvent::STATUS_CHANGED,
                                                &StatusRecorder::onStatus, &recorder_);
    }

    // Ends the checks while the fake and the recorder still exist. Tests that already shut the
    // monitor down come here as well, so a second shutdown has to be harmless.
    void TearDown() override { monitor_->shutdown(); }

    // Makes a new client at each call, so checks share none. The timeout of 5000 ms is longer than
    // the delays the tests inject (800 and 3000 ms), so a delayed answer is still awaited.
    std::shared_ptr<KaRestClient> client() const {
        auto made = std::make_shared<KaRestClient>(kStatusManagerUserEmail,
                                                   SecretValue(kStatusManagerUserPassword), "1.0");
        made->initSession(fake_->url(kafake::kHttp));
        made->setTimeoutForTests(milliseconds(5000));
        made->setConnectionErrorResponse(KaErrorUtil::createConnectionErrorResponse());
        return made;
    }

    // A route without a counter gives 0, so tests can ask for routes that were never requested.
    unsigned served(const std::string& route) const {
        const auto counters = fake_->counters();
        const auto found = counters.find(route);
        return found == counters.end() ? 0 : found->second;
    }

    // Members are destroyed in reverse order: the monitor goes first, before the recorder and the
    // fake that its checks use.
    katest::TempDir dir_;
    std::unique_ptr<kafake::FakeService> fake_;
    StatusRecorder recorder_;
    ScopedHubConnection recorderConnection_;
    std::unique_ptr<StatusManager> monitor_;
};

TEST_F(StatusManagerTest, MaintenanceIsCheckedAgainAfterItsRetryAfter) {
    kafake::Maintenance maintenance;
    maintenance.global = true;
    // The two seconds come back as retryAfterSeconds and set the distance to the second
    // announcement, measured below.
    maintenance.retryAfterSeconds = 2;
    fake_->setMaintenance(maintenance);

    monitor_->checkGlobalAsync();
    ASSERT_TRUE(recorder_.waitFor(1));
    const auto first = recorder_.events().front();
    EXPECT_EQ(first.status.serviceId, ServiceId::GLOBAL);
    EXPECT_FALSE(first.status.available);
    EXPECT_FALSE(first.status.checkRequired);
    ASSERT_TRUE(first.status.error.has_value());
    EXPECT_TRUE(KaErrorUtil::isMaintenanceError(*first.status.error));
    EXPECT_EQ(first.status.retryAfterSeconds, 2);
    EXPECT_TRUE(monitor_->hasScheduledChecks());
    EXPECT_FALSE(monitor_->isGlobalAvailable());

    // Waits longer than the 3.5 seconds allowed below, so a check that is somewhat late fails with
    // its measured delay and not merely with a missing event.
    ASSERT_TRUE(recorder_.waitFor(2, milliseconds(6000)));
    const auto second = recorder_.events()[1];
    EXPECT_EQ(second.status.serviceId, ServiceId::GLOBAL);
    const double after = secondsBetween(first.time, second.time);
    // The distance is taken between arrivals, not between the planned times: a little under 2
    // seconds is accepted, and more room is left above for the request itself.
    EXPECT_GE(after, 1.9);
    EXPECT_LE(after, 3.5);
    // The AI services are never checked while the global service is down.
    EXPECT_EQ(served("aiqueryStatus") + served("aidialogStatus"), 0U);
}

TEST_F(StatusManagerTest, GlobalDownMakesTheAIServicesUnconfirmedWithoutAnnouncing) {
    monitor_->reportGlobalAvailable();
    monitor_->reportAIQueryAvailable();
    monitor_->reportAIDialogAvailable();
    EXPECT_TRUE(monitor_->isAIQueryAvailable());
    EXPECT_TRUE(monitor_->isAIDialogAvailable());
    // A report after a login starts no check by itself.
    EXPECT_TRUE(fake_->requests().empty());
    EXPECT_FALSE(monitor_->hasScheduledChecks());

    // A retry after 120 seconds plans a check that cannot come due within the test.
    monitor_->reportGlobalUnavailable(KaRestError(503, kMaintenanceBody), 120);
    const auto events = recorder_.events();
    // Three reports of available services and one of the global service down make four. The AI
    // services' change adds none and shows only in the getters. Nothing is waited for, so reports
    // must announce before they return.
    ASSERT_EQ(events.size(), 4U);
    EXPECT_EQ(events.back().status.serviceId, ServiceId::GLOBAL);
    EXPECT_FALSE(monitor_->isAIQueryAvailable());
    EXPECT_FALSE(monitor_->isAIDialogAvailable());
    for (const ServiceStatus& status :
         {monitor_->getAIQueryStatus(), monitor_->getAIDialogStatus()}) {
        EXPECT_FALSE(status.available);
        EXPECT_TRUE(status.checkRequired);
    }
    EXPECT_TRUE(monitor_->hasScheduledChecks());
}

TEST_F(StatusManagerTest, GlobalFoundBackAnnouncesAllThreeThenChecksTheAIServices) {
    monitor_->reportGlobalUnavailable(KaRestError(503, kMaintenanceBody), 120);
    // Asks at once, without waiting for the check planned 120 seconds ahead.
    monitor_->checkGlobalAsync();
    // Event 0 is the report above, 1 to 3 are the three statuses once the global service is back,
    // and 4 and 5 are the results of the two AI checks.
    ASSERT_TRUE(recorder_.waitFor(6));
    const auto events = recorder_.events();
    ASSERT_EQ(events.size(), 6U);
    const ServiceId announced[] = {ServiceId::GLOBAL, ServiceId::AI_QUERY, ServiceId::AI_DIALOG};
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(events[i + 1].status.serviceId, announced[i]);
        // Only the global service is confirmed at this point; the AI services are announced as
        // needing a check, and their own checks follow.
        EXPECT_EQ(events[i + 1].status.available, i == 0);
        EXPECT_EQ(events[i + 1].status.checkRequired, i != 0);
    }
    // The two AI checks may finish in either order. Two different ids, neither of them GLOBAL,
    // mean one result for each.
    EXPECT_NE(events[4].status.serviceId, events[5].status.serviceId);
    for (int i = 4; i < 6; ++i) {
        EXPECT_NE(events[i].status.serviceId, ServiceId::GLOBAL);
        EXPECT_TRUE(events[i].status.available);
    }
    EXPECT_TRUE(monitor_->isAIQueryAvailable());
    EXPECT_TRUE(monitor_->isAIDialogAvailable());
    EXPECT_EQ(served("aiqueryStatus"), 1U);
    EXPECT_EQ(served("aidialogStatus"), 1U);
    // The check planned by the first report must be gone too, not just those of the AI services.
    EXPECT_FALSE(monitor_->hasScheduledChecks());
}

TEST_F(StatusManagerTest, SecondCheckWhileOneRunsStartsNothing) {
    monitor_->reportGlobalAvailable();
    kafake::FaultRule slow;
    slow.route = "aiqueryStatus";
    // Keeps the first check running while the second is asked for; with a quick answer the first
    // could be over by then.
    slow.fault.delay = milliseconds(800);
    fake_->addFault(slow);
    monitor_->checkAIQueryAsync();
    monitor_->checkAIQueryAsync();
    // The first event is the report of the global service, the second the result of the one check.
    ASSERT_TRUE(recorder_.waitFor(2));
    EXPECT_TRUE(recorder_.events()[1].status.available);
    EXPECT_EQ(served("aiqueryStatus"), 1U);
    // An AI check asks the root as well as its status resource, so a single check shows as one
    // request on each route.
    EXPECT_EQ(served("root"), 1U);
}

TEST_F(StatusManagerTest, ServiceIdOutsideTheEnumeration) {
    // The two entry points differ: a check of an unknown id throws, while getStatus falls back to
    // the global status.
    EXPECT_THROW(monitor_->checkAsync(static_cast<ServiceId>(3)), std::out_of_range);
    monitor_->reportGlobalAvailable();
    const ServiceStatus status = monitor_->getStatus(static_cast<ServiceId>(3));
    EXPECT_EQ(status.serviceId, ServiceId::GLOBAL);
    EXPECT_TRUE(status.available);
    EXPECT_TRUE(fake_->requests().empty());
}

TEST_F(StatusManagerTest, ShutdownStopsAWaitingCheckAndIgnoresEverythingAfter) {
    kafake::FaultRule slow;
    slow.route = "root";
    slow.fault.delay = milliseconds(3000);
    fake_->addFault(slow);
    monitor_->checkGlobalAsync();
    // Shutdown is to meet a check in the middle of its request, so wait until the fake has seen
    // its connection.
    ASSERT_TRUE(eventually([&] { return !fake_->connections().empty(); }, milliseconds(5000)));

    const auto start = Clock::now();
    monitor_->shutdown();
    // Far below the 3 seconds the answer is held back, so shutdown must have cut the request short
    // and not waited for it.
    EXPECT_LT(secondsBetween(start, Clock::now()), 1.5);

    monitor_->reportGlobalAvailable();
    monitor_->reportAIQueryUnavailable(KaRestError(503, kMaintenanceBody), 1);
    monitor_->checkAIDialogAsync();
    EXPECT_TRUE(recorder_.events().empty());
    // The report of an available service above came after the shutdown, so the status is still the
    // unconfirmed one from the start.
    EXPECT_FALSE(monitor_->isGlobalAvailable());
    EXPECT_TRUE(monitor_->getGlobalStatus().checkRequired);
    EXPECT_FALSE(monitor_->hasScheduledChecks());
}

// A check that does not end when its client is stopped (here: still getting its client) holds
// up a bounded shutdown only until the bound: it is abandoned, not waited for, and ends later
// without announcing anything.
TEST_F(StatusManagerTest, ABoundedShutdownAbandonsACheckThatDoesNotEnd) {
    // Taken before the check starts its thread, to tell later when the abandoned one has ended.
    const int threadsBefore = katest::threadCount();
    std::mutex mutex;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    bool returned = false;
    // Stands for a step that stopping a client cannot interrupt, as there is no client yet. It
    // uses the test's locals by reference, so the test must not return before this call has ended.
    monitor_->setRawClientProvider([&]() -> std::shared_ptr<KaRestClient> {
        std::unique_lock lock(mutex);
        entered = true;
        changed.notify_all();
        changed.wait(lock, [&] { return released; });
        returned = true;
        return nullptr;
    });
    monitor_->checkGlobalAsync();
    {
        std::unique_lock lock(mutex);
        ASSERT_TRUE(changed.wait_for(lock, std::chrono::seconds(10), [&] { return entered; }));
    }
    // `released` is set only after this returns, so a shutdown that waited for the check would
    // hang here.
    monitor_->shutdown(Clock::now() + milliseconds(100));
    {
        std::lock_guard lock(mutex);
        EXPECT_FALSE(returned); // shutdown did not wait for it
        released = true;
    }
    changed.notify_all();
    // Besides proving that the abandoned check ends, this keeps the locals used by the provider
    // alive until its thread is gone.
    EXPECT_TRUE(katest::threadsBackTo(threadsBefore));
    {
        std::lock_guard lock(mutex);
        EXPECT_TRUE(returned);
    }
    EXPECT_TRUE(recorder_.events().empty());
}

TEST_F(StatusManagerTest, CheckWithoutClientIsUnconfirmedForAMinute) {
    monitor_->setRawClientProvider(nullptr);
    monitor_->checkGlobalAsync();
    ASSERT_TRUE(recorder_.waitFor(1));
    const ServiceStatus status = recorder_.events().front().status;
    EXPECT_FALSE(status.available);
    EXPECT_TRUE(status.checkRequired);
    ASSERT_TRUE(status.error.has_value());
    // The monitor without a provider gives KACE01, whereas a StatusClient built on a null client
    // gives KACE00 (see the end of the last test).
    EXPECT_EQ(status.error->getReasonStr(), u"KACE01");
    EXPECT_EQ(status.retryAfterSeconds, 60);
    EXPECT_TRUE(fake_->requests().empty());
}

/// Switches the injector's AI query maintenance on for the life of the object.
struct InjectedAIQueryMaintenance {
    // The injector can only be toggled, so its state is read first: toggling it when already on
    // would switch it off. It is shared beyond this test, so the destructor has to switch it off
    // again.
    InjectedAIQueryMaintenance() {
        if (!TransportFaultInjector::getInstance()->isAIQueryMaintenance())
            TransportFaultInjector::getInstance()->toggleAIQueryMaintenance();
    }
    ~InjectedAIQueryMaintenance() {
        if (TransportFaultInjector::getInstance()->isAIQueryMaintenance())
            TransportFaultInjector::getInstance()->toggleAIQueryMaintenance();
    }
};

TEST_F(StatusManagerTest, InjectedAIQueryMaintenanceIsCheckedAgainTenSecondsLater) {
    InjectedAIQueryMaintenance injected;
    monitor_->reportGlobalAvailable();
    monitor_->checkAIQueryAsync();
    // Event 0 is the global report; the injected maintenance comes as event 1 and its repeat as
    // event 2.
    ASSERT_TRUE(recorder_.waitFor(2));
    const auto first = recorder_.events()[1];
    EXPECT_EQ(first.status.serviceId, ServiceId::AI_QUERY);
    EXPECT_FALSE(first.status.available);
    EXPECT_FALSE(first.status.checkRequired);
    ASSERT_TRUE(first.status.error.has_value());
    EXPECT_EQ(first.status.error->getTitle(), u"AI Query maintenance");
    EXPECT_EQ(first.status.retryAfterSeconds, 10);
    EXPECT_FALSE(monitor_->isAIQueryAvailable());
    EXPECT_TRUE(monitor_->isGlobalAvailable());

    ASSERT_TRUE(recorder_.waitFor(3, milliseconds(14000)));
    const auto again = recorder_.events()[2];
    EXPECT_EQ(again.status.serviceId, ServiceId::AI_QUERY);
    EXPECT_FALSE(again.status.available);
    const double after = secondsBetween(first.time, again.time);
    // The retry after 10 seconds, with the same kind of slack as in the global maintenance test.
    EXPECT_GE(after, 9.9);
    EXPECT_LE(after, 11.5);
    // The injected answer takes the place of the request, so nothing reaches the fake's status
    // resource.
    EXPECT_EQ(served("aiqueryStatus"), 0U);
}

/// What one check gives for the answers of the fake.
TEST_F(StatusManagerTest, StatusClientTurnsEachAnswerIntoItsStatus) {
    // `checked` is the service asked about and `result` the one the status speaks of; they differ
    // when the root is what fails. An empty route means no fault. `status` and `reason` are
    // compared only when there is an error, so the rows of available services leave them at 0 and
    // empty.
    struct Case {
        const char* name;
        std::string route;
        kafake::Fault fault;
        ServiceId checked;
        ServiceId result;
        bool available;
        bool checkRequired;
        int status;
        const char16_t* reason;
        std::optional<int> retryAfter;
    };
    kafake::Fault none;
    kafake::Fault notJson;
    notJson.status = 500;
    notJson.notJson = true;
    // A maintenance answer is a confirmed state: unavailable, but with checkRequired false.
    kafake::Fault maintenance;
    maintenance.status = 503;
    maintenance.body = kMaintenanceBody;
    maintenance.headers = {{"Retry-After", "7"}};
    // Any refusal other than maintenance leaves the service unconfirmed, yet its Retry-After of 5
    // seconds is still passed on.
    kafake::Fault refused;
    refused.status = 502;
    refused.body = "{\"reason\":\"KAS02\",\"title\":\"t\",\"detail\":\"d\"}";
    refused.headers = {{"Retry-After", "5"}};
    // With a date in Retry-After the answer still counts as maintenance, but retryAfterSeconds
    // stays empty.
    kafake::Fault dateRetry = maintenance;
    dateRetry.retryAfterAsDate = true;
    const Case cases[] = {
        {"global fine", "", none, ServiceId::GLOBAL, ServiceId::GLOBAL, true, false, 0, u"", {}},
        {"AI fine", "", none, ServiceId::AI_DIALOG, ServiceId::AI_DIALOG, true, false, 0, u"", {}},
        {"status resource no JSON",
         "aiqueryStatus",
         notJson,
         ServiceId::AI_QUERY,
         ServiceId::AI_QUERY,
         false,
         true,
         500,
         u"",
         {}},
        {"status resource maintenance", "aiqueryStatus", maintenance, ServiceId::AI_QUERY,
         ServiceId::AI_QUERY, false, false, 503, u"KAS01", 7},
        {"root maintenance in an AI check", "root", maintenance, ServiceId::AI_DIALOG,
         ServiceId::GLOBAL, false, false, 503, u"KAS01", 7},
        {"other refusal", "root", refused, ServiceId::GLOBAL, ServiceId::GLOBAL, false, true, 502,
         u"KAS02", 5},
        {"Retry-After as a date",
         "root",
         dateRetry,
         ServiceId::GLOBAL,
         ServiceId::GLOBAL,
         false,
         false,
         503,
         u"KAS01",
         {}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        // Without this, the fault of one row would still be in force for the next.
        fake_->clearFaults();
        if (!test.route.empty())
            fake_->addFault({test.route, 0, test.fault});
        StatusClient checker(client());
        const ServiceStatus status = test.checked == ServiceId::GLOBAL ? checker.checkGlobal()
                                     : test.checked == ServiceId::AI_QUERY
                                         ? checker.checkAIQuery()
                                         : checker.checkAIDialog();
        EXPECT_EQ(status.serviceId, test.result);
        EXPECT_EQ(status.available, test.available);
        EXPECT_EQ(status.checkRequired, test.checkRequired);
        // Compares optionals, so a row with {} demands no value at all; 0 would not match.
        EXPECT_EQ(status.retryAfterSeconds, test.retryAfter);
        // An error is present exactly when the service is unavailable.
        ASSERT_EQ(status.error.has_value(), !test.available);
        if (status.error) {
            EXPECT_EQ(status.error->getStatusCode(), test.status);
            EXPECT_EQ(status.error->getReasonStr(), test.reason);
        }
    }
    // A null client yields an unconfirmed status with an error instead of an exception.
    StatusClient without(nullptr);
    const ServiceStatus noClient = without.checkAIQuery();
    EXPECT_TRUE(noClient.checkRequired);
    EXPECT_EQ(noClient.error->getReasonStr(), u"KACE00");
}

} // namespace
