#pragma once

#include <string>

/// Exclusive advisory locks (flock) that mark a file as belonging to a running process.
namespace platform {

/// An exclusive lock on a file, held while the object lives (or until `release`). A lock
/// belongs to its open file, so the holder sees its own file as locked too, and it ends with
/// the process however the process ends. The descriptor is not inherited by programs the
/// process starts. Move-only.
class HeldFileLock {
public:
    HeldFileLock() = default;
    ~HeldFileLock();
    HeldFileLock(HeldFileLock&& other) noexcept;
    HeldFileLock& operator=(HeldFileLock&& other) noexcept;
    HeldFileLock(const HeldFileLock&) = delete;
    HeldFileLock& operator=(const HeldFileLock&) = delete;

    bool held() const { return fd_ >= 0; }
    void release();

private:
    friend bool replaceFileHoldingLock(const std::string&, const std::string&, HeldFileLock&,
                                       std::string&);
    int fd_ = -1;
};

/// Replaces the file's content atomically: a temporary file of mode 0600 in the same folder is
/// written, synced, locked and then renamed over the file, and `lock` moves to it. The new file
/// is locked before it takes the name, so the name never stands for an unlocked file while the
/// holder lives. On failure returns false with the reason in `error`; the file and `lock` are
/// then unchanged.
bool replaceFileHoldingLock(const std::string& path, const std::string& bytes, HeldFileLock& lock,
                            std::string& error);

/// Whether some open file holds a lock on the file (this process's own included): tries to
/// take the lock without waiting and lets go of it at once. A file that does not exist or
/// cannot be opened is not locked.
bool isFileLocked(const std::string& path);

} // namespace platform
