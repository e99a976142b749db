/*
 * Turns the exception being handled into a short text and writes it to the log, with a fallback
 * for each piece that may be missing: the thread name, the exception or its readable type name.
 */
#include "app/ExceptionReport.h"

#include "utils/LogManager.h"
#include "utils/SafeThread.h"

#include <cxxabi.h>

#include <cstdlib>
#include <exception>
#include <memory>
#include <typeinfo>

namespace ExceptionReport {

std::string typeName(const std::exception& e) {
    const char* raw = typeid(e).name();
    // A leading asterisk is a marker of the C++ runtime, not part of the mangled name.
    if (*raw == '*')
        ++raw;
    int status = 0;
    // The demangler allocates its result with malloc, hence std::free as the deleter.
    std::unique_ptr<char, void (*)(void*)> demangled(
        abi::__cxa_demangle(raw, nullptr, nullptr, &status), &std::free);
    return status == 0 && demangled ? std::string(demangled.get()) : std::string(raw);
}

std::string describeCurrentException(const char* title) {
    std::string text = title;
    text += "\nThread: ";
    text += gThreadName ? gThreadName : "(unnamed)";
    text += '\n';
    // A bare throw without a current exception would call std::terminate.
    if (!std::current_exception())
        return text + "Unknown exception type caught\n";
    try {
        throw;
    } catch (const std::exception& e) {
        text += "Unhandled Exception: Type=" + typeName(e) + " Message='" + e.what() + "'\n";
    } catch (...) {
        text += "Unknown exception type caught\n";
    }
    return text;
}

void reportExceptionInMainLoop() {
    LogManager::getInstance().log(describeCurrentException("OnExceptionInMainLoop"));
}

void reportUnhandledException() {
    LogManager::getInstance().log(
        describeCurrentException("OnUnhandledException - crash imminent"));
}

} // namespace ExceptionReport
