#include "common/hang_report.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace katest {
namespace {

using Clock = std::chrono::steady_clock;

/// What runs now and until when it may run. Every test start, test end and the program's end
/// set a new deadline; the watching thread looks at it once a second.
///
/// Tests fork: a child gets only the forking thread, and a lock another thread held at the fork
/// stays locked in the child for good (the address sanitizer's allocator locks among them). So
/// the watching thread is fully started before the first test, and between its looks it only
/// sleeps: it takes no lock and allocates nothing until it reports.
class HangWatch {
public:
    explicit HangWatch(std::chrono::seconds limit) : limit_(limit) {
        arm("the start, before the first test");
        std::thread([this] { watch(); }).detach();
        while (!watching_.load())
            std::this_thread::yield();
    }

    void arm(std::string what) {
        std::lock_guard lock(mutex_);
        what_ = std::move(what);
        deadline_.store((Clock::now() + limit_).time_since_epoch().count());
    }

private:
    [[noreturn]] void watch() {
        watching_.store(true);
        while (Clock::now().time_since_epoch().count() < deadline_.load()) {
            const timespec second{1, 0};
            ::nanosleep(&second, nullptr);
        }
        {
            std::lock_guard lock(mutex_);
            std::fprintf(stderr,
                         "\nHANG: %s still runs after %lld s; the stacks of all threads follow.\n",
                         what_.c_str(), static_cast<long long>(limit_.count()));
        }
        std::fflush(stderr);
        printStacks();
        std::abort();
    }

    /// gdb, attached to this process, prints every thread's stack to standard error.
    static void printStacks() {
        // Where the kernel lets only a parent trace its children, this process allows it.
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        const std::string pid = std::to_string(::getpid());
        const char* argv[] = {"gdb",
                              "-nx",
                              "-batch",
                              "-p",
                              pid.c_str(),
                              "-ex",
                              "set pagination off",
                              "-ex",
                              "thread apply all bt",
                              nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, STDERR_FILENO, STDOUT_FILENO);
        pid_t child = 0;
        if (posix_spawnp(&child, "gdb", &actions, nullptr, const_cast<char**>(argv), environ) ==
            0) {
            int status = 0;
            ::waitpid(child, &status, 0);
        } else {
            std::fprintf(stderr, "HANG: gdb could not be started, no stacks.\n");
        }
        posix_spawn_file_actions_destroy(&actions);
    }

    const std::chrono::seconds limit_;
    std::atomic<bool> watching_{false};
    std::atomic<Clock::rep> deadline_{0};
    /// Guards `what_`: taken by the tests' thread, and by the watching thread only to report.
    std::mutex mutex_;
    std::string what_;
};

class HangListener : public ::testing::EmptyTestEventListener {
public:
    explicit HangListener(HangWatch& watch) : watch_(watch) {}

    void OnTestStart(const ::testing::TestInfo& test) override {
        watch_.arm(std::string("the test ") + test.test_suite_name() + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo& test) override {
        watch_.arm(std::string("the process, after the test ") + test.test_suite_name() + "." +
                   test.name() + ",");
    }
    void OnTestProgramEnd(const ::testing::UnitTest&) override {
        watch_.arm("the process's end, after its last test,");
    }

private:
    HangWatch& watch_;
};

} // namespace

void reportHangs() {
    const char* value = std::getenv("KA_TEST_HANG_SECONDS");
    if (value == nullptr || *value == '\0')
        return;
    const long seconds = std::strtol(value, nullptr, 10);
    if (seconds <= 0)
        return;
    // Lives until the process ends: the watching thread uses it to the last moment.
    static HangWatch* const watch = new HangWatch(std::chrono::seconds(seconds));
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangListener(*watch));
}

} // namespace katest
