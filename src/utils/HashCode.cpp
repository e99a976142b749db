#include "utils/HashCode.h"

#include <wx/string.h>

namespace {

// Code points that Windows-1252 puts at the bytes 0x80..0x9F (0 where the byte is unused).
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

} // namespace

HashCode& HashCode::add(int value) {
    mix(value);
    return *this;
}

HashCode& HashCode::add(bool value) {
    mix(value ? 1 : 0);
    return *this;
}

HashCode& HashCode::add(char value) {
    mix(static_cast<signed char>(value));
    return *this;
}

HashCode& HashCode::add(long value) {
    mix(static_cast<int32_t>(static_cast<uint32_t>(static_cast<unsigned long>(value))));
    return *this;
}

signed char HashCode::toEightBit(char16_t unit) {
    if (unit <= 0x7F || (unit >= 0xA0 && unit <= 0xFF))
        return static_cast<signed char>(static_cast<unsigned char>(unit));
    for (int i = 0; i < 32; ++i) {
        if (kCp1252High[i] != 0 && kCp1252High[i] == unit)
            return static_cast<signed char>(static_cast<unsigned char>(0x80 + i));
    }
    return '?';
}

HashCode& HashCode::add(const wxString& value) {
    // wxString holds UTF-32 here; split characters outside the basic plane into the two
    // UTF-16 code units the text has in the program's own strings.
    for (wxUniChar ch : value) {
        const uint32_t cp = ch.GetValue();
        if (cp > 0xFFFF) {
            const uint32_t v = cp - 0x10000;
            mix(toEightBit(static_cast<char16_t>(0xD800 + (v >> 10))));
            mix(toEightBit(static_cast<char16_t>(0xDC00 + (v & 0x3FF))));
        } else {
            mix(toEightBit(static_cast<char16_t>(cp)));
        }
    }
    return *this;
}

HashCode& HashCode::add(const std::string& value) {
    for (char c : value)
        mix(static_cast<signed char>(c));
    return *this;
}
