/*
 * Helpers that read and adjust the registry's one shared state. The per-document reads go through
 * `readEntry`, which takes the lock itself, and they return copies that outlive it. `setRecent`
 * and `listHolding` take no lock, and a thread already holding the mutex must not call the reading
 * helpers, since `std::shared_mutex` is not recursive.
 */
#include "data/PassageRegistryState.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/MetaInfoRange.h"
#include "data/Project.h"

namespace passage_registry {

void listedChanged() {
    state().listedVersion.fetch_add(1, std::memory_order_relaxed);
}

void countCoding(const Code* code, int delta) {
    if (!code)
        return;
    auto& counts = state().codingCounts;
    // Keeps a count already there; a new code goes from 0 to 1, and a later -1 erases it again.
    const auto it = counts.try_emplace(code, 0).first;
    it->second += delta;
    // No entry for a count of zero: a later code at the same address starts from nothing.
    if (it->second <= 0)
        counts.erase(it);
}

int kindOf(const Passage& passage) {
    if (dynamic_cast<const Coding*>(&passage))
        return CODINGS;
    if (dynamic_cast<const Comment*>(&passage))
        return COMMENTS;
    if (dynamic_cast<const MetaInfoRange*>(&passage))
        return METAS;
    return -1;
}

std::vector<PassagePtr> listOf(State& s, const Document* document, int kind) {
    return readEntry(s, document, [&](const Entry* e) {
        return e ? std::vector<PassagePtr>(e->lists[kind].items.begin(), e->lists[kind].items.end())
                 : std::vector<PassagePtr>{};
    });
}

std::vector<PassagePtr> intersecting(State& s, const Document* document, int kind,
                                     const Range& range) {
    return readEntry(s, document, [&](const Entry* e) {
        std::vector<PassagePtr> result;
        if (!e)
            return result;
        // The window bounds starts only: with `maxLength` 10 and a range from 50 to 60 it also
        // visits a passage from 42 to 45, which the test drops.
        e->lists[kind].window(range.getStart(), range.getEnd(), [&](const PassagePtr& p) {
            if (p->getRange().intersects(range))
                result.push_back(p);
        });
        return result;
    });
}

std::vector<const Document*> documentsOf(State& s, const std::shared_ptr<Project>& project) {
    std::vector<const Document*> documents;
    // Shared is enough, as no list is read and so none needs sorting.
    std::shared_lock lock(s.mutex);
    for (const auto& [doc, entry] : s.entries)
        if (entry.document->getProject() == project)
            documents.push_back(doc);
    return documents;
}

void setRecent(State& s, int kind, const PassagePtr& passage) {
    // The casts are unchecked, so kind must be what `kindOf` gives; -1 would land in the last
    // branch.
    if (kind == CODINGS)
        s.recentCoding = std::static_pointer_cast<Coding>(passage);
    else if (kind == COMMENTS)
        s.recentComment = std::static_pointer_cast<Comment>(passage);
    else
        s.recentMetaInfoRange = std::static_pointer_cast<MetaInfoRange>(passage);
}

bool allowed(const Passage& passage) {
    return !passage.getDocument() || passage.getDocument()->isInfoOnUpdate();
}

List* listHolding(State& s, const Passage& passage, int kind) {
    if (!passage.getDocument() || kind < 0)
        return nullptr;
    auto it = s.entries.find(passage.getDocument().get());
    if (it == s.entries.end())
        return nullptr;
    List& list = it->second.lists[kind];
    // Asks the index, so the answer holds even while the list is unsorted.
    return list.contains(&passage) ? &list : nullptr;
}

} // namespace passage_registry
