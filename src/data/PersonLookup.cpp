/*
 * Reads a document's person ranges once, sorts a copy by start and tests it for overlap; that
 * result decides whether each later query uses binary search or a scan.
 */
#include "data/PersonLookup.h"

#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"

#include <algorithm>

PersonLookup::PersonLookup(const Document* document)
    : ranges_(PassageRegistry::getMetaInfoRanges(document, PassageRegistry::isPersonRange)) {
    sorted_ = ranges_;
    std::stable_sort(sorted_.begin(), sorted_.end(),
                     [](const auto& a, const auto& b) { return a->getStart() < b->getStart(); });
    // Ranges that only touch stay disjoint: 0–5 and 5–9 pass since 5 > 5 is false, while 0–6 and
    // 5–9 force the scan.
    for (std::size_t i = 1; i < sorted_.size() && disjoint_; ++i)
        if (sorted_[i - 1]->getLength() > 0 && sorted_[i - 1]->getEnd() > sorted_[i]->getStart())
            disjoint_ = false;
}

PersonLookup::~PersonLookup() = default;

std::shared_ptr<Person> PersonLookup::at(int pos) const {
    const MetaInfoRange* found = nullptr;
    if (disjoint_) {
        // Finds the first range starting after the position, so the candidate lies before it: with
        // starts 0, 5, 9 and position 7, the range at 5 is tested.
        auto it = std::upper_bound(sorted_.begin(), sorted_.end(), pos,
                                   [](int p, const auto& r) { return p < r->getStart(); });
        // Empty ranges hold nothing; step back over them to the range that may.
        while (it != sorted_.begin()) {
            --it;
            if ((*it)->getLength() > 0) {
                if ((*it)->inRange(pos))
                    found = it->get();
                // Without overlap, earlier ranges end before this one starts.
                break;
            }
        }
    } else {
        for (const auto& r : ranges_)
            if (r->inRange(pos)) {
                found = r.get();
                break;
            }
    }
    if (!found)
        return nullptr;
    auto info = std::dynamic_pointer_cast<PersonMetaInfo>(found->getMetaInfo());
    return info ? info->getPerson() : nullptr;
}
