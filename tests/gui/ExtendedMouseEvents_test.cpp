// The extended mouse events of a real window: raw presses, releases and moves sent through the
// window's handlers, the click timer driven by the test (its end is `endClick`, what the timer
// runs), the drag threshold, a series ended at once, leaving with the button held and a watcher
// destroyed in the middle of a drag.
#include "common/gui_test_app.h"
#include "gui/ExtendedMouseEvents.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/window.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// A window that writes down what its watcher reports.
class WatchedWindow : public wxWindow, public ExtendedMouseEventObserver {
public:
    // wxWindow is the first base, so it is fully constructed when the observer base receives this
    // window.
    explicit WatchedWindow(wxWindow* parent)
        : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(300, 200)),
          ExtendedMouseEventObserver(this) {
        // The three actions share one slot, so `actions` holds their sum: a drag with one begin,
        // one further move and one end makes 3.
        for (const auto action : {ExtendedMouseAction::BEGIN_DRAG, ExtendedMouseAction::ON_DRAG,
                                  ExtendedMouseAction::END_DRAG})
            connections.push_back(
                connectExtendedMouseAction(action, &WatchedWindow::onAction, this));
        // The handler bound last runs first, so without Skip a double click would stop here and
        // not reach handlers bound earlier.
        Bind(wxEVT_LEFT_DCLICK, [this](wxMouseEvent& event) {
            ++doubleClicks;
            event.Skip();
        });
    }
    // Only the count and the x of the reported event are kept: a single click reported at x 30
    // becomes "click1@30".
    void onClick(int count, const wxMouseEvent& event) override {
        log.push_back("click" + std::to_string(count) + "@" + std::to_string(event.GetX()));
    }
    void onDragBegin(wxMouseEvent&) override { log.emplace_back("begin"); }
    void onDrag(wxMouseEvent&) override { log.emplace_back("drag"); }
    void onDragEnd(wxMouseEvent&) override { log.emplace_back("end"); }
    void onMouseMove(wxMouseEvent&) override { log.emplace_back("move"); }

    SlotResult onAction(ExtendedMouseActionSlotData) {
        ++actions;
        return SlotResult::NEXT_SLOT;
    }
    // The event is processed before this returns, so a test can check the log on the next line
    // without running the event loop. The y is fixed at 5, which leaves the distance of a gesture
    // to x alone.
    void send(wxEventType type, int x, bool leftDown) {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = 5;
        event.m_leftDown = leftDown;
        event.SetEventObject(this);
        ProcessWindowEvent(event);
    }
    void press(int x) { send(wxEVT_LEFT_DOWN, x, true); }
    /// The toolkit's form of a press soon after the previous one.
    void doublePress(int x) { send(wxEVT_LEFT_DCLICK, x, true); }
    void drag(int x) { send(wxEVT_MOTION, x, true); }
    void release(int x) { send(wxEVT_LEFT_UP, x, false); }
    /// What the click timer does when it fires.
    void fireTimer() {
        // A failed assertion leaves only this helper: `endClick` is then skipped, but the calling
        // gesture goes on.
        ASSERT_TRUE(getExtendedMouseEvents()->isClickTimerRunning());
        endClick();
    }
    std::string joined() const {
        std::string out;
        for (const auto& entry : log)
            out += (out.empty() ? "" : " ") + entry;
        return out;
    }

    std::vector<std::string> log;
    int actions = 0;
    int doubleClicks = 0;
    // The last member is destroyed first, so the connections go before the counter their slot
    // writes to.
    std::vector<ScopedHubConnection> connections;
};

class ExtendedMouseEventsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The frame stays hidden here; the tests that need the real pointer show it themselves.
        frame = new wxFrame(nullptr, wxID_ANY, "mouse", wxPoint(200, 200), wxSize(400, 300));
        window = new WatchedWindow(frame);
    }
    void TearDown() override {
        frame->Destroy();
        // A top-level window is deleted only when the event loop gets to it, so the loop runs here
        // to keep the frame from living on into the next test.
        katest::processEvents();
    }
    wxFrame* frame = nullptr;
    WatchedWindow* window = nullptr;
};

TEST_F(ExtendedMouseEventsTest, ClicksAndDrags) {
    // `gesture` is a plain function pointer, so the lambdas capture nothing and get the window as
    // their argument.
    struct Case {
        const char* name;
        void (*gesture)(WatchedWindow&);
        const char* expected;
        int actions;
    };
    const Case cases[] = {
        {"10 pixels is a click",
         [](WatchedWindow& w) {
             // 30 - 20 = 10 does not pass the threshold, and the report carries the x of the
             // release, not of the press.
             w.press(20);
             w.drag(30);
             w.release(30);
             w.fireTimer();
         },
         "click1@30", 0},
        {"11 pixels is a drag",
         [](WatchedWindow& w) {
             // The move that passes the threshold, 11 pixels, reports only the begin; the "drag"
             // comes from the next move, to 40.
             w.press(20);
             w.drag(31);
             w.drag(40);
             w.release(40);
         },
         "begin drag end", 3},
        {"two clicks within the interval are one report",
         [](WatchedWindow& w) {
             // The second press and release are at 22, yet the report says 20: the series keeps
             // the place of its first click.
             w.press(20);
             w.release(20);
             w.press(22);
             w.release(22);
             w.fireTimer();
         },
         "click2@20", 0},
        {"a click followed by a drag reports the click first",
         [](WatchedWindow& w) {
             // The second press moves 40 pixels while the first click still waits for its timer.
             // That click is therefore reported first, with count 1, since the second press became
             // the drag.
             w.press(20);
             w.release(20);
             w.press(20);
             w.drag(60);
             w.release(60);
         },
         "click1@20 begin end", 2},
        {"a series told to end is reported at its next release",
         [](WatchedWindow& w) {
             w.press(20);
             w.release(20);
             w.press(20);
             // The second press is still down here; its release then reports both clicks without
             // `fireTimer`.
             w.ignoreFurtherClicks();
             w.release(20);
         },
         "click2@20", 0},
        {"a double click's press within a series counts once",
         [](WatchedWindow& w) {
             w.press(20);
             w.release(20);
             w.doublePress(21);
             w.release(21);
             w.fireTimer();
         },
         "click2@20", 0},
        {"a double click's press after a finished series starts the next one",
         [](WatchedWindow& w) {
             w.press(20);
             w.release(20);
             w.fireTimer();
             // The toolkit knows nothing of the finished series and can still send a double click;
             // the count starts again at 1, with the new x.
             w.doublePress(22);
             w.release(22);
             w.fireTimer();
         },
         "click1@20 click1@22", 0},
        {"a drag from a double click's press",
         [](WatchedWindow& w) {
             w.press(20);
             w.release(20);
             w.fireTimer();
             w.doublePress(20);
             w.drag(60);
             w.release(60);
         },
         "click1@20 begin end", 2},
        {"moves without a button",
         [](WatchedWindow& w) {
             w.send(wxEVT_MOTION, 5, false);
             w.send(wxEVT_MOTION, 50, false);
         },
         "move move", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // One window serves the whole table, so the log and the count start afresh here. The two
        // state checks at the end of the loop show that no drag or press is carried into the next
        // case.
        window->log.clear();
        window->actions = 0;
        c.gesture(*window);
        EXPECT_EQ(window->joined(), c.expected);
        EXPECT_EQ(window->actions, c.actions);
        EXPECT_FALSE(window->isDragging());
        EXPECT_FALSE(window->isClicked());
    }
}

TEST_F(ExtendedMouseEventsTest, APressDuringADragIsSwallowed) {
    auto* other = new WatchedWindow(frame);
    window->press(20);
    window->drag(60);
    ASSERT_TRUE(window->isDragging());
    // The drag belongs to the first window, yet it makes the second one ignore its press.
    other->press(10);
    EXPECT_FALSE(other->isClicked()) << "one drag at a time in the process";
    window->cancelDrag();
    other->press(10);
    EXPECT_TRUE(other->isClicked());
    EXPECT_EQ(other->getInitPos(), wxPoint(10, 5));
}

TEST_F(ExtendedMouseEventsTest, AWatcherDestroyedMidDragLeavesNoDragFlag) {
    auto* other = new WatchedWindow(frame);
    window->press(20);
    window->drag(60);
    ASSERT_TRUE(ExtendedMouseEvents::isDragging());
    // Destroy deletes a child window at once, so the flag can be checked without running the event
    // loop. The pointer is cleared because it would dangle.
    window->Destroy();
    window = nullptr;
    EXPECT_FALSE(ExtendedMouseEvents::isDragging());
    other->press(10);
    EXPECT_TRUE(other->isClicked()) << "no press is swallowed any more";
}

TEST_F(ExtendedMouseEventsTest, LeavingWithTheButtonHeldBeginsADragOnly) {
    ASSERT_TRUE(katest::showAndWait(frame));
    wxUIActionSimulator sim;
    // The pointer outside the window, as when it left.
    const wxRect screen = window->GetScreenRect();
    sim.MouseMove(screen.GetRight() + 50, screen.GetBottom() + 50);
    // The simulated pointer arrives with a delay, so its real position is polled before the leave
    // event is sent.
    ASSERT_TRUE(
        katest::waitFor([&] { return !window->GetScreenRect().Contains(wxGetMousePosition()); }));
    window->press(20);
    window->send(wxEVT_LEAVE_WINDOW, 400, true);
    EXPECT_EQ(window->joined(), "begin");
    EXPECT_EQ(window->actions, 1);
    EXPECT_FALSE(window->isDragging()) << "no drag state: neither ON_DRAG nor END_DRAG follow";
    window->drag(500);
    window->release(500);
    EXPECT_EQ(window->actions, 1);
}

TEST_F(ExtendedMouseEventsTest, AQuickSecondClickAfterAFinishedSeriesCounts) {
    ASSERT_TRUE(katest::showAndWait(frame));
    wxUIActionSimulator sim;
    const wxPoint inside = window->ClientToScreen(wxPoint(40, 30));
    sim.MouseMove(inside);
    ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == inside; }));
    // Handling the pointer's own motion now lets the next line drop its "move" entries, which
    // would break the exact comparisons below.
    katest::processEvents();
    window->log.clear();
    const auto clickAndEndTheSeries = [&] {
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([&] {
            return window->getExtendedMouseEvents()->isClickTimerRunning();
        })) << "the release of a counted press starts the click timer";
        // Ending the series by hand, not waiting for the timer, lets the second click follow
        // quickly enough to be a double click.
        window->endClick();
    };
    clickAndEndTheSeries();
    ASSERT_EQ(window->joined(), "click1@40");
    // At once again at the same place: the toolkit makes this press a double click.
    clickAndEndTheSeries();
    EXPECT_EQ(window->joined(), "click1@40 click1@40") << "the user's second click is reported";
    // Without this check the test could also pass with two ordinary presses.
    EXPECT_EQ(window->doubleClicks, 1) << "the toolkit sent the second press as a double click";
    EXPECT_EQ(window->getInitPos(), wxPoint(40, 30));
}

} // namespace
