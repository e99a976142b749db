#pragma once

#include <string>

class wxString;

/// Case folding of identifiers (file extensions, URL schemes, header names, e-mail addresses
/// used as keys) by ASCII rules only. The C library's and the toolkit's case rules follow the
/// user's locale: under a Turkish one "AVI" lowers to "avı" and "i" uppers to "İ", so such a
/// fold would no longer match the identifier. Texts the user wrote keep the locale's rules.
namespace ascii {

constexpr char toLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}
constexpr char toUpper(char c) {
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string lower(const std::string& text);
std::string upper(const std::string& text);
/// Every other character stays as it is.
wxString lower(const wxString& text);
wxString upper(const wxString& text);

bool equalsIgnoringCase(const std::string& a, const std::string& b);
bool equalsIgnoringCase(const wxString& a, const wxString& b);

} // namespace ascii
