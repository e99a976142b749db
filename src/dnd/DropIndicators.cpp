/*
 * Turns a drop position into the one scope that the canvas shows as its drop indicator area. The
 * line indicators compute a point and a size, set the size in the line's styles and lay the line
 * out there; the button indicator lays out a recoloured clone and moves it over the original. The
 * manager indicators draw nothing themselves but choose among such indicators by drop area,
 * relation or drag source. All of them on one canvas share its single area, so the last one set
 * wins and clearing it clears for all.
 */
#include "dnd/DropIndicators.h"

#include "dnd/DropSource.h"
#include "dnd/DropTarget.h"
#include "dnd/PaintedLineDropIndicator.h"
#include "entityrows/PaintedEntity.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedSizer.h"

#include <algorithm>

namespace {

std::unique_ptr<PaintedLineDropIndicator> makeLine() {
    auto line = std::make_unique<PaintedLineDropIndicator>();
    line->setBackgroundColour(KA_ORANGE);
    return line;
}

/// The element or sizer a scope refers to; null for panels and empty scopes.
LayoutSupport* supportOf(const PaintedScope& scope) {
    if (Painted* painted = scope.getReference().getPainted())
        return painted;
    return scope.getReference().getSizer();
}

/// Lays the line out alone at q and makes its line scope, moved right by shift, the canvas's
/// drop indicator area; then repaints.
void showLine(KaCanvas* canvas, PaintedLineDropIndicator* line, const wxPoint& q, int shift = 0) {
    // The bounds fix only the place; the size comes from the absolute width and height in the
    // line's styles, which must therefore be set before this call.
    const Boundaries bounds(q, wxDefaultSize);
    const LayoutResult result =
        line->layout(canvas->getScaleFactor(), canvas->getElementStyle(), canvas->getSilentDc(),
                     bounds, bounds, LayoutMode::Force);
    for (PaintedScope scope : result.getScopes()) {
        if (scope.getId() != PaintedLineDropIndicator::LINE_SCOPE)
            continue;
        // The loop variable is a copy, so the offsets leave the layout result untouched. The shift
        // moves the line without shortening it.
        scope.addOffset(wxPoint(shift, 0));
        scope.addOffset(result.getPosition());
        canvas->setDropIndicatorArea(scope);
    }
    canvas->Refresh();
}

void setLineSize(PaintedLineDropIndicator* line, int width, int height) {
    line->getStyles()->setAbsoluteWidth(width).setAbsoluteHeight(height);
}

/// Clears the canvas's drop indicator area when it shows the element, which is about to go.
void releaseArea(KaCanvas* canvas, const Painted* element) {
    // The area may meanwhile show another indicator's element, so it is cleared only when it
    // refers to this very one.
    if (canvas && element && canvas->getDropIndicatorArea().getReference().getPainted() == element)
        canvas->unsetDropIndicatorArea();
}

void clearAndRepaint(KaCanvas* canvas) {
    canvas->unsetDropIndicatorArea();
    canvas->Refresh();
}

} // namespace

int dropIndicatorThickness(ElementStyle style, double scaleFactor) {
    return ::scale(FILTER_ITEM_SPACE_BASE.get(style), scaleFactor);
}

int dropIndicatorThickness(const KaCanvas* canvas) {
    return dropIndicatorThickness(canvas->getElementStyle(), canvas->getScaleFactor());
}

// LineDropIndicator

LineDropIndicator::LineDropIndicator(KaCanvas* canvas) : canvas(canvas), line(makeLine()) {}

LineDropIndicator::~LineDropIndicator() {
    // The body runs before the line member is deleted, so the canvas lets go of the scope while
    // its element still exists.
    releaseArea(canvas, line.get());
}

void LineDropIndicator::updateIndicator(const DropPosition& position, wxDragResult) {
    canvas->unsetDropIndicatorArea();
    const int t = dropIndicatorThickness(canvas);
    const PaintedScope& area = position.getDropArea();
    const PaintedScope& neighborScope = position.getNeighbor();
    const RelativePosition relation = position.getRelativeToNeighbor();
    const wxRect& n = neighborScope.getRect();
    const wxRect& spanning = canvas->getSpanningRect();
    // The corner of the drop area is the fallback when there is no neighbour or the relation is
    // NONE.
    wxPoint q = area.getRect().GetPosition();
    const bool hasNeighbor = !neighborScope.isEmpty();

    bool sideBySide = false;
    if (hasNeighbor) {
        auto* box = dynamic_cast<PaintedBoxSizer*>(area.getReference().getSizer());
        // Anything that is not a box sizer, including a drop area without a sizer, is treated like
        // a horizontal row.
        if (!box || box->getOrientation() == wxHORIZONTAL) {
            sideBySide = true;
        } else if (box->getOrientation() == wxVERTICAL) {
            if (relation == RelativePosition::BEFORE) {
                // With a thickness of 4, a neighbour at y 30 puts the line at 26; one at y 2 gives
                // 0 instead of -2, and the line then overlaps the neighbour.
                q = wxPoint(n.x, std::max(n.y - t, 0));
            } else if (relation == RelativePosition::AFTER) {
                q = wxPoint(n.x, n.y + n.height);
                // A line that would reach the canvas's end is pulled back over the neighbour. With
                // a canvas from 0 to 100, a neighbour at y 80 of height 16 and thickness 4, 96 + 4
                // reaches 99, so the line moves from 96 to 92.
                if (n.y + n.height + t >= spanning.y + spanning.height - 1)
                    q.y -= t;
            }
        }
    }
    if (sideBySide) {
        if (relation == RelativePosition::BEFORE) {
            q = wxPoint(std::max(n.x - t, 0), n.y);
        } else if (relation == RelativePosition::AFTER) {
            q = wxPoint(n.x + n.width, n.y);
            // The same pull-back as in the vertical case, here against the right edge.
            if (n.x + n.width + t >= spanning.x + spanning.width - 1)
                q.x -= t;
        }
    }
    if (hasNeighbor) {
        const LayoutSupport* neighbor = supportOf(neighborScope);
        const double rotate = neighbor ? neighbor->getStyles()->getRotate() : 0.0;
        // Set on every update with a neighbour, so a turn taken over from an earlier neighbour
        // does not linger.
        line->getStyles()->setRotate(rotate);
        setLineSize(line.get(), rotate == -90.0 ? n.height : n.width, t);
    }
    showLine(canvas, line.get(), q);
}

void LineDropIndicator::stopIndicator() {
    clearAndRepaint(canvas);
}

// MnemonicManagerDropIndicator and the manager lines

MnemonicManagerDropIndicator::MnemonicManagerDropIndicator(KaCanvas* canvas)
    : canvas(canvas), line(makeLine()) {}

MnemonicManagerDropIndicator::~MnemonicManagerDropIndicator() {
    releaseArea(canvas, line.get());
}

int MnemonicManagerDropIndicator::lineWidth(const wxRect& neighbor, const wxPoint&) const {
    return neighbor.width;
}

int MnemonicManagerDropIndicator::lineShift(const DropPosition&) const {
    return 0;
}

void MnemonicManagerDropIndicator::updateIndicator(const DropPosition& position, wxDragResult) {
    canvas->unsetDropIndicatorArea();
    const int t = dropIndicatorThickness(canvas);
    const PaintedScope& neighbor = position.getNeighbor();
    if (neighbor.isEmpty() || !neighbor.getReference().hasPainted())
        return;
    const wxPoint q = position.getIndicatorPos();
    // The default position stands for a missing indicator point, so there is no place for a line.
    if (q == wxDefaultPosition)
        return;
    setLineSize(line.get(), lineWidth(neighbor.getRect(), q), t);
    showLine(canvas, line.get(), q, lineShift(position));
}

void MnemonicManagerDropIndicator::stopIndicator() {
    clearAndRepaint(canvas);
}

int TextManagerLineDropIndicator::lineShift(const DropPosition& position) const {
    auto* entity = dynamic_cast<PaintedEntity*>(position.getNeighbor().getReference().getPainted());
    if (!entity)
        return 0;
    // An indentation of 20 and a toggle 12 wide shift the line by 32 at level 1, but by only 20 at
    // level 0.
    return entity->getIndent() +
           (entity->getLevel() != 0 ? entity->getScalableCollapsibleWidth() : 0);
}

int CodeManagerLineDropIndicator::lineWidth(const wxRect& neighbor, const wxPoint& point) const {
    // The right end stays put while the start moves: for a row at x 10 of width 200, a point at x
    // 40 gives 169 and one at x 60 gives 149.
    return neighbor.x + neighbor.width - 1 - point.x;
}

// ButtonDropIndicator

ButtonDropIndicator::ButtonDropIndicator(KaCanvas* canvas) : canvas(canvas) {}

ButtonDropIndicator::~ButtonDropIndicator() {
    releaseArea(canvas, buttonCopy.get());
}

void ButtonDropIndicator::updateIndicator(const DropPosition& position, wxDragResult) {
    canvas->unsetDropIndicatorArea();
    const PaintedScope& area = position.getDropArea();
    auto* button = dynamic_cast<PaintedButton*>(area.getReference().getPainted());
    if (!button)
        return;
    if (!buttonCopy) {
        // The clone is never renewed, so it keeps looking like the first button it was made from.
        // One indicator should therefore serve one button, as the group manager's separate merge
        // and add indicators do.
        buttonCopy.reset(button->clone());
        buttonCopy->applyTheme(DROP_THEME);
    }
    const LayoutResult result = buttonCopy->layout(
        canvas->getScaleFactor(), canvas->getElementStyle(), canvas->getSilentDc(),
        Boundaries::NULL_BOUNDARIES, Boundaries::NULL_BOUNDARIES, LayoutMode::Force);
    for (PaintedScope scope : result.getScopes()) {
        // The copy is laid out on its own, without the real button's bounds; the drop area's
        // corner carries its scopes over that button.
        scope.addOffset(area.getRect().GetPosition());
        // The id is asked of the original but matched against the clone's scopes, which relies on
        // cloning to keep it. Other scopes of the clone are ignored.
        if (scope.getId() == button->getEventScopeId())
            canvas->setDropIndicatorArea(scope);
    }
    canvas->Refresh();
}

void ButtonDropIndicator::stopIndicator() {
    clearAndRepaint(canvas);
}

// TextManagerDropIndicator

TextManagerDropIndicator::TextManagerDropIndicator(KaCanvas* canvas)
    : canvas(canvas), lineIndicator(std::make_unique<TextManagerLineDropIndicator>(canvas)),
      buttonIndicator(std::make_unique<ButtonDropIndicator>(canvas)) {}

// Needs no clearing of its own: the member indicators release the area as they are destroyed, if
// it still shows their element.
TextManagerDropIndicator::~TextManagerDropIndicator() = default;

void TextManagerDropIndicator::updateIndicator(const DropPosition& position,
                                               wxDragResult suggested) {
    // Cleared here as well because an area that is neither the merge button nor a sizer reaches no
    // member indicator.
    canvas->unsetDropIndicatorArea();
    const PaintedScope& area = position.getDropArea();
    if (area.getReference().hasPainted() && area.getId() == MERGE_BUTTON_SCOPE)
        buttonIndicator->updateIndicator(position, suggested);
    else if (area.getReference().hasSizer())
        lineIndicator->updateIndicator(position, suggested);
}

void TextManagerDropIndicator::stopIndicator() {
    clearAndRepaint(canvas);
}

// CodeManagerDropIndicator

CodeManagerDropIndicator::CodeManagerDropIndicator(KaCanvas* canvas)
    : canvas(canvas), lineIndicator(std::make_unique<CodeManagerLineDropIndicator>(canvas)),
      buttonIndicator(std::make_unique<ButtonDropIndicator>(canvas)) {}

CodeManagerDropIndicator::~CodeManagerDropIndicator() = default;

void CodeManagerDropIndicator::updateIndicator(const DropPosition& position,
                                               wxDragResult suggested) {
    // Clears and repaints before the validity check, so an invalid position also removes the
    // previous indicator from the screen.
    stopIndicator();
    if (!position.isValid())
        return;
    switch (position.getRelativeToNeighbor()) {
    // No relation to a neighbour means a drop onto something rather than between rows; the button
    // indicator then shows nothing unless the area belongs to a button.
    case RelativePosition::NONE:
        buttonIndicator->updateIndicator(position, suggested);
        break;
    case RelativePosition::BEFORE:
    case RelativePosition::AFTER:
        lineIndicator->updateIndicator(position, suggested);
        break;
    }
    canvas->Refresh();
}

void CodeManagerDropIndicator::stopIndicator() {
    // Both members clear the same canvas area, so the repeated clearing does no more than the
    // first.
    lineIndicator->stopIndicator();
    buttonIndicator->stopIndicator();
    clearAndRepaint(canvas);
}

// GroupManagerDropIndicator

GroupManagerDropIndicator::GroupManagerDropIndicator(KaCanvas* canvas, DropTarget* target)
    : canvas(canvas), lineIndicator(std::make_unique<TextManagerLineDropIndicator>(canvas)),
      target(target), mergeButtonIndicator(std::make_unique<ButtonDropIndicator>(canvas)),
      addButtonIndicator(std::make_unique<ButtonDropIndicator>(canvas)) {}

GroupManagerDropIndicator::~GroupManagerDropIndicator() = default;

void GroupManagerDropIndicator::updateIndicator(const DropPosition& position,
                                                wxDragResult suggested) {
    canvas->unsetDropIndicatorArea();
    if (!DropSource::getActiveDragHandle() || !target)
        return;
    const PaintedScope& area = position.getDropArea();
    const bool onElement = area.getReference().hasPainted();
    // The drag's source decides which targets count: source 3 over scope 5009 shows the merge
    // copy, while source 1 or 7 shows nothing there and reacts only to scope 5004.
    switch (target->getActiveDropSource()) {
    case AI_DIALOG_SOURCE:
    case TEXT_SOURCE:
        if (onElement && area.getId() == ADD_BUTTON_SCOPE)
            addButtonIndicator->updateIndicator(position, suggested);
        break;
    case GROUP_SOURCE:
        // The sizer is tested first, so a drop between rows gets the line; the scope ids matter
        // only when the area refers to a painted element.
        if (area.getReference().hasSizer())
            lineIndicator->updateIndicator(position, suggested);
        else if (onElement && area.getId() == MERGE_BUTTON_SCOPE)
            mergeButtonIndicator->updateIndicator(position, suggested);
        else if (onElement && area.getId() == ADD_BUTTON_SCOPE)
            addButtonIndicator->updateIndicator(position, suggested);
        break;
    default:
        break;
    }
    // Repaints even when no case matched, so that an indicator cleared above also disappears from
    // the screen.
    canvas->Refresh();
}

void GroupManagerDropIndicator::stopIndicator() {
    // One clearing is enough for the line and both button copies, since they share the canvas's
    // area.
    clearAndRepaint(canvas);
}
