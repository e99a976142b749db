#include "data/Memoable.h"

#include "data/Memo.h"

#include <algorithm>
#include <iterator>

Memoable::~Memoable() = default;

int Memoable::indexOfMemo(const Memo* memo) const {
    int i = 0;
    for (const auto& m : memos_) {
        if (m.get() == memo)
            return i;
        ++i;
    }
    return -1;
}

void Memoable::addMemo(const std::shared_ptr<Memo>& memo) {
    if (memo && indexOfMemo(memo.get()) < 0)
        memos_.push_back(memo);
}

bool Memoable::hasMemo(const Document* document) const {
    return std::any_of(memos_.begin(), memos_.end(), [&](const auto& m) {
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
    std::vector<std::shared_ptr<Memo>> result;
    for (const auto& m : memos_)
        if (filter.accepts(*m))
            result.push_back(m);
    return result;
}

void Memoable::insertMemo(const std::shared_ptr<Memo>& memo, int index) {
    if (!memo)
        return;
    memos_.remove(memo);
    if (index >= 0 && index <= static_cast<int>(memos_.size()))
        memos_.insert(std::next(memos_.begin(), index), memo);
    else
        memos_.push_back(memo);
}

void Memoable::removeMemo(const std::shared_ptr<Memo>& memo) {
    memos_.remove(memo);
}
