#include "utils/TempFolder.h"

#include "common/test_env.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

unsigned modeOf(const fs::path& p) {
    struct stat st {};
    EXPECT_EQ(::lstat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
}

fs::path cacheBase() {
    return fs::path(std::getenv("XDG_CACHE_HOME")) / "ka";
}

// Sets an environment variable for one scope.
class ScopedEnv {
public:
    ScopedEnv(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_old = old, m_had = true;
        ::setenv(name, value.c_str(), 1);
    }
    ~ScopedEnv() {
        if (m_had)
            ::setenv(m_name, m_old.c_str(), 1);
        else
            ::unsetenv(m_name);
    }

private:
    const char* m_name;
    std::string m_old;
    bool m_had = false;
};

// Runs `child` in a forked process; returns its exit status. The child leaves with _exit, so the
// test process's own exit-time clean-up (its HOME) never runs twice.
template <class F> int inChild(F child) {
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(child() ? 0 : 1);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace

// Must stay the first test of this file: nothing may create the folder before first use.
TEST(TempFolderTest, CreatedOnFirstUsePrivateAndStable) {
    ASSERT_FALSE(TempFolder::isCreated());
    EXPECT_FALSE(fs::exists(cacheBase()) && !fs::is_empty(cacheBase()));

    const fs::path folder = TempFolder::get();
    EXPECT_TRUE(TempFolder::isCreated());
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(folder)));
    EXPECT_EQ(folder.parent_path(), cacheBase());
    EXPECT_EQ(modeOf(folder), 0700u);
    EXPECT_EQ(modeOf(cacheBase()), 0700u);
    EXPECT_EQ(TempFolder::get(), folder);
}

TEST(TempFolderTest, RemoveTakesTheContentButNotWhatLinksPointTo) {
    katest::TempDir outside;
    katest::writeFile(outside / "keep.txt", "user data");

    const fs::path folder = TempFolder::get();
    katest::writeFile(folder / "unpacked" / "word" / "document.xml", "<w/>");
    fs::create_directory_symlink(outside.path(), folder / "unpacked" / "link");
    fs::create_symlink(outside / "keep.txt", folder / "file-link");

    EXPECT_TRUE(TempFolder::remove());
    EXPECT_FALSE(fs::exists(fs::symlink_status(folder)));
    EXPECT_FALSE(TempFolder::isCreated());
    EXPECT_EQ(katest::readFile(outside / "keep.txt"), "user data");

    // The next use makes a fresh folder.
    const fs::path again = TempFolder::get();
    EXPECT_NE(again, folder);
    EXPECT_TRUE(fs::is_directory(again));
    EXPECT_TRUE(TempFolder::remove());
    EXPECT_TRUE(TempFolder::remove()); // nothing left to remove is not a failure
}

TEST(TempFolderTest, EachProcessHasItsOwnFolder) {
    const fs::path parentFolder = TempFolder::get();
    katest::writeFile(parentFolder / "export.docx.part", "half written");
    katest::TempDir report;

    const int status = inChild([&] {
        // The parent's folder is not this process's: removing must leave it alone.
        if (TempFolder::isCreated() || !TempFolder::remove() || !fs::exists(parentFolder))
            return false;
        const fs::path own = TempFolder::get();
        katest::writeFile(report / "child.txt", own.string());
        return own != parentFolder && fs::is_directory(own) && TempFolder::remove() &&
               !fs::exists(own);
    });
    EXPECT_EQ(status, 0);
    EXPECT_FALSE(katest::readFile(report / "child.txt").empty());
    EXPECT_EQ(katest::readFile(parentFolder / "export.docx.part"), "half written");
    EXPECT_EQ(TempFolder::get(), parentFolder);
}

TEST(TempFolderTest, FallsBackWhenTheCacheFolderIsUnusable) {
    ASSERT_TRUE(TempFolder::remove());
    katest::TempDir dir;
    katest::writeFile(dir / "not-a-folder", "");
    {
        ScopedEnv cache("XDG_CACHE_HOME", (dir / "not-a-folder").string());
        const fs::path folder = TempFolder::get();
        EXPECT_EQ(folder.parent_path(), fs::path(std::getenv("XDG_RUNTIME_DIR")) / "ka");
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_TRUE(TempFolder::remove());
    }
    {
        ScopedEnv cache("XDG_CACHE_HOME", (dir / "not-a-folder").string());
        ScopedEnv runtime("XDG_RUNTIME_DIR", "relative/is/ignored");
        ScopedEnv tmp("TMPDIR", dir.path().string());
        const fs::path folder = TempFolder::get();
        EXPECT_EQ(folder.parent_path(), dir.path());
        EXPECT_EQ(folder.filename().string().rfind("ka-tmp-", 0), 0u);
        EXPECT_EQ(modeOf(folder), 0700u);
        EXPECT_TRUE(TempFolder::remove());
    }
}

// A fresh process creates its folder under a base that the test chose and ends normally; only
// the exit hook can have removed the folder.
TEST(TempFolderTest, FoldersOfEndedRunsAreRemoved) {
    const fs::path own = TempFolder::get();
    const std::string self = std::to_string(::getpid());
    EXPECT_EQ(own.filename().string().rfind("tmp-" + self + "-", 0), 0u) << own;

    const fs::path base = cacheBase();
    struct Case {
        const char* name;
        bool removed;
    };
    const Case cases[] = {
        {"tmp-999999-abcdef", true},                           // a run that ended
        {"tmp-4242-abcdef", false},                            // a running instance
        {"tmp-abcdef", false},                                 // no process id in the name
        {"other-999998-abcdef", false}, {"tmp-999997", false}, // not the form of a folder name
    };
    for (const auto& c : cases) {
        fs::create_directories(base / c.name / "inner");
        katest::writeFile(base / c.name / "inner" / "f.txt", "x");
    }
    katest::writeFile(base / "tmp-999996-file", "a file, not a folder");

    EXPECT_EQ(TempFolder::removeFoldersOfEndedRuns({4242}), 1);
    for (const auto& c : cases)
        EXPECT_EQ(fs::exists(base / c.name), !c.removed) << c.name;
    EXPECT_TRUE(fs::exists(base / "tmp-999996-file"));
    // The own folder stays, whatever the list says.
    EXPECT_TRUE(fs::is_directory(own));
    for (const auto& c : cases)
        fs::remove_all(base / c.name);
    fs::remove(base / "tmp-999996-file");
}

TEST(TempFolderDeathTest, RemovedAtNormalExit) {
    // The child starts anew (no folder of this process inherited) and runs this test again up
    // to the statement below: it finds the parent's base in the environment.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const char* inherited = std::getenv("KA_TEMPFOLDER_BASE");
    std::optional<katest::TempDir> own;
    if (!inherited)
        own.emplace();
    const fs::path base = inherited ? fs::path(inherited) : own->path();
    ScopedEnv env("KA_TEMPFOLDER_BASE", base.string());
    const fs::path report = base / "report.txt";
    EXPECT_EXIT(
        {
            ::setenv("XDG_CACHE_HOME", base.c_str(), 1);
            const fs::path folder = TempFolder::get();
            katest::writeFile(folder / "content.txt", "x");
            katest::writeFile(report, folder.string());
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    const fs::path childFolder = katest::readFile(report);
    ASSERT_FALSE(childFolder.empty());
    EXPECT_EQ(childFolder.parent_path(), base / "ka");
    EXPECT_FALSE(fs::exists(fs::symlink_status(childFolder)));
}
