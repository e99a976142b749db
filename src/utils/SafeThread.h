#pragma once

#include <chrono>
#include <exception>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <tuple>
#include <utility>
#include <vector>

/// Name of the current thread for log entries; "(unnamed)" until set. Start-up sets it to
/// "MainThread" on the GUI thread, SafeThread::create for each worker it starts. The pointed-to
/// text must outlive the thread's use of it.
extern thread_local const char* gThreadName;

/// Writes one log entry for an exception caught at a thread's boundary: `header` followed by a
/// stack trace of the calling thread (captured here, so it shows the catching frames). Used by
/// worker threads and by the GUI thread's call-after items. Never throws.
void logCaughtException(const std::string& header) noexcept;

/// The header of a caught exception: "C++ exception in thread '<name>': <what>" for a standard
/// exception, "Unknown exception in thread '<name>'" otherwise, each followed by a line end,
/// "Stack trace: " and two line ends.
std::string caughtExceptionHeader(const char* threadName, const std::exception* e);

/// Starts worker threads that can never end the process with an escaping exception.
class SafeThread {
public:
    /// Starts a thread named `name` (only gThreadName; the system thread is not renamed) that
    /// invokes `fn` with `args` (a member-function pointer with an object pointer first works as
    /// well). Whatever escapes is logged with the thread's name and a stack trace, and the thread
    /// ends normally. The caller owns the returned thread and must join or detach it; a failure
    /// to start a thread throws std::system_error.
    template <typename Fn, typename... Args>
    static std::thread create(std::string name, Fn&& fn, Args&&... args) {
        auto shared = std::make_shared<const std::string>(std::move(name));
        return std::thread(
            [shared](auto&& f, auto&&... a) {
                gThreadName = shared->c_str();
                if (void (*hook)() = threadStartHook())
                    hook();
                try {
                    std::invoke(std::move(f), std::move(a)...);
                } catch (const std::exception& e) {
                    logCaughtException(caughtExceptionHeader(shared->c_str(), &e));
                } catch (...) {
                    logCaughtException(caughtExceptionHeader(shared->c_str(), nullptr));
                }
            },
            std::forward<Fn>(fn), std::forward<Args>(args)...);
    }

    /// A function every thread started here runs first, after its name is set (the crash
    /// handler gives each worker its signal stack this way); null for none. Any thread.
    static void setThreadStartHook(void (*hook)());
    static void (*threadStartHook())();
};

/// Joins the thread, or detaches it when it is the calling thread (a worker ending its own
/// handle); nothing for one not joinable.
void joinOrDetach(std::thread& thread);

/// Joins `threads` until `until` at the latest: true when all were joined. Threads still running
/// then are abandoned (detached) with one log line naming `what` and how many; they must not use
/// anything that ends before the process. A thread of the caller's own is detached at once.
bool joinWithin(std::vector<std::thread> threads, std::chrono::steady_clock::time_point until,
                const std::string& what);
