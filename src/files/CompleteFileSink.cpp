/*
 * Writes bytes to a POSIX file descriptor that all copies of the sink share. The constructor opens
 * it, `write` loops until the whole buffer is out, and `close` syncs and closes it; a failure in
 * any of these sets the shared flag before it raises. Once one copy is closed, writing bytes
 * through another fails too.
 */
#include "files/CompleteFileSink.h"

#include "files/WriteKillPoint.h"

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <fcntl.h>
#include <stdexcept>
#include <system_error>
#include <unistd.h>

struct CompleteFileSink::File {
    int fd = -1;
    std::uint64_t written = 0;
    // Closes a descriptor left open when the last copy goes, without a sync and without reporting
    // errors; only `close` confirms the data.
    ~File() {
        if (fd >= 0)
            ::close(fd);
    }
};

CompleteFileSink::CompleteFileSink(const std::filesystem::path& path, std::shared_ptr<bool> failed,
                                   Open how, unsigned mode)
    : file_(std::make_shared<File>()), failed_(std::move(failed)) {
    int flags = O_WRONLY | O_CREAT | O_CLOEXEC;
    flags |= how == Open::CreateNew ? (O_EXCL | O_NOFOLLOW) : O_TRUNC;
    int fd;
    do {
        fd = ::open(path.c_str(), flags, static_cast<mode_t>(mode));
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) {
        *failed_ = true;
        throw std::ios_base::failure(std::strerror(errno),
                                     std::error_code(errno, std::generic_category()));
    }
    file_->fd = fd;
}

std::streamsize CompleteFileSink::write(const char* s, std::streamsize n) {
    std::streamsize done = 0;
    while (done < n) {
        if (file_->fd < 0) {
            *failed_ = true;
            throw std::runtime_error("write to closed file");
        }
        // The system may take fewer bytes than offered: if 4 of 10 are written, the next pass
        // offers the 6 from `s + 4`.
        ssize_t w = ::write(file_->fd, s + done, static_cast<size_t>(n - done));
        if (w < 0 && errno == EINTR)
            continue;
        if (w < 0) {
            int err = errno;
            *failed_ = true;
            throw std::ios_base::failure(std::strerror(err),
                                         std::error_code(err, std::generic_category()));
        }
        if (w == 0) {
            *failed_ = true;
            throw std::runtime_error("incomplete write");
        }
        done += w;
        file_->written += static_cast<std::uint64_t>(w);
        WriteKillPoint::reached(WriteKillPoint::Phase::AfterBytes, file_->written);
    }
    return n;
}

void CompleteFileSink::close() {
    int fd = file_->fd;
    if (fd < 0)
        return;
    // Marked closed before anything can fail, so a repeated `close` returns at once and the
    // destructor can't close the same number again.
    file_->fd = -1;
    WriteKillPoint::reached(WriteKillPoint::Phase::BeforeSync, file_->written);
    int err = 0;
    if (::fsync(fd) != 0)
        err = errno;
    // The descriptor is closed even after a failed sync, whose error is the one kept. EINTR is
    // neither reported nor retried, since on Linux the number is already released and may belong
    // to another file.
    if (::close(fd) != 0 && err == 0 && errno != EINTR)
        err = errno;
    if (err != 0) {
        *failed_ = true;
        throw std::ios_base::failure(std::strerror(err),
                                     std::error_code(err, std::generic_category()));
    }
}
