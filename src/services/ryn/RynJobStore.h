#pragma once

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

class Credentials;
class CredentialsProvider;
class JobStoreKey;
class RynClientEvents;
class RynJob;

/// The local job store of the service client: one encrypted file per job. Each account has a
/// folder of its own below the job folder, named by the SHA-256 of its lower-cased e-mail; its
/// files are readable only with the store key that the account's password opens (once per
/// login). The account is the stored user of the client's credentials; failures are recorded
/// with the client under KAREC_ERROR. The program calls it on `RynClient::getJobStore`. Any
/// thread; the opened store has one lock, taken after the job list's.
class RynJobStore {
public:
    /// The name of the subfolder job files are moved into when the store no longer opens.
    static constexpr const char* kKeptJobsFolder = "kept";
    /// The subfolder of the files of jobs the service no longer has, and how long they stay.
    static constexpr const char* kVanishedJobsFolder = "vanished";
    static constexpr std::chrono::hours kVanishedJobsKeptFor{24 * 30};

    /// `jobFolder` answers where the job files lie (any thread).
    RynJobStore(RynClientEvents& client, CredentialsProvider& credentials,
                std::function<std::filesystem::path()> jobFolder);
    ~RynJobStore();
    RynJobStore(const RynJobStore&) = delete;
    RynJobStore& operator=(const RynJobStore&) = delete;

    /// A job's technical id as a file name: 1 to 64 of A-Z, a-z, 0-9, "_" and "-".
    static bool isValidTechnicalId(const std::string& id);
    /// The folder of an account's job files below `jobFolder`.
    static std::filesystem::path accountJobFolder(const std::filesystem::path& jobFolder,
                                                  std::string_view email);
    /// `<account folder>/<technicalId>.rynj`, before the service gave an id
    /// `<account folder>/local-<localId>.rynj`; empty without credentials or either id.
    std::filesystem::path getJobFilePath(const RynJob& job) const;
    /// Writes the job's file (atomically, owner-only); once the job has its id, the file under
    /// its local name goes. False when nothing could be written (no credentials, no id, the
    /// store does not open or the write failed).
    bool saveJob(const std::shared_ptr<RynJob>& job);

    /// What `readAll` found: the records with the service's id, and those whose creation was
    /// sent but never confirmed (read from their files under the local name).
    struct Read {
        std::vector<std::shared_ptr<RynJob>> records;
        std::vector<std::shared_ptr<RynJob>> unconfirmed;
    };
    /// Reads the account's job files and removes the vanished jobs' files past their time.
    /// Files that do not open stay on disk and are reported once per login.
    Read readAll();
    /// Removes the job's file; a failure is recorded.
    void deleteJobFile(const std::shared_ptr<RynJob>& job);
    /// Moves the file of a job the service no longer has into the account's folder of vanished
    /// jobs, where it stays `kVanishedJobsKeptFor` (the key is never lost on one answer).
    void keepVanished(const std::shared_ptr<RynJob>& job);
    /// Removes vanished jobs' files older than `kVanishedJobsKeptFor`; the number removed.
    int purgeVanishedJobFiles();
    /// The files in the account's folder of vanished jobs.
    std::vector<std::filesystem::path> vanishedJobFiles() const;
    /// The user's deletion of one vanished job's file (by its technical id).
    bool deleteVanishedJobFile(const std::string& technicalId);
    /// Moves the job files kept after a password reset back into the current store when
    /// `previousPassword` opens them; the jobs moved (none with a wrong password).
    std::vector<std::shared_ptr<RynJob>> unlockEarlier(const std::string& previousPassword);

    /// Opens the store of the stored credentials' account now (before a credential change, so
    /// that its key can be wrapped anew).
    void open();
    /// After a confirmed credential change: re-wraps the store key under the new password and
    /// renames the account's folder for a new e-mail.
    void move(const Credentials& before, const Credentials& after);
    /// Forgets the opened store and the report of unreadable files (the logout).
    void reset();

private:
    /// The store of the stored credentials' account, opened at the first use of a login (under
    /// `mutex`); null when it cannot be.
    const JobStoreKey* openLocked();

    RynClientEvents& events;
    CredentialsProvider& credentialsProvider;
    const std::function<std::filesystem::path()> jobFolder;
    /// The opened store and the folder it was opened for.
    std::unique_ptr<JobStoreKey> key;
    std::filesystem::path folder;
    bool reported = false;
    std::mutex mutex;
};
