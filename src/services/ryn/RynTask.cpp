#include "services/ryn/RynTask.h"

#include "services/KaRestClient.h"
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
    std::vector<std::shared_ptr<KaRestClient>> living;
    {
        std::lock_guard lock(mutex);
        cancelled.store(true);
        for (const auto& weak : clients)
            if (auto client = weak.lock())
                living.push_back(std::move(client));
        clients.clear();
    }
    for (const auto& client : living)
        client->requestStop();
}

void RynTask::watch(const std::shared_ptr<KaRestClient>& client) {
    if (!client)
        return;
    {
        std::lock_guard lock(mutex);
        if (!cancelled.load()) {
            clients.push_back(client);
            return;
        }
    }
    // Made after the cancel: it never sends.
    client->requestStop();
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
    owner.releaseTaskEvents(taken, cancelled.load());
}

void RynTask::enter(RynTask* task) {
    runningTask = task;
}
