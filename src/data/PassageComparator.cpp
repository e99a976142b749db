/*
 * Orders two passages by a chain of tests in which each key counts only when all earlier ones tie:
 * start, length, kind, and for two codings the coordinates of their codes. kindRank turns the type
 * flags into a number, so kinds compare as integers.
 */
#include "data/PassageComparator.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/Passage.h"

#include <algorithm>
#include <vector>

namespace {

/// The rank of a passage's kind: the first kind its type flags match.
int kindRank(const Passage& passage) {
    if (passage.matchesType(typeBits(PassageType::DocRange)))
        return 0;
    if (passage.matchesType(typeBits(PassageType::Comment)))
        return 1;
    if (passage.matchesType(typeBits(PassageType::Coding)))
        return 2;
    if (passage.matchesType(typeBits(PassageType::StyledPassage)))
        return 3;
    if (passage.matchesType(typeBits(PassageType::MetaInfoRange)))
        return 4;
    return 5;
}

} // namespace

bool PassageComparator::operator()(const std::shared_ptr<Passage>& a,
                                   const std::shared_ptr<Passage>& b) const {
    // A null a is never smaller, even against another null, and a passage never precedes itself,
    // as a strict ordering demands.
    if (!a || a == b)
        return false;
    if (!b)
        return true;
    if (a->getStart() != b->getStart())
        return a->getStart() < b->getStart();
    // The comparison is reversed on purpose: at the same start, length 20 goes before length 5.
    if (a->getLength() != b->getLength())
        return a->getLength() > b->getLength();
    const int rankA = kindRank(*a);
    const int rankB = kindRank(*b);
    if (rankA != rankB)
        return rankA < rankB;
    // Rank 2 is codings, the one kind with a further key.
    if (rankA != 2)
        return false;
    const auto* codingA = dynamic_cast<const Coding*>(a.get());
    const auto* codingB = dynamic_cast<const Coding*>(b.get());
    if (!codingA || !codingB || !codingA->getCode() || !codingB->getCode())
        return false;
    const std::vector<int> pathA = codingA->getCode()->getCoordinate();
    // Paths {1,2}, {1,2,1} and {1,3} sort in that order.
    const std::vector<int> pathB = codingB->getCode()->getCoordinate();
    // Element by element; a prefix (the ancestor) comes first.
    return std::lexicographical_compare(pathA.begin(), pathA.end(), pathB.begin(), pathB.end());
}
