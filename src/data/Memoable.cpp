/*
 * Keeps an owner's memos in a linked list for their order and a hash map from memo address to list
 * position for lookup. Each change to one has to be matched in the other: addMemo, insertMemo and
 * removeMemo update both, and copying rebuilds the map. The map may store list iterators because a
 * std::list iterator stays valid until its own element is erased.
 */
#include "data/Memoable.h"

#include "data/Memo.h"

#include <algorithm>
#include <iterator>

Memoable::Memoable(const Memoable& other) : TypedObject<DataItemType>(other), memos_(other.memos_) {
    // The other object's map holds iterators into the other object's list, so the map is built
    // anew from this list instead of being copied.
    indexMemos();
}

Memoable& Memoable::operator=(const Memoable& other) {
    // Self-assignment changes nothing, so the map need not be rebuilt.
    if (this != &other) {
        memos_ = other.memos_;
        indexMemos();
    }
    return *this;
}

Memoable::~Memoable() = default;

void Memoable::indexMemos() {
    places_.clear();
    for (auto it = memos_.begin(); it != memos_.end(); ++it)
        places_.try_emplace(it->get(), it);
}

int Memoable::indexOfMemo(const Memo* memo) const {
    // The pointer serves as a key only and is not dereferenced; an unknown or null one gives -1.
    const auto place = places_.find(memo);
    if (place == places_.end())
        return -1;
    // Walked from both ends at once, so that a memo near either end (the newest, just appended,
    // as when many comments are merged into one) costs no walk of the whole list.
    const MemoList::const_iterator target(place->second);
    // The target is known to be in this list, so the loop ends. With five memos and the target at
    // index 3, the first round tests 0 and 4, the second tests 1 and then 3, and returns 3.
    auto front = memos_.begin();
    auto back = memos_.end();
    int forward = 0;
    int backward = static_cast<int>(memos_.size());
    while (true) {
        if (front == target)
            return forward;
        --back;
        --backward;
        if (back == target)
            return backward;
        ++front;
        ++forward;
    }
}

void Memoable::addMemo(const std::shared_ptr<Memo>& memo) {
    // A memo stands in the list at most once, as the map has room for one position per memo.
    if (!memo || places_.count(memo.get()))
        return;
    memos_.push_back(memo);
    places_.emplace(memo.get(), std::prev(memos_.end()));
}

bool Memoable::hasMemo(const Document* document) const {
    return std::any_of(memos_.begin(), memos_.end(), [&](const auto& m) {
        // Compares addresses as Document pointers. The map is keyed by Memo pointers, so a plain
        // Document pointer can't be looked up there and the list is walked.
        return static_cast<const Document*>(m.get()) == document;
    });
}

bool Memoable::hasMemos(const TypeFilter<DataItemType>& filter) const {
    return std::any_of(memos_.begin(), memos_.end(),
                       [&](const auto& m) { return filter.accepts(*m); });
}

const TypeFilter<DataItemType>& Memoable::memosAndImpulses() {
    static const TypeFilter<DataItemType> all;
    return all;
}

std::vector<std::shared_ptr<Memo>> Memoable::getMemos() const {
    static const auto plain = TypeFilter<DataItemType>::exact(DataItemType::Memo);
    return getMemos(plain);
}

std::vector<std::shared_ptr<Memo>>
Memoable::getMemos(const TypeFilter<DataItemType>& filter) const {
    // The result is a separate vector sharing ownership of the memos, so a caller may change the
    // list while going through it.
    std::vector<std::shared_ptr<Memo>> result;
    for (const auto& m : memos_)
        if (filter.accepts(*m))
            result.push_back(m);
    return result;
}

void Memoable::insertMemo(const std::shared_ptr<Memo>& memo, int index) {
    if (!memo)
        return;
    // The qualified call skips any override of removeMemo. The index counts positions after this
    // removal: in A, B, C, inserting A at 2 first leaves B, C and then gives B, C, A.
    Memoable::removeMemo(memo);
    const auto at = index >= 0 && index <= static_cast<int>(memos_.size())
                        ? std::next(memos_.begin(), index)
                        : memos_.end();
    places_.emplace(memo.get(), memos_.insert(at, memo));
}

void Memoable::removeMemo(const std::shared_ptr<Memo>& memo) {
    if (!memo)
        return;
    const auto place = places_.find(memo.get());
    if (place == places_.end())
        return;
    // The list element goes first, because its iterator is read from the map entry erased next.
    memos_.erase(place->second);
    places_.erase(place);
}
