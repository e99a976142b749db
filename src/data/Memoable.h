#pragma once

#include "data/DataItemType.h"
#include "data/TypedObject.h"
#include "utils/kastr.h"

#include <list>
#include <memory>
#include <unordered_map>
#include <vector>

class Document;
class Memo;

/// Mixin of the items that own memos (codes, groups, persons, texts, comments, AI dialogs). The
/// owner holds its memos and AI impulses in one ordered list; a memo refers to its owner weakly.
/// Changing the list sends nothing; the commands send the notices.
class Memoable : public virtual TypedObject<DataItemType> {
public:
    Memoable() = default;
    Memoable(const Memoable& other);
    Memoable& operator=(const Memoable& other);
    ~Memoable() override;

    /// The owner's name (a code's, group's, person's or dialog's) or a text's title.
    virtual kastr getName() const = 0;
    kastr getTitle() const { return getName(); }

    /// The memo's index in the list, −1 when absent.
    int indexOfMemo(const Memo* memo) const;
    /// Appends the memo unless the owner has it already.
    void addMemo(const std::shared_ptr<Memo>& memo);
    bool hasMemo(const Document* document) const;
    /// The default filter passes memos and AI impulses alike.
    bool hasMemos(const TypeFilter<DataItemType>& filter = {}) const;
    /// The plain memos only (exact type `Memo`): no AI impulses.
    std::vector<std::shared_ptr<Memo>> getMemos() const;
    /// The memos the filter passes, in list order; `memosAndImpulses()` (a default-constructed
    /// filter) passes memos and AI impulses alike.
    std::vector<std::shared_ptr<Memo>> getMemos(const TypeFilter<DataItemType>& filter) const;
    /// The filter that passes every memo kind, AI impulses included.
    static const TypeFilter<DataItemType>& memosAndImpulses();
    int getMemoCount() const { return static_cast<int>(memos_.size()); }

    /// Takes the memo out of the list when present, then inserts it at the index when
    /// 0 <= index <= count, else appends. A null memo is ignored.
    virtual void insertMemo(const std::shared_ptr<Memo>& memo, int index);
    virtual void removeMemo(const std::shared_ptr<Memo>& memo);

private:
    using MemoList = std::list<std::shared_ptr<Memo>>;
    /// Each memo's place in the list: whether the owner has a memo, and its removal, cost no
    /// walk over the list (an owner read from a file may hold a hundred thousand).
    void indexMemos();

    MemoList memos_;
    std::unordered_map<const Memo*, MemoList::iterator> places_;
};
