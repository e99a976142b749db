/*
 * Replaces a file in one step while holding a lock on the new content, and lets a caller probe a
 * path for such a lock. The flock lock belongs to the open descriptor that a HeldFileLock owns:
 * moving the object hands it on, release ends it. The new content is written, synced and locked
 * under a temporary name, and only then renamed to the path.
 */
#include "platform/file_lock.h"

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

std::string errnoText(const char* what) {
    return std::string(what) + ": " + std::strerror(errno);
}

bool writeAll(int fd, const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        // A write that takes nothing counts as failure too, otherwise the loop could spin forever.
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
    }
    return true;
}

} // namespace

HeldFileLock::~HeldFileLock() {
    release();
}

HeldFileLock::HeldFileLock(HeldFileLock&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

HeldFileLock& HeldFileLock::operator=(HeldFileLock&& other) noexcept {
    if (this != &other) {
        release();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void HeldFileLock::release() {
    // Closing the last descriptor of the open file lets go of its lock.
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
}

bool replaceFileHoldingLock(const std::string& path, const std::string& bytes, HeldFileLock& lock,
                            std::string& error) {
    std::vector<char> name(path.begin(), path.end());
    const std::string suffix = ".tmp-XXXXXX";
    name.insert(name.end(), suffix.begin(), suffix.end());
    name.push_back('\0');
    // mkostemp makes the file 0600 and exclusively.
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) {
        error = errnoText("cannot create a temporary file");
        return false;
    }
    // The message is built first because close and unlink may change errno.
    auto fail = [&](const char* what) {
        error = errnoText(what);
        ::close(fd);
        ::unlink(name.data());
        return false;
    };
    if (!writeAll(fd, bytes))
        return fail("cannot write");
    if (::fsync(fd) != 0)
        return fail("cannot sync");
    // Locking comes before the rename, so whoever opens the new file by its path finds it locked
    // already.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        return fail("cannot lock");
    if (::rename(name.data(), path.c_str()) != 0)
        return fail("cannot rename");
    HeldFileLock fresh;
    fresh.fd_ = fd;
    // The assignment closes the descriptor the caller held before, so an older lock ends only once
    // the new file is in place.
    lock = std::move(fresh);
    return true;
}

// Probes by trying to take the lock; closing the descriptor gives a lock won this way straight
// back. A path that cannot be opened counts as not locked.
bool isFileLocked(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    if (fd < 0)
        return false;
    bool locked = false;
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0)
        locked = errno == EWOULDBLOCK;
    ::close(fd);
    return locked;
}

} // namespace platform
