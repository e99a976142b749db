#include "common/hang_report.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <string>
#include <thread>

#include <csignal>
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace katest {
namespace {

/// How long the report may take at the most (gdb's stacks of a few processes on a busy machine)
/// before an alarm ends the process's group without it.
constexpr unsigned reportSeconds = 60;

/// What runs now and how many more seconds it may run: a test, or the process after a test, has
/// `testLimitSeconds` (every test start, test end and the program's end give it the whole limit
/// again); the process as a whole has `processLimitSeconds`, given once at its start. The
/// watching thread counts both down once a second (a second slept, so a report may come a little
/// late, never early).
///
/// The process leads a process group of its own, which its forked children join: the report
/// ends the whole group, so that no stuck child keeps ctest waiting for the end of the output it
/// inherited.
///
/// Tests fork: a child gets only the forking thread, and a lock another thread held at the fork
/// stays locked in the child for good (the address sanitizer's allocator locks among them). So
/// the watching thread is fully started before the first test, and between its looks it only
/// sleeps: it takes no lock and allocates nothing until it reports.
class HangWatch {
public:
    HangWatch(long testLimitSeconds, long processLimitSeconds)
        : limitSeconds_(testLimitSeconds), processSecondsLeft_(processLimitSeconds) {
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
        while (secondsLeft_.fetch_sub(1) > 0 && processSecondsLeft_-- > 0) {
            const timespec second{1, 0};
            ::nanosleep(&second, nullptr);
        }
        // What hangs may hold the allocator's locks: from here on nothing is allocated, and
        // should the report itself get stuck, the alarm still ends the process's group.
        struct sigaction ending = {};
        ending.sa_handler = [](int) { ::kill(0, SIGKILL); };
        ::sigaction(SIGALRM, &ending, nullptr);
        ::alarm(reportSeconds);
        char seconds[24];
        {
            std::lock_guard lock(mutex_);
            if (processSecondsLeft_ < 0) {
                say("\nHANG: ", what_, " still runs as its process nears the end of its time",
                    " limit; the stacks of its threads, and of its children's, follow.\n");
            } else {
                std::snprintf(seconds, sizeof seconds, "%ld", limitSeconds_);
                say("\nHANG: ", what_, " still runs after ", seconds,
                    " s; the stacks of its threads, and of its children's, follow.\n");
            }
        }
        printStacks(::getpid());
        // Every child (forked by any thread, and their children) shows where it waits too: one
        // that never ends may have found a lock taken for good in its copy of the process.
        pid_t members[64];
        const std::size_t count = groupMembers(members, sizeof members / sizeof members[0]);
        for (std::size_t i = 0; i < count; ++i)
            printStacks(members[i]);
        for (std::size_t i = 0, left = groupMembers(members, sizeof members / sizeof members[0]);
             i < left; ++i)
            ::kill(members[i], SIGKILL);
        std::abort();
    }

    /// Up to `capacity` processes of this process's group other than itself, read from /proc
    /// without allocating.
    static std::size_t groupMembers(pid_t* members, std::size_t capacity) {
        const int proc = ::open("/proc", O_RDONLY | O_DIRECTORY);
        if (proc < 0)
            return 0;
        const pid_t self = ::getpid();
        const pid_t group = ::getpgrp();
        std::size_t count = 0;
        alignas(8) char entries[8192];
        for (long size; count < capacity &&
                        (size = ::syscall(SYS_getdents64, proc, entries, sizeof entries)) > 0;) {
            for (long at = 0; at < size && count < capacity;) {
                const auto* entry = reinterpret_cast<const dirent64*>(entries + at);
                at += entry->d_reclen;
                char* end = nullptr;
                const long pid = std::strtol(entry->d_name, &end, 10);
                if (end == entry->d_name || *end != '\0' || pid == self)
                    continue;
                if (groupOf(static_cast<pid_t>(pid)) == group)
                    members[count++] = static_cast<pid_t>(pid);
            }
        }
        ::close(proc);
        return count;
    }

    /// The process group of `pid` from /proc/PID/stat ("pid (name) state ppid pgrp ..."), or -1.
    static pid_t groupOf(pid_t pid) {
        char path[48];
        std::snprintf(path, sizeof path, "/proc/%d/stat", static_cast<int>(pid));
        char stat[512];
        const int fd = ::open(path, O_RDONLY);
        if (fd < 0)
            return -1;
        const ssize_t read = ::read(fd, stat, sizeof stat - 1);
        ::close(fd);
        if (read <= 0)
            return -1;
        stat[read] = '\0';
        // The name may hold spaces and parentheses: the fields follow its last ')'.
        const char* fields = std::strrchr(stat, ')');
        if (fields == nullptr)
            return -1;
        char state = 0;
        int parent = 0;
        int group = -1;
        if (std::sscanf(fields + 1, " %c %d %d", &state, &parent, &group) != 3)
            return -1;
        return group;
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
    /// Counted by the watching thread alone.
    long processSecondsLeft_;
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

/// A number of seconds from the environment, or 0 where it sets none.
long secondsFromEnvironment(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? 0 : std::max(0L, std::strtol(value, nullptr, 10));
}

} // namespace

void reportHangs() {
#if defined(__SANITIZE_THREAD__)
    // ThreadSanitizer lets no child of a process with threads start threads of its own, and
    // tests fork children that do: under it a hung test is ended by ctest's time limit alone.
    return;
#endif
    const long testSeconds = secondsFromEnvironment("KA_TEST_HANG_SECONDS");
    if (testSeconds == 0)
        return;
    // The report and its end fit into ctest's limit: it starts that long before the limit.
    const long limit = secondsFromEnvironment("KA_TEST_TIME_LIMIT");
    const long processSeconds =
        limit == 0 ? std::numeric_limits<long>::max() : std::max(1L, limit - reportSeconds - 10);
    // The group the report ends on a hang: this process and what it forks, not whoever started
    // it (a process that leads its group already, as a shell's job does, keeps it).
    if (::getpgrp() != ::getpid())
        ::setpgid(0, 0);
    // Lives until the process ends: the watching thread uses it to the last moment.
    static HangWatch* const watch = new HangWatch(testSeconds, processSeconds);
    ::testing::UnitTest::GetInstance()->listeners().Append(new HangListener(*watch));
}

} // namespace katest
