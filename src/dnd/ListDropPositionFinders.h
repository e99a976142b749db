#pragma once

#include "dnd/CanvasDropPositionFinder.h"

#include <functional>
#include <memory>
#include <vector>

class Code;
class Memoable;

/// The frame of the finders that reorder a flat list: among the rows near the point the first
/// one that is not the dragged row is the neighbour, the half of it under the point the side;
/// a drop that would leave the dragged row where it is, and a line that would lie outside the
/// visible area, find no place.
class ListDropPositionFinder : public CanvasDropPositionFinder {
public:
    using CanvasDropPositionFinder::CanvasDropPositionFinder;

    /// How the line's y follows from the neighbour: LINE_END puts an AFTER line on the
    /// neighbour's last pixel row and a BEFORE line t above it; NEXT_ROW puts an AFTER line
    /// under the neighbour and a BEFORE line on its top. Both stay inside the spanning
    /// rectangle.
    enum class LineRule { LINE_END, NEXT_ROW };

protected:
    /// Steps of the reordering: the k candidates nearest by centre, those the filter keeps as
    /// rows (full element scopes with an element only), the neighbour (the first row of another
    /// business id than the dragged one), side, no-op test, indicator point and visible test.
    /// The line's point beside the neighbour's rectangle; none when it is out of view.
    std::optional<wxPoint> linePoint(const wxRect& neighbor, RelativePosition relation,
                                     LineRule rule);
    /// The drop beside the neighbour with the line's point; none when the line is out of view.
    std::optional<DropPosition> lineBeside(const wxPoint& p, const PaintedScope& area,
                                           const PaintedScope& neighbor, RelativePosition relation,
                                           LineRule rule);
    /// Reordering of blocks: header rows with the member rows under them. The neighbour is
    /// the nearest header row of another business id; side, no-op test and line follow the
    /// blocks' rectangles.
    std::optional<DropPosition> reorderBlocks(const wxPoint& p, const PaintedScope& area,
                                              unsigned k,
                                              const std::function<bool(Painted*)>& isHeader,
                                              const std::function<bool(Painted*)>& isMember,
                                              int draggedId);
    /// The side is the half of the neighbour under the point unless a rule is given.
    std::optional<DropPosition>
    reorder(const wxPoint& p, const PaintedScope& area, unsigned k,
            const std::function<bool(const PaintedScope&)>& isRow, int draggedId, LineRule rule,
            const std::function<RelativePosition(const wxRect&)>& side = {});
};

/// The mnemonic list: mnemonic rows reordered by the dragged mnemonic id (an int). Drags
/// without data go on as id -1; data of any other kind finds no place.
class MnemonicManagerDropPositionFinder : public ListDropPositionFinder {
public:
    using ListDropPositionFinder::ListDropPositionFinder;

protected:
    std::optional<DropPosition> findBetween(const std::any& dragData, const wxPoint& p,
                                            const PaintedScope& area,
                                            wxDragResult suggested) override;
};

/// The AI dialog list: AI dialog rows reordered by a dragged living AI dialog; anything else
/// finds no place.
class AIDialogManagerDropPositionFinder : public ListDropPositionFinder {
public:
    using ListDropPositionFinder::ListDropPositionFinder;

protected:
    std::optional<DropPosition> findBetween(const std::any& dragData, const wxPoint& p,
                                            const PaintedScope& area,
                                            wxDragResult suggested) override;
};

/// The search filter's lists: a dragged living item is placed among the rows of its own kind
/// (codes among codes; texts, groups and AI dialogs among each other). The side follows the
/// list's direction: left or right of the neighbour in horizontal lists (also when the area is
/// not a box sizer), above or below it in vertical ones.
class SearchFilterDropPositionFinder : public ListDropPositionFinder {
public:
    using ListDropPositionFinder::ListDropPositionFinder;

    /// A text, a group or an AI dialog.
    static bool isLeftItemType(const std::shared_ptr<Memoable>& item);
    /// Both codes, or both of a left item type.
    static bool isSameTypeGroup(const std::shared_ptr<Memoable>& a,
                                const std::shared_ptr<Memoable>& b);

protected:
    std::optional<DropPosition> findBetween(const std::any& dragData, const wxPoint& p,
                                            const PaintedScope& area,
                                            wxDragResult suggested) override;
};

/// The text list: a dragged person is reordered among the persons of its own text (a text with
/// a single person has nothing to reorder); a dragged text among the texts, each taken
/// together with the person rows under it.
class TextManagerDropPositionFinder : public ListDropPositionFinder {
public:
    using ListDropPositionFinder::ListDropPositionFinder;

protected:
    std::optional<DropPosition> findBetween(const std::any& dragData, const wxPoint& p,
                                            const PaintedScope& area,
                                            wxDragResult suggested) override;

private:
    std::optional<DropPosition> findForText(const wxPoint& p, const PaintedScope& area,
                                            int draggedId);
};

/// The selective filter's code list: a dragged living code is placed beside the nearest other
/// code row, by the list's direction (above or below unless the area is a horizontal box
/// sizer). The order is the one the provider gives: a drop next to the code's own place there
/// finds no place, nor does any drop after a row when only drops before rows are wanted.
class SelectiveFilterCodeDropPositionFinder : public ListDropPositionFinder {
public:
    using CodesProvider = std::function<std::vector<std::weak_ptr<Code>>()>;

    SelectiveFilterCodeDropPositionFinder(KaCanvas* canvas, CodesProvider codesProvider,
                                          bool beforeOnly);
    SelectiveFilterCodeDropPositionFinder(std::unique_ptr<DropCanvasView> view,
                                          CodesProvider codesProvider, bool beforeOnly);

    /// The position of the first entry whose code is alive and has the id, counting every
    /// entry; -1 when there is none.
    static int findIndexByBusinessId(const std::vector<std::weak_ptr<Code>>& codes, int id);
    /// Whether the drop leaves the dragged code where it stands in the provider's order.
    bool isNoOpDrop(int draggedId, int neighborId, RelativePosition relation) const;

protected:
    std::optional<DropPosition> findBetween(const std::any& dragData, const wxPoint& p,
                                            const PaintedScope& area,
                                            wxDragResult suggested) override;

private:
    CodesProvider codesProvider;
    bool beforeOnly;
};

/// What the group finder asks of the group manager's layout.
class GroupLayoutLookup {
public:
    virtual ~GroupLayoutLookup() = default;
    /// The business id of the group that the element of the layout id belongs to; -1 for none.
    virtual int findGroupBusinessIdInLayout(int layoutId) const = 0;
    /// The business id of the group under which the element of the layout id stands; -1 for
    /// none.
    virtual int findParentGroupInLayout(int layoutId) const = 0;
};

/// The group list: a dragged text or AI dialog over the row of a group that does not hold it
/// lands on that row (a position on the row's element, without a neighbour); elsewhere it is
/// reordered among the rows of its own group (the group of the dragged row, which must have at
/// least two members); a dragged group among the groups, each taken together with the member
/// rows under it. The lookup is not owned.
class GroupManagerDropPositionFinder : public ListDropPositionFinder {
public:
    GroupManagerDropPositionFinder(KaCanvas* canvas, const GroupLayoutLookup* lookup);
    GroupManagerDropPositionFinder(std::unique_ptr<DropCanvasView> view,
                                   const GroupLayoutLookup* lookup);

protected:
    std::optional<DropPosition> findBetween(const std::any& dragData, const wxPoint& p,
                                            const PaintedScope& area,
                                            wxDragResult suggested) override;

private:
    const GroupLayoutLookup* lookup;
};
