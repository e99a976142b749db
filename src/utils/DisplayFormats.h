#pragma once

#include <string>
#include <string_view>

/// How numbers, dates and times are shown to users in one UI language. The rows are our own
/// and never come from the C library's or the toolkit's locale: the process keeps the "C"
/// numeric category for the media library, and a system without the language's locale would
/// otherwise show another language's separators.
struct DisplayFormat {
    std::string_view language;
    char decimalSeparator;
    bool dayFirst;        // 05.03.2024 rather than 03/05/2024
    char dateSeparator;   // between day, month and year
    bool twelveHourClock; // 02:05:09 PM rather than 14:05:09
};

namespace DisplayFormats {

/// The row of a language id, compared exactly: "en" and every id without a row of its own
/// ("DE", "de_DE", "", "it") get the English row.
const DisplayFormat& forLanguage(std::string_view language);

/// `value` with at most `precision` decimals in the language's notation: rounded as printf
/// rounds in the "C" locale (2.5 at precision 0 gives "2"), trailing zeros and a trailing
/// separator dropped, no digit grouping. A value that is not finite gives "-".
std::string formatDecimal(double value, int precision, std::string_view language);

} // namespace DisplayFormats
