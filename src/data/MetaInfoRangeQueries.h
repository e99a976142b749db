#pragma once

#include "data/PassageRegistry.h"

#include <memory>
#include <vector>

class Document;
class MetaInfoRange;

/// Queries of a document's meta information ranges (speaker turns among them) near a position:
/// they read only the ranges that can reach the position, so their cost does not grow with the
/// length of the text around it. Same thread rules as `PassageRegistry`.
class MetaInfoRangeQueries {
public:
    using MetaInfoRangePredicate = PassageRegistry::MetaInfoRangePredicate;

    /// The ranges that meet the positions from..to (touching counts: start <= to and
    /// end >= from) and pass the predicate, in the registry's list order.
    static std::vector<std::shared_ptr<MetaInfoRange>>
    getMeeting(const Document* document, int from, int to,
               const MetaInfoRangePredicate& predicate = {});
    /// The first range in list order that starts at or after the position and passes the
    /// predicate (the one with the smallest start); null when none.
    static std::shared_ptr<MetaInfoRange>
    getFirstFrom(const Document* document, int from, const MetaInfoRangePredicate& predicate = {});
};
