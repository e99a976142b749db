/*
 * Runs process lookup against real processes of the running system. The first test starts a fork
 * of the test program and a "cat", then expects lookup by executable and by name to find the fork
 * and the test itself but not "cat". The second passes a folder that does not exist. A child
 * blocks on a pipe until its owner's destructor ends and reaps it.
 */
#include "lifecycle/ProcessFinder.h"

#include "platform/process_info.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

bool contains(const std::vector<int>& ids, int id) {
    return std::find(ids.begin(), ids.end(), id) != ids.end();
}

// A child that runs until its pipe closes: a copy of this test program (fork), or another
// program reading the pipe ("cat").
class PipeChild {
public:
    explicit PipeChild(bool otherProgram) {
        int fds[2];
        EXPECT_EQ(::pipe(fds), 0);
        if (otherProgram) {
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_adddup2(&actions, fds[0], STDIN_FILENO);
            // "cat" must not keep this write end, or it would never see the end of its input.
            posix_spawn_file_actions_addclose(&actions, fds[1]);
            char cat[] = "cat";
            char* argv[] = {cat, nullptr};
            EXPECT_EQ(::posix_spawnp(&pid_, "cat", &actions, nullptr, argv, environ), 0);
            posix_spawn_file_actions_destroy(&actions);
        } else {
            pid_ = ::fork();
            // The child closes its inherited write end first, because read returns 0 only once no
            // process holds one. _exit then leaves without running the parent's exit handlers or
            // flushing its copied buffers.
            if (pid_ == 0) {
                ::close(fds[1]);
                char byte;
                while (::read(fds[0], &byte, 1) > 0) {
                }
                ::_exit(0);
            }
        }
        ::close(fds[0]);
        writeEnd_ = fds[1];
    }
    // Closing comes before waitpid: the child exits on end of input, so the reverse order would
    // wait forever.
    ~PipeChild() {
        ::close(writeEnd_);
        int status = 0;
        ::waitpid(pid_, &status, 0);
    }
    int pid() const { return static_cast<int>(pid_); }

private:
    pid_t pid_ = -1;
    int writeEnd_ = -1;
};

} // namespace

TEST(ProcessFinderTest, FindsItselfAndCopiesOfItsExecutableOnly) {
    const int self = ProcessFinder::getCurrentProcessId();
    EXPECT_EQ(self, static_cast<int>(::getpid()));
    EXPECT_TRUE(contains(ProcessFinder::findKaInstances(), self));

    // The order matters. "cat" starts second and inherits the write end of copy's pipe, so it has
    // to end first; locals are destroyed in reverse order, which does that.
    PipeChild copy(false);
    PipeChild other(true);
    ASSERT_GT(copy.pid(), 0);
    ASSERT_GT(other.pid(), 0);
    // posix_spawn returns once the child runs "cat".
    const std::vector<int> found = ProcessFinder::findKaInstances();
    EXPECT_TRUE(contains(found, self));
    EXPECT_TRUE(contains(found, copy.pid()));
    EXPECT_FALSE(contains(found, other.pid()));

    const std::string name = platform::currentExecutableName();
    EXPECT_EQ(name, "lifecycle_tests");
    const auto byName = ProcessFinder::findProcessIds(name);
    EXPECT_TRUE(contains(byName, self));
    EXPECT_TRUE(contains(byName, copy.pid()));
    EXPECT_FALSE(contains(byName, other.pid()));
    // The name of the other platform's program finds nothing here.
    EXPECT_TRUE(ProcessFinder::findProcessIds("ka.exe").empty());
}

TEST(ProcessFinderTest, UnreadableOrMissingProcessFolders) {
    const int self = ProcessFinder::getCurrentProcessId();
    // A process folder that does not exist still gives the current process.
    EXPECT_EQ(platform::findInstancesOfThisProgram("/nonexistent/proc"), std::vector<int>{self});
    EXPECT_TRUE(platform::findProcessesByName("kat", "/nonexistent/proc").empty());
}
