/*
 * Lays out and draws one mnemonic as two single-line columns. The texts come from the mnemonic
 * table by business id, useLayout measures them and moves the two column scopes, and useDraw then
 * paints each column with the size kept from that layout. The scope pointers stay null until the
 * scopes are defined or found, so layout and drawing test them first.
 */
#include "entityrows/PaintedMnemonic.h"

#include "data/Mnemonics.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "gui/TextMeasurer.h"
#include "pgf/Geometry.h"
#include "pgf/LayoutResult.h"
#include "utils/Converter.h"

#include <algorithm>
#include <wx/dc.h>

namespace {

// The starting rectangle of a column for each element style, with its top at 0 and the base height
// of that style. A standardWidth of -1 makes the rectangle as wide as it is high.
BaseSize<wxRect> columnBase(int x, int standardWidth) {
    const auto rect = [&](ElementStyle style) {
        const int h = MNEMONIC_BASE_HEIGHT.get(style);
        return wxRect(x, 0, standardWidth == -1 ? h : standardWidth, h);
    };
    return BaseSize<wxRect>(rect(ElementStyle::normal))
        .xsmall(rect(ElementStyle::xsmall))
        .small(rect(ElementStyle::small));
}

} // namespace

PaintedMnemonic::PaintedMnemonic() {
    initialise();
}

// The id must be set before resetValues, which looks both texts up by it.
PaintedMnemonic::PaintedMnemonic(Styles* styles, int mnemonicId) : Painted(styles) {
    initialise();
    setBusinessId(mnemonicId);
    resetValues();
}

// The scope pointers are not copied, since those of the other row lead to its own scopes: they are
// looked up by id among the scopes of this row, and are null if it has none yet. The type mask is
// taken over as it is, because the other row's constructor has already put PAINTED_MNEMONIC into
// it.
PaintedMnemonic::PaintedMnemonic(const PaintedMnemonic& other)
    : TypedObjectBase(other), ScalingSupport(), Painted(other), abbreviation(other.abbreviation),
      replacement(other.replacement) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_MNEMONIC);
    setMaxExposedScopeCount(3);
    // The id names the mnemonic: a copy (a drag image among them) stands for the same one.
    setBusinessId(other.getBusinessId());
    abbreviationScope = findScope(ABBREVIATION_SCOPE);
    replacementScope = findScope(REPLACEMENT_SCOPE);
}

void PaintedMnemonic::initialise() {
    initType(pgfMask(PGFItemType::PAINTED_MNEMONIC, getTypeMask()), PGFItemType::PAINTED_MNEMONIC);
    setMaxExposedScopeCount(3);
}

void PaintedMnemonic::resetValues() {
    const Mnemonics& table = Mnemonics::getInstance();
    abbreviation = Converter::kastr2wxstr(table.getMnemonic(getBusinessId()));
    replacement = Converter::kastr2wxstr(table.getText(getBusinessId()));
}

// Only the vertical place and the height given here last: useLayout replaces x and width of both
// columns and keeps y and height.
void PaintedMnemonic::useDefineInnerScopes() {
    abbreviationScope = addScalableInnerScope(ABBREVIATION_SCOPE, columnBase(0, 100), true);
    replacementScope = addScalableInnerScope(REPLACEMENT_SCOPE, columnBase(100, -1), true);
    abbreviationScope->setDragHandleType(ScopeDragHandleType::MOVE_HANDLE);
    replacementScope->setDragHandleType(ScopeDragHandleType::MOVE_HANDLE);
    if (InnerScope* full = findScope(FULL_SCOPE_ID))
        full->setDragHandleType(ScopeDragHandleType::MOVE_HANDLE);
}

std::optional<wxString> PaintedMnemonic::useProvideToolTip(ScopeId scopeId) {
    if (scopeId == ABBREVIATION_SCOPE)
        return abbreviation;
    if (scopeId == REPLACEMENT_SCOPE)
        return replacement;
    return wxString();
}

// The result is never wider than the given width, so a size can be kept as the column's used
// extent. A width below 1 or an empty text gives (0, 0) without touching the DC or the fonts.
wxSize PaintedMnemonic::measureLine(wxDC* dc, const wxString& text, int width) const {
    if (width < 1 || text.empty())
        return wxSize(0, 0);
    const FontName font = getStyles()->getFont();
    // With a DC and no installed measurer the text is measured by the same drawText call that
    // drawColumn paints with, limited to one line; this leaves the DC's font changed. Otherwise
    // TextMeasurer answers, also for a null DC, and the extent is cut to the width.
    if (dc && !TextMeasurer::installed()) {
        dc->SetFont(*Fonts::getFont(font));
        return DrawingSupport::drawText(*dc, true, text, wxPoint(0, 0), width, 1);
    }
    const wxSize extent =
        TextMeasurer::forDC(dc).getTextExtent(text, font, getElementStyle(), getScaleFactor());
    return wxSize(std::min(extent.x, width), extent.y);
}

// Measures both texts and places the column scopes beside each other. The preferred height stays
// -1 on both paths and the preferred width does so when the width is limited, so the measured text
// heights serve only for centring in drawColumn.
LayoutResult PaintedMnemonic::useLayout(double, ElementStyle, wxDC* dc, Boundaries& available,
                                        Boundaries& minimum, LayoutMode) {
    const Styles* styles = getStyles();
    const int padL = styles->getScaledPaddingLeft();
    const int space = styles->getScaledSpace();
    const int padR = styles->getScaledPaddingRight();
    const int fixed = padL + space + padR;
    int textWidth = 0;
    int abbreviationWidth = 0;
    wxSize preferred(-1, -1);
    if (available.width != -1) {
        // With 220 available and 20 for paddings and space, 200 are left: 50 for the abbreviation
        // and 150 for the replacement. The cast cuts fractions, so of 101 the left gets 25 and the
        // right the other 76. If the fixed part alone exceeds the available width, both columns
        // become 0 wide and are not drawn.
        textWidth = std::max(0, available.width - fixed);
        abbreviationWidth = static_cast<int>(textWidth * 0.25);
        abbreviationSize = measureLine(dc, abbreviation, abbreviationWidth);
        replacementSize = measureLine(dc, replacement, textWidth - abbreviationWidth);
    } else {
        // The list always gives a limited width; without one each column takes its text.
        abbreviationSize = measureLine(dc, abbreviation, INT_MAX);
        replacementSize = measureLine(dc, replacement, INT_MAX);
        abbreviationWidth = abbreviationSize.x;
        textWidth = abbreviationWidth + replacementSize.x;
        preferred.x = textWidth + fixed;
    }
    if (abbreviationScope) {
        wxRect r = abbreviationScope->getRect();
        abbreviationScope->setRect(wxRect(padL, r.y, abbreviationWidth, r.height));
    }
    if (replacementScope) {
        wxRect r = replacementScope->getRect();
        // The right column begins one pixel before the space ends.
        replacementScope->setRect(wxRect(abbreviationWidth + padL + space - 1, r.y,
                                         textWidth - abbreviationWidth, r.height));
    }
    return LayoutResult(geometry::calcBoundaries(available, minimum, preferred));
}

// The base class draws first, so that the column's text lies on top of what it paints.
void PaintedMnemonic::useDraw(const InnerScope& scope) {
    Painted::useDraw(scope);
    if (scope.getId() == ABBREVIATION_SCOPE && abbreviationScope)
        drawColumn(scope, abbreviation, abbreviationSize);
    else if (scope.getId() == REPLACEMENT_SCOPE && replacementScope)
        drawColumn(scope, replacement, replacementSize);
}

// The size is the one of the last layout and only its height is used: a text 14 high in a column
// 20 high starts 3 below the column's top. The width limit comes from the scope's rectangle.
void PaintedMnemonic::drawColumn(const InnerScope& scope, const wxString& text,
                                 const wxSize& size) {
    wxDC* dc = getDc();
    const wxRect& r = scope.getRect();
    if (!dc || r.width < 1 || text.empty())
        return;
    dc->SetFont(*Fonts::getFont(getStyles()->getFont()));
    const wxColour colour = getStyles()->getForegroundColor();
    dc->SetTextForeground(colour.IsOk() ? colour : *wxBLACK);
    DrawingSupport::drawText(*dc, false, text, wxPoint(r.x, r.y + (r.height - size.y) / 2), r.width,
                             1);
}
