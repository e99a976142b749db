#pragma once

#include "data/PassageRegistryState.h"

/// The registry's listing and ordering: the passages, codings, comments and meta-information
/// ranges of a document, a range, a code or a project, in registry order, and a passage put back
/// in order after its range or code changed. `PassageRegistry` hands these calls on; see there
/// for each contract.
///
/// Works on the registry's state it is given; the thread rules are the registry's.
class PassageListing {
public:
    using PassagePtr = std::shared_ptr<Passage>;
    using MetaInfoRangePredicate = PassageRegistry::MetaInfoRangePredicate;

    explicit PassageListing(passage_registry::State& state) : s_(state) {}

    std::vector<PassagePtr> getPassages(const Document* document);
    std::vector<PassagePtr> getPassages(const Document* document, const Range& range,
                                        const TypeFilter<PassageType>& filter);
    std::vector<PassagePtr> getPassages(const std::shared_ptr<Project>& project,
                                        const TypeFilter<PassageType>& filter);
    std::vector<std::shared_ptr<Coding>> getCodings(const Document* document);
    std::vector<std::shared_ptr<Coding>> getCodings(const Document* document, const Range& range);
    std::vector<std::shared_ptr<Coding>> getCodings(const Document* document, const Code* code);
    std::vector<std::shared_ptr<Coding>> getCodings(const Code* code);
    std::vector<std::shared_ptr<Comment>> getComments(const Document* document,
                                                      const TypeFilter<PassageType>& filter);
    std::vector<std::shared_ptr<Comment>> getComments(const Document* document, const Range& range);
    std::vector<std::shared_ptr<Comment>> getComments(const std::shared_ptr<Project>& project,
                                                      const TypeFilter<PassageType>& filter);
    std::vector<std::shared_ptr<MetaInfoRange>>
    getMetaInfoRanges(const Document* document, const MetaInfoRangePredicate& predicate);
    std::vector<std::shared_ptr<MetaInfoRange>>
    getMetaInfoRanges(const Document* document, const Range& range,
                      const MetaInfoRangePredicate& predicate);
    std::vector<std::shared_ptr<MetaInfoRange>>
    getMetaInfoRangesMeeting(const Document* document, int from, int to,
                             const MetaInfoRangePredicate& predicate);
    std::shared_ptr<MetaInfoRange>
    getFirstMetaInfoRangeFrom(const Document* document, int from,
                              const MetaInfoRangePredicate& predicate);
    void passageRangeChanged(const Passage& passage, const Range& before);
    void passageCodeChanged(const Passage& passage);

private:
    passage_registry::State& s_;
};
