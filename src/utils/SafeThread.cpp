#include "utils/SafeThread.h"

#include "utils/LogManager.h"
#include "utils/StackTrace.h"

#include <atomic>

thread_local const char* gThreadName = "(unnamed)";

namespace {
std::atomic<void (*)()> startHook{nullptr};
} // namespace

void SafeThread::setThreadStartHook(void (*hook)()) {
    startHook = hook;
}

void (*SafeThread::threadStartHook())() {
    return startHook.load();
}

std::string caughtExceptionHeader(const char* threadName, const std::exception* e) {
    std::string header = e ? "C++ exception in thread '" : "Unknown exception in thread '";
    header += threadName ? threadName : "(unnamed)";
    header += '\'';
    if (e) {
        header += ": ";
        header += e->what();
    }
    header += "\nStack trace: \n\n";
    return header;
}

void logCaughtException(const std::string& header) noexcept {
    try {
        LogManager::getInstance().log(StackTraceUtils::captureStackTrace(header).toString());
    } catch (...) {
        // Nothing is left to report to; the thread goes on regardless.
    }
}
