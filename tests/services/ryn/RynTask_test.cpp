// The service client's account operations as tasks on a worker, against the in-process fake:
// a cancel or a logout ends a task whose request the service holds, and the events a task
// raises wait for its release.

#include "services/ryn/RynClient.h"

#include "services/Credentials.h"
#include "services/KaRestClient.h"
#include "services/ryn/RynTask.h"

#include "RynClientFixture.h"
#include "RynTestSupport.h"
#include "common/event_pump.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using rynt::kUserEmail;

// Must be an address without an account on the fake. Registering kUserEmail instead is refused as
// taken, which a later test relies on.
constexpr const char* kRegisteredEmail = "new@fake-service.test";
constexpr const char* kRegisteredPassword = "ryn-Register-3!";
constexpr const char* kRynTaskNewPassword = "ryn-Changed-2!";
/// Far longer than any wait of these tests: a task that ends did not wait for the service.
constexpr std::chrono::milliseconds kSilence(25000);
// Has to stay well below kSilence: with 10 seconds against 25, a task that sat out the delay would
// miss the wait and fail the test.
constexpr int kRynTaskEndWithinMs = 10000;

class RynTaskTest : public rynt::RynClientTest {
protected:
    // The base class sets up first; the client credentials are then in place before a test starts
    // its first task.
    void SetUp() override {
        RynClientTest::SetUp();
        provider_.setClientCredentials(
            Credentials(kafake::kApplicationEmail, SecretValue(kafake::kApplicationPassword)));
    }

    // Delays the answers on one route by kSilence. The request still arrives and is recorded, so
    // served() can turn true while the task is waiting. The rule stays until clearFaults().
    void silence(const std::string& route) {
        kafake::FaultRule rule;
        rule.route = route;
        rule.fault.delay = kSilence;
        fake_->addFault(rule);
    }
    bool served(const std::string& route) const {
        const auto requests = fake_->requests();
        return std::any_of(requests.begin(), requests.end(),
                           [&](const auto& r) { return r.route == route; });
    }
    // Sees only events that were already pumped into the log since it was last cleared, so pump
    // before relying on a count of zero.
    std::size_t count(RynEvent value) const {
        return static_cast<std::size_t>(std::count(log_->seen.begin(), log_->seen.end(), value));
    }
};

/// One account operation as the account flows and pages start it.
struct Operation {
    const char* name;
    const char* route;
    // Used twice: it asks for a login before the operation, and it is the login state expected
    // after the cancel.
    bool loggedIn;
    std::function<void(RynClient&, RynTask&)> run;
};

// Order matters: the login of one round carries over to the next, so the operations that expect no
// login must come before those that need one.
std::vector<Operation> operations() {
    // The address is captured by value below, because the returned operations outlive this local.
    AddressDto address;
    address.street1 = "Weg 3";
    address.zipCode = "12345";
    address.city = "Musterstadt";
    address.country = "DE";
    return {
        {"registration", "users", false,
         [](RynClient& c, RynTask&) {
             c.getAccountOperations().createUser(
                 Credentials(kRegisteredEmail, SecretValue(kRegisteredPassword)));
         }},
        {"password reset", "passwordLoss", false,
         [](RynClient& c, RynTask&) {
             c.getAccountOperations().requestPasswordReset(
                 Credentials(kUserEmail, SecretValue(kRynTaskNewPassword)));
         }},
        {"address", "addresses", true,
         [address](RynClient& c, RynTask&) { c.getAccountOperations().saveUserAddress(address); }},
        {"voucher", "voucher", true,
         [](RynClient& c, RynTask&) { c.getAccountOperations().tryRedeemVoucher("FREE-60"); }},
        // The terms go through a client made before the task: watched, it stops with it.
        {"terms", "validAgb", true,
         [](RynClient& c, RynTask& task) {
             const auto rest = c.doLogin(false, RequestContextType::USER_ACTION);
             ASSERT_TRUE(rest);
             // Has to come before the request: a client that is not yet watched would not be
             // stopped by a cancel and would hold the worker for the full delay.
             task.watch(rest);
             c.getValidAGB(rest);
         }},
    };
}

TEST_F(RynTaskTest, ACancelEndsAnOperationTheServiceHoldsAndDropsItsOutcome) {
    for (const Operation& op : operations()) {
        SCOPED_TRACE(op.name);
        if (op.loggedIn && !client_->isLoggedIn())
            loginFully();
        // Late events of the login or the previous round are drained before the log is cleared,
        // and the recorder is emptied so that served() can't match an older request. The delay is
        // set last, so the login itself is not held.
        katest::pumpPending();
        log_->seen.clear();
        fake_->clearRecorder();
        silence(op.route);
        // The last argument makes the events wait for release(); the empty one before it is the
        // callback for the end of the task.
        const auto task = client_->startTask(
            "RynTaskTest", [this, &op](RynTask& t) { op.run(*client_, t); }, {}, true);
        ASSERT_TRUE(task);
        // Cancelling earlier could end the task before it has sent anything, and the held request
        // would go untested.
        ASSERT_TRUE(katest::pumpUntil([&] { return served(op.route); }, kRynTaskEndWithinMs));
        EXPECT_FALSE(task->hasEnded());
        task->cancel();
        EXPECT_TRUE(katest::pumpUntil([&] { return task->isFinished(); }, kRynTaskEndWithinMs));
        // Released on purpose before the counts: events that were merely held back would go out
        // now, so zero shows that the cancel dropped them.
        task->release();
        katest::pumpPending();
        // Nothing of the operation reaches the subscribers: neither its refusal nor an error.
        EXPECT_EQ(count(RynEvent::KAREC_ERROR), 0U);
        EXPECT_EQ(count(RynEvent::LOGIN_FAILED), 0U);
        EXPECT_EQ(count(RynEvent::USER_CREATED), 0U);
        EXPECT_EQ(count(RynEvent::PASSWORD_LOSS_PENDING), 0U);
        EXPECT_TRUE(client_->getErrors(RynEvent::KAREC_ERROR).empty());
        EXPECT_TRUE(client_->getErrors(RynEvent::LOGIN_FAILED).empty());
        // A cancelled operation is no lost connection: the login stays.
        EXPECT_EQ(client_->isLoggedIn(), op.loggedIn);
        EXPECT_FALSE(client_->isLogoutPending());
        // Without this, the delay would also hit later rounds, including their login.
        fake_->clearFaults();
    }
}

TEST_F(RynTaskTest, ALogoutEndsATaskTheServiceHolds) {
    loginFully();
    silence("voucher");
    const auto task = client_->startTask(
        "RynTaskTest",
        [this](RynTask&) { client_->getAccountOperations().tryRedeemVoucher("FREE-60"); }, {},
        true);
    ASSERT_TRUE(task);
    ASSERT_TRUE(katest::pumpUntil([&] { return served("voucher"); }, kRynTaskEndWithinMs));
    // The logout stops the task's request and joins its worker before it returns.
    client_->logout();
    // Checked without pumping, as the worker has already been joined. isFinished() turns true only
    // while events are pumped, which is why it is waited for separately.
    EXPECT_TRUE(task->hasEnded());
    EXPECT_TRUE(katest::pumpUntil([&] { return task->isFinished(); }, kRynTaskEndWithinMs));
    task->release();
    katest::pumpPending();
    EXPECT_EQ(count(RynEvent::KAREC_ERROR), 0U);
    EXPECT_TRUE(log_->has(RynEvent::LOGGED_OUT));
}

TEST_F(RynTaskTest, HeldEventsFollowTheReleaseInTheirOrderWithTheirErrors) {
    struct Case {
        const char* name;
        std::function<void(RynClient&)> run;
        std::vector<RynEvent> expected;
    };
    const std::vector<Case> cases = {
        {"reset mail asked",
         [](RynClient& c) {
             c.getAccountOperations().requestPasswordReset(
                 Credentials(kUserEmail, SecretValue(kRynTaskNewPassword)));
         },
         {RynEvent::PASSWORD_LOSS_PENDING}},
        // The address is taken: the refusal comes with its error readable.
        {"address taken",
         [](RynClient& c) {
             c.getAccountOperations().createUser(
                 Credentials(kUserEmail, SecretValue(kRegisteredPassword)));
         },
         {RynEvent::KAREC_ERROR}},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        log_->seen.clear();
        log_->delivered.clear();
        bool endSeen = false;
        const auto task = client_->startTask(
            "RynTaskTest", [this, &row](RynTask&) { row.run(*client_); },
            [&endSeen] { endSeen = true; }, true);
        ASSERT_TRUE(task);
        // The task finishes and runs its end callback while its events are still held, so a waiter
        // can react first and then release them.
        ASSERT_TRUE(katest::pumpUntil([&] { return task->isFinished(); }, kRynTaskEndWithinMs));
        EXPECT_TRUE(endSeen);
        katest::pumpPending();
        // The streamed text is evaluated only on failure, when the log is not empty, so front() is
        // valid there.
        EXPECT_TRUE(log_->seen.empty()) << enumName(log_->seen.front());
        task->release();
        ASSERT_TRUE(katest::pumpUntil([&] { return log_->seen.size() >= row.expected.size(); },
                                      kRynTaskEndWithinMs));
        // A further pump after the expected number has arrived, so that a surplus event would show
        // in the exact comparison.
        katest::pumpPending();
        EXPECT_EQ(log_->seen, row.expected);
        for (const auto& [event, errors] : log_->delivered)
            if (event == RynEvent::KAREC_ERROR) {
                ASSERT_EQ(errors.size(), 1U);
                EXPECT_EQ(errors[0].getReasonStr(), u"KAE30");
            }
    }
    // Without a waiter the events go out as they are raised.
    log_->seen.clear();
    // With false as the last argument nothing is held: the event must arrive although release() is
    // not called.
    const auto task = client_->startTask(
        "RynTaskTest",
        [this](RynTask&) {
            client_->getAccountOperations().requestPasswordReset(
                Credentials(kUserEmail, SecretValue(kRynTaskNewPassword)));
        },
        {}, false);
    ASSERT_TRUE(task);
    EXPECT_TRUE(log_->waitFor(RynEvent::PASSWORD_LOSS_PENDING));
}

} // namespace
