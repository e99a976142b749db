/*
 * Builds a painted character from a CharLook, whose style bits pick both the shared Styles entry
 * and the slot number passed with it. The kind is taken from the look as given, not worked out
 * again from the character.
 */
#include "editor/EditorPaintedCharAdapter.h"

#include "pgf/PaintedChar.h"

PaintedCharType EditorPaintedCharAdapter::charTypeFromSourceChar(wchar_t character) {
    switch (character) {
    case L'\t':
        return PaintedCharType::TAB;
    case L'\n':
    case L'\r':
        return PaintedCharType::LINE_BREAK;
    case L' ':
        return PaintedCharType::SPACE;
    default:
        return PaintedCharType::NORMAL;
    }
}

std::uint8_t EditorPaintedCharAdapter::styleSlotFromDocumentStyle(Style style) {
    // Keeps the low four bits, so the result always lies in 0 to 15: bold with underline, 1 + 4,
    // gives slot 5.
    return static_cast<std::uint8_t>(static_cast<int>(style) & 0x0F);
}

PaintedChar* EditorPaintedCharAdapter::createChar(const CharLook& look,
                                                  EditorFontContext* fontContext,
                                                  const StyleSet& styleSet) {
    const std::uint8_t slot = styleSlotFromDocumentStyle(static_cast<Style>(look.style));
    auto* painted = new PaintedChar(styleSet.get(slot), fontContext,
                                    static_cast<char16_t>(look.character), slot);
    painted->setCharType(look.type);
    painted->setDisplayText(look.displayText);
    return painted;
}
