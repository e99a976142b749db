// The test processes' own safety net (common/hang_report.h): a test that hangs names itself,
// shows where it waits, and ends its process with the children it forked.
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

[[gnu::noinline]] void waitForeverInTheHangReportTest() {
    std::mutex mutex;
    std::condition_variable never;
    std::unique_lock lock(mutex);
    never.wait(lock, [] { return false; });
}

[[gnu::noinline]] void pauseForeverInTheHangReportTestsChild() {
    for (;;)
        ::pause();
}

/// The hanging test of the process the test below starts, beside a child of its own that hangs
/// too and keeps the output it inherited open. It exists only in that process (the variable
/// set): nowhere else is it listed, counted or run.
class HangingTest : public ::testing::Test {
    void TestBody() override {
        if (::fork() == 0)
            pauseForeverInTheHangReportTestsChild();
        waitForeverInTheHangReportTest();
    }
};

[[maybe_unused]] const bool hangingTestRegistered = [] {
    if (std::getenv("KA_TEST_HANG_REPORT_CHILD") != nullptr)
        ::testing::RegisterTest("HangReportTest", "HangsInAProcessOfItsOwn", nullptr, nullptr,
                                __FILE__, __LINE__,
                                []() -> ::testing::Test* { return new HangingTest; });
    return true;
}();

TEST(HangReportTest, AHungTestIsNamedItsStacksPrintedAndItsProcessGroupEnded) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the hang report is off under ThreadSanitizer";
#endif
    int pipe[2];
    ASSERT_EQ(::pipe(pipe), 0);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    const std::string exe = "/proc/" + std::to_string(::getpid()) + "/exe";
    const char* argv[] = {exe.c_str(), "--gtest_filter=HangReportTest.HangsInAProcessOfItsOwn",
                          nullptr};
    std::vector<const char*> environment = {"KA_TEST_HANG_REPORT_CHILD=1",
                                            "KA_TEST_HANG_SECONDS=1"};
    for (char** variable = environ; *variable != nullptr; ++variable) {
        if (std::strncmp(*variable, "KA_TEST_HANG_SECONDS=", 21) != 0 &&
            std::strncmp(*variable, "KA_TEST_TIME_LIMIT=", 19) != 0)
            environment.push_back(*variable);
    }
    environment.push_back(nullptr);
    pid_t process = 0;
    const int spawned =
        posix_spawn(&process, exe.c_str(), &actions, nullptr, const_cast<char**>(argv),
                    const_cast<char**>(environment.data()));
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    ASSERT_EQ(spawned, 0);

    // The output ends once no process holds it any more: the hung one, its child and the gdbs.
    // Far more than the report takes (a second, then gdb's stacks of two processes), far less
    // than the report's own alarm (a minute).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(45);
    std::string output;
    bool ended = false;
    while (!ended && std::chrono::steady_clock::now() < deadline) {
        pollfd ready{pipe[0], POLLIN, 0};
        if (::poll(&ready, 1, 200) <= 0)
            continue;
        char buffer[4096];
        const ssize_t read = ::read(pipe[0], buffer, sizeof buffer);
        if (read > 0)
            output.append(buffer, static_cast<size_t>(read));
        else if (read == 0 || errno != EINTR)
            ended = true;
    }
    ::close(pipe[0]);
    if (!ended)
        ::kill(process, SIGKILL);
    int status = 0;
    ::waitpid(process, &status, 0);
    // The hung process led its own group, its child in it: nothing of it may be left (a killed
    // child's end may take a moment to be collected). Whatever is left is ended here.
    bool groupLeft = true;
    for (int look = 0; look < 100 && groupLeft; ++look) {
        groupLeft = ::kill(-process, 0) == 0;
        if (groupLeft)
            ::usleep(50 * 1000);
    }
    ::kill(-process, SIGKILL);

    EXPECT_TRUE(ended) << "the hung process's output is still open\n" << output;
    EXPECT_FALSE(groupLeft) << "a process of the hung test's group still runs";
    EXPECT_NE(
        output.find("HANG: the test HangReportTest.HangsInAProcessOfItsOwn still runs after 1 s"),
        std::string::npos)
        << output;
    // gdb's stacks of the waiting thread and of the waiting child.
    EXPECT_NE(output.find("waitForeverInTheHangReportTest"), std::string::npos) << output;
    EXPECT_NE(output.find("pauseForeverInTheHangReportTestsChild"), std::string::npos) << output;
    EXPECT_EQ(output.find("[  PASSED  ]"), std::string::npos) << output;
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << status;
}

} // namespace
