/*
 * Builds the memo list for a comment selector from the owners in a filter, and rebuilds it whole
 * on each trigger. Filter changes lead straight to updateCommentSelector, created documents only
 * after hasOwnerInFilter accepts them. A deletion takes two steps: beforeDeleteDocument tests the
 * document and keeps its address, and afterDeleteDocument rebuilds when that address comes back.
 * Setting the filter or the selector offers nothing by itself.
 */
#include "controllers/FilterCommentSelectorController.h"

#include "analysis/FilterData.h"
#include "analysis/FilterHubs.h"
#include "data/Code.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "editor/CommentSelector.h"

namespace {

const TypeFilter<DataItemType>& memoKinds() {
    static const TypeFilter<DataItemType> kinds =
        TypeFilter<DataItemType>::exact(DataItemType::Memo) ||
        TypeFilter<DataItemType>::exact(DataItemType::AIImpuls);
    return kinds;
}

/// Texts and groups own the memos a view's filter offers; AI dialogs among the left items do
/// not.
bool isLeftOwner(const Memoable& owner) {
    return owner.TypedObject<DataItemType>::matchesType(
        typeBits(DataItemType::Text, DataItemType::Group));
}

void appendMemos(const Memoable& owner, std::vector<std::weak_ptr<Memo>>& out) {
    for (const std::shared_ptr<Memo>& memo : owner.getMemos(memoKinds()))
        out.push_back(memo);
}

} // namespace

FilterCommentSelectorController::FilterCommentSelectorController() {
    registration = DocumentRegistry::enregisterObserver(this, true);
}

FilterCommentSelectorController::~FilterCommentSelectorController() = default;

void FilterCommentSelectorController::setCommentSelector(CommentSelector* value) {
    selector = value;
}

void FilterCommentSelectorController::setFilter(FilterDataInterface* value) {
    // Null stays null through the cast. A rejected value leaves the former filter and its
    // connection in place.
    auto* hub = dynamic_cast<FilterActionObserveable*>(value);
    if (!value || !hub)
        return;
    // Dropped first, since changes of the former filter would otherwise go on triggering offers.
    connections.clear();
    filter = value;
    connections += hub->connectFilterAction(FilterAction::FILTER_CHANGED,
                                            &FilterCommentSelectorController::onFilterChange, this);
}

SlotResult FilterCommentSelectorController::onFilterChange(FilterActionSlotData) {
    updateCommentSelector();
    return SlotResult::NEXT_SLOT;
}

void FilterCommentSelectorController::updateCommentSelector() {
    if (!filter || !selector)
        return;
    const FilterData filterData = filter->getFilterData();
    CommentSelectorData offer;
    // Owners that no longer exist lock to null and are skipped.
    for (const std::weak_ptr<Memoable>& ref : filterData.getTextAndGroups())
        if (const std::shared_ptr<Memoable> owner = ref.lock(); owner && isLeftOwner(*owner))
            appendMemos(*owner, offer.memos);
    for (const std::weak_ptr<Code>& ref : filterData.getCodes(false))
        if (const std::shared_ptr<Code> code = ref.lock())
            appendMemos(*code, offer.memos);
    // The addresses must be collected before the list is moved into the selector below.
    offeredMemos.clear();
    for (const std::weak_ptr<Memo>& memo : offer.memos)
        offeredMemos.insert(memo.lock().get());
    selector->setData(std::move(offer));
}

// Must accept the same owners as updateCommentSelector collects from; an owner missing here would
// leave the offer stale after a memo is created.
bool FilterCommentSelectorController::hasOwnerInFilter(const Document* document) const {
    if (!filter || !selector || !document ||
        !document->TypedObject<DataItemType>::matchesType(typeBits(DataItemType::Memo)))
        return false;
    const auto* memo = dynamic_cast<const Memo*>(document);
    const std::shared_ptr<Memoable> owner = memo ? memo->getOwner().lock() : nullptr;
    if (!owner)
        return false;
    const FilterData filterData = filter->getFilterData();
    for (const std::weak_ptr<Memoable>& ref : filterData.getTextAndGroups())
        if (ref.lock() == owner && isLeftOwner(*owner))
            return true;
    // The code is compared through its Memoable base, the type in which the memo returns its
    // owner.
    for (const std::weak_ptr<Code>& ref : filterData.getCodes(false))
        if (const std::shared_ptr<Code> code = ref.lock();
            code && static_cast<const Memoable*>(code.get()) == owner.get())
            return true;
    return false;
}

void FilterCommentSelectorController::updateIfDocumentHasOwnerInFilter(const Document* document) {
    if (hasOwnerInFilter(document))
        updateCommentSelector();
}

void FilterCommentSelectorController::afterCreateDocument(Document* document) {
    updateIfDocumentHasOwnerInFilter(document);
}

void FilterCommentSelectorController::beforeDeleteDocument(Document* document) {
    const bool offered = filter && selector && document && offeredMemos.count(document) > 0;
    // Both tests together form the condition. A document that passes neither resets the field to
    // null, so no address from an earlier deletion lingers.
    deletingMemo = offered || hasOwnerInFilter(document) ? document : nullptr;
}

void FilterCommentSelectorController::afterDeleteDocument(const void* former) {
    // The null test matters because deletingMemo is null between deletions and would equal a null
    // argument.
    if (!former || former != deletingMemo)
        return;
    // Cleared at once, as a later document may be given the same address.
    deletingMemo = nullptr;
    updateCommentSelector();
}
