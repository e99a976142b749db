/*
 * Checks links, files and folders and hands them to the desktop's xdg helper programs. Each open
 * function first validates and rewrites its input, then gives one argument to runHandler, which
 * starts the program without a shell and waits up to two seconds. A handler that runs longer
 * counts as success and its pid goes to the shared Reaper. The next runHandler call, from
 * whichever function, collects those that have ended.
 */
#include "platform/link_opener.h"

#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

namespace {

// The prefix must be given in lower case, as only the text's letters are folded. The folding
// covers ASCII and does not depend on the locale.
bool startsWithNoCase(const std::string& text, const char* prefix) {
    const std::size_t n = std::strlen(prefix);
    if (text.size() < n) {
        return false;
    }
    for (std::size_t i = 0; i < n; ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
        if (c != prefix[i]) {
            return false;
        }
    }
    return true;
}

// Exit statuses of the xdg-utils scripts.
std::string describeExit(int status) {
    switch (status) {
    case 1:
        return "the handler refused the link's syntax";
    case 2:
        return "the handler found no file it needed";
    case 3:
        return "a program the handler needs is missing";
    case 4:
        return "the handler's action failed";
    default:
        return "the handler ended with status " + std::to_string(status);
    }
}

// Waits up to `limit` for the child to end; true with its raw wait status when it did.
bool waitFor(pid_t pid, std::chrono::milliseconds limit, int& status) {
    // A pidfd becomes readable when the process ends, which lets poll wait with a time limit;
    // waitpid itself has none.
    const int pidfd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidfd >= 0) {
        pollfd pfd{pidfd, POLLIN, 0};
        int rc;
        do {
            rc = ::poll(&pfd, 1, static_cast<int>(limit.count()));
        } while (rc < 0 && errno == EINTR);
        ::close(pidfd);
        // Time is up and the child has not been reaped, so the caller must still see to that.
        if (rc == 0) {
            return false;
        }
    } else {
        // Kernels before 5.3: poll the child.
        const auto end = std::chrono::steady_clock::now() + limit;
        while (::waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() >= end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return true;
    }
    pid_t rc;
    do {
        // poll only tells that the child has ended. This call collects its status and frees its
        // process entry, without a real wait.
        rc = ::waitpid(pid, &status, 0);
    } while (rc < 0 && errno == EINTR);
    return rc == pid;
}

// Handlers still running when their link was taken, reaped as they end. Any thread.
class Reaper {
public:
    void add(pid_t pid) {
        std::lock_guard lock(mutex_);
        running_.push_back(pid);
    }
    /// Reaps the handlers that have ended since; the others stay listed.
    void reapEnded() {
        std::lock_guard lock(mutex_);
        // A result of 0 means still running and keeps the entry. ECHILD means there is no such
        // child to wait for any more, so keeping the pid would be pointless. A listed pid that has
        // not been reaped cannot be given to another process.
        std::erase_if(running_, [](pid_t pid) {
            int status = 0;
            const pid_t rc = ::waitpid(pid, &status, WNOHANG);
            return rc == pid || (rc < 0 && errno == ECHILD);
        });
    }

private:
    std::mutex mutex_;
    std::vector<pid_t> running_;
};

Reaper& reaper() {
    // Never destroyed, so it stays usable while other static objects are torn down at program end.
    static Reaper* instance = new Reaper;
    return *instance;
}

// Starts the handler without a shell with the one argument and waits for it a little.
bool runHandler(const char* program, std::string argument, std::string& error) {
    // Ended handlers are collected here and nowhere else, so they stay as zombies until the next
    // opening.
    reaper().reapEnded();

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The handler gets an empty standard input and cannot take input from the program's terminal.
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);

    // argv wants writable strings, hence this copy and the argument taken by value. Both must live
    // until posix_spawnp returns.
    std::string programArg = program;
    char* argv[] = {programArg.data(), argument.data(), nullptr};
    pid_t pid = 0;
    const int rc = ::posix_spawnp(&pid, program, &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
        // posix_spawnp returns the error number rather than setting errno, so rc is what gets
        // translated.
        error = std::string("cannot start ") + program + ": " + std::strerror(rc);
        return false;
    }

    int status = 0;
    if (!waitFor(pid, std::chrono::seconds(2), status)) {
        // Some handlers stay until the browser or mail program ends: the link is taken, and
        // the handler is reaped by a later opening once it has ended.
        reaper().add(pid);
        return true;
    }
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return true;
    }
    if (WIFEXITED(status)) {
        // posix_spawnp reports a missing program through status 127 on some C libraries.
        error = WEXITSTATUS(status) == 127 ? std::string("cannot start ") + program
                                           : describeExit(WEXITSTATUS(status));
    } else {
        error = std::string(program) + " was ended by a signal";
    }
    return false;
}

} // namespace

// Leaves existing escapes alone, so encoding an encoded link changes nothing. "a b%zz%2F" becomes
// "a%20b%25zz%2F": the blank is encoded, "%zz" is no escape and gets its "%" encoded, "%2F" stays.
std::string encodeLink(const std::string& link) {
    static constexpr char HEX[] = "0123456789ABCDEF";
    auto isHex = [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
    };
    auto allowed = [](unsigned char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
               std::strchr("-._~:/?#[]@!$&'()*+,;=", c) != nullptr;
    };
    std::string encoded;
    encoded.reserve(link.size());
    for (std::size_t i = 0; i < link.size(); ++i) {
        // Must be unsigned: with a signed char, bytes from 0x80 up would give a negative index
        // into HEX.
        const auto c = static_cast<unsigned char>(link[i]);
        const bool escape =
            c == '%' && i + 2 < link.size() && isHex(link[i + 1]) && isHex(link[i + 2]);
        // NUL is tested apart because strchr also finds the terminating zero of its list and would
        // let it through.
        if (c != '\0' && (allowed(c) || escape)) {
            encoded += link[i];
        } else {
            encoded += '%';
            encoded += HEX[c >> 4];
            encoded += HEX[c & 0x0F];
        }
    }
    return encoded;
}

LinkKind classifyLink(const std::string& link) {
    for (const char c : link) {
        const auto u = static_cast<unsigned char>(c);
        // On the unsigned value, UTF-8 bytes from 0x80 up pass; as signed chars they would be
        // negative and be refused.
        if (u < 0x20 || u == 0x7f) {
            return LinkKind::REFUSED;
        }
    }
    if (startsWithNoCase(link, "https://")) {
        const std::string rest = link.substr(8);
        // Without a path, query or fragment this is npos, and substr then takes the whole rest as
        // authority.
        const std::size_t hostEnd = rest.find_first_of("/?#");
        const std::string authority = rest.substr(0, hostEnd);
        const std::size_t at = authority.rfind('@');
        const std::string host = at == std::string::npos ? authority : authority.substr(at + 1);
        // Blanks may stand in the path, query or fragment, never in the host and port.
        if (host.empty() || host[0] == ':' || authority.find(' ') != std::string::npos) {
            return LinkKind::REFUSED;
        }
        return LinkKind::WEB;
    }
    // "mailto:" is 7 characters long, so something other than a blank must follow at index 7.
    if (startsWithNoCase(link, "mailto:") && link.size() > 7 && link[7] != ' ') {
        return LinkKind::MAIL;
    }
    return LinkKind::REFUSED;
}

bool openLink(const std::string& link, std::string& error) {
    // Classifying comes before encoding, since encodeLink would turn control characters into
    // harmless-looking escapes and they would no longer be refused.
    const LinkKind kind = classifyLink(link);
    if (kind == LinkKind::REFUSED) {
        error = "not a web or mail link";
        return false;
    }
    const char* program = kind == LinkKind::MAIL ? "xdg-email" : "xdg-open";
    return runHandler(program, encodeLink(link), error);
}

bool isFileInside(const std::filesystem::path& file, const std::filesystem::path& folder,
                  std::filesystem::path& resolved, std::string& error) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // canonical follows links and removes "..", and it fails for a path that does not exist. Both
    // paths go through it, so the comparison below works on real locations.
    const fs::path base = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(base, ec)) {
        error = "the folder the file must lie in does not exist";
        return false;
    }
    const fs::path target = fs::canonical(file, ec);
    if (ec) {
        error = "the file does not exist";
        return false;
    }
    if (!fs::is_regular_file(target, ec)) {
        error = "not a regular file";
        return false;
    }
    // Inside: the folder's path is a proper prefix of the file's, element by element.
    auto b = base.begin();
    auto t = target.begin();
    // Comparing elements rather than text keeps neighbours apart: "/data/ab/x" begins with the
    // text "/data/a", but its element "ab" differs from "a".
    for (; b != base.end(); ++b, ++t) {
        if (t == target.end() || *t != *b) {
            error = "the file lies outside the folder it must lie in";
            return false;
        }
    }
    if (t == target.end()) {
        error = "not a regular file";
        return false;
    }
    // Set on success alone; the caller's path is untouched after a refusal.
    resolved = target;
    return true;
}

bool openLocalFile(const std::filesystem::path& file, const std::filesystem::path& folder,
                   std::string& error) {
    std::filesystem::path resolved;
    if (!isFileInside(file, folder, resolved, error)) {
        return false;
    }
    // Passes on the resolved path that was checked, not the one given, which may lead through
    // links.
    return runHandler("xdg-open", resolved.string(), error);
}

std::string folderFileUrl(const std::string& folder, std::string& error) {
    for (const char c : folder) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7f) {
            error = "the folder's name holds a control character";
            return std::string();
        }
    }
    const std::filesystem::path path(folder);
    if (folder.empty() || !path.is_absolute()) {
        error = "the folder is no absolute path";
        return std::string();
    }
    // Works on the text alone and follows no links: "/a/link/../b" becomes "/a/b" wherever "link"
    // points. The directory check and the URL both use this result.
    const std::filesystem::path normal = path.lexically_normal();
    std::error_code failed;
    if (!std::filesystem::is_directory(normal, failed)) {
        error = "the folder does not exist or is no folder";
        return std::string();
    }
    static constexpr char HEX[] = "0123456789ABCDEF";
    std::string url = "file://";
    for (const char c : normal.string()) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 'a' && u <= 'z') || (u >= '0' && u <= '9') ||
            std::strchr("-._~/", u) != nullptr) {
            url += c;
        } else {
            url += '%';
            url += HEX[u >> 4];
            url += HEX[u & 0x0F];
        }
    }
    return url;
}

bool openFolder(const std::string& folder, std::string& error) {
    const std::string url = folderFileUrl(folder, error);
    if (url.empty())
        return false;
    return runHandler("xdg-open", url, error);
}

} // namespace platform
