#pragma once

#include <string>
#include <string_view>

/// Turns the program's UTF-16 text into UTF-8 character data that every XML 1.0 reader gives
/// back unit for unit, so positions counted in the text stay valid after a reload:
/// - every UTF-16 unit that XML cannot carry (C0 controls other than tab, line feed and carriage
///   return, lone surrogates, U+FFFE and U+FFFF) becomes one space;
/// - a carriage return is written as "&#13;" (a raw one would be folded into the line feed
///   that follows it, or turned into one, by the reader);
/// - "&", "<" and ">" are escaped; in attribute values also the quotes, and tab, line feed and
///   carriage return as character references (readers turn raw ones into spaces).
/// A surrogate pair becomes one four-byte character (and is read back as two units).
namespace XmlEscape {

void appendText(std::string& out, std::u16string_view text);
void appendAttribute(std::string& out, std::u16string_view text);
/// Escapes text that is already UTF-8 (valid; names from the model stored as UTF-8).
void appendAttributeUtf8(std::string& out, std::string_view text);

inline std::string text(std::u16string_view text) {
    std::string out;
    appendText(out, text);
    return out;
}

inline std::string attribute(std::u16string_view text) {
    std::string out;
    appendAttribute(out, text);
    return out;
}

} // namespace XmlEscape
