// Deflate pieces joined into one entry: inflated independently they give exactly the bytes
// joined, with the right checksum and size, and ZIP entries written from them read back.
#include "files/ZipDeflate.h"

#include "files/ZipEntryReader.h"

#include <Poco/DateTime.h>
#include <Poco/Path.h>
#include <Poco/Zip/Compress.h>
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Inflates a raw deflate stream with zlib; fails the test on a stream that does not end.
std::string inflateRaw(const std::string& data) {
    z_stream z{};
    EXPECT_EQ(inflateInit2(&z, -MAX_WBITS), Z_OK);
    std::string out;
    char buffer[65536];
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
    z.avail_in = static_cast<uInt>(data.size());
    int rc = Z_OK;
    while (rc == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buffer);
        z.avail_out = sizeof buffer;
        rc = inflate(&z, Z_NO_FLUSH);
        out.append(buffer, sizeof buffer - z.avail_out);
        if (rc == Z_BUF_ERROR && z.avail_in == 0)
            break;
    }
    EXPECT_EQ(rc, Z_STREAM_END) << "the stream ends with its final block";
    EXPECT_EQ(z.avail_in, 0u) << "nothing after the final block";
    inflateEnd(&z);
    return out;
}

std::uint32_t crcOf(const std::string& bytes) {
    return static_cast<std::uint32_t>(
        crc32_z(0, reinterpret_cast<const Bytef*>(bytes.data()), bytes.size()));
}

// Text that compresses well and has repeats far apart, so back-references cross chunk borders.
std::string words(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string text;
    while (text.size() < size)
        text += "word" + std::to_string(random() % 5000) + (random() % 9 == 0 ? "\n" : " ");
    text.resize(size);
    return text;
}

std::string noise(std::size_t size, unsigned seed) {
    std::mt19937 random(seed);
    std::string bytes(size, '\0');
    for (char& c : bytes)
        c = static_cast<char>(random());
    return bytes;
}

std::string deflateInOneGo(const std::string& bytes) {
    z_stream z{};
    deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY);
    std::string out(deflateBound(&z, static_cast<uLong>(bytes.size())), '\0');
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
    z.avail_in = static_cast<uInt>(bytes.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
    out.resize(z.total_out);
    deflateEnd(&z);
    return out;
}

TEST(ZipDeflate, JoinedPiecesInflateToTheJoinedBytes) {
    const DeflatePiece shared = deflatePiece(noise(200000, 1));
    const std::string sharedBytes = noise(200000, 1);
    const std::string large = words(2'300'000, 2);
    struct Case {
        const char* name;
        std::vector<std::string> parts; // "=" stands for the shared piece
        bool chained;                   // each part with the bytes before as its dictionary
    };
    const Case cases[] = {
        {"no bytes at all", {}, false},
        {"one empty part", {""}, false},
        {"one small part", {"hello"}, false},
        {"shared piece alone", {"="}, false},
        {"shared piece first and last", {"=", "between", "="}, false},
        {"shared piece between variable parts", {"head", "=", "", "=", "tail"}, true},
        {"noise chained", {noise(70000, 3), noise(5, 4), noise(100000, 5)}, true},
        {"large text in chunks",
         {large.substr(0, 1 << 20), large.substr(1 << 20, 1 << 20), large.substr(2 << 20)},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DeflateJoin join;
        std::string expected;
        for (const std::string& part : c.parts) {
            if (part == "=") {
                join.append(shared);
                expected += sharedBytes;
            } else {
                join.appendBytes(part, c.chained ? std::string_view(expected) : std::string_view());
                expected += part;
            }
        }
        const DeflatePiece entry = std::move(join).finish();
        EXPECT_EQ(inflateRaw(entry.data), expected);
        EXPECT_EQ(entry.crc, crcOf(expected));
        EXPECT_EQ(entry.size, expected.size());
    }

    // Chunks with their dictionaries deflate almost as tightly as the whole in one go.
    DeflateJoin chunks;
    for (std::size_t at = 0; at < large.size(); at += 1 << 20)
        chunks.append(deflatePiece(std::string_view(large).substr(at, 1 << 20),
                                   std::string_view(large).substr(0, at)));
    const DeflatePiece chunked = std::move(chunks).finish();
    const std::size_t whole = deflateInOneGo(large).size();
    EXPECT_LE(chunked.data.size(), whole + whole / 200) << "at most 0.5 % larger";
    EXPECT_EQ(inflateRaw(chunked.data), large);
}

// The reader gives back exactly the joined bytes whatever the size of its reads, 0 after the
// end; a stream cut short or spoilt raises instead of ending quietly.
TEST(ZipDeflate, InflateReaderGivesBackTheBytesAndRefusesBrokenStreams) {
    const std::string large = words(1'500'000, 7);
    DeflateJoin join;
    join.appendBytes(std::string_view(large).substr(0, 1 << 20));
    join.appendBytes(std::string_view(large).substr(1 << 20),
                     std::string_view(large).substr(0, 1 << 20));
    const DeflatePiece entry = std::move(join).finish();
    const auto readAll = [](const std::string& data, std::size_t size) {
        InflateReader reader(data);
        std::string out;
        std::vector<char> buffer(size);
        for (std::size_t n; (n = reader.read(buffer.data(), size)) > 0;)
            out.append(buffer.data(), n);
        EXPECT_EQ(reader.read(buffer.data(), size), 0u) << "still 0 after the end";
        return out;
    };
    for (std::size_t size : {std::size_t{4099}, std::size_t{1} << 21})
        EXPECT_EQ(readAll(entry.data, size), large) << size;
    const std::string small = words(5000, 8);
    EXPECT_EQ(readAll(deflatePiece(small).data + DeflateJoin().finish().data, 1), small)
        << "one byte at a time";
    EXPECT_EQ(readAll(DeflateJoin().finish().data, 16), "") << "an empty entry";

    const std::string cut = entry.data.substr(0, entry.data.size() / 2);
    EXPECT_THROW(readAll(cut, 65536), std::runtime_error);
    std::string spoilt = entry.data;
    for (std::size_t at = 100; at < 400; ++at)
        spoilt[at] = static_cast<char>(0xFF);
    EXPECT_THROW(readAll(spoilt, 65536), std::runtime_error);
}

// A stream handed over in pieces, cut anywhere (as the pieces of an entry come from its
// compressing workers), reads back the same as in one; pieces that stop before the final block
// raise. Joined pieces the last of which ends the stream are the entry as they are.
TEST(ZipDeflate, InflateReaderTakesTheStreamInPieces) {
    const std::string large = words(400'000, 9);
    DeflateJoin pieces;
    pieces.append(deflatePiece(std::string_view(large).substr(0, 100'000)));
    pieces.append(deflatePiece(std::string_view(large).substr(100'000),
                               std::string_view(large).substr(0, 100'000)));
    pieces.append(DeflateJoin().finish());
    const DeflatePiece entry = std::move(pieces).release();
    EXPECT_EQ(inflateRaw(entry.data), large);
    EXPECT_EQ(entry.size, large.size());

    const auto readInPieces = [&](std::size_t cut, std::size_t leaveOff) {
        std::size_t at = 0;
        const std::size_t end = entry.data.size() - leaveOff;
        InflateReader reader([&] {
            const std::string_view piece =
                std::string_view(entry.data).substr(at, std::min(cut, end - std::min(end, at)));
            at += piece.size();
            return piece;
        });
        std::string out;
        std::vector<char> buffer(65536);
        for (std::size_t n; (n = reader.read(buffer.data(), buffer.size())) > 0;)
            out.append(buffer.data(), n);
        return out;
    };
    for (std::size_t cut : {std::size_t{1}, std::size_t{7}, std::size_t{4096}, entry.data.size()})
        EXPECT_EQ(readInPieces(cut, 0), large) << cut;
    EXPECT_THROW(readInPieces(4096, 2), std::runtime_error) << "without the final block";
    EXPECT_THROW(readInPieces(4096, entry.data.size() / 2), std::runtime_error) << "cut short";
}

// An entry in runs that refers to a shared piece is the stream the join copies it into, and
// the archive written from it is the same to the byte (its runs read across, whatever their
// sizes, including a run shorter than the ZIP writer's chunk and an empty text).
TEST(ZipDeflate, EntryInRunsIsTheJoinedEntryWithoutCopyingSharedPieces) {
    const std::string text = words(200'000, 11);
    const DeflatePiece shared = deflatePiece(std::string_view(text).substr(5000, 150'000));
    const auto inRuns = [&](std::size_t head, bool withShared) {
        DeflateJoin join;
        DeflateRuns runs;
        join.appendBytes(std::string_view(text).substr(0, head));
        runs.appendBytes(std::string_view(text).substr(0, head));
        if (withShared) {
            join.append(shared);
            runs.appendShared(shared);
            join.appendBytes(std::string_view(text).substr(155'000));
            runs.appendBytes(std::string_view(text).substr(155'000));
        }
        runs.finish();
        return std::make_pair(std::move(join).finish(), std::move(runs));
    };
    const Poco::DateTime time(2024, 5, 6, 7, 8, 9);
    for (const auto& [head, withShared] :
         {std::pair{std::size_t{5000}, true}, std::pair{std::size_t{3}, false},
          std::pair{std::size_t{0}, false}}) {
        const auto [joined, runs] = inRuns(head, withShared);
        std::string concatenated;
        for (const std::string_view run : runs.runs())
            concatenated += run;
        EXPECT_EQ(concatenated, joined.data) << head;
        EXPECT_EQ(runs.compressedSize(), joined.data.size());
        EXPECT_EQ(runs.crc(), joined.crc);
        EXPECT_EQ(runs.size(), joined.size);
        if (withShared) {
            const bool refers =
                std::any_of(runs.runs().begin(), runs.runs().end(),
                            [&](std::string_view run) { return run.data() == shared.data.data(); });
            EXPECT_TRUE(refers) << "the shared piece is referred to, not copied";
        }
        const auto archive = [&](const auto& entry) {
            std::ostringstream out(std::ios::binary | std::ios::out);
            Poco::Zip::Compress zip(out, true);
            addDeflatedEntry(zip, "a/first.txt", entry, time);
            addDeflatedEntry(zip, "a/second.txt", entry, time);
            zip.close();
            return out.str();
        };
        EXPECT_TRUE(archive(runs) == archive(joined)) << head;
    }
}

// Bytes stored as they are between deflated runs and shared pieces, in blocks at most 65,535
// long (lengths at and around that limit, a single byte, none): zlib inflates the entry to
// exactly the bytes in order, the checksum and sizes are those of the bytes, and stored bytes
// cost only their blocks' five header bytes each.
TEST(ZipDeflate, StoredRunsJoinDeflatedRunsAndSharedPieces) {
    const std::string text = words(120'000, 13);
    const DeflatePiece shared = deflatePiece(std::string_view(text).substr(0, 40'000));
    struct Case {
        std::size_t stored;
        bool textBefore;
        bool sharedAfter;
    };
    for (const Case& c : {Case{0, true, true}, Case{1, true, false}, Case{65'535, false, true},
                          Case{65'536, true, true}, Case{3 * 65'535 + 7, false, false},
                          Case{200'000, true, true}}) {
        SCOPED_TRACE(c.stored);
        const std::string stored = noise(c.stored, static_cast<unsigned>(c.stored) + 1);
        std::string expected;
        DeflateRuns runs;
        if (c.textBefore) {
            runs.appendBytes(std::string_view(text).substr(40'000, 30'000));
            expected += text.substr(40'000, 30'000);
        }
        runs.appendStored(stored);
        expected += stored;
        // Deflated bytes right after the stored ones, repeating what came before them: they
        // may not refer back across the stored run.
        runs.appendBytes(std::string_view(text).substr(40'000, 10'000));
        expected += text.substr(40'000, 10'000);
        if (c.sharedAfter) {
            runs.appendShared(shared);
            expected += text.substr(0, 40'000);
            runs.appendStored(stored);
            expected += stored;
        }
        runs.finish();
        std::string stream;
        for (const std::string_view run : runs.runs())
            stream += run;
        EXPECT_EQ(stream.size(), runs.compressedSize());
        EXPECT_TRUE(inflateRaw(stream) == expected);
        EXPECT_EQ(runs.crc(), crcOf(expected));
        EXPECT_EQ(runs.size(), expected.size());
        const std::size_t storedRuns = c.stored == 0 ? 0 : c.sharedAfter ? 2 : 1;
        ASSERT_EQ(runs.runs().size(),
                  (c.textBefore ? 1u : 0u) + storedRuns + 1 + (c.sharedAfter ? 1u : 0u) + 1)
            << "no run for no bytes";
        if (c.stored > 0) {
            const std::size_t blocks = (c.stored + 65'534) / 65'535;
            EXPECT_EQ(runs.runs()[c.textBefore ? 1 : 0].size(), c.stored + 5 * blocks);
        }
    }
}

TEST(ZipDeflate, EntriesWrittenFromPiecesReadBackAndCarryTheirChecksum) {
    const std::string text = words(300000, 7);
    DeflateJoin join;
    join.appendBytes(std::string_view(text).substr(0, 1000));
    join.append(
        deflatePiece(std::string_view(text).substr(1000), std::string_view(text).substr(0, 1000)));
    const DeflatePiece entry = std::move(join).finish();
    DeflatePiece damaged = entry;
    damaged.crc ^= 1;

    std::ostringstream out(std::ios::binary | std::ios::out);
    {
        Poco::Zip::Compress zip(out, true);
        const Poco::DateTime now;
        addDeflatedEntry(zip, "a/text.txt", entry, now);
        std::istringstream plain("plain");
        zip.addFile(plain, now, Poco::Path("b.txt", Poco::Path::PATH_UNIX));
        addDeflatedEntry(zip, "empty.txt", DeflateJoin().finish(), now);
        addDeflatedEntry(zip, "damaged.txt", damaged, now);
        zip.close();
    }
    ZipEntryReader reader = ZipEntryReader::fromBytes(std::move(out).str());
    EXPECT_EQ(reader.read("a/text.txt"), text);
    EXPECT_EQ(reader.read("b.txt"), "plain");
    EXPECT_EQ(reader.read("empty.txt"), "");
    EXPECT_THROW(reader.read("damaged.txt"), ZipError) << "the checksum given is the one checked";
}

} // namespace
