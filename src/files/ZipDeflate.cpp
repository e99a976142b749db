/*
 * Compresses the data of ZIP entries outside the ZIP writer, joins the parts into one raw deflate
 * stream per entry and has the writer copy that stream in unchanged. Parts can be joined because
 * `Deflater::run` ends them with a full flush, on a byte boundary and with the history forgotten.
 * `DeflateJoin` copies the parts into one string, while `DeflateRuns` keeps a list of views; both
 * carry the CRC and sizes along as parts are added. A stream must be ended, by `finish` or by a
 * last piece that ended one, before `addDeflatedEntry` takes it. `InflateReader` goes the other
 * way and inflates a stream in steps.
 */
#include "files/ZipDeflate.h"

#include "utils/ByteView.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <Poco/Zip/Keep.h>
#include <Poco/Zip/ZipLocalFileHeader.h>
#include <zlib.h>

#include <algorithm>
#include <istream>
#include <limits>
#include <stdexcept>

namespace {

// The farthest back a deflate match can reach, so older dictionary bytes are of no use.
constexpr std::size_t WINDOW = 32 * 1024;
// Chunks handed to zlib at a time: its counters are 32 bits wide.
constexpr std::size_t MAX_CHUNK = std::size_t{1} << 30;

} // namespace

/// A raw deflate stream at the maximum level, with the parameters the ZIP writer uses for its
/// own entries.
class Deflater {
public:
    Deflater() {
        // Negative window bits select a raw stream, without the zlib header and checksum that a
        // ZIP entry must not contain.
        if (deflateInit2(&z_, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) !=
            Z_OK)
            throw std::runtime_error("The compressor could not be started");
    }
    ~Deflater() { deflateEnd(&z_); }
    // zlib's internal state points back at this z_stream, so the object must stay where it was
    // made; its owners hold it by pointer.
    Deflater(const Deflater&) = delete;
    Deflater& operator=(const Deflater&) = delete;

    // Keeps the end of the dictionary, the part nearest to the data: of 40 KiB the first 8 KiB are
    // dropped. Call it before the first `run` or after one that ended with a full flush, when no
    // input or output is pending.
    void setDictionary(std::string_view dictionary) {
        if (dictionary.size() > WINDOW)
            dictionary.remove_prefix(dictionary.size() - WINDOW);
        if (!dictionary.empty() &&
            deflateSetDictionary(&z_, reinterpret_cast<const Bytef*>(dictionary.data()),
                                 static_cast<uInt>(dictionary.size())) != Z_OK)
            throw std::runtime_error("The compressor refused its dictionary");
    }

    /// Compresses all the bytes and ends with `flush` (Z_FULL_FLUSH or Z_FINISH), appending the
    /// output to `out`.
    void run(std::string_view bytes, int flush, std::string& out) {
        std::size_t produced = out.size();
        // Room for the worst case of one chunk, so input up to 1 GiB rarely needs the growth
        // below; longer input grows the string as it goes.
        out.resize(produced +
                   deflateBound(&z_, static_cast<uLong>(std::min(bytes.size(), MAX_CHUNK))) + 64);
        std::size_t offered = 0;
        for (;;) {
            // A new chunk is offered once zlib has used up the one before. For 2.5 GiB that makes
            // chunks of 1, 1 and 0.5 GiB, and `last` turns true with the third. With no bytes at
            // all it is true at once, which is how `finish` ends a stream.
            if (z_.avail_in == 0 && offered < bytes.size()) {
                const std::size_t n = std::min(bytes.size() - offered, MAX_CHUNK);
                z_.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data() + offered));
                z_.avail_in = static_cast<uInt>(n);
                offered += n;
            }
            const bool last = offered == bytes.size();
            // zlib may repeat the flush marker if it runs out of output space while writing it, so
            // a handful of free bytes is not enough to call it with.
            if (out.size() - produced < 64)
                out.resize(out.size() + out.size() / 2 + 64);
            const std::size_t room =
                std::min(out.size() - produced, std::size_t{std::numeric_limits<uInt>::max()});
            // Set on each pass, because the resize above may have moved the string's bytes.
            z_.next_out = reinterpret_cast<Bytef*>(out.data() + produced);
            z_.avail_out = static_cast<uInt>(room);
            const int rc = deflate(&z_, last ? flush : Z_NO_FLUSH);
            // Z_BUF_ERROR only says that no progress was possible in this call; it is not a
            // failure of the stream.
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw std::runtime_error("The compressor failed");
            produced += room - z_.avail_out;
            // A full flush is complete when zlib leaves output space unused; a completely filled
            // buffer may mean that more is waiting, so the same flush is asked for again. Z_FINISH
            // reports its end itself.
            if (last && z_.avail_in == 0 &&
                (flush == Z_FINISH ? rc == Z_STREAM_END : z_.avail_out != 0))
                break;
        }
        out.resize(produced);
    }

private:
    // Zeroed because zlib reads the allocator fields on start: null selects its default ones.
    z_stream z_{};
};

namespace {

std::uint32_t crcOf(std::string_view bytes) {
    // `crc32_z` takes a size_t length, so the bytes need no splitting into chunks here.
    return static_cast<std::uint32_t>(
        crc32_z(crc32(0L, Z_NULL, 0), reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

} // namespace

DeflatePiece deflatePiece(std::string_view bytes, std::string_view dictionary) {
    DeflatePiece piece;
    // Each call has its own compressor and shares no state, which lets pieces be made on several
    // threads.
    Deflater deflater;
    deflater.setDictionary(dictionary);
    deflater.run(bytes, Z_FULL_FLUSH, piece.data);
    piece.data.shrink_to_fit(); // room was made for incompressible bytes
    piece.crc = crcOf(bytes);
    piece.size = bytes.size();
    return piece;
}

// Defaulted here rather than in the header, where `Deflater` is only declared: deleting it through
// the unique_ptr needs the complete type.
DeflateJoin::DeflateJoin() = default;
DeflateJoin::~DeflateJoin() = default;
DeflateJoin::DeflateJoin(DeflateJoin&&) noexcept = default;

void DeflateJoin::reserve(std::size_t bytes) {
    joined_.data.reserve(bytes);
}

void DeflateJoin::append(const DeflatePiece& piece) {
    joined_.data += piece.data;
    // Combines the two checksums without reading the data again; this needs the inflated length of
    // the second part, not its compressed length. A piece with CRC 0 and size 0, such as a bare
    // stream end, leaves the result as it was.
    joined_.crc = static_cast<std::uint32_t>(
        crc32_combine(joined_.crc, piece.crc, static_cast<z_off_t>(piece.size)));
    joined_.size += piece.size;
}

struct InflateReader::Impl {
    z_stream z{};
    std::function<std::string_view()> next; // the stream's further pieces
    std::size_t remaining = 0;              // of the piece, not yet offered to the decompressor
    bool ended = false;
};

InflateReader::InflateReader(std::string_view deflated)
    : InflateReader([deflated, given = false]() mutable {
          if (given)
              return std::string_view();
          given = true;
          return deflated;
      }) {}

InflateReader::InflateReader(std::function<std::string_view()> next)
    : d_(std::make_unique<Impl>()) {
    if (inflateInit2(&d_->z, -MAX_WBITS) != Z_OK)
        throw std::runtime_error("The decompressor could not be started");
    d_->next = std::move(next);
}

InflateReader::~InflateReader() {
    inflateEnd(&d_->z);
}

std::size_t InflateReader::read(char* buffer, std::size_t size) {
    z_stream& z = d_->z;
    z.next_out = reinterpret_cast<Bytef*>(buffer);
    // One call gives at most 1 GiB, so a larger request comes back short before the stream has
    // ended; callers go on reading until they get 0.
    z.avail_out = static_cast<uInt>(std::min<std::size_t>(size, MAX_CHUNK));
    while (!d_->ended && z.avail_out > 0) {
        if (z.avail_in == 0) {
            while (d_->remaining == 0) {
                const std::string_view piece = d_->next();
                if (piece.empty())
                    throw std::runtime_error("The compressed data ends too early");
                z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(piece.data()));
                d_->remaining = piece.size();
            }
            // A piece over 1 GiB is offered in slices. `next_in` is set only once per piece, since
            // zlib moves it forward and the next slice starts where it stopped.
            const std::size_t n = std::min(d_->remaining, MAX_CHUNK);
            z.avail_in = static_cast<uInt>(n);
            d_->remaining -= n;
        }
        const int result = inflate(&z, Z_NO_FLUSH);
        // Input left after the final block is not looked at.
        if (result == Z_STREAM_END)
            d_->ended = true;
        else if (result != Z_OK && result != Z_BUF_ERROR)
            throw std::runtime_error("The compressed data is corrupt");
        else if (result == Z_BUF_ERROR && z.avail_in > 0)
            throw std::runtime_error("The compressed data is corrupt");
    }
    return static_cast<std::size_t>(reinterpret_cast<char*>(z.next_out) - buffer);
}

Deflater& DeflateJoin::deflater() {
    if (!deflater_)
        deflater_ = std::make_unique<Deflater>();
    return *deflater_;
}

void DeflateJoin::appendBytes(std::string_view bytes, std::string_view dictionary) {
    if (bytes.empty())
        return;
    // One compressor for all the pieces of the entry: after its full flush it refers to nothing
    // before, and a raw stream takes a new dictionary at that point.
    Deflater& z = deflater();
    // Must come before `run`: the dictionary has to be in place when the matches are searched.
    z.setDictionary(dictionary);
    z.run(bytes, Z_FULL_FLUSH, joined_.data);
    joined_.crc = static_cast<std::uint32_t>(
        crc32_combine(joined_.crc, crcOf(bytes), static_cast<z_off_t>(bytes.size())));
    joined_.size += bytes.size();
}

DeflatePiece DeflateJoin::finish() && {
    // Adds compressed bytes only; the CRC and the inflated size stay as they are.
    deflater().run({}, Z_FINISH, joined_.data);
    return std::move(joined_);
}

DeflatePiece DeflateJoin::release() && {
    return std::move(joined_);
}

DeflateRuns::DeflateRuns() = default;
DeflateRuns::~DeflateRuns() = default;
DeflateRuns::DeflateRuns(DeflateRuns&&) noexcept = default;
DeflateRuns& DeflateRuns::operator=(DeflateRuns&&) noexcept = default;

Deflater& DeflateRuns::deflater() {
    if (!deflater_)
        deflater_ = std::make_unique<Deflater>();
    return *deflater_;
}

void DeflateRuns::appendBytes(std::string_view bytes) {
    if (bytes.empty())
        return;
    std::string& run = owned_.emplace_back();
    deflater().run(bytes, Z_FULL_FLUSH, run);
    // The view is taken once the run has its final bytes, as a growing string may move them. The
    // run must not be changed after this.
    runs_.push_back(run);
    compressed_ += run.size();
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(crc_, crcOf(bytes), static_cast<z_off_t>(bytes.size())));
    size_ += bytes.size();
}

void DeflateRuns::appendStored(std::string_view bytes) {
    if (bytes.empty())
        return;
    // Every run before ended on a byte boundary, so each block is its header byte (not the
    // last block, type stored, the padding to the boundary), the length and its complement,
    // both little-endian, and at most 65,535 bytes as they are.
    constexpr std::size_t MAX_STORED = 0xFFFF;
    std::string& run = owned_.emplace_back();
    // Five header bytes per block. 100,000 bytes make two blocks, so 100,010 are reserved; an
    // exact multiple of 65,535 reserves one header too many.
    run.reserve(bytes.size() + (bytes.size() / MAX_STORED + 1) * 5);
    for (std::size_t at = 0; at < bytes.size();) {
        const std::size_t n = std::min(bytes.size() - at, MAX_STORED);
        // The mask cuts the inverted size_t to 16 bits. For the second block of 100,000 bytes, n
        // is 34,465 (0x86A1) and the complement 0x795E, giving the header 00 A1 86 5E 79.
        const std::size_t complement = ~n & MAX_STORED;
        const char header[5] = {0, static_cast<char>(n & 0xFF), static_cast<char>(n >> 8),
                                static_cast<char>(complement & 0xFF),
                                static_cast<char>(complement >> 8)};
        run.append(header, sizeof header);
        run.append(bytes.substr(at, n));
        at += n;
    }
    runs_.push_back(run);
    compressed_ += run.size();
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(crc_, crcOf(bytes), static_cast<z_off_t>(bytes.size())));
    size_ += bytes.size();
}

void DeflateRuns::appendShared(const DeflatePiece& piece) {
    // Only a view is kept, so the piece must also stay unmoved and unchanged: a short string holds
    // its bytes inside the object itself.
    runs_.push_back(piece.data);
    compressed_ += piece.data.size();
    crc_ = static_cast<std::uint32_t>(
        crc32_combine(crc_, piece.crc, static_cast<z_off_t>(piece.size)));
    size_ += piece.size;
}

void DeflateRuns::finish() {
    std::string& run = owned_.emplace_back();
    deflater().run({}, Z_FINISH, run);
    runs_.push_back(run);
    compressed_ += run.size();
    // Frees the compressor's memory while the entry waits to be written. Nothing may be appended
    // from here on, as it would follow the final block.
    deflater_.reset();
}

namespace {

/// A read-only, seekable stream buffer over runs of bytes it does not own, read one after
/// another; with a shift as `ByteView`'s.
class RunsView : public std::streambuf {
public:
    RunsView(const std::vector<std::string_view>& runs, std::streamoff shift)
        : runs_(runs), shift_(shift) {
        starts_.reserve(runs.size() + 1);
        off_type at = 0;
        for (const std::string_view run : runs) {
            starts_.push_back(at);
            at += static_cast<off_type>(run.size());
        }
        // The extra element is the total size. Runs of 10, 0 and 5 bytes give starts of 0, 10, 10
        // and 15.
        starts_.push_back(at);
        show(0, 0);
    }

protected:
    int_type underflow() override {
        // A loop, because a run may be empty and must not be taken for the end of the data.
        while (gptr() == egptr() && current_ + 1 < runs_.size())
            show(current_ + 1, 0);
        return gptr() == egptr() ? traits_type::eof() : traits_type::to_int_type(*gptr());
    }

    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        const off_type size = starts_.back();
        const off_type here = runs_.empty() ? 0 : starts_[current_] + (gptr() - eback());
        // Positions seen from outside are `shift_` higher than those in the runs. With a shift of
        // 40, seeking to 40 from the beginning lands on byte 0 and returns 40. The other two bases
        // are inner positions already; only the result is shifted.
        const off_type base = dir == std::ios_base::beg   ? -shift_
                              : dir == std::ios_base::cur ? here
                                                          : size;
        const off_type at = base + offset;
        if (at < 0 || at > size)
            return pos_type(off_type(-1));
        // Finds the last run that starts at or before the place, which passes over empty runs:
        // with starts 0, 10, 10, 15, place 10 is the first byte of the third run. The end position
        // falls at the end of the last run.
        std::size_t run = 0;
        while (run + 1 < runs_.size() && starts_[run + 1] <= at)
            ++run;
        show(run, at - starts_[run]);
        return pos_type(at + shift_);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    void show(std::size_t run, off_type at) {
        current_ = run;
        if (runs_.empty()) {
            setg(nullptr, nullptr, nullptr);
            return;
        }
        char* begin = const_cast<char*>(runs_[run].data()); // never written through
        setg(begin, begin + at, begin + runs_[run].size());
    }

    // A reference, so the entry must outlive the view and gain no runs while it is read.
    const std::vector<std::string_view>& runs_;
    std::vector<off_type> starts_; // of each run, then the end
    std::size_t current_ = 0;
    std::streamoff shift_;
};

Poco::Zip::ZipLocalFileHeader entryHeader(const std::string& name, std::uint32_t crc,
                                          std::uint64_t compressed, std::uint64_t size,
                                          const Poco::DateTime& time) {
    Poco::Zip::ZipLocalFileHeader header(Poco::Path(name, Poco::Path::PATH_UNIX), time,
                                         Poco::Zip::ZipCommon::CM_DEFLATE,
                                         Poco::Zip::ZipCommon::CL_MAXIMUM);
    // The CRC and sizes are known beforehand, so they go into the local header instead of a
    // descriptor after the data.
    header.setSearchCRCAndSizesAfterData(false);
    header.setCRC(crc);
    header.setCompressedSize(compressed);
    header.setUncompressedSize(size);
    // With the header at 0, `getDataStartPos` is simply the header's length. The callers use it as
    // the view's shift, so a seek to the data's start finds the first compressed byte although the
    // stream holds no header.
    header.setStartPos(0);
    return header;
}

} // namespace

void addDeflatedEntry(Poco::Zip::Compress& zip, const std::string& name, const DeflateRuns& entry,
                      const Poco::DateTime& time) {
    const Poco::Zip::ZipLocalFileHeader header =
        entryHeader(name, entry.crc(), entry.compressedSize(), entry.size(), time);
    RunsView view(entry.runs(), header.getDataStartPos());
    std::istream in(&view);
    // Pulls the data through `view`, run by run, without first joining the runs in memory.
    Poco::Zip::Keep(header).execute(zip, in);
}

void addDeflatedEntry(Poco::Zip::Compress& zip, const std::string& name, const DeflatePiece& entry,
                      const Poco::DateTime& time) {
    const Poco::Zip::ZipLocalFileHeader header =
        entryHeader(name, entry.crc, entry.data.size(), entry.size, time);
    ByteView view(entry.data, header.getDataStartPos());
    std::istream in(&view);
    Poco::Zip::Keep(header).execute(zip, in);
}
