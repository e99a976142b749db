/*
 * Exercises the lock file a run keeps while it lives: its bytes and permissions, the parsing of
 * its KEY=VALUE lines, and how files left by ended runs are found, read and deleted. A test points
 * a guard at a temporary folder with setPath, which creates "<pid>.lock" there, plants further
 * lock files beside it, and asks for orphans with a list of process ids that count as running.
 * That list is not the only evidence: host, owner, file name and a lock held on the file decide
 * too. Two tests need a real second process, one spawned from a copy of this executable and one
 * forked to run without root's rights.
 */
#include "lifecycle/CrashGuard.h"

#include "common/test_env.h"
#include "common/wx_log_capture.h"
#include "platform/file_lock.h"
#include "platform/process_info.h"
#include "utils/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <thread>

#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;

namespace {

// A made-up id. A guard built with it holds no lock on its file, since only a guard for the real
// process id does, so its file can play an orphan. The literal name 424242.lock in the tests is
// derived from this number and must change with it.
constexpr int PID = 424242;

// Masking with 0777 drops the file type bits, so a folder compares as plain 0700. When stat fails,
// the zeroed struct yields 0 and the caller's comparison fails as well.
unsigned mode(const fs::path& path) {
    struct stat st {};
    EXPECT_EQ(::stat(path.c_str(), &st), 0) << path;
    return st.st_mode & 0777;
}

// Backdates the modification time, by which the newest orphan is chosen. Call it after the file's
// content is written, because writing sets the time to now again.
void setAge(const fs::path& path, int secondsAgo) {
    fs::last_write_time(path, fs::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
}

std::string lockText(const std::string& host) {
    return "HOST=" + host + "\nLAST_SAVE=/s\n";
}

} // namespace

TEST(CrashGuardTest, GoldenBytesAndPermissions) {
    katest::TempDir dir;
    const fs::path folder = dir / "autosave";
    CrashGuard guard(PID);
    guard.setPath(folder);
    EXPECT_EQ(guard.getLockFile(), folder / "424242.lock");
    EXPECT_EQ(mode(folder), 0700u);
    EXPECT_EQ(mode(guard.getLockFile()), 0600u);

    // The start time comes from the clock, so it is read back, checked for its form only, and then
    // used to build the exact bytes expected below.
    const std::string started = guard.readMap().at(CrashGuard::KEY_STARTED);
    EXPECT_TRUE(std::regex_match(started, std::regex(R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2})")))
        << started;
    const std::string host = platform::hostName();
    EXPECT_EQ(katest::readFile(guard.getLockFile()),
              "HOST=" + host + "\nSTARTED=" + started + "\n");

    // The entries are written in another order than the file shows them: the file is sorted by
    // key, so DIRTY_STATE, written fourth, comes first. LAST_SAVE is written twice and must appear
    // once, with the second value.
    guard.write(CrashGuard::KEY_LOG_FILE, "/home/u/.config/ka/logs/log_1.txt");
    guard.write(CrashGuard::KEY_LAST_SAVE, "/p/a=b.kaproject");
    guard.write(CrashGuard::KEY_LAST_PROJECT, "/p/\xc3\xa4.kaproject");
    guard.write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_DIRTY);
    guard.write(CrashGuard::KEY_LAST_SAVE, "/p/final.kaproject");
    EXPECT_EQ(katest::readFile(guard.getLockFile()),
              "DIRTY_STATE=DIRTY\nHOST=" + host +
                  "\nLAST_PROJECT=/p/\xc3\xa4.kaproject\nLAST_SAVE=/p/final.kaproject\n"
                  "LOG_FILE=/home/u/.config/ka/logs/log_1.txt\nSTARTED=" +
                  started + "\n");
    // Checked again after the writes, because a write replaces the file, and the replacement must
    // not fall back to wider default permissions.
    EXPECT_EQ(mode(guard.getLockFile()), 0600u);
    // No temporary file stays behind.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);

    // A value with a line break would forge entries: refused, the earlier value stays.
    katest::WxLogCapture log;
    guard.write(CrashGuard::KEY_LAST_PROJECT, "/x\nLAST_SAVE=/evil");
    EXPECT_EQ(guard.readMap().at(CrashGuard::KEY_LAST_SAVE), "/p/final.kaproject");
    EXPECT_EQ(guard.readMap().at(CrashGuard::KEY_LAST_PROJECT), "/p/\xc3\xa4.kaproject");
    EXPECT_TRUE(log.contains("line break", wxLOG_Warning));
}

// beginLoad returns a number that identifies the load, and endLoad clears the LOADING entry only
// when given the number of the latest load. Without that, the late end of the first load would
// erase the record of the second, which is still running.
TEST(CrashGuardTest, ALoadUnderWayIsReadBackFromTheOrphanAndEndsOnlyByTheLatestLoad) {
    katest::TempDir dir;
    CrashGuard guard(PID);
    guard.setPath(dir.path());
    const int first = guard.beginLoad("/p/first.kaproject");
    const int second = guard.beginLoad("/p/second.kaproject");
    // The first load's end comes late (queued): the second load's record stays.
    guard.endLoad(first);
    EXPECT_EQ(guard.readMap().at(CrashGuard::KEY_LOADING), "/p/second.kaproject");
    // A run that ends now leaves the second file named in its orphan.
    CrashGuard next(PID + 1);
    next.setPath(dir.path());
    // The list leaves out PID, so the first guard's file counts as an orphan although that guard
    // still exists in this process. PID + 1 is listed to keep the reader's own file out of the
    // result.
    const LockfileData crashed = next.getOrphanLockData({PID + 1});
    EXPECT_EQ(crashed.getLoadingPath(), "/p/second.kaproject");
    guard.endLoad(second);
    // The key stays in the file with an empty value. If it were removed instead, at() would throw
    // here.
    EXPECT_EQ(guard.readMap().at(CrashGuard::KEY_LOADING), "");
    EXPECT_EQ(next.getOrphanLockData({PID + 1}).getLoadingPath(), "");
}

TEST(CrashGuardTest, ReadingTable) {
    struct Case {
        const char* name;
        std::string content;
        CrashGuard::Entries entries;
    };
    // The length is passed because the constructor taking only a C string would stop at the NUL
    // after "A=1". The ten bytes are A = 1 NUL x LF B = 2 LF, without the terminator.
    const std::string withNul("A=1\0x\nB=2\n", 10);
    // 1 << 20 is 1048576 bytes, so a reader with a small fixed line buffer would cut the value or
    // lose the B entry after it.
    const std::string longValue(1 << 20, 'v');
    // The rules behind the rows: a line is split at its first '=', so
    // "LAST_SAVE=/p/a=b=c.kaproject" keeps two '=' in the value; a line without '=' is dropped; an
    // empty key or value is kept; a repeated key takes the later value; a CR before the LF is not
    // part of the value.
    const std::vector<Case> cases = {
        {"LF", "A=1\nB=2\n", {{"A", "1"}, {"B", "2"}}},
        {"CR LF", "A=1\r\nB=2\r\n", {{"A", "1"}, {"B", "2"}}},
        {"equals in value",
         "LAST_SAVE=/p/a=b=c.kaproject\n",
         {{"LAST_SAVE", "/p/a=b=c.kaproject"}}},
        {"no equals", "junk\nA=1\n", {{"A", "1"}}},
        {"ends in equals", "A=\n", {{"A", ""}}},
        {"later wins", "A=1\nA=2\n", {{"A", "2"}}},
        {"no final line feed", "A=1", {{"A", "1"}}},
        {"NUL bytes", withNul, {{"A", std::string("1\0x", 3)}, {"B", "2"}}},
        {"1 MB line", "A=" + longValue + "\nB=2\n", {{"A", longValue}, {"B", "2"}}},
        {"empty key", "=v\n", {{"", "v"}}},
        {"empty", "", {}},
    };
    katest::TempDir dir;
    for (const auto& c : cases) {
        // The case name becomes the file name, which is where the LF.lock read after the loop
        // comes from. Names must therefore be unique and usable as file names.
        const fs::path file = dir / (std::string(c.name) + ".lock");
        katest::writeFile(file, c.content);
        EXPECT_EQ(CrashGuard::readMap(file), c.entries) << c.name;
    }
    // A missing file and an empty path both give an empty map instead of an exception, so callers
    // need no check of their own beforehand.
    EXPECT_TRUE(CrashGuard::readMap(dir / "missing.lock").empty());
    EXPECT_TRUE(CrashGuard::readMap(fs::path()).empty());
    EXPECT_EQ(CrashGuard::read("B", dir / "LF.lock"), "2");
    // An absent key reads as an empty string, the same as a key stored with an empty value; a
    // caller that must tell them apart needs readMap.
    EXPECT_EQ(CrashGuard::read("Z", dir / "LF.lock"), "");
}

TEST(CrashGuardTest, ReusedProcessIdKeepsTheCrashedRun) {
    katest::TempDir dir;
    const fs::path own = dir / "424242.lock";
    // Stands for a crashed run that had the same process id as the guard made below. Its file
    // occupies the very name the new guard needs.
    katest::writeFile(own, "DIRTY_STATE=DIRTY\nLAST_SAVE=/crashed/save.kaproject\nSTARTED=old\n");
    setAge(own, 100);

    CrashGuard guard(PID);
    // setPath must keep the old content before it starts its own file under the same name. Simply
    // overwriting would lose the crashed run's save path, and merging would carry its LAST_SAVE
    // into the new run.
    guard.setPath(dir.path());
    const auto fresh = guard.readMap();
    EXPECT_EQ(fresh.count(CrashGuard::KEY_LAST_SAVE), 0u);
    EXPECT_NE(fresh.at(CrashGuard::KEY_STARTED), "old");

    // The earlier run's file counts as orphaned although its id runs now.
    EXPECT_TRUE(guard.foundOrphanedLocks({PID}));
    const LockfileData data = guard.getOrphanLockData({PID});
    EXPECT_EQ(data.getSavePath(), "/crashed/save.kaproject");
    EXPECT_TRUE(data.isDirty());
    EXPECT_EQ(data.getStartTime(), "old");
    EXPECT_TRUE(CrashGuard::isValidLockfileData(data));
    guard.removeOrphanedLockFiles({PID});
    EXPECT_FALSE(guard.foundOrphanedLocks({PID}));
    // Removal deletes the earlier run's data but not the live guard's file, although both belong
    // to the same process id.
    EXPECT_TRUE(fs::exists(own));
}

// The ages are chosen so that each rule matters: the expected orphan, 101, is 200 seconds old, and
// the files to be ignored are younger. If the rule on host, running id, owner or name suffix
// failed, the wrong file would win as the newest.
TEST(CrashGuardTest, OrphansOfThisUserAndHostOnly) {
    katest::TempDir dir;
    const std::string host = platform::hostName();
    CrashGuard guard(PID);
    guard.setPath(dir.path());

    katest::writeFile(dir / "100.lock", "HOST=" + host + "\nLAST_SAVE=/older\nLOG_FILE=/l100\n");
    setAge(dir / "100.lock", 300);
    katest::writeFile(dir / "101.lock",
                      "DIRTY_STATE=CLEAN\nHOST=" + host +
                          "\nLAST_PROJECT=/orig\nLAST_SAVE=/newer\nLOG_FILE=/l101\nSTARTED=t\n");
    setAge(dir / "101.lock", 200);
    katest::writeFile(dir / "102.lock", lockText("another-host.example"));
    setAge(dir / "102.lock", 10);
    katest::writeFile(dir / "103.lock", lockText(host)); // a running instance
    setAge(dir / "103.lock", 10);
    katest::writeFile(dir / "104.lock", "LAST_SAVE=/legacy\n"); // no HOST: written here
    setAge(dir / "104.lock", 400);
    // None of these names ends in exactly ".lock": the match is case-sensitive and needs the dot.
    // At one second old they would beat every other file if they were accepted.
    for (const char* name : {"105.lock.bak", "106.LOCK", "107.lockx", "108lock"}) {
        katest::writeFile(dir / name, lockText(host));
        setAge(dir / name, 1);
    }
    // A folder whose name fits the pattern. It must be neither taken for a lock file nor deleted,
    // and the log is expected to mention it.
    fs::create_directory(dir / "7.lock");
    // Neither a numeric name nor readable entries are needed for an orphan: this file is removed
    // below like the others. Being the oldest, it has no influence on which one is the newest.
    katest::writeFile(dir / "abc.lock", "garbage \x01\x02"); // process id 0
    setAge(dir / "abc.lock", 500);
    katest::writeFile(dir / "109.lock", lockText(host));
    setAge(dir / "109.lock", 5);
    const bool foreignOwner = ::chown((dir / "109.lock").c_str(), 54321, 54321) == 0;

    const std::vector<int> running = {PID, 103};
    katest::WxLogCapture log;
    const LockfileData data = guard.getOrphanLockData(running);
    EXPECT_EQ(data.getSavePath(), "/newer");
    EXPECT_EQ(data.getOriginalPath(), "/orig");
    EXPECT_EQ(data.getLogFilePath(), "/l101");
    EXPECT_FALSE(data.isDirty());
    EXPECT_EQ(data.getStartTime(), "t");
    EXPECT_EQ(CrashGuard::getNewestOrphanedLockFile(dir.path(), running), dir / "101.lock");

    // Reading reports only the newest orphan, but removal takes all of them, so 100, 104 and abc
    // go together with 101.
    guard.removeOrphanedLockFiles(running);
    for (const char* gone : {"100.lock", "101.lock", "104.lock", "abc.lock"})
        EXPECT_FALSE(fs::exists(dir / gone)) << gone;
    for (const char* kept : {"102.lock", "103.lock", "105.lock.bak", "106.LOCK", "107.lockx",
                             "108lock", "7.lock", "424242.lock", "109.lock"})
        EXPECT_TRUE(fs::exists(dir / kept)) << kept;
    EXPECT_TRUE(log.contains("7.lock"));
    EXPECT_FALSE(guard.foundOrphanedLocks(running));
    if (!foreignOwner)
        std::cout << "(the file of another user could not be made here)\n";
}

TEST(CrashGuardTest, MissingFolderAndEmptyResults) {
    katest::TempDir dir;
    CrashGuard guard(PID);
    guard.setPath(dir / "autosave");
    // setPath has created the folder, so it is removed afterwards to get a guard whose folder
    // vanished while it was in use. Each call below must then give an empty or false result
    // without throwing.
    fs::remove_all(dir / "autosave");
    EXPECT_FALSE(guard.foundOrphanedLocks({}));
    EXPECT_TRUE(CrashGuard::getNewestOrphanedLockFile(dir / "autosave", {}).empty());
    const LockfileData none = guard.getOrphanLockData({});
    EXPECT_TRUE(none.getSavePath().empty());
    EXPECT_FALSE(none.isDirty());
    EXPECT_FALSE(CrashGuard::isValidLockfileData(none));
    guard.removeOrphanedLockFiles({});
    EXPECT_FALSE(guard.tearDown());
}

TEST(CrashGuardTest, WithoutItsFolderTheGuardWritesAndReadsNoFile) {
    // A guard used before start-up gave it its folder (as in the main window's tests) once
    // wrote "<pid>.lock" into the working folder.
    katest::TempDir dir;
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    // Planted under the name a guard without a folder would use if it resolved "<pid>.lock"
    // against the working folder. Reading must not pick it up and writing must not change it.
    katest::writeFile(dir / (std::to_string(PID) + ".lock"), "DIRTY_STATE=DIRTY\n");
    CrashGuard guard(PID);
    EXPECT_TRUE(guard.readMap().empty());
    guard.write("DIRTY_STATE", "CLEAN");
    // The working folder belongs to the whole process, so it is put back before the temporary
    // folder is deleted and other tests run.
    fs::current_path(before);
    EXPECT_EQ(katest::readFile(dir / (std::to_string(PID) + ".lock")), "DIRTY_STATE=DIRTY\n");
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
}

// tearDown tells whether it deleted a file: true the first time, false once the file is gone.
// Calling it twice does no harm.
TEST(CrashGuardTest, TearDownThenNothingLeft) {
    katest::TempDir dir;
    CrashGuard guard(PID);
    guard.setPath(dir.path());
    EXPECT_TRUE(guard.tearDown());
    EXPECT_FALSE(fs::exists(guard.getLockFile()));
    EXPECT_FALSE(guard.tearDown());
}

TEST(CrashGuardTest, ProcessIdOfLockFileNames) {
    katest::TempDir dir;
    // The number is the text before the first dot, so "12.x.lock" gives 12, and that text must be
    // all digits, so "12a.lock" gives -1. 99999999999 does not fit an int, whose largest value
    // here is 2147483647, and gives -1 too. 0 is a valid result, so failure has to be tested as
    // -1.
    const std::pair<const char*, int> cases[] = {
        {"123.lock", 123}, {"0.lock", 0}, {"12.x.lock", 12}, {"abc.lock", -1},
        {"12a.lock", -1},  {".lock", -1}, {"lock", -1},      {"99999999999.lock", -1},
    };
    for (const auto& [name, pid] : cases) {
        // The files are really created, because a valid name alone is not enough: 5.lock, which
        // does not exist, gives -1 after the loop.
        katest::writeFile(dir / name, "");
        EXPECT_EQ(CrashGuard::getPidFromLockFile(dir / name), pid) << name;
    }
    EXPECT_EQ(CrashGuard::getPidFromLockFile(dir / "5.lock"), -1); // missing
}

// The other side of HeldLockKeepsARunRunningThoughItsExecutableWasReplaced: a run that sets up
// its crash guard and temporary folder in the folders the environment names, tells where they
// are and lives until it is killed. Skipped unless started so.
TEST(CrashGuardTest, LockHoldingRun) {
    const char* folder = std::getenv("KA_TEST_LOCK_FOLDER");
    if (!folder)
        GTEST_SKIP() << "runs only as the child of the replaced-executable test";
    // The instance uses this process's real id, unlike the guards made with PID, and so it holds
    // the lock that the parent looks for.
    CrashGuard& guard = CrashGuard::getInstance();
    guard.setPath(folder);
    guard.write(CrashGuard::KEY_LAST_SAVE, "/data/running.kaproject");
    // The test main gave this process a cache folder of its own; the parent's is the one.
    ::setenv("XDG_CACHE_HOME", std::getenv("KA_TEST_CACHE_FOLDER"), 1);
    const fs::path temp = TempFolder::get();
    // Written under another name and then renamed, so the parent, which polls for "ready", can
    // never read a half-written path. The stream is a temporary and is closed at the end of this
    // statement, before the rename.
    std::ofstream(fs::path(folder) / "ready.tmp") << temp.string();
    fs::rename(fs::path(folder) / "ready.tmp", fs::path(folder) / "ready");
    // Never returns, so the lock and the temporary folder last until the parent's SIGKILL, which
    // also keeps any clean-up from running, as in a real crash.
    for (;;)
        ::pause();
}

TEST(CrashGuardTest, HeldLockKeepsARunRunningThoughItsExecutableWasReplaced) {
    katest::TempDir dir;
    const fs::path folder = dir / "autosave";
    fs::create_directories(folder);
    // The three variables must be set before the spawn, because the child receives a copy of
    // environ at that moment.
    katest::EnvironmentOverride cache("XDG_CACHE_HOME", (dir / "cache").c_str());
    katest::EnvironmentOverride lockFolder("KA_TEST_LOCK_FOLDER", folder.c_str());
    katest::EnvironmentOverride childCache("KA_TEST_CACHE_FOLDER", (dir / "cache").c_str());
    const fs::path program = dir / "lifecycle_tests_copy";
    // The child runs from a copy, so that its program file can be replaced later without touching
    // the test executable itself.
    fs::copy_file("/proc/self/exe", program);

    std::string exe = program.string();
    std::string filter = "--gtest_filter=CrashGuardTest.LockHoldingRun";
    char* argv[] = {exe.data(), filter.data(), nullptr};
    pid_t child = -1;
    ASSERT_EQ(::posix_spawn(&child, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    // Also when a check below fails, the child goes.
    struct Reaper {
        pid_t& pid;
        ~Reaper() {
            if (pid > 0 && ::kill(pid, SIGKILL) == 0)
                ::waitpid(pid, nullptr, 0);
        }
    } reaper{child};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!fs::exists(folder / "ready") && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(fs::exists(folder / "ready")) << "the child never got ready";
    const fs::path childTemp = katest::readFile(folder / "ready");
    const fs::path childLock = folder / (std::to_string(child) + ".lock");
    ASSERT_TRUE(fs::exists(childLock));
    ASSERT_TRUE(fs::is_directory(childTemp));

    // An update replaces the program's file while it runs: the running copy is no longer the
    // same file as any executable on disk.
    fs::copy_file("/proc/self/exe", dir / "new_copy");
    // The rename puts a new file under the old path, while the child keeps running from the old
    // one. Copying straight over the path would fail, since Linux refuses to write to a program
    // file that is being executed.
    fs::rename(dir / "new_copy", program);

    // This process's guard: it has a fake id and holds no lock, but it runs.
    CrashGuard second(PID);
    second.setPath(folder);
    std::vector<int> byProcessList = platform::findInstancesOfThisProgram();
    // No process has the id PID and its guard holds no lock, so it is added by hand; otherwise the
    // second guard's own file could count as an orphan.
    byProcessList.push_back(PID);
    EXPECT_EQ(std::count(byProcessList.begin(), byProcessList.end(), child), 0)
        << "the process list alone does not see the run";
    // Adds the ids whose lock files in the folder are held, which is how the child gets back into
    // the list after the process list has missed it.
    const std::vector<int> running = CrashGuard::withLockHolders(folder, byProcessList);
    EXPECT_EQ(std::count(running.begin(), running.end(), child), 1);

    // Both lists must protect the child. With the first, which lacks its id, the held lock is the
    // only thing that keeps its file.
    for (const std::vector<int>& ids : {byProcessList, running}) {
        EXPECT_FALSE(second.foundOrphanedLocks(ids)) << "no recovery is offered";
        EXPECT_TRUE(second.getOrphanLockData(ids).getSavePath().empty());
        second.removeOrphanedLockFiles(ids);
        EXPECT_TRUE(fs::exists(childLock));
    }
    EXPECT_EQ(TempFolder::removeFoldersOfEndedRuns(running), 0);
    EXPECT_TRUE(fs::is_directory(childTemp));
    EXPECT_EQ(CrashGuard::read(CrashGuard::KEY_LAST_SAVE, childLock), "/data/running.kaproject");

    // Killed, the run lets go of its lock: now its file and folder are a finished run's.
    ::kill(child, SIGKILL);
    int status = 0;
    // The lock is released when the process ends, not when the signal is sent, so the child must
    // be waited for before the lock is looked at again.
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    const pid_t ended = child;
    // The child has been reaped and its id may be given to another process, so the Reaper must no
    // longer signal it.
    child = -1;
    const std::vector<int> after = CrashGuard::withLockHolders(folder, byProcessList);
    EXPECT_EQ(std::count(after.begin(), after.end(), ended), 0);
    EXPECT_TRUE(second.foundOrphanedLocks(after));
    EXPECT_EQ(second.getOrphanLockData(after).getSavePath(), "/data/running.kaproject");
    second.removeOrphanedLockFiles(after);
    EXPECT_FALSE(fs::exists(childLock));
    EXPECT_EQ(TempFolder::removeFoldersOfEndedRuns(after), 1);
    EXPECT_FALSE(fs::exists(childTemp));
}

TEST(CrashGuardTest, TheRunsOwnFileIsLockedForItsWholeLife) {
    katest::TempDir dir;
    CrashGuard guard(static_cast<int>(::getpid()));
    guard.setPath(dir.path());
    EXPECT_TRUE(platform::isFileLocked(guard.getLockFile().string()));
    // Every rewrite replaces the file; the new one is locked too, and no temporary file stays.
    guard.write(CrashGuard::KEY_LAST_SAVE, "/a");
    guard.write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_DIRTY);
    EXPECT_TRUE(platform::isFileLocked(guard.getLockFile().string()));
    EXPECT_EQ(mode(guard.getLockFile()), 0600u);
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    // The list of running ids is empty, so nothing but the lock can save the file from being taken
    // for an orphan.
    EXPECT_FALSE(CrashGuard::isOrphanedLockFile(fs::directory_entry(guard.getLockFile()), {}))
        << "locked, even when the process list misses it";
    EXPECT_TRUE(guard.tearDown());
    EXPECT_FALSE(fs::exists(guard.getLockFile()));
    // A guard for another process id (tests plant orphans with them) holds no lock.
    CrashGuard other(PID);
    other.setPath(dir.path());
    EXPECT_FALSE(platform::isFileLocked(other.getLockFile().string()));
    EXPECT_FALSE(platform::isFileLocked((dir / "missing.lock").string()));
}

TEST(CrashGuardTest, TheInstanceUsesThisProcess) {
    EXPECT_EQ(CrashGuard::getInstance().getPid(), static_cast<int>(::getpid()));
    // The shared pointer must refer to the one instance rather than to a second guard, which would
    // otherwise work on the same lock file.
    EXPECT_EQ(CrashGuard::getShPtr().get(), &CrashGuard::getInstance());
    EXPECT_EQ(CrashGuard::getShPtr(), CrashGuard::getShPtr());
}

// A lock file that cannot be deleted (its folder is read-only for a user other than root) is
// logged and skipped, and start-up goes on. Runs in a child process as an ordinary user.
TEST(CrashGuardTest, UndeletableOrphanIsLoggedAndSkipped) {
    // The other user must reach the folder: the test's home and the folder above it let it pass
    // (not list) while the test runs.
    const fs::path home = katest::processHome();
    // mkdtemp replaces the X characters in place, so it needs a writable buffer, and base holds
    // the real path afterwards.
    std::string base = (home / "kat-lock-XXXXXX").string();
    ASSERT_NE(::mkdtemp(base.data()), nullptr);
    const fs::path folder = fs::path(base) / "autosave";
    fs::create_directories(folder);
    const unsigned nobody = 65534;
    // Root may delete files in a read-only folder, so a run as root needs another user for the
    // test to mean anything. Without root the current user serves.
    if (::geteuid() == 0) {
        ASSERT_EQ(::chmod(home.c_str(), 0711), 0);
        ASSERT_EQ(::chmod(base.c_str(), 0711), 0);
        ASSERT_EQ(::chown(folder.c_str(), nobody, nobody), 0);
    }
    // Giving up root cannot be undone within a process, so this happens in a child and the test
    // process keeps its rights.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Nothing may return into the tests from here.
        const int code = [&]() noexcept {
            try {
                // The group is changed first, because after setuid the process no longer has the
                // right to change it.
                if (::geteuid() == 0 && (::setgid(nobody) != 0 || ::setuid(nobody) != 0))
                    return 10;
                katest::WxLogCapture log;
                CrashGuard guard(PID);
                guard.setPath(folder);
                katest::writeFile(folder / "1.lock", "LAST_SAVE=/x\n");
                // Deleting a file needs write permission on its folder, not on the file. This
                // comes last since setPath and the planted file need the folder writable.
                if (::chmod(folder.c_str(), 0500) != 0)
                    return 11;
                bool threw = false;
                try {
                    guard.removeOrphanedLockFiles({PID});
                } catch (...) {
                    threw = true;
                }
                const bool stillThere = fs::exists(folder / "1.lock");
                const bool logged =
                    log.contains("Cannot delete the orphaned lock file", wxLOG_Warning);
                ::chmod(folder.c_str(), 0700);
                // The first failed condition decides the exit code, the only result the parent
                // receives. 0 means that the file stayed, the warning was logged and nothing was
                // thrown.
                return threw ? 12 : !stillThere ? 13 : !logged ? 14 : 0;
            } catch (const std::exception& e) {
                std::fprintf(stderr, "child: %s\n", e.what());
                return 15;
            }
        }();
        ::_exit(code);
    }
    int status = 0;
    // The permissions are put back before the status is checked, because a failing ASSERT leaves
    // the test at once and would keep the home folder open to others.
    const pid_t ended = ::waitpid(child, &status, 0);
    ::chmod(home.c_str(), 0700);
    ::chmod(folder.c_str(), 0700);
    ASSERT_EQ(ended, child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "10: no user switch, 11: no chmod, 12: raised, "
                                         "13: deleted, 14: not logged, 15: other failure";
    fs::remove_all(base);
}
