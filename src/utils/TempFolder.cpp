#include "utils/TempFolder.h"

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <string>
#include <system_error>
#include <vector>

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

struct State {
    std::mutex mutex;
    fs::path folder; // empty until created
    pid_t owner = 0; // the process that created `folder`
    bool exitHookRegistered = false;
};

// Never destroyed: the exit hook may run after other statics are gone.
State& state() {
    static State* s = new State;
    return *s;
}

fs::path absoluteEnv(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return {};
    fs::path p(value);
    return p.is_absolute() ? p : fs::path();
}

// Candidate parents in order of preference; each gets a private "ka" sub-folder.
std::vector<fs::path> candidateBases() {
    std::vector<fs::path> bases;
    fs::path cache = absoluteEnv("XDG_CACHE_HOME");
    if (cache.empty()) {
        const fs::path home = absoluteEnv("HOME");
        if (!home.empty())
            cache = home / ".cache";
    }
    if (!cache.empty())
        bases.push_back(cache / "ka");
    const fs::path runtime = absoluteEnv("XDG_RUNTIME_DIR");
    if (!runtime.empty())
        bases.push_back(runtime / "ka");
    return bases;
}

// Makes `base` (and missing parents) exist as a directory of this user that no one else may
// write to; a pre-existing foreign or symlinked base is refused.
bool usableBase(const fs::path& base) {
    std::error_code ec;
    fs::create_directories(base, ec);
    if (ec)
        return false;
    struct stat st {};
    if (::lstat(base.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::geteuid())
        return false;
    if ((st.st_mode & 0777) != 0700 && ::chmod(base.c_str(), 0700) != 0)
        return false;
    return ::access(base.c_str(), W_OK | X_OK) == 0;
}

std::string folderPrefix(pid_t pid) {
    return "tmp-" + std::to_string(pid) + "-";
}

// The process id in a folder name "<prefix><digits>-...", or -1.
long pidInName(const std::string& name, const std::string& prefix) {
    if (name.compare(0, prefix.size(), prefix) != 0)
        return -1;
    long pid = 0;
    std::size_t i = prefix.size();
    const std::size_t start = i;
    while (i < name.size() && name[i] >= '0' && name[i] <= '9' && i - start < 10)
        pid = pid * 10 + (name[i++] - '0');
    if (i == start || i >= name.size() || name[i] != '-')
        return -1;
    return pid;
}

fs::path makeFolderIn(const fs::path& base, const std::string& prefix) {
    std::string templ = (base / prefix).string() + "XXXXXX";
    std::vector<char> buffer(templ.begin(), templ.end());
    buffer.push_back('\0');
    if (::mkdtemp(buffer.data()) == nullptr)
        return {};
    return fs::path(buffer.data());
}

void removeAtExit() {
    TempFolder::remove();
}

} // namespace

fs::path TempFolder::get() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    const pid_t self = ::getpid();
    if (!s.folder.empty() && s.owner == self)
        return s.folder;

    // Not created yet, or created by the parent before a fork(): make this process's own.
    fs::path folder;
    for (const auto& base : candidateBases()) {
        if (usableBase(base) && !(folder = makeFolderIn(base, folderPrefix(self))).empty())
            break;
    }
    if (folder.empty()) {
        // The system folder is shared and sticky; mkdtemp's 0700 and random name keep it private.
        std::error_code ec;
        const fs::path system = fs::temp_directory_path(ec);
        if (!ec)
            folder = makeFolderIn(system, "ka-" + folderPrefix(self));
    }
    if (folder.empty())
        throw fs::filesystem_error("cannot create the private temporary folder", fs::path(),
                                   std::error_code(errno, std::generic_category()));

    s.folder = folder;
    s.owner = self;
    if (!s.exitHookRegistered) {
        std::atexit(removeAtExit);
        s.exitHookRegistered = true;
    }
    return s.folder;
}

int TempFolder::removeFoldersOfEndedRuns(const std::vector<int>& runningIds) {
    std::vector<std::pair<fs::path, std::string>> places;
    for (const auto& base : candidateBases())
        places.emplace_back(base, "tmp-");
    std::error_code ec;
    const fs::path system = fs::temp_directory_path(ec);
    if (!ec)
        places.emplace_back(system, "ka-tmp-");

    const long self = ::getpid();
    int removed = 0;
    for (const auto& [folder, prefix] : places) {
        fs::directory_iterator it(folder, ec);
        if (ec)
            continue;
        for (; it != fs::directory_iterator(); it.increment(ec)) {
            if (ec)
                break;
            const long pid = pidInName(it->path().filename().string(), prefix);
            if (pid < 0 || pid == self)
                continue;
            bool running = false;
            for (int id : runningIds)
                running = running || id == pid;
            struct stat st {};
            if (running || ::lstat(it->path().c_str(), &st) != 0 || !S_ISDIR(st.st_mode) ||
                st.st_uid != ::geteuid())
                continue;
            std::error_code removeError;
            fs::remove_all(it->path(), removeError);
            if (!removeError)
                ++removed;
        }
    }
    return removed;
}

bool TempFolder::isCreated() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    return !s.folder.empty() && s.owner == ::getpid();
}

bool TempFolder::remove() {
    State& s = state();
    std::lock_guard lock(s.mutex);
    if (s.folder.empty() || s.owner != ::getpid())
        return true;
    // remove_all deletes symbolic links themselves and never descends through them.
    std::error_code ec;
    fs::remove_all(s.folder, ec);
    if (ec)
        return false;
    s.folder.clear();
    return true;
}
