#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

/// Limits of reading a ZIP archive from outside, in one place. The central directory is read and
/// checked against them before anything else (entry count, names, declared sizes); inflation
/// then counts the bytes actually inflated, and never goes past an entry's declared size.
struct ZipLimits {
    static constexpr std::uint64_t MiB = 1024 * 1024;

    /// Most entries an archive may list.
    std::size_t maxEntries = 100000;
    /// Most bytes of the archive's main document (a project document, a word-processing body).
    std::uint64_t maxMainEntryBytes = 512 * MiB;
    /// Most bytes of any other entry.
    std::uint64_t maxEntryBytes = 256 * MiB;
    /// Most bytes of all entries read from one archive together.
    std::uint64_t maxTotalBytes = 2048 * MiB;
    /// Above `ratioFloorBytes` an entry may inflate to at most this many times the compressed
    /// bytes it has consumed so far.
    std::uint64_t maxRatio = 200;
    std::uint64_t ratioFloorBytes = 1 * MiB;
};

/// The cause of a `ZipError`, for a message that names it; `DAMAGED` covers every other one.
enum class ZipErrorKind {
    DAMAGED,          ///< no ZIP archive, corrupt records, a missing entry, a limit, a failure
    TOO_MANY_ENTRIES, ///< more entries than `ZipLimits::maxEntries`
    DUPLICATE_NAME,   ///< two entries of one name
    DATA_MISMATCH,    ///< an entry's data differs from its records' size or checksum
};

/// Why an archive or one of its entries could not be read: not a ZIP, corrupt, a limit
/// exceeded, a missing entry. The message is one line for the user or the log.
class ZipError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    ZipError(ZipErrorKind kind, const std::string& what) : std::runtime_error(what), kind_(kind) {}
    ZipErrorKind kind() const { return kind_; }

private:
    ZipErrorKind kind_ = ZipErrorKind::DAMAGED;
};

/// An entry's data as the archive stores it, read but not yet inflated, so that another thread
/// can inflate it (`ZipEntryReader::inflate`) with every check of `ZipEntryReader::read`.
struct ZipPackedEntry {
    std::string name;
    std::string data;   ///< the stored or deflated bytes; the entry's bytes when `ready`
    bool ready = false; ///< `data` is the entry's bytes already (read by the reader itself)
    std::uint16_t method = 0;
    std::uint64_t size = 0; ///< declared inflated size
    std::uint32_t crc = 0;
    std::uint32_t localCrc = 0;
    std::uint64_t entryLimit = 0;
    ZipLimits limits;
};

/// Reads entries of a ZIP archive by name, into memory or into a file that the caller names.
/// No entry name ever becomes a path: entries are only looked up. Entries that are not plain
/// files are never used (directories, symbolic links, encrypted entries), nor entries whose
/// names hold a ".." segment, start at a root or carry a drive letter; `names` leaves them out
/// and `read` treats them as missing. Every read counts its inflated bytes against `ZipLimits`
/// and stops at the first byte over a limit.
///
/// One reader serves one thread at a time; `inflate` may run on any thread.
class ZipEntryReader {
public:
    /// Opens the archive at `path`. Throws ZipError when the file cannot be read, is no ZIP
    /// archive, is corrupt, lists more entries than allowed or holds two entries of one name;
    /// all of this is checked on the central directory before the archive is parsed further.
    explicit ZipEntryReader(const std::filesystem::path& path, ZipLimits limits = {});
    /// Reads an archive held in memory (the bytes are copied).
    static ZipEntryReader fromBytes(std::string bytes, ZipLimits limits = {});
    ~ZipEntryReader();
    ZipEntryReader(ZipEntryReader&&) noexcept;
    ZipEntryReader& operator=(ZipEntryReader&&) noexcept;

    /// The names of the usable entries (plain files with safe names), sorted.
    std::vector<std::string> names() const;
    /// Whether a usable entry has exactly this name.
    bool contains(std::string_view name) const;
    /// The name of the usable entry whose name equals `name` without regard to ASCII case; an
    /// exact match wins over others, then the first in name order. One look-up in an index
    /// built when the archive is opened.
    std::optional<std::string> findIgnoringCase(std::string_view name) const;
    /// The inflated size the central directory declares for a usable entry; reading never
    /// yields more.
    std::optional<std::uint64_t> declaredSize(std::string_view name) const;

    /// The entry's inflated bytes. Throws ZipError when the entry is missing or unusable, its
    /// data is corrupt (a CRC mismatch or more bytes than declared included) or a limit is
    /// exceeded; `mainEntry` selects the larger per-entry limit.
    std::string read(std::string_view name, bool mainEntry = false);
    /// The entry's data without inflating it, for `inflate` on another thread. The entry's
    /// declared size counts against the archive's total at once. Throws ZipError like `read`
    /// for a missing entry or a limit; an entry whose data cannot be taken as it is stored is
    /// read here (and comes `ready`).
    ZipPackedEntry readPacked(std::string_view name, bool mainEntry = false);
    /// The bytes of a packed entry, on any thread, with the checks of `read`: its limit, its
    /// declared size, the inflation ratio, both records' checksums. Throws ZipError.
    static std::string inflate(ZipPackedEntry entry);
    /// The same, handing the bytes to `sink` piece by piece as they are inflated (a failure
    /// can come after some were handed on).
    static void inflate(const ZipPackedEntry& entry,
                        const std::function<void(const char*, std::size_t)>& sink);
    /// Writes the entry's bytes to `target` (created or truncated; the caller picks the name).
    /// Throws ZipError like `read`; on failure `target` is removed.
    void extractTo(std::string_view name, const std::filesystem::path& target,
                   bool mainEntry = false);

    /// Bytes inflated by this reader so far (a packed entry counts its declared size when it
    /// is read).
    std::uint64_t inflatedBytes() const;

    /// Whether an entry name is safe to use: not empty, no "..", no leading "/" or "\", no
    /// drive letter, no NUL.
    static bool isSafeName(std::string_view name);

private:
    struct Impl;
    explicit ZipEntryReader(std::unique_ptr<Impl> impl);
    std::unique_ptr<Impl> impl_;
};
