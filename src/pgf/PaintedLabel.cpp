/*
 * Breaks a text into lines during layout and paints those stored lines later. Layout keeps both
 * the tokens and their measured size; drawing uses the size to align the block and the tokens to
 * paint it, without breaking the text again. A label therefore has to be laid out before it shows
 * anything, and again after its text changes.
 */
#include "pgf/PaintedLabel.h"

#include "gui/Fonts.h"
#include "gui/TextMeasurer.h"
#include "pgf/Geometry.h"

#include <wx/dc.h>

#include <algorithm>

PaintedLabel::PaintedLabel(Styles* styles, const wxString& text, const wxString& secondText)
    : Painted(styles), text(text), secondText(secondText) {
    initialise();
}

PaintedLabel::PaintedLabel(const wxString& text, const wxString& secondText)
    : text(text), secondText(secondText) {
    initialise();
    // Only this constructor sets a colour; the one taking Styles leaves the colour of those Styles
    // alone.
    setForegroundColour(*wxWHITE);
}

PaintedLabel::PaintedLabel(const PaintedLabel& other)
    : TypedObjectBase(other), ScalingSupport(), Painted(other), text(other.text),
      secondText(other.secondText), maxLines(other.maxLines), accentColour(other.accentColour),
      tokens(other.tokens), textSize(other.textSize) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_LABEL);
}

void PaintedLabel::initialise() {
    initType(pgfMask(PGFItemType::PAINTED_LABEL, getTypeMask()), PGFItemType::PAINTED_LABEL);
    setUsePadding(true);
}

void PaintedLabel::setText(const wxString& value) {
    if (value == text)
        return;
    // The stored lines still belong to the old text until the next layout replaces them.
    text = value;
    markDirty();
}

void PaintedLabel::setFont(FontName font) {
    getStyles()->setFont(font);
}

void PaintedLabel::setTextClrHovered(const wxColour& colour) {
    getStyles()->setForegroundColorHovered(colour);
}

// In an area 100 wide, text 40 wide moves right by 30 when centred and by 59 when right-aligned.
// If both flags are set, centring wins.
wxPoint PaintedLabel::alignText(const wxRect& area, const wxSize& size, int alignment) {
    wxPoint origin = area.GetTopLeft();
    if (size.x < area.width) {
        if (alignment & wxALIGN_CENTER_HORIZONTAL)
            origin.x += (area.width - size.x) / 2;
        else if (alignment & wxALIGN_RIGHT)
            origin.x += area.width - size.x - 1;
    }
    if (size.y < area.height) {
        if (alignment & wxALIGN_CENTER_VERTICAL)
            origin.y += (area.height - size.y) / 2;
        else if (alignment & wxALIGN_BOTTOM)
            origin.y += area.height - size.y - 1;
    }
    return origin;
}

LayoutResult PaintedLabel::useLayout(double scale, ElementStyle style, wxDC* dc,
                                     Boundaries& available, Boundaries& minimum, LayoutMode) {
    const int width = available.isWidthLimited() ? std::min(available.width, MAX_WIDTH) : MAX_WIDTH;
    const FontName font = getStyles()->getFont();
    // With a device context and no installed measurer, the real font is measured directly.
    // Otherwise the measurer does the work, which also covers a layout without a device context.
    // Both branches must fill tokens and textSize together, since useDraw combines them.
    if (dc && !TextMeasurer::installed()) {
        dc->SetFont(*Fonts::getFont(font));
        tokens = DrawingSupport::tokenizeText(*dc, text, width, maxLines);
        // Called for the size it returns; useDraw passes false in the same place to paint.
        textSize =
            DrawingSupport::drawText(*dc, tokens, true, wxPoint(0, 0), wxALIGN_LEFT, wxNullColour);
    } else {
        TextMeasurer& measurer = TextMeasurer::forDC(dc);
        tokens = DrawingSupport::tokenizeText(measurer, font, style, scale, text, width, maxLines);
        textSize = DrawingSupport::measureTokens(measurer, font, style, scale, tokens);
    }
    return LayoutResult(geometry::calcBoundaries(available, minimum, textSize));
}

void PaintedLabel::useDraw(const InnerScope& scope) {
    Painted::useDraw(scope);
    if (scope.getId() != FULL_SCOPE_ID)
        return;
    wxDC* dc = getDc();
    // There are no tokens before the first layout, so nothing is drawn then.
    if (!dc || tokens.tokens.empty())
        return;
    const wxPoint origin = alignText(scope.getRect(), textSize, getStyles()->getContentAlignment());
    dc->SetFont(*Fonts::getFont(getStyles()->getFont()));
    const wxColour colour = determineForegroundColor(FULL_SCOPE_ID);
    dc->SetTextForeground(colour.IsOk() ? colour : *wxBLACK);
    // The block as a whole was aligned above; its lines all start at the same left edge, also in a
    // centred or right-aligned label.
    DrawingSupport::drawText(*dc, tokens, false, origin, wxALIGN_LEFT, accentColour);
}
