#pragma once

#include <ios>
#include <streambuf>
#include <string>

/// A read-only, seekable stream buffer over bytes it does not own. With a shift the bytes read
/// as if they began at that position of the stream, the positions before them left out (where
/// a ZIP entry's header says its data starts).
class ByteView : public std::streambuf {
public:
    explicit ByteView(const std::string& bytes, std::streamoff shift = 0) : shift_(shift) {
        char* begin = const_cast<char*>(bytes.data()); // never written through
        setg(begin, begin, begin + bytes.size());
    }

protected:
    pos_type seekoff(off_type offset, std::ios_base::seekdir dir,
                     std::ios_base::openmode which) override {
        if (!(which & std::ios_base::in))
            return pos_type(off_type(-1));
        const off_type size = egptr() - eback();
        const off_type base = dir == std::ios_base::beg   ? -shift_
                              : dir == std::ios_base::cur ? gptr() - eback()
                                                          : size;
        const off_type at = base + offset;
        if (at < 0 || at > size)
            return pos_type(off_type(-1));
        setg(eback(), eback() + at, egptr());
        return pos_type(at + shift_);
    }
    pos_type seekpos(pos_type position, std::ios_base::openmode which) override {
        return seekoff(off_type(position), std::ios_base::beg, which);
    }

private:
    std::streamoff shift_;
};
