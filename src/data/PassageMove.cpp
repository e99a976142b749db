/*
 * Gathers the moved passages on the first call and keeps the list, so later calls return the same
 * passages even across the shift.
 */
#include "data/PassageMove.h"

#include "data/Coding.h"
#include "data/Comment.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"

const std::vector<std::shared_ptr<Passage>>& PassageMove::getPassages() const {
    if (passages_)
        return *passages_;
    passages_.emplace();
    auto& passages = *passages_;
    // With from 10 and offset -4 a passage once at 12 now starts at 8 and would fail the start
    // test, so the record decides.
    if (done_) {
        passages.reserve(moved_.size());
        for (const Passage* moved : moved_)
            if (auto passage = PassageRegistry::getPassage(moved))
                passages.push_back(std::move(passage));
        return passages;
    }
    const auto collect = [&](const auto& list) {
        for (const auto& p : list)
            if (p->getStart() >= from_)
                passages.push_back(p);
    };
    collect(PassageRegistry::getCodings(document_.get()));
    collect(PassageRegistry::getComments(document_.get()));
    collect(PassageRegistry::getMetaInfoRanges(document_.get()));
    return passages;
}
