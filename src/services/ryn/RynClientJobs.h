#pragma once

#include "services/KaError.h"
#include "services/ryn/RynJob.h"
#include "services/ryn/RynJobStore.h"
#include "utils/SignalHub.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class KaRestClient;
class RynClient;
class RynJobList;
class RynPolling;
class RynTakeOver;
class RynTask;
class RynUploads;

/// The job side of the service client: the job list and the local job store, the job poll and
/// deletion, job creation and the uploads, and the download and take-over of results. The
/// service client is made of it (`RynClient` derives from it), so that these calls are the
/// client's own; the requests, events and errors are the client's too. The work itself is done
/// by the classes it holds, each with its own lock. Goes with its client.
class RynClientJobs {
public:
    RynClientJobs(const RynClientJobs&) = delete;
    RynClientJobs& operator=(const RynClientJobs&) = delete;

    // Local job store (`RynJobStore` does the work; its header states each contract) ------
    static bool isValidTechnicalId(const std::string& id);
    static std::filesystem::path accountJobFolder(const std::filesystem::path& jobFolder,
                                                  std::string_view email);
    std::filesystem::path getJobFilePath(const RynJob& job) const;
    bool saveJob(const std::shared_ptr<RynJob>& job);
    void saveAllJobs();
    /// Reads the account's job files into the job list (no duplicates).
    void importJobs();
    void deleteJobFile(const std::shared_ptr<RynJob>& job);
    int purgeVanishedJobFiles();
    std::vector<std::filesystem::path> vanishedJobFiles() const;
    bool deleteVanishedJobFile(const std::string& technicalId);
    /// Moves the jobs kept after a password reset back into the current store and the job list
    /// when `previousPassword` opens them; the number moved (0 with a wrong password).
    int unlockEarlierJobs(const std::string& previousPassword);
    /// Appends a job to the job list and connects its CHANGED signal to `onJobChanged`.
    void addJob(std::shared_ptr<RynJob> job);
    std::vector<std::shared_ptr<RynJob>> getJobs() const;
    static constexpr const char* kKeptJobsFolder = RynJobStore::kKeptJobsFolder;
    static constexpr const char* kVanishedJobsFolder = RynJobStore::kVanishedJobsFolder;
    static constexpr std::chrono::hours kVanishedJobsKeptFor = RynJobStore::kVanishedJobsKeptFor;

    // Job polling and deletion -------------------------------------------------------------------
    /// Starts one background poll of all jobs, its login check included, on a worker; nothing
    /// while the previous poll still runs.
    void updateJobs();
    /// Polls for the given jobs on the caller's thread with a client of its own.
    void updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled);
    /// The poll itself: copies the listed jobs' fields into the records. A record the list does
    /// not name is asked at its own address; it goes only when that answers 410 or 404 with the
    /// service's own error, on two polls in a row, and its file is kept aside then. A record
    /// without id is never removed here. Throws the transport's exceptions.
    void updateJobs(const std::vector<std::shared_ptr<RynJob>>& polled,
                    const std::shared_ptr<KaRestClient>& client);
    /// A record's CHANGED: JOB_STATE_CHANGED for the user interface.
    SlotResult onJobChanged(RynJobEventSlotData data);
    /// The job's address at the service (polled once when the record has none yet).
    std::string getJobUri(const std::shared_ptr<RynJob>& job);
    /// Deletes the job at the service and then locally; GUI thread.
    void deleteJob(const std::shared_ptr<RynJob>& job);
    // Job download and take-over (GUI thread) -----------------------------------------------
    /// The decrypted body of the job resource's link, or empty: the job is not ready (no
    /// request is sent), the download failed or the bytes do not decrypt with the job's key
    /// (KACE08); the error is recorded under KAREC_ERROR.
    std::string downloadJob(const std::shared_ptr<RynJob>& job, const std::string& linkName);
    std::string downloadJob(const std::shared_ptr<RynJob>& job, const std::string& linkName,
                            const std::shared_ptr<KaRestClient>& client);
    /// Takes a finished job's result over into a new text of the active project, titled after
    /// the media file's stem, with the transcript, a memo by the user's choice and the media
    /// file, all one undo step. Then the job counts as delivered, its file is written anew and
    /// JOB_PICKED_UP follows. On failure the project and its undo history stay as they were and
    /// the error (naming the job, never its transcript) is recorded under KAREC_ERROR.
    /// A job taken over before is taken over again, into another new text (when a question is
    /// set with `setTakeOverAgainQuestion`, it decides first); a take-over of a job whose
    /// take-over still runs is refused. The job keeps the final name of the text it went to
    /// last.
    bool transferJobToDocumentRegistry(const std::shared_ptr<RynJob>& job);
    bool transferJobToDocumentRegistry(const std::shared_ptr<RynJob>& job,
                                       const std::shared_ptr<KaRestClient>& client);
    /// The same take-over with its download on a worker of this client, so that the window
    /// stays responsive: the refusals and the question about a job taken over before come first
    /// on the caller's thread; the result is then fetched as a task (`startTask`: a logout, the
    /// program's end or the task's `cancel` stop its requests, the request's deadline bounds
    /// them), and the text is made from it on the GUI thread at the top of the main loop, never
    /// inside a nested wait. A cancelled take-over, or one whose login ended meanwhile, changes
    /// nothing and reports nothing. `onEnd` (GUI thread) hears of every take-over started,
    /// with whether the text was made; it does not run when this client goes first. Null, with
    /// the refusal recorded as by `transferJobToDocumentRegistry`, when nothing was started.
    /// GUI thread.
    std::shared_ptr<RynTask> startTakeOver(const std::shared_ptr<RynJob>& job,
                                           std::function<void(bool taken)> onEnd = {});
    /// Asked with the name of the text a job went to last; true takes it over again. None is
    /// set by default: the job panel's "take over again" needs no question.
    using TakeOverAgainQuestion = std::function<bool(const std::string& textTitle)>;
    void setTakeOverAgainQuestion(TakeOverAgainQuestion question);
    // Job creation and upload ----------------------------------------------------------------
    /// Creates one job per media file at the service, lists and saves them, then uploads them.
    /// Any thread: the job panel runs it on a task (`startTask`). Without a logged-in client
    /// nothing happens.
    void createNewJobs(const std::vector<std::wstring>& paths, const std::string& lang,
                       const RynJobOptions& options, const std::string& wordList);
    /// Creates the job at the service and stores its technical id. An id that is not a valid
    /// file name refuses the job: it is deleted at its address and false is returned. Throws the
    /// transport's exceptions.
    /// `posted`, when given, tells after a throw whether the creation request itself may have
    /// reached the service (the job may exist there).
    bool createJobOnServer(const std::shared_ptr<RynJob>& job,
                           const std::shared_ptr<KaRestClient>& client, const std::string& wordList,
                           bool* posted = nullptr);
    /// Checks the creation answer; `reason` collects every problem.
    bool isCreateJobResponseValid(const std::shared_ptr<RynJob>& job,
                                  const std::shared_ptr<KaRestClient>& client,
                                  const std::string& wordList, std::string& reason) const;
    virtual void onCreateJobResponseValidationFailed(const std::string& reason);
    /// Starts the upload worker of one job (nothing while logged out or stopping).
    void uploadJob(const std::shared_ptr<RynJob>& job);
    void uploadJob(const std::shared_ptr<RynJob>& job, const std::shared_ptr<KaRestClient>& client);
    /// The upload protocol, on the upload worker; throws on failure.
    void doUpload(const std::shared_ptr<RynJob>& job, const std::shared_ptr<KaRestClient>& client);
    /// The login's job steps: the saved jobs read and brought up to date, uploads left in the
    /// middle resumed, and jobs whose media file went away deleted (MEDIA_VANISHED once).
    void resumeJobs(const std::shared_ptr<KaRestClient>& client);
    /// Gives each unconfirmed record (see `RynJobList`) the job of the service's list it
    /// stands for: the one job the client has no record of with the record's file size and
    /// length (and checksum and public key where the list carries them), when no other record
    /// can be that job. The matched record is saved under its id, marked adopted and listed;
    /// the others stay on disk as they are. Throws the transport's exceptions.
    void adoptUnconfirmedJobs(const std::shared_ptr<KaRestClient>& client);
    /// Keeps a record whose creation the user cancelled after it was sent among the unconfirmed
    /// records, so that the next poll lists a job the service made anyway, to be deleted.
    void addStoppedCreation(std::shared_ptr<RynJob> job);
    /// Whether such a record waits for the poll.
    bool hasStoppedCreations() const;
    /// Takes an adopted record off the job list when its job turned out to be another's (its
    /// key does not open the result): its file under the job's id goes, the record is saved
    /// under its local name and is unconfirmed again, and an adoption passes that job by.
    void returnToUnconfirmed(const std::shared_ptr<RynJob>& job);
    /// The user's default job options at the service; the built-in defaults when they cannot be
    /// read.
    RynJobOptions getUserJobOptions();
    void setUserJobOptions(const RynJobOptions& options);
    /// The largest chunk a descriptor may ask for.
    static constexpr std::int64_t kMaxChunkSize = 64LL * 1024 * 1024;

    /// The DELETE request to the address of a job with an id (nothing without an address);
    /// throws the transport's exceptions.
    void deleteJobFromKaRec(const std::shared_ptr<RynJob>& job,
                            const std::shared_ptr<KaRestClient>& client);

protected:
    explicit RynClientJobs(RynClient& client);
    ~RynClientJobs();

    /// Removes the records the poll found gone, their files kept aside (JOB_VANISHED for each,
    /// JOB_DELETED for each one listed).
    void dropVanishedJobs(const std::vector<std::shared_ptr<RynJob>>& gone);
    /// Stops the job's upload, if one runs, and waits for its worker to end.
    void cancelUpload(const RynJob& job);
    /// The deletion at the service of a job marked as being deleted (`RynJobList`), through
    /// `client` or a login of its own; whether the service no longer has it (a 404 or 410 says
    /// so too). A refusal is handled as an error of `type` and takes the mark off.
    bool deleteAtService(const std::shared_ptr<RynJob>& job, RequestContextType type,
                         const std::shared_ptr<KaRestClient>& client = nullptr);

    /// The job records, the job poll, the job download and take-over, job creation and the
    /// uploads, and the records' files.
    std::unique_ptr<RynJobList> jobList;
    std::unique_ptr<RynPolling> polling;
    std::unique_ptr<RynTakeOver> takeOvers;
    std::unique_ptr<RynUploads> uploads;
    std::unique_ptr<RynJobStore> jobStore;

private:
    RynClient& owner;
};
