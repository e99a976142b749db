#pragma once

#include "platform/file_lock.h"

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

/// What an orphaned lock file tells about the crashed run.
class LockfileData {
public:
    LockfileData() = default;
    /// Paths as UTF-8 texts.
    LockfileData(const std::string& savePath, const std::string& originalPath,
                 const std::string& logFilePath, bool dirty, std::string startTime);

    const std::filesystem::path& getSavePath() const { return savePath_; }
    const std::filesystem::path& getOriginalPath() const { return originalPath_; }
    const std::filesystem::path& getLogFilePath() const { return logFilePath_; }
    const bool& isDirty() const { return dirty_; }
    const std::string& getStartTime() const { return startTime_; }
    /// The project file the crashed run was opening or merging when it ended; empty when it
    /// ended with no load under way.
    const std::filesystem::path& getLoadingPath() const { return loadingPath_; }
    void setLoadingPath(const std::string& path) { loadingPath_ = path; }

private:
    std::filesystem::path savePath_;
    std::filesystem::path originalPath_;
    std::filesystem::path logFilePath_;
    bool dirty_ = false;
    std::string startTime_;
    std::filesystem::path loadingPath_;
};

/// The crash guard: one lock file per running process ("<pid>.lock" in the lock folder, the
/// autosave folder) that records when the run started, its log file, the project it works on,
/// where that was last written and whether it had unsaved changes. A clean shutdown removes it;
/// after a crash it stays, and the next start finds it orphaned (no running instance has its
/// process id) and offers recovery.
///
/// The guard of the current process holds an exclusive lock on its file for the whole run (the
/// lock moves with every rewrite and ends with the process, however it ends). A lock file, and
/// the private temporary folder of its run, count as a finished run's only when that lock can
/// be taken: a process id alone can mislead, as the system may not show a running copy as this
/// program (its executable replaced by an update, another program's id reused). Guards made
/// for other process ids (tests) hold no lock.
///
/// The file: lines "KEY=value" ending in a line feed, keys in byte order, UTF-8 paths, mode
/// 0600, always rewritten whole through the atomic file write. Besides the entries of the run
/// it holds HOST, the machine that wrote it: the lock folder is a setting and may be shared, so
/// only files of this user (their owner) written on this host are ever judged orphaned or
/// deleted (a file without HOST counts as written here). Reading splits a line at its first
/// "=" only, so values may hold "=", and ends a value at a carriage return.
///
/// Errors while listing the folder or deleting an orphaned file are logged and never stop the
/// caller. GUI thread only; the instance holds no lock.
class CrashGuard {
public:
    using Entries = std::map<std::string, std::string>;

    static constexpr const char* KEY_STARTED = "STARTED";
    static constexpr const char* KEY_LOG_FILE = "LOG_FILE";
    static constexpr const char* KEY_LAST_SAVE = "LAST_SAVE";
    static constexpr const char* KEY_LAST_PROJECT = "LAST_PROJECT";
    static constexpr const char* KEY_DIRTY_STATE = "DIRTY_STATE";
    static constexpr const char* KEY_HOST = "HOST";
    /// The project file whose load (or merge) is under way; written before the file is read and
    /// emptied once the project is shown, so that a run which ends while it reads a file tells
    /// the next start which file that was.
    static constexpr const char* KEY_LOADING = "LOADING";
    static constexpr const char* VALUE_DIRTY = "DIRTY";
    static constexpr const char* VALUE_CLEAN = "CLEAN";

    /// The process-wide instance for the current process, created on first use.
    static CrashGuard& getInstance();
    /// A shared pointer to the instance that never deletes it; all writers outside start-up
    /// use it.
    static std::shared_ptr<CrashGuard> getShPtr();

    /// A guard for the given process id (the instance uses the current one; tests make more).
    explicit CrashGuard(int pid);

    /// Sets the lock folder (created 0700 when missing) and starts this run's file with HOST
    /// and STARTED. A file already named after this process id is left by an earlier run whose
    /// id the system gave again: it is moved aside as "reused-<pid>-<time>.lock", which counts
    /// as orphaned, so its crash is still reported.
    void setPath(const std::filesystem::path& folder);
    const std::filesystem::path& getPath() const { return path_; }
    int getPid() const { return pid_; }
    /// The lock folder joined with "<pid>.lock".
    std::filesystem::path getLockFile() const;

    /// Reads this process's entries, sets the key and writes the file anew. A value holding a
    /// line break is refused (logged; the entry keeps its earlier value), as it would forge
    /// other entries. A failed write is logged by the file write.
    void write(std::string key, std::string value);
    Entries readMap() const;
    /// The entries of any lock file; empty for an empty path, a missing or unreadable file.
    static Entries readMap(const std::filesystem::path& path);
    void writeMap(const Entries& entries);
    /// The value of the key in the file, or an empty text.
    static std::string read(const std::string& key, const std::filesystem::path& path);

    /// Records that the project file `path` is being read (LOADING), returning the record's
    /// number for `endLoad`.
    int beginLoad(const std::string& path);
    /// Empties LOADING again, unless a later load has begun since the one numbered `number`.
    void endLoad(int number);

    /// Removes this process's lock file: true when it was removed, false when there was none.
    /// Any other failure raises std::filesystem::filesystem_error.
    bool tearDown();

    bool foundOrphanedLocks(std::vector<int> runningIds) const;
    /// The orphaned lock file of the folder with the newest modification time (whole seconds;
    /// of equal times the first listed wins), or an empty path.
    static std::filesystem::path getNewestOrphanedLockFile(const std::filesystem::path& folder,
                                                           std::vector<int> runningIds);
    /// The record of the newest orphaned lock file; all empty when there is none.
    LockfileData getOrphanLockData(std::vector<int> runningIds) const;
    /// Deletes every orphaned lock file of the lock folder; failures are logged and skipped.
    void removeOrphanedLockFiles(std::vector<int> runningIds) const;
    /// The running ids together with the process ids of the folder's lock files whose lock is
    /// held (runs that are alive whatever the process list says), in ascending order, no id
    /// twice.
    static std::vector<int> withLockHolders(const std::filesystem::path& folder,
                                            std::vector<int> runningIds);

    /// The process id a lock file's name begins with (the part before its first "." read as a
    /// whole decimal number), or -1 when it does not exist or the name is no number.
    static int getPidFromLockFile(const std::filesystem::path& path);
    static bool isValidLockfileData(const LockfileData& data);
    /// The current local time as "%Y-%m-%d %H:%M:%S".
    static std::string createReadableTimestamp();

    /// Whether the folder entry is an orphaned lock file: a regular file whose name ends in
    /// ".lock", owned by this user, written on this host, whose lock nobody holds and whose
    /// process id (the leading digits of its name; none gives 0) is not among the running ids.
    static bool isOrphanedLockFile(const std::filesystem::directory_entry& entry,
                                   const std::vector<int>& runningIds);

private:
    std::filesystem::path path_;
    int pid_;
    int loads_ = 0;
    platform::HeldFileLock lock_;
};
