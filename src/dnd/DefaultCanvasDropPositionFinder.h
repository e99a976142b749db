#pragma once

#include "dnd/CanvasDropPositionFinder.h"

/// The drop target's finder when its owner gives none: geometry only. Between elements the
/// neighbour is the nearest enabled element (by centre) beside which the point lies in the
/// sizer's direction, the relation the side of it; no indicator point and no target data.
class DefaultCanvasDropPositionFinder : public CanvasDropPositionFinder {
public:
    using CanvasDropPositionFinder::CanvasDropPositionFinder;

protected:
    std::optional<DropPosition> findBetween(const std::any& dragData, const wxPoint& p,
                                            const PaintedScope& area,
                                            wxDragResult suggested) override;
};
