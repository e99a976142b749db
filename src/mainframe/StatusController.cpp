/*
 * Passes texts, progress and the cancel action on to the registered status lines. The overloads
 * end in the one with four arguments, which walks the weak references; calls from other threads
 * reach it through a posted work item.
 */
#include "mainframe/StatusController.h"

#include "gui/GuiColours.h"
#include "mainframe/StatusCtrl.h"
#include "utils/SafeCallAfter.h"

#include <memory>

namespace {

struct StatusWork : callafter_detail::Work {
    // `Clone` makes a deep copy, so the posted text shares no string buffer with the calling
    // thread.
    StatusWork(const wxString& t, int d, int p) : text(t.Clone()), duration(d), progress(p) {}
    void run() override {
        StatusController::getInstance().setStatusText(text, duration, progress, wxNullColour);
    }
    wxString text;
    int duration;
    int progress;
};

} // namespace

StatusController& StatusController::getInstance() {
    static StatusController instance;
    return instance;
}

void StatusController::addStatusCtrl(StatusCtrl* ctrl) {
    if (ctrl)
        ctrls.emplace_back(ctrl);
}

void StatusController::setStatusText(const wxString& text, int durationMs, int progress,
                                     const wxColour& colour) {
    // The reference of a destroyed line turns null but stays in the list, so `lineCount` still
    // counts it.
    for (const wxWeakRef<StatusCtrl>& ctrl : ctrls)
        if (ctrl)
            ctrl->setStatusText(text, durationMs, progress, colour);
}

void StatusController::setStatusText(const wxString& text) {
    setStatusText(text, TEXT_MS, -1, wxNullColour);
}

void StatusController::setCancelAction(const std::function<void()>& action) {
    for (const wxWeakRef<StatusCtrl>& ctrl : ctrls)
        if (ctrl)
            ctrl->setCancelAction(action);
}

void StatusController::setErrorText(const wxString& text) {
    setStatusText(text, TEXT_MS, -1, STATUS_ALERT_CLR);
}

void StatusController::setStatusText(const wxString& text, int durationMs, int progress) {
    // On the GUI thread the call goes straight through, so the lines have painted the text before
    // it returns.
    if (callafter_detail::onGuiThread()) {
        setStatusText(text, durationMs, progress, wxNullColour);
        return;
    }
    callafter_detail::post(std::make_unique<StatusWork>(text, durationMs, progress));
}
