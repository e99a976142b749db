#pragma once

#include "dnd/CanvasDropPositionFinder.h"

#include <memory>

class Code;

/// Where in the code tree a dragged code would go: the code that becomes its parent, its child
/// index under that parent counted after it was taken out of its old place, and the level of
/// the indicator line (0 = top level).
struct CodeDropTargetData {
    std::shared_ptr<Code> parent;
    int index = 0;
    int level = 0;
};

/// The finder of the code system: the drag data must be a living code. Left of a row's label
/// by more than half an indent the code moves out by levels (never past the top level); more
/// than three indents right of it, in the row's lower half, it becomes the row's first child
/// while the depth limit allows; otherwise it becomes a sibling before or after the row. A drop
/// that would leave the code where it is, put it into its own branch, or make the tree deeper
/// than the project allows is refused.
class CodeManagerDropPositionFinder : public CanvasDropPositionFinder {
public:
    using CanvasDropPositionFinder::CanvasDropPositionFinder;

    /// The place next to or inside the row for the dragged code at p (scene coordinates).
    std::optional<DropPosition> calculateInsertPosition(const PaintedScope& row,
                                                        const std::shared_ptr<Code>& dragged,
                                                        const wxPoint& p);

protected:
    std::optional<DropPosition> findBetween(const std::any& dragData, const wxPoint& p,
                                            const PaintedScope& area,
                                            wxDragResult suggested) override;
};
