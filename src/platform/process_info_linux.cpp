#include "platform/process_info.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>

#include <dirent.h>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// The process id a /proc entry names, or -1 for entries that are not all digits.
int pidOfEntry(const char* name) {
    if (*name == '\0')
        return -1;
    long value = 0;
    for (const char* p = name; *p; ++p) {
        if (*p < '0' || *p > '9')
            return -1;
        value = value * 10 + (*p - '0');
        if (value > INT_MAX)
            return -1;
    }
    return static_cast<int>(value);
}

std::vector<int> processIds(const std::string& procRoot) {
    std::vector<int> ids;
    DIR* dir = ::opendir(procRoot.c_str());
    if (!dir)
        return ids;
    while (const dirent* entry = ::readdir(dir)) {
        const int pid = pidOfEntry(entry->d_name);
        if (pid > 0)
            ids.push_back(pid);
    }
    ::closedir(dir);
    std::sort(ids.begin(), ids.end());
    return ids;
}

bool ownedByCurrentUser(const std::string& procEntry) {
    struct stat st {};
    return ::stat(procEntry.c_str(), &st) == 0 && st.st_uid == ::geteuid();
}

std::string readLink(const std::string& path) {
    char buffer[PATH_MAX];
    const ssize_t n = ::readlink(path.c_str(), buffer, sizeof buffer - 1);
    if (n <= 0)
        return {};
    return std::string(buffer, static_cast<std::size_t>(n));
}

std::string baseName(std::string path) {
    // An executable replaced while it runs shows as "<path> (deleted)".
    const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() &&
        path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

} // namespace

int currentProcessId() {
    return static_cast<int>(::getpid());
}

std::vector<int> findInstancesOfThisProgram(const std::string& procRoot) {
    const int self = currentProcessId();
    std::vector<int> ids{self};
    struct stat own {};
    if (::stat("/proc/self/exe", &own) != 0)
        return ids;
    for (int pid : processIds(procRoot)) {
        if (pid == self)
            continue;
        const std::string entry = procRoot + "/" + std::to_string(pid);
        if (!ownedByCurrentUser(entry))
            continue;
        // The same file, even when it was replaced on disk since the process started.
        struct stat exe {};
        if (::stat((entry + "/exe").c_str(), &exe) != 0)
            continue;
        if (exe.st_dev == own.st_dev && exe.st_ino == own.st_ino)
            ids.push_back(pid);
    }
    std::sort(ids.begin(), ids.end());
    return ids;
}

std::vector<ProcessEntry> findProcessesByName(const std::string& name,
                                              const std::string& procRoot) {
    std::vector<ProcessEntry> found;
    for (int pid : processIds(procRoot)) {
        const std::string entry = procRoot + "/" + std::to_string(pid);
        if (!ownedByCurrentUser(entry))
            continue;
        const std::string exe = baseName(readLink(entry + "/exe"));
        if (!exe.empty() && exe == name)
            found.push_back({pid, exe});
    }
    return found;
}

std::string currentExecutableName() {
    return baseName(readLink("/proc/self/exe"));
}

unsigned currentUserId() {
    return static_cast<unsigned>(::geteuid());
}

std::optional<unsigned> fileOwner(const std::string& path) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0)
        return std::nullopt;
    return static_cast<unsigned>(st.st_uid);
}

std::string hostName() {
    char buffer[256] = {};
    if (::gethostname(buffer, sizeof buffer - 1) != 0 || buffer[0] == '\0')
        return "localhost";
    return buffer;
}

bool setCurrentThreadSystemName(const std::string& name) {
    return pthread_setname_np(pthread_self(), name.substr(0, SYSTEM_THREAD_NAME_LENGTH).c_str()) ==
           0;
}

std::string currentThreadSystemName() {
    char buffer[SYSTEM_THREAD_NAME_LENGTH + 1] = {};
    if (pthread_getname_np(pthread_self(), buffer, sizeof buffer) != 0)
        return std::string();
    return buffer;
}

} // namespace platform
