/*
 * Keeps a small key=value lock file per process, from which a later run can tell that an earlier
 * one ended without cleaning up. setPath creates the file and has to come before any write takes
 * effect; write, beginLoad and endLoad then rewrite it whole, and tearDown deletes it at an
 * orderly end. On the other side, isOrphanedLockFile decides whether a file was left behind, and
 * the search and removal methods rest on that one test. The lock held through lock_ marks a file
 * as belonging to a live process.
 */
#include "lifecycle/CrashGuard.h"

#include "files/FileUtils.h"
#include "platform/process_info.h"

#include <wx/datetime.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

namespace {

constexpr std::size_t MAX_LOCK_FILE_BYTES = 4 * 1024 * 1024;

wxString pathText(const fs::path& path) {
    return pathToLogText(path);
}

// The process id of a lock file's name: its leading digits, 0 when there are none.
int leadingNumber(const std::string& stem) {
    long value = 0;
    for (char c : stem) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Tested after each digit, so a long run of digits cannot overflow value, and the cast to
        // int stays in range: 2147483647 passes, 2147483648 gives 0.
        if (value > 0x7FFFFFFF)
            return 0;
    }
    return static_cast<int>(value);
}

bool contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// Lists the folder's entries; a missing or unreadable folder gives none (logged).
std::vector<fs::directory_entry> listFolder(const fs::path& folder) {
    std::vector<fs::directory_entry> entries;
    std::error_code ec;
    if (folder.empty() || !fs::is_directory(folder, ec))
        return entries;
    fs::directory_iterator it(folder, ec);
    if (ec) {
        wxLogWarning("Cannot list the lock folder %s: %s", pathText(folder),
                     wxString::FromUTF8(ec.message()));
        return entries;
    }
    for (; it != fs::directory_iterator(); it.increment(ec)) {
        if (ec)
            break;
        entries.push_back(*it);
    }
    // A failing increment turns the iterator into the end iterator, so the loop ends by its own
    // condition and the error shows up here. The entries read so far are still returned.
    if (ec)
        wxLogWarning("Cannot list the lock folder %s: %s", pathText(folder),
                     wxString::FromUTF8(ec.message()));
    return entries;
}

void createPrivateFolder(const fs::path& folder) {
    std::error_code ec;
    if (fs::is_directory(folder, ec))
        return;
    if (fs::create_directories(folder, ec))
        fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
    if (ec)
        wxLogWarning("Cannot create the lock folder %s: %s", pathText(folder),
                     wxString::FromUTF8(ec.message()));
}

} // namespace

LockfileData::LockfileData(const std::string& savePath, const std::string& originalPath,
                           const std::string& logFilePath, bool dirty, std::string startTime)
    : savePath_(savePath), originalPath_(originalPath), logFilePath_(logFilePath), dirty_(dirty),
      startTime_(std::move(startTime)) {}

CrashGuard& CrashGuard::getInstance() {
    static CrashGuard* instance = new CrashGuard(platform::currentProcessId());
    return *instance;
}

std::shared_ptr<CrashGuard> CrashGuard::getShPtr() {
    // The empty deleter keeps the shared pointer from deleting the singleton.
    static const std::shared_ptr<CrashGuard> pointer(&getInstance(), [](CrashGuard*) {});
    return pointer;
}

CrashGuard::CrashGuard(int pid) : pid_(pid) {}

void CrashGuard::setPath(const fs::path& folder) {
    // Must be set first: getLockFile and writeMap build on it.
    path_ = folder;
    createPrivateFolder(folder);
    const fs::path lock = getLockFile();
    std::error_code ec;
    // symlink_status does not follow links, so a link of this name is moved aside too, even a
    // dangling one.
    if (fs::symlink_status(lock, ec).type() != fs::file_type::not_found && !ec) {
        const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(
                                 std::chrono::system_clock::now().time_since_epoch())
                                 .count();
        // For process 4711 this gives a name like "reused-4711-900.lock". It does not start with a
        // digit, so leadingNumber yields 0 and the present process's own id does not hide the
        // earlier file from the orphan search.
        const fs::path aside =
            folder / ("reused-" + std::to_string(pid_) + "-" + std::to_string(seconds) + ".lock");
        fs::rename(lock, aside, ec);
        if (ec)
            wxLogWarning("Cannot move aside the lock file %s of an earlier run: %s", pathText(lock),
                         wxString::FromUTF8(ec.message()));
        else
            wxLogMessage("Lock file of an earlier run with this process id moved to %s",
                         pathText(aside));
    }
    // Uses writeMap rather than write, so no entry of an earlier run is carried over even if the
    // move failed.
    writeMap({{KEY_HOST, platform::hostName()}, {KEY_STARTED, createReadableTimestamp()}});
}

fs::path CrashGuard::getLockFile() const {
    return path_ / (std::to_string(pid_) + ".lock");
}

void CrashGuard::write(std::string key, std::string value) {
    // The file has one entry per line, split at the first '='. A line break in either part or a
    // '=' in the key would come back as something else; a '=' in the value comes back unchanged.
    if (value.find_first_of("\r\n") != std::string::npos ||
        key.find_first_of("=\r\n") != std::string::npos) {
        wxLogWarning("Lock file entry %s not written: its value holds a line break",
                     wxString::FromUTF8(key));
        return;
    }
    Entries entries = readMap();
    entries[std::move(key)] = std::move(value);
    writeMap(entries);
}

CrashGuard::Entries CrashGuard::readMap() const {
    // Before its lock folder is set the guard has no file (its name would be relative to the
    // working folder).
    if (path_.empty())
        return {};
    return readMap(getLockFile());
}

CrashGuard::Entries CrashGuard::readMap(const fs::path& path) {
    Entries entries;
    if (path.empty())
        return entries;
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return entries;
    std::string content(MAX_LOCK_FILE_BYTES, '\0');
    in.read(content.data(), static_cast<std::streamsize>(content.size()));
    content.resize(static_cast<std::size_t>(in.gcount()));

    std::size_t pos = 0;
    while (pos < content.size()) {
        std::size_t end = content.find('\n', pos);
        if (end == std::string::npos)
            end = content.size();
        std::string line = content.substr(pos, end - pos);
        pos = end + 1;
        // Dropping everything from a carriage return on accepts CRLF line ends: "a=b=c\r" yields
        // key "a" and value "b=c". A repeated key keeps its last value.
        const std::size_t cr = line.find('\r');
        if (cr != std::string::npos)
            line.resize(cr);
        const std::size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        entries[line.substr(0, eq)] = line.substr(eq + 1);
    }
    return entries;
}

void CrashGuard::writeMap(const Entries& entries) {
    if (path_.empty())
        return;
    std::string bytes;
    for (const auto& [key, value] : entries)
        bytes += key + "=" + value + "\n";
    // A guard made for another process id writes its file without taking the lock, which stands
    // for this process alone.
    if (pid_ != platform::currentProcessId()) {
        FileUtils::writeBytesPrivate(bytes, getLockFile());
        return;
    }
    std::string error;
    if (!platform::replaceFileHoldingLock(getLockFile().string(), bytes, lock_, error))
        wxLogError("Cannot write the lock file %s: %s", pathText(getLockFile()),
                   wxString::FromUTF8(error));
}

std::string CrashGuard::read(const std::string& key, const fs::path& path) {
    const Entries entries = readMap(path);
    const auto it = entries.find(key);
    return it == entries.end() ? std::string() : it->second;
}

bool CrashGuard::tearDown() {
    // The file goes while it is still locked, so nobody takes it for a finished run's.
    const bool removed = fs::remove(getLockFile());
    lock_.release();
    return removed;
}

bool CrashGuard::isOrphanedLockFile(const fs::directory_entry& entry,
                                    const std::vector<int>& runningIds) {
    const fs::path& path = entry.path();
    if (path.extension() != ".lock")
        return false;
    std::error_code ec;
    if (entry.symlink_status(ec).type() != fs::file_type::regular) {
        wxLogMessage("Skipped %s in the lock folder: not a regular file", pathText(path));
        return false;
    }
    const auto owner = platform::fileOwner(path.string());
    if (!owner || *owner != platform::currentUserId())
        return false;
    const Entries entries = readMap(path);
    const auto host = entries.find(KEY_HOST);
    // Process ids of another computer say nothing here, for instance when the folder is shared, so
    // its files are not judged. A file without a host entry goes on to the next tests.
    if (host != entries.end() && host->second != platform::hostName())
        return false;
    // A held lock shows a live owner even if runningIds misses it.
    if (platform::isFileLocked(path.string()))
        return false;
    return !contains(runningIds, leadingNumber(path.stem().string()));
}

std::vector<int> CrashGuard::withLockHolders(const fs::path& folder, std::vector<int> runningIds) {
    for (const auto& entry : listFolder(folder)) {
        const fs::path& path = entry.path();
        if (path.extension() == ".lock" && platform::isFileLocked(path.string()))
            runningIds.push_back(leadingNumber(path.stem().string()));
    }
    std::sort(runningIds.begin(), runningIds.end());
    // unique removes only neighbouring duplicates, hence the sort: {7, 3} plus locked files of 7
    // and 9 gives {3, 7, 9}.
    runningIds.erase(std::unique(runningIds.begin(), runningIds.end()), runningIds.end());
    return runningIds;
}

bool CrashGuard::foundOrphanedLocks(std::vector<int> runningIds) const {
    for (const auto& entry : listFolder(path_))
        if (isOrphanedLockFile(entry, runningIds))
            return true;
    return false;
}

fs::path CrashGuard::getNewestOrphanedLockFile(const fs::path& folder,
                                               std::vector<int> runningIds) {
    long long newest = 0;
    fs::path result;
    for (const auto& entry : listFolder(folder)) {
        if (entry.path().extension() != ".lock")
            continue;
        std::error_code ec;
        const auto time = fs::last_write_time(entry.path(), ec);
        if (ec)
            continue;
        const auto system = std::chrono::file_clock::to_sys(time);
        const long long seconds =
            std::chrono::duration_cast<std::chrono::seconds>(system.time_since_epoch()).count();
        // Age is compared first, as the orphan test reads the file and queries its lock. newest
        // moves only when a file passes both: with times 100, 300 and 200, where 300 belongs to a
        // live process, 200 is chosen. Of two files with the same second the one listed first
        // stays.
        if (seconds > newest && isOrphanedLockFile(entry, runningIds)) {
            newest = seconds;
            result = entry.path();
        }
    }
    return result;
}

// The entry stays in the file if the process dies while loading, and getOrphanLockData hands it to
// a later run.
int CrashGuard::beginLoad(const std::string& path) {
    write(KEY_LOADING, path);
    return ++loads_;
}

void CrashGuard::endLoad(int number) {
    // Loads may overlap: after loads 1 and 2 have begun, endLoad(1) leaves the entry of 2 in place
    // and endLoad(2) clears it.
    if (number == loads_)
        write(KEY_LOADING, std::string());
}

LockfileData CrashGuard::getOrphanLockData(std::vector<int> runningIds) const {
    const fs::path file = getNewestOrphanedLockFile(path_, std::move(runningIds));
    if (file.empty())
        return {};
    const Entries entries = readMap(file);
    auto value = [&](const char* key) {
        const auto it = entries.find(key);
        return it == entries.end() ? std::string() : it->second;
    };
    // Missing entries become empty strings, and dirty is true only for exactly VALUE_DIRTY.
    LockfileData data(value(KEY_LAST_SAVE), value(KEY_LAST_PROJECT), value(KEY_LOG_FILE),
                      value(KEY_DIRTY_STATE) == VALUE_DIRTY, value(KEY_STARTED));
    data.setLoadingPath(value(KEY_LOADING));
    return data;
}

// Deletes the orphans of any age, not just the newest, so getOrphanLockData has to be called
// before. A failure is logged and the loop goes on.
void CrashGuard::removeOrphanedLockFiles(std::vector<int> runningIds) const {
    for (const auto& entry : listFolder(path_)) {
        if (!isOrphanedLockFile(entry, runningIds))
            continue;
        std::error_code ec;
        fs::remove(entry.path(), ec);
        if (ec)
            wxLogWarning("Cannot delete the orphaned lock file %s: %s", pathText(entry.path()),
                         wxString::FromUTF8(ec.message()));
        else
            wxLogMessage("Orphaned lock file deleted: %s", pathText(entry.path()));
    }
}

// Stricter than leadingNumber: everything before the first dot must be digits. "4711.lock" gives
// 4711, while "12a.lock", ".lock" and a missing file give -1.
int CrashGuard::getPidFromLockFile(const fs::path& path) {
    std::error_code ec;
    if (!fs::exists(path, ec))
        return -1;
    const std::string name = path.filename().string();
    const std::size_t dot = name.find('.');
    if (dot == std::string::npos || dot == 0)
        return -1;
    const std::string digits = name.substr(0, dot);
    long value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9')
            return -1;
        value = value * 10 + (c - '0');
        if (value > 0x7FFFFFFF)
            return -1;
    }
    return static_cast<int>(value);
}

bool CrashGuard::isValidLockfileData(const LockfileData& data) {
    // Only the save path counts; the other fields may be empty.
    return !data.getSavePath().empty();
}

std::string CrashGuard::createReadableTimestamp() {
    return wxDateTime::Now().Format("%Y-%m-%d %H:%M:%S").utf8_string();
}
