/*
 * Exercises the LogManager singleton against real files in a temporary folder: naming and
 * permissions of the run file, where entries go, cleanup of old files and lookup by process id.
 * The fixture calls init and then initializeLogger before each of its tests, since the manager
 * keeps its folder, limit and open file from one test to the next. Tests that need another folder
 * call init again, while path_ still names the file opened by the fixture.
 */
#include "utils/LogManager.h"

#include "utils/Converter.h"

#include "common/test_env.h"

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>
#include <regex>
#include <thread>

namespace fs = std::filesystem;

namespace {

// The manager is given its folder with a trailing slash.
wxString folderText(const fs::path& folder) {
    return Converter::stdPath2wxstr(folder) + "/";
}

// Points the manager at a fresh folder and opens a run file there.
class LogManagerTest : public ::testing::Test {
protected:
    // The 5 is the number of log files that cleanup keeps; LogCleanupTest counts on it.
    void SetUp() override {
        folder_ = dir_.path() / "logs";
        LogManager::getInstance().init(folderText(folder_), 5);
        path_ = Converter::wxstr2StdPath(LogManager::getInstance().initializeLogger(pid()));
    }

    static int pid() { return static_cast<int>(wxGetProcessId()); }
    // Reads the file afresh on each call, so a test sees an entry only if the manager has already
    // written it out.
    std::string content() const { return katest::readFile(path_); }

    katest::TempDir dir_;
    fs::path folder_;
    fs::path path_;
};

// Sets the modification time, so tests can order files by age without waiting.
void setAge(const fs::path& file, int secondsAgo) {
    fs::last_write_time(file, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

} // namespace

TEST_F(LogManagerTest, ConfigDirectoryIsProgramFolderInUserConfig) {
    const wxString dir = LogManager::configDirectory();
    // XDG_CONFIG_HOME must be set, as a path cannot be built from a null pointer.
    const fs::path expected = fs::path(std::getenv("XDG_CONFIG_HOME")) / "ka";
    // Appending "" adds a trailing separator. Paths compare element by element, so this also
    // requires the returned directory to end with a slash.
    EXPECT_EQ(Converter::wxstr2StdPath(dir), expected / "");
    EXPECT_TRUE(fs::is_directory(expected));
    EXPECT_EQ(fs::status(expected).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(LogManagerTest, RunFileIsNamedAfterStartTimeAndPidAndPrivate) {
    // The clock may move on to the next second during the call, so the time is taken on both sides
    // of it and the name may match either.
    const std::string before = wxDateTime::Now().Format("%Y%m%d_%H%M%S").ToStdString();
    const fs::path path =
        Converter::wxstr2StdPath(LogManager::getInstance().initializeLogger(pid()));
    const std::string after = wxDateTime::Now().Format("%Y%m%d_%H%M%S").ToStdString();

    EXPECT_EQ(path.parent_path(), folder_);
    EXPECT_EQ(LogManager::getInstance().getLogFilePath(), path);
    ASSERT_TRUE(fs::is_regular_file(path));
    const std::string name = path.filename().string();
    std::smatch m;
    ASSERT_TRUE(std::regex_match(name, m, std::regex(R"(log_(\d{8}_\d{6})_(\d+)\.txt)"))) << name;
    EXPECT_TRUE(m[1].str() == before || m[1].str() == after) << name;
    EXPECT_EQ(m[2].str(), std::to_string(pid()));
    EXPECT_EQ(LogManager::extractPidFromLogFilename(name), pid());

    // Only the owner may read and write the file, mode 0600, and only the owner may enter its
    // folder, mode 0700.
    EXPECT_EQ(fs::status(path).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(fs::status(folder_).permissions() & fs::perms::all, fs::perms::owner_all);
}

TEST_F(LogManagerTest, EntriesAndToolkitMessagesShareTheFile) {
    LogManager::getInstance().log("first entry");
    wxLogMessage("toolkit message %d", 42);
    wxLogWarning("toolkit warning");
    // Joining first guarantees that the worker's entry has been logged before the file is read.
    std::thread([] { LogManager::getInstance().log("from a worker"); }).join();

    const std::string text = content();
    // The leading line feed requires the entry to start a line of its own, with something already
    // written before it.
    const std::regex entry(R"(\n\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: first entry\n)");
    EXPECT_TRUE(std::regex_search(text, entry)) << text;
    EXPECT_TRUE(std::regex_search(
        text, std::regex(R"(\n\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: from a worker\n)")))
        << text;
    EXPECT_NE(text.find("toolkit message 42\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Warning: toolkit warning\n"), std::string::npos) << text;
}

TEST_F(LogManagerTest, ChainedEntriesAlsoGoToStandardOutput) {
    LogManager::getInstance().setChainToStdOutput(true);
    ::testing::internal::CaptureStdout();
    LogManager::getInstance().log("chained entry");
    const std::string out = ::testing::internal::GetCapturedStdout();
    // The setting lives in the singleton, so it is switched off before the checks to keep it from
    // reaching later tests.
    LogManager::getInstance().setChainToStdOutput(false);

    EXPECT_NE(out.find(": chained entry\n"), std::string::npos);
    EXPECT_NE(content().find(": chained entry\n"), std::string::npos);
}

TEST_F(LogManagerTest, UnwritableFolderReportsOnStderrAndGoesOn) {
    // A folder below a regular file cannot be created, not even by root.
    katest::writeFile(dir_ / "blocker", "x");
    const fs::path bad = dir_.path() / "blocker" / "logs";
    LogManager::getInstance().init(folderText(bad), 5);

    ::testing::internal::CaptureStderr();
    const wxString path = LogManager::getInstance().initializeLogger(pid());
    LogManager::getInstance().log("still running");
    const std::string err = ::testing::internal::GetCapturedStderr();

    // A path is returned even though no file could be opened; the entry logged afterwards goes to
    // standard error instead.
    EXPECT_TRUE(path.StartsWith(folderText(bad)));
    EXPECT_FALSE(fs::exists(Converter::wxstr2StdPath(path)));
    EXPECT_NE(err.find("Could not open the log file: " + Converter::wxstr2str(path)),
              std::string::npos)
        << err;
    EXPECT_NE(err.find(": still running\n"), std::string::npos) << err;
}

struct CleanupCase {
    const char* name;
    int currentAge; // seconds; the other matching files are 1000, 900, ..., 400 seconds old
};

// Test output names the case instead of dumping its bytes (which hold addresses).
void PrintTo(const CleanupCase& c, std::ostream* out) {
    *out << c.name;
}

// Inherits the fixture's set-up, so path_ is this run's file and the parameter only decides how
// old it looks.
class LogCleanupTest : public LogManagerTest, public ::testing::WithParamInterface<CleanupCase> {};

// Eight matching files including this run's, five to keep.
TEST_P(LogCleanupTest, OldestGoCurrentStaysOtherNamesStay) {
    std::vector<fs::path> others;
    for (int i = 0; i < 7; ++i) {
        others.push_back(folder_ / ("log_20250101_00000" + std::to_string(i) + "_" +
                                    std::to_string(1000 + i) + ".txt"));
        katest::writeFile(others.back(), "old");
        setAge(others.back(), 1000 - i * 100); // others[0] oldest
    }
    // With 950 it falls between others[0] at 1000 seconds and others[1] at 900.
    setAge(path_, GetParam().currentAge);
    // At 9000 seconds these are older than the rest, so cleanup by age alone would take them
    // first. They stay because the names do not fit: too few digits, uppercase letters, an extra
    // ending.
    const std::vector<std::string> foreign = {"log_2026_01.txt", "LOG_20260131_142501_1.txt",
                                              "log_20260131_142501_1.txt.bak"};
    for (const auto& name : foreign) {
        katest::writeFile(folder_ / name, "keep");
        setAge(folder_ / name, 9000);
    }

    LogManager::getInstance().cleanupOldLogFiles();

    EXPECT_TRUE(fs::exists(path_));
    // This run's file is never deleted; when it is among the oldest, the next newer file goes
    // in its place, so the same three others go in every case.
    const int firstKept = 3;
    // Eight files less five to keep leaves three to delete. Even when this run's file is the
    // oldest, at 5000 seconds, others[0] to others[2] go and four others stay beside it.
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(fs::exists(others[i]), i >= firstKept) << others[i];
    for (const auto& name : foreign)
        EXPECT_TRUE(fs::exists(folder_ / name)) << name;

    // Cleanup reports each deletion in this run's own log, so the text is read only after it has
    // finished.
    const std::string text = content();
    for (int i = 0; i < firstKept; ++i)
        EXPECT_NE(text.find("Old log file deleted: " + others[i].string()), std::string::npos)
            << text;
    EXPECT_EQ(text.find("Old log file deleted: " + others[firstKept].string()), std::string::npos);
}

// The lambda supplies the last part of each test's name, where GoogleTest accepts only letters,
// digits and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, LogCleanupTest,
                         ::testing::Values(CleanupCase{"CurrentNewest", 0},
                                           CleanupCase{"CurrentOldest", 5000},
                                           CleanupCase{"CurrentSecondOldest", 950}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(LogManagerTest, MissingFolderDeletesNothingAndFindsNothing) {
    const fs::path gone = dir_.path() / "gone";
    // With a limit of 0 no file would be worth keeping. The folder is removed after init, so it is
    // missing whether or not init creates it.
    LogManager::getInstance().init(folderText(gone), 0);
    fs::remove_all(gone);
    const std::string before = content();
    LogManager::getInstance().cleanupOldLogFiles();
    // Unchanged content shows that cleanup logged nothing; the file read here lies in the
    // fixture's folder, not in the missing one.
    EXPECT_EQ(content(), before);
    EXPECT_TRUE(LogManager::getInstance().findLogFileByPid(pid()).empty());
}

TEST_F(LogManagerTest, FindLogFileByPidTakesTheNewest) {
    // The dates in the names run against the modification times: the 2025 file is 100 seconds old,
    // the 2024 file 10. Finding the latter shows that the modification time decides.
    const fs::path older = folder_ / "log_20250101_000000_777.txt";
    const fs::path newer = folder_ / "log_20240101_000000_777.txt";
    katest::writeFile(older, "");
    katest::writeFile(newer, "");
    // This is the most recent file of the three, but 7777 only begins with 777, and the id has to
    // match as a whole.
    katest::writeFile(folder_ / "log_20250101_000000_7777.txt", "");
    setAge(older, 100);
    setAge(newer, 10);
    setAge(folder_ / "log_20250101_000000_7777.txt", 1);
    EXPECT_EQ(Converter::wxstr2StdPath(LogManager::getInstance().findLogFileByPid(777)), newer);
    EXPECT_TRUE(LogManager::getInstance().findLogFileByPid(778).empty());
}

TEST(LogManagerNames, ExtractPidFromLogFilename) {
    struct Case {
        const char* name;
        int pid;
    };
    // The whole name must fit the pattern, so a prefix, an extra ending, a seven-digit date or a
    // missing id gives -1. The id must also fit an int: 2147483647 is accepted, one more is not,
    // and twenty digits give -1 instead of an exception.
    const Case cases[] = {
        {"log_20260131_142501_8120.txt", 8120},
        {"log_20260131_142501_.txt", -1},
        {"x_log_20260131_142501_8120.txt", -1},
        {"log_20260131_142501_8120.txt.bak", -1},
        {"log_2026013_142501_8120.txt", -1},
        {"log_20260131_142501_2147483647.txt", 2147483647},
        {"log_20260131_142501_2147483648.txt", -1},
        {"log_20260131_142501_99999999999999999999.txt", -1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LogManager::extractPidFromLogFilename(c.name), c.pid) << c.name;
}
