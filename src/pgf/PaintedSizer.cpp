/*
 * Keeps an ordered list of elements and turns their cached layout results into positioned scopes.
 * The add forms go through the insert forms into one bookkeeping step, which moves the revision
 * on, adds the element's exposed-scope count and marks the sizer dirty. erase and eraseIf undo
 * this and park what the element disposes in a pending list, until dispose or takePendingDisposals
 * hands it on. A nested sizer stands both in the items and in the child list, and the two must
 * change together. Dirty marks climb through the parents to the owner panel, while collect
 * descends and sums up offsets.
 */
#include "pgf/PaintedSizer.h"

#include "pgf/Painted.h"
#include "pgf/PaintedPanel.h"

#include <algorithm>
#include <iterator>

LayoutSupport* PaintedSizerItem::getElement() const {
    return PaintedSizer::getPrimaryLayoutReference(*this);
}

PaintedSizerItem PaintedSizerItem::cloneReferences() const {
    if (PaintedPanel* panel = reference.getPanel())
        return PaintedSizerItem(panel->clone());
    if (PaintedSizer* sizer = reference.getSizer())
        return PaintedSizerItem(sizer->clone());
    if (Painted* painted = reference.getPainted())
        return PaintedSizerItem(painted->clone());
    // An empty item gives an empty item. The cast picks the Painted constructor, as a bare nullptr
    // would fit all three pointer overloads.
    return PaintedSizerItem(static_cast<Painted*>(nullptr));
}

// A negative count becomes 0, since reserve takes an unsigned size and would otherwise be asked
// for an enormous one.
PaintedSizer::PaintedSizer(int expected) : expectedItemCount(std::max(expected, 0)) {
    initialise();
}

PaintedSizer::PaintedSizer(Styles* sharedStyles, int expected)
    : LayoutSupport(sharedStyles), expectedItemCount(std::max(expected, 0)) {
    initialise();
}

// TypedObjectBase and ScalingSupport are virtual bases, so this class has to initialise them
// itself; the scaling part starts from its default instead of being copied. The new sizer has no
// parent and no owner panel yet, so the nested clones get a null panel until setOwnerPanel is
// called on this one.
PaintedSizer::PaintedSizer(const PaintedSizer& other)
    : TypedObjectBase(other), ScalingSupport(), LayoutSupport(other),
      expectedItemCount(other.expectedItemCount) {
    initType(pgfMask(PGFItemType::PAINTED_SIZER, LAYOUT_SUPPORT_MASK), PGFItemType::PAINTED_SIZER);
    registerSizer(this);
    sizerItems.reserve(expectedItemCount);
    for (const PaintedSizerItem& item : other.sizerItems) {
        sizerItems.push_back(item.cloneReferences());
        // A clone has to point to this sizer by id, not to the one its source sits in.
        if (LayoutSupport* element = sizerItems.back().getElement())
            element->setSizerId(getId());
        if (PaintedSizer* sizer = sizerItems.back().getReference().getSizer())
            addChild(sizer);
    }
}

PaintedSizer::~PaintedSizer() {
    unregisterSizer(this);
}

// Shared by the two ordinary constructors; the copy constructor does its own set-up. With the full
// scope unexposed and a maximum of 0, a plain sizer adds nothing to the recursive scope count
// beyond what its elements bring.
void PaintedSizer::initialise() {
    initType(pgfMask(PGFItemType::PAINTED_SIZER, LAYOUT_SUPPORT_MASK), PGFItemType::PAINTED_SIZER);
    sizerItems.reserve(expectedItemCount);
    pendingDisposals.reserve(expectedItemCount);
    registerSizer(this);
    setExposeFullScope(false);
    setMaxExposedScopeCount(0);
}

// Null for an unknown id as well as for a registered object that is not a PaintedSizer, since the
// cast gives null in both cases.
PaintedSizer* PaintedSizer::findById(int id) {
    return dynamic_cast<PaintedSizer*>(findSizerSupport(id));
}

LayoutSupport* PaintedSizer::getPrimaryLayoutReference(const PaintedSizerItem& item) {
    const LayoutReference& ref = item.getReference();
    if (PaintedPanel* panel = ref.getPanel())
        return panel;
    if (PaintedSizer* sizer = ref.getSizer())
        return sizer;
    if (Painted* painted = ref.getPainted())
        return painted;
    return nullptr;
}

// The result is a copy, so changing its layout result leaves the sizer's own item as it was. The
// null test matters because an empty item also has a null element and would match a null argument.
std::optional<PaintedSizerItem> PaintedSizer::findSizerItem(const LayoutSupport* element) const {
    for (const PaintedSizerItem& item : sizerItems)
        if (element && item.getElement() == element)
            return item;
    return std::nullopt;
}

// Runs after the item is in the list. Each count added here has to be taken off again on removal,
// which erase and eraseIf do with the same getter.
void PaintedSizer::addElementBookkeeping(LayoutSupport* element) {
    ++itemsRevision;
    addRecursiveMaxExposedScopeCountDelta(element->getRecursiveMaxExposedScopeCount());
    markDirty();
}

void PaintedSizer::addPainted(Painted* painted) {
    insertPainted(sizerItems.size(), painted);
}

void PaintedSizer::addPanel(PaintedPanel* panel) {
    insertPanel(sizerItems.size(), panel);
}

void PaintedSizer::addSizer(PaintedSizer* sizer) {
    insertSizer(sizerItems.size(), sizer);
}

// An index past the end appends. The element must not be null, since it is used without a test;
// insert is the form that accepts null. The addPainted, addPanel and addSizer forms all end in
// these virtual insert forms, so a subclass that overrides an insert form sees appended elements
// too.
std::size_t PaintedSizer::insertPainted(std::size_t index, Painted* painted) {
    index = std::min(index, sizerItems.size());
    painted->setSizerId(getId());
    sizerItems.insert(sizerItems.begin() + index, PaintedSizerItem(painted));
    addElementBookkeeping(painted);
    return index;
}

std::size_t PaintedSizer::insertPanel(std::size_t index, PaintedPanel* panel) {
    index = std::min(index, sizerItems.size());
    panel->setSizerId(getId());
    sizerItems.insert(sizerItems.begin() + index, PaintedSizerItem(panel));
    addElementBookkeeping(panel);
    return index;
}

std::size_t PaintedSizer::insertSizer(std::size_t index, PaintedSizer* sizer) {
    index = std::min(index, sizerItems.size());
    sizer->setSizerId(getId());
    sizerItems.insert(sizerItems.begin() + index, PaintedSizerItem(sizer));
    // The child list is in the order of linking, not in item order: a sizer inserted at index 0
    // still goes to its end, and moveRange leaves it alone.
    addChild(sizer);
    addElementBookkeeping(sizer);
    return index;
}

void PaintedSizer::add(LayoutSupport* element) {
    insert(sizerItems.size(), element);
}

// A refused element yields size(), which is not a valid index. With 3 items, an append returns 3
// and leaves size() at 4, while a refusal returns 3 with size() still 3, so compare the result
// with the size after the call.
std::size_t PaintedSizer::insert(std::size_t index, LayoutSupport* element) {
    if (!element)
        return sizerItems.size();
    switch (element->getType()) {
    case TYPE_PANEL:
        if (auto* panel = dynamic_cast<PaintedPanel*>(element))
            return insertPanel(index, panel);
        break;
    case TYPE_PAINTED:
        if (auto* painted = dynamic_cast<Painted*>(element))
            return insertPainted(index, painted);
        break;
    case TYPE_SIZER:
        if (auto* sizer = dynamic_cast<PaintedSizer*>(element))
            return insertSizer(index, sizer);
        break;
    default:
        break;
    }
    return sizerItems.size();
}

// Links only: it adds no item and no scope count, which is why insertSizer does those steps
// itself. The owner panel is passed on through the whole nested tree.
void PaintedSizer::addChild(PaintedSizer* sizer) {
    childSizers.push_back(sizer);
    sizer->setParent(this);
    sizer->setOwnerPanel(ownerPanel);
}

void PaintedSizer::setOwnerPanel(PaintedPanel* panel) {
    ownerPanel = panel;
    for (PaintedSizer* child : childSizers)
        child->setOwnerPanel(panel);
}

std::size_t PaintedSizer::erase(std::size_t index) {
    if (index >= sizerItems.size())
        return sizerItems.size();
    if (LayoutSupport* element = sizerItems[index].getElement()) {
        // The count has to be read before dispose, because a disposed sizer drops its recursive
        // count to its own maximum. A nested sizer with a maximum of 0 and a recursive count of 6
        // would afterwards take off 0 and leave 6 too many here.
        addRecursiveMaxExposedScopeCountDelta(
            -static_cast<std::int64_t>(element->getRecursiveMaxExposedScopeCount()));
        element->setSizerId(-1);
        if (PaintedSizer* sizer = sizerItems[index].getReference().getSizer()) {
            std::erase(childSizers, sizer);
            sizer->setParent(nullptr);
        }
        element->dispose(pendingDisposals);
    }
    sizerItems.erase(sizerItems.begin() + index);
    ++itemsRevision;
    markDirty();
    // The following item has moved into this index, so a loop that erases must not advance after a
    // removal.
    return index;
}

bool PaintedSizer::remove(const LayoutSupport* element) {
    for (std::size_t i = 0; i < sizerItems.size(); ++i) {
        if (element && sizerItems[i].getElement() == element) {
            erase(i);
            return true;
        }
    }
    return false;
}

// Kept items slide down over the gaps while the accepted ones are detached. With 5 items of which
// 1 and 3 are accepted, item 2 moves to place 1 and item 4 to place 2; kept ends at 3, the last
// two places are cut off and 2 is returned. The predicate runs once per item in list order and
// must not change this sizer, since the list is half compacted meanwhile.
std::size_t PaintedSizer::eraseIf(const std::function<bool(const PaintedSizerItem&)>& accepts) {
    std::vector<PaintedSizer*> goneSizers;
    std::size_t kept = 0;
    const std::size_t count = sizerItems.size();
    for (std::size_t i = 0; i < count; ++i) {
        if (!accepts(sizerItems[i])) {
            if (kept != i)
                sizerItems[kept] = std::move(sizerItems[i]);
            ++kept;
            continue;
        }
        if (LayoutSupport* element = sizerItems[i].getElement()) {
            addRecursiveMaxExposedScopeCountDelta(
                -static_cast<std::int64_t>(element->getRecursiveMaxExposedScopeCount()));
            element->setSizerId(-1);
            if (PaintedSizer* sizer = sizerItems[i].getReference().getSizer()) {
                goneSizers.push_back(sizer);
                sizer->setParent(nullptr);
            }
            element->dispose(pendingDisposals);
        }
    }
    if (kept == count)
        return 0;
    sizerItems.erase(sizerItems.begin() + static_cast<std::ptrdiff_t>(kept), sizerItems.end());
    if (!goneSizers.empty()) {
        // Sorting lets the child list be filtered in one pass with a binary search per child,
        // instead of one scan of that list for each removed sizer.
        std::sort(goneSizers.begin(), goneSizers.end());
        std::erase_if(childSizers, [&](PaintedSizer* sizer) {
            return std::binary_search(goneSizers.begin(), goneSizers.end(), sizer);
        });
    }
    ++itemsRevision;
    markDirty();
    return count - kept;
}

void PaintedSizer::takePendingDisposals(std::vector<LayoutSupport*>& garbage) {
    garbage.insert(garbage.end(), pendingDisposals.begin(), pendingDisposals.end());
    pendingDisposals.clear();
}

void PaintedSizer::pop_back() {
    if (!sizerItems.empty())
        erase(sizerItems.size() - 1);
}

void PaintedSizer::clear() {
    const bool hadItems = !sizerItems.empty();
    sizerItems.clear();
    ++itemsRevision;
    childSizers.clear();
    // Brings the recursive count back to this sizer's own maximum: with a maximum of 2 and a
    // recursive count of 9, the delta is -7. Pending disposals stay in place, as those elements
    // still have to be handed over.
    addRecursiveMaxExposedScopeCountDelta(static_cast<std::int64_t>(getMaxExposedScopeCount()) -
                                          getRecursiveMaxExposedScopeCount());
    if (hadItems)
        markDirty();
}

// The destination is an index in the list as it stands before the move, and size() means the end.
// For A B C D E, moving 2 items from 1 to 4 rotates places 1 to 3 and gives A D B C E; moving 1
// item from 3 to 0 gives D A B C E. A destination equal to first or first + count would change
// nothing, so it is refused too.
bool PaintedSizer::moveRange(std::size_t first, std::size_t count, std::size_t dest) {
    const std::size_t n = sizerItems.size();
    if (count == 0 || first >= n || first + count > n || dest > n ||
        (dest >= first && dest <= first + count))
        return false;
    auto begin = sizerItems.begin();
    if (dest < first)
        std::rotate(begin + dest, begin + first, begin + first + count);
    else
        std::rotate(begin + first, begin + first + count, begin + dest);
    ++itemsRevision;
    markDirty();
    return true;
}

bool PaintedSizer::moveRangeInPlace(std::size_t, std::size_t, std::size_t) {
    return false;
}

// The elements of the sub-tree go into the list before this sizer, which the base call at the end
// takes care of. The child links are dropped along with the items, so no pointer to a disposed
// sizer stays reachable through them.
void PaintedSizer::dispose(std::vector<LayoutSupport*>& garbage) {
    for (PaintedSizerItem& item : sizerItems)
        if (LayoutSupport* element = item.getElement())
            element->dispose(garbage);
    garbage.insert(garbage.end(), pendingDisposals.begin(), pendingDisposals.end());
    pendingDisposals.clear();
    childSizers.clear();
    ++itemsRevision;
    if (isDisposable()) {
        // The sizer goes with the garbage: its items' layouts are freed then, not here.
        Items taken;
        taken.swap(sizerItems);
        // A sizer can be refilled and disposed again before it is deleted; the second batch is
        // then appended so that the first one stays alive.
        if (disposedItems.empty())
            disposedItems.swap(taken);
        else
            disposedItems.insert(disposedItems.end(), std::make_move_iterator(taken.begin()),
                                 std::make_move_iterator(taken.end()));
    } else {
        sizerItems.clear();
        sizerItems.reserve(expectedItemCount);
    }
    addRecursiveMaxExposedScopeCountDelta(static_cast<std::int64_t>(getMaxExposedScopeCount()) -
                                          getRecursiveMaxExposedScopeCount());
    LayoutSupport::dispose(garbage);
}

// Descends into nested sizers only; a child panel loses its result in this sizer, but its contents
// are not touched.
void PaintedSizer::clearLayout(bool recursive) {
    for (PaintedSizerItem& item : sizerItems) {
        item.setLayoutResult(LayoutResult());
        if (recursive)
            if (PaintedSizer* sizer = item.getReference().getSizer())
                sizer->clearLayout(true);
    }
}

void PaintedSizer::setExpectedItemCount(int count, bool shrink) {
    expectedItemCount = std::max(count, 0);
    // reserve only ever grows, so a smaller count releases no memory unless shrink is set.
    sizerItems.reserve(expectedItemCount);
    pendingDisposals.reserve(expectedItemCount);
    if (shrink) {
        sizerItems.shrink_to_fit();
        pendingDisposals.shrink_to_fit();
    }
}

void PaintedSizer::markDirty() {
    // Read before the base call, which sets the flag. A sizer that was already dirty has passed
    // its mark on earlier, so the climb stops there and a run of inserts costs one walk up. A
    // nested sizer tells its parent only; the panel is reached from the topmost sizer.
    const bool wasDirty = isDirty();
    LayoutSupport::markDirty();
    if (wasDirty)
        return;
    if (parent)
        parent->markDirty();
    else if (ownerPanel)
        ownerPanel->markDirty();
}

void PaintedSizer::collect(std::vector<PaintedScope>& out, const wxPoint& offset) const {
    collectItems(out, offset, 0, sizerItems.size());
}

// Must stay the same sum that collectItems hands to a nested sizer. With offset (10, 10), result
// position (5, 20) and inner position (2, 2) it gives (17, 32).
wxPoint PaintedSizer::getItemInnerOffset(std::size_t index, const wxPoint& offset) const {
    if (index >= sizerItems.size())
        return offset;
    const LayoutResult& result = sizerItems[index].getLayoutResult();
    return offset + result.getPosition() + result.getInnerBoundaries().GetPosition();
}

void PaintedSizer::collectItems(std::vector<PaintedScope>& out, const wxPoint& offset,
                                std::size_t first, std::size_t last) const {
    // The last index is included. collect passes size() as last, which is cut back to size() here,
    // so an empty sizer runs no step.
    const std::size_t end = std::min(last + 1, sizerItems.size());
    for (std::size_t i = first; i < end; ++i) {
        const PaintedSizerItem& item = sizerItems[i];
        LayoutSupport* element = item.getElement();
        if (element && !element->isDisplayed())
            continue;
        const LayoutResult& result = item.getLayoutResult();
        const LayoutReference& ref = item.getReference();
        // Only painted elements need a valid result; panels and nested sizers go on regardless.
        if (ref.hasPainted() && !result.isValid())
            continue;
        const wxPoint at = offset + result.getPosition();
        if (PaintedPanel* panel = ref.getPanel())
            panel->setPosition(at);
        for (const PaintedScope& scope : result.getScopes()) {
            const wxRect& r = scope.getRect();
            // A rectangle with -1 as x or y, or without an area, has no place to show and is left
            // out.
            if (r.x == -1 || r.y == -1 || r.width <= 0 || r.height <= 0)
                continue;
            out.push_back(scope);
            out.back().addOffset(at);
        }
        if (PaintedSizer* sizer = ref.getSizer())
            sizer->collect(out, at + result.getInnerBoundaries().GetPosition());
    }
}

void PaintedSizer::useGlobalDefineInnerScopes() {
    LayoutSupport::useGlobalDefineInnerScopes();
    // The full scope becomes a drop target even though initialise keeps it unexposed by default.
    getFullScope()->setDropTarget(true);
}

void PaintedSizer::addExposedScopes(LayoutResult& result) {
    const Boundaries& inner = result.getInnerBoundaries();
    forEachExposedScope([this, &result, &inner](InnerScope* scope) {
        // The full scope follows the inner boundaries of this layout if they have an area; the
        // other scopes keep the rectangles they already have.
        if (scope->getId() == FULL_SCOPE_ID && inner.width > 0 && inner.height > 0)
            scope->setRect(inner);
        result.addScope(this, scope->getRect(), scope->getId());
    });
}
