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
/// before the job store's. Goes with its client.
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
    ScopedConnections connections;
};
