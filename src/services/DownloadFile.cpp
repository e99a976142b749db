#include "services/DownloadFile.h"

#include "files/FileUtils.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <system_error>

namespace fs = std::filesystem;

DownloadFile::DownloadFile(fs::path target) : target_(std::move(target)) {
    temp_ = buildTempPath(target_);
    removeQuietly(temp_);
    fd_ = ::open(temp_.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
    if (fd_ < 0)
        throw fs::filesystem_error("open", temp_, std::error_code(errno, std::generic_category()));
}

DownloadFile::~DownloadFile() {
    if (fd_ >= 0) {
        ::close(fd_);
        removeQuietly(temp_);
    }
}

void DownloadFile::fail(const char* what) {
    const std::error_code error(errno, std::generic_category());
    throw fs::filesystem_error(what, temp_, error);
}

void DownloadFile::restart() {
    if (fd_ < 0)
        throw fs::filesystem_error("restart", temp_,
                                   std::make_error_code(std::errc::bad_file_descriptor));
    if (::ftruncate(fd_, 0) != 0)
        fail("truncate");
    if (::lseek(fd_, 0, SEEK_SET) != 0)
        fail("seek");
    written_ = 0;
}

void DownloadFile::write(const char* data, std::size_t size) {
    if (fd_ < 0)
        throw fs::filesystem_error("write", temp_,
                                   std::make_error_code(std::errc::bad_file_descriptor));
    while (size > 0) {
        const ssize_t done = ::write(fd_, data, size);
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0)
            fail("write");
        data += done;
        size -= static_cast<std::size_t>(done);
        written_ += static_cast<std::size_t>(done);
    }
}

void DownloadFile::commit() {
    if (fd_ < 0)
        throw fs::filesystem_error("commit", temp_,
                                   std::make_error_code(std::errc::bad_file_descriptor));
    if (::fsync(fd_) != 0)
        fail("fsync");
    const int closed = ::close(fd_);
    fd_ = -1;
    std::error_code error;
    if (closed != 0)
        error = std::error_code(errno, std::generic_category());
    else
        fs::rename(temp_, target_, error);
    if (error) {
        removeQuietly(temp_);
        throw fs::filesystem_error("commit", temp_, target_, error);
    }
    // The rename itself survives a crash once the folder is on disk.
    const int folder = ::open(target_.parent_path().empty() ? "." : target_.parent_path().c_str(),
                              O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folder >= 0) {
        ::fsync(folder);
        ::close(folder);
    }
}

std::optional<std::string> DownloadFile::takeWhole(const fs::path& file, std::size_t limit) {
    struct RemoveAtEnd {
        const fs::path& file;
        ~RemoveAtEnd() { removeQuietly(file); }
    } removeAtEnd{file};
    std::error_code error;
    const std::uintmax_t size = fs::file_size(file, error);
    if (error || size > limit)
        return std::nullopt;
    // One allocation of the known size, no growth on the way.
    std::string bytes(static_cast<std::size_t>(size), '\0');
    std::ifstream in(file, std::ios::binary);
    if (!in.read(bytes.data(), static_cast<std::streamsize>(bytes.size())))
        return std::nullopt;
    return bytes;
}
