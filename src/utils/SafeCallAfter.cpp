#include "utils/SafeCallAfter.h"

#include "utils/LogManager.h"
#include "utils/SafeThread.h"

#include <wx/thread.h>

#include <atomic>
#include <exception>
#include <mutex>

namespace {

std::mutex gMutex;                // guards gHandler against start/stop while posting
wxEvtHandler* gHandler = nullptr; // the application object while its loop runs
std::atomic<bool> gRunning{false};

// The functor queued on the handler; copies share one work item, which is destroyed on the GUI
// thread with the processed event.
struct Runner {
    std::shared_ptr<callafter_detail::Work> work;
    bool evenAfterStop = false;

    void operator()() const {
        if (!evenAfterStop && !gRunning.load())
            return;
        try {
            work->run();
        } catch (const std::exception& e) {
            logCaughtException(caughtExceptionHeader(gThreadName, &e));
        } catch (...) {
            logCaughtException(caughtExceptionHeader(gThreadName, nullptr));
        }
    }
};

} // namespace

void CallAfterDispatcher::start(wxEvtHandler& handler) {
    std::lock_guard lock(gMutex);
    gHandler = &handler;
    gRunning = true;
}

void CallAfterDispatcher::stop() {
    std::lock_guard lock(gMutex);
    gRunning = false;
    gHandler = nullptr;
}

bool CallAfterDispatcher::isRunning() {
    return gRunning.load();
}

namespace callafter_detail {

bool post(std::unique_ptr<Work> work, bool evenAfterStop) {
    std::shared_ptr<Work> shared(std::move(work));
    std::unique_lock lock(gMutex);
    if (!gHandler)
        return false; // `shared` dies here, on the calling thread, after the lock is released
    gHandler->CallAfter(Runner{std::move(shared), evenAfterStop});
    return true;
}

bool onGuiThread() {
    return wxThread::IsMain();
}

void releaseOnGuiThread(std::unique_ptr<Work> release) {
    if (onGuiThread()) {
        release->run();
        return;
    }
    // When nothing can be queued any more (the loop has ended), `release` is dropped without
    // running: leaking one small state is safe, touching the weak reference here is not.
    post(std::move(release), true);
}

void reportWeakRefOffGuiThread() {
    LogManager::getInstance().log(std::string("SafeCallAfter with a weak reference called on "
                                              "thread '") +
                                  gThreadName + "', not the GUI thread: the work is dropped");
}

} // namespace callafter_detail
