/*
 * Checks that work handed to MainLoopGate::runAtTop is put off until the event loop runs with no
 * NestedWait alive. The work appends names to the fixture's `order`, and pump() is the step that
 * lets posted work run, so the checks before and after a pump() tell posting from running. The
 * last test stops CallAfterDispatcher to cover the case without a loop, and starts it again at its
 * end.
 */
#include "utils/MainLoopGate.h"

#include "ThreadTestSupport.h"

#include <wx/app.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

class MainLoopGateTest : public katest::CallAfterFixture {
protected:
    // Waiting work captures the fixture and writes to `order`, so what a test leaves behind is
    // dropped while the fixture still exists.
    void TearDown() override {
        MainLoopGate::dropWaiting();
        CallAfterFixture::TearDown();
    }
    std::vector<std::string> order;
};

TEST_F(MainLoopGateTest, WorkRunsFromTheLoopInOrderAndWaitsForEveryNestedWait) {
    EXPECT_TRUE(MainLoopGate::isOpen());
    MainLoopGate::runAtTop([this] { order.push_back("first"); });
    MainLoopGate::runAtTop([this] { order.push_back("second"); });
    EXPECT_TRUE(order.empty()) << "never within the call";
    pump();
    EXPECT_EQ(order, (std::vector<std::string>{"first", "second"}));

    order.clear();
    {
        MainLoopGate::NestedWait box;
        EXPECT_FALSE(MainLoopGate::isOpen());
        MainLoopGate::runAtTop([this] { order.push_back("after the box"); });
        {
            MainLoopGate::NestedWait yield;
            EXPECT_EQ(MainLoopGate::nestedDepth(), 2);
            pump();
        }
        pump(); // the inner wait ended, the box still runs
        EXPECT_TRUE(order.empty());
        EXPECT_EQ(MainLoopGate::waitingCount(), 1u);
    }
    EXPECT_TRUE(MainLoopGate::isOpen());
    EXPECT_TRUE(order.empty()) << "the end of the wait posts the work, it does not run it";
    pump();
    EXPECT_EQ(order, std::vector<std::string>{"after the box"});
    EXPECT_EQ(MainLoopGate::waitingCount(), 0u);
}

TEST_F(MainLoopGateTest, WorkAskingForMoreAndThrowingWorkLeaveTheRestRunning) {
    MainLoopGate::runAtTop([this] {
        order.push_back("asks");
        // Asked from inside running work, so it goes behind what is already waiting: "asked" lands
        // after "after the throw".
        MainLoopGate::runAtTop([this] { order.push_back("asked"); });
    });
    MainLoopGate::runAtTop([] { throw std::runtime_error("broken"); });
    MainLoopGate::runAtTop([this] { order.push_back("after the throw"); });
    pump();
    EXPECT_EQ(order, (std::vector<std::string>{"asks", "after the throw", "asked"}));
    wxLog::FlushActive();
}

TEST_F(MainLoopGateTest, WithoutALoopWorkRunsAtOnceOrWhenTheWaitEnds) {
    CallAfterDispatcher::stop();
    MainLoopGate::runAtTop([this] { order.push_back("now"); });
    EXPECT_EQ(order, std::vector<std::string>{"now"});
    {
        MainLoopGate::NestedWait startupDialog;
        MainLoopGate::runAtTop([this] { order.push_back("after the dialog"); });
        // Even without a loop an open wait holds the work back. The end of the wait then runs it
        // directly, with no pump().
        EXPECT_EQ(order.size(), 1u);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"now", "after the dialog"}));
    CallAfterDispatcher::start(*wxTheApp);
}

} // namespace
