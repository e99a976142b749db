/*
 * Captures the calling thread's stack with Boost.Stacktrace and formats it as text. The capture
 * resolves each address at once into plain strings and numbers, so that formatting needs no
 * further lookup. StackTrace::toString then frames the output of addFrameOutput, which takes one
 * line from each StackFrame.
 */
#include "utils/StackTrace.h"

#include <boost/stacktrace.hpp>

#include <dlfcn.h>

namespace {

std::string hex(std::uint64_t value) {
    std::ostringstream out;
    out << "0x" << std::hex << value;
    return out.str();
}

std::string baseName(const char* path) {
    std::string text = path ? path : "";
    const std::size_t slash = text.rfind('/');
    return slash == std::string::npos ? text : text.substr(slash + 1);
}

} // namespace

std::string StackFrame::toString() const {
    std::string text;
    if (!function.empty())
        text += function + " ";
    if (!file.empty()) {
        text += "at " + file;
        if (line > 0)
            text += ":" + std::to_string(line);
        text += " ";
    }
    if (!module.empty()) {
        text += "(" + module;
        if (address != 0)
            text += "+" + hex(address);
        if (offset != 0)
            text += ", offset " + hex(offset);
        text += ")";
    } else if (address != 0) {
        // Captured frames with an address have a module, if only "unknown"; this serves frames
        // built otherwise.
        text += "(unknown module+" + hex(address) + ")";
    }
    return text;
}

std::string StackTrace::toString() const {
    std::ostringstream out;
    out << (message_.empty() ? std::string("Stack trace: ") : message_) << '\n';
    addFrameOutput(out);
    if (!trailer_.empty())
        out << trailer_ << '\n';
    return out.str();
}

void StackTrace::addFrameOutput(std::ostringstream& out) const {
    if (frames_.empty()) {
        out << "no frame\n\n";
        return;
    }
    for (std::size_t i = 0; i < frames_.size(); ++i)
        out << "  [" << (i < 10 ? "0" : "") << i << "] " << frames_[i].toString() << '\n';
    out << "\nAddresses:";
    for (const auto& frame : frames_)
        out << ' ' << hex(frame.address);
    out << "\n\n";
}

StackTrace StackTraceUtils::captureStackTrace(std::string message) {
    // Skips one frame, this function's own, and keeps at most 128, so a deeper stack loses its
    // outermost frames.
    const boost::stacktrace::stacktrace trace(1, 128);
    std::vector<StackFrame> frames;
    frames.reserve(trace.size());
    for (const auto& entry : trace) {
        StackFrame frame;
        frame.address = reinterpret_cast<std::uintptr_t>(entry.address());
        frame.function = entry.name();
        frame.file = entry.source_file();
        frame.line = static_cast<int>(entry.source_line());
        Dl_info info{};
        // dladdr returns 0 when no loaded module holds the address; the offset then stays 0 and is
        // not printed.
        if (frame.address != 0 && ::dladdr(entry.address(), &info) != 0 && info.dli_fname) {
            frame.module = baseName(info.dli_fname);
            frame.offset = frame.address - reinterpret_cast<std::uintptr_t>(info.dli_fbase);
        } else if (frame.address != 0) {
            frame.module = "unknown";
        }
        frames.push_back(std::move(frame));
    }
    return StackTrace(std::move(message), std::move(frames), {});
}
