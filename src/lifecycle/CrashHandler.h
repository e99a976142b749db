#pragma once

#include <filesystem>

/// The last report of a crashing process. `setUp` installs handlers of the fatal signals
/// (segmentation fault, bus error, arithmetic error, illegal instruction, abort) that write
/// "Unhandled signal <NAME> (<number>) in thread '<name>'" and the raw stack frames, with
/// module offsets for addr2line, straight to this run's log file, then let the signal end the
/// process; and a terminate handler that logs an exception nothing caught (its type and text)
/// before the abort. Every thread started through SafeThread gets the alternate stack on which
/// the handlers run, so that a stack overflow is reported too.
///
/// Process-wide, created on first use, never destroyed.
class CrashHandler {
public:
    static CrashHandler& getInstance();

    /// Opens the log file for appending (standard error when the path is empty or the file
    /// cannot be opened) and installs the handlers; the calling thread (the GUI thread) gets its
    /// alternate stack. Called once at start-up after logging; a second call only changes the
    /// file.
    /// The handlers stay until the process ends, so that a crash in the toolkit's exit work
    /// is still reported.
    void setUp(const std::filesystem::path& logFile);

private:
    CrashHandler() = default;
    int fd_ = -1;
};
