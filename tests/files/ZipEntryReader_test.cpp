// The archive reader against archives written by python3's zipfile: names that would leave a
// folder, links, encrypted entries, archives inflating past the limits, corrupt archives.
#include "files/ZipEntryReader.h"

#include "common/test_env.h"

#include <cstdlib>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

// Writes an archive from the JSON entry list of make_zip.py.
fs::path makeZip(const katest::TempDir& dir, const std::string& name, const std::string& layout) {
    const fs::path json = dir / (name + ".json");
    const fs::path out = dir / name;
    katest::writeFile(json, layout);
    const std::string cmd = "/usr/bin/python3 '" + KA_TEST_SOURCE_DIR + "/make_zip.py' '" +
                            out.string() + "' '" + json.string() + "'";
    if (std::system(cmd.c_str()) != 0)
        ADD_FAILURE() << "cannot write the archive: " << cmd;
    return out;
}

std::size_t filesBelow(const fs::path& dir) {
    std::size_t count = 0;
    for (auto it = fs::recursive_directory_iterator(dir); it != fs::recursive_directory_iterator();
         ++it)
        ++count;
    return count;
}

TEST(ZipEntryReaderTest, ReadsDeflatedAndStoredEntriesByName) {
    katest::TempDir dir;
    const auto zip = makeZip(dir, "a.zip",
                             R"([{"name":"project.qde","text":"<Project/>"},
                                 {"name":"Sources/Ab.TXT","text":"h\u00e9llo","stored":true},
                                 {"name":"sources/","text":""}])");
    ZipEntryReader reader(zip);
    EXPECT_EQ((std::vector<std::string>{"Sources/Ab.TXT", "project.qde"}), reader.names());
    EXPECT_EQ("<Project/>", reader.read("project.qde", true));
    EXPECT_EQ("h\xc3\xa9llo", reader.read("Sources/Ab.TXT"));
    EXPECT_EQ(std::optional<std::string>("Sources/Ab.TXT"),
              reader.findIgnoringCase("sources/ab.txt"));
    EXPECT_EQ(std::nullopt, reader.findIgnoringCase("sources/ab.tx"));
    EXPECT_FALSE(reader.contains("sources/ab.txt"));
    EXPECT_THROW(reader.read("missing.txt"), ZipError);
    EXPECT_EQ(10u + 6u, reader.inflatedBytes());

    // The same archive from memory.
    auto fromMemory = ZipEntryReader::fromBytes(katest::readFile(zip));
    EXPECT_EQ("h\xc3\xa9llo", fromMemory.read("Sources/Ab.TXT"));
}

// An entry read packed on one thread and inflated on others gives what `read` gives, and
// its checksums are checked where it is inflated.
TEST(ZipEntryReaderTest, PackedEntriesInflateOnOtherThreadsAsRead) {
    katest::TempDir dir;
    const auto zip = makeZip(dir, "p.zip",
                             R"([{"name":"deflated.bin","random":300000},
                                 {"name":"zeros.bin","zeros":700000},
                                 {"name":"stored.bin","random":70000,"stored":true},
                                 {"name":"empty.txt","text":""},
                                 {"name":"empty-stored.txt","text":"","stored":true},
                                 {"name":"bad.bin","random":5000,"bad_crc":true},
                                 {"name":"stored-bad.bin","random":5000,"stored":true,
                                  "bad_crc":true}])");
    ZipEntryReader direct(zip);
    ZipEntryReader packing(zip);
    // An empty stored entry has no data at all: it is empty, not cut short.
    EXPECT_EQ("", direct.read("empty-stored.txt"));
    for (const char* name :
         {"deflated.bin", "zeros.bin", "stored.bin", "empty.txt", "empty-stored.txt"}) {
        const std::string expected = direct.read(name);
        auto packed = packing.readPacked(name);
        std::string inflated;
        std::thread([&] { inflated = ZipEntryReader::inflate(std::move(packed)); }).join();
        EXPECT_EQ(expected, inflated) << name;
    }
    EXPECT_EQ(direct.inflatedBytes(), packing.inflatedBytes());
    for (const char* name : {"bad.bin", "stored-bad.bin"}) {
        EXPECT_THROW(direct.read(name), ZipError) << name;
        auto packed = packing.readPacked(name);
        EXPECT_THROW(ZipEntryReader::inflate(std::move(packed)), ZipError) << name;
    }
    EXPECT_THROW(packing.readPacked("missing.bin"), ZipError);
}

// Many small entries lie within one buffer of the archive's file: read in any order, each is
// its own bytes (the reader seeks among bytes it holds instead of reading them again).
TEST(ZipEntryReaderTest, ManySmallEntriesReadInAnyOrder) {
    katest::TempDir dir;
    std::string layout = "[";
    for (int i = 0; i < 300; ++i)
        layout += std::string(i ? "," : "") + "{\"name\":\"e" + std::to_string(i) +
                  ".txt\",\"text\":\"entry " + std::to_string(i) + "\"" +
                  (i % 3 == 0 ? ",\"stored\":true" : "") + "}";
    layout += "]";
    const auto zip = makeZip(dir, "m.zip", layout);
    ZipEntryReader reader(zip);
    ASSERT_EQ(300u, reader.names().size());
    for (int i = 299; i >= 0; i -= 7) {
        EXPECT_EQ("entry " + std::to_string(i), reader.read("e" + std::to_string(i) + ".txt"));
        const int other = (i * 37) % 300;
        EXPECT_EQ("entry " + std::to_string(other),
                  ZipEntryReader::inflate(reader.readPacked("e" + std::to_string(other) + ".txt")));
    }
}

TEST(ZipEntryReaderTest, ExtractsIntoTheNamedFileOnly) {
    katest::TempDir dir;
    const auto zip = makeZip(dir, "a.zip",
                             R"([{"name":"x/y.txt","text":"content"},
                                 {"name":"bad.txt","text":"hello","bad_crc":true}])");
    const fs::path work = dir / "work";
    fs::create_directory(work);
    ZipEntryReader reader(zip);
    reader.extractTo("x/y.txt", work / "1");
    EXPECT_EQ("content", katest::readFile(work / "1"));
    EXPECT_THROW(reader.extractTo("bad.txt", work / "2"), ZipError);
    EXPECT_FALSE(fs::exists(work / "2"));
    EXPECT_EQ(1u, filesBelow(work));
}

struct UnsafeCase {
    const char* label;
    const char* entry;
    const char* name;
};

class ZipEntryReaderUnsafeTest : public testing::TestWithParam<UnsafeCase> {};

// An unsafe entry is never usable; the archive either opens without it or is refused whole.
TEST_P(ZipEntryReaderUnsafeTest, NeverUsesTheEntry) {
    katest::TempDir dir;
    const auto zip =
        makeZip(dir, "u.zip",
                std::string("[{\"name\":\"ok.txt\",\"text\":\"fine\"},") + GetParam().entry + "]");
    const auto before = filesBelow(dir.path());
    try {
        ZipEntryReader reader(zip);
        EXPECT_EQ(std::vector<std::string>{"ok.txt"}, reader.names());
        EXPECT_FALSE(reader.contains(GetParam().name));
        EXPECT_EQ(std::nullopt, reader.findIgnoringCase(GetParam().name));
        EXPECT_THROW(reader.read(GetParam().name), ZipError);
        EXPECT_EQ("fine", reader.read("ok.txt"));
    } catch (const ZipError&) {
        // Refusing the whole archive is safe too.
    }
    EXPECT_EQ(before, filesBelow(dir.path()));
    EXPECT_FALSE(fs::exists("/tmp/ka-zip-test-escape"));
}

INSTANTIATE_TEST_SUITE_P(
    Entries, ZipEntryReaderUnsafeTest,
    testing::Values(UnsafeCase{"Parent", R"({"name":"../x","text":"evil"})", "../x"},
                    UnsafeCase{"NestedParent", R"({"name":"a/../../x","text":"evil"})",
                               "a/../../x"},
                    UnsafeCase{"Absolute", R"({"name":"/tmp/ka-zip-test-escape","text":"evil"})",
                               "/tmp/ka-zip-test-escape"},
                    UnsafeCase{"DriveLetter", R"({"name":"C:/x","text":"evil"})", "C:/x"},
                    UnsafeCase{"Backslashes", R"({"name":"..\\x","text":"evil"})", "..\\x"},
                    UnsafeCase{"Symlink", R"({"name":"link","symlink":"/etc/passwd"})", "link"},
                    UnsafeCase{"Encrypted", R"({"name":"secret.txt","text":"s","encrypted":true})",
                               "secret.txt"}),
    [](const testing::TestParamInfo<UnsafeCase>& info) { return std::string(info.param.label); });

TEST(ZipEntryReaderTest, SafeNames) {
    const std::pair<const char*, bool> cases[] = {
        {"project.qde", true}, {"Sources/a.txt", true}, {"a..b/c..", true}, {"...", true},
        {"", false},           {"..", false},           {"a/..", false},    {"../a", false},
        {"a\\..\\b", false},   {"/a", false},           {"\\a", false},     {"c:a", false},
    };
    for (const auto& [name, safe] : cases)
        EXPECT_EQ(safe, ZipEntryReader::isSafeName(name)) << name;
}

struct LimitCase {
    const char* label;
    const char* layout;
    ZipLimits limits;
    bool main;
    std::uint64_t maxInflated;
};

class ZipEntryReaderLimitTest : public testing::TestWithParam<LimitCase> {};

// Each archive inflates past one limit: the read fails at that limit, whatever the headers say.
TEST_P(ZipEntryReaderLimitTest, StopsAtTheLimit) {
    katest::TempDir dir;
    const auto zip = makeZip(dir, "l.zip", GetParam().layout);
    ZipEntryReader reader(zip, GetParam().limits);
    EXPECT_THROW(
        {
            for (const auto& name : reader.names())
                reader.read(name, GetParam().main);
        },
        ZipError);
    // Reading stopped within one chunk of the limit, whatever the headers claim.
    EXPECT_LE(reader.inflatedBytes(), GetParam().maxInflated + 64 * 1024);
}

// The same archives read packed and inflated elsewhere: refused at the same limits (a packed
// entry counts its declared size against the total when it is read).
TEST_P(ZipEntryReaderLimitTest, StopsAtTheLimitWhenInflatedApart) {
    katest::TempDir dir;
    const auto zip = makeZip(dir, "l.zip", GetParam().layout);
    ZipEntryReader reader(zip, GetParam().limits);
    EXPECT_THROW(
        {
            for (const auto& name : reader.names())
                ZipEntryReader::inflate(reader.readPacked(name, GetParam().main));
        },
        ZipError);
    EXPECT_LE(reader.inflatedBytes(), GetParam().limits.maxTotalBytes);
}

ZipLimits limits(std::uint64_t entry, std::uint64_t total, std::uint64_t ratio = 200) {
    ZipLimits l;
    l.maxEntryBytes = entry;
    l.maxMainEntryBytes = entry * 2;
    l.maxTotalBytes = total;
    l.maxRatio = ratio;
    return l;
}

INSTANTIATE_TEST_SUITE_P(
    Archives, ZipEntryReaderLimitTest,
    testing::Values(
        // 200 MiB of zeros (within the entry limit) deflate to about 200 KiB: the ratio counts
        // the compressed bytes consumed so far (the library reads at most some 32 KiB ahead)
        // and stops them within a few MiB, not at the end of the entry.
        LimitCase{"ZerosByRatio", R"([{"name":"z","zeros":209715200}])", ZipLimits{}, false,
                  8 * ZipLimits::MiB},
        // 300 MiB declared: refused before anything is inflated.
        LimitCase{"DeclaredPastTheEntryLimit", R"([{"name":"z","zeros":314572800}])", ZipLimits{},
                  false, 0},
        LimitCase{"EntrySize", R"([{"name":"r","random":300000,"stored":true}])",
                  limits(200000, 1 << 30), false, 200000},
        LimitCase{"MainEntrySize", R"([{"name":"r","random":500000,"stored":true}])",
                  limits(200000, 1 << 30), true, 400000},
        LimitCase{"Total",
                  R"([{"name":"a","random":150000,"stored":true},
                      {"name":"b","random":150000,"stored":true}])",
                  limits(200000, 250000), false, 250000},
        LimitCase{"Ratio", R"([{"name":"z","zeros":8388608}])", limits(1 << 30, 1u << 31, 50),
                  false, ZipLimits::MiB}),
    [](const testing::TestParamInfo<LimitCase>& info) { return std::string(info.param.label); });

TEST(ZipEntryReaderTest, RefusesTooManyEntries) {
    katest::TempDir dir;
    const auto many = makeZip(dir, "many.zip", R"({"count":100001})");
    EXPECT_THROW(ZipEntryReader{many}, ZipError);
    const auto enough = makeZip(dir, "enough.zip", R"({"count":1000})");
    EXPECT_EQ(1000u, ZipEntryReader(enough).names().size());
}

TEST(ZipEntryReaderTest, RefusesADirectoryLongerThanItsEndRecordSays) {
    katest::TempDir dir;
    // The end record claims one entry; the directory walks on to the limit and stops there.
    const auto lying = makeZip(dir, "lying.zip", R"({"count":200000,"declare":1})");
    try {
        ZipEntryReader reader(lying);
        ADD_FAILURE() << "opened";
    } catch (const ZipError& e) {
        EXPECT_EQ("the archive holds too many entries (more than 100000)", std::string(e.what()));
    }
    // Within the limit a wrong count is a corrupt archive, not a crash inside the library.
    const auto wrong = makeZip(dir, "wrong.zip", R"({"count":5,"declare":3})");
    EXPECT_THROW(ZipEntryReader{wrong}, ZipError);
}

TEST(ZipEntryReaderTest, RefusesTwoEntriesOfOneName) {
    katest::TempDir dir;
    const auto twice = makeZip(dir, "twice.zip",
                               R"([{"name":"sources/a.txt","text":"one"},
                                   {"name":"sources/a.txt","text":"two"}])");
    try {
        ZipEntryReader reader(twice);
        ADD_FAILURE() << "opened";
    } catch (const ZipError& e) {
        EXPECT_EQ("the archive holds two entries named \"sources/a.txt\"", std::string(e.what()));
    }
}

TEST(ZipEntryReaderTest, CaseInsensitiveLookUpPrefersTheExactName) {
    katest::TempDir dir;
    const auto zip = makeZip(dir, "c.zip",
                             R"([{"name":"Sources/A.txt","text":"upper"},
                                 {"name":"sources/a.txt","text":"lower"}])");
    ZipEntryReader reader(zip);
    EXPECT_EQ(std::optional<std::string>("sources/a.txt"),
              reader.findIgnoringCase("sources/a.txt"));
    EXPECT_EQ(std::optional<std::string>("Sources/A.txt"),
              reader.findIgnoringCase("Sources/A.txt"));
    EXPECT_EQ(std::optional<std::string>("Sources/A.txt"),
              reader.findIgnoringCase("SOURCES/A.TXT"));
    EXPECT_EQ(std::optional<std::uint64_t>(5), reader.declaredSize("sources/a.txt"));
    EXPECT_EQ(std::nullopt, reader.declaredSize("SOURCES/A.TXT"));
}

TEST(ZipEntryReaderTest, RefusesCorruptArchives) {
    katest::TempDir dir;
    const auto good = makeZip(dir, "g.zip", R"([{"name":"a.txt","random":5000}])");
    const std::string bytes = katest::readFile(good);
    std::string flipped = bytes;
    flipped[60] = static_cast<char>(flipped[60] ^ 0x55); // inside the deflated data
    const std::pair<const char*, std::string> cases[] = {
        {"empty", ""},
        {"text", "just some text, no archive at all"},
        {"truncated", bytes.substr(0, bytes.size() / 2)},
        {"no end record", bytes.substr(0, bytes.size() - 22)},
        {"flipped data", flipped},
    };
    for (const auto& [label, data] : cases) {
        katest::writeFile(dir / "c.zip", data);
        EXPECT_THROW(
            {
                ZipEntryReader reader(dir / "c.zip");
                reader.read("a.txt");
            },
            ZipError)
            << label;
        EXPECT_THROW(
            {
                ZipEntryReader reader(dir / "c.zip");
                ZipEntryReader::inflate(reader.readPacked("a.txt"));
            },
            ZipError)
            << label << " (packed)";
    }
    EXPECT_THROW(ZipEntryReader(dir / "missing.zip"), ZipError);
}

// Directory records that share one entry's data, and local records the directory does not
// list, are refused when the archive opens, before the archive library parses its records; an
// archive whose entries carry data descriptors (written to a stream) still opens.
TEST(ZipEntryReaderTest, RefusesOverlappingAndUnlistedRecords) {
    katest::TempDir dir;
    const struct {
        const char* label;
        const char* layout;
        const char* error; ///< empty: the archive opens
    } cases[] = {
        {"several records on one entry's data",
         R"({"entries":[{"name":"a.txt","text":"shared"}],
             "alias":{"of":"a.txt","names":["b1.txt","b2.txt","b3.txt","b4.txt","b5.txt"]}})",
         "entries overlap"},
        {"unlisted local records",
         R"({"entries":[{"name":"a.txt","text":"listed"}],"unlisted":1000})", "does not list"},
        {"one unlisted local record", R"({"entries":[{"name":"a.txt","text":"x"}],"unlisted":1})",
         "does not list"},
        {"plain", R"({"entries":[{"name":"a.txt","text":"x"},{"name":"b.txt","text":"y"}]})", ""},
        {"zeros written as a stream", R"([{"name":"z.bin","zeros":3000000},
                                          {"name":"a.txt","text":"after"}])",
         ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        const auto zip = makeZip(dir, "o.zip", c.layout);
        if (*c.error == '\0') {
            ZipEntryReader reader(zip);
            EXPECT_FALSE(reader.names().empty());
            continue;
        }
        try {
            ZipEntryReader reader(zip);
            ADD_FAILURE() << "opened";
        } catch (const ZipError& e) {
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

} // namespace
