/*
 * Prepares two ways for a dying process to leave a record. Fatal signals write to a descriptor
 * that setUp opens in advance, while uncaught exceptions pass through a terminate handler that
 * logs by LogManager first. Under emulation neither is installed.
 */
#include "lifecycle/CrashHandler.h"

#include "osinfo/OsInfo.h"
#include "platform/crash_signals.h"
#include "utils/LogManager.h"
#include "utils/SafeThread.h"

#include <wx/log.h>

#include <cstdlib>
#include <cxxabi.h>
#include <exception>
#include <memory>
#include <string>
#include <typeinfo>

#include <fcntl.h>
#include <unistd.h>

namespace {

const char* currentThreadName() {
    return gThreadName;
}

std::string demangle(const char* name) {
    int status = 0;
    // __cxa_demangle allocates its result with malloc, hence std::free as the deleter; on failure
    // the mangled name is returned.
    std::unique_ptr<char, void (*)(void*)> text(
        abi::__cxa_demangle(name, nullptr, nullptr, &status), std::free);
    return status == 0 && text ? std::string(text.get()) : std::string(name);
}

// An exception that nothing caught: its type and text go to the log, then the abort's signal
// handler adds the stack, which still shows where it was thrown.
[[noreturn]] void onTerminate() {
    std::string text = "Unhandled exception in thread '";
    text += gThreadName ? gThreadName : "(unnamed)";
    text += "'";
    if (std::exception_ptr current = std::current_exception()) {
        const std::type_info* type = abi::__cxa_current_exception_type();
        text += ": Type=" + (type ? demangle(type->name()) : std::string("unknown"));
        try {
            // Rethrowing gives access to what(); a thrown object not derived from std::exception,
            // such as an int, leaves only its type in the text.
            std::rethrow_exception(current);
        } catch (const std::exception& e) {
            text += " Message='" + std::string(e.what()) + "'";
        } catch (...) {
        }
    } else {
        text += ": terminate called without an active exception";
    }
    // A failure to log must not escape, since the abort below has still to be reached.
    try {
        LogManager::getInstance().log(text);
    } catch (...) {
    }
    std::abort();
}

} // namespace

CrashHandler& CrashHandler::getInstance() {
    static CrashHandler* instance = new CrashHandler;
    return *instance;
}

void CrashHandler::setUp(const std::filesystem::path& logFile) {
    if (OsInfo::getInstance().isEmulated()) {
        wxLogMessage("Skipping crash handler install (running under emulation)");
        return;
    }
    // The old descriptor is closed only after the handlers have the new one, so a signal in
    // between does not meet a closed file.
    const int previous = fd_;
    fd_ = logFile.empty()
              ? -1
              : ::open(logFile.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0600);
    platform::installCrashSignalHandlers(fd_ >= 0 ? fd_ : STDERR_FILENO, currentThreadName);
    if (previous >= 0)
        ::close(previous);
    SafeThread::setThreadStartHook(&platform::prepareThreadForCrashes);
    std::set_terminate(onTerminate);
}
