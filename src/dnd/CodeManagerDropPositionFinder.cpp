/*
 * Works out where a dragged code lands in the code tree from the pointer's place relative to a
 * row. `findBetween` picks the nearest code row and `calculateInsertPosition` does the rest: the
 * horizontal offset selects the new parent, the vertical half selects before or after, and both
 * give a child index. Refusals follow, then the indicator line, and last the index is adjusted for
 * the dragged code leaving its old place.
 */
#include "dnd/CodeManagerDropPositionFinder.h"

#include "data/Code.h"
#include "data/Memoable.h"
#include "data/Project.h"
#include "entityrows/PaintedCode.h"

#include <algorithm>
#include <cstdlib>

namespace {

// Several candidates are needed because the nearest scopes may be parts of rows, disabled or not
// code rows at all.
constexpr unsigned CODE_MANAGER_DROP_POSITION_FINDER_CANDIDATES = 15;

} // namespace

std::optional<DropPosition> CodeManagerDropPositionFinder::findBetween(const std::any& dragData,
                                                                       const wxPoint& p,
                                                                       const PaintedScope&,
                                                                       wxDragResult) {
    std::shared_ptr<Code> dragged = draggedAs<Code>(dragData);
    if (!dragged)
        return std::nullopt;
    std::vector<PaintedScope> candidates;
    getView().findNearestAtPosByCenter(p, candidates, CODE_MANAGER_DROP_POSITION_FINDER_CANDIDATES);
    // The first suitable row settles the answer: if it refuses the drop, the rows further away are
    // not tried.
    for (const PaintedScope& scope : candidates) {
        if (scope.getId() != FULL_SCOPE_ID || !scope.isEnabled())
            continue;
        if (dynamic_cast<PaintedCode*>(scope.getReference().getPainted()))
            return calculateInsertPosition(scope, dragged, p);
    }
    return std::nullopt;
}

std::optional<DropPosition> CodeManagerDropPositionFinder::calculateInsertPosition(
    const PaintedScope& row, const std::shared_ptr<Code>& dragged, const wxPoint& p) {
    auto* painted = dynamic_cast<PaintedCode*>(row.getReference().getPainted());
    if (!painted || !dragged)
        return std::nullopt;
    std::shared_ptr<Code> target = painted->getCode().lock();
    std::shared_ptr<Project> project = dragged->getProject();
    if (!target || !project)
        return std::nullopt;
    const wxRect& r = row.getRect();
    const int g = painted->getStyles()->getScaledIndent();
    const int level = static_cast<int>(painted->getLevel());
    const int toggle = painted->getScalableCollapsibleWidth();
    const std::shared_ptr<Code> root = project->getRootCode();
    const int maxDepth = project->getMaxCodeDepth();

    // Integer halves: in a row at y 100 with height 21, y 109 is before and y 110 is after.
    RelativePosition relation =
        p.y < r.y + r.height / 2 ? RelativePosition::BEFORE : RelativePosition::AFTER;
    // Distance from the start of the row's label, negative to its left. With r.x 0, toggle 20,
    // indent 16 and level 2 the label starts at 52, so p.x 30 gives -22.
    const int dx = p.x - (r.x + toggle + level * g);
    // At least 1, since it is a divisor below.
    const int halfIndent = std::max(g / 2, 1);

    std::shared_ptr<Code> parent;
    int newLevel = level;
    const std::shared_ptr<Code> targetParent = target->getParent();
    if (targetParent && targetParent != root && dx < -halfIndent) {
        // One level per half indent: -22 / 8 gives 2 levels. The clamp to `level` stops at the top
        // level; here the parent climbs two steps from the row's parent and newLevel becomes 0.
        const int k = std::clamp(std::abs(dx / halfIndent), 1, std::max(level, 1));
        parent = targetParent;
        for (int step = 0; step < k; ++step) {
            std::shared_ptr<Code> up = parent->getParent();
            if (!up)
                break;
            parent = up;
        }
        newLevel = std::max(level - k, 0);
    } else if (relation == RelativePosition::AFTER && dx > 3 * g &&
               dragged->getHeight() + target->getDepth() < maxDepth) {
        // The depth test above matches the final one, but failing it here falls back to a sibling
        // drop instead of a refusal.
        parent = target;
        newLevel = level + 1;
    } else {
        parent = targetParent;
        newLevel = level;
    }
    if (!parent)
        return std::nullopt;

    // Stays 0 when the row itself becomes the parent, which makes the code its first child.
    int index = 0;
    if (parent != target) {
        std::shared_ptr<Code> c = target;
        if (c->getParent() != parent) {
            if (!target->isDescendantOf(parent.get()))
                return std::nullopt;
            // Climbs from the row to the ancestor that is a direct child of the new parent, since
            // an index exists only for direct children.
            while (c && c->getParent() != parent)
                c = c->getParent();
            if (!c)
                return std::nullopt;
            // The drop goes after the branch that holds the row.
            relation = RelativePosition::AFTER;
        }
        index = parent->getIndexOfChild(c.get()) + (relation == RelativePosition::AFTER ? 1 : 0);
    }

    // Dropping a code right before or after itself changes nothing.
    const std::shared_ptr<Code> oldParent = dragged->getParent();
    // The index still counts the dragged code here. If it sits at 2, then 2 (before itself) and 3
    // (after itself) both leave it in place.
    const int oldIndex = oldParent ? oldParent->getIndexOfChild(dragged.get()) : -1;
    if (oldParent == parent && (index == oldIndex || index == oldIndex + 1))
        return std::nullopt;
    // A code can go neither into itself nor into its own branch: that would make a cycle.
    for (std::shared_ptr<Code> up = parent; up; up = up->getParent()) {
        // The walk starts at the new parent itself, so making a code its own child is refused too.
        if (up->getId() == dragged->getId())
            return std::nullopt;
    }

    const int t = lineThickness();
    wxPoint indicator(r.x + toggle + g * newLevel, 0);
    if (relation == RelativePosition::BEFORE) {
        indicator.y = std::max(r.y - t - 1, 0);
    } else {
        // Starts on the row's last pixel line and moves up when it would leave the scene:
        // thickness 3 and bottom 200 turn 199 into 196.
        indicator.y = r.y + r.height - 1;
        const wxRect spanning = getView().getSpanningRect();
        const int bottom = spanning.y + spanning.height;
        if (indicator.y + t >= bottom)
            indicator.y = bottom - 1 - t;
    }

    // Must follow the check for an unchanged place, which needs the uncorrected index. In A B C D,
    // dropping A after C gives 3, corrected to 2, and the result is B C A D.
    if (oldParent == parent && index > oldIndex)
        --index;
    // The moved branch must stay within the project's maximal code depth.
    if (parent->getDepth() + 1 + dragged->getHeight() > maxDepth)
        return std::nullopt;

    DropPosition position(p, row, row, relation, indicator);
    position.targetData = CodeDropTargetData{parent, index, newLevel};
    return position;
}
