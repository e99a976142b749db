#pragma once

#include <atomic>
#include <future>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

class KaRestClient;
class RynClient;
class RynJob;
class RynJobOptions;

/// The uploads of the service client: the creation of jobs for media files and the chunked
/// upload of each job on a worker of the client, one upload of a job at a time. An upload
/// stopped by the end of its login while the user stays logged in (a credential change) starts
/// again under the next login, with its credentials, and is never reported as failed. The
/// client's front (`RynClient::createNewJobs`, `uploadJob`, `doUpload`, `cancelUpload`) hands its
/// calls here with the same contracts; requests, records, events and errors stay the client's.
/// Goes with its client. Any thread.
class RynUploads {
public:
    explicit RynUploads(RynClient& client) : owner(client) {}
    RynUploads(const RynUploads&) = delete;
    RynUploads& operator=(const RynUploads&) = delete;

    void createNewJobs(const std::vector<std::wstring>& paths, const std::string& lang,
                       const RynJobOptions& options, const std::string& wordList);
    /// Starts the job's upload worker with a client of its own, or with `client`.
    void upload(const std::shared_ptr<RynJob>& job);
    void upload(const std::shared_ptr<RynJob>& job, const std::shared_ptr<KaRestClient>& client);
    /// The upload protocol, on the caller's thread; throws on failure.
    void doUpload(const std::shared_ptr<RynJob>& job, const std::shared_ptr<KaRestClient>& client);
    /// Stops the job's upload, if one runs, and waits for its worker to end.
    void cancel(const RynJob& job);

private:
    /// Starts the job's upload again under the login under way.
    void restart(const std::shared_ptr<RynJob>& job);
    /// Waits before the next try of an upload (longer with each try); false when the upload was
    /// cancelled or its login ends meanwhile.
    bool pauseBeforeRetry(int attempt, const std::atomic<bool>& cancelled) const;
    /// A refusal of the upload's credentials while a credential change is being confirmed:
    /// waits for the change's outcome.
    void awaitCredentialChange(const std::atomic<bool>& cancelled) const;

    RynClient& owner;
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
