#include "common/hang_report.h"

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace katest {
namespace {

using Clock = std::chrono::steady_clock;

/// What runs now and until when it may run. The watching thread waits for the deadline; every
/// test start, test end and the program's end set a new one.
class HangWatch {
public:
    explicit HangWatch(std::chrono::seconds limit) : limit_(limit) {
        arm("the start, before the first test");
        std::thread([this] { watch(); }).detach();
    }

    void arm(std::string what) {
        std::lock_guard lock(mutex_);
        what_ = std::move(what);
        deadline_ = Clock::now() + limit_;
        changed_.notify_all();
    }

private:
    [[noreturn]] void watch() {
        std::unique_lock lock(mutex_);
        for (;;) {
            const auto deadline = deadline_;
            if (changed_.wait_until(lock, deadline, [&] { return deadline_ != deadline; }))
                continue;
            break;
        }
        std::fprintf(stderr,
                     "\nHANG: %s still runs after %lld s; the stacks of all threads follow.\n",
                     what_.c_str(), static_cast<long long>(limit_.count()));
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
    std::mutex mutex_;
    std::condition_variable changed_;
    std::string what_;
    Clock::time_point deadline_;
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
