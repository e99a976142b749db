/*
 * Both escaping modes share one template that walks the UTF-16 units once and appends UTF-8 to the
 * caller's string, leaving what it already holds. The compile-time flag chooses the forms for
 * quotes, tab and line feed. UTF-8 input is converted to UTF-16 first, so it takes the same path.
 */
#include "xml/XmlEscape.h"

#include "utils/Utf16.h"
#include "xml/XmlStrings.h"

#include <utf8.h>

#include <iterator>

namespace {

void appendCodePoint(std::string& out, char32_t cp) {
    utf8::unchecked::append(cp, std::back_inserter(out));
}

template <bool Attribute> void append(std::string& out, std::u16string_view text) {
    // A lower bound only: a unit yields at least one byte, but "&" alone grows to five.
    out.reserve(out.size() + text.size());
    const std::size_t n = text.size();
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t u = text[i];
        if (u >= 0x20 && u < 0x80) {
            switch (u) {
            case u'&':
                out += "&amp;";
                break;
            case u'<':
                out += "&lt;";
                break;
            case u'>':
                out += "&gt;";
                break;
            case u'"':
                if (Attribute)
                    out += "&quot;";
                else
                    out.push_back('"');
                break;
            case u'\'':
                if (Attribute)
                    out += "&apos;";
                else
                    out.push_back('\'');
                break;
            default:
                out.push_back(static_cast<char>(u));
            }
        } else if (u < 0x20) {
            if (u == u'\r')
                out += "&#13;";
            else if (u == u'\t')
                out += Attribute ? "&#9;" : "\t";
            else if (u == u'\n')
                out += Attribute ? "&#10;" : "\n";
            else
                out.push_back(' ');
        } else if (Utf16::isHighSurrogate(u)) {
            // The bound is checked first, so a high surrogate at the end never looks past the
            // text. D83D DE00 is joined to U+1F600 and written as F0 9F 98 80.
            if (i + 1 < n && Utf16::isLowSurrogate(text[i + 1])) {
                appendCodePoint(out, Utf16::combine(u, text[i + 1]));
                ++i;
            } else {
                // Only this unit is replaced; the next is judged on its own, so D800 followed by A
                // gives a space and A.
                out.push_back(' ');
            }
        } else if (Utf16::isLowSurrogate(u) || u == 0xFFFE || u == 0xFFFF) {
            out.push_back(' ');
        } else {
            appendCodePoint(out, u);
        }
    }
}

} // namespace

namespace XmlEscape {

void appendText(std::string& out, std::u16string_view text) {
    append<false>(out, text);
}

void appendAttribute(std::string& out, std::u16string_view text) {
    append<true>(out, text);
}

void appendAttributeUtf8(std::string& out, std::string_view text) {
    append<true>(out, XmlStrings::fromUtf8(text));
}

} // namespace XmlEscape
