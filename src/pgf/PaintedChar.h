#pragma once

#include "pgf/Painted.h"

#include <cstdint>
#include <memory>

class EditorFontContext;

enum class PaintedCharType : std::uint8_t {
    NORMAL = 0,
    SPACE = 1,
    TAB = 2,
    LINE_BREAK = 3,
    TIMESTAMP = 4,
    SPEAKER = 5,
};

/// One character of the painted editor preview (a UTF-16 code unit, as in documents), measured
/// and drawn with the fonts of an editor font context it does not own. A display text, when
/// set, is drawn instead of the character. A line break forces the wrap sizer onto a new row.
class PaintedChar : public Painted {
public:
    PaintedChar(EditorFontContext* fontContext, char16_t character, std::uint8_t styleSlot);
    PaintedChar(Styles* styles, EditorFontContext* fontContext, char16_t character,
                std::uint8_t styleSlot);
    PaintedChar(const PaintedChar& other);
    PaintedChar* clone() const override { return new PaintedChar(*this); }

    static PaintedCharType determineType(char16_t character);

    char16_t getCharacter() const { return character; }
    void setCharacter(char16_t value);
    PaintedCharType getCharType() const { return charType; }
    void setCharType(PaintedCharType value);
    std::uint8_t getStyleSlot() const { return styleSlot; }
    /// Keeps the low four bits.
    void setStyleSlot(std::uint8_t value);
    /// The display text, or an empty text when the character draws itself.
    const wxString& getDisplayText() const;
    /// An empty text returns the character to drawing itself; the same text changes nothing.
    void setDisplayText(const wxString& text);
    EditorFontContext* getFontContext() const { return fontContext; }

    bool isBreakable() const {
        return charType == PaintedCharType::SPACE || charType == PaintedCharType::TAB;
    }
    bool isForceBreak() const { return charType == PaintedCharType::LINE_BREAK; }

protected:
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useDraw(const InnerScope& scope) override;

private:
    wxSize measure(wxDC* dc) const;

    EditorFontContext* fontContext;
    char16_t character;
    std::unique_ptr<wxString> displayText;
    std::uint8_t styleSlot;
    PaintedCharType charType;
};
