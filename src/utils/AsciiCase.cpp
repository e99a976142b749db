#include "utils/AsciiCase.h"

#include <wx/string.h>

#include <algorithm>

namespace {

wxUniChar foldUnit(wxUniChar c, bool toUpper) {
    const wxUniChar::value_type v = c.GetValue();
    if (!toUpper && v >= 'A' && v <= 'Z')
        return wxUniChar(v - 'A' + 'a');
    if (toUpper && v >= 'a' && v <= 'z')
        return wxUniChar(v - 'a' + 'A');
    return c;
}

wxString fold(const wxString& text, bool toUpper) {
    wxString out;
    out.reserve(text.length());
    for (const wxUniChar c : text)
        out += foldUnit(c, toUpper);
    return out;
}

} // namespace

std::string ascii::lower(const std::string& text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return toLower(c); });
    return out;
}

std::string ascii::upper(const std::string& text) {
    std::string out(text);
    std::transform(out.begin(), out.end(), out.begin(), [](char c) { return toUpper(c); });
    return out;
}

wxString ascii::lower(const wxString& text) {
    return fold(text, false);
}

wxString ascii::upper(const wxString& text) {
    return fold(text, true);
}

bool ascii::equalsIgnoringCase(const std::string& a, const std::string& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return toLower(x) == toLower(y);
           });
}

bool ascii::equalsIgnoringCase(const wxString& a, const wxString& b) {
    return a.length() == b.length() && lower(a) == lower(b);
}
