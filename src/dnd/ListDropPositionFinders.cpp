/*
 * Turns a pointer position and the dragged data into a place in a list: the row to drop beside,
 * the side of it and the start of the indicator line. Each findBetween narrows the data to the
 * kinds it takes and otherwise finds no place, then passes row tests to reorder or reorderBlocks;
 * the selective filter's finder searches by itself. These routes end in lineBeside, which gives up
 * when linePoint finds the line out of view. The group finder can also answer with a position on a
 * row, without neighbour or line. The neighbour is chosen while the candidates are still ordered
 * by nearness, before the sort by y.
 */
#include "dnd/ListDropPositionFinders.h"

#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/DataItemType.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memoable.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "dnd/DropSource.h"
#include "entityrows/PaintedAIDialog.h"
#include "entityrows/PaintedEntity.h"
#include "entityrows/PaintedGroup.h"
#include "entityrows/PaintedMnemonic.h"
#include "entityrows/PaintedPerson.h"
#include "entityrows/PaintedText.h"

#include <algorithm>
#include <cstdlib>

namespace {

// These limit the scopes fetched, not the rows left after filtering: a scope that a row test
// rejects has still used up one of the places, so too low a number can leave a list without a
// neighbour.
constexpr unsigned MNEMONIC_CANDIDATES = 10;
constexpr unsigned AI_DIALOG_CANDIDATES = 10;
constexpr unsigned SEARCH_FILTER_CANDIDATES = 20;
constexpr unsigned TEXT_CANDIDATES = 200;
constexpr unsigned SELECTIVE_FILTER_CANDIDATES = 20;
constexpr unsigned GROUP_CANDIDATES = 200;

// A null element gives false, because dynamic_cast of a null pointer is null; reorderBlocks relies
// on that.
bool isGroupMemberRow(Painted* painted) {
    return dynamic_cast<PaintedText*>(painted) || dynamic_cast<PaintedAIDialog*>(painted);
}

/// How many members the group of that id in the item's project has; -1 when there is no such
/// group.
int groupMemberCount(const DataItem& item, int groupId) {
    // A missing project and a missing group both end as -1, which the caller's test for fewer than
    // two members turns away together with real counts of 0 and 1.
    const std::shared_ptr<Project> project = item.getProject();
    const std::shared_ptr<Group> group =
        project ? GroupRegistry::getGroup(project, groupId) : nullptr;
    return group ? static_cast<int>(group->getMember().size()) : -1;
}

/// The side of the neighbour n for p in a list running across (horizontally) or down: over
/// the neighbour the half under p, beside it the side of its start p lies on.
RelativePosition sideAlong(const wxRect& n, const wxPoint& p, bool across) {
    if (across) {
        if (n.Contains(p))
            return p.x < n.x + n.width / 2 ? RelativePosition::BEFORE : RelativePosition::AFTER;
        return p.x < n.x ? RelativePosition::BEFORE : RelativePosition::AFTER;
    }
    // With n.y = 40 and height 20, a point inside at y = 49 is BEFORE and one at y = 50 is AFTER.
    // A point at y = 45 to the left or right of the rectangle is not contained, so only the start
    // 40 counts and it is AFTER.
    if (n.Contains(p))
        return p.y < n.y + n.height / 2 ? RelativePosition::BEFORE : RelativePosition::AFTER;
    return p.y < n.y ? RelativePosition::BEFORE : RelativePosition::AFTER;
}

// wxBOTH counts as across, so left and right decide there, not above and below.
bool runsAcross(wxOrientation orientation) {
    return orientation == wxHORIZONTAL || orientation == wxBOTH;
}

int businessIdOf(const PaintedScope& scope) {
    // Full scopes of elements only: a sizer's scope has no business id.
    const Painted* painted = scope.getReference().getPainted();
    return painted ? painted->getBusinessId() : -1;
}

} // namespace

// The point is the left end of the line, at the neighbour's own x. For a neighbour at y = 40 with
// height 20 and a thickness of 2, LINE_END gives 38 for BEFORE and 59 for AFTER, NEXT_ROW gives 40
// and 60.
std::optional<wxPoint> ListDropPositionFinder::linePoint(const wxRect& n, RelativePosition relation,
                                                         LineRule rule) {
    const int t = lineThickness();
    const wxRect spanning = getView().getSpanningRect();
    const int bottom = spanning.y + spanning.height;
    int y = 0;
    if (rule == LineRule::LINE_END) {
        if (relation == RelativePosition::BEFORE) {
            // A first row at y = 0 would put the line at a negative y, where it could not be seen;
            // it stays at 0 instead.
            y = std::max(n.y - t, 0);
        } else {
            y = n.y + n.height - 1;
            // With bottom = 60 and t = 2 the line at 59 would stick out below the content, so it
            // moves up to 57 and covers the pixel rows 57 and 58.
            if (y + t >= bottom)
                y = bottom - t - 1;
        }
    } else {
        if (relation == RelativePosition::BEFORE) {
            y = std::max(n.y, 0);
        } else {
            y = n.y + n.height;
            // Here 60 + 2 also passes a bottom of 60, and the line moves to 58, filling the last
            // two pixel rows of the content.
            if (y + t >= bottom)
                y = bottom - t;
        }
    }
    const wxPoint indicator(n.x, y);
    // Only the start point is tested. A neighbour whose left edge is scrolled out of view
    // therefore gets no line, even if the rest of the row can be seen.
    if (!getView().getVisibleArea().Contains(indicator))
        return std::nullopt;
    return indicator;
}

std::optional<DropPosition> ListDropPositionFinder::lineBeside(const wxPoint& p,
                                                               const PaintedScope& area,
                                                               const PaintedScope& neighbor,
                                                               RelativePosition relation,
                                                               LineRule rule) {
    const std::optional<wxPoint> indicator = linePoint(neighbor.getRect(), relation, rule);
    if (!indicator)
        return std::nullopt;
    return DropPosition(p, area, neighbor, relation, *indicator);
}

// Works on single rows: the filtered candidates serve first, by nearness, to pick the neighbour
// and then, by y, to find out whether the drop would change anything. An empty side function
// selects the vertical half rule.
std::optional<DropPosition>
ListDropPositionFinder::reorder(const wxPoint& p, const PaintedScope& area, unsigned k,
                                const std::function<bool(const PaintedScope&)>& isRow,
                                int draggedId, LineRule rule,
                                const std::function<RelativePosition(const wxRect&)>& side) {
    std::vector<PaintedScope> candidates;
    getView().findNearestAtPosByCenter(p, candidates, k);
    std::vector<PaintedScope> rows;
    // The element test stands before isRow, so the filters are only called for scopes that have an
    // element.
    for (const PaintedScope& scope : candidates)
        if (scope.getId() == FULL_SCOPE_ID && scope.getReference().hasPainted() && isRow(scope))
            rows.push_back(scope);
    // The dragged row is passed over here but stays in rows, since the no-op test below has to see
    // where it stands.
    const auto neighbor = std::find_if(rows.begin(), rows.end(), [&](const PaintedScope& row) {
        return businessIdOf(row) != draggedId;
    });
    if (neighbor == rows.end())
        return std::nullopt;
    // A copy is needed: the sort below moves the elements of rows, and the iterator would then
    // refer to whichever row landed in that slot.
    const PaintedScope chosen = *neighbor;
    const wxRect& n = chosen.getRect();
    // The half is an integer division: for a row at y = 40 with height 15 the border is 47, so 46
    // is BEFORE and 47 is AFTER.
    const RelativePosition relation =
        side ? side(n)
             : (p.y < n.y + n.height / 2 ? RelativePosition::BEFORE : RelativePosition::AFTER);

    // Adjacency is a matter of list order, while the rows were collected by nearness to the point.
    std::sort(rows.begin(), rows.end(), &PaintedScope::compareByY);
    if (DropPositionUtil::areNeighbors(rows, draggedId, businessIdOf(chosen), relation))
        return std::nullopt;

    return lineBeside(p, area, chosen, relation, rule);
}

std::optional<DropPosition> MnemonicManagerDropPositionFinder::findBetween(const std::any& dragData,
                                                                           const wxPoint& p,
                                                                           const PaintedScope& area,
                                                                           wxDragResult) {
    // Without data no id is known; -1 then stands for no row, so the nearest mnemonic row with
    // another id becomes the neighbour.
    int draggedId = -1;
    if (dragData.has_value()) {
        // The pointer form of any_cast answers a wrong type with null, where the value form would
        // throw.
        const int* id = std::any_cast<int>(&dragData);
        if (!id)
            return std::nullopt;
        draggedId = *id;
    }
    // This is the one finder here that uses NEXT_ROW.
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
    const std::shared_ptr<AIDialog> dialog = draggedAs<AIDialog>(dragData);
    if (!dialog)
        return std::nullopt;
    return reorder(
        p, area, AI_DIALOG_CANDIDATES,
        [](const PaintedScope& scope) {
            return dynamic_cast<PaintedAIDialog*>(scope.getReference().getPainted()) != nullptr;
        },
        dialog->getId(), LineRule::LINE_END);
}

bool SearchFilterDropPositionFinder::isLeftItemType(const std::shared_ptr<Memoable>& item) {
    // The three kinds are joined into one mask so that a single matchesType call covers them.
    constexpr auto left = static_cast<std::uint64_t>(DataItemType::Text) |
                          static_cast<std::uint64_t>(DataItemType::Group) |
                          static_cast<std::uint64_t>(DataItemType::AIDialog);
    return item && item->matchesType(left);
}

bool SearchFilterDropPositionFinder::isSameTypeGroup(const std::shared_ptr<Memoable>& a,
                                                     const std::shared_ptr<Memoable>& b) {
    if (!a || !b)
        return false;
    // Codes are compared first and only with codes. A code and a text fail this test and then the
    // one for left item types, so the two kinds never mix.
    constexpr auto code = static_cast<std::uint64_t>(DataItemType::Code);
    if (a->matchesType(code) && b->matchesType(code))
        return true;
    return isLeftItemType(a) && isLeftItemType(b);
}

std::optional<DropPosition> SearchFilterDropPositionFinder::findBetween(const std::any& dragData,
                                                                        const wxPoint& p,
                                                                        const PaintedScope& area,
                                                                        wxDragResult) {
    // The item is held in two forms: as Memoable for the comparison of kinds and as DataItem for
    // its id. An item that is no DataItem has no id to reorder by.
    const std::shared_ptr<Memoable> dragged = draggedAs<Memoable>(dragData);
    const auto item = std::dynamic_pointer_cast<DataItem>(dragged);
    if (!item)
        return std::nullopt;
    // The second argument is the direction used when the area gives none, so such lists are taken
    // as horizontal.
    const bool across = runsAcross(orientationOf(area, wxHORIZONTAL));
    // The lambdas refer to local variables, which is sound because reorder calls them before it
    // returns and does not keep them.
    return reorder(
        p, area, SEARCH_FILTER_CANDIDATES,
        [&](const PaintedScope& scope) {
            // The area is left out so that a drop is never placed beside the very scope it lies
            // in.
            if (scope == area || !scope.isEnabled())
                return false;
            auto* entity = dynamic_cast<PaintedEntity*>(scope.getReference().getPainted());
            return entity && isSameTypeGroup(dragged, entity->getMemoableShPtr());
        },
        item->getId(), LineRule::LINE_END,
        [&](const wxRect& n) { return sideAlong(n, p, across); });
}

std::optional<DropPosition> TextManagerDropPositionFinder::findBetween(const std::any& dragData,
                                                                       const wxPoint& p,
                                                                       const PaintedScope& area,
                                                                       wxDragResult) {
    const std::shared_ptr<Memoable> dragged = draggedAs<Memoable>(dragData);
    if (const auto text = std::dynamic_pointer_cast<Text>(dragged))
        return findForText(p, area, text->getId());
    const auto person = std::dynamic_pointer_cast<Person>(dragged);
    if (!person)
        return std::nullopt;
    // The person refers to its text weakly, so the text may be gone; then there are no siblings to
    // reorder among.
    const std::shared_ptr<Document> text = person->getParent().lock();
    if (!text || PersonRegistry::getPersons(text.get()).size() < 2)
        return std::nullopt;
    return reorder(
        p, area, TEXT_CANDIDATES,
        [&](const PaintedScope& scope) {
            auto* row = dynamic_cast<PaintedPerson*>(scope.getReference().getPainted());
            const std::shared_ptr<Person> shown = row ? row->getPerson().lock() : nullptr;
            // Persons of other texts are dropped here, which keeps a person inside its own text.
            // As text is not null at this point, a row whose person or parent is gone cannot
            // match.
            return shown && shown->getParent().lock() == text;
        },
        person->getId(), LineRule::LINE_END);
}

std::optional<DropPosition> TextManagerDropPositionFinder::findForText(const wxPoint& p,
                                                                       const PaintedScope& area,
                                                                       int draggedId) {
    return reorderBlocks(
        p, area, TEXT_CANDIDATES,
        [](Painted* painted) { return dynamic_cast<PaintedText*>(painted) != nullptr; },
        [](Painted* painted) { return dynamic_cast<PaintedPerson*>(painted) != nullptr; },
        draggedId);
}

// Differs from reorder in that member rows can never be the neighbour; they only lengthen the
// block of the header above them. A point over a member row thus still leads to a place before or
// after a whole block.
std::optional<DropPosition>
ListDropPositionFinder::reorderBlocks(const wxPoint& p, const PaintedScope& area, unsigned k,
                                      const std::function<bool(Painted*)>& isHeader,
                                      const std::function<bool(Painted*)>& isMember,
                                      int draggedId) {
    std::vector<PaintedScope> candidates;
    getView().findNearestAtPosByCenter(p, candidates, k);
    std::vector<PaintedScope> rows;
    std::optional<PaintedScope> neighbor;
    for (const PaintedScope& scope : candidates) {
        if (scope.getId() != FULL_SCOPE_ID || !scope.isEnabled())
            continue;
        Painted* painted = scope.getReference().getPainted();
        // The element may be null here. The tests passed in by this file's callers are
        // dynamic_casts that answer false for null, and getBusinessId is reached only after the
        // header test has succeeded.
        const bool header = isHeader(painted);
        if (!header && !isMember(painted))
            continue;
        rows.push_back(scope);
        // Nearness is that of the header row alone, since the blocks are built only afterwards
        // from the sorted rows.
        if (header && !neighbor && painted->getBusinessId() != draggedId)
            neighbor = scope;
    }
    if (!neighbor)
        return std::nullopt;

    // Each text row with the person rows under it forms one block.
    std::sort(rows.begin(), rows.end(), &PaintedScope::compareByY);
    std::vector<PaintedScope> blocks;
    for (const PaintedScope& row : rows) {
        // A member row with no header above it among the candidates belongs to no block and is
        // left out; that can happen when its header was not among the k nearest.
        if (isHeader(row.getReference().getPainted())) {
            blocks.push_back(row);
        } else if (!blocks.empty()) {
            // The blocks are copies of the scopes and the neighbour is a further copy, so a new
            // height has to be written to both.
            PaintedScope& open = blocks.back();
            // GetBottom is the last pixel row inside, hence the + 1. A header at y = 0 with height
            // 20 and a member at y = 20 with height 15 give 34 + 1 - 0 = 35.
            open.setHeight(row.getRect().GetBottom() + 1 - open.getRect().y);
            if (open == *neighbor)
                neighbor->setHeight(open.getRect().height);
        }
    }
    // Read only after the blocks have grown: in a block of height 35 from y = 0 the border is 17,
    // so a point at y = 19 is AFTER although it is still on the header row.
    const wxRect& n = neighbor->getRect();
    const RelativePosition relation =
        p.y < n.y + n.height / 2 ? RelativePosition::BEFORE : RelativePosition::AFTER;
    // The test gets the blocks and not the rows, because member rows between two headers would
    // otherwise keep neighbouring blocks apart.
    if (DropPositionUtil::areNeighbors(blocks, draggedId, businessIdOf(*neighbor), relation))
        return std::nullopt;
    return lineBeside(p, area, *neighbor, relation, LineRule::LINE_END);
}

SelectiveFilterCodeDropPositionFinder::SelectiveFilterCodeDropPositionFinder(
    KaCanvas* canvas, CodesProvider codesProvider, bool beforeOnly)
    : ListDropPositionFinder(canvas), codesProvider(std::move(codesProvider)),
      beforeOnly(beforeOnly) {}

SelectiveFilterCodeDropPositionFinder::SelectiveFilterCodeDropPositionFinder(
    std::unique_ptr<DropCanvasView> view, CodesProvider codesProvider, bool beforeOnly)
    : ListDropPositionFinder(std::move(view)), codesProvider(std::move(codesProvider)),
      beforeOnly(beforeOnly) {}

int SelectiveFilterCodeDropPositionFinder::findIndexByBusinessId(
    const std::vector<std::weak_ptr<Code>>& codes, int id) {
    // Expired entries cannot match but keep their index, so the result is a position in the
    // provider's own list.
    for (std::size_t i = 0; i < codes.size(); ++i) {
        const std::shared_ptr<Code> code = codes[i].lock();
        if (code && code->getId() == id)
            return static_cast<int>(i);
    }
    return -1;
}

bool SelectiveFilterCodeDropPositionFinder::isNoOpDrop(int draggedId, int neighborId,
                                                       RelativePosition relation) const {
    // Without a provider the order is unknown, and no drop is held to be without effect.
    if (!codesProvider)
        return false;
    const std::vector<std::weak_ptr<Code>> codes = codesProvider();
    const int i = findIndexByBusinessId(codes, draggedId);
    const int j = findIndexByBusinessId(codes, neighborId);
    // An id missing from the order, or a distance other than one, means the drop does change
    // something.
    if (i < 0 || j < 0 || std::abs(i - j) != 1)
        return false;
    // With the ids 7, 8, 9 in order, 7 dropped BEFORE 8 (i = 0, j = 1) and 9 dropped AFTER 8 (i =
    // 2, j = 1) change nothing, while 7 dropped AFTER 8 moves it.
    return (relation == RelativePosition::BEFORE && i < j) ||
           (relation == RelativePosition::AFTER && j < i);
}

std::optional<DropPosition>
SelectiveFilterCodeDropPositionFinder::findBetween(const std::any& dragData, const wxPoint& p,
                                                   const PaintedScope& area, wxDragResult) {
    const auto dragged = draggedAs<Code>(dragData);
    if (!dragged)
        return std::nullopt;
    std::vector<PaintedScope> candidates;
    getView().findNearestAtPosByCenter(p, candidates, SELECTIVE_FILTER_CANDIDATES);
    std::optional<PaintedScope> neighbor;
    int neighborId = -1;
    // The first scope that passes ends the search. It needs no rows around it, because the no-op
    // test uses the provider's order and not the positions on the canvas.
    for (const PaintedScope& scope : candidates) {
        if (scope.getId() != FULL_SCOPE_ID || scope == area || !scope.isEnabled())
            continue;
        auto* entity = dynamic_cast<PaintedEntity*>(scope.getReference().getPainted());
        const auto item =
            std::dynamic_pointer_cast<DataItem>(entity ? entity->getMemoableShPtr() : nullptr);
        if (!item || item->getId() == dragged->getId())
            continue;
        neighbor = scope;
        neighborId = item->getId();
        break;
    }
    if (!neighbor)
        return std::nullopt;
    const RelativePosition relation =
        sideAlong(neighbor->getRect(), p, runsAcross(orientationOf(area, wxVERTICAL)));
    // The drop is refused outright; neither the side is turned round nor a farther row tried.
    if (beforeOnly && relation == RelativePosition::AFTER)
        return std::nullopt;
    if (isNoOpDrop(dragged->getId(), neighborId, relation))
        return std::nullopt;
    return lineBeside(p, area, *neighbor, relation, LineRule::LINE_END);
}

GroupManagerDropPositionFinder::GroupManagerDropPositionFinder(KaCanvas* canvas,
                                                               const GroupLayoutLookup* lookup)
    : ListDropPositionFinder(canvas), lookup(lookup) {}

GroupManagerDropPositionFinder::GroupManagerDropPositionFinder(std::unique_ptr<DropCanvasView> view,
                                                               const GroupLayoutLookup* lookup)
    : ListDropPositionFinder(std::move(view)), lookup(lookup) {}

std::optional<DropPosition> GroupManagerDropPositionFinder::findBetween(const std::any& dragData,
                                                                        const wxPoint& p,
                                                                        const PaintedScope& area,
                                                                        wxDragResult) {
    // The missing lookup is tested before the kinds are told apart, so without it dragged groups
    // find no place either.
    const auto item = draggedAs<DataItem>(dragData);
    if (!item || !lookup)
        return std::nullopt;
    // A group is handled entirely by blocks and never reaches the steps for members below.
    if (std::dynamic_pointer_cast<Group>(item))
        return reorderBlocks(
            p, area, GROUP_CANDIDATES,
            [](Painted* painted) { return dynamic_cast<PaintedGroup*>(painted) != nullptr; },
            &isGroupMemberRow, item->getId());
    if (!std::dynamic_pointer_cast<Text>(item) && !std::dynamic_pointer_cast<AIDialog>(item))
        return std::nullopt;
    // On the row of a group that does not hold it yet: into that group, as on the row's ADD
    // button (a position on the row, without a neighbour).
    if (const auto member = std::dynamic_pointer_cast<Groupable>(item)) {
        std::vector<PaintedScope> under;
        // Goes by what lies under the point, not by the nearest centres, since here the row itself
        // is the target.
        getView().findScopesByHoverOrder(p, under);
        for (const PaintedScope& scope : under) {
            auto* row = dynamic_cast<PaintedGroup*>(scope.getReference().getPainted());
            if (!row || !scope.getRect().Contains(p))
                continue;
            const std::shared_ptr<Group> group =
                GroupRegistry::getGroup(row->getGroup().lock().get());
            // No neighbour, no side and the default position: the result names the row's scope as
            // its area and carries no line.
            if (group && !group->contains(member.get()))
                return DropPosition(p, scope, PaintedScope(), RelativePosition::NONE,
                                    wxDefaultPosition);
            // Only the first group row under the point counts. If it already holds the item, the
            // drop goes on as a reordering.
            break;
        }
    }
    // The item does not tell which row the drag began on; the handle's layout id does, and the
    // lookup turns it into the group to reorder in.
    const LayoutSupport* handle = DropSource::getActiveDragHandle();
    if (!handle)
        return std::nullopt;
    const int groupId = lookup->findGroupBusinessIdInLayout(handle->getId());
    // The group must be known and have a second member, as a single one has nothing to change
    // places with.
    if (groupId < 0 || groupMemberCount(*item, groupId) < 2)
        return std::nullopt;
    return reorder(
        p, area, GROUP_CANDIDATES,
        [&](const PaintedScope& scope) {
            Painted* painted = scope.getReference().getPainted();
            // The row test comes first because it also rules out a null element before getId is
            // called. The lookup takes the layout id of the element, not its business id.
            return isGroupMemberRow(painted) &&
                   lookup->findParentGroupInLayout(painted->getId()) == groupId;
        },
        item->getId(), LineRule::LINE_END);
}
