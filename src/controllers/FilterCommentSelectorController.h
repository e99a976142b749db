#pragma once

#include "data/DocumentRegistryObserver.h"
#include "utils/Component.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <set>

class CommentSelector;
class FilterDataInterface;
class Memoable;
struct CommentSelectorData;
struct CommentSelectorState;
struct FilterActionSlotData;

/// Decides which memos a view's comment selector offers: the plain memos and AI impulses of
/// the view filter's texts and groups (in the filter's order), then those of its codes (without
/// subcodes), again on every filter change and whenever a memo of one of those owners is
/// created or deleted in the active project. Owned by its view; every registration and
/// connection (the filter's among them) ends with it. Holds its filter and selector by plain
/// pointer: both belong to the same view and outlive it. GUI thread only.
class FilterCommentSelectorController : public DocumentRegistryObserver {
public:
    using SelectorReceiver = DataReceiver<CommentSelectorData, CommentSelectorState>;

    FilterCommentSelectorController();
    ~FilterCommentSelectorController() override;
    FilterCommentSelectorController(const FilterCommentSelectorController&) = delete;
    FilterCommentSelectorController& operator=(const FilterCommentSelectorController&) = delete;

    /// The selector's data-receiver face (null stays null).
    void setCommentSelector(CommentSelector* selector);
    /// The receiver directly (a selector or anything that takes its data).
    void setCommentSelector(SelectorReceiver* receiver) { selector = receiver; }
    /// Null and filters that raise no filter actions are ignored; otherwise the filter is kept
    /// and its FILTER_CHANGED offers the memos anew.
    void setFilter(FilterDataInterface* value);
    FilterDataInterface* getFilter() const { return filter; }

    SlotResult onFilterChange(FilterActionSlotData slotData);
    /// Collects the memo list from the filter and offers it to the selector.
    void updateCommentSelector();
    /// Offers anew when the document is a memo whose owner is in the filter.
    void updateIfDocumentHasOwnerInFilter(const Document* document);

    void afterCreateDocument(Document* document) override;
    /// The test runs here, while the memo is still listed: a memo of an owner in the filter,
    /// or one of the memos offered last (the deletion takes a memo from its owner before the
    /// registry announces it). The offer follows in `afterDeleteDocument`, once the memo has
    /// left its owner's list.
    void beforeDeleteDocument(Document* document) override;
    void afterDeleteDocument(const void* former) override;

private:
    bool hasOwnerInFilter(const Document* document) const;

    FilterDataInterface* filter = nullptr;
    SelectorReceiver* selector = nullptr;
    /// The memo of the filter's owners being deleted; compared by address only.
    const void* deletingMemo = nullptr;
    /// The addresses of the memos offered last, compared only.
    std::set<const void*> offeredMemos;
    ObserverRegistration registration;
    ScopedConnections connections;
};
