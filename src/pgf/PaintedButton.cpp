/*
 * Lays out an image and a wrapped label as one block and paints them over the button's background.
 * Layout measures both, keeps the wrapped tokens and sets the rectangles of the event, text and
 * image scopes; drawing reads those tokens and rectangles and measures nothing again. A layout
 * must therefore come before the first draw, and again after a label change, for the right text to
 * show.
 */
#include "pgf/PaintedButton.h"

#include "gui/Fonts.h"
#include "gui/TextMeasurer.h"
#include "pgf/ButtonStyles.h"
#include "pgf/Geometry.h"

#include <wx/dc.h>

#include <algorithm>

PaintedButton::PaintedButton(Styles* styles, ScopeId eventScopeId, const wxString& label,
                             const wxString& toolTip)
    : Painted(styles), EventScopeProvider(eventScopeId), label(label) {
    setTheme(getStyles()->getTheme());
    initialise(toolTip);
}

PaintedButton::PaintedButton(ScopeId eventScopeId, const wxString& label, const wxString& toolTip,
                             Theme theme)
    : Painted(new ButtonStyles(theme)), EventScopeProvider(eventScopeId), label(label) {
    setTheme(theme);
    initialise(toolTip);
}

// The scope pointers are looked up by id, not copied, because the other button's pointers lead to
// its own scopes and a layout of the copy would move those. The lookup relies on the Painted base
// being copied first. Without tokens, the copy draws no label until it is laid out.
PaintedButton::PaintedButton(const PaintedButton& other)
    : TypedObjectBase(other), ScalingSupport(), Painted(other), EventScopeProvider(other),
      label(other.label), maxLines(other.maxLines), image(other.image), imageSize(other.imageSize),
      straightSides(other.straightSides), eventScope(findScope(other.getEventScopeId())),
      textScope(findScope(TEXT_SCOPE)), imageScope(findScope(IMAGE_SCOPE)) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_BUTTON);
}

void PaintedButton::initialise(const wxString& toolTip) {
    initType(pgfMask(PGFItemType::PAINTED_BUTTON, getTypeMask()), PGFItemType::PAINTED_BUTTON);
    setToolTip(toolTip);
    setExposeFullScope(false);
}

void PaintedButton::setImage(KaImageResource* value, const BaseSize<wxSize>& size) {
    // The pointer is shared with clones made later, so the image must outlive them too. The size
    // takes part in the layout, hence the dirty mark.
    image = value;
    imageSize = size;
    markDirty();
}

void PaintedButton::useDefineInnerScopes() {
    eventScope = addInnerScope(getEventScopeId(), true);
    if (eventScope)
        eventScope->setDropTarget(true);
    textScope = addInnerScope(TEXT_SCOPE, false);
    imageScope = addInnerScope(IMAGE_SCOPE, false);
}

LayoutResult PaintedButton::useLayout(double scale, ElementStyle style, wxDC* dc,
                                      Boundaries& available, Boundaries& minimum, LayoutMode) {
    const Styles* s = getStyles();
    const int radius = s->getScaledBorderRadius();
    const int padW = s->getScaledPaddingLeft() + s->getScaledPaddingRight();
    const int padH = s->getScaledPaddingTop() + s->getScaledPaddingBottom();

    int iw = 0, ih = 0, gap = 0;
    if (image) {
        const wxSize size = ::scale(imageSize.get(style), scale);
        iw = size.x;
        ih = size.y;
        // An image without a label gets no gap; otherwise the empty space would count as content
        // and push the image off its alignment.
        gap = label.empty() ? 0 : s->getScaledSpace();
    }
    // The label wraps in what is left of the offered width: 200 less 20 of padding and two radii
    // of 5 gives 170, and a 16 wide image with a gap of 4 leaves 150. Without a width limit the
    // sum starts from MAX_WIDTH.
    int width = MAX_WIDTH;
    if (available.isWidthLimited())
        width = std::min(std::max(0, available.width - padW - 2 * radius), MAX_WIDTH);
    width -= iw + gap;

    wxSize text(0, 0);
    if (label.empty()) {
        // Drops the tokens of an earlier label, which setLabel leaves in place.
        tokens = DrawingSupport::TokenInfo();
    } else if (dc && !TextMeasurer::installed()) {
        // Wrapping here measures with the DC's current font, so the font is set first; useDraw
        // sets the same one.
        dc->SetFont(*Fonts::getFont(s->getFont()));
        tokens = DrawingSupport::tokenizeText(*dc, label, width, maxLines);
        text =
            DrawingSupport::drawText(*dc, tokens, true, wxPoint(0, 0), wxALIGN_LEFT, wxNullColour);
    } else {
        // Also taken when there is no DC, so dc may be null here.
        TextMeasurer& measurer = TextMeasurer::forDC(dc);
        tokens = DrawingSupport::tokenizeText(measurer, s->getFont(), style, scale, label, width,
                                              maxLines);
        text = DrawingSupport::measureTokens(measurer, s->getFont(), style, scale, tokens);
    }
    const int cw = iw + gap + text.x;
    const int ch = std::max(ih, text.y);
    // The corner radius widens the button on both sides but adds no height: content 80 wide with
    // padding 20 and radius 5 asks for 110.
    const wxSize preferred(cw + padW + 2 * radius, ch + padH);
    const Boundaries bounds = geometry::calcBoundaries(available, minimum, preferred);
    const wxRect content =
        geometry::alignRect(bounds, wxRect(0, 0, cw, ch), s->getContentAlignment());
    // The lower of image and text is centred on the taller one: an image 16 high beside text 30
    // high starts 7 below the content's top.
    if (imageScope)
        imageScope->setRect(wxRect(content.x, content.y + (ch - ih) / 2, iw, ih));
    if (textScope)
        textScope->setRect(
            wxRect(content.x + iw + gap, content.y + (ch - text.y) / 2, text.x, text.y));
    if (eventScope)
        eventScope->setRect(bounds);
    return LayoutResult(bounds);
}

void PaintedButton::useDraw(const InnerScope& scope) {
    // Image and text are painted as part of the event scope, so a call for another scope draws
    // nothing.
    if (!eventScope || scope.getId() != eventScope->getId())
        return;
    drawBackground(scope.getRect(), scope.getId(), straightSides);
    if (image && imageScope) {
        // Layout placed the image relative to the button; this converts its rectangle to the
        // position of the event scope being drawn.
        const InnerScope at = toScopePos(*imageScope, *eventScope);
        drawBitmap(image, at.getRect().GetSize(), determineOpacity(scope.getId()),
                   at.getRect().GetTopLeft());
    }
    wxDC* dc = getDc();
    if (label.empty() || !dc || !textScope || tokens.tokens.empty())
        return;
    const InnerScope at = toScopePos(*textScope, *eventScope);
    dc->SetFont(*Fonts::getFont(getStyles()->getFont()));
    const wxColour colour = determineForegroundColor(scope.getId());
    dc->SetTextForeground(colour.IsOk() ? colour : *wxBLACK);
    DrawingSupport::drawText(*dc, tokens, false, at.getRect().GetTopLeft(), wxALIGN_LEFT,
                             wxNullColour);
}
