/*
 * Tests writing, reading and probing of files against real paths in a temporary directory. Failed
 * reads and writes must return false and leave an error in the log, while the readability probe
 * stays silent. The full-disk case runs in a forked child, so that its file size limit does not
 * bind the test process.
 */
#include "files/StdFileUtils.h"

#include "common/test_env.h"
#include "common/wx_log_capture.h"

#include <csignal>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace fs = std::filesystem;

namespace {

class StdFileUtilsTest : public ::testing::Test {
protected:
    katest::TempDir dir;
    katest::WxLogCapture log;
    // Must stay below dir, as members are initialised in the order of their declaration.
    fs::path target = dir / "out.srt";
};

TEST_F(StdFileUtilsTest, FullDiskIsAFailureAndTargetKept) {
    katest::writeFile(target, "previous subtitles");
    pid_t pid = ::fork();
    // The child leaves through _exit, so neither the fixture's destructors nor the remaining tests
    // run in it.
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // Writing 100,000 bytes runs into the 1,024-byte limit. With SIGXFSZ ignored, the write
        // fails with an error instead of the signal killing the child.
        rlimit lim{1024, 1024};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        ::_exit(StdFileUtils::writeTextFile(std::string(100000, 's'), target) ? 1 : 0);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0); // reported as failure, not success
    EXPECT_EQ(katest::readFile(target), "previous subtitles");
}

TEST_F(StdFileUtilsTest, WritesAndReadsLikeFileUtils) {
    ASSERT_TRUE(StdFileUtils::writeTextFile("1\n00:00:01,000 --> 00:00:02,000\nHi\n", target));
    EXPECT_EQ(katest::readFile(target), "1\r\n00:00:01,000 --> 00:00:02,000\r\nHi\r\n");
    EXPECT_FALSE(StdFileUtils::writeTextFile("x", dir / "missing" / "x.srt"));
    EXPECT_TRUE(log.contains("Error writing file \"", wxLOG_Error));

    EXPECT_FALSE(StdFileUtils::streamReadOperation(dir / "none",
                                                   [](StdFileUtils::InStream&) { return true; }));
    EXPECT_TRUE(log.contains("Error reading file \"" + (dir / "none").string() +
                                 "\": Could not open file for reading",
                             wxLOG_Error));
}

TEST_F(StdFileUtilsTest, ReadableMeansRegularWithOwnerReadBit) {
    katest::writeFile(target, "x");
    EXPECT_TRUE(StdFileUtils::isReadableFile(target));
    EXPECT_FALSE(StdFileUtils::isReadableFile(""));
    EXPECT_FALSE(StdFileUtils::isReadableFile(dir.path()));
    EXPECT_FALSE(StdFileUtils::isReadableFile(dir / "missing"));
    // Replaces the whole mode with 044: group and others may read, the owner may not.
    fs::permissions(target, fs::perms::group_read | fs::perms::others_read);
    EXPECT_FALSE(StdFileUtils::isReadableFile(target));
    EXPECT_TRUE(log.entries().empty());
}

} // namespace
