/*
 * Checks which windows lose their input while a main window is locked. Locks are pushed onto
 * MainWindowLocks, and the newest one names the exempt window whose subtree stays usable; windows
 * outside the main window's tree are not affected. Some tests ask blockEventsFor directly, others
 * send events through GlobalEventFilter, which consults the same locks and answers Event_Processed
 * for a swallowed event or Event_Skip for one let through. The locks are registered by address, so
 * each test removes them before its local lockers go.
 */
#include "gui/GlobalEventFilter.h"
#include "gui/MainWindowLocks.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/panel.h>

namespace {

// A main window with a panel and two dialogs in its tree, and a second top-level window
// outside it.
class MainWindowLocksTest : public ::testing::Test {
protected:
    // The dialogs are children of the main window and so belong to its tree despite being
    // top-level; the other frame has no parent and stays outside.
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
    // Hands the event straight to the filter instead of dispatching it, so the return value is the
    // filter's verdict and no handler runs.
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
    // Declared before the filter, which may hold a pointer to it, so that the filter is destroyed
    // first.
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
    // Only the newest lock counts: the button inside the first dialog, free under the outer lock,
    // is now blocked, and it becomes free again once the inner lock is removed.
    EXPECT_EQ(locks.getLockException(), second);
    EXPECT_TRUE(locks.blockEventsFor(firstButton));
    EXPECT_FALSE(locks.blockEventsFor(second));
    EXPECT_FALSE(locks.blockEventsFor(other)) << "outside the main window's tree";
    EXPECT_FALSE(locks.blockEventsFor(nullptr));
    locks.removeLock(&inner);
    EXPECT_FALSE(locks.blockEventsFor(firstButton));
    // The same lock a second time: it is no longer registered, and the outer one must survive the
    // call.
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

/// Keeps the log's messages while it lives.
class KeptLog : public wxLog {
public:
    // SetActiveTarget returns the target it replaces, which the destructor puts back. Copies are
    // forbidden because each would restore the target once more.
    KeptLog() : previous(wxLog::SetActiveTarget(this)) {}
    ~KeptLog() override { wxLog::SetActiveTarget(previous); }
    KeptLog(const KeptLog&) = delete;
    KeptLog& operator=(const KeptLog&) = delete;
    std::vector<std::string> messages;

protected:
    // The text can carry a time stamp that wxLog puts in front, so users search for a part of it
    // and do not compare whole lines.
    void DoLogTextAtLevel(wxLogLevel, const wxString& text) override {
        messages.push_back(text.utf8_string());
    }

private:
    wxLog* previous;
};

// A close the lock swallows leaves a line in the log; one it lets through, or one without a lock,
// leaves none.
TEST_F(MainWindowLocksTest, EveryCloseTheLockDropsIsLogged) {
    filter.setMainWindowLock(&locks);
    KeptLog log;
    const auto filterClose = [this](wxWindow* target) {
        wxCloseEvent close(wxEVT_CLOSE_WINDOW, target->GetId());
        close.SetEventObject(target);
        return filter.filterEvent(close);
    };
    // Counts only lines about dropped closes, so unrelated messages do not disturb the numbers.
    const auto drops = [&log] {
        return std::count_if(log.messages.begin(), log.messages.end(), [](const std::string& m) {
            return m.find("close of window") != std::string::npos;
        });
    };
    EXPECT_EQ(filterClose(main), GlobalEventFilter::Event_Skip) << "no lock";
    MainLocker modal(first);
    locks.addLock(&modal);
    EXPECT_EQ(filterClose(main), GlobalEventFilter::Event_Processed);
    EXPECT_EQ(drops(), 1);
    EXPECT_EQ(filterClose(first), GlobalEventFilter::Event_Skip) << "the dialog holding it";
    EXPECT_EQ(filterClose(other), GlobalEventFilter::Event_Skip);
    // Still the one line from the blocked close: the two closes let through have added nothing.
    EXPECT_EQ(drops(), 1);
    locks.removeLock(&modal);
    EXPECT_EQ(filterClose(main), GlobalEventFilter::Event_Skip);
    EXPECT_EQ(drops(), 1);
}

TEST_F(MainWindowLocksTest, CoreLocksAndGoneWindowsExemptNothing) {
    // ScopedMainWindowLock takes no lock object, so it reaches this one through the installed
    // instance. The previous instance must be put back, as the fixture's own ends with the test.
    MainWindowLock* previous = MainWindowLock::install(&locks);
    {
        ScopedMainWindowLock reading;
        EXPECT_TRUE(locks.isLocked());
        EXPECT_EQ(locks.getLockException(), nullptr);
        EXPECT_FALSE(locks.blockEventsFor(panel)) << "a lock without exempt window blocks nothing";
    }
    EXPECT_FALSE(locks.isLocked());
    MainWindowLock::install(previous);

    // A dialog of its own, because it is destroyed here while the fixture's dialogs have to last.
    auto* gone = new wxDialog(main, wxID_ANY, "gone");
    MainLocker locker(gone);
    locks.addLock(&locker);
    EXPECT_TRUE(locks.blockEventsFor(panel));
    gone->Destroy();
    // The dialog is deleted later by the event loop, so the test waits until the locker has
    // noticed. The lock itself stays registered, but without an exempt window it blocks nothing.
    katest::waitFor([&locker] { return locker.getExemptWindow() == nullptr; });
    EXPECT_EQ(locks.getLockException(), nullptr);
    EXPECT_FALSE(locks.blockEventsFor(panel));
    locks.removeLock(&locker);
}

} // namespace
