/*
 * Converts between UTF-16 and UTF-8 with the unchecked functions of the utf8 library, which trust
 * their input, so each direction first replaces what is invalid: lone surrogates inside the loop,
 * bad bytes in a separate pass.
 */
#include "xml/XmlStrings.h"

#include "utils/Utf16.h"

#include <utf8.h>

namespace XmlStrings {

std::string toUtf8(const char16_t* text) {
    return text ? toUtf8(std::u16string_view(text)) : std::string();
}

std::string toUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size());
    const char16_t* p = text.data();
    const char16_t* end = p + text.size();
    while (p != end) {
        const char16_t unit = *p++;
        char32_t cp = unit;
        // Testing `p != end` guards the look-ahead; a lone surrogate consumes one unit only, so
        // the next is still converted.
        if (Utf16::isHighSurrogate(unit) && p != end && Utf16::isLowSurrogate(*p))
            cp = Utf16::combine(unit, *p++);
        else if (Utf16::isSurrogate(unit))
            cp = 0xFFFD;
        utf8::unchecked::append(cp, std::back_inserter(out));
    }
    return out;
}

std::u16string fromUtf8(std::string_view text) {
    std::string valid;
    utf8::replace_invalid(text.begin(), text.end(), std::back_inserter(valid));
    std::u16string out;
    out.reserve(valid.size());
    utf8::unchecked::utf8to16(valid.begin(), valid.end(), std::back_inserter(out));
    return out;
}

} // namespace XmlStrings
