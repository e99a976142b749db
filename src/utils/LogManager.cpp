/*
 * Feeds one log file from two sides: toolkit messages arrive through LogManagerTarget, the
 * program's own entries through log, and both end in writeRaw. A mutex guards the open file and
 * its path, so the file can be swapped while other threads write. init stores the folder and the
 * keep count that the other steps use, so it comes first; initializeLogger then opens the file,
 * and cleanupOldLogFiles spares that current file. File names carry the creation time and the
 * process id, and later lookups rely on that format.
 */
#include "utils/LogManager.h"

#include "utils/Converter.h"
#include "utils/Utf16.h"

#include <wx/datetime.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>

#include <algorithm>
#include <charconv>
#include <ctime>
#include <regex>
#include <system_error>

namespace fs = std::filesystem;

namespace {

// The digit groups mirror the name built in createLogFile; a change of that format has to reach
// each pattern here, or the new files are neither found nor cleaned up.
const std::regex& anyLogFilePattern() {
    static const std::regex pattern(R"(log_\d{8}_\d{6}_\d+\.txt)");
    return pattern;
}

const std::regex& pidLogFilePattern() {
    static const std::regex pattern(R"(log_\d{8}_\d{6}_(\d+)\.txt)");
    return pattern;
}

wxString pathText(const fs::path& path) {
    wxString text = Converter::stdPath2wxstr(path);
    return text.empty() ? wxString::FromUTF8Unchecked(path.c_str()) : text;
}

// UTF-8 of a toolkit message; values that cannot be encoded become U+FFFD rather than losing
// the whole message.
std::string messageBytes(const wxString& msg) {
    std::string out = Converter::wxstr2str(msg);
    if (!out.empty() || msg.empty())
        return out;
    std::wstring cleaned;
    for (auto c : msg) {
        const auto cp = static_cast<uint32_t>(static_cast<wxChar>(c));
        cleaned.push_back(Utf16::isScalarValue(cp) ? static_cast<wchar_t>(cp) : L'\uFFFD');
    }
    return Converter::wstr2str(cleaned);
}

// Creates the folder and its missing parents, each readable by the user only.
void createPrivateFolders(const fs::path& folder) {
    std::error_code ec;
    if (folder.empty() || fs::is_directory(folder, ec))
        return;
    // Parents come first, because create_directory makes a single level. The recursion ends at an
    // existing folder or an empty path.
    createPrivateFolders(folder.parent_path());
    // True only for a folder made by this call, so the permissions of one that already existed
    // stay untouched.
    if (fs::create_directory(folder, ec))
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
}

} // namespace

/// The toolkit's log target of this run: writes every message, in the toolkit's line format, to
/// the manager's file (through the manager, so a re-initialisation cannot pull the file away).
class LogManagerTarget : public wxLog {
public:
    // The flag is copied here, so a later setChainToStdOutput affects log directly but toolkit
    // messages only after the next initializeLogger.
    LogManagerTarget(LogManager& manager, bool chain) : manager_(manager), chain_(chain) {}

protected:
    void DoLogText(const wxString& msg) override {
        std::string bytes = messageBytes(msg);
        if (bytes.empty() || bytes.back() != '\n')
            bytes.push_back('\n');
        manager_.writeRaw(bytes, chain_);
    }

private:
    LogManager& manager_;
    bool chain_;
};

LogManager& LogManager::getInstance() {
    static LogManager instance;
    return instance;
}

LogManager::~LogManager() {
    // The toolkit deletes the active target at its own clean-up; if it is still ours here, take
    // it back so it cannot write through a destroyed manager.
    if (target_) {
        // Setting null hands back the active target; if another one has taken over in the
        // meantime, it is put back instead of deleted.
        wxLog* active = wxLog::SetActiveTarget(nullptr);
        if (active == target_)
            delete active;
        else
            wxLog::SetActiveTarget(active);
    }
    std::lock_guard lock(mutex_);
    if (file_)
        std::fclose(file_);
    file_ = nullptr;
}

void LogManager::init(const wxString& folder, int filesToKeep) {
    logFolder_ = folder;
    filesToKeep_ = filesToKeep;
    createPrivateFolders(Converter::wxstr2StdPath(folder));
}

wxString LogManager::createLogFile(int processId) const {
    const wxString stamp = wxDateTime::Now().Format("%Y%m%d_%H%M%S");
    const wxString name = wxString::Format("log_%s_%d.txt", stamp, processId);
    return logFolder_ + wxFileName::GetPathSeparator() + name;
}

wxString LogManager::initializeLogger(int processId) {
    const wxString path = createLogFile(processId);
    const fs::path stdPath = Converter::wxstr2StdPath(path);

    std::FILE* opened = stdPath.empty() ? nullptr : std::fopen(stdPath.c_str(), "a");
    if (opened) {
        std::error_code ec;
        fs::permissions(stdPath, fs::perms::owner_read | fs::perms::owner_write,
                        fs::perm_options::replace, ec);
    }

    std::FILE* previous = nullptr;
    {
        // Writers use file_ only under this mutex, so after the swap none can still hold the old
        // stream, and it is closed further down without the lock. A failed open stores null, which
        // sends writeRaw to its fallback.
        std::lock_guard lock(mutex_);
        previous = file_;
        file_ = opened;
        logFilePath_ = stdPath;
    }

    wxLog* target = opened ? static_cast<wxLog*>(new LogManagerTarget(*this, chainToStdOutput_))
                           : static_cast<wxLog*>(new wxLogStderr());
    delete wxLog::SetActiveTarget(target);
    target_ = target;
    if (previous)
        std::fclose(previous);

    // Comes after the target change, so the message goes to the stderr target. The path is
    // returned even then.
    if (!opened)
        wxLogError("Could not open the log file: %s", path);
    return path;
}

void LogManager::writeRaw(const std::string& bytes, bool toStdOutToo) {
    {
        std::lock_guard lock(mutex_);
        // Without a file the text goes to stderr, unless it is written to stdout below anyway; a
        // console showing both streams would otherwise get it twice.
        std::FILE* out = file_ ? file_ : (toStdOutToo ? nullptr : stderr);
        if (out) {
            std::fputs(bytes.c_str(), out);
            std::fflush(out);
        }
    }
    if (toStdOutToo) {
        std::fputs(bytes.c_str(), stdout);
        std::fflush(stdout);
    }
}

namespace {

/// "YYYY-MM-DD HH:MM:SS" of now in local time. Through localtime_r, which reads the time zone
/// once, rather than the toolkit's clock, which sets the time zone up again on every call: log
/// lines come from many threads at once.
std::string localStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    char text[32];
    return std::string(text, std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local));
}

} // namespace

void LogManager::log(std::string text) {
    // The first call reads the time zone while any other thread's first call waits for it.
    static const bool zoneRead = (localStamp(), true);
    (void)zoneRead;
    const std::string stamp = localStamp();
    std::string entry;
    entry.reserve(text.size() + 24);
    entry += '\n';
    entry += stamp;
    entry += ": ";
    entry += text;
    entry += '\n';
    writeRaw(entry, chainToStdOutput_);
}

std::filesystem::path LogManager::getLogFilePath() const {
    std::lock_guard lock(mutex_);
    return logFilePath_;
}

void LogManager::setChainToStdOutput(bool chain) {
    chainToStdOutput_ = chain;
}

std::vector<fs::path> LogManager::getSortedLogFiles() const {
    const fs::path folder = Converter::wxstr2StdPath(logFolder_);
    auto warn = [](const fs::path& where, const std::error_code& ec) {
        wxLogWarning("Old log files not cleaned up: could not read %s: %s", pathText(where),
                     wxString::FromUTF8Unchecked(ec.message()));
    };

    std::error_code ec;
    const fs::file_status status = fs::status(folder, ec);
    // A folder that does not exist also sets ec, but needs no warning: there is just nothing to
    // list.
    if (ec && status.type() != fs::file_type::not_found) {
        warn(folder, ec);
        return {};
    }
    if (!fs::is_directory(status))
        return {};

    std::vector<std::pair<fs::path, fs::file_time_type>> found;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        warn(folder, ec);
        return {};
    }
    // A failed increment turns the iterator into the end one, so the loop stops and the check
    // after it sees the error.
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec) {
            warn(folder, ec);
            return {};
        }
        const std::string name = it->path().filename().native();
        if (!std::regex_match(name, anyLogFilePattern()))
            continue;
        // One unreadable time gives up the whole list; cleanupOldLogFiles then deletes nothing
        // rather than choosing from a partial one.
        const auto time = fs::last_write_time(it->path(), ec);
        if (ec) {
            warn(it->path(), ec);
            return {};
        }
        found.emplace_back(it->path(), time);
    }
    if (ec) {
        warn(folder, ec);
        return {};
    }

    std::sort(found.begin(), found.end(),
              [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<fs::path> paths;
    paths.reserve(found.size());
    for (auto& entry : found)
        paths.push_back(std::move(entry.first));
    return paths;
}

void LogManager::cleanupOldLogFiles() {
    const std::vector<fs::path> files = getSortedLogFiles();
    const std::size_t n = files.size();
    // A negative count turns the clean-up off; 0 keeps nothing but the current file.
    if (filesToKeep_ < 0 || static_cast<std::size_t>(filesToKeep_) >= n)
        return;
    const fs::path current = getLogFilePath();

    std::size_t toDelete = n - static_cast<std::size_t>(filesToKeep_);
    for (std::size_t i = 0; i < toDelete && i < n; ++i) {
        if (!current.empty() && files[i] == current) {
            // The skipped current file counts as kept, so a further one has to go. With 5 files, 3
            // to keep and the current one at index 0, toDelete grows from 2 to 3 and indexes 1 and
            // 2 are deleted. The bound on n stops the loop when no further file is left.
            ++toDelete;
            continue;
        }
        try {
            std::error_code ec;
            fs::remove(files[i], ec);
            if (ec)
                wxLogWarning("Could not delete the log file %s: %s", pathText(files[i]),
                             wxString::FromUTF8Unchecked(ec.message()));
            else
                wxLogMessage("Old log file deleted: %s", pathText(files[i]));
        } catch (const std::exception& e) {
            wxLogWarning("Could not delete the log file %s: %s", pathText(files[i]),
                         wxString::FromUTF8Unchecked(e.what()));
        }
    }
}

wxString LogManager::findLogFileByPid(int processId) const {
    const fs::path folder = Converter::wxstr2StdPath(logFolder_);
    if (!fs::is_directory(folder))
        return {};
    // The id has to fill the whole space between the last underscore and the extension, so 12 does
    // not match a file of process 123.
    const std::regex pattern("log_\\d{8}_\\d{6}_" + std::to_string(processId) + "\\.txt");

    fs::path newest;
    fs::file_time_type newestTime{};
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (!std::regex_match(entry.path().filename().native(), pattern))
            continue;
        const auto time = fs::last_write_time(entry.path());
        // The first match is taken whatever its time, since a default file_time_type need not lie
        // before real file times. Of several files with the same id, the one written last wins.
        if (newest.empty() || time > newestTime) {
            newest = entry.path();
            newestTime = time;
        }
    }
    return newest.empty() ? wxString() : pathText(newest);
}

int LogManager::extractPidFromLogFilename(const std::string& fileName) {
    std::smatch match;
    if (!std::regex_match(fileName, match, pidLogFilePattern()))
        return -1;
    const std::string digits = match[1].str();
    int pid = -1;
    const auto res = std::from_chars(digits.data(), digits.data() + digits.size(), pid);
    // An id too large for int makes from_chars report a range error and gives -1, the same as a
    // foreign name. A name ending in _4711.txt gives 4711.
    if (res.ec != std::errc() || res.ptr != digits.data() + digits.size())
        return -1;
    return pid;
}

wxString LogManager::configDirectory() {
    wxStandardPaths& paths = wxStandardPaths::Get();
    // Has to precede the query, since the layout decides which folder GetUserConfigDir returns.
    paths.SetFileLayout(wxStandardPaths::FileLayout_XDG);
    wxString dir = paths.GetUserConfigDir();
    if (!dir.EndsWith(wxFileName::GetPathSeparator()))
        dir += wxFileName::GetPathSeparator();
    dir += "ka";
    dir += wxFileName::GetPathSeparator();
    createPrivateFolders(Converter::wxstr2StdPath(dir));
    return dir;
}
