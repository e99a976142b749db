#pragma once

#include "data/PassageRegistryState.h"

/// The registry's counts: codings per code (with or without the codes below), comments of a
/// project, and the version of what is listed. `PassageRegistry` hands these calls on.
///
/// Works on the registry's state it is given; the thread rules are the registry's.
class PassageCounts {
public:
    using PassagePtr = std::shared_ptr<Passage>;
    using MetaInfoRangePredicate = PassageRegistry::MetaInfoRangePredicate;

    explicit PassageCounts(passage_registry::State& state) : s_(state) {}

    int getCodingCount(const Code* code);
    int getCommentCount(const std::shared_ptr<Project>& project,
                        const TypeFilter<PassageType>& filter);
    std::uint64_t getListedVersion();
    std::unordered_map<const Code*, int> getCodingCounts();
    int getChildCodingCount(const Code* code);

private:
    passage_registry::State& s_;
};
