#pragma once

#include <wx/string.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

class wxLog;

/// The process-wide owner of this run's log file.
///
/// Every run writes its own file "log_YYYYMMDD_HHMMSS_<pid>.txt" in the log folder, which is also
/// the target of the toolkit's logging (wxLog), so messages logged with wxLogMessage and friends
/// land in the same file in the toolkit's line format. `log` writes a time-stamped entry directly
/// and may be called from any thread. Old files are removed by `cleanupOldLogFiles`.
///
/// The folder is created readable by the user only (0700), the file 0600: logs hold paths,
/// names and stack traces of the user's work.
///
/// `init`, `initializeLogger` and `cleanupOldLogFiles` run on the GUI thread at start-up.
class LogManager {
public:
    /// Created on first use (thread-safe); the file is closed when the process ends.
    static LogManager& getInstance();

    /// Stores the folder and the number of files to keep, and creates the folder (and missing
    /// parents, 0700) when it does not exist. A failure shows only when the file cannot be opened.
    void init(const wxString& folder, int filesToKeep);

    /// Creates and opens this run's log file and makes it the toolkit's log target. Returns the
    /// file's path. When the file cannot be opened, says so on standard error; toolkit messages
    /// and `log` entries then go to standard error and the program goes on.
    wxString initializeLogger(int processId);

    /// Writes one entry: a line feed, the local time "%Y-%m-%d %H:%M:%S", ": ", the text and a
    /// line feed, in one write followed by a flush. Any thread. Write errors are ignored.
    void log(std::string text);

    /// This run's log file; empty before `initializeLogger`.
    std::filesystem::path getLogFilePath() const;

    /// Also writes every entry and toolkit message to standard output. Takes effect for `log` at
    /// once and for toolkit messages from the next `initializeLogger`.
    void setChainToStdOutput(bool chain);

    /// Deletes the oldest log files so that the number to keep remain, never this run's file.
    /// Only names of the form "log_<8 digits>_<6 digits>_<digits>.txt" are considered. A folder
    /// that cannot be read deletes nothing (a warning is logged); a file that cannot be deleted
    /// is logged and the others are still processed.
    void cleanupOldLogFiles();

    /// The newest log file of the given process, or an empty text when there is none or the log
    /// folder is missing. Filesystem errors reach the caller as std::filesystem::filesystem_error.
    wxString findLogFileByPid(int processId) const;

    /// The process id in a log file name, or -1 when the name is not a log file name or the
    /// number does not fit an int.
    static int extractPidFromLogFilename(const std::string& fileName);

    /// The folder of this program's settings: the user's configuration folder as the toolkit
    /// reports it ($XDG_CONFIG_HOME, else ~/.config), followed by "ka" and a path separator.
    /// Created (0700) when missing; a failure to create it is not reported here.
    static wxString configDirectory();

    ~LogManager();
    LogManager(const LogManager&) = delete;
    LogManager& operator=(const LogManager&) = delete;

private:
    friend class LogManagerTarget;
    LogManager() = default;

    wxString createLogFile(int processId) const;
    std::vector<std::filesystem::path> getSortedLogFiles() const;
    // Writes bytes to the file (or standard error when none is open) and, when chained, to
    // standard output. Any thread.
    void writeRaw(const std::string& bytes, bool toStdOutToo);

    mutable std::mutex mutex_; // guards file_ against a concurrent re-initialisation
    wxString logFolder_;
    int filesToKeep_ = 10;
    std::FILE* file_ = nullptr;
    std::filesystem::path logFilePath_;
    std::atomic<bool> chainToStdOutput_{false};
    wxLog* target_ = nullptr; // the toolkit log target installed by initializeLogger
};
