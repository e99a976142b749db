#include "gui/Tokenizer.h"

namespace {

kastr toUtf16(const wxString& text) {
    kastr out;
    out.reserve(text.length());
    for (wxUniChar c : text) {
        const auto v = static_cast<std::uint32_t>(c.GetValue());
        if (v >= 0x10000 && v <= 0x10FFFF) {
            out += static_cast<kachar>(0xD800 + ((v - 0x10000) >> 10));
            out += static_cast<kachar>(0xDC00 + ((v - 0x10000) & 0x3FF));
        } else if (v < 0x10000) {
            out += static_cast<kachar>(v);
        } else {
            out += u'\uFFFD';
        }
    }
    return out;
}

/// A lone surrogate (never made by toUtf16, whose tokens keep pairs whole) becomes U+FFFD.
wxString fromUtf16(const kastr& text) {
    wxString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const kachar c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            const auto v = 0x10000 + ((std::uint32_t(c) - 0xD800) << 10) +
                           (std::uint32_t(text[i + 1]) - 0xDC00);
            out += wxUniChar(v);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += wxUniChar(0xFFFD);
        } else {
            out += wxUniChar(std::uint32_t(c));
        }
    }
    return out;
}

} // namespace

GuiTokenizer::GuiTokenizer(const wxString& text) : tokenizer(toUtf16(text)) {}

wxString GuiTokenizer::getNextToken() {
    return fromUtf16(tokenizer.getNextToken());
}
