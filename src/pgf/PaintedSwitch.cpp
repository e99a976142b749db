/*
 * Lays out and paints a pill-shaped track with two labelled halves. useDefineInnerScopes creates
 * the scopes, useLayout gives them rectangles and stores the two radii, and useDraw later paints
 * one scope per call from that state, so drawing relies on the last layout. The track takes its
 * colours and the shared font from the main Styles, each half its colours from its own.
 */
#include "pgf/PaintedSwitch.h"

#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "gui/StyleSets.h"
#include "gui/TextMeasurer.h"
#include "pgf/Geometry.h"

#include <wx/dcgraph.h>
#include <wx/dcmemory.h>

#include <memory>

PaintedSwitch::PaintedSwitch() : leftStyles(new Styles()), rightStyles(new Styles()) {
    initialise();
}

PaintedSwitch::PaintedSwitch(Theme theme)
    : Painted(new SwitchStyles(theme, FULL_SCOPE_ID)),
      leftStyles(new SwitchStyles(theme, LEFT_SCOPE)),
      rightStyles(new SwitchStyles(theme, RIGHT_SCOPE)) {
    setTheme(theme);
    initialise();
}

// A null half gets default Styles. Styles not marked shared pass into this object's ownership, so
// the two halves must not be given the same unshared one: the destructor would delete it twice.
PaintedSwitch::PaintedSwitch(Styles* styles, Styles* leftStyles, Styles* rightStyles)
    : Painted(styles), leftStyles(leftStyles ? leftStyles : new Styles()),
      rightStyles(rightStyles ? rightStyles : new Styles()) {
    initialise();
}

PaintedSwitch::~PaintedSwitch() {
    if (!leftStyles->isShared())
        delete leftStyles;
    if (!rightStyles->isShared())
        delete rightStyles;
}

void PaintedSwitch::initialise() {
    initType(pgfMask(PGFItemType::PAINTED_SWITCH, getTypeMask()), PGFItemType::PAINTED_SWITCH);
    setMaxExposedScopeCount(3);
}

// With the default selectedSelection of LEFT, true selects the left half and false the right one.
// A call that repeats the current state leaves the half alone, even if setSelection has chosen
// another since.
bool PaintedSwitch::setSelected(bool value) {
    const bool changed = Painted::setSelected(value);
    if (changed) {
        const Selection other =
            selectedSelection == Selection::LEFT ? Selection::RIGHT : Selection::LEFT;
        selection = value ? selectedSelection : other;
    }
    return changed;
}

// The base knows nothing of the halves' Styles, so they are scaled here along with it.
void PaintedSwitch::scale(double factor, ElementStyle style) {
    Painted::scale(factor, style);
    leftStyles->scale(factor, style);
    rightStyles->scale(factor, style);
}

void PaintedSwitch::useApplyTheme(Theme theme) {
    LayoutSupport::useApplyTheme(theme);
    // Shared Styles are left as they are, because other elements may use them.
    if (!leftStyles->isShared())
        leftStyles->applyTheme(theme);
    if (!rightStyles->isShared())
        rightStyles->applyTheme(theme);
}

// The pointers are kept for useLayout and drawHalf, which test them because they are null until
// this has run.
void PaintedSwitch::useDefineInnerScopes() {
    leftScope = addInnerScope(LEFT_SCOPE, true);
    rightScope = addInnerScope(RIGHT_SCOPE, true);
    leftTextScope = addInnerScope(LEFT_TEXT_SCOPE, false);
    rightTextScope = addInnerScope(RIGHT_TEXT_SCOPE, false);
}

// An enabled half returns its own text even when that is empty, so the base's tool tip is used
// only for other scopes or a disabled switch.
std::optional<wxString> PaintedSwitch::useProvideToolTip(ScopeId scopeId) {
    if (isEnabled()) {
        if (scopeId == LEFT_SCOPE)
            return leftToolTip;
        if (scopeId == RIGHT_SCOPE)
            return rightToolTip;
    }
    return Painted::useProvideToolTip(scopeId);
}

LayoutResult PaintedSwitch::useLayout(double scale, ElementStyle style, wxDC* dc,
                                      Boundaries& available, Boundaries& minimum, LayoutMode) {
    // A limited minimum replaces the scaled default, and the available height then caps either: a
    // minimum of 40 with 32 available gives 32. The leading :: is needed because the parameter
    // scale hides the function.
    int height =
        minimum.isHeightLimited() ? minimum.height : ::scale(ITEM_HEIGHT_BASE.get(style), scale);
    if (available.isHeightLimited())
        height = std::min(height, available.height);
    radius = static_cast<int>(height * 0.5);
    const int space = getStyles()->getScaledSpace();
    // Less by the space between track and half, so that the inner curve runs parallel to the outer
    // one.
    innerRadius = radius - space;

    TextMeasurer& measurer = TextMeasurer::forDC(dc);
    const FontName font = getStyles()->getFont();
    const wxSize left =
        leftText.empty() ? wxSize(0, 0) : measurer.getTextExtent(leftText, font, style, scale);
    const wxSize right =
        rightText.empty() ? wxSize(0, 0) : measurer.getTextExtent(rightText, font, style, scale);

    // Each half is its text plus one radius on either side. With height 30, radius 15 and texts 40
    // and 50 wide, the halves are 70 and 80 wide and the switch 150. An empty text leaves a half
    // as wide as it is high, for an even height. The available width is not consulted.
    const wxRect leftHalf(0, 0, left.x + 2 * radius, height);
    const wxRect rightHalf(left.x + 2 * radius, 0, right.x + 2 * radius, height);
    const wxRect insetLeft = geometry::createInnerRect(leftHalf, space);
    const wxRect insetRight = geometry::createInnerRect(rightHalf, space);
    if (leftScope)
        leftScope->setRect(insetLeft);
    if (rightScope)
        rightScope->setRect(insetRight);
    const int dy = (insetLeft.height - left.y) / 2;
    if (leftTextScope)
        leftTextScope->setRect(wxRect(insetLeft.x + innerRadius, insetLeft.y + dy, left.x, left.y));
    if (rightTextScope)
        rightTextScope->setRect(
            wxRect(insetRight.x + innerRadius, insetRight.y + dy, right.x, right.y));
    return LayoutResult(Boundaries(leftHalf.Union(rightHalf)));
}

namespace {

/// An anti-aliased context over the memory context of the paint; null for other contexts
/// (the shape is then drawn directly).
std::unique_ptr<wxGCDC> antialiased(wxDC* dc) {
    if (auto* memory = dynamic_cast<wxMemoryDC*>(dc))
        return std::make_unique<wxGCDC>(*memory);
    return nullptr;
}

// The pen has the fill's colour, so no outline of a pen set earlier shows. The anti-aliased
// context lives for this one shape only and is gone before drawHalf writes the label on the base
// context.
void roundedRectangle(wxDC* base, const wxRect& rect, const wxColour& colour, int radius) {
    std::unique_ptr<wxGCDC> gc = antialiased(base);
    wxDC& dc = gc ? static_cast<wxDC&>(*gc) : *base;
    dc.SetBrush(CachedBrushList::getInstance().findOrCreateBrush(colour, wxBRUSHSTYLE_SOLID));
    dc.SetPen(CachedPenList::getInstance().findOrCreatePen(colour, 1, wxPENSTYLE_SOLID));
    dc.DrawRoundedRectangle(rect, radius);
}

} // namespace

void PaintedSwitch::useDraw(const InnerScope& scope) {
    wxDC* dc = getDc();
    if (!dc)
        return;
    const ScopeId id = scope.getId();
    if (id == FULL_SCOPE_ID) {
        // Painted first and as a full rectangle, so that the corners outside the rounded track
        // show the parent's colour.
        if (parentColour.IsOk())
            drawRectangle(scope.getRect(), parentColour);
        const wxColour colour =
            determineBackgroundColor(getStyles(), id, true, false, false, true, false);
        if (colour.IsOk())
            roundedRectangle(dc, scope.getRect(), colour, radius);
        return;
    }
    // The text scopes draw nothing themselves; drawHalf paints each label with its half.
    if (id == LEFT_SCOPE || id == RIGHT_SCOPE)
        drawHalf(scope, id == LEFT_SCOPE);
}

// Falls back step by step to the plain foreground colour: a selected half of a disabled switch
// tries the disabled-and-selected colour, then the disabled one, then the plain one. The result is
// invalid only if the plain colour is, and drawHalf then leaves the label out.
wxColour PaintedSwitch::labelColour(const Styles* s, bool selectedHalf) const {
    wxColour colour = s->getForegroundColor();
    if (selectedHalf) {
        if (isEnabled()) {
            if (s->getForegroundColorSelected().IsOk())
                colour = s->getForegroundColorSelected();
        } else if (s->getForegroundColorDisabledAndSelected().IsOk()) {
            colour = s->getForegroundColorDisabledAndSelected();
        } else if (s->getForegroundColorDisabled().IsOk()) {
            colour = s->getForegroundColorDisabled();
        }
    } else if (!isEnabled() && s->getForegroundColorDisabled().IsOk()) {
        colour = s->getForegroundColorDisabled();
    }
    return colour;
}

void PaintedSwitch::drawHalf(const InnerScope& scope, bool left) {
    const Styles* s = left ? leftStyles : rightStyles;
    const bool selectedHalf = selection == (left ? Selection::LEFT : Selection::RIGHT);
    wxColour colour = determineBackgroundColor(s, scope.getId(), true, false, false, true, false);
    if (selectedHalf) {
        // A disabled switch without a colour for this state still uses the selected colour, so the
        // chosen half stays recognisable. If no colour is valid at all, the half is not filled and
        // the track shows through.
        if (!isEnabled() && s->getBackgroundColorDisabledAndSelected().IsOk())
            colour = s->getBackgroundColorDisabledAndSelected();
        else if (s->getBackgroundColorSelected().IsOk())
            colour = s->getBackgroundColorSelected();
    }
    wxDC* dc = getDc();
    if (colour.IsOk())
        roundedRectangle(dc, scope.getRect(), colour, innerRadius);

    const InnerScope* textScope = left ? leftTextScope : rightTextScope;
    const InnerScope* halfScope = left ? leftScope : rightScope;
    const wxString& text = left ? leftText : rightText;
    const wxColour textColour = labelColour(s, selectedHalf);
    if (!textScope || !halfScope || text.empty() || !textColour.IsOk())
        return;
    // The label's place is taken relative to its half and added to the corner of the scope being
    // drawn, so it follows the half to wherever that is painted.
    const InnerScope at = toScopePos(*textScope, *halfScope);
    // The same font that useLayout measured with; a font from the half's own Styles might not fit
    // the measured room.
    dc->SetFont(*Fonts::getFont(getStyles()->getFont()));
    dc->SetTextForeground(textColour);
    dc->DrawText(text, scope.getRect().GetTopLeft() + at.getRect().GetTopLeft());
}
