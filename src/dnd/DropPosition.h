#pragma once

#include "data/RelativePosition.h"
#include "pgf/PaintedScope.h"

#include <wx/gdicmn.h>

#include <any>
#include <vector>

// Where a drop lies relative to its neighbour is the model's RelativePosition: NONE (no
// neighbour relation; the finder decides what the place means, for example a drop onto an
// element), BEFORE, AFTER.

/// The place a drop would land, as a drop position finder computed it: the drop point in scene
/// coordinates, the scope that receives the drop, the neighbouring scope and the relation to
/// it, the point where an indicator is drawn, and optional data for the receiver. Copies copy
/// the target data.
class DropPosition {
public:
    /// Invalid: point (0, 0), empty drop area and neighbour, NONE, indicator at (-1, -1).
    DropPosition() = default;
    DropPosition(const wxPoint& virtualPos, const PaintedScope& dropArea,
                 const PaintedScope& neighbor, RelativePosition relativeToNeighbor,
                 const wxPoint& indicatorPos)
        : virtualPos(virtualPos), dropArea(dropArea), neighbor(neighbor),
          relativeToNeighbor(relativeToNeighbor), indicatorPos(indicatorPos) {}

    const wxPoint& getVirtualPos() const { return virtualPos; }
    const PaintedScope& getDropArea() const { return dropArea; }
    const PaintedScope& getNeighbor() const { return neighbor; }
    RelativePosition getRelativeToNeighbor() const { return relativeToNeighbor; }
    const wxPoint& getIndicatorPos() const { return indicatorPos; }
    /// The drop area is not empty.
    bool isValid() const { return !dropArea.isEmpty(); }
    bool hasTargetData() const { return targetData.has_value(); }

    /// Data the finder attaches for the receiver; empty unless set.
    std::any targetData;

private:
    wxPoint virtualPos{0, 0};
    PaintedScope dropArea;
    PaintedScope neighbor;
    RelativePosition relativeToNeighbor = RelativePosition::NONE;
    wxPoint indicatorPos = wxDefaultPosition;
};

/// Helpers of the drop position finders.
class DropPositionUtil {
public:
    /// Whether the element of business id idA sits directly before (relation BEFORE) or
    /// directly after (any other relation) the element of business id idB in the list. Only
    /// scopes holding a painted element count, compared by the element's business id. False
    /// for an empty list or when either id is missing.
    static bool areNeighbors(const std::vector<PaintedScope>& scopes, int idA, int idB,
                             RelativePosition relation);
};
