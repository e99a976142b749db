#include "utils/StackTrace.h"

#include <boost/stacktrace.hpp>

#include <sstream>

std::string StackTrace::toString() const {
    std::ostringstream out;
    out << (header_.empty() ? std::string("Stack trace: ") : header_) << '\n';
    for (std::size_t i = 0; i < frames_.size(); ++i) {
        // to_string of a frame gives "<function> at <file>:<line>" or "<address> in <module>".
        out << (i < 10 ? " " : "") << i << "# "
            << boost::stacktrace::to_string(boost::stacktrace::frame(frames_[i])) << '\n';
    }
    return out.str();
}

StackTrace StackTraceUtils::captureStackTrace(std::string header) {
    const boost::stacktrace::stacktrace trace(1, 128);
    std::vector<const void*> frames;
    frames.reserve(trace.size());
    for (const auto& frame : trace)
        frames.push_back(frame.address());
    return StackTrace(std::move(header), std::move(frames));
}
