#pragma once

#include "data/StyleList.h"

#include <wx/string.h>

#include <array>
#include <cstdint>

class EditorFontContext;
class PaintedChar;
class Styles;
enum class PaintedCharType : std::uint8_t;

/// Turns a document character with its style into a painted character of the painted preview.
class EditorPaintedCharAdapter {
public:
    /// Sixteen shared Styles, one per combination of the four text style bits (bold 1, italic 2,
    /// underline 4, strikethrough 8). Entries may be null: the character then uses its own.
    struct StyleSet {
        std::array<Styles*, 16> styles{};
        Styles* get(unsigned char slot) const { return styles[slot & 0x0F]; }
    };

    /// One painted character: the source character, its style, its kind and the text drawn in
    /// its place (empty for a character that draws itself).
    struct CharLook {
        wchar_t character = 0;
        int style = STYLE_NONE;
        PaintedCharType type{};
        wxString displayText;
    };

    static PaintedCharType charTypeFromSourceChar(wchar_t character);
    static std::uint8_t styleSlotFromDocumentStyle(Style style);
    /// A new character the caller owns until it is added to a sizer.
    static PaintedChar* createChar(const CharLook& look, EditorFontContext* fontContext,
                                   const StyleSet& styleSet);
};
