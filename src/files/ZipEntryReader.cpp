#include "files/ZipEntryReader.h"

#include <Poco/Exception.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipStream.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <fstream>
#include <map>
#include <new>
#include <set>
#include <sstream>
#include <streambuf>
#include <type_traits>

namespace {

constexpr std::size_t CHUNK = 64 * 1024;

std::uint64_t readLe(std::string_view bytes, std::size_t pos, int width) {
    std::uint64_t value = 0;
    for (int i = width - 1; i >= 0; --i)
        value = (value << 8) | static_cast<unsigned char>(bytes[pos + static_cast<std::size_t>(i)]);
    return value;
}

/// Hands the bytes of another stream buffer on and counts how many it handed, so that the
/// compressed bytes an entry's inflation consumed are known while it inflates.
class CountingStreamBuf : public std::streambuf {
public:
    explicit CountingStreamBuf(std::streambuf* inner)
        : inner_(inner), next_(inner->pubseekoff(0, std::ios_base::cur, std::ios_base::in)) {}

    /// Bytes read through this buffer so far (read ahead but not yet handed on excluded).
    std::uint64_t consumed() const {
        return pulled_ - static_cast<std::uint64_t>(egptr() - gptr());
    }

protected:
    int_type underflow() override {
        const std::streamsize got =
            inner_->sgetn(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        if (got <= 0)
            return traits_type::eof();
        pulled_ += static_cast<std::uint64_t>(got);
        setg(buffer_.data(), buffer_.data(), buffer_.data() + got);
        base_ = next_;
        if (next_ != pos_type(off_type(-1)))
            next_ += got;
        return traits_type::to_int_type(buffer_[0]);
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override {
        if (dir == std::ios_base::cur && eback() && base_ != pos_type(off_type(-1)))
            return seekpos(base_ + off_type(gptr() - eback()) + off, which);
        if (dir == std::ios_base::cur)
            off -= egptr() - gptr();
        drop();
        next_ = inner_->pubseekoff(off, dir, which);
        return next_;
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode which) override {
        // A place among the bytes at hand (the archive library skips entries' data this way,
        // and asks where it is): only the read position moves, counted as if they were read
        // again.
        if (eback() && base_ != pos_type(off_type(-1)) && pos >= base_ &&
            pos - base_ <= off_type(egptr() - eback())) {
            char* const at = eback() + off_type(pos - base_);
            pulled_ -= static_cast<std::uint64_t>(egptr() - gptr());
            pulled_ += static_cast<std::uint64_t>(egptr() - at);
            setg(eback(), at, egptr());
            return pos;
        }
        drop();
        next_ = inner_->pubseekpos(pos, which);
        return next_;
    }

private:
    void drop() {
        pulled_ -= static_cast<std::uint64_t>(egptr() - gptr());
        setg(nullptr, nullptr, nullptr);
    }

    std::streambuf* inner_;
    std::array<char, 16 * 1024> buffer_{};
    std::uint64_t pulled_ = 0;
    pos_type next_;                          ///< where the inner buffer reads next; -1 unknown
    pos_type base_ = pos_type(off_type(-1)); ///< where the bytes at hand start; -1 unknown
};

/// One record of the central directory, as far as the checks need it.
struct DirectoryEntry {
    std::string name;
    std::uint64_t compressedSize = 0;
    std::uint64_t size = 0; ///< declared inflated size
    std::uint64_t localHeaderAt = 0;
    std::uint32_t externalAttributes = 0;
    std::uint32_t crc = 0;
    std::uint16_t flags = 0;
    std::uint16_t method = 0;
};

std::string readExactly(std::istream& in, std::uint64_t at, std::size_t size) {
    std::string bytes(size, '\0');
    in.clear();
    in.seekg(static_cast<std::streamoff>(at));
    in.read(bytes.data(), static_cast<std::streamsize>(size));
    if (!in || static_cast<std::size_t>(in.gcount()) != size)
        throw ZipError("corrupt ZIP archive (the central directory cannot be read)");
    return bytes;
}

/// Checks that the entries' local records and data lie one after the other from the start of
/// the file up to the central directory: no two records share bytes (several records pointing
/// at one entry's data would read it many times) and nothing lies between them (an entry the
/// directory does not list, which the archive library would still parse). Only the data
/// descriptor an entry announces may follow its data.
void checkLayout(std::istream& in, const std::vector<DirectoryEntry>& entries,
                 std::uint64_t directoryAt) {
    std::vector<const DirectoryEntry*> byOffset;
    byOffset.reserve(entries.size());
    for (const DirectoryEntry& entry : entries)
        byOffset.push_back(&entry);
    std::sort(byOffset.begin(), byOffset.end(),
              [](const DirectoryEntry* a, const DirectoryEntry* b) {
                  return a->localHeaderAt < b->localHeaderAt;
              });
    // The largest data descriptor: a signature, the checksum and two 64-bit sizes.
    constexpr std::uint64_t maxDescriptor = 24;
    std::uint64_t expected = 0;  // where the next local record should start
    std::uint64_t tolerance = 0; // the descriptor the previous entry may have written
    for (const DirectoryEntry* entry : byOffset) {
        const std::uint64_t at = entry->localHeaderAt;
        if (at < expected)
            throw ZipError("corrupt ZIP archive (entries overlap)");
        if (at - expected > tolerance)
            throw ZipError("corrupt ZIP archive (it holds data its central directory does not "
                           "list)");
        if (at > directoryAt || directoryAt - at < 30)
            throw ZipError("corrupt ZIP archive (an entry lies outside the file)");
        const std::string local = readExactly(in, at, 30);
        if (local.compare(0, 4, "PK\x03\x04") != 0)
            throw ZipError("corrupt ZIP archive (a damaged local record)");
        const std::uint64_t dataAt = at + 30 + readLe(local, 26, 2) + readLe(local, 28, 2);
        if (dataAt > directoryAt || entry->compressedSize > directoryAt - dataAt)
            throw ZipError("corrupt ZIP archive (an entry lies outside the file)");
        expected = dataAt + entry->compressedSize;
        tolerance = (entry->flags & 0x8) != 0 ? maxDescriptor : 0;
    }
    if (directoryAt < expected)
        throw ZipError("corrupt ZIP archive (entries overlap)");
    if (directoryAt - expected > tolerance)
        throw ZipError("corrupt ZIP archive (it holds data its central directory does not list)");
}

/// Reads and checks the central directory before the archive library parses anything: the
/// entry count (declared and actual), the names (no two alike) and the declared sizes. Walks
/// the records one at a time and stops at the first one over the limit, so a huge directory
/// is refused without being held in memory.
std::vector<DirectoryEntry> readDirectory(std::istream& in, const ZipLimits& limits) {
    in.clear();
    in.seekg(0, std::ios::end);
    const auto end = static_cast<std::uint64_t>(in.tellg());
    const std::uint64_t tailSize = std::min<std::uint64_t>(end, 22 + 65535);
    if (tailSize < 22)
        throw ZipError("not a ZIP archive");
    const std::string tail = readExactly(in, end - tailSize, static_cast<std::size_t>(tailSize));
    std::size_t eocd = std::string::npos;
    for (std::size_t pos = tailSize - 22 + 1; pos-- > 0;) {
        if (tail.compare(pos, 4, "PK\x05\x06") == 0) {
            eocd = pos;
            break;
        }
    }
    if (eocd == std::string::npos)
        throw ZipError("not a ZIP archive (no central directory)");
    std::uint64_t count = readLe(tail, eocd + 10, 2);
    std::uint64_t directorySize = readLe(tail, eocd + 12, 4);
    std::uint64_t directoryAt = readLe(tail, eocd + 16, 4);
    const bool wide = count == 0xFFFF || directorySize == 0xFFFFFFFF || directoryAt == 0xFFFFFFFF;
    if (wide && eocd >= 20 && tail.compare(eocd - 20, 4, "PK\x06\x07") == 0) {
        const std::uint64_t recordAt = readLe(tail, eocd - 20 + 8, 8);
        if (recordAt > end || end - recordAt < 56)
            throw ZipError("corrupt ZIP archive (64-bit directory)");
        const std::string record = readExactly(in, recordAt, 56);
        if (record.compare(0, 4, "PK\x06\x06") != 0)
            throw ZipError("corrupt ZIP archive (64-bit directory)");
        count = readLe(record, 32, 8);
        directorySize = readLe(record, 40, 8);
        directoryAt = readLe(record, 48, 8);
    }
    if (count > limits.maxEntries)
        throw ZipError(ZipErrorKind::TOO_MANY_ENTRIES,
                       "the archive lists too many entries (" + std::to_string(count) + ")");
    if (directoryAt > end || directorySize > end - directoryAt)
        throw ZipError("corrupt ZIP archive (the central directory lies outside the file)");

    std::vector<DirectoryEntry> entries;
    std::set<std::string, std::less<>> names;
    in.clear();
    in.seekg(static_cast<std::streamoff>(directoryAt));
    std::uint64_t left = directorySize;
    std::array<char, 46> fixed{};
    while (left >= 46) {
        in.read(fixed.data(), fixed.size());
        if (!in)
            throw ZipError("corrupt ZIP archive (the central directory cannot be read)");
        const std::string_view record(fixed.data(), fixed.size());
        if (record.substr(0, 4) != "PK\x01\x02")
            throw ZipError("corrupt ZIP archive (a damaged central directory record)");
        if (entries.size() >= limits.maxEntries)
            throw ZipError(ZipErrorKind::TOO_MANY_ENTRIES,
                           "the archive holds too many entries (more than " +
                               std::to_string(limits.maxEntries) + ")");
        const auto nameSize = static_cast<std::size_t>(readLe(record, 28, 2));
        const auto extraSize = static_cast<std::size_t>(readLe(record, 30, 2));
        const auto commentSize = static_cast<std::size_t>(readLe(record, 32, 2));
        const std::uint64_t recordSize = 46 + nameSize + extraSize + commentSize;
        if (recordSize > left)
            throw ZipError("corrupt ZIP archive (a damaged central directory record)");
        std::string variable(nameSize + extraSize + commentSize, '\0');
        in.read(variable.data(), static_cast<std::streamsize>(variable.size()));
        if (!in)
            throw ZipError("corrupt ZIP archive (the central directory cannot be read)");
        DirectoryEntry entry;
        entry.name = variable.substr(0, nameSize);
        entry.flags = static_cast<std::uint16_t>(readLe(record, 8, 2));
        entry.method = static_cast<std::uint16_t>(readLe(record, 10, 2));
        entry.crc = static_cast<std::uint32_t>(readLe(record, 16, 4));
        entry.compressedSize = readLe(record, 20, 4);
        entry.size = readLe(record, 24, 4);
        entry.externalAttributes = static_cast<std::uint32_t>(readLe(record, 38, 4));
        entry.localHeaderAt = readLe(record, 42, 4);
        // The 64-bit sizes stand in the extra field when the short ones are saturated.
        const std::string_view extra = std::string_view(variable).substr(nameSize, extraSize);
        for (std::size_t at = 0; at + 4 <= extra.size();) {
            const auto id = readLe(extra, at, 2);
            const auto size = static_cast<std::size_t>(readLe(extra, at + 2, 2));
            if (at + 4 + size > extra.size())
                break;
            if (id == 0x0001) {
                std::size_t field = at + 4;
                auto wideValue = [&](std::uint64_t& value) {
                    if (value == 0xFFFFFFFF && field + 8 <= at + 4 + size) {
                        value = readLe(extra, field, 8);
                        field += 8;
                    }
                };
                wideValue(entry.size);
                wideValue(entry.compressedSize);
                wideValue(entry.localHeaderAt);
            }
            at += 4 + size;
        }
        if (!names.insert(entry.name).second)
            throw ZipError(ZipErrorKind::DUPLICATE_NAME,
                           "the archive holds two entries named \"" + entry.name + "\"");
        left -= recordSize;
        entries.push_back(std::move(entry));
    }
    if (entries.size() != count)
        throw ZipError("corrupt ZIP archive (the end record counts " + std::to_string(count) +
                       " entries, the directory holds " + std::to_string(entries.size()) + ")");
    checkLayout(in, entries, directoryAt);
    in.clear();
    in.seekg(0);
    return entries;
}

bool isSymlink(const DirectoryEntry& entry) {
    // The external attributes hold the Unix mode in their upper half.
    return ((entry.externalAttributes >> 16) & 0170000u) == 0120000u;
}

std::string lowerAscii(std::string_view text) {
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

/// What the inflation of a stored or deflated entry checks its data against.
struct PackedData {
    std::string_view name;
    std::uint16_t method = 0;
    std::uint64_t size = 0; ///< declared inflated size
    std::uint32_t crc = 0;  ///< of the central directory's record
    std::uint32_t localCrc = 0;
    std::uint64_t entryLimit = 0;
    const ZipLimits& limits;
};

/// Inflates (or for a stored entry hands on) an entry's data, which `fill` gives in pieces of at
/// most the size it is asked for (an empty piece: the data ends), and hands the bytes to `sink`
/// with the per-entry checks of every read: the entry's limit, its declared size, the ratio of
/// the bytes inflated to the compressed bytes consumed so far; `charge` counts the bytes
/// against the archive's total. The size and the CRC of both records are checked at the end.
template <class Fill, class Charge, class Sink>
void inflateData(const PackedData& entry, std::uint64_t left, Fill&& fill, Charge&& charge,
                 Sink& sink, char* output) {
    const auto fail = [&](const std::string& what, ZipErrorKind kind = ZipErrorKind::DAMAGED) {
        return ZipError(kind, "the entry \"" + std::string(entry.name) + "\" " + what);
    };
    const bool deflated = entry.method == 8;
    z_stream z{};
    if (deflated && inflateInit2(&z, -MAX_WBITS) != Z_OK)
        throw fail("cannot be read");
    const std::unique_ptr<z_stream, int (*)(z_stream*)> ending(deflated ? &z : nullptr, inflateEnd);
    std::uint64_t fed = 0; // compressed bytes read
    std::uint64_t count = 0;
    uLong crc = crc32(0, nullptr, 0);
    const ZipLimits& limits = entry.limits;
    const auto deliver = [&](const char* data, std::size_t size, std::uint64_t consumed) {
        count += size;
        if (count > entry.entryLimit)
            throw fail("is larger than allowed");
        if (count > entry.size)
            throw fail("is larger than its header says", ZipErrorKind::DATA_MISMATCH);
        charge(size);
        // Compressed bytes consumed so far, not the entry's whole compressed size: a bomb is
        // stopped as soon as it inflates too much for what it has read.
        if (count > limits.ratioFloorBytes &&
            count / std::max<std::uint64_t>(consumed, 1) >= limits.maxRatio)
            throw fail("inflates too much for its size");
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data), static_cast<uInt>(size));
        sink(data, size);
    };
    bool finished = !deflated && left == 0; // an empty stored entry has no data at all
    while (!finished) {
        if (left == 0)
            throw fail("is corrupt: its data ends early", ZipErrorKind::DATA_MISMATCH);
        const std::string_view input =
            fill(static_cast<std::size_t>(std::min<std::uint64_t>(left, CHUNK)));
        const std::size_t got = input.size();
        if (got == 0)
            throw fail("is corrupt: its data ends early", ZipErrorKind::DATA_MISMATCH);
        left -= got;
        fed += got;
        if (!deflated) {
            deliver(input.data(), got, fed);
            finished = left == 0;
            continue;
        }
        z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(input.data()));
        z.avail_in = static_cast<uInt>(got);
        do {
            z.next_out = reinterpret_cast<Bytef*>(output);
            z.avail_out = static_cast<uInt>(CHUNK);
            const int rc = ::inflate(&z, Z_NO_FLUSH);
            if (rc != Z_OK && rc != Z_STREAM_END && rc != Z_BUF_ERROR)
                throw fail(std::string("is corrupt: ") + (z.msg ? z.msg : "invalid data"));
            const std::size_t produced = CHUNK - z.avail_out;
            if (produced > 0)
                deliver(output, produced, fed - z.avail_in);
            finished = rc == Z_STREAM_END;
            if (rc == Z_BUF_ERROR && produced == 0)
                break; // needs more input
        } while (!finished && (z.avail_in > 0 || z.avail_out == 0));
    }
    // Both records must agree with the data, as the library checks the local one.
    if (count != entry.size || crc != entry.crc || crc != entry.localCrc)
        throw fail("is corrupt: its size or checksum differs from its header",
                   ZipErrorKind::DATA_MISMATCH);
}

} // namespace

struct ZipEntryReader::Impl {
    struct Usable {
        const Poco::Zip::ZipLocalFileHeader* header = nullptr;
        std::uint64_t size = 0; ///< declared inflated size
        const DirectoryEntry* record = nullptr;
    };

    ZipLimits limits;
    std::unique_ptr<std::istream> source;
    std::unique_ptr<CountingStreamBuf> counting;
    std::unique_ptr<std::istream> stream;
    std::unique_ptr<Poco::Zip::ZipArchive> archive;
    std::map<std::string, Usable, std::less<>> usable;
    /// Lower-case name → the first usable entry of that name in the archive's spelling.
    std::map<std::string, std::string, std::less<>> lowerNames;
    std::vector<DirectoryEntry> directory;
    std::unique_ptr<char[]> buffers; // the compressed and inflated chunks of `readData`
    std::uint64_t inflated = 0;

    void open(std::unique_ptr<std::istream> in) {
        source = std::move(in);
        counting = std::make_unique<CountingStreamBuf>(source->rdbuf());
        stream = std::make_unique<std::istream>(counting.get());
        directory = readDirectory(*stream, limits);
        try {
            archive = std::make_unique<Poco::Zip::ZipArchive>(*stream);
        } catch (const Poco::Exception& e) {
            throw ZipError("corrupt ZIP archive: " + e.displayText());
        } catch (const std::bad_alloc&) {
            throw; // the reader's memory, not the archive's damage
        } catch (const std::exception& e) {
            throw ZipError(std::string("corrupt ZIP archive: ") + e.what());
        }
        // The library lists its headers in name order: the records, sorted the same way, are
        // matched to them in one walk, and the usable entries come in the order they are kept.
        static_assert(std::is_same_v<Poco::Zip::ZipArchive::FileHeaders,
                                     std::map<std::string, Poco::Zip::ZipLocalFileHeader>>);
        std::vector<const DirectoryEntry*> records;
        records.reserve(directory.size());
        for (const DirectoryEntry& entry : directory)
            records.push_back(&entry);
        std::sort(
            records.begin(), records.end(),
            [](const DirectoryEntry* a, const DirectoryEntry* b) { return a->name < b->name; });
        auto record = records.begin();
        for (auto it = archive->headerBegin(); it != archive->headerEnd(); ++it) {
            const auto& header = it->second;
            while (record != records.end() && (*record)->name < it->first)
                ++record;
            if (!header.isFile() || header.isEncrypted() || !isSafeName(it->first))
                continue;
            if (record == records.end() || (*record)->name != it->first || isSymlink(**record) ||
                ((*record)->flags & 0x1) != 0 || (*record)->name.back() == '/')
                continue;
            usable.emplace_hint(usable.end(), it->first, Usable{&header, (*record)->size, *record});
        }
        for (const auto& [name, entry] : usable)
            lowerNames.try_emplace(lowerAscii(name), name);
        stream->clear();
    }

    template <class Sink> void inflate(std::string_view name, bool mainEntry, Sink&& sink) {
        const auto found = usable.find(name);
        if (found == usable.end())
            throw ZipError("the archive has no entry \"" + std::string(name) + "\"");
        const auto& header = *found->second.header;
        const std::uint64_t declared = found->second.size;
        const std::uint64_t entryLimit =
            mainEntry ? limits.maxMainEntryBytes : limits.maxEntryBytes;
        if (declared > entryLimit)
            throw ZipError("the entry \"" + std::string(name) + "\" is larger than allowed");
        const DirectoryEntry& record = *found->second.record;
        if (record.method == 0 || record.method == 8) {
            readData(name, header, record, entryLimit, sink);
            return;
        }
        std::uint64_t count = 0;
        try {
            stream->clear();
            Poco::Zip::ZipInputStream in(*stream, header, true);
            in.exceptions(std::ios::badbit);
            const std::uint64_t consumedBefore = counting->consumed();
            std::array<char, CHUNK> buffer; // each read fills what it hands on: left unset
            while (in) {
                in.read(buffer.data(), buffer.size());
                const auto got = static_cast<std::uint64_t>(in.gcount());
                if (got == 0)
                    break;
                count += got;
                inflated += got;
                if (count > entryLimit)
                    throw ZipError("the entry \"" + std::string(name) +
                                   "\" is larger than allowed");
                if (count > declared)
                    throw ZipError(ZipErrorKind::DATA_MISMATCH,
                                   "the entry \"" + std::string(name) +
                                       "\" is larger than its header says");
                if (inflated > limits.maxTotalBytes)
                    throw ZipError("the archive's entries are larger than allowed together");
                // Compressed bytes consumed so far, not the entry's whole compressed size: a
                // bomb is stopped as soon as it inflates too much for what it has read.
                const std::uint64_t consumed =
                    std::max<std::uint64_t>(counting->consumed() - consumedBefore, 1);
                if (count > limits.ratioFloorBytes && count / consumed >= limits.maxRatio)
                    throw ZipError("the entry \"" + std::string(name) +
                                   "\" inflates too much for its size");
                sink(buffer.data(), static_cast<std::size_t>(got));
            }
            if (in.bad())
                throw ZipError("the entry \"" + std::string(name) + "\" cannot be read");
        } catch (const ZipError&) {
            throw;
        } catch (const std::bad_alloc&) {
            throw;
        } catch (const Poco::Exception& e) {
            throw ZipError("the entry \"" + std::string(name) +
                           "\" is corrupt: " + e.displayText());
        } catch (const std::exception& e) {
            throw ZipError("the entry \"" + std::string(name) + "\" is corrupt: " + e.what());
        }
        stream->clear();
    }

    /// Stored and deflated entries: their data is read from where the library found it, in
    /// large chunks, and inflated by zlib, with the checks of `inflate` (the library's streams
    /// hand bytes on a kilobyte at a time through several layers, which cost more than the
    /// inflation itself). The size and the CRC of both records are checked at the end.
    template <class Sink>
    void readData(std::string_view name, const Poco::Zip::ZipLocalFileHeader& header,
                  const DirectoryEntry& record, std::uint64_t entryLimit, Sink& sink) {
        if (!buffers)
            buffers = std::make_unique<char[]>(2 * CHUNK);
        char* const input = buffers.get();
        stream->clear();
        stream->seekg(header.getDataStartPos());
        if (!*stream)
            throw ZipError("the entry \"" + std::string(name) + "\" cannot be read");
        const PackedData data{name,       record.method, record.size, record.crc, header.getCRC(),
                              entryLimit, limits};
        std::uint64_t left = record.compressedSize; // compressed bytes not read yet
        inflateData(
            data, left,
            [&](std::size_t most) {
                stream->read(input, static_cast<std::streamsize>(most));
                return std::string_view(input, static_cast<std::size_t>(stream->gcount()));
            },
            [&](std::size_t size) {
                inflated += size;
                if (inflated > limits.maxTotalBytes)
                    throw ZipError("the archive's entries are larger than allowed together");
            },
            sink, buffers.get() + CHUNK);
        stream->clear();
    }
};

ZipEntryReader::ZipEntryReader(const std::filesystem::path& path, ZipLimits limits)
    : impl_(std::make_unique<Impl>()) {
    impl_->limits = limits;
    auto file = std::make_unique<std::ifstream>(path, std::ios::binary);
    if (!*file)
        throw ZipError("the archive cannot be opened");
    impl_->open(std::move(file));
}

ZipEntryReader::ZipEntryReader(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

ZipEntryReader ZipEntryReader::fromBytes(std::string bytes, ZipLimits limits) {
    auto impl = std::make_unique<Impl>();
    impl->limits = limits;
    impl->open(std::make_unique<std::istringstream>(std::move(bytes), std::ios::binary));
    return ZipEntryReader(std::move(impl));
}

ZipEntryReader::~ZipEntryReader() = default;
ZipEntryReader::ZipEntryReader(ZipEntryReader&&) noexcept = default;
ZipEntryReader& ZipEntryReader::operator=(ZipEntryReader&&) noexcept = default;

std::vector<std::string> ZipEntryReader::names() const {
    std::vector<std::string> result;
    result.reserve(impl_->usable.size());
    for (const auto& entry : impl_->usable)
        result.push_back(entry.first);
    return result;
}

bool ZipEntryReader::contains(std::string_view name) const {
    return impl_->usable.find(name) != impl_->usable.end();
}

std::optional<std::string> ZipEntryReader::findIgnoringCase(std::string_view name) const {
    if (contains(name))
        return std::string(name);
    const auto found = impl_->lowerNames.find(lowerAscii(name));
    if (found == impl_->lowerNames.end())
        return std::nullopt;
    return found->second;
}

std::optional<std::uint64_t> ZipEntryReader::declaredSize(std::string_view name) const {
    const auto found = impl_->usable.find(name);
    if (found == impl_->usable.end())
        return std::nullopt;
    return found->second.size;
}

std::string ZipEntryReader::read(std::string_view name, bool mainEntry) {
    std::string result;
    if (const auto size = declaredSize(name))
        result.reserve(static_cast<std::size_t>(std::min(
            *size, mainEntry ? impl_->limits.maxMainEntryBytes : impl_->limits.maxEntryBytes)));
    impl_->inflate(name, mainEntry,
                   [&result](const char* data, std::size_t size) { result.append(data, size); });
    return result;
}

ZipPackedEntry ZipEntryReader::readPacked(std::string_view name, bool mainEntry) {
    const auto found = impl_->usable.find(name);
    if (found == impl_->usable.end())
        throw ZipError("the archive has no entry \"" + std::string(name) + "\"");
    const ZipLimits& limits = impl_->limits;
    ZipPackedEntry packed;
    packed.name = std::string(name);
    packed.limits = limits;
    packed.entryLimit = mainEntry ? limits.maxMainEntryBytes : limits.maxEntryBytes;
    const DirectoryEntry& record = *found->second.record;
    const auto& header = *found->second.header;
    packed.size = found->second.size;
    if (packed.size > packed.entryLimit)
        throw ZipError("the entry \"" + std::string(name) + "\" is larger than allowed");
    // Deflate's own worst case is a few bytes per 16 KiB block: data much larger than that is
    // not taken into memory whole, it is read as it inflates.
    const bool plausible = record.compressedSize <= packed.size + packed.size / 8 + CHUNK;
    if ((record.method == 0 || record.method == 8) && plausible) {
        if (impl_->inflated + packed.size > limits.maxTotalBytes)
            throw ZipError("the archive's entries are larger than allowed together");
        packed.data.resize(static_cast<std::size_t>(record.compressedSize));
        auto& stream = *impl_->stream;
        stream.clear();
        stream.seekg(header.getDataStartPos());
        stream.read(packed.data.data(), static_cast<std::streamsize>(packed.data.size()));
        const bool whole =
            stream && static_cast<std::uint64_t>(stream.gcount()) == record.compressedSize;
        stream.clear();
        if (whole) {
            impl_->inflated += packed.size;
            packed.method = record.method;
            packed.crc = record.crc;
            packed.localCrc = header.getCRC();
            return packed;
        }
    }
    // Read as it inflates, where its data ends before the records say or is of another kind.
    packed.data = read(name, mainEntry);
    packed.ready = true;
    return packed;
}

namespace {

/// Inflates a packed entry with every check of a read, handing its bytes to `sink`; a stored
/// entry is only checked when `checkOnly` (its bytes are the entry's own).
template <typename Sink>
void inflatePacked(const ZipPackedEntry& entry, Sink&& sink, bool checkOnly) {
    const PackedData data{entry.name,     entry.method,     entry.size,  entry.crc,
                          entry.localCrc, entry.entryLimit, entry.limits};
    std::size_t at = 0;
    const auto fill = [&](std::size_t most) {
        const auto piece = std::string_view(entry.data).substr(at, most);
        at += piece.size();
        return piece;
    };
    const auto charged = [](std::size_t) {}; // counted when the entry was read
    if (checkOnly) {
        inflateData(data, entry.data.size(), fill, charged, sink, nullptr);
        return;
    }
    const auto output = std::make_unique<char[]>(CHUNK);
    inflateData(data, entry.data.size(), fill, charged, sink, output.get());
}

} // namespace

std::string ZipEntryReader::inflate(ZipPackedEntry entry) {
    if (entry.ready)
        return std::move(entry.data);
    if (entry.method == 0) {
        // Stored: the data is the entry; only checked.
        inflatePacked(
            entry, [](const char*, std::size_t) {}, true);
        return std::move(entry.data);
    }
    std::string result;
    result.reserve(static_cast<std::size_t>(std::min(entry.size, entry.entryLimit)));
    inflatePacked(
        entry, [&result](const char* bytes, std::size_t size) { result.append(bytes, size); },
        false);
    return result;
}

void ZipEntryReader::inflate(const ZipPackedEntry& entry,
                             const std::function<void(const char*, std::size_t)>& sink) {
    if (entry.ready) {
        sink(entry.data.data(), entry.data.size());
        return;
    }
    inflatePacked(entry, sink, false);
}

void ZipEntryReader::extractTo(std::string_view name, const std::filesystem::path& target,
                               bool mainEntry) {
    try {
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (!out)
            throw ZipError("cannot write " + target.string());
        impl_->inflate(name, mainEntry, [&out](const char* data, std::size_t size) {
            out.write(data, static_cast<std::streamsize>(size));
        });
        out.close();
        if (!out)
            throw ZipError("cannot write " + target.string());
    } catch (...) {
        std::error_code ignored;
        std::filesystem::remove(target, ignored);
        throw;
    }
}

std::uint64_t ZipEntryReader::inflatedBytes() const {
    return impl_->inflated;
}

bool ZipEntryReader::isSafeName(std::string_view name) {
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.find('\0') != std::string_view::npos)
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false;
    std::size_t start = 0;
    while (start <= name.size()) {
        const std::size_t end = name.find_first_of("/\\", start);
        const auto segment = name.substr(
            start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (segment == "..")
            return false;
        if (end == std::string_view::npos)
            break;
        start = end + 1;
    }
    return true;
}
