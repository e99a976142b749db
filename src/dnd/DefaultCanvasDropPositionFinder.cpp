/*
 * Chooses a neighbour and a side for a drop between elements from their rectangles alone, ignoring
 * what is dragged. `findBetween` walks the nearest scopes and asks `alongX` or `alongY`, depending
 * on the sizer's orientation, on which side of each the point lies.
 */
#include "dnd/DefaultCanvasDropPositionFinder.h"

namespace {

constexpr unsigned CANDIDATES = 10;

/// The relation of p to the rectangle along one axis; empty when p lies beside it.
std::optional<RelativePosition> alongX(const wxRect& r, const wxPoint& p) {
    // Inside, the middle decides: with x 10 and width 20, 19 is before and 20 is after.
    if (r.Contains(p))
        return p.x < r.x + r.width / 2 ? RelativePosition::BEFORE : RelativePosition::AFTER;
    if (p.x < r.x)
        return RelativePosition::BEFORE;
    if (p.x >= r.x + r.width)
        return RelativePosition::AFTER;
    return std::nullopt;
}

// Empty when the point is level with the rectangle but left or right of it.
std::optional<RelativePosition> alongY(const wxRect& r, const wxPoint& p) {
    if (r.Contains(p))
        return p.y < r.y + r.height / 2 ? RelativePosition::BEFORE : RelativePosition::AFTER;
    if (p.y < r.y)
        return RelativePosition::BEFORE;
    if (p.y >= r.y + r.height)
        return RelativePosition::AFTER;
    return std::nullopt;
}

} // namespace

std::optional<DropPosition> DefaultCanvasDropPositionFinder::findBetween(const std::any&,
                                                                         const wxPoint& p,
                                                                         const PaintedScope& area,
                                                                         wxDragResult) {
    const wxOrientation orientation = orientationOf(area, wxHORIZONTAL);
    std::vector<PaintedScope> candidates;
    getView().findNearestAtPosByCenter(p, candidates, CANDIDATES);
    PaintedScope neighbor;
    for (const PaintedScope& candidate : candidates) {
        // The area itself can be among the candidates; it and partial scopes cannot serve as
        // neighbours.
        if (candidate == area || candidate.getId() != FULL_SCOPE_ID ||
            !candidate.getReference().hasPainted() || !candidate.isEnabled())
            continue;
        neighbor = candidate;
        std::optional<RelativePosition> relation;
        if (orientation == wxHORIZONTAL || orientation == wxBOTH)
            relation = alongX(candidate.getRect(), p);
        // Vertical sizers start here. For the others this catches a point straight above or below
        // the candidate.
        if (!relation)
            relation = alongY(candidate.getRect(), p);
        if (relation)
            return DropPosition(p, area, neighbor, *relation, wxDefaultPosition);
    }
    // No candidate gave a side: the neighbour is the last suitable one looked at, or an empty
    // scope if there was none.
    return DropPosition(p, area, neighbor, RelativePosition::BEFORE, wxDefaultPosition);
}
