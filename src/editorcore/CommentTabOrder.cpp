#include "editorcore/CommentTabOrder.h"

#include "data/Document.h"
#include "data/Memo.h"
#include "data/Memoable.h"

#include <algorithm>
#include <set>

namespace {

using MemoRef = CommentTabOrder::MemoRef;
using MemoSet = std::set<MemoRef, std::owner_less<MemoRef>>;
using OwnerRef = std::weak_ptr<Memoable>;

bool sameObject(const MemoRef& a, const MemoRef& b) {
    return !a.owner_before(b) && !b.owner_before(a);
}

MemoSet setOf(const CommentTabOrder::MemoList& list) {
    return MemoSet(list.begin(), list.end());
}

DataItemType exactKindOf(const Memo& memo) {
    return memo.TypedObject<DataItemType>::matchesExactType(DataItemType::AIImpuls)
               ? DataItemType::AIImpuls
               : DataItemType::Memo;
}

/// The memo's owner when both still exist.
std::shared_ptr<Memoable> commentTabOrderOwnerOf(const MemoRef& memo) {
    const std::shared_ptr<Memo> locked = memo.lock();
    return locked ? locked->getOwner().lock() : nullptr;
}

/// The first entry that still exists: an expired reference at the front must not leave the
/// live memos without a selection.
const MemoRef* firstLive(const CommentTabOrder::MemoList& list) {
    for (const MemoRef& memo : list)
        if (!memo.expired())
            return &memo;
    return nullptr;
}

} // namespace

bool CommentTabOrder::setMode(CommentSelectorMode value) {
    if (value == mode)
        return false;
    mode = value;
    order.clear();
    selected.reset();
    preferredKind = DataItemType::Memo;
    return true;
}

void CommentTabOrder::clear() {
    selected.reset();
    order.clear();
}

bool CommentTabOrder::sameMemos(const MemoList& current, const MemoList& offered) {
    if (current.size() != offered.size())
        return false;
    // Compared by object through the references themselves (expired ones included), without
    // locking or copying any: the offered references sorted by ownership, each current one
    // looked up in them.
    std::vector<const MemoRef*> sorted;
    sorted.reserve(offered.size());
    for (const MemoRef& memo : offered)
        sorted.push_back(&memo);
    const auto before = [](const MemoRef* a, const MemoRef* b) { return a->owner_before(*b); };
    std::sort(sorted.begin(), sorted.end(), before);
    return std::all_of(current.begin(), current.end(), [&](const MemoRef& memo) {
        const auto found = std::lower_bound(sorted.begin(), sorted.end(), &memo, before);
        return found != sorted.end() && sameObject(**found, memo);
    });
}

bool CommentTabOrder::offersTextImpulse(const MemoList& data) {
    std::shared_ptr<Memoable> first;
    for (const MemoRef& memo : data) {
        const std::shared_ptr<Memoable> owner = commentTabOrderOwnerOf(memo);
        if (!owner || (first && owner != first))
            return false;
        first = owner;
    }
    if (!first || !first->TypedObject<DataItemType>::matchesExactType(DataItemType::Text))
        return false;
    const auto* text = dynamic_cast<const Document*>(first.get());
    return text && text->allowsUserAIImpulseCreation() &&
           first->getMemos(TypeFilter<DataItemType>::exact(DataItemType::AIImpuls)).empty();
}

bool CommentTabOrder::update(const MemoList& data) {
    return mode == CommentSelectorMode::SINGLE_OWNER ? updateSingleOwner(data)
                                                     : updateMultiOwner(data);
}

bool CommentTabOrder::updateSingleOwner(const MemoList& data) {
    if (const std::shared_ptr<Memo> current = selected.lock())
        preferredKind = exactKindOf(*current);
    MemoRef candidate;
    bool hasCandidate = false;
    const std::shared_ptr<Memoable> shownOwner =
        order.empty() ? nullptr : commentTabOrderOwnerOf(order.front());
    if (shownOwner && !data.empty() && commentTabOrderOwnerOf(data.front()) == shownOwner) {
        // A memo of this owner that has no tab yet was just created: it is the one to show.
        const MemoSet shown = setOf(order);
        for (const MemoRef& memo : data)
            if (!shown.count(memo) && !memo.expired()) {
                candidate = memo;
                hasCandidate = true;
                break;
            }
    }
    order = data;
    if (hasCandidate)
        return select(candidate, false);
    for (const MemoRef& memo : order)
        if (const std::shared_ptr<Memo> locked = memo.lock())
            if (exactKindOf(*locked) == preferredKind)
                return select(memo, false);
    const MemoRef* first = firstLive(order);
    return first && select(*first, false);
}

bool CommentTabOrder::updateMultiOwner(const MemoList& data) {
    std::set<OwnerRef, std::owner_less<OwnerRef>> shownOwners;
    for (const MemoRef& memo : order)
        if (const std::shared_ptr<Memo> locked = memo.lock())
            shownOwners.insert(locked->getOwner());
    const MemoSet shown = setOf(order);
    // Memos of owners that just entered the view go to the front, in their order; a new memo
    // of an owner that already has tabs gets none.
    MemoList entering;
    for (const MemoRef& memo : data) {
        if (shown.count(memo))
            continue;
        const std::shared_ptr<Memo> locked = memo.lock();
        if (locked && shownOwners.count(locked->getOwner()))
            continue;
        entering.push_back(memo);
    }
    const MemoRef* firstEntering = firstLive(entering);
    const bool hasCandidate = firstEntering != nullptr;
    MemoRef candidate = hasCandidate ? *firstEntering : MemoRef();
    order.insert(order.begin(), entering.begin(), entering.end());

    // Memos that left the offer lose their tabs, whatever the lengths (an owner may have left
    // while another gained a memo). A removed selection passes to the memo after the last run
    // of removed memos that the order continues after, else to the last remaining memo.
    const MemoSet offered = setOf(data);
    MemoList kept;
    kept.reserve(order.size());
    bool selectionRemoved = false;
    bool inRemovedRun = false;
    bool hasReplacement = false;
    MemoRef replacement;
    for (const MemoRef& memo : order) {
        if (!offered.count(memo)) {
            selectionRemoved = selectionRemoved || sameObject(memo, selected);
            inRemovedRun = true;
            continue;
        }
        if (inRemovedRun) {
            replacement = memo;
            hasReplacement = true;
            inRemovedRun = false;
        }
        kept.push_back(memo);
    }
    order.swap(kept);
    if (!hasCandidate && selectionRemoved) {
        if (hasReplacement)
            candidate = replacement;
        else if (!order.empty())
            candidate = order.back();
        return select(candidate, false);
    }
    if (hasCandidate)
        return select(candidate, false);
    const MemoRef* first = firstLive(order);
    return first && select(*first, false);
}

bool CommentTabOrder::select(const MemoRef& memo, bool moveToFront) {
    if (memo.expired() || order.empty() || sameObject(memo, selected))
        return false;
    const auto isMemo = [&memo](const MemoRef& entry) { return sameObject(entry, memo); };
    if (std::none_of(order.begin(), order.end(), isMemo))
        return false;
    selected = memo;
    if (moveToFront) {
        order.erase(std::remove_if(order.begin(), order.end(), isMemo), order.end());
        order.insert(order.begin(), memo);
    }
    return true;
}
