#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>

/// The file a download fills: its bytes go to a temporary file beside the target (the target's
/// name with ".katmp" appended, readable by the user only), and only `commit`, once the whole
/// answer has arrived, puts that file in the target's place, flushed to disk first. Until then
/// the target stays as it was; a download that never commits (a refusal, a stop, a time-out, an
/// answer over its limit, a full disk) removes its temporary file when it ends.
///
/// Used by one thread. Failures of the file throw std::filesystem::filesystem_error.
class DownloadFile {
public:
    /// Creates the temporary file; one left behind by an earlier run is replaced, never written
    /// through.
    explicit DownloadFile(std::filesystem::path target);
    ~DownloadFile();
    DownloadFile(const DownloadFile&) = delete;
    DownloadFile& operator=(const DownloadFile&) = delete;

    /// Empties the file for another attempt.
    void restart();
    void write(const char* data, std::size_t size);
    /// The bytes written since the last start.
    std::size_t size() const { return written_; }
    /// Flushes, closes and renames the temporary file into the target's place. On failure the
    /// temporary file is removed and the target stays as it was.
    void commit();

    /// The bytes of a finished download, read whole, after which its file is removed (also when
    /// it cannot be read). Nothing when the file cannot be read or is longer than `limit`.
    static std::optional<std::string> takeWhole(const std::filesystem::path& file,
                                                std::size_t limit);

    const std::filesystem::path& target() const { return target_; }
    const std::filesystem::path& temporary() const { return temp_; }

private:
    [[noreturn]] void fail(const char* what);

    std::filesystem::path target_;
    std::filesystem::path temp_;
    int fd_ = -1;
    std::size_t written_ = 0;
};
