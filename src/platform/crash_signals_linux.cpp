#include "platform/crash_signals.h"

#include <atomic>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <ctime>

#include <execinfo.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int FATAL_SIGNALS[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
constexpr int MAX_FRAMES = 64;
constexpr std::size_t MODULE_NAME_CHARS = 96;
constexpr std::size_t ALT_STACK_BYTES = 128 * 1024;

std::atomic<int> gLogFd{-1};
std::atomic<ThreadNameFunction> gThreadName{nullptr};
std::atomic<void (*)()> gProbe{nullptr};
std::atomic<bool> gInstalled{false};
std::atomic<long> gOwner{0}; // the thread id inside the handler; 0 when none
long gUtcOffsetSeconds = 0;  // local time minus UTC, taken at installation

// Everything the handler fills, prepared outside of it (static storage: nothing is allocated).
void* gFrames[MAX_FRAMES];
char gModules[MAX_FRAMES][MODULE_NAME_CHARS];
std::uintptr_t gOffsets[MAX_FRAMES];
// The file whose mapping of its first bytes the maps file named last, and where that mapping
// starts: the module's load address, which a symboliser's addresses count from.
char gBasePath[512];
std::uintptr_t gBaseStart = 0;
char gMapsBuffer[4096];
char gLine[1024];

// --- async-signal-safe output helpers ----------------------------------------------------

void writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
}

void writeText(int fd, const char* text) {
    writeAll(fd, text, std::strlen(text));
}

void writeHex(int fd, std::uintptr_t value) {
    char buffer[2 + 2 * sizeof value];
    char* end = buffer + sizeof buffer;
    char* p = end;
    do {
        *--p = "0123456789abcdef"[value & 0xF];
        value >>= 4;
    } while (value != 0);
    *--p = 'x';
    *--p = '0';
    writeAll(fd, p, static_cast<std::size_t>(end - p));
}

void writeDecimal(int fd, long value, int minDigits) {
    char buffer[24];
    char* end = buffer + sizeof buffer;
    char* p = end;
    const bool negative = value < 0;
    unsigned long v =
        negative ? 0UL - static_cast<unsigned long>(value) : static_cast<unsigned long>(value);
    int digits = 0;
    do {
        *--p = static_cast<char>('0' + v % 10);
        v /= 10;
        ++digits;
    } while (v != 0 || digits < minDigits);
    if (negative)
        *--p = '-';
    writeAll(fd, p, static_cast<std::size_t>(end - p));
}

// "YYYY-MM-DD hh:mm:ss" of the local time, from the offset taken at installation (localtime
// is not async-signal-safe).
void writeTimestamp(int fd) {
    const long long t = static_cast<long long>(::time(nullptr)) + gUtcOffsetSeconds;
    long long days = t / 86400;
    long long secs = t % 86400;
    if (secs < 0) {
        secs += 86400;
        --days;
    }
    // Civil date from days since 1970-01-01 (H. Hinnant's algorithm).
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    writeDecimal(fd, static_cast<long>(year), 4);
    writeText(fd, "-");
    writeDecimal(fd, static_cast<long>(month), 2);
    writeText(fd, "-");
    writeDecimal(fd, static_cast<long>(day), 2);
    writeText(fd, " ");
    writeDecimal(fd, static_cast<long>(secs / 3600), 2);
    writeText(fd, ":");
    writeDecimal(fd, static_cast<long>(secs / 60 % 60), 2);
    writeText(fd, ":");
    writeDecimal(fd, static_cast<long>(secs % 60), 2);
}

const char* signalName(int sig) {
    switch (sig) {
    case SIGSEGV:
        return "SIGSEGV";
    case SIGBUS:
        return "SIGBUS";
    case SIGFPE:
        return "SIGFPE";
    case SIGILL:
        return "SIGILL";
    case SIGABRT:
        return "SIGABRT";
    default:
        return "signal";
    }
}

// --- modules of the frames, from /proc/self/maps (open and read are async-signal-safe) ------

std::uintptr_t parseHex(const char*& p) {
    std::uintptr_t value = 0;
    while (true) {
        const char c = *p;
        int d;
        if (c >= '0' && c <= '9')
            d = c - '0';
        else if (c >= 'a' && c <= 'f')
            d = c - 'a' + 10;
        else
            break;
        value = value * 16 + static_cast<std::uintptr_t>(d);
        ++p;
    }
    return value;
}

// One line of the maps file: "start-end perms offset dev inode path".
void matchLine(const char* line, int frameCount) {
    const char* p = line;
    const std::uintptr_t start = parseHex(p);
    if (*p++ != '-')
        return;
    const std::uintptr_t end = parseHex(p);
    for (int field = 0; field < 1 && *p; ++field) { // perms
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    const std::uintptr_t fileOffset = parseHex(p);
    for (int field = 0; field < 2 && *p; ++field) { // dev, inode
        while (*p == ' ')
            ++p;
        while (*p && *p != ' ')
            ++p;
    }
    while (*p == ' ')
        ++p;
    if (*p == '\0')
        return; // anonymous memory
    const char* base = p;
    for (const char* q = p; *q; ++q)
        if (*q == '/')
            base = q + 1;
    // The maps file lists a module's mappings in the order of their addresses, the one of its
    // first bytes first. An address minus that mapping's start is what addr2line takes, however
    // the linker laid out the segments (file offset and address differ by a page or more when
    // it separates them); the file offset is the fallback for a module seen without it.
    bool samePath = true;
    std::size_t length = 0;
    for (; p[length]; ++length)
        if (length >= sizeof gBasePath - 1 || gBasePath[length] != p[length]) {
            samePath = false;
            break;
        }
    samePath = samePath && length < sizeof gBasePath && gBasePath[length] == '\0';
    if (fileOffset == 0) {
        std::size_t n = 0;
        for (; p[n] && n + 1 < sizeof gBasePath; ++n)
            gBasePath[n] = p[n];
        gBasePath[n] = '\0';
        gBaseStart = start;
        samePath = p[n] == '\0';
    }
    for (int i = 0; i < frameCount; ++i) {
        const auto address = reinterpret_cast<std::uintptr_t>(gFrames[i]);
        if (address < start || address >= end || gModules[i][0] != '\0')
            continue;
        std::size_t n = 0;
        while (base[n] && n + 1 < MODULE_NAME_CHARS) {
            gModules[i][n] = base[n];
            ++n;
        }
        gModules[i][n] = '\0';
        gOffsets[i] = samePath ? address - gBaseStart : address - start + fileOffset;
    }
}

void findModules(int frameCount) {
    for (int i = 0; i < frameCount; ++i) {
        gModules[i][0] = '\0';
        gOffsets[i] = 0;
    }
    const int fd = ::open("/proc/self/maps", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return;
    gBasePath[0] = '\0';
    gBaseStart = 0;
    std::size_t lineLength = 0;
    while (true) {
        const ssize_t n = ::read(fd, gMapsBuffer, sizeof gMapsBuffer);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        for (ssize_t i = 0; i < n; ++i) {
            const char c = gMapsBuffer[i];
            if (c == '\n') {
                gLine[lineLength] = '\0';
                matchLine(gLine, frameCount);
                lineLength = 0;
            } else if (lineLength + 1 < sizeof gLine) {
                gLine[lineLength++] = c;
            }
        }
    }
    ::close(fd);
}

// --- the handler ------------------------------------------------------------------------

[[noreturn]] void dieWith(int sig) {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    ::sigaction(sig, &action, nullptr);
    sigset_t unblock;
    sigemptyset(&unblock);
    sigaddset(&unblock, sig);
    ::sigprocmask(SIG_UNBLOCK, &unblock, nullptr);
    ::raise(sig);
    // A signal that the default action does not end the process with (cannot happen for these).
    ::_exit(128 + sig);
}

void onFatalSignal(int sig, siginfo_t*, void*) {
    const int savedErrno = errno;
    const long self = ::syscall(SYS_gettid);
    long expected = 0;
    if (!gOwner.compare_exchange_strong(expected, self)) {
        if (expected == self)
            dieWith(sig); // crashed inside the handler: no second report
        // Another thread is reporting; let it finish (it ends the process), but not forever.
        for (int i = 0; i < 300 && gOwner.load() != 0; ++i) {
            const timespec pause{0, 10 * 1000 * 1000};
            ::nanosleep(&pause, nullptr);
        }
        dieWith(sig);
    }

    int fd = gLogFd.load();
    if (fd < 0)
        fd = STDERR_FILENO;
    const ThreadNameFunction nameOf = gThreadName.load();
    const char* thread = nameOf ? nameOf() : nullptr;

    writeText(fd, "\n");
    writeTimestamp(fd);
    writeText(fd, ": Unhandled signal ");
    writeText(fd, signalName(sig));
    writeText(fd, " (");
    writeDecimal(fd, sig, 1);
    writeText(fd, ") in thread '");
    writeText(fd, thread ? thread : "(unnamed)");
    writeText(fd, "'\n");

    if (void (*probe)() = gProbe.load())
        probe();

    const int count = ::backtrace(gFrames, MAX_FRAMES);
    findModules(count);
    for (int i = 0; i < count; ++i) {
        writeText(fd, "  [");
        writeDecimal(fd, i, 2);
        writeText(fd, "] (");
        writeText(fd, gModules[i][0] ? gModules[i] : "unknown module");
        writeText(fd, "+");
        writeHex(fd, reinterpret_cast<std::uintptr_t>(gFrames[i]));
        if (gModules[i][0]) {
            writeText(fd, ", offset ");
            writeHex(fd, gOffsets[i]);
        }
        writeText(fd, ")\n");
    }
    writeText(fd, count > 0 ? "\nAddresses:" : "no frame\n\n");
    for (int i = 0; i < count; ++i) {
        writeText(fd, " ");
        writeHex(fd, reinterpret_cast<std::uintptr_t>(gFrames[i]));
    }
    if (count > 0)
        writeText(fd, "\n\n");
    ::fsync(fd);
    errno = savedErrno;
    dieWith(sig);
}

// The alternate stack of one thread, released when the thread ends.
struct AltStack {
    void* memory = nullptr;
    ~AltStack() {
        if (!memory)
            return;
        stack_t off{};
        off.ss_flags = SS_DISABLE;
        ::sigaltstack(&off, nullptr);
        ::munmap(memory, ALT_STACK_BYTES);
    }
};

thread_local AltStack tAltStack;

} // namespace

void prepareThreadForCrashes() {
    if (tAltStack.memory)
        return;
    void* memory = ::mmap(nullptr, ALT_STACK_BYTES, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        return;
    stack_t stack{};
    stack.ss_sp = memory;
    stack.ss_size = ALT_STACK_BYTES;
    if (::sigaltstack(&stack, nullptr) != 0) {
        ::munmap(memory, ALT_STACK_BYTES);
        return;
    }
    tAltStack.memory = memory;
}

void installCrashSignalHandlers(int logFd, ThreadNameFunction threadName) {
    gLogFd = logFd;
    gThreadName = threadName;
    const time_t now = ::time(nullptr);
    struct tm local {};
    if (::localtime_r(&now, &local))
        gUtcOffsetSeconds = local.tm_gmtoff;
    // The first backtrace loads the unwinder; it must not happen inside a handler.
    void* warmUp[2];
    ::backtrace(warmUp, 2);
    prepareThreadForCrashes();
    for (int sig : FATAL_SIGNALS) {
        struct sigaction action {};
        action.sa_sigaction = onFatalSignal;
        action.sa_flags = SA_SIGINFO | SA_ONSTACK;
        sigemptyset(&action.sa_mask);
        ::sigaction(sig, &action, nullptr);
    }
    gInstalled = true;
}

bool crashSignalHandlersInstalled() {
    return gInstalled.load();
}

void setCrashHandlerProbe(void (*probe)()) {
    gProbe = probe;
}

} // namespace platform
