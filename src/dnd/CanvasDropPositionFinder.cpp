/*
 * Turns a client point and a suggested drag result into a drop position. `findDropPositionFor`
 * converts the point to virtual coordinates, lets `findDropArea` pick the receiving scope, answers
 * a drop onto an element itself and hands a sizer to the derived finder's `findBetween`. The
 * canvas is read through a `DropCanvasView`, so the same search runs over a real window or a bare
 * painted panel. Both views append their finds to the caller's vector.
 */
#include "dnd/CanvasDropPositionFinder.h"

#include "dnd/DropIndicators.h"
#include "dnd/DropTarget.h"
#include "pgf/KaCanvas.h"
#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedSizer.h"

#include <algorithm>

wxPoint KaCanvasDropView::clientToVirtualPos(const wxPoint& point) const {
    return canvas->clientToVirtualPos(point);
}

void KaCanvasDropView::findScopesByHoverOrder(const wxPoint& virtualPoint,
                                              std::vector<PaintedScope>& out) {
    canvas->findScopesByHoverOrder(virtualPoint, out);
}

void KaCanvasDropView::findNearestAtPos(const wxPoint& virtualPoint, std::vector<PaintedScope>& out,
                                        unsigned k) {
    canvas->getPaintedPanel()->findNearestAtPos(virtualPoint, out, k);
}

void KaCanvasDropView::findNearestAtPosByCenter(const wxPoint& virtualPoint,
                                                std::vector<PaintedScope>& out, unsigned k) {
    canvas->getPaintedPanel()->findNearestAtPosByCenter(virtualPoint, out, k);
}

wxRect KaCanvasDropView::getVisibleArea() {
    return canvas->getVisibleArea();
}

wxRect KaCanvasDropView::getSpanningRect() const {
    return canvas->getSpanningRect();
}

double KaCanvasDropView::getScaleFactor() const {
    return canvas->getScaleFactor();
}

ElementStyle KaCanvasDropView::getElementStyle() const {
    return canvas->getElementStyle();
}

void PanelDropView::findScopesByHoverOrder(const wxPoint& virtualPoint,
                                           std::vector<PaintedScope>& out) {
    // The panel's raw hits go into a local vector first, so that sorting leaves entries already in
    // `out` where they are. Disabled scopes are dropped here, which lets an enabled scope behind
    // one still be considered.
    std::vector<PaintedScope> found;
    panel->findAtPos(virtualPoint, found);
    std::sort(found.begin(), found.end(), &PaintedScope::compareByHoverOrder);
    for (const PaintedScope& scope : found)
        if (scope.isEnabled())
            out.push_back(scope);
}

void PanelDropView::findNearestAtPos(const wxPoint& virtualPoint, std::vector<PaintedScope>& out,
                                     unsigned k) {
    panel->findNearestAtPos(virtualPoint, out, k);
}

void PanelDropView::findNearestAtPosByCenter(const wxPoint& virtualPoint,
                                             std::vector<PaintedScope>& out, unsigned k) {
    panel->findNearestAtPosByCenter(virtualPoint, out, k);
}

// The canvas is kept as a plain pointer inside the view, so it must outlive the finder.
CanvasDropPositionFinder::CanvasDropPositionFinder(KaCanvas* canvas)
    : view(std::make_unique<KaCanvasDropView>(canvas)) {}

// Takes over the view, which must not be null: the methods use it without a check.
CanvasDropPositionFinder::CanvasDropPositionFinder(std::unique_ptr<DropCanvasView> view)
    : view(std::move(view)) {}

CanvasDropPositionFinder::~CanvasDropPositionFinder() = default;

int CanvasDropPositionFinder::lineThickness() const {
    return dropIndicatorThickness(view->getElementStyle(), view->getScaleFactor());
}

wxOrientation CanvasDropPositionFinder::orientationOf(const PaintedScope& area,
                                                      wxOrientation fallback) {
    // An area without a sizer, or with one that is not a box, fails the cast and gets the
    // fallback.
    const auto* box = dynamic_cast<const PaintedBoxSizer*>(area.getReference().getSizer());
    return box ? box->getOrientation() : fallback;
}

bool CanvasDropPositionFinder::isDropArea(const PaintedScope& scope, wxDragResult suggested) {
    // Links and the results none, cancel and error end here, so below this line "not copy" means
    // move.
    if (suggested != wxDragCopy && suggested != wxDragMove)
        return false;
    const bool copy = suggested == wxDragCopy;
    const LayoutReference& reference = scope.getReference();
    // A painted element decides alone; a sizer is not asked as well. The scope's id is passed on,
    // so one element can accept drops on one of its scopes and refuse them on another.
    if (Painted* painted = reference.getPainted()) {
        const bool allowed = copy ? painted->isDropCopyAllowed(scope.getId())
                                  : painted->isDropMoveAllowed(scope.getId());
        return allowed && painted->isEnabled();
    }
    if (PaintedSizer* sizer = reference.getSizer())
        return copy ? sizer->isDropCopyAllowed(scope.getId())
                    : sizer->isDropMoveAllowed(scope.getId());
    return false;
}

std::optional<PaintedScope> CanvasDropPositionFinder::findDropArea(const wxPoint& virtualPoint,
                                                                   wxDragResult suggested) {
    // Hover order decides between overlapping scopes: the first one that accepts wins, and
    // refusing ones are passed over.
    std::vector<PaintedScope> under;
    view->findScopesByHoverOrder(virtualPoint, under);
    for (const PaintedScope& scope : under)
        if (isDropArea(scope, suggested))
            return scope;
    // Nothing under the point accepts, for instance in a gap beside a list. Elements are left out
    // of this second search, because the drop would otherwise land on an element the pointer is
    // not over. A partly visible sizer still counts.
    std::vector<PaintedScope> nearest;
    view->findNearestAtPos(virtualPoint, nearest, 10);
    const wxRect visible = view->getVisibleArea();
    for (const PaintedScope& scope : nearest) {
        if (scope.getReference().hasSizer() && isDropArea(scope, suggested) &&
            scope.getRect().Intersects(visible))
            return scope;
    }
    return std::nullopt;
}

std::optional<DropPosition> CanvasDropPositionFinder::findDropPosition(DropTarget* target, int x,
                                                                       int y,
                                                                       wxDragResult suggested) {
    // Stands for a drag without internal data. `draggedAs` returns null for it, so a finder that
    // needs a dragged item refuses, while one that goes by geometry alone still answers.
    static const std::any noData;
    return findDropPositionFor(target ? target->getInternalData() : noData, x, y, suggested);
}

std::optional<DropPosition> CanvasDropPositionFinder::findDropPositionFor(const std::any& dragData,
                                                                          int x, int y,
                                                                          wxDragResult suggested) {
    // Scope rectangles are in virtual coordinates, so the conversion comes before any search. With
    // a panel view whose visible area starts at (0, 200), the client point (30, 40) becomes (30,
    // 240).
    const wxPoint p = view->clientToVirtualPos(wxPoint(x, y));
    std::optional<PaintedScope> area = findDropArea(p, suggested);
    if (!area)
        return std::nullopt;
    // The drag data is not looked at on this path; the element's own permission, checked in
    // `isDropArea`, has already decided.
    if (area->getReference().hasPainted())
        return DropPosition(p, *area, PaintedScope(), RelativePosition::NONE, wxDefaultPosition);
    return findBetween(dragData, p, *area, suggested);
}
