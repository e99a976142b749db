#pragma once

#include "services/RequestStop.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class KaRestClient;
class wxEvtHandler;

namespace aiclient {

/// What a finished work brings back to the GUI thread: `apply` when the task still counts,
/// `drop` when it was cancelled, stopped or its login ended meanwhile (either may be empty).
struct TaskOutcome {
    std::function<void()> apply;
    std::function<void()> drop;
};

/// Service work of the AI clients on workers, one thread per task. A task's requests stop when
/// it is cancelled, when the login it was started under ends (on whichever thread) and when
/// the runner goes. Its outcome comes to the GUI thread once its worker has ended, which is
/// joined there first: `apply` runs only for a task that was neither cancelled nor stopped and
/// whose login still holds, otherwise `drop`. The runner's destruction stops every task, joins
/// every worker and drops what they brought.
///
/// GUI thread, except the work, which runs on its worker and must touch nothing of the GUI
/// thread's.
class TaskRunner {
public:
    using Work = std::function<TaskOutcome(RequestStop&)>;

    TaskRunner();
    ~TaskRunner();
    TaskRunner(const TaskRunner&) = delete;
    TaskRunner& operator=(const TaskRunner&) = delete;

    /// Starts the work on a worker named `name`; the task's number (never 0).
    std::uint64_t start(const std::string& name, Work work);
    /// Stops the task's requests; its outcome will be dropped. False for a task whose outcome
    /// was applied or dropped already.
    bool cancel(std::uint64_t id);
    /// Whether the task's outcome is still to come.
    bool isRunning(std::uint64_t id) const;
    /// Tasks whose worker has not been joined yet.
    std::size_t running() const;

private:
    struct Task;
    struct Shared;
    void onDone(std::uint64_t id);

    std::shared_ptr<Shared> shared;
    std::map<std::uint64_t, std::shared_ptr<Task>> tasks;
    std::uint64_t nextId = 1;
    std::unique_ptr<wxEvtHandler> handler;
    std::uint64_t sessionSubscription = 0;
};

} // namespace aiclient
