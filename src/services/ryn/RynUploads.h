#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "services/KaError.h"

class KaRestClient;
class RynClientServices;
class RynJob;
class RynJobList;
class RynJobOptions;
class RynJobStore;
class RynPolling;
class RynSessionFlags;

/// The jobs of the service client at the service: the creation of jobs for media files, the
/// chunked upload of each job on a worker of the client (one upload of a job at a time), the
/// login's resumption of the uploads left in the middle, the deletion of jobs, and the user's
/// default job options. An upload stopped by the end of its login while the user stays logged in
/// (a credential change) starts again under the next login, with its credentials, and is never
/// reported as failed. It works on the client's job list and job store and asks the job poll for
/// addresses; requests, workers, events and errors go through the client (`RynClientServices`).
/// The program calls it on `RynClient::getUploads`. Goes with its client. Any thread.
class RynUploads {
public:
    /// `quotaUsed` runs when jobs were created (their minutes are taken from the quota).
    RynUploads(RynClientServices& client, const RynSessionFlags& sessionFlags, RynJobList& jobList,
               RynJobStore& jobStore, RynPolling& polling, std::function<void()> quotaUsed)
        : services(client), sessionFlags(sessionFlags), jobList(jobList), jobStore(jobStore),
          polling(polling), quotaUsed(std::move(quotaUsed)) {}
    RynUploads(const RynUploads&) = delete;
    RynUploads& operator=(const RynUploads&) = delete;

    /// Creates one job per media file at the service, lists and saves them, then uploads them.
    /// Any thread: the job panel runs it on a task (`RynClient::startTask`). Without a logged-in
    /// client nothing happens.
    void createNewJobs(const std::vector<std::wstring>& paths, const std::string& lang,
                       const RynJobOptions& options, const std::string& wordList);
    /// Starts the job's upload worker with a client of its own, or with `client`; nothing while
    /// logged out or stopping.
    void uploadJob(const std::shared_ptr<RynJob>& job);
    void uploadJob(const std::shared_ptr<RynJob>& job, const std::shared_ptr<KaRestClient>& client);
    /// The upload protocol, on the caller's thread (the upload worker); throws on failure.
    void doUpload(const std::shared_ptr<RynJob>& job, const std::shared_ptr<KaRestClient>& client);
    /// Stops the job's upload, if one runs, and waits for its worker to end.
    void cancel(const RynJob& job);
    /// Creates the job at the service and stores its technical id. An id that is not a valid
    /// file name refuses the job: it is deleted at its address and false is returned. Throws the
    /// transport's exceptions. `posted`, when given, tells after a throw whether the creation
    /// request itself may have reached the service (the job may exist there).
    bool createJobOnServer(const std::shared_ptr<RynJob>& job,
                           const std::shared_ptr<KaRestClient>& client, const std::string& wordList,
                           bool* posted = nullptr);
    /// The login's job steps: the saved jobs read and brought up to date, uploads left in the
    /// middle resumed, and jobs whose media file went away deleted (MEDIA_VANISHED once).
    void resume(const std::shared_ptr<KaRestClient>& client);
    /// Deletes the job at the service and then locally; GUI thread.
    void deleteJob(const std::shared_ptr<RynJob>& job);
    /// The DELETE request to the address of a job with an id (nothing without an address);
    /// throws the transport's exceptions.
    static void deleteJobFromKaRec(const std::shared_ptr<RynJob>& job,
                                   const std::shared_ptr<KaRestClient>& client);
    /// The user's default job options at the service; the built-in defaults when they cannot be
    /// read.
    RynJobOptions getUserJobOptions();
    void setUserJobOptions(const RynJobOptions& options);
    /// The largest chunk a descriptor may ask for.
    static constexpr std::int64_t kMaxChunkSize = 64LL * 1024 * 1024;

private:
    /// Checks the creation answer; `reason` collects every problem.
    static bool isCreateResponseValid(const std::shared_ptr<RynJob>& job,
                                      const std::shared_ptr<KaRestClient>& client,
                                      const std::string& wordList, std::string& reason);
    /// The deletion at the service of a job marked as being deleted (`RynJobList`), through
    /// `client` or a login of its own; whether the service no longer has it (a 404 or 410 says
    /// so too). A refusal is handled as an error of `type` and takes the mark off.
    bool deleteAtService(const std::shared_ptr<RynJob>& job, RequestContextType type,
                         const std::shared_ptr<KaRestClient>& client = nullptr);
    /// Starts the job's upload again under the login under way.
    void restart(const std::shared_ptr<RynJob>& job);
    /// Waits before the next try of an upload (longer with each try); false when the upload was
    /// cancelled or its login ends meanwhile.
    bool pauseBeforeRetry(int attempt, const std::atomic<bool>& cancelled) const;
    /// A refusal of the upload's credentials while a credential change is being confirmed:
    /// waits for the change's outcome.
    void awaitCredentialChange(const std::atomic<bool>& cancelled) const;

    RynClientServices& services;
    const RynSessionFlags& sessionFlags;
    RynJobList& jobList;
    RynJobStore& jobStore;
    RynPolling& polling;
    const std::function<void()> quotaUsed;
    /// The running uploads by record: their client (stopped when the job is deleted), the end
    /// of their worker, and whether the deletion cancelled them.
    struct Running {
        std::weak_ptr<KaRestClient> client;
        std::shared_future<void> done;
        std::shared_ptr<std::atomic<bool>> cancelled;
    };
    std::map<const RynJob*, Running> running;
    std::mutex mutex;
};
