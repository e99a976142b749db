#pragma once

#include <string>
#include <string_view>

/// Conversions between the XML library's 16-bit strings (UTF-16, the same code units as
/// `kastr`) and UTF-8. The library's own transcoder follows the process locale; these never do.
namespace XmlStrings {

/// UTF-16 to UTF-8. Invalid sequences (lone surrogates) become U+FFFD. A null pointer gives "".
std::string toUtf8(const char16_t* text);
std::string toUtf8(std::u16string_view text);

/// UTF-8 to UTF-16. Invalid bytes become U+FFFD.
std::u16string fromUtf8(std::string_view text);

} // namespace XmlStrings
