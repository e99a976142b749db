#include "common/hang_report.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace katest {
namespace {

/// What runs now and how many more seconds it may run. Every test start, test end and the
/// program's end give it the whole limit again; the watching thread counts it down once a second
/// (a second slept, so a report may come a little late, never early).
///
/// Tests fork: a child gets only the forking thread, and a lock another thread held at the fork
/// stays locked in the child for good (the address sanitizer's allocator locks among them). So
/// the watching thread is fully started before the first test, and between its looks it only
/// sleeps: it takes no lock and allocates nothing until it reports.
class HangWatch {
public:
    explicit HangWatch(long limitSeconds) : limitSeconds_(limitSeconds) {
        arm("the start, before the first test");
        std::thread([this] { watch(); }).detach();
        while (!watching_.load())
            std::this_thread::yield();
    }

    void arm(const std::string& what) {
        std::lock_guard lock(mutex_);
        std::snprintf(what_, sizeof what_, "%s", what.c_str());
        secondsLeft_.store(limitSeconds_);
    }

private:
    [[noreturn]] void watch() {
        watching_.store(true);
        while (secondsLeft_.fetch_sub(1) > 0) {
            const timespec second{1, 0};
            ::nanosleep(&second, nullptr);
        }
        // What hangs may hold the allocator's locks: from here on nothing is allocated, and
        // should the report itself get stuck, the alarm still ends the process.
        ::alarm(120);
        char seconds[24];
        std::snprintf(seconds, sizeof seconds, "%ld", limitSeconds_);
        {
            std::lock_guard lock(mutex_);
            say("\nHANG: ", what_, " still runs after ", seconds,
                " s; the stacks of its threads, and of its children's, follow.\n");
        }
        printStacks(::getpid());
        // A child forked by the tests' thread that never ends (one that found a lock taken
        // for good in its copy of the process) shows where it waits too.
        char path[64];
        std::snprintf(path, sizeof path, "/proc/self/task/%d/children",
                      static_cast<int>(::getpid()));
        char children[512] = {};
        if (const int fd = ::open(path, O_RDONLY); fd >= 0) {
            const ssize_t read = ::read(fd, children, sizeof children - 1);
            children[read > 0 ? read : 0] = '\0';
            ::close(fd);
        }
        for (char* next = children; *next != '\0';) {
            char* end = nullptr;
            const long child = std::strtol(next, &end, 10);
            if (end == next)
                break;
            next = end;
            if (child > 0)
                printStacks(static_cast<pid_t>(child));
        }
        std::abort();
    }

    template <class... Texts> static void say(const Texts&... texts) { (writeText(texts), ...); }
    static void writeText(const char* text) {
        for (std::size_t left = std::strlen(text); left > 0;) {
            const ssize_t written = ::write(STDERR_FILENO, text, left);
            if (written <= 0)
                return;
            text += written;
            left -= static_cast<std::size_t>(written);
        }
    }

    /// gdb, attached to the process, prints every thread's stack to standard output (which
    /// ctest keeps beside standard error).
    static void printStacks(pid_t process) {
        // Where the kernel lets only a parent trace its children, this process allows it.
        ::prctl(PR_SET_PTRACER, PR_SET_PTRACER_ANY, 0, 0, 0);
        char pid[24];
        std::snprintf(pid, sizeof pid, "%d", static_cast<int>(process));
        say("HANG: the stacks of process ", pid, ":\n");
        const char* argv[] = {"gdb",
                              "-nx",
                              "-batch",
                              "-p",
                              pid,
                              "-ex",
                              "set pagination off",
                              "-ex",
                              "thread apply all bt",
                              nullptr};
        pid_t gdb = 0;
        if (posix_spawnp(&gdb, "gdb", nullptr, nullptr, const_cast<char**>(argv), environ) != 0) {
            say("HANG: gdb could not be started, no stacks.\n");
            return;
        }
        int status = 0;
        ::waitpid(gdb, &status, 0);
    }

    const long limitSeconds_;
    std::atomic<bool> watching_{false};
    std::atomic<long> secondsLeft_{0};
    /// Guards `what_`: taken by the tests' thread, and by the watching thread only to report.
    std::mutex mutex_;
    char what_[512] = {};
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
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer lets no child of a process with threads start threads of its own, and
    // tests fork children that do: under it a hung test is ended by ctest's time limit alone.
    return;
#endif
    const char* value = std::getenv("KA_TEST_HANG_SECONDS");
    if (value == nullptr || *value == '\0')
        return;
    const long seconds = std::strtol(value, nullptr, 10);
    if (seconds <= 0)
        return;
    // Lives until the process ends: the watching thread uses it to the last moment.
    static HangWatch* const watch = new HangWatch(seconds);
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangListener(*watch));
}

} // namespace katest
