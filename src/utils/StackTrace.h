#pragma once

#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

/// One frame of a stack trace.
struct StackFrame {
    /// Symbol name of the code address; empty when unknown.
    std::string function;
    /// Source file of the address; empty when unknown.
    std::string file;
    /// Source line; 0 when unknown.
    int line = 0;
    /// File name (without folder) of the loaded module holding the address; "unknown" when
    /// none does; empty for address 0.
    std::string module;
    /// The code address.
    std::uint64_t address = 0;
    /// The address relative to the module's load address (what addr2line takes); 0 when
    /// unknown.
    std::uint64_t offset = 0;

    /// "<function> " when known; "at <file>:<line> " when the file is known (":<line>" only
    /// for a line above 0); then "(<module>+0x<address>)", with ", offset 0x<offset>" before
    /// the ")" when the offset is known; or "(unknown module+0x<address>)" for an address
    /// without module. Hexadecimal numbers are lower case without leading zeros.
    std::string toString() const;
};

/// A captured stack with its message, in the fixed text form of the log.
class StackTrace {
public:
    StackTrace() = default;
    StackTrace(std::string message, std::vector<StackFrame> frames, std::string trailer)
        : message_(std::move(message)), frames_(std::move(frames)), trailer_(std::move(trailer)) {}

    const std::string& message() const { return message_; }
    const std::vector<StackFrame>& frames() const { return frames_; }
    std::size_t size() const { return frames_.size(); }

    /// The message and a line feed ("Stack trace: " when the message is empty), the frame
    /// output, then the trailer and a line feed when there is one.
    std::string toString() const;

    /// "no frame" and two line feeds without frames; else one line per frame, innermost first,
    /// "  [NN] <frame>" (at least two digits), an empty line, "Addresses: " with every frame's
    /// address as "0x..." separated by blanks, and two line feeds.
    void addFrameOutput(std::ostringstream& out) const;

private:
    std::string message_;
    std::vector<StackFrame> frames_;
    std::string trailer_;
};

class StackTraceUtils {
public:
    /// The calling thread's stack at the point of the call (this function's own frame left
    /// out), with the message and an empty trailer; names, files and lines come from the
    /// program's debug information. Safe to call from any thread and from a catch block; it
    /// allocates (never call it from a signal handler). The first call on a thread may take a
    /// while, as the debug information is read then.
    static StackTrace captureStackTrace(std::string message);
};
