/*
 * Finds a language's display row and writes decimals with it. formatDecimal prints with
 * std::to_chars, which ignores the locale, then trims zeros and swaps in the row's separator.
 */
#include "utils/DisplayFormats.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>

namespace {

constexpr DisplayFormat kEnglish{"en", '.', false, '/', true};

// English must stay first, because forLanguage falls back to kRows[0].
constexpr DisplayFormat kRows[] = {
    kEnglish,
    {"de", ',', true, '.', false},
    {"tr", ',', true, '.', false},
    {"fr", ',', true, '/', false},
    {"es", ',', true, '/', false},
    {"pt", ',', true, '/', false},
};

} // namespace

const DisplayFormat& DisplayFormats::forLanguage(std::string_view language) {
    const auto row = std::find_if(std::begin(kRows), std::end(kRows),
                                  [&](const DisplayFormat& f) { return f.language == language; });
    return row == std::end(kRows) ? kRows[0] : *row;
}

std::string DisplayFormats::formatDecimal(double value, int precision, std::string_view language) {
    if (!std::isfinite(value))
        return "-";
    // At most 17 decimals keep the longest text at 328 characters, within the buffer.
    precision = std::clamp(precision, 0, 17);
    // 309 digits before the point at most, the sign, the point and the decimals.
    char buffer[340];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, precision);
    if (error != std::errc())
        return "-";
    std::string text(buffer, end);
    const std::size_t point = text.find('.');
    if (point != std::string::npos) {
        const std::size_t last = text.find_last_not_of('0');
        // "2.500" is cut to "2.5"; in "3.00" the last non-zero character is the point itself, so
        // "3" remains.
        text.erase(last == point ? point : last + 1);
        if (point < text.size())
            text[point] = forLanguage(language).decimalSeparator;
    }
    return text;
}
