#include "services/ryn/RynTask.h"

#include "services/ryn/RynClient.h"

namespace {

/// The task whose body runs on this thread.
thread_local RynTask* runningTask = nullptr;

} // namespace

RynTask::RynTask(RynClient& owner, bool holdEvents) : owner(owner), holding(holdEvents) {}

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
    owner.releaseTaskEvents(taken, requests.stopped());
}

void RynTask::enter(RynTask* task) {
    runningTask = task;
}
