/*
 * Measures and draws one character of a text preview through a font context. The type derived from
 * the character decides the size: line breaks and tabs get sizes based on a space, anything else
 * the extent of its own glyph or of its display text. The layout only wraps that measurement into
 * the given boundaries, and drawing later picks the same font by the same style slot. Setters mark
 * the element dirty only on a real change.
 */
#include "pgf/PaintedChar.h"

#include "pgf/EditorFontContext.h"
#include "pgf/Geometry.h"
#include "utils/Utf16.h"

#include <wx/dc.h>

namespace {

const wxString EMPTY_TEXT;

} // namespace

PaintedChar::PaintedChar(EditorFontContext* fontContext, char16_t character, std::uint8_t styleSlot)
    : PaintedChar(nullptr, fontContext, character, styleSlot) {}

PaintedChar::PaintedChar(Styles* styles, EditorFontContext* fontContext, char16_t character,
                         std::uint8_t styleSlot)
    : Painted(styles), fontContext(fontContext), character(character),
      styleSlot(EditorFontContext::styleFromSlot(styleSlot)), charType(determineType(character)) {
    initType(pgfMask(PGFItemType::PAINTED_CHAR, getTypeMask()), PGFItemType::PAINTED_CHAR);
}

// The copy gets its own display text but shares the font context pointer, so that context must
// outlive both.
PaintedChar::PaintedChar(const PaintedChar& other)
    : TypedObjectBase(other), ScalingSupport(), Painted(other), fontContext(other.fontContext),
      character(other.character),
      displayText(other.displayText ? std::make_unique<wxString>(*other.displayText) : nullptr),
      styleSlot(other.styleSlot), charType(other.charType) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_CHAR);
}

PaintedCharType PaintedChar::determineType(char16_t c) {
    switch (c) {
    case 10:
    case 13:
        return PaintedCharType::LINE_BREAK;
    case 9:
        return PaintedCharType::TAB;
    case 32:
        return PaintedCharType::SPACE;
    default:
        return PaintedCharType::NORMAL;
    }
}

void PaintedChar::setCharacter(char16_t value) {
    if (value == character)
        return;
    character = value;
    // A new character also discards a type set through setCharType: a TIMESTAMP given the
    // character 32 becomes a SPACE. Setting the same character again returns above and keeps the
    // type.
    charType = determineType(value);
    markDirty();
}

void PaintedChar::setCharType(PaintedCharType value) {
    if (value == charType)
        return;
    charType = value;
    markDirty();
}

void PaintedChar::setStyleSlot(std::uint8_t value) {
    const std::uint8_t slot = EditorFontContext::styleFromSlot(value);
    if (slot == styleSlot)
        return;
    styleSlot = slot;
    markDirty();
}

const wxString& PaintedChar::getDisplayText() const {
    return displayText ? *displayText : EMPTY_TEXT;
}

void PaintedChar::setDisplayText(const wxString& text) {
    if (text == getDisplayText())
        return;
    if (text.empty())
        displayText.reset();
    else
        displayText = std::make_unique<wxString>(text);
    markDirty();
}

wxSize PaintedChar::measure(wxDC* dc) const {
    if (!fontContext)
        return wxSize(0, 0);
    switch (charType) {
    case PaintedCharType::LINE_BREAK:
        // The height of a space keeps an otherwise empty row as tall as a row of text.
        return wxSize(2, fontContext->getCharExtent(dc, styleSlot, u' ').y);
    case PaintedCharType::TAB: {
        const wxSize space = fontContext->getCharExtent(dc, styleSlot, u' ');
        // With a space of 5 x 16 a tab measures 20 x 16, wherever it stands in the row.
        return wxSize(4 * space.x, space.y);
    }
    default:
        break;
    }
    if (displayText) {
        // A display text is measured by the device context itself, so without one it takes no
        // room.
        if (!dc)
            return wxSize(0, 0);
        dc->SetFont(fontContext->getFont(styleSlot));
        return dc->GetTextExtent(*displayText);
    }
    return fontContext->getCharExtent(dc, styleSlot, character);
}

LayoutResult PaintedChar::useLayout(double, ElementStyle, wxDC* dc, Boundaries& available,
                                    Boundaries& minimum, LayoutMode) {
    return LayoutResult(geometry::calcBoundaries(available, minimum, measure(dc)));
}

void PaintedChar::useDraw(const InnerScope& scope) {
    Painted::useDraw(scope);
    if (scope.getId() != FULL_SCOPE_ID)
        return;
    wxDC* dc = getDc();
    if (!dc || !fontContext)
        return;
    const auto type = static_cast<int>(charType);
    // SPACE, TAB and LINE_BREAK (1 to 3) take up room but draw no text, not even a display text.
    // TIMESTAMP and SPEAKER lie above 3 and go on to be drawn like NORMAL.
    if (type != 0 && type <= 3)
        return;
    dc->SetFont(fontContext->getFont(styleSlot));
    dc->SetTextForeground(determineForegroundColor(FULL_SCOPE_ID));
    // Half of a surrogate pair is no character by itself, so U+FFFD, the replacement character, is
    // drawn for it.
    const wxString text =
        displayText
            ? *displayText
            : wxString(wxUniChar(Utf16::isSurrogate(character) ? 0xFFFD
                                                               : static_cast<unsigned>(character)));
    dc->DrawText(text, scope.getRect().GetTopLeft());
}
