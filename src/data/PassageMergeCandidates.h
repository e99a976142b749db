#pragma once

#include "data/PassageRegistryState.h"

/// The registry's search for merge partners of a coding, a comment or a meta-information range
/// among the passages of its document. `PassageRegistry` hands these calls on.
///
/// Works on the registry's state it is given; the thread rules are the registry's.
class PassageMergeCandidates {
public:
    using PassagePtr = std::shared_ptr<Passage>;
    using MetaInfoRangePredicate = PassageRegistry::MetaInfoRangePredicate;

    explicit PassageMergeCandidates(passage_registry::State& state) : s_(state) {}

    std::vector<std::shared_ptr<Coding>> findMergeCandidates(const Coding& coding);
    std::vector<std::shared_ptr<Coding>> findMergeCandidates(const Coding& coding, const Range& r);
    std::vector<std::shared_ptr<Coding>> findMergeCandidates(const Coding& coding, const Range& r,
                                                             const Code* code);
    std::vector<std::shared_ptr<Comment>> findMergeCandidates(const Comment& comment);
    std::vector<std::shared_ptr<Comment>> findMergeCandidates(const Comment& comment,
                                                              const Range& r);
    std::vector<std::shared_ptr<MetaInfoRange>> findMergeCandidates(const MetaInfoRange& range);
    std::vector<std::shared_ptr<MetaInfoRange>>
    findMergeCandidates(const MetaInfoRange& range, const Range& r, MergeIntent intent);

private:
    passage_registry::State& s_;
};
