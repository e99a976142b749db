#include "utils/MainLoopGate.h"

#include "utils/SafeCallAfter.h"

#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <deque>
#include <exception>
#include <utility>

namespace {

int gDepth = 0;
std::deque<std::function<void()>> gWaiting;
bool gFlushPosted = false;

void scheduleFlush();

// A toolkit loop nested in the main loop, or a yield of the main loop, ends without telling
// anyone: while work waits behind one, it is looked at again after a short while.
class RetryTimer : public wxTimer {
public:
    void Notify() override { scheduleFlush(); }
};

RetryTimer& retryTimer() {
    // Never destroyed: it may be asked for until the process ends.
    static RetryTimer* timer = new RetryTimer;
    return *timer;
}

// Reads whether a loop runs (as opposed to being only activated); the toolkit keeps that to
// its loops.
struct LoopProbe : wxEventLoopBase {
    static bool insideRun(const wxEventLoopBase& loop) {
        bool (wxEventLoopBase::*probe)() const = &LoopProbe::IsInsideRun;
        return (loop.*probe)();
    }
};

bool toolkitLoopNested() {
    wxEventLoopBase* active = wxEventLoopBase::GetActive();
    if (!active)
        return false;
    wxAppConsole* app = wxAppConsole::GetInstance();
    wxEventLoopBase* main = app ? app->GetMainLoop() : nullptr;
    if (active == main)
        return active->IsYielding();
    // Any other running loop is nested: a modal dialog's, or one run before the main loop
    // started. A loop that is only activated (tests drive the toolkit from outside any loop)
    // stands in for the main loop.
    return LoopProbe::insideRun(*active);
}

void flush() {
    gFlushPosted = false;
    while (!gWaiting.empty()) {
        if (!MainLoopGate::isOpen()) {
            if (gDepth == 0)
                retryTimer().StartOnce(20);
            return;
        }
        std::function<void()> work = std::move(gWaiting.front());
        gWaiting.pop_front();
        try {
            work();
        } catch (const std::exception& e) {
            wxLogError("Work waiting for the main loop failed: %s", e.what());
        } catch (...) {
            wxLogError("Work waiting for the main loop failed with an unknown exception");
        }
    }
}

// The posted flush; one that never runs (the loop ended first) gives the posting back.
struct FlushWork : callafter_detail::Work {
    void run() override {
        ran = true;
        flush();
    }
    ~FlushWork() override {
        if (!ran)
            gFlushPosted = false;
    }
    bool ran = false;
};

void scheduleFlush() {
    if (gFlushPosted || gWaiting.empty())
        return;
    gFlushPosted = true;
    if (CallAfterDispatcher::isRunning() && callafter_detail::post(std::make_unique<FlushWork>()))
        return;
    // No loop to come back to: now, or when the last nested wait ends.
    gFlushPosted = false;
    if (MainLoopGate::isOpen())
        flush();
}

} // namespace

MainLoopGate::NestedWait::NestedWait() {
    ++gDepth;
}

MainLoopGate::NestedWait::~NestedWait() {
    if (--gDepth == 0)
        scheduleFlush();
}

bool MainLoopGate::isOpen() {
    return gDepth == 0 && !toolkitLoopNested();
}

int MainLoopGate::nestedDepth() {
    return gDepth;
}

void MainLoopGate::runAtTop(std::function<void()> work) {
    if (!work)
        return;
    gWaiting.push_back(std::move(work));
    scheduleFlush();
}

std::size_t MainLoopGate::waitingCount() {
    return gWaiting.size();
}

void MainLoopGate::dropWaiting() {
    std::deque<std::function<void()>> dropped;
    dropped.swap(gWaiting);
}
