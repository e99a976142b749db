/*
 * Turns the steps of a running operation into throttled status texts and immediate painting. A
 * step reported to `progress_` runs `onStep`, which checks for re-entry and elapsed time, hands
 * the percentage to the status controller and then paints the windows.
 */
#include "mainframe/OperationProgress.h"

#include "mainframe/StatusController.h"
#include "platform/pending_paint.h"
#include "uihooks/StatusProgress.h"

#include <wx/toplevel.h>

std::function<OperationProgress::Clock::time_point()> OperationProgress::clockForTests;
std::function<void(int percent)> OperationProgress::onShownStepForTests;

OperationProgress::OperationProgress(const wxString& label) : label_(label), start_(now()) {
    progress_.onStep = [this](std::size_t) { onStep(); };
    // Opened after the callback is set, so the first reported step already finds it.
    scope_.emplace(progress_);
}

OperationProgress::~OperationProgress() {
    // Closed first, so steps reported while the final text is painted no longer come here.
    scope_.reset();
    if (shown_)
        StatusController::getInstance().setStatusText(label_, StatusDisplay::PROGRESS_DONE_MS, 100,
                                                      wxNullColour);
}

OperationProgress::Clock::time_point OperationProgress::now() {
    return clockForTests ? clockForTests() : Clock::now();
}

void OperationProgress::onStep() {
    // A paint handler that reports a step of its own does not paint again inside itself.
    if (inStep_)
        return;
    const Clock::time_point at = now();
    // With steps at 100, 310, 340 and 365 ms, those at 310 and 365 are shown. `shown_` guards
    // `lastShown_`, which means nothing before the first shown step.
    if (at - start_ < SHOW_AFTER || (shown_ && at - lastShown_ < STEP_INTERVAL))
        return;
    inStep_ = true;
    shown_ = true;
    lastShown_ = at;
    const int percent = progress_.percent();
    StatusController::getInstance().setStatusText(label_, StatusDisplay::UNTIL_REPLACED, percent,
                                                  wxNullColour);
    if (onShownStepForTests)
        onShownStepForTests(percent);
    paintPendingWindows();
    inStep_ = false;
}

void OperationProgress::paintPendingWindows() {
    platform::takeInPendingExposes();
    for (wxWindow* window : wxTopLevelWindows)
        if (window && window->IsShown() && !window->IsBeingDeleted())
            window->Update();
}
