#include "services/ryn/RynTask.h"

namespace {

/// The task whose body runs on this thread.
thread_local RynTask* runningTask = nullptr;

} // namespace

RynTask::RynTask(EventRelease release, bool holdEvents, std::function<void()> end)
    : releaseEvents(std::move(release)), holding(holdEvents), onEnd(std::move(end)) {}

RynTask* RynTask::current() {
    return runningTask;
}

void RynTask::cancel() {
    requests.stop();
}

void RynTask::watch(const std::shared_ptr<KaRestClient>& client) {
    // One made after the cancel never sends.
    requests.watch(client);
}

bool RynTask::hold(int type, int payload) {
    std::lock_guard lock(mutex);
    if (!holding)
        return false;
    held.emplace_back(type, payload);
    return true;
}

void RynTask::release() {
    std::vector<std::pair<int, int>> taken;
    {
        std::lock_guard lock(mutex);
        holding = false;
        taken.swap(held);
    }
    releaseEvents(taken, requests.stopped());
}

void RynTask::finish() {
    finished = true;
    // Taken out first: the end may drop what the function holds.
    std::function<void()> end = std::move(onEnd);
    if (end)
        end();
    bool held = false;
    {
        std::lock_guard lock(mutex);
        held = holding;
    }
    // A cancelled task's events are dropped whoever waits.
    if (!held || isCancelled())
        release();
}

void RynTask::enter(RynTask* task) {
    runningTask = task;
}
