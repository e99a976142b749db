/*
 * Crashes forked child processes on purpose and checks what they leave behind: the wait status and
 * the log file. startChild gives the child a logger and the crash handler and runs the scenario
 * there, waitFor bounds the wait, and logOf fetches the text. framesOf and symbolise then turn the
 * stack trace into function names, among which the function that caused the crash must appear. The
 * handler is set up only in children, and the last test relies on this.
 */
#include "lifecycle/CrashHandler.h"

#include "common/test_env.h"
#include "platform/crash_signals.h"
#include "utils/LogManager.h"
#include "utils/SafeThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <regex>
#include <stdexcept>

#include <cerrno>
#include <poll.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

// Triggers of the crashes, named in the checks (not static: their names stay in the symbols).
volatile std::uintptr_t gBadAddress = 16;

// Kept out of line so that it has a stack frame of its own, which the report is searched for by
// name.
[[gnu::noinline]] void crashTriggerSegv() {
    *reinterpret_cast<volatile int*>(gBadAddress) = 1;
    asm volatile("" ::: "memory");
}

[[gnu::noinline]] void crashTriggerThrow() {
    throw std::runtime_error("boom-x");
}

volatile int gRecursionLimit = 1 << 30; // never reached: the stack ends first

// Each call takes at least 1024 bytes, so a stack of 8 MiB ends before 8192 calls, far below the
// limit of 1 << 30. Reading the volatile buffer after the inner call keeps the recursion from
// being turned into a loop, which would never overflow.
[[gnu::noinline]] int crashTriggerRecursion(int depth) {
    if (depth > gRecursionLimit)
        return 0;
    volatile char buffer[1024];
    buffer[0] = static_cast<char>(depth);
    return crashTriggerRecursion(depth + 1) + buffer[0];
}

namespace {

// ThreadSanitizer takes over the delivery of signals and reports calls in handlers of its own
// choosing, so the crash reports are checked in the other builds.
#if defined(__SANITIZE_THREAD__)
constexpr bool SIGNALS_TAKEN_OVER = true;
#else
constexpr bool SIGNALS_TAKEN_OVER = false;
#endif

class CrashHandlerTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Skipping in SetUp also skips the test body, so no child is forked in such a build.
        if (SIGNALS_TAKEN_OVER)
            GTEST_SKIP() << "signals are handled by ThreadSanitizer in this build";
    }
};

void probeSegv() {
    crashTriggerSegv();
}

void probeAbort() {
    std::abort();
}

// Runs the scenario in a child process set up like the program: log file, "MainThread",
// crash handler. Returns the child's pid.
pid_t startChild(const fs::path& logFolder, const std::function<void()>& scenario) {
    // The parent gets the child's id, or -1 when the fork failed; both leave at once, and only the
    // child goes on to the setup below.
    const pid_t pid = ::fork();
    if (pid != 0)
        return pid;
    const rlimit noCore{0, 0};
    ::setrlimit(RLIMIT_CORE, &noCore);
    gThreadName = "MainThread";
    LogManager& logs = LogManager::getInstance();
    logs.init(wxString::FromUTF8(logFolder.string()), 5);
    // The logger must be running before the crash handler is set up, because the handler is given
    // the path of the log file.
    logs.initializeLogger(static_cast<int>(::getpid()));
    logs.log("child started");
    CrashHandler::getInstance().setUp(logs.getLogFilePath());
    // Nothing of the test framework may catch what the scenario throws: the child must never
    // return into the tests.
    [&]() noexcept { scenario(); }();
    ::_exit(0);
}

// The child's wait status once it ended, or nothing when it still runs after `limit` (then it
// is killed). Waits on a process descriptor, which becomes readable when the child ends.
std::optional<int> waitFor(pid_t pid, std::chrono::seconds limit) {
    const int pidFd = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    if (pidFd < 0)
        return std::nullopt;
    pollfd ended{pidFd, POLLIN, 0};
    const int timeout = static_cast<int>(std::chrono::milliseconds(limit).count());
    int ready;
    // A wait interrupted by a signal is no result, so it is repeated, each time with the full
    // timeout.
    do {
        ready = ::poll(&ended, 1, timeout);
    } while (ready < 0 && errno == EINTR);
    ::close(pidFd);
    // 0 means that the time ran out, and a negative value that poll failed. The child is killed in
    // both cases, as the waitpid below would otherwise block on a hanging one.
    if (ready <= 0)
        ::kill(pid, SIGKILL);
    int status = 0;
    // A child killed here does have a wait status, but it is held back, so a hang cannot pass for
    // a crash that ended in a signal.
    if (::waitpid(pid, &status, 0) != pid || ready <= 0)
        return std::nullopt;
    return status;
}

// Returns the first file found, which is enough because each child logs into a fresh folder. With
// no file the text is empty and the searches in it fail.
std::string logOf(const fs::path& folder) {
    for (const auto& entry : fs::directory_iterator(folder))
        return katest::readFile(entry.path());
    return {};
}

struct Frame {
    std::string module;
    std::string offset;
};

// For example, "  [03] (prog+0x1f, offset 0x2a1f)" gives module "prog" and offset "0x2a1f". The
// offset part is optional; a frame without it is kept with an empty offset, so it still counts as
// a frame but is not symbolised.
std::vector<Frame> framesOf(const std::string& log) {
    std::vector<Frame> frames;
    static const std::regex line(
        R"(  \[(\d\d+)\] \(([^+)]+)\+0x[0-9a-f]+(?:, offset (0x[0-9a-f]+))?\))");
    for (std::sregex_iterator it(log.begin(), log.end(), line), end; it != end; ++it)
        frames.push_back({(*it)[2].str(), (*it)[3].str()});
    return frames;
}

std::string thisExecutable() {
    return fs::read_symlink("/proc/self/exe").string();
}

// The function names addr2line gives for the frames of this executable.
std::string symbolise(const std::vector<Frame>& frames) {
    const std::string exe = thisExecutable();
    const std::string name = fs::path(exe).filename().string();
    std::string command = "addr2line -f -C -e '" + exe + "'";
    bool any = false;
    for (const auto& f : frames) {
        // The offsets only make sense for the file they belong to, so frames of shared libraries
        // are left out.
        if (f.module == name && !f.offset.empty()) {
            command += " " + f.offset;
            any = true;
        }
    }
    // Without any address on its command line, addr2line reads addresses from standard input and
    // would wait there.
    if (!any)
        return {};
    std::string out;
    if (FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[512];
        while (std::fgets(buffer, sizeof buffer, pipe))
            out += buffer;
        ::pclose(pipe);
    }
    return out;
}

} // namespace

TEST_F(CrashHandlerTest, FatalSignalsLeaveTheirReport) {
    struct Case {
        const char* name;
        std::function<void()> scenario;
        int signal;
        const char* header;
        const char* trigger;
    };
    // The uncaught exception ends in SIGABRT because it meets the noexcept lambda in startChild,
    // where std::terminate is called and aborts. The worker case shows that the report names the
    // crashing thread and not the main one.
    const Case cases[] = {
        {"segmentation fault on the GUI thread", [] { crashTriggerSegv(); }, SIGSEGV,
         "Unhandled signal SIGSEGV (11) in thread 'MainThread'", "crashTriggerSegv"},
        {"segmentation fault on a named worker",
         [] { SafeThread::create("CrashWorker", crashTriggerSegv).join(); }, SIGSEGV,
         "Unhandled signal SIGSEGV (11) in thread 'CrashWorker'", "crashTriggerSegv"},
        {"stack overflow", [] { crashTriggerRecursion(0); }, SIGSEGV,
         "Unhandled signal SIGSEGV (11) in thread 'MainThread'", "crashTriggerRecursion"},
        {"uncaught exception", [] { crashTriggerThrow(); }, SIGABRT,
         "Unhandled signal SIGABRT (6) in thread 'MainThread'", "crashTriggerThrow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        katest::TempDir dir;
        const pid_t pid = startChild(dir.path(), c.scenario);
        ASSERT_GT(pid, 0);
        const auto status = waitFor(pid, std::chrono::seconds(5));
        ASSERT_TRUE(status.has_value()) << "the child did not end";
        EXPECT_TRUE(WIFSIGNALED(*status));
        EXPECT_EQ(WTERMSIG(*status), c.signal);

        const std::string log = logOf(dir.path());
        EXPECT_NE(log.find("child started"), std::string::npos) << log;
        const std::size_t header = log.find(c.header);
        ASSERT_NE(header, std::string::npos) << log;
        EXPECT_TRUE(std::regex_search(
            log, std::regex(R"(\n\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}: Unhandled signal)")))
            << log;
        // Cut at the header, so that only what follows the signal line counts as its stack trace,
        // not earlier log lines.
        const std::string report = log.substr(header);
        const auto frames = framesOf(report);
        EXPECT_GE(frames.size(), 3u) << report;
        EXPECT_NE(report.find("\nAddresses: 0x"), std::string::npos) << report;
        EXPECT_NE(symbolise(frames).find(c.trigger), std::string::npos) << report;
    }
}

TEST_F(CrashHandlerTest, UncaughtExceptionNamesTypeAndMessage) {
    katest::TempDir dir;
    const pid_t pid = startChild(dir.path(), [] { crashTriggerThrow(); });
    ASSERT_TRUE(waitFor(pid, std::chrono::seconds(5)).has_value());
    const std::string log = logOf(dir.path());
    EXPECT_NE(log.find("Unhandled exception in thread 'MainThread': Type=std::runtime_error "
                       "Message='boom-x'"),
              std::string::npos)
        << log;
}

TEST_F(CrashHandlerTest, CrashInsideTheHandlerDoesNotHang) {
    struct Case {
        const char* name;
        void (*probe)();
        int signal;
    };
    const Case cases[] = {
        {"segmentation fault", probeSegv, SIGSEGV},
        {"abort", probeAbort, SIGABRT},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        katest::TempDir dir;
        // The probe runs inside the crash handler and crashes a second time. Capturing c by
        // reference is enough, since the child runs the scenario before startChild could return.
        const pid_t pid = startChild(dir.path(), [&c] {
            platform::setCrashHandlerProbe(c.probe);
            crashTriggerSegv();
        });
        const auto status = waitFor(pid, std::chrono::seconds(5));
        ASSERT_TRUE(status.has_value()) << "the child hangs";
        EXPECT_TRUE(WIFSIGNALED(*status));
        // The signal expected is the probe's, not the first one: in the abort case the child
        // starts with a segmentation fault but dies of SIGABRT.
        EXPECT_EQ(WTERMSIG(*status), c.signal);
        const std::string log = logOf(dir.path());
        EXPECT_NE(log.find("Unhandled signal SIGSEGV (11) in thread 'MainThread'"),
                  std::string::npos)
            << log;
        // The second crash ends the process without a second report.
        EXPECT_EQ(log.find("Unhandled signal", log.find("Unhandled signal") + 1), std::string::npos)
            << log;
    }
}

// Works because a forked child has its own signal handlers: what startChild installs there never
// reaches this process. Setting the handler up directly in any test of this program would break
// this check.
TEST_F(CrashHandlerTest, InstalledOnlyBySetUp) {
    // This test process never set the handler up; the children above did.
    EXPECT_FALSE(platform::crashSignalHandlersInstalled());
}
