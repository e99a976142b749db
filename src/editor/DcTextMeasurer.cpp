/*
 * Makes the fonts for the editor's text descriptions and measures text in them. Each request is
 * reduced to style bits, face and point size, and entryFor finds or makes the font under that key.
 * The character sizes are kept beside the font, while text extents go through TextSizeCache with
 * the scales read in setDc.
 */
#include "editor/DcTextMeasurer.h"

#include "gui/Fonts.h"
#include "gui/TextSizeCache.h"

#include <wx/dc.h>

#include <cmath>

DcTextMeasurer::DcTextMeasurer(wxDC* dc, const wxFont& base) : baseFont(base) {
    setDc(dc);
}

// A null context also drops the fonts, so setting null before a replacement, as
// Editor::afterPPIChanged does, works even if the new context gets the old address.
void DcTextMeasurer::setDc(wxDC* value) {
    // Another device context may measure otherwise (another density): sizes are taken anew.
    if (value != dc)
        fonts.clear();
    dc = value;
    if (dc && dc->IsOk()) {
        resolutionScale = TextSizeCache::resolutionScaleOf(*dc);
        contentScale = dc->GetContentScaleFactor();
    }
}

// The key does not tell one base font from another, so fonts made from the old one would still be
// found.
void DcTextMeasurer::setBaseFont(const wxFont& base) {
    baseFont = base;
    fonts.clear();
}

// 10 points at 1.25 give 12, at 0.05 they give 1. NaN and infinity are caught before the cast,
// which is undefined for them; the upper limit is 1000.
int DcTextMeasurer::pointSizeAt(int pointSize, double zoom) {
    const double scaled = static_cast<double>(pointSize) * zoom;
    if (!std::isfinite(scaled) || scaled < 1.0)
        return 1;
    if (scaled > 1000.0)
        return 1000;
    return static_cast<int>(scaled);
}

wxString DcTextMeasurer::toWxString(const kastr& text) {
    wxString out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char16_t c = text[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600; the extra step of i then
            // skips the second half.
            const wxUniChar joined(0x10000 + ((static_cast<unsigned>(c) - 0xD800) << 10) +
                                   (static_cast<unsigned>(text[i + 1]) - 0xDC00));
            out += joined;
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            out += wxUniChar(0xFFFD);
        } else {
            out += wxUniChar(static_cast<unsigned>(c));
        }
    }
    return out;
}

// The reference holds until setBaseFont or a change of context clears the fonts.
const wxFont& DcTextMeasurer::fontFor(const TextFont& font) {
    return entryFor(font).font;
}

DcTextMeasurer::Entry& DcTextMeasurer::entryFor(const TextFont& font) {
    const wxFont* source = &baseFont;
    if (font.face != 0)
        if (const wxFont* named = Fonts::getFont(static_cast<FontName>(font.face)))
            source = named;
    const int basePoints = source->IsOk() ? source->GetPointSize() : 10;
    // Keyed by the final size: 10 points at zoom 1.21 and 1.25 share the 12-point font.
    const Key key{font.style & 0x0F, font.face, pointSizeAt(basePoints, font.zoom)};
    auto it = fonts.find(key);
    if (it != fonts.end())
        return it->second;
    wxFont made = source->IsOk() ? *source : *wxNORMAL_FONT;
    made.SetPointSize(key.pointSize);
    if (key.style & 1)
        made.SetWeight(wxFONTWEIGHT_BOLD);
    if (key.style & 2)
        made.SetStyle(wxFONTSTYLE_ITALIC);
    // Set both ways, so a base font's own underline or strikethrough is dropped, while its bold or
    // italic stays.
    made.SetUnderlined((key.style & 4) != 0);
    made.SetStrikethrough((key.style & 8) != 0);
    return fonts.emplace(key, Entry{made}).first->second;
}

TextExtent DcTextMeasurer::getTextExtent(const kastr& text, const TextFont& font) {
    if (!dc || !dc->IsOk() || text.empty())
        return {};
    ++extentCalls;
    const wxSize size = TextSizeCache::getInstance().getTextExtent(
        *dc, fontFor(font), resolutionScale, contentScale, toWxString(text));
    return {size.x, size.y};
}

int DcTextMeasurer::getAverageCharWidth(const TextFont& font) {
    if (!dc || !dc->IsOk())
        return 0;
    Entry& entry = entryFor(font);
    // Measuring leaves this font selected in the context.
    if (entry.charWidth < 0) {
        dc->SetFont(entry.font);
        entry.charWidth = dc->GetCharWidth();
    }
    return entry.charWidth;
}

int DcTextMeasurer::getCharHeight(const TextFont& font) {
    if (!dc || !dc->IsOk())
        return 0;
    Entry& entry = entryFor(font);
    if (entry.charHeight < 0) {
        dc->SetFont(entry.font);
        entry.charHeight = dc->GetCharHeight();
    }
    return entry.charHeight;
}
