/*
 * Works out where a dragged list row would land and where its indicator line goes. Each
 * findBetween unpacks the dragged entry's id from the drag data and passes it to reorder with a
 * row test and a line rule. There a neighbouring row is picked, the side is decided by the
 * pointer's height, and the line is kept inside the view.
 */
#include "gui/pgf/dnd/ListDropPositionFinders.h"

#include "data/AIDialog.h"
#include "data/Memoable.h"
#include "gui/pgf/PaintedAIDialog.h"
#include "gui/pgf/PaintedMnemonic.h"

#include <algorithm>

namespace {

constexpr unsigned MNEMONIC_CANDIDATES = 10;
constexpr unsigned AI_DIALOG_CANDIDATES = 10;

int businessIdOf(const PaintedScope& scope) {
    const Painted* painted = scope.getReference().getPainted();
    return painted ? painted->getBusinessId() : -1;
}

} // namespace

std::optional<DropPosition>
ListDropPositionFinder::reorder(const wxPoint& p, const PaintedScope& area, unsigned k,
                                const std::function<bool(const PaintedScope&)>& isRow,
                                int draggedId, LineRule rule) {
    std::vector<PaintedScope> candidates;
    getView().findNearestAtPosByCenter(p, candidates, k);
    std::vector<PaintedScope> rows;
    // The limit k applies before this filter, so fewer than k rows may remain. The check for a
    // painted element comes before isRow, whose callers cast that element.
    for (const PaintedScope& scope : candidates)
        if (scope.getId() == FULL_SCOPE_ID && scope.getReference().hasPainted() && isRow(scope))
            rows.push_back(scope);
    // Takes the first row, in the order the view returned them, that is not the dragged one; a row
    // cannot be dropped relative to itself.
    const auto neighbor = std::find_if(rows.begin(), rows.end(), [&](const PaintedScope& row) {
        return businessIdOf(row) != draggedId;
    });
    if (neighbor == rows.end())
        return std::nullopt;
    // A copy, because the sort below moves the elements and the iterator would then point at
    // another row.
    const PaintedScope chosen = *neighbor;
    const wxRect& n = chosen.getRect();
    // The upper half means before, the lower half after: for a row at y 100 with height 21 the
    // split is at 110, so 109 is before and 110 is after.
    const RelativePosition relation =
        p.y < n.y + n.height / 2 ? RelativePosition::BEFORE : RelativePosition::AFTER;

    std::sort(rows.begin(), rows.end(), &PaintedScope::compareByY);
    if (DropPositionUtil::areNeighbors(rows, draggedId, businessIdOf(chosen), relation))
        return std::nullopt;

    const int t = lineThickness();
    const wxRect spanning = getView().getSpanningRect();
    const int bottom = spanning.y + spanning.height;
    int y = 0;
    if (rule == LineRule::LINE_END) {
        if (relation == RelativePosition::BEFORE) {
            y = std::max(n.y - t, 0);
        } else {
            // With a row at y 100, height 20 and thickness 2 the line starts at 119; if the
            // content ends at 120 it moves up to 117.
            y = n.y + n.height - 1;
            if (y + t >= bottom)
                y = bottom - t - 1;
        }
    } else {
        if (relation == RelativePosition::BEFORE) {
            y = std::max(n.y, 0);
        } else {
            // The same row puts the line at 120, just below it, or at 118 when the content ends at
            // 120.
            y = n.y + n.height;
            if (y + t >= bottom)
                y = bottom - t;
        }
    }
    const wxPoint indicator(n.x, y);
    if (!getView().getVisibleArea().Contains(indicator))
        return std::nullopt;
    return DropPosition(p, area, chosen, relation, indicator);
}

std::optional<DropPosition> MnemonicManagerDropPositionFinder::findBetween(const std::any& dragData,
                                                                           const wxPoint& p,
                                                                           const PaintedScope& area,
                                                                           wxDragResult) {
    int draggedId = -1;
    if (dragData.has_value()) {
        // The pointer form of any_cast gives null for another type instead of throwing. Empty drag
        // data skips this check and searches with id -1.
        const int* id = std::any_cast<int>(&dragData);
        if (!id)
            return std::nullopt;
        draggedId = *id;
    }
    return reorder(
        p, area, MNEMONIC_CANDIDATES,
        [](const PaintedScope& scope) {
            return dynamic_cast<PaintedMnemonic*>(scope.getReference().getPainted()) != nullptr;
        },
        draggedId, LineRule::NEXT_ROW);
}

std::optional<DropPosition> AIDialogManagerDropPositionFinder::findBetween(const std::any& dragData,
                                                                           const wxPoint& p,
                                                                           const PaintedScope& area,
                                                                           wxDragResult) {
    // Foreign drag data, an expired item and an item that is no dialog all end as a null dialog
    // here.
    const auto* item = std::any_cast<std::weak_ptr<Memoable>>(&dragData);
    const std::shared_ptr<AIDialog> dialog =
        item ? std::dynamic_pointer_cast<AIDialog>(item->lock()) : nullptr;
    if (!dialog)
        return std::nullopt;
    return reorder(
        p, area, AI_DIALOG_CANDIDATES,
        [](const PaintedScope& scope) {
            return dynamic_cast<PaintedAIDialog*>(scope.getReference().getPainted()) != nullptr;
        },
        dialog->getId(), LineRule::LINE_END);
}
