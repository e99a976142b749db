#pragma once

#include <string>
#include <vector>

/// The call stack of one thread at one moment, with a header text. Capturing only records the
/// return addresses; names, files and lines are looked up when the trace is turned into text.
class StackTrace {
public:
    StackTrace() = default;
    StackTrace(std::string header, std::vector<const void*> frames)
        : header_(std::move(header)), frames_(std::move(frames)) {}

    const std::string& header() const { return header_; }
    std::size_t size() const { return frames_.size(); }

    /// The header and a line end ("Stack trace: " and a line end when the header is empty), then
    /// one line per frame, innermost first: "<index># <function> at <file>:<line>", or the address
    /// and module where no debug information is found.
    std::string toString() const;

private:
    std::string header_;
    std::vector<const void*> frames_;
};

class StackTraceUtils {
public:
    /// The calling thread's stack at the point of the call (this function's own frame left out),
    /// keeping `header` as the trace's header. Safe to call from any thread and from a catch
    /// block; it allocates.
    static StackTrace captureStackTrace(std::string header);
};
