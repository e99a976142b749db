#pragma once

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
/// The code point of a high and a low surrogate.
inline constexpr char32_t combine(char16_t high, char16_t low) {
    return 0x10000 + ((char32_t(high) - 0xD800) << 10) + (char32_t(low) - 0xDC00);
}

} // namespace Utf16
