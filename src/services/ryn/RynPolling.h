#pragma once

#include <atomic>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KaRestClient;
class RynClientServices;
class RynJob;
class RynJobList;
class RynJobStore;
class RynSessionFlags;
struct json_t;

/// The job poll of the service client: the service's job list copied into the records; a record
/// the list leaves out is asked at its own address and goes only when that address says, in the
/// service's words, that it is gone, on two polls in a row. Also the matching of the records
/// whose creation was never confirmed with the service's list. It works on the client's job list
/// and job store; its requests, events and errors go through the client (`RynClientServices`).
/// The program calls it on `RynClient::getPolling`. Goes with its client. Any thread.
class RynPolling {
public:
    RynPolling(RynClientServices& client, const RynSessionFlags& sessionFlags, RynJobList& jobList,
               RynJobStore& jobStore)
        : services(client), sessionFlags(sessionFlags), jobList(jobList), jobStore(jobStore) {}
    RynPolling(const RynPolling&) = delete;
    RynPolling& operator=(const RynPolling&) = delete;

    /// One background poll of all jobs on a worker, its login check included; nothing while the
    /// previous poll still runs.
    void startBackgroundPoll();
    /// Polls for the given jobs on the caller's thread with a client of its own.
    void updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled);
    /// The poll itself: copies the listed jobs' fields into the records. A record the list does
    /// not name is asked at its own address; it goes only when that answers 410 or 404 with the
    /// service's own error, on two polls in a row, and its file is kept aside then. A record
    /// without id is never removed here. Throws the transport's exceptions.
    void updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled,
                    const std::shared_ptr<KaRestClient>& client);
    /// Gives each unconfirmed record (see `RynJobList`) the job of the service's list it
    /// stands for: the one job the client has no record of with the record's file size and
    /// length (and checksum and public key where the list carries them), when no other record
    /// can be that job. The matched record is saved under its id, marked adopted and listed;
    /// the others stay on disk as they are. Throws the transport's exceptions.
    void adoptUnconfirmed(const std::shared_ptr<KaRestClient>& client);
    /// Takes an adopted record off the job list when its job turned out to be another's (its
    /// key does not open the result): its file under the job's id goes, the record is saved
    /// under its local name and is unconfirmed again, and an adoption passes that job by.
    void returnToUnconfirmed(const std::shared_ptr<RynJob>& job);
    /// The job's address at the service (polled once when the record has none yet).
    std::string jobUri(const std::shared_ptr<RynJob>& job);
    /// Forgets the answers counted so far (the login ended).
    void clear();

    /// Copies the members of one job object of the service into the record; members of another
    /// type than expected are left out (and named in the log), so the record keeps its values
    /// for them.
    static void copyJobObject(RynJob& job, const json_t* object);

private:
    /// Removes the records the poll found gone, their files kept aside (JOB_VANISHED for each,
    /// JOB_DELETED for each one listed).
    void dropVanished(const std::vector<std::shared_ptr<RynJob>>& gone);

    RynClientServices& services;
    const RynSessionFlags& sessionFlags;
    RynJobList& jobList;
    RynJobStore& jobStore;
    /// Set while a background poll runs, so that a tick never overlaps it.
    std::atomic<bool> running{false};
    /// Jobs whose address said "gone", and on how many polls in a row.
    std::mutex goneMutex;
    std::map<std::string, int> goneAnswers;
};
