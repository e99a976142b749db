/*
 * Builds the sixteen font variants of a base font up front, measures characters on first use and
 * lets equal requests share one result. The public get overloads turn their arguments into a name
 * number, a font and a point size and end in the private get, which looks the key up in a map
 * created on first use. A live entry is returned as it is; a new or expired one is filled with a
 * fresh context.
 */
#include "pgf/EditorFontContext.h"

#include "utils/Utf16.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>
#include <tuple>

EditorFontContext::EditorFontContext(const wxFont& base, int pointSize) : pointSize(pointSize) {
    // The slot number is read as bits, so slot 5 (1 + 4) becomes the bold, underlined variant.
    // Weight and style are set either way, so a bold base font still gives regular variants.
    for (unsigned slot = 0; slot < fonts.size(); ++slot) {
        wxFont font(base);
        font.SetPointSize(pointSize);
        font.SetNumericWeight((slot & BOLD) ? 700 : 400);
        font.SetStyle((slot & ITALIC) ? wxFONTSTYLE_ITALIC : wxFONTSTYLE_NORMAL);
        font.SetUnderlined((slot & UNDERLINED) != 0);
        font.SetStrikethrough((slot & STRUCK_THROUGH) != 0);
        fonts[slot] = font;
    }
}

wxSize EditorFontContext::getCharExtent(wxDC* dc, std::uint8_t slot, char16_t character) {
    const std::uint8_t style = styleFromSlot(slot);
    auto& map = extents[style];
    const auto found = map.find(character);
    if (found != map.end())
        return found->second;
    if (!dc)
        return wxSize(0, 0);
    dc->SetFont(fonts[style]);
    // A lone surrogate has no glyph of its own; it is measured as the replacement character.
    const wxString text(
        wxUniChar(Utf16::isSurrogate(character) ? 0xFFFD : static_cast<unsigned>(character)));
    const wxSize size = dc->GetTextExtent(text);
    map.emplace(character, size);
    return size;
}

bool EditorFontContextCache::Key::operator<(const Key& other) const {
    if (name != other.name)
        return name < other.name;
    const int face = faceName.compare(other.faceName);
    if (face != 0)
        return face < 0;
    return std::tie(pointSize, family, style, weight) <
           std::tie(other.pointSize, other.family, other.style, other.weight);
}

EditorFontContextCache::Map& EditorFontContextCache::cache() {
    static Map map;
    return map;
}

std::shared_ptr<EditorFontContext> EditorFontContextCache::get(int name, const wxFont& font,
                                                               int pointSize) {
    const Key key{name,
                  font.GetFaceName(),
                  pointSize,
                  font.GetFamily(),
                  font.GetStyle(),
                  font.GetNumericWeight()};
    // operator[] adds an empty weak pointer for an unknown key, and lock() yields null for it just
    // as for an expired one, so both are filled through the same reference.
    auto& entry = cache()[key];
    if (auto live = entry.lock())
        return live;
    auto context = std::make_shared<EditorFontContext>(font, pointSize);
    entry = context;
    return context;
}

std::shared_ptr<EditorFontContext> EditorFontContextCache::get(FontName name, const wxFont& font,
                                                               int pointSize) {
    return get(static_cast<int>(name), font, pointSize);
}

std::shared_ptr<EditorFontContext> EditorFontContextCache::get(FontName name, double zoom) {
    const wxFont* font = Fonts::getFont(name);
    const wxFont base = font ? *font : *wxNORMAL_FONT;
    const double scaled = std::round(base.GetPointSize() * zoom);
    // The value is bounded before the cast, since converting NaN, infinity or a too large double
    // to int is undefined. 12 points at zoom 1.3 give 16; at zoom 0 they give 1.
    const int pointSize =
        std::isfinite(scaled) && scaled >= 1.0 ? static_cast<int>(std::min(scaled, 10000.0)) : 1;
    return get(static_cast<int>(name), base, pointSize);
}

std::shared_ptr<EditorFontContext> EditorFontContextCache::get(const wxFont& font, int pointSize) {
    return get(0, font, std::max(pointSize, 1));
}
