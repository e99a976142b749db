/*
 * Runs pieces of work on threads of their own and brings their results back to the thread that
 * runs the event loop. `start` records a task and launches its worker; the worker stores an
 * outcome and posts `onDone`, which joins the thread and then either applies the outcome or drops
 * it. The task map belongs to the event loop's thread and has no lock, while the stop objects are
 * also kept in `Shared` under a mutex, so that the end of a login can reach them.
 */
#include "services/ai/AIServiceTasks.h"

#include "services/KaRestClient.h"
#include "services/ServiceSession.h"
#include "utils/SafeThread.h"

#include <wx/event.h>

#include <utility>

namespace aiclient {

struct TaskRunner::Task {
    std::uint64_t id = 0;
    /// The login the task was started under (`ServiceSession::generation`).
    std::uint64_t session = 0;
    // Held by the task, by `Shared` and by the worker's closure, so it stays valid for whichever
    // of them uses it last.
    std::shared_ptr<RequestStop> stop = std::make_shared<RequestStop>();
    bool cancelled = false;
    std::thread worker;
    /// Written by the worker as its last act before the post, read after the join.
    TaskOutcome outcome;
};

/// The stops of the running tasks, reachable from a login's end on any thread.
struct TaskRunner::Shared {
    std::mutex mutex;
    std::map<std::uint64_t, std::shared_ptr<RequestStop>> stops;

    void stopAll() {
        // The list is copied under the mutex and the stops are called after its release, so
        // whatever a stop sets off can take the mutex itself without a deadlock.
        std::vector<std::shared_ptr<RequestStop>> all;
        {
            std::lock_guard lock(mutex);
            for (const auto& [id, stop] : stops)
                all.push_back(stop);
        }
        for (const auto& stop : all)
            stop->stop();
    }
};

TaskRunner::TaskRunner()
    : shared(std::make_shared<Shared>()), handler(std::make_unique<wxEvtHandler>()) {
    sessionSubscription =
        ServiceSession::getInstance().subscribe([weak = std::weak_ptr<Shared>(shared)] {
            if (auto alive = weak.lock())
                alive->stopAll();
        });
}

TaskRunner::~TaskRunner() {
    // The order counts: no new notifications, then the stops so that workers can finish early,
    // then the joins. Pending events may be deleted just after the joins, when no worker can post
    // another.
    ServiceSession::getInstance().unsubscribe(sessionSubscription);
    shared->stopAll();
    for (auto& [id, task] : tasks)
        if (task->worker.joinable())
            task->worker.join();
    // Posted outcomes never run now; what the workers brought is let go.
    handler->DeletePendingEvents();
    // The map is emptied before the drop functions run, so one that asks the runner about its
    // tasks finds none left.
    auto finished = std::move(tasks);
    tasks.clear();
    for (auto& [id, task] : finished)
        if (task->outcome.drop)
            task->outcome.drop();
}

std::uint64_t TaskRunner::start(const std::string& name, Work work) {
    auto task = std::make_shared<Task>();
    task->id = nextId++;
    // The generation is read before the stop is registered. A login that ends in between misses
    // the stop, but the comparison in `onDone` still rejects the result.
    task->session = ServiceSession::getInstance().generation();
    {
        std::lock_guard lock(shared->mutex);
        shared->stops[task->id] = task->stop;
    }
    tasks[task->id] = task;
    // The destruction joins the worker before the handler goes, so its post always finds one.
    wxEvtHandler* target = handler.get();
    task->worker = SafeThread::create(name, [this, target, id = task->id, stop = task->stop,
                                             raw = task.get(), work = std::move(work)]() mutable {
        TaskOutcome outcome;
        try {
            // An exception leaves the outcome empty, yet the post below still happens; without it
            // the task would stay in the map unjoined until the destruction.
            outcome = work(*stop);
        } catch (...) {
            logCaughtException("An AI service task failed");
        }
        // Releases what the work captured while still on the worker, before the event loop hears
        // of the end.
        work = nullptr;
        raw->outcome = std::move(outcome);
        target->CallAfter([this, id] { onDone(id); });
    });
    return task->id;
}

bool TaskRunner::cancel(std::uint64_t id) {
    const auto found = tasks.find(id);
    if (found == tasks.end() || found->second->cancelled)
        return false;
    // The task is only marked and asked to stop; its entry stays until `onDone`. In between
    // `isRunning` says false for it while `running` still counts it, and a second cancel returns
    // false.
    found->second->cancelled = true;
    found->second->stop->stop();
    return true;
}

bool TaskRunner::isRunning(std::uint64_t id) const {
    const auto found = tasks.find(id);
    return found != tasks.end() && !found->second->cancelled;
}

std::size_t TaskRunner::running() const {
    return tasks.size();
}

void TaskRunner::onDone(std::uint64_t id) {
    const auto found = tasks.find(id);
    if (found == tasks.end())
        return;
    // This copy keeps the task alive past the erase. Removing the entry before the outcome runs
    // means that `apply` or `drop` may start or cancel tasks without disturbing this one.
    const std::shared_ptr<Task> task = found->second;
    tasks.erase(found);
    {
        std::lock_guard lock(shared->mutex);
        shared->stops.erase(id);
    }
    if (task->worker.joinable())
        task->worker.join();
    // Checked after the join, so a cancel or login change that came while the outcome waited in
    // the event queue still counts. Any of the three sends the result to `drop`, even if the work
    // itself succeeded.
    const bool counts = !task->cancelled && !task->stop->stopped() &&
                        task->session == ServiceSession::getInstance().generation();
    TaskOutcome outcome = std::move(task->outcome);
    if (counts) {
        if (outcome.apply)
            outcome.apply();
    } else if (outcome.drop) {
        outcome.drop();
    }
}

} // namespace aiclient
