/*
 * Answers count queries from the shared registry state. Codings are read from a kept map under a
 * shared lock, while comments are counted by listing them.
 */
#include "data/PassageCounts.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageEvent.h"
#include "data/Project.h"

using namespace passage_registry;

int PassageCounts::getCodingCount(const Code* code) {
    std::shared_lock lock(s_.mutex);
    const auto it = s_.codingCounts.find(code);
    // Uses find because operator[] would insert, which a shared lock does not permit.
    return it == s_.codingCounts.end() ? 0 : it->second;
}

int PassageCounts::getCommentCount(const std::shared_ptr<Project>& project,
                                   const TypeFilter<PassageType>& filter) {
    return static_cast<int>(PassageRegistry::getComments(project, filter).size());
}

std::uint64_t PassageCounts::getListedVersion() {
    // An atomic read without the mutex; relaxed order promises nothing about other data.
    return s_.listedVersion.load(std::memory_order_relaxed);
}

std::unordered_map<const Code*, int> PassageCounts::getCodingCounts() {
    std::shared_lock lock(s_.mutex);
    return s_.codingCounts;
}

int PassageCounts::getChildCodingCount(const Code* code) {
    if (!code)
        return 0;
    int count = 0;
    for (const auto& d : code->getDescendants())
        count += getCodingCount(d.get());
    return count;
}
