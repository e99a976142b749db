#include "gui/DragClipboard.h"
#include "gui/GlobalEventFilter.h"
#include "gui/GlobalEventManager.h"
#include "gui/GuiUtils.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// A catcher that records its calls in a shared log and runs an optional action.
class Catcher : public GlobalEventCatcher {
public:
    Catcher(std::string name, std::vector<std::string>& log, bool pass = true)
        : name(std::move(name)), log(log), pass(pass) {}
    bool handleEvent(wxEvent&) override {
        log.push_back(name);
        if (action)
            action();
        return pass;
    }
    std::string name;
    std::vector<std::string>& log;
    bool pass;
    std::function<void()> action;
};

class GlobalEventManagerTest : public ::testing::Test {
protected:
    void TearDown() override { EXPECT_EQ(GlobalEventManager::size(), 0); }
    std::vector<std::string> log;
};

TEST_F(GlobalEventManagerTest, DispatchOrderConsumptionAndRestarts) {
    wxMouseEvent event(wxEVT_MIDDLE_DOWN);
    EXPECT_TRUE(GlobalEventManager::handleEvent(event)); // no catchers: passes

    Catcher a("A", log), b("B", log), front("F", log);
    GlobalEventManager::registerCatcher(&a, wxEVT_MIDDLE_DOWN);
    GlobalEventManager::registerCatcher(&b, wxEVT_MIDDLE_DOWN);
    GlobalEventManager::registerCatcher(&a, wxEVT_MIDDLE_DOWN); // once only
    EXPECT_EQ(GlobalEventManager::size(), 2);
    EXPECT_TRUE(GlobalEventManager::handleEvent(event));
    EXPECT_EQ(log, (std::vector<std::string>{"A", "B"}));

    GlobalEventManager::registerCatcher(&front, wxEVT_MIDDLE_DOWN, true);
    log.clear();
    GlobalEventManager::handleEvent(event);
    EXPECT_EQ(log, (std::vector<std::string>{"F", "A", "B"}));

    a.pass = false; // A consumes: B is not called
    log.clear();
    EXPECT_FALSE(GlobalEventManager::handleEvent(event));
    EXPECT_EQ(log, (std::vector<std::string>{"F", "A"}));
    a.pass = true;

    // A registers C at the front while it is called: the walk restarts, C runs, A does not run
    // twice.
    Catcher c("C", log);
    a.action = [&] { GlobalEventManager::registerCatcher(&c, wxEVT_MIDDLE_DOWN, true); };
    log.clear();
    EXPECT_TRUE(GlobalEventManager::handleEvent(event));
    EXPECT_EQ(log, (std::vector<std::string>{"F", "A", "C", "B"}));
    a.action = nullptr;

    // F deregisters itself while called: every other catcher still runs once.
    front.action = [&] { GlobalEventManager::deregisterCatcher(&front, wxEVT_MIDDLE_DOWN); };
    log.clear();
    GlobalEventManager::handleEvent(event);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "F", "A", "B"}));

    // A catcher appended at the back during the dispatch is called in the same dispatch.
    Catcher d("D", log);
    b.action = [&] { GlobalEventManager::registerCatcher(&d, wxEVT_MIDDLE_DOWN); };
    log.clear();
    GlobalEventManager::handleEvent(event);
    EXPECT_EQ(log, (std::vector<std::string>{"C", "A", "B", "D"}));
    b.action = nullptr;
    GlobalEventManager::deregisterCatcher(&d);
    GlobalEventManager::deregisterCatcher(&c);
    GlobalEventManager::deregisterCatcher(&b, wxEVT_MIDDLE_DOWN);
    // a deregisters in its destructor.
}

TEST_F(GlobalEventManagerTest, NestedDispatchesEachCallEveryCatcherOnce) {
    // A runs a dispatch of the same type inside its call (as a modal loop would), then moves C
    // to the front, which restarts the walk of its own dispatch. Every dispatch, the nested
    // ones included, calls each catcher once, also deeper than the catchers' marks reach.
    for (const int depth : {1, 6}) {
        SCOPED_TRACE(depth);
        wxMouseEvent event(wxEVT_MIDDLE_DOWN);
        Catcher f("F", log), a("A", log), b("B", log), c("C", log);
        GlobalEventManager::registerCatcher(&f, wxEVT_MIDDLE_DOWN);
        GlobalEventManager::registerCatcher(&a, wxEVT_MIDDLE_DOWN);
        GlobalEventManager::registerCatcher(&b, wxEVT_MIDDLE_DOWN);
        int level = 0;
        a.action = [&] {
            if (level < depth) {
                ++level;
                EXPECT_TRUE(GlobalEventManager::handleEvent(event));
            }
            GlobalEventManager::deregisterCatcher(&c, wxEVT_MIDDLE_DOWN);
            GlobalEventManager::registerCatcher(&c, wxEVT_MIDDLE_DOWN, true);
        };
        log.clear();
        EXPECT_TRUE(GlobalEventManager::handleEvent(event));
        std::vector<std::string> expected;
        for (int i = 0; i <= depth; ++i)
            expected.insert(expected.end(), {"F", "A"});
        for (int i = 0; i <= depth; ++i)
            expected.insert(expected.end(), {"C", "B"});
        EXPECT_EQ(log, expected);
        a.action = nullptr;
    }
}

TEST_F(GlobalEventManagerTest, RestrictingWindowTable) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, "lock");
    auto* dialogLike = new wxPanel(frame);
    auto* inside = new wxButton(dialogLike, wxID_ANY, "in");
    auto* outside = new wxButton(frame, wxID_ANY, "out");

    Catcher catcher("K", log);
    GlobalEventManager::registerCatcher(&catcher, wxEVT_LEFT_DOWN);
    const struct {
        const char* name;
        wxWindow* source;
        wxWindow* restricting;
        bool passes;
        bool called;
    } cases[] = {
        {"outside, restricted", outside, dialogLike, false, false},
        {"child of the restricting window", inside, dialogLike, true, true},
        {"the restricting window itself", dialogLike, dialogLike, true, true},
        {"no restricting window", outside, nullptr, true, true},
    };
    for (const auto& c : cases) {
        log.clear();
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetEventObject(c.source);
        EXPECT_EQ(GlobalEventManager::handleEvent(event, c.restricting), c.passes) << c.name;
        EXPECT_EQ(!log.empty(), c.called) << c.name;
    }
    // A type without catchers passes even from outside.
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetEventObject(outside);
    EXPECT_TRUE(GlobalEventManager::handleEvent(up, dialogLike));
    GlobalEventManager::deregisterCatcher(&catcher);
    frame->Destroy();
    katest::processEvents();
}

// A catcher that dies without deregistering is never called again, even while the registration
// it was given lives on elsewhere; that stale registration then leaves later registrations alone.
TEST_F(GlobalEventManagerTest, RegistrationsEndOnlyTheirOwnCatchers) {
    wxMouseEvent event(wxEVT_MIDDLE_DOWN);
    ObserverRegistration stale;
    {
        auto dying = std::make_unique<Catcher>("H", log);
        stale = GlobalEventManager::catchEvents(dying.get(), wxEVT_MIDDLE_DOWN);
        EXPECT_TRUE(GlobalEventManager::handleEvent(event));
        EXPECT_EQ(log, (std::vector<std::string>{"H"}));
    }
    log.clear();
    EXPECT_TRUE(GlobalEventManager::handleEvent(event));
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(GlobalEventManager::size(), 0);

    Catcher a("A", log);
    {
        const ObserverRegistration registration =
            GlobalEventManager::catchEvents(&a, wxEVT_MIDDLE_DOWN);
        stale.reset(); // ended nothing that is still there
        GlobalEventManager::deregisterCatcher(&a, wxEVT_MIDDLE_DOWN);
        GlobalEventManager::registerCatcher(&a, wxEVT_MIDDLE_DOWN); // registered again by hand
        log.clear();
        GlobalEventManager::handleEvent(event);
        EXPECT_EQ(log, (std::vector<std::string>{"A"}));
    } // the first registration is not the one in force: A stays
    log.clear();
    GlobalEventManager::handleEvent(event);
    EXPECT_EQ(log, (std::vector<std::string>{"A"}));
    {
        ObserverRegistration registration = GlobalEventManager::catchEvents(&a, wxEVT_LEFT_UP);
        EXPECT_EQ(GlobalEventManager::size(), 2);
    }
    EXPECT_EQ(GlobalEventManager::size(), 1); // only the left-up registration ended
    GlobalEventManager::deregisterCatcher(&a);
}

TEST(EventFlowLimiterTest, RefusesEventsWithinTheInterval) {
    EventFlowLimiter limiter;
    limiter.setMillisToWait(20);
    EXPECT_TRUE(limiter.isInEventFlowAt(1000));
    EXPECT_FALSE(limiter.isInEventFlowAt(1005));
    EXPECT_FALSE(limiter.isInEventFlowAt(1010));
    EXPECT_FALSE(limiter.isInEventFlowAt(1020)); // not more than 20 ms yet
    EXPECT_TRUE(limiter.isInEventFlowAt(1025));
    EXPECT_FALSE(limiter.isInEventFlowAt(1030));
}

class DragObject : public Dragable {
public:
    DragObjectType getDragObjectType() const override { return DragObjectType::NONE; }
    void onDragStopped() override { ++stopped; }
    int stopped = 0;
};

TEST(DragClipboardTest, FilterEndsAndClearsTheDrag) {
    GlobalEventFilter filter;
    DragClipboard::stopDrag(); // empty: nothing happens
    DragClipboard::clear();
    EXPECT_FALSE(DragClipboard::isDragingFor(DragObjectType::NONE));
    EXPECT_FALSE(DragClipboard::isDragObjectSet(DragObjectType::NONE));

    DragObject object;
    DragClipboard::setDragObject(&object);
    EXPECT_TRUE(DragClipboard::isDragingFor(DragObjectType::NONE));
    wxMouseEvent up(wxEVT_LEFT_UP);
    EXPECT_EQ(filter.filterEvent(up), GlobalEventFilter::Event_Skip);
    EXPECT_FALSE(DragClipboard::isDraging());
    EXPECT_TRUE(DragClipboard::isDragObjectSet(DragObjectType::NONE));
    EXPECT_FALSE(DragClipboard::isDragingFor(DragObjectType::NONE));
    EXPECT_EQ(object.stopped, 1);

    wxMouseEvent down(wxEVT_LEFT_DOWN);
    EXPECT_EQ(filter.filterEvent(down), GlobalEventFilter::Event_Skip);
    EXPECT_EQ(object.stopped, 2);
    EXPECT_EQ(DragClipboard::getDragObject(), nullptr);
}

/// A lock that names one window as the exception and blocks the rest of the main window.
class FakeLock : public MainWindowLockGate {
public:
    bool isLocked() const override { return locked; }
    bool blockEventsFor(const wxWindow* window) const override {
        return window && exception && !GuiUtils::isChildOf(exception, window) &&
               GuiUtils::isChildOf(mainWindow, window);
    }
    wxWindow* getLockException() const override { return exception; }
    bool locked = false;
    wxWindow* mainWindow = nullptr;
    wxWindow* exception = nullptr;
};

class RealInputTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "input", wxPoint(100, 100), wxSize(400, 200));
        auto* panel = new wxPanel(frame);
        text = new wxTextCtrl(panel, wxID_ANY, "", wxPoint(10, 10), wxSize(200, 30));
        button = new wxButton(panel, wxID_ANY, "Press", wxPoint(10, 60), wxSize(120, 40));
        button->Bind(wxEVT_LEFT_DOWN, [this](wxMouseEvent& e) {
            ++buttonDowns;
            e.Skip();
        });
        ASSERT_TRUE(katest::showAndWait(frame));
        // Point at the frame so that the display gives it the keyboard (no window manager).
        const wxPoint over = text->GetScreenRect().GetPosition() + wxPoint(20, 10);
        sim.MouseMove(over);
        ASSERT_TRUE(katest::waitFor([over] { return wxGetMousePosition() == over; }));
        text->SetFocus();
        ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == text; }));
    }
    void TearDown() override {
        filter.setMainWindowLock(nullptr);
        frame->Destroy();
        katest::processEvents();
    }
    void click(wxWindow* window) {
        const wxPoint over = window->GetScreenRect().GetPosition() + wxPoint(10, 10);
        sim.MouseMove(over);
        ASSERT_TRUE(katest::waitFor([over] { return wxGetMousePosition() == over; }));
        sim.MouseClick();
    }

    // The test application's filter: real input reaches it before any window.
    GlobalEventFilter& filter = katest::eventFilter();
    wxUIActionSimulator sim;
    wxFrame* frame = nullptr;
    wxTextCtrl* text = nullptr;
    wxButton* button = nullptr;
    int buttonDowns = 0;
};

/// Records key-down and left-down events with the window they are aimed at.
class RecordingCatcher : public GlobalEventCatcher {
public:
    bool handleEvent(wxEvent& event) override {
        if (event.GetEventType() == wxEVT_KEY_DOWN)
            keys.push_back(static_cast<wxKeyEvent&>(event).GetKeyCode());
        else
            ++clicks;
        return pass;
    }
    std::vector<int> keys;
    int clicks = 0;
    bool pass = true;
};

TEST_F(RealInputTest, KeyPressAndClickReachTheCatcherFirstAndCanBeConsumed) {
    RecordingCatcher catcher;
    GlobalEventManager::registerCatcher(&catcher, wxEVT_KEY_DOWN);
    GlobalEventManager::registerCatcher(&catcher, wxEVT_LEFT_DOWN);

    sim.Char('a');
    ASSERT_TRUE(katest::waitFor([this] { return text->GetValue() == "a"; }));
    EXPECT_FALSE(catcher.keys.empty());
    EXPECT_EQ(catcher.keys.front(), 'A');

    click(button);
    ASSERT_TRUE(katest::waitFor([this] { return buttonDowns == 1; }));
    EXPECT_GE(catcher.clicks, 1);

    // Consumed: neither the text field nor the button sees them.
    catcher.pass = false;
    const size_t keysBefore = catcher.keys.size();
    text->SetFocus();
    katest::waitFor([this] { return wxWindow::FindFocus() == text; });
    sim.Char('b');
    ASSERT_TRUE(katest::waitFor([&] { return catcher.keys.size() > keysBefore; }));
    const int clicksBefore = catcher.clicks;
    click(button);
    ASSERT_TRUE(katest::waitFor([&] { return catcher.clicks > clicksBefore; }));
    katest::processEvents();
    EXPECT_EQ(text->GetValue(), "a");
    EXPECT_EQ(buttonDowns, 1);
    GlobalEventManager::deregisterCatcher(&catcher);
}

TEST_F(RealInputTest, LockedMainWindowSwallowsInputOutsideTheException) {
    FakeLock lock;
    lock.mainWindow = frame;
    lock.exception = text; // the "dialog" that stays usable
    lock.locked = true;
    filter.setMainWindowLock(&lock);

    click(button);
    sim.Char('z');
    ASSERT_TRUE(katest::waitFor([this] { return text->GetValue() == "z"; }));
    EXPECT_EQ(buttonDowns, 0);

    lock.locked = false;
    click(button);
    EXPECT_TRUE(katest::waitFor([this] { return buttonDowns == 1; }));
    filter.setMainWindowLock(nullptr);
}

} // namespace
