#pragma once

#include <ios>
#include <ostream>

/// Puts a stream's number format (flags, precision, fill) back as it was, on every way out.
class StreamFormatGuard {
public:
    explicit StreamFormatGuard(std::ostream& stream)
        : stream(stream), flags(stream.flags()), precision(stream.precision()),
          fill(stream.fill()) {}
    ~StreamFormatGuard() {
        stream.flags(flags);
        stream.precision(precision);
        stream.fill(fill);
    }
    StreamFormatGuard(const StreamFormatGuard&) = delete;
    StreamFormatGuard& operator=(const StreamFormatGuard&) = delete;

private:
    std::ostream& stream;
    std::ios_base::fmtflags flags;
    std::streamsize precision;
    char fill;
};
