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

fs::path makeFolderIn(const fs::path& base, const char* prefix) {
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
        if (usableBase(base) && !(folder = makeFolderIn(base, "tmp-")).empty())
            break;
    }
    if (folder.empty()) {
        // The system folder is shared and sticky; mkdtemp's 0700 and random name keep it private.
        std::error_code ec;
        const fs::path system = fs::temp_directory_path(ec);
        if (!ec)
            folder = makeFolderIn(system, "ka-tmp-");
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
