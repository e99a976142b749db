#pragma once

#include "utils/SignalHub.h"

#include <memory>
#include <mutex>
#include <vector>

class RynClient;
class RynJob;

/// The service client's job records: the listed jobs, each with its CHANGED connection to the
/// client, and the records whose creation was sent but never confirmed (no answer, a stop or a
/// time-out), which the login matches with the service's job list. Any thread; one lock, taken
/// before the job store's, and held only for steps on the list and the local files: no request
/// to the service waits under it, since the GUI thread and the timer thread read the list.
/// Goes with its client.
class RynJobList {
public:
    using Jobs = std::vector<std::shared_ptr<RynJob>>;

    explicit RynJobList(RynClient& client) : owner(client) {}
    RynJobList(const RynJobList&) = delete;
    RynJobList& operator=(const RynJobList&) = delete;

    /// The list held under its lock while this lives, for the steps that must see it unchanged.
    class Locked {
    public:
        explicit Locked(RynJobList& list) : list(list), lock(list.mutex) {}
        Jobs& jobs() { return list.jobs; }
        Jobs& unconfirmed() { return list.unconfirmed; }
        /// Appends the job and connects its CHANGED signal to `RynClient::onJobChanged`.
        void add(std::shared_ptr<RynJob> job);
        /// Takes the job off the list; whether it was listed.
        bool erase(const std::shared_ptr<RynJob>& job);
        bool contains(const std::shared_ptr<RynJob>& job) const;
        /// Marks a listed job whose deletion at the service is under way, so that the deletion's
        /// request goes without the lock and a poll that misses the job leaves it to the
        /// deletion; false (nothing marked) when the job is not listed or already marked.
        bool markDeleting(const std::shared_ptr<RynJob>& job);
        void unmarkDeleting(const std::shared_ptr<RynJob>& job);
        bool isDeleting(const std::shared_ptr<RynJob>& job) const;

    private:
        RynJobList& list;
        std::lock_guard<std::mutex> lock;
    };

    /// A copy of the listed jobs.
    Jobs copy() const;
    /// A copy of the unconfirmed records.
    Jobs unconfirmedCopy() const;
    void add(std::shared_ptr<RynJob> job);
    /// Empties the job list and ends its connections (the unconfirmed records stay until the
    /// next login's read).
    void clear();

private:
    RynClient& owner;
    mutable std::mutex mutex;
    Jobs jobs;
    Jobs unconfirmed;
    /// The listed jobs whose deletion is under way.
    Jobs deleting;
    ScopedConnections connections;
};
