#pragma once

/// The last words of a crashing process: handlers of the fatal signals that write the crashing
/// thread's name and raw stack frames to the log file, then let the signal end the process.
namespace platform {

/// Returns the calling thread's name. Called inside a signal handler: it must only read (for
/// example a thread-local pointer), never allocate or lock.
using ThreadNameFunction = const char* (*)();

/// Installs handlers for SIGSEGV, SIGBUS, SIGFPE, SIGILL and SIGABRT (on the alternate stack of
/// the crashing thread) and gives the calling thread its alternate stack. `logFd` stays open
/// and receives, per crash, a log entry "\n<local time>: Unhandled signal <NAME> (<number>) in
/// thread '<name>'\n" followed by the frames ("  [NN] (<module>+0x<address>, offset
/// 0x<offset in module>)", the offset being what addr2line takes), an empty line, "Addresses:"
/// with every frame's address, and an empty line. The handler allocates nothing, takes no lock
/// and never symbolises; a second crash while it runs ends the process at once (same thread)
/// or after the first report (another thread). Afterwards the default action ends the process
/// with the signal. May be called again to change the descriptor.
void installCrashSignalHandlers(int logFd, ThreadNameFunction threadName);

/// Gives the calling thread an alternate signal stack, so that a stack overflow can still be
/// reported; released when the thread ends. Repeated calls do nothing.
void prepareThreadForCrashes();

/// Whether the handlers are installed.
bool crashSignalHandlersInstalled();

/// Test aid: a function the handler calls right after writing its header line (null: none), so
/// tests can check that a crash inside the handler does not hang the process.
void setCrashHandlerProbe(void (*probe)());

} // namespace platform
