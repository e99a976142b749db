/*
 * Answers position queries on meta information ranges by forwarding them to a PassageListing. Each
 * call makes a temporary listing over the passage registry's state, so nothing is kept between
 * calls.
 */
#include "data/MetaInfoRangeQueries.h"

#include "data/PassageListing.h"

std::vector<std::shared_ptr<MetaInfoRange>>
MetaInfoRangeQueries::getMeeting(const Document* document, int from, int to,
                                 const MetaInfoRangePredicate& predicate) {
    return PassageListing(passage_registry::state())
        .getMetaInfoRangesMeeting(document, from, to, predicate);
}

std::shared_ptr<MetaInfoRange>
MetaInfoRangeQueries::getFirstFrom(const Document* document, int from,
                                   const MetaInfoRangePredicate& predicate) {
    return PassageListing(passage_registry::state())
        .getFirstMetaInfoRangeFrom(document, from, predicate);
}
