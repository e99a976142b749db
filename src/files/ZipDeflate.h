#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace Poco {
class DateTime;
namespace Zip {
class Compress;
} // namespace Zip
} // namespace Poco

class Deflater;

/// A piece of a raw deflate stream (no zlib or gzip wrapper) with the CRC-32 and the length of
/// the bytes it inflates to.
///
/// A piece made by `deflatePiece` ends on a byte boundary after a full flush: no back-reference
/// leaves it, and none reaches before its start except into the dictionary it was given. Such
/// pieces join by plain concatenation (`DeflateJoin`), so a part that many entries carry can be
/// compressed once and joined into each of them, and the pieces of one large entry can be
/// compressed on several threads.
struct DeflatePiece {
    std::string data;
    std::uint32_t crc = 0;  // of the inflated bytes
    std::uint64_t size = 0; // inflated bytes
};

/// Deflates the bytes at the maximum level into a piece that ends with a full flush.
/// `dictionary` holds the bytes that come right before these in the entry (only its last 32 KiB
/// count): back-references may reach into them, so the piece must follow exactly those bytes.
/// Raises std::runtime_error when the compressor fails.
DeflatePiece deflatePiece(std::string_view bytes, std::string_view dictionary = {});

/// Joins pieces, in order, into the deflate stream of one entry. One thread at a time.
class DeflateJoin {
public:
    DeflateJoin();
    ~DeflateJoin();
    DeflateJoin(DeflateJoin&&) noexcept;

    /// Makes room for this many compressed bytes in all, so that joining copies nothing twice.
    void reserve(std::size_t bytes);
    void append(const DeflatePiece& piece);
    /// Deflates the bytes and appends them as `deflatePiece` would (ending with a full flush);
    /// `dictionary` as there. Nothing for no bytes.
    void appendBytes(std::string_view bytes, std::string_view dictionary = {});
    /// Ends the stream with the compressor's final empty block and hands over the entry.
    DeflatePiece finish() &&;
    /// Hands over the entry as joined, for pieces the last of which ended the stream (such as
    /// the `finish` of an empty join).
    DeflatePiece release() &&;

private:
    Deflater& deflater();

    DeflatePiece joined_;
    std::unique_ptr<Deflater> deflater_; // made on first use, kept for the entry's pieces
};

/// An entry's deflate stream in runs, made as `DeflateJoin` makes it (the same bytes in the same
/// order) but without copying the pieces that many entries share: a shared piece is referred to,
/// and must outlive the entry; the bytes between are compressed into runs of its own. One thread
/// at a time.
class DeflateRuns {
public:
    DeflateRuns();
    ~DeflateRuns();
    DeflateRuns(DeflateRuns&&) noexcept;
    DeflateRuns& operator=(DeflateRuns&&) noexcept;

    /// As `DeflateJoin::appendBytes`, without a dictionary.
    void appendBytes(std::string_view bytes);
    /// Appends the bytes as stored blocks: for bytes that are compressed already, which deflate
    /// at any level could only lengthen, at the cost of searching them for matches. Like the
    /// other runs it ends on a byte boundary, and what follows refers to nothing before it.
    void appendStored(std::string_view bytes);
    /// Refers to the piece, which must outlive this entry.
    void appendShared(const DeflatePiece& piece);
    /// Ends the stream with the compressor's final empty block.
    void finish();

    const std::vector<std::string_view>& runs() const { return runs_; }
    std::uint32_t crc() const { return crc_; }
    std::uint64_t size() const { return size_; }                 // inflated bytes
    std::uint64_t compressedSize() const { return compressed_; } // of all runs

private:
    Deflater& deflater();

    std::deque<std::string> owned_; // keeps its strings in place as it grows and when moved
    std::vector<std::string_view> runs_;
    std::uint32_t crc_ = 0;
    std::uint64_t size_ = 0;
    std::uint64_t compressed_ = 0;
    std::unique_ptr<Deflater> deflater_;
};

/// Reads a raw deflate stream held in memory (such as an entry `DeflateJoin` made) back in
/// pieces, so that what was compressed can be checked without holding it inflated. One thread at
/// a time; the stream must outlive the reader.
class InflateReader {
public:
    explicit InflateReader(std::string_view deflated);
    /// The stream comes in pieces, in order: `next` gives the next one, an empty view once none
    /// follows. A piece must stay valid until `next` is called again. `next` may wait for its
    /// piece, so the stream can be read while it is still being compressed.
    explicit InflateReader(std::function<std::string_view()> next);
    ~InflateReader();
    InflateReader(const InflateReader&) = delete;
    InflateReader& operator=(const InflateReader&) = delete;

    /// Fills at most `size` bytes and returns how many; 0 once the stream has ended. Raises
    /// std::runtime_error when the stream is corrupt or ends before its final block.
    std::size_t read(char* buffer, std::size_t size);

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

/// Adds a deflated entry whose data, CRC and sizes are given: the ZIP writer's raw-copy path
/// (the one it uses to keep entries of another archive) writes its headers and directory record
/// and copies the data as it is.
void addDeflatedEntry(Poco::Zip::Compress& zip, const std::string& name, const DeflatePiece& entry,
                      const Poco::DateTime& time);
/// The same for an entry in runs, which are copied into the archive as they are.
void addDeflatedEntry(Poco::Zip::Compress& zip, const std::string& name, const DeflateRuns& entry,
                      const Poco::DateTime& time);
