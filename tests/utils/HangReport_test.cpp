// The test processes' own safety net (common/hang_report.h): a test that hangs names itself,
// shows where it waits, and ends the process.
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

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

// Hangs in the process of its own that the test below starts, beside a child of its own that
// hangs too (and dies with it); skipped everywhere else.
TEST(HangReportTest, HangsInAProcessOfItsOwn) {
    if (std::getenv("KA_TEST_HANG_REPORT_CHILD") == nullptr)
        GTEST_SKIP() << "hangs only in the process the hang report's test starts";
    const pid_t parent = ::getpid();
    if (::fork() == 0) {
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != parent)
            ::_exit(0);
        pauseForeverInTheHangReportTestsChild();
    }
    waitForeverInTheHangReportTest();
}

TEST(HangReportTest, AHungTestIsNamedItsStacksPrintedAndTheProcessAborts) {
#if defined(__SANITIZE_THREAD__)
    GTEST_SKIP() << "the hang report is off under ThreadSanitizer";
#endif
    const std::string command = "KA_TEST_HANG_SECONDS=1 KA_TEST_HANG_REPORT_CHILD=1 /proc/" +
                                std::to_string(::getpid()) +
                                "/exe --gtest_filter=HangReportTest.HangsInAProcessOfItsOwn 2>&1";
    FILE* child = ::popen(command.c_str(), "r");
    ASSERT_NE(child, nullptr);
    std::string output;
    char buffer[4096];
    while (const size_t read = std::fread(buffer, 1, sizeof buffer, child))
        output.append(buffer, read);
    const int status = ::pclose(child);

    EXPECT_NE(
        output.find("HANG: the test HangReportTest.HangsInAProcessOfItsOwn still runs after 1 s"),
        std::string::npos)
        << output;
    // gdb's stacks of the waiting thread and of the waiting child.
    EXPECT_NE(output.find("waitForeverInTheHangReportTest"), std::string::npos) << output;
    EXPECT_NE(output.find("pauseForeverInTheHangReportTestsChild"), std::string::npos) << output;
    EXPECT_EQ(output.find("[  PASSED  ]"), std::string::npos) << output;
    // Aborted: the shell either became the test process or reports its end as 128 + SIGABRT.
    EXPECT_TRUE((WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) ||
                (WIFEXITED(status) && WEXITSTATUS(status) == 128 + SIGABRT))
        << status;
}

} // namespace
