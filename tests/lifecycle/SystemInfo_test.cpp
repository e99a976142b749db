/*
 * Checks how an operating system is described from an os-release file and machine names, and how
 * version texts are parsed, ordered and compared. Most OsInfo tests write a fixture file, or name
 * a missing one, and pass it to the constructor with two machine names; one reads the real system
 * through the shared instance. The Version tests are mainly tables of inputs and expected results.
 * Many compare versions as printed by the stream operator, so they pin the output format too.
 */
#include "lifecycle/SemverVersion.h"
#include "osinfo/OsInfo.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

namespace {

using semver::v2::Version;

std::string text(const Version& v) {
    std::ostringstream out;
    out << v;
    return out.str();
}

// Two texts joined by a NUL byte.
std::string withNul(const char* before, const char* after) {
    // Conversion from const char* ends at the first NUL, so the byte has to be appended on its
    // own.
    std::string s = before;
    s += '\0';
    s += after;
    return s;
}

} // namespace

TEST(OsInfoTest, OsReleaseFixtures) {
    struct Case {
        const char* name;
        std::string content; // "<missing>": no file at all
        int family;
        const char* fullVersion;
        OsVersion version;
    };
    // Parts missing after a given number are -1, so "22.04" becomes 22, 4, -1; a text such as
    // "testing" stays in the full version but leaves a default OsVersion. In the garbage case the
    // text after the NUL does not disturb ID=debian, and the control byte between 1 and 2 is
    // dropped, giving 12. The literal is split there because the hex escape would otherwise
    // swallow the 2.
    const std::vector<Case> cases = {
        {"debian",
         "PRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\nNAME=\"Debian GNU/Linux\"\n"
         "VERSION_ID=\"12\"\nVERSION=\"12 (bookworm)\"\nID=debian\n",
         OsInfo::DEBIAN,
         "Linux Debian 12",
         {12, -1, -1}},
        {"ubuntu",
         "NAME=\"Ubuntu\"\nVERSION_ID=\"22.04\"\nID=ubuntu\nID_LIKE=debian\n",
         OsInfo::UBUNTU,
         "Linux Ubuntu 22.04",
         {22, 4, -1}},
        {"opensuse",
         "ID=\"opensuse-leap\"\nVERSION_ID=\"15.5.1\"\n",
         OsInfo::SUSE,
         "Linux Suse 15.5.1",
         {15, 5, 1}},
        {"arch without version",
         "NAME=\"Arch Linux\"\nID=arch\nBUILD_ID=rolling\n",
         OsInfo::ARCH,
         "Linux Arch",
         {}},
        {"unknown distribution",
         "ID=fedora\nVERSION_ID=39\n",
         OsInfo::LINUX,
         "Linux 39",
         {39, -1, -1}},
        {"debian without VERSION_ID",
         "ID=debian\nVERSION_CODENAME=trixie\n",
         OsInfo::DEBIAN,
         "Linux Debian",
         {}},
        {"missing file", "<missing>", OsInfo::LINUX, "Linux", {}},
        {"empty file", "", OsInfo::LINUX, "Linux", {}},
        {"garbage and NUL bytes",
         withNul("\x01\x02garbage\n=novalue\nID=debian", "junk\nVERSION_ID='1\x07"
                                                         "2'\n"),
         OsInfo::DEBIAN,
         "Linux Debian 12",
         {12, -1, -1}},
        {"CR LF lines",
         "ID=debian\r\nVERSION_ID=\"11\"\r\n",
         OsInfo::DEBIAN,
         "Linux Debian 11",
         {11, -1, -1}},
        {"version that is not a number",
         "ID=debian\nVERSION_ID=testing\n",
         OsInfo::DEBIAN,
         "Linux Debian testing",
         {}},
    };
    katest::TempDir dir;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The case name becomes the file name, so names must be distinct and free of slashes. A
        // "<missing>" case that reused a name would find the earlier case's file.
        const auto path = dir / (std::string(c.name) + ".os-release");
        if (c.content != "<missing>")
            katest::writeFile(path, c.content);
        const OsInfo info(path.string(), "x86_64", "x86_64");
        EXPECT_EQ(info.getDistribution(), c.family);
        EXPECT_EQ(info.getOS(), OsInfo::familyName(c.family));
        EXPECT_EQ(info.getFullVersion(), c.fullVersion);
        EXPECT_EQ(info.getOsVersion().major, c.version.major);
        EXPECT_EQ(info.getOsVersion().minor, c.version.minor);
        EXPECT_EQ(info.getOsVersion().patch, c.version.patch);
        EXPECT_EQ(info.getArchitecture(), "x64");
        EXPECT_FALSE(info.isEmulated());
        EXPECT_TRUE(info.isSupported());
        EXPECT_FALSE(info.isServerOs());
    }
}

TEST(OsInfoTest, HugeLineStaysBounded) {
    katest::TempDir dir;
    const auto path = dir / "os-release";
    // 1 << 20 is 1,048,576 digits. At most 32 characters may follow "Linux Debian ", 45 in total,
    // and the family is still recognised.
    katest::writeFile(path, "ID=debian\nVERSION_ID=" + std::string(1 << 20, '7') + "\n");
    const OsInfo info(path.string(), "x86_64", "x86_64");
    EXPECT_EQ(info.getDistribution(), OsInfo::DEBIAN);
    EXPECT_LE(info.getFullVersion().size(), std::string("Linux Debian ").size() + 32);
}

TEST(OsInfoTest, Architectures) {
    struct Case {
        const char* machine;
        CpuArch arch;
        const char* name;
    };
    const Case cases[] = {
        {"x86_64", CpuArch::x64, "x64"},   {"i686", CpuArch::x86, "x86"},
        {"i386", CpuArch::x86, "x86"},     {"aarch64", CpuArch::ARM64, "ARM64"},
        {"armv7l", CpuArch::ARM, "ARM"},   {"riscv64", CpuArch::Unknown, "Unknown"},
        {"", CpuArch::Unknown, "Unknown"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(OsInfo::archFromMachineName(c.machine), c.arch) << c.machine;
        EXPECT_EQ(OsInfo::toString(c.arch), c.name) << c.machine;
        // The second argument sets the native architecture, the third that of the process, which
        // getArchitecture reports. The test varies only the third.
        const OsInfo info("/nonexistent/os-release", "x86_64", c.machine);
        EXPECT_EQ(info.getArchitecture(), c.name) << c.machine;
        EXPECT_EQ(info.getProcessArch(), c.arch);
        EXPECT_EQ(info.getNativeArch(), CpuArch::x64);
    }
}

TEST(OsInfoTest, FamilyNames) {
    // Pins the numeric values of the families, not just their names; the numbers just outside the
    // range, 7 and -1, give "Unknown".
    const std::pair<int, const char*> names[] = {
        {0, "Linux Debian"}, {1, "Linux Ubuntu"}, {2, "Linux Suse"},
        {3, "Linux Arch"},   {4, "Linux"},        {5, "Windows"},
        {6, "macOS"},        {7, "Unknown"},      {-1, "Unknown"},
    };
    for (const auto& [family, name] : names)
        EXPECT_EQ(OsInfo::familyName(family), name) << family;
}

TEST(OsInfoTest, TheRunningSystem) {
    const OsInfo& info = OsInfo::getInstance();
    // rfind with position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(info.getFullVersion().rfind("Linux", 0), 0u) << info.getFullVersion();
    EXPECT_NE(info.getProcessArch(), CpuArch::Unknown);
    EXPECT_NE(info.getNativeArch(), CpuArch::Unknown);
    EXPECT_EQ(&info, &OsInfo::getInstance());
}

TEST(SemverVersionTest, Parsing) {
    struct Case {
        const char* input;
        std::uint32_t major, minor, patch;
        const char* prerelease;
        const char* build;
        const char* text;
    };
    // A missing minor becomes 0 and a missing patch 1: "2" gives 2.0.1 and "7." gives 7.0.1. A
    // part that is there but has no digits counts as 0, so "x.y.z" is 0.0.0 and "1..3" is 1.0.3.
    // Numbers follow the C prefixes, 010 being octal 8 and 0x1F being 31, and one that is too
    // large becomes 4294967295. The build is kept behind a prerelease, but "1.2.3+build.7" loses
    // it.
    const Case cases[] = {
        {"2026.2.0", 2026, 2, 0, "", "", "2026.2.0"},
        {"2", 2, 0, 1, "", "", "2.0.1"},
        {"2.5", 2, 5, 1, "", "", "2.5.1"},
        {"1.2.3+build.7", 1, 2, 3, "", "", "1.2.3"},
        {"1.2.3-alpha+exp", 1, 2, 3, "alpha", "exp", "1.2.3-alpha+exp"},
        {"1.2.3-rc.1", 1, 2, 3, "rc.1", "", "1.2.3-rc.1"},
        {"010.1.1", 8, 1, 1, "", "", "8.1.1"},
        {"0x1F.0.0", 31, 0, 0, "", "", "31.0.0"},
        {"", 0, 0, 1, "", "", "0.0.1"},
        {"abc", 0, 0, 1, "", "", "0.0.1"},
        {"x.y.z", 0, 0, 0, "", "", "0.0.0"},
        {"1..3", 1, 0, 3, "", "", "1.0.3"},
        {"7.", 7, 0, 1, "", "", "7.0.1"},
        {"1.2.3-", 1, 2, 3, "", "", "1.2.3"},
        {"99999999999999999999.1.1", 4294967295u, 1, 1, "", "", "4294967295.1.1"},
    };
    for (const auto& c : cases) {
        const Version v{std::string(c.input)};
        EXPECT_EQ(v.major(), c.major) << c.input;
        EXPECT_EQ(v.minor(), c.minor) << c.input;
        EXPECT_EQ(v.patch(), c.patch) << c.input;
        EXPECT_EQ(v.prerelease(), c.prerelease) << c.input;
        EXPECT_EQ(v.build(), c.build) << c.input;
        EXPECT_EQ(text(v), c.text) << c.input;
    }
    EXPECT_EQ(text(Version()), "0.0.1");
}

// The last check uses numbers of 20 and 21 digits, more than 64 bits hold; comparing them as
// characters would put the 9 after the 1.
TEST(SemverVersionTest, PrecedenceChain) {
    // Lowest first. Numeric identifiers rank below words, 2 comes before 11, a longer list beats
    // its own prefix, and a prerelease ranks below its release.
    const char* chain[] = {"1.0.0-alpha", "1.0.0-alpha.1", "1.0.0-alpha.beta",
                           "1.0.0-beta",  "1.0.0-beta.2",  "1.0.0-beta.11",
                           "1.0.0-rc.1",  "1.0.0",         "1.0.1",
                           "1.1.0",       "2.0.0"};
    const std::size_t n = std::size(chain);
    // Compares all 121 ordered pairs, so both directions are covered, and so is each version
    // against itself.
    for (std::size_t i = 0; i < n; ++i) {
        for (std::size_t j = 0; j < n; ++j) {
            const Version a{std::string(chain[i])};
            const Version b{std::string(chain[j])};
            EXPECT_EQ(a < b, i < j) << chain[i] << " < " << chain[j];
            EXPECT_EQ(a == b, i == j) << chain[i] << " == " << chain[j];
        }
    }
    // The build plays no part in precedence.
    EXPECT_FALSE(Version(std::string("1.0.0-a+x")) < Version(std::string("1.0.0-a+y")));
    EXPECT_FALSE(Version(std::string("1.0.0-a+y")) < Version(std::string("1.0.0-a+x")));
    // Long numeric identifiers compare as numbers.
    EXPECT_TRUE(Version(1, 0, 0, "99999999999999999999") <
                Version(1, 0, 0, "100000000000000000000"));
}

TEST(SemverVersionTest, EqualsAgainstOperatorEquals) {
    struct Case {
        Version a, b;
        // equals is the expected result of Equals, which also compares the build; same is that of
        // operator==, which ignores it.
        bool equals, same;
    };
    const Case cases[] = {
        {Version(1, 0, 0, "", "a"), Version(1, 0, 0, "", "b"), false, true},
        {Version(1, 0, 0, "", "a"), Version(1, 0, 0, "", "a"), true, true},
        {Version(1, 0, 0, "rc", ""), Version(1, 0, 0, "", ""), false, false},
        {Version(1, 0, 0), Version(1, 0, 1), false, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.a.Equals(c.b), c.equals) << text(c.a) << " " << text(c.b);
        EXPECT_EQ(c.a == c.b, c.same) << text(c.a) << " " << text(c.b);
    }
}

TEST(SemverVersionTest, WellFormedIdentifiers) {
    struct Case {
        const char* prerelease;
        const char* build;
        bool wellFormed;
    };
    // An identifier left empty by a dot is refused, but an entirely empty part is fine. A leading
    // zero counts only against a numeric prerelease: "01" fails there, while "001" is a valid
    // build. The underscore and letters outside ASCII are not allowed.
    const Case cases[] = {
        {"0.3.7", "", true},     {"01", "", false},      {"", "001", true},
        {"alpha..1", "", false}, {"alpha.", "", false},  {".alpha", "", false},
        {"x-y-z.-", "", true},   {"alpha_1", "", false}, {"", "exp.sha.5114f85", true},
        {"", "a..b", false},     {"0", "", true},        {"", "", true},
        {"ü", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Version(1, 0, 0, c.prerelease, c.build).IsWellFormed(), c.wellFormed)
            << c.prerelease << "+" << c.build;
}

TEST(SemverVersionTest, SatisfiesAndNextVersions) {
    // The prerelease does not count against base here: 2.5.3-rc.1 satisfies 2.5.3 although
    // operator< ranks it lower. A requirement with a lower major, such as 1.9.9, is satisfied as
    // well.
    const Version base(2, 5, 3, "rc.1", "b");
    EXPECT_TRUE(base.Satisfies(Version(2, 5, 3)));
    EXPECT_TRUE(base.Satisfies(Version(2, 4, 9)));
    EXPECT_TRUE(base.Satisfies(Version(1, 9, 9)));
    EXPECT_FALSE(base.Satisfies(Version(2, 5, 4)));
    EXPECT_FALSE(base.Satisfies(Version(2, 6, 0)));
    EXPECT_FALSE(base.Satisfies(Version(3, 0, 0)));
    // The next versions reset the lower parts to 0 and drop prerelease and build.
    EXPECT_EQ(text(base.NextMajorVersion()), "3.0.0");
    EXPECT_EQ(text(base.NextMinorVersion()), "2.6.0");
    EXPECT_EQ(text(base.NextPatchVersion()), "2.5.4");
}
