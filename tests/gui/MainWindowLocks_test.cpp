#include "gui/GlobalEventFilter.h"
#include "gui/MainWindowLocks.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/panel.h>

namespace {

// A main window with a panel and two dialogs in its tree, and a second top-level window
// outside it.
class MainWindowLocksTest : public ::testing::Test {
protected:
    MainWindowLocksTest() {
        main = new wxFrame(nullptr, 100, "main");
        panel = new wxPanel(main);
        first = new wxDialog(main, wxID_ANY, "first");
        firstButton = new wxPanel(first);
        second = new wxDialog(main, wxID_ANY, "second");
        other = new wxFrame(nullptr, wxID_ANY, "other");
        locks.setMainWindow(main);
    }
    ~MainWindowLocksTest() override {
        other->Destroy();
        main->Destroy();
        katest::processEvents();
    }
    int filterClick(wxWindow* target) {
        wxMouseEvent click(wxEVT_LEFT_DOWN);
        click.SetEventObject(target);
        return filter.filterEvent(click);
    }

    wxFrame* main;
    wxPanel* panel;
    wxDialog* first;
    wxPanel* firstButton;
    wxDialog* second;
    wxFrame* other;
    MainWindowLocks locks;
    GlobalEventFilter filter;
};

TEST_F(MainWindowLocksTest, NestedLocksJudgeByTheNewest) {
    MainLocker outer(first);
    MainLocker inner(second);
    locks.addLock(&outer);
    EXPECT_TRUE(locks.isLocked());
    EXPECT_TRUE(locks.blockEventsFor(panel));
    EXPECT_FALSE(locks.blockEventsFor(firstButton)) << "inside the exempt window";
    locks.addLock(&inner);
    EXPECT_EQ(locks.getLockException(), second);
    EXPECT_TRUE(locks.blockEventsFor(firstButton));
    EXPECT_FALSE(locks.blockEventsFor(second));
    EXPECT_FALSE(locks.blockEventsFor(other)) << "outside the main window's tree";
    EXPECT_FALSE(locks.blockEventsFor(nullptr));
    locks.removeLock(&inner);
    EXPECT_FALSE(locks.blockEventsFor(firstButton));
    locks.removeLock(&inner);
    EXPECT_EQ(locks.countLocks(), 1u) << "removing an unknown lock changes nothing";
    locks.removeLock(&outer);
    EXPECT_FALSE(locks.isLocked());
    EXPECT_FALSE(locks.blockEventsFor(panel));
}

TEST_F(MainWindowLocksTest, ThroughTheEventFilter) {
    filter.setMainWindowLock(&locks);
    MainLocker modal(first);
    locks.addLock(&modal);
    EXPECT_EQ(filterClick(panel), GlobalEventFilter::Event_Processed);
    EXPECT_EQ(filterClick(firstButton), GlobalEventFilter::Event_Skip);
    EXPECT_EQ(filterClick(other), GlobalEventFilter::Event_Skip);
    locks.removeLock(&modal);
    EXPECT_EQ(filterClick(panel), GlobalEventFilter::Event_Skip);
}

TEST_F(MainWindowLocksTest, CoreLocksAndGoneWindowsExemptNothing) {
    MainWindowLock* previous = MainWindowLock::install(&locks);
    {
        ScopedMainWindowLock reading;
        EXPECT_TRUE(locks.isLocked());
        EXPECT_EQ(locks.getLockException(), nullptr);
        EXPECT_FALSE(locks.blockEventsFor(panel)) << "a lock without exempt window blocks nothing";
    }
    EXPECT_FALSE(locks.isLocked());
    MainWindowLock::install(previous);

    auto* gone = new wxDialog(main, wxID_ANY, "gone");
    MainLocker locker(gone);
    locks.addLock(&locker);
    EXPECT_TRUE(locks.blockEventsFor(panel));
    gone->Destroy();
    katest::waitFor([&locker] { return locker.getExemptWindow() == nullptr; });
    EXPECT_EQ(locks.getLockException(), nullptr);
    EXPECT_FALSE(locks.blockEventsFor(panel));
    locks.removeLock(&locker);
}

} // namespace
