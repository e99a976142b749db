#pragma once

#include "data/DataItemType.h"

#include <memory>
#include <vector>

class Memo;

/// How a comment selector orders its tabs: one owner's memos replacing each other (the text
/// view) or the memos of several owners kept in place while owners come and go.
enum class CommentSelectorMode : int { SINGLE_OWNER = 0, MULTI_OWNER = 1 };

/// The window-free rules of a comment selector's tabs: the tab order built from the offered
/// memos, the selected memo and the kind of memo preferred after new data. Memos are held
/// weakly and compared by object; expired entries keep their place until the next offer
/// removes them. The owner raises its events from the results: `update` and `select` return
/// whether the selected memo changed. GUI thread only (no locking).
class CommentTabOrder {
public:
    using MemoRef = std::weak_ptr<Memo>;
    using MemoList = std::vector<MemoRef>;

    CommentSelectorMode getMode() const { return mode; }
    /// Another mode empties the tab order, forgets the selection and prefers plain memos
    /// again; returns false (and changes nothing) for the current mode.
    bool setMode(CommentSelectorMode value);

    const MemoList& getOrder() const { return order; }
    const MemoRef& getSelection() const { return selected; }
    /// The exact kind of the memo selected last: `DataItemType::Memo` or `AIImpuls`.
    DataItemType getPreferredKind() const { return preferredKind; }

    /// Takes a non-empty offer by the mode's rules and selects from it; returns whether the
    /// selected memo changed. An empty offer is the owner's business (it clears).
    bool update(const MemoList& data);
    /// Selects a live memo of the tab order other than the selected one, moving every entry of
    /// it to the front when asked; false and no change otherwise.
    bool select(const MemoRef& memo, bool moveToFront);
    /// Forgets the selection and empties the order (the preferred kind stays).
    void clear();

    /// Whether the offers hold the same memo objects: as many entries, and every memo of the
    /// current offer also in the new one (the order does not count). One pass over a set.
    static bool sameMemos(const MemoList& current, const MemoList& offered);
    /// Whether the offer allows a new text impulse: every memo belongs to one and the same
    /// owner, that owner is exactly a text that allows impulses made by the user, and it has
    /// no AI impulse yet.
    static bool offersTextImpulse(const MemoList& data);

private:
    bool updateSingleOwner(const MemoList& data);
    bool updateMultiOwner(const MemoList& data);

    CommentSelectorMode mode = CommentSelectorMode::MULTI_OWNER;
    MemoList order;
    MemoRef selected;
    DataItemType preferredKind = DataItemType::Memo;
};
