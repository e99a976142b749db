#include "gui/Tokenizer.h"

#include "utils/Utf16.h"

namespace {

kastr toUtf16(const wxString& text) {
    kastr out;
    out.reserve(text.length());
    for (wxUniChar c : text)
        Utf16::append(out, static_cast<char32_t>(c.GetValue()));
    return out;
}

/// A lone surrogate (never made by toUtf16, whose tokens keep pairs whole) becomes U+FFFD.
wxString fromUtf16(const kastr& text) {
    wxString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size();)
        out += wxUniChar(static_cast<std::uint32_t>(Utf16::nextCodePoint(text, i)));
    return out;
}

} // namespace

GuiTokenizer::GuiTokenizer(const wxString& text) : tokenizer(toUtf16(text)) {}

wxString GuiTokenizer::getNextToken() {
    return fromUtf16(tokenizer.getNextToken());
}
