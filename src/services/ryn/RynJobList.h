#pragma once

#include "services/ryn/RynJob.h"
#include "utils/SignalHub.h"

#include <memory>
#include <mutex>
#include <vector>

class RynClientEvents;

/// The service client's job records: the listed jobs, each with its CHANGED connection (which
/// raises the client's JOB_STATE_CHANGED through `RynClientEvents`), and the records whose creation
/// was sent but never confirmed (no answer, a stop or a time-out), which the login matches with the
/// service's job list. Any thread; one lock, taken before the job store's, and held only for steps
/// on the list and the local files: no request to the service waits under it, since the GUI thread
/// and the timer thread read the list. The program calls it on `RynClient::getJobList`. Goes with
/// its client.
class RynJobList {
public:
    using Jobs = std::vector<std::shared_ptr<RynJob>>;

    explicit RynJobList(RynClientEvents& client) : events(client) {}
    RynJobList(const RynJobList&) = delete;
    RynJobList& operator=(const RynJobList&) = delete;

    /// The list held under its lock while this lives, for the steps that must see it unchanged.
    class Locked {
    public:
        explicit Locked(RynJobList& list) : list(list), lock(list.mutex) {}
        Jobs& jobs() { return list.jobs; }
        Jobs& unconfirmed() { return list.unconfirmed; }
        /// Appends the job and connects its CHANGED signal to `onJobChanged`.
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
    Jobs getJobs() const;
    /// A copy of the unconfirmed records.
    Jobs unconfirmedCopy() const;
    /// Appends a job to the list and connects its CHANGED signal (JOB_STATE_CHANGED); a null job
    /// is ignored.
    void addJob(std::shared_ptr<RynJob> job);
    /// Lists the jobs of a read of the local files that the list does not hold yet (the same id
    /// and media file), and makes the read's unconfirmed records the list's (those of an
    /// earlier login are not this one's).
    void addRead(Jobs records, Jobs unconfirmedRecords);
    /// Keeps a record whose creation the user cancelled after it was sent among the unconfirmed
    /// records, so that the next poll lists a job the service made anyway, to be deleted.
    void addStoppedCreation(std::shared_ptr<RynJob> job);
    /// Whether such a record waits for the poll.
    bool hasStoppedCreations() const;
    /// A record's CHANGED: JOB_STATE_CHANGED for the user interface.
    SlotResult onJobChanged(RynJobEventSlotData data);
    /// Empties the job list and ends its connections (the unconfirmed records stay until the
    /// next login's read).
    void clear();

private:
    RynClientEvents& events;
    mutable std::mutex mutex;
    Jobs jobs;
    Jobs unconfirmed;
    /// The listed jobs whose deletion is under way.
    Jobs deleting;
    ScopedConnections connections;
};
