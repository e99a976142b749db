#pragma once

// The harness of GUI tests: a test application with an active event loop and the program's
// event filter, call-after work dispatched, toolkit asserts reported as test failures, helpers
// that wait on conditions, and captured log lines.

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/log.h>

class GlobalEventFilter;
class wxWindow;

namespace katest {

/// Starts the toolkit with the test application, runs every test and shuts it down. Called by
/// the shared test main of GUI test executables. Without a display the tests are skipped, unless
/// the display was assigned to the process (`assignedDisplay`): then a display that does not
/// answer fails the run.
int runGuiTests(int argc, char** argv, bool assignedDisplay);

/// The event filter every event of the test application passes, as the application object
/// installs it (tests set its main-window lock and hotkey handler, and reset them).
GlobalEventFilter& eventFilter();

/// What happens when an exception escapes an event handler: the handler reports it and returns
/// whether the loop goes on, as the application object's hook does. Empty restores the toolkit's
/// default (the exception ends the test program).
void setExceptionInMainLoopHandler(std::function<bool()> handler);

/// Processes pending toolkit events until the condition holds or the timeout passes; returns
/// the condition's last value. Never a fixed sleep: between checks it waits in the toolkit's
/// loop for the next event, at most 10 ms. The default time-out is long enough for a machine
/// running many window tests under a sanitizer at once: a condition that holds ends the wait
/// when it holds, so only a failing test waits it out.
bool waitFor(const std::function<bool()>& condition,
             std::chrono::milliseconds timeout = std::chrono::seconds(30));

/// Processes the events pending now (paints, queued events, idle handlers).
void processEvents();

/// Handles events until the toolkit's loop has gone idle: two slices in a row, each longer than
/// a display frame, pass with nothing to dispatch (no paint scheduled, no timer due, no event
/// queued), so that every paint the windows asked for has been drawn. Asks no window to repaint.
/// False when the loop never went idle within the time (a timer firing faster than the slice).
bool waitForIdle(std::chrono::milliseconds timeout = std::chrono::seconds(30));

/// Shows the window and waits until it is shown on screen with a real size.
bool showAndWait(wxWindow* window);

/// The folder for review artifacts (screenshots) below the build folder; created on demand.
std::filesystem::path artifactDir();

/// Number of toolkit asserts seen so far (each is also a test failure unless expected).
int assertCount();

/// While alive, toolkit asserts are counted but not reported as failures (for tests that check
/// that an operation asserts).
class ExpectToolkitAsserts {
public:
    ExpectToolkitAsserts();
    ~ExpectToolkitAsserts();
};

/// Captures the toolkit's log lines while alive (and still forwards nothing to the screen).
class LogCapture : public wxLog {
public:
    struct Entry {
        wxLogLevel level;
        std::string text;
    };
    LogCapture();
    ~LogCapture() override;

    const std::vector<Entry>& entries() const { return lines; }
    /// Whether some line contains the text (at the level, when one is given).
    bool contains(const std::string& text, int level = -1) const;
    void clear() { lines.clear(); }

protected:
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override;

private:
    std::vector<Entry> lines;
    wxLog* previous;
};

} // namespace katest
