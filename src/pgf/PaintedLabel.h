#pragma once

#include "pgf/Painted.h"

enum class FontName;

/// A wrapped text of at most 20 lines, aligned inside its area by the content alignment of its
/// Styles; the text may carry the "<em>" emphasis mark-up, drawn in the label's colour. The
/// second text is kept and copied with the label but never shown. The label lays out inside
/// its padding and keeps the broken lines of its last layout for drawing. GUI thread only.
class PaintedLabel : public Painted {
public:
    static constexpr int MAX_LINES = 20;
    /// The widest a label breaks its text, also in an unlimited width.
    static constexpr int MAX_WIDTH = 5000;

    PaintedLabel(Styles* styles, const wxString& text, const wxString& secondText);
    /// On default Styles of its own, with white text.
    PaintedLabel(const wxString& text, const wxString& secondText);
    /// The same texts, line limit, broken lines and measured size.
    PaintedLabel(const PaintedLabel& other);
    PaintedLabel* clone() const override { return new PaintedLabel(*this); }

    const wxString& getText() const { return text; }
    /// Marks the label dirty when the text changes.
    void setText(const wxString& value);
    const wxString& getSecondText() const { return secondText; }
    int getMaxLines() const { return maxLines; }
    const DrawingSupport::TokenInfo& getTokens() const { return tokens; }
    /// The size of the broken text at the last layout; 0 x 0 before.
    wxSize getTextSize() const { return textSize; }

    void setFont(FontName font);
    void setTextClrHovered(const wxColour& colour);
    /// The colour of the words the text marks as emphasised (the null colour: the label's own).
    void setAccentColour(const wxColour& colour) { accentColour = colour; }
    const wxColour& getAccentColour() const { return accentColour; }

    /// Where text of the given size starts in the area: centred (wxALIGN_CENTER_HORIZONTAL,
    /// wxALIGN_CENTER_VERTICAL) or one pixel inside the right (wxALIGN_RIGHT) or bottom
    /// (wxALIGN_BOTTOM) edge; text as wide (high) as the area or wider starts at its left (top).
    static wxPoint alignText(const wxRect& area, const wxSize& textSize, int alignment);

protected:
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useDraw(const InnerScope& scope) override;

private:
    void initialise();

    wxString text;
    wxString secondText;
    int maxLines = MAX_LINES;
    wxColour accentColour;
    DrawingSupport::TokenInfo tokens;
    wxSize textSize{0, 0};
};
