#pragma once

#include "utils/WorkProgress.h"

#include <wx/string.h>

#include <chrono>
#include <functional>
#include <optional>

/// The status line's progress of one long document operation that runs on the GUI thread (a
/// project's load, a text import, a blocking save). While it exists its `WorkProgress` is the
/// thread's current one, so the steps the core reports reach it. Once the operation has taken
/// longer than `SHOW_AFTER`, each step (at most one every `STEP_INTERVAL`) shows the label
/// with the percentage and lets the program's windows paint what became invalid or was exposed
/// meanwhile. That is all it does: no event loop runs, so no input, timer or queued call is
/// handled, and no other operation can start inside the running one. The end shows the label at
/// 100 percent for a short moment when the progress was shown. GUI thread only.
class OperationProgress {
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds SHOW_AFTER{300};
    static constexpr std::chrono::milliseconds STEP_INTERVAL{50};

    explicit OperationProgress(const wxString& label);
    ~OperationProgress();
    OperationProgress(const OperationProgress&) = delete;
    OperationProgress& operator=(const OperationProgress&) = delete;

    WorkProgress& progress() { return progress_; }
    /// Whether the label has been shown so far.
    bool wasShown() const { return shown_; }

    /// Lets every shown top-level window paint what is invalid or was exposed, without running
    /// the event loop (see the class comment).
    static void paintPendingWindows();

    /// Test seams: the clock the operation's time is read from, and a call at every shown step
    /// (after the label and before the windows paint).
    static std::function<Clock::time_point()> clockForTests;
    static std::function<void(int percent)> onShownStepForTests;

private:
    static Clock::time_point now();
    void onStep();

    wxString label_;
    WorkProgress progress_;
    std::optional<WorkProgress::Scope> scope_;
    Clock::time_point start_;
    Clock::time_point lastShown_;
    bool shown_ = false;
    bool inStep_ = false;
};
