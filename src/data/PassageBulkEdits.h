#pragma once

#include "data/PassageRegistryState.h"

/// The registry's edits of many passages at once: inserting and removing lists of passages,
/// removing every passage of a document or project, and moving the passages behind a position.
/// `PassageRegistry` hands these calls on; see there for each contract and notice.
///
/// Works on the registry's state it is given; the thread rules are the registry's.
class PassageBulkEdits {
public:
    using PassagePtr = std::shared_ptr<Passage>;
    using MetaInfoRangePredicate = PassageRegistry::MetaInfoRangePredicate;

    explicit PassageBulkEdits(passage_registry::State& state) : s_(state) {}

    void bulkInsert(const std::vector<std::shared_ptr<Coding>>& codings);
    void bulkInsert(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges);
    void bulkRemove(const std::vector<PassagePtr>& passages);
    void bulkRemove(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges);
    void removeAll(const Document* document);
    void removeAll(const std::shared_ptr<Project>& project);
    std::size_t movePassages(const std::shared_ptr<Document>& document, int from, int offset,
                             const std::function<void()>& beforeShift,
                             const std::function<void()>& afterShift);

private:
    passage_registry::State& s_;
};
