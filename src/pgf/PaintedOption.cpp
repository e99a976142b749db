/*
 * Lays out and paints a row of a drop-down list: an optional image, a title on one line and
 * wrapped details below it. Layout measures the texts and stores their places in inner scopes, and
 * drawing reads those scopes, breaking the texts again at the stored widths. Layout also records
 * whether the title was cut, which decides the tool tip. Texts are fetched from the option on each
 * pass, and a missing option counts as empty texts.
 */
#include "pgf/PaintedOption.h"

#include "gui/DropDownOption.h"
#include "gui/Fonts.h"
#include "gui/StyleSets.h"
#include "gui/TextMeasurer.h"
#include "pgf/Geometry.h"

#include <wx/dc.h>

#include <algorithm>
#include <cmath>

namespace {

/// The extent of the markup broken into at most maxLines lines of maxWidth pixels; below 1
/// pixel one line of unlimited width.
wxSize measureWrapped(wxDC* dc, const wxString& markup, FontName font, ElementStyle style,
                      double scale, int maxWidth, int maxLines) {
    if (dc && !TextMeasurer::installed()) {
        dc->SetFont(*Fonts::getFont(font));
        return DrawingSupport::drawText(*dc, true, markup, wxPoint(0, 0), maxWidth, maxLines);
    }
    TextMeasurer& measurer = TextMeasurer::forDC(dc);
    // Handled here because the measurer branch would otherwise break the text at a width of zero
    // or less.
    if (maxWidth < 1)
        return measurer.getTextExtent(markup, font, style, scale);
    const DrawingSupport::TokenInfo info =
        DrawingSupport::tokenizeText(measurer, font, style, scale, markup, maxWidth, maxLines);
    return DrawingSupport::measureTokens(measurer, font, style, scale, info);
}

} // namespace

PaintedOption::PaintedOption(DropDownOption* option, Theme theme)
    : WxSizeScaledPainted(new OptionStyles(theme)), emphasisStyles(std::make_unique<Styles>()),
      detailsFont(FontName::CAPTION), option(option) {
    initType(pgfMask(PGFItemType::PAINTED_OPTION, getTypeMask()), PGFItemType::PAINTED_OPTION);
    getStyles()->setZIndex(1);
    setTheme(getStyles()->getTheme());
}

PaintedOption::~PaintedOption() = default;

void PaintedOption::setImage(KaImageResource* value, const BaseSize<wxSize>& size) {
    image = value;
    // The size is registered for scaling once and afterwards updated in place, so repeated calls
    // do not pile up registrations.
    if (!imageSize)
        imageSize = addScalableSize(size);
    else
        updateScalableSize(imageSize, size);
}

wxFont* PaintedOption::determineDetailsFont() const {
    return Fonts::getFont(detailsFont);
}

void PaintedOption::useDefineInnerScopes() {
    titleScope = addInnerScope(TITLE_SCOPE, false);
    detailsScope = addInnerScope(DETAILS_SCOPE, false);
    // The scope exists only if an image was set before the scopes are defined, which is why layout
    // and drawing test imageScope as well as image.
    if (image)
        imageScope = addInnerScope(IMAGE_SCOPE, false);
}

void PaintedOption::useSetHover(ScopeId) {
    if (image)
        addHover(IMAGE_SCOPE);
}

std::optional<wxString> PaintedOption::useProvideToolTip(ScopeId scopeId) {
    // A shortened title offers its full text as tool tip. The flag comes from the last layout, so
    // before one the usual tool tip applies.
    if (scopeId == FULL_SCOPE_ID && titleCut && option && !option->getTitle().empty())
        return option->getShownTitle();
    return Painted::useProvideToolTip(scopeId);
}

LayoutResult PaintedOption::useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& maxB,
                                      Boundaries& minB, LayoutMode) {
    const Styles* s = getStyles();
    const FontName font = s->getFont();
    TextMeasurer& measurer = TextMeasurer::forDC(dc);
    const int H = s->getScaledStandardHeight();
    const int space = s->getScaledSpace();
    const int indent = s->getScaledIndent();
    const int styleW = s->getScaledWidth();
    const wxString title = option ? option->getTitle() : wxString();
    const wxString details = option ? option->getDetails() : wxString();

    const wxString t = withoutEmphasisMarks(title);
    // The sample text gives an empty title the height of a normal line; its width is then reset to
    // zero.
    wxSize text = measurer.getTextExtent(t.empty() ? wxString("Gg") : t, font, style, scale);
    if (t.empty())
        text.x = 0;
    const int tw = text.x;
    const int th = text.y;

    const int x0 = std::max(maxB.x, minB.x);
    const int y0 = std::max(maxB.y, minB.y);
    // Centres the title in the standard height: with H 30 and a text height of 16 the margin is 7.
    // The same margin is the least space kept at the left and right, where a larger padding takes
    // over.
    const int v = (H - th) / 2;
    const int lead = std::max(v, s->getScaledPaddingLeft());
    const int trail = std::max(v, s->getScaledPaddingRight());
    int x = x0 + lead;
    const bool limited = maxB.isWidthLimited();
    int avail = limited ? maxB.width - lead : -1;

    if (image && imageScope && imageSize) {
        imageScope->setRect(wxRect(x, y0 + (H - imageSize->y) / 2, imageSize->x, imageSize->y));
        x += imageSize->x + space;
        if (limited)
            avail -= imageSize->x + space;
    }

    if (!t.empty()) {
        // The title gets a little slack, at least one pixel: at factor 1.25 a text of 80 gets 82.
        // The limit is applied next and the minimum width last, so the minimum wins if they
        // conflict.
        int w = tw + std::max(1, static_cast<int>(std::ceil(scale)));
        if (limited)
            w = std::min(w, avail - trail);
        if (minB.isWidthLimited())
            w = std::max(w, minB.width);
        // Compared with the bare text width, so losing only the slack does not count as cut: for a
        // text of 80, a width of 80 is enough and 63 is not.
        titleCut = w < tw;
        if (titleScope)
            titleScope->setRect(wxRect(x, y0 + v, w, th));
        x += w + trail;
    } else {
        titleCut = false;
        // Clears the rectangle of an earlier layout; useDraw skips a title scope without width.
        if (titleScope)
            titleScope->setRect(wxRect(x, y0 + v, 0, 0));
    }

    int right = x;
    int bottom = t.empty() ? y0 + 2 * v : y0 + H;
    if (!details.empty()) {
        int dy = y0 + v;
        // Only half a margin separates the details from the title: with y0 0, v 7 and th 16 they
        // start at 26, as 26.5 is truncated.
        if (!t.empty())
            dy = static_cast<int>(dy + th + v / 2.0);
        // The details are indented from the row's left edge, not from the title, so an image does
        // not push them to the right.
        const int dx = x0 + lead + indent;
        const int davail = limited ? maxB.width - lead - indent : -1;
        // The details first try the width of the title, then grow to the style's width, and are
        // finally held to the room available. With a title of 81, a style width of 200, a trail of
        // 7 and 133 available, dw goes from 81 to 193 to 126. In an unlimited row davail is -1, so
        // dw ends below 1 and the details stay on one line.
        int dw = !t.empty() && titleScope ? titleScope->getRect().width : davail - trail;
        bool fits = true;
        if (styleW != -1 && dw < styleW - trail) {
            dw = styleW - trail;
            fits = false;
        }
        if (dw > davail - trail) {
            dw = davail - trail;
            fits = false;
        }
        const wxSize measured =
            measureWrapped(dc, details, detailsFont, style, scale, dw, MAX_DETAIL_LINES);
        if (detailsScope)
            detailsScope->setRect(wxRect(dx, dy, measured.x, measured.y));
        // The row is at least as wide as its title line, also when the details are narrower.
        right = std::max(x, dx + measured.x + (fits ? 0 : trail));
        bottom = dy + measured.y + v;
    } else if (detailsScope) {
        // Empties the scope so that it does not keep the place of earlier details.
        detailsScope->setRect(wxRect(x0, y0, 0, 0));
    }
    return LayoutResult(geometry::calcBoundaries(maxB, minB, wxSize(right - x0, bottom - y0)));
}

void PaintedOption::useDraw(const InnerScope& scope) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    const Styles* s = getStyles();
    dc->SetFont(*Fonts::getFont(s->getFont()));
    drawBackground(scope.getRect(), FULL_SCOPE_ID, 0);
    const wxColour textColour = determineForegroundColor(FULL_SCOPE_ID);
    dc->SetTextForeground(textColour.IsOk() ? textColour : *wxBLACK);
    wxColour emphasis =
        determineForegroundColor(emphasisStyles.get(), FULL_SCOPE_ID, true, true, true, true);
    // A missing emphasis colour, or one equal to the text colour, becomes the null colour, so
    // emphasised words take the normal text colour.
    if (!emphasis.IsOk() || emphasis == textColour)
        emphasis = wxNullColour;
    const InnerScope* full = findScope(FULL_SCOPE_ID);
    // Shifts a scope's rectangle by way of the full scope, when there is one, so that all parts
    // are placed on the same basis.
    const auto place = [&](const InnerScope& inner) {
        return full ? toScopePos(inner, *full).getRect() : inner.getRect();
    };

    const wxString title = option ? option->getTitle() : wxString();
    if (!title.empty() && titleScope && titleScope->getRect().width > 0) {
        const wxRect r = place(*titleScope);
        // The limit of one line keeps a title that is too long from running into the details.
        const DrawingSupport::TokenInfo info = DrawingSupport::tokenizeText(*dc, title, r.width, 1);
        DrawingSupport::drawText(*dc, info, false, r.GetTopLeft(), wxALIGN_LEFT, emphasis);
    }
    const wxString details = option ? option->getDetails() : wxString();
    if (!details.empty() && detailsScope) {
        const wxRect r = place(*detailsScope);
        dc->SetFont(*Fonts::getFont(detailsFont));
        if (r.width > 0) {
            const DrawingSupport::TokenInfo info =
                DrawingSupport::tokenizeText(*dc, details, r.width, MAX_DETAIL_LINES);
            DrawingSupport::drawText(*dc, info, false, r.GetTopLeft(), wxALIGN_LEFT, emphasis);
        }
    }
    if (image && imageScope && imageSize) {
        // Works on a copy, so that the rectangle set by layout stays unchanged for the next draw.
        InnerScope at = *imageScope;
        at.setRect(place(*imageScope));
        drawImage(at, image, *imageSize);
    }
}
