#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <utility>

/// Classification of UTF-16 code units, for code that walks UTF-16 text unit by unit (and must
/// never cut or pass on a lone half of a surrogate pair).
namespace Utf16 {

inline constexpr bool isHighSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDBFF;
}
inline constexpr bool isLowSurrogate(char16_t c) {
    return c >= 0xDC00 && c <= 0xDFFF;
}
inline constexpr bool isSurrogate(char16_t c) {
    return c >= 0xD800 && c <= 0xDFFF;
}
/// Whether the code point may stand in text: at most U+10FFFF and no surrogate code point.
inline constexpr bool isScalarValue(char32_t cp) {
    return cp <= 0x10FFFF && (cp < 0xD800 || cp > 0xDFFF);
}
/// The code point of a high and a low surrogate.
inline constexpr char32_t combine(char16_t high, char16_t low) {
    return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

/// Appends the code point: one unit up to U+FFFF (a surrogate code point too, as it is), a
/// surrogate pair up to U+10FFFF, U+FFFD beyond.
inline void append(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out += static_cast<char16_t>(cp);
    } else if (cp <= 0x10FFFF) {
        out += static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
        out += static_cast<char16_t>(0xDC00 + ((cp - 0x10000) & 0x3FF));
    } else {
        out += u'\uFFFD';
    }
}

/// The code point that starts at text[i] (i < text.size()), i advanced past it: a surrogate
/// pair gives its code point, a lone surrogate U+FFFD.
inline char32_t nextCodePoint(std::u16string_view text, std::size_t& i) {
    const char16_t c = text[i++];
    if (isHighSurrogate(c) && i < text.size() && isLowSurrogate(text[i]))
        return combine(c, text[i++]);
    return isSurrogate(c) ? U'\uFFFD' : char32_t(c);
}

/// Whether the position lies between the two halves of a surrogate pair of the text.
inline bool isInsidePair(std::u16string_view text, std::ptrdiff_t at) {
    return at > 0 && at < static_cast<std::ptrdiff_t>(text.size()) &&
           isHighSurrogate(text[std::size_t(at - 1)]) && isLowSurrogate(text[std::size_t(at)]);
}

/// The borders of a piece [start, end) of the text moved outwards where they lie inside a
/// surrogate pair: the start before the pair, the end after it; an empty piece stays empty (at
/// the moved start). Passages are cut from a text at these borders, so that a character outside
/// the basic plane is taken whole or not at all, never as two lone halves.
inline std::pair<int, int> wholeCharacterBorders(std::u16string_view text, int start, int end) {
    const int from = isInsidePair(text, start) ? start - 1 : start;
    if (end <= start)
        return {from, from + (end - start)};
    return {from, isInsidePair(text, end) ? end + 1 : end};
}

} // namespace Utf16
