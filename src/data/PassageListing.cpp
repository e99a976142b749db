/*
 * Reads passages out of the shared registry state, where a document's entry holds separate lists
 * for codings, comments and meta-information ranges. Most queries copy shared pointers out first,
 * then filter and cast the copies, so filters and predicates run without the lock. The codings are
 * also split by code; that split is built on demand and needs the write lock. After a passage's
 * range or code has changed, the two change methods put it back in its place, which the binary
 * searches over the lists rely on.
 */
#include "data/PassageListing.h"

#include "data/Comment.h"
#include "data/ConnectedCodingGroups.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageEvent.h"
#include "data/Project.h"

#include <algorithm>

using namespace passage_registry;

std::vector<PassagePtr> PassageListing::getPassages(const Document* document) {
    auto result = readEntry(s_, document, [&](const Entry* e) {
        std::vector<PassagePtr> all;
        if (e)
            for (const auto& l : e->lists)
                all.insert(all.end(), l.items.begin(), l.items.end());
        return all;
    });
    // Each list is in order by itself, but the lists were appended one after the other, so the
    // whole needs sorting. Being stable, the sort leaves ties in list order.
    std::stable_sort(result.begin(), result.end(), PassageRegistry::compare_pos_code);
    return result;
}

std::vector<PassagePtr> PassageListing::getPassages(const Document* document, const Range& range,
                                                    const TypeFilter<PassageType>& filter) {
    std::vector<PassagePtr> result;
    for (int kind = 0; kind < 3; ++kind)
        for (const auto& p : intersecting(s_, document, kind, range))
            if (filter.accepts(*p))
                result.push_back(p);
    std::stable_sort(result.begin(), result.end(), PassageRegistry::compare_pos_code);
    return result;
}

std::vector<PassagePtr> PassageListing::getPassages(const std::shared_ptr<Project>& project,
                                                    const TypeFilter<PassageType>& filter) {
    // The result is grouped by document and sorted within each one, not across the project.
    const std::vector<const Document*> documents = documentsOf(s_, project);
    std::vector<PassagePtr> result;
    for (const Document* d : documents)
        for (const auto& p : getPassages(d))
            if (filter.accepts(*p))
                result.push_back(p);
    return result;
}

std::vector<std::shared_ptr<Coding>> PassageListing::getCodings(const Document* document) {
    return castAll<Coding>(listOf(s_, document, CODINGS));
}

std::vector<std::shared_ptr<Coding>> PassageListing::getCodings(const Document* document,
                                                                const Range& range) {
    return castAll<Coding>(intersecting(s_, document, CODINGS, range));
}

std::vector<std::shared_ptr<Coding>> PassageListing::getCodings(const Document* document,
                                                                const Code* code) {
    std::vector<std::shared_ptr<Coding>> result;
    // A null code gives nothing here; the overload that takes only a code uses null to ask for
    // codings without a code.
    if (!code)
        return result;
    const int id = code->getId();
    // Must be called with the lock held: the vector belongs to the list's split by code, which
    // another thread may rebuild once the lock is released.
    const auto copy = [&](const std::vector<PassagePtr>* found) {
        if (found)
            result = castAll<Coding>(*found);
    };
    {
        std::shared_lock lock(s_.mutex);
        auto it = s_.entries.find(document);
        if (it == s_.entries.end())
            return result;
        List& list = it->second.lists[CODINGS];
        // codingsOf builds the split when it is missing, which is a write. Under the shared lock
        // it may therefore be called only when the split is ready.
        if (list.codingsReady()) {
            copy(list.codingsOf(id));
            return result;
        }
    }
    // The parts by code are (re)built under the write lock.
    std::unique_lock lock(s_.mutex);
    // The entry is looked up again because the mutex was free for a moment: a shared lock cannot
    // be upgraded, and another thread may have removed the entry or built the split meanwhile.
    auto it = s_.entries.find(document);
    if (it != s_.entries.end())
        copy(it->second.lists[CODINGS].codingsOf(id));
    return result;
}

std::vector<std::shared_ptr<Coding>> PassageListing::getCodings(const Code* code) {
    std::vector<const Document*> documents;
    {
        // Only the document keys are gathered under this lock. It has to be released before the
        // loop below, since getCodings locks the same mutex and a thread must not lock it twice.
        std::shared_lock lock(s_.mutex);
        for (const auto& [doc, entry] : s_.entries)
            documents.push_back(doc);
    }
    std::vector<std::shared_ptr<Coding>> result;
    for (const Document* d : documents)
        for (const auto& c : code ? getCodings(d, code) : getCodings(d))
            if (c->getCode().get() == code)
                result.push_back(c);
    return result;
}

std::vector<std::shared_ptr<Comment>>
PassageListing::getComments(const Document* document, const TypeFilter<PassageType>& filter) {
    std::vector<std::shared_ptr<Comment>> result;
    for (const auto& p : listOf(s_, document, COMMENTS))
        if (filter.accepts(*p))
            result.push_back(std::static_pointer_cast<Comment>(p));
    return result;
}

std::vector<std::shared_ptr<Comment>> PassageListing::getComments(const Document* document,
                                                                  const Range& range) {
    return castAll<Comment>(intersecting(s_, document, COMMENTS, range));
}

std::vector<std::shared_ptr<Comment>>
PassageListing::getComments(const std::shared_ptr<Project>& project,
                            const TypeFilter<PassageType>& filter) {
    const std::vector<const Document*> documents = documentsOf(s_, project);
    // Each document's comment list alone, already in passage order: the comments come out as
    // from the document's whole sorted passage list, without copying and sorting its codings.
    std::vector<std::shared_ptr<Comment>> result;
    for (const Document* d : documents)
        for (const auto& p : getComments(d, filter))
            result.push_back(p);
    return result;
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageListing::getMetaInfoRanges(const Document* document,
                                  const MetaInfoRangePredicate& predicate) {
    std::vector<std::shared_ptr<MetaInfoRange>> result;
    for (const auto& p : listOf(s_, document, METAS)) {
        auto m = std::static_pointer_cast<MetaInfoRange>(p);
        // An empty predicate accepts every range; calling it untested would throw.
        if (!predicate || predicate(*m))
            result.push_back(m);
    }
    return result;
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageListing::getMetaInfoRanges(const Document* document, const Range& range,
                                  const MetaInfoRangePredicate& predicate) {
    std::vector<std::shared_ptr<MetaInfoRange>> result;
    for (const auto& p : intersecting(s_, document, METAS, range)) {
        auto m = std::static_pointer_cast<MetaInfoRange>(p);
        if (!predicate || predicate(*m))
            result.push_back(m);
    }
    return result;
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageListing::getMetaInfoRangesMeeting(const Document* document, int from, int to,
                                         const MetaInfoRangePredicate& predicate) {
    // The candidates are copied under the lock, the predicate runs outside it.
    const auto candidates = readEntry(s_, document, [&](const Entry* e) {
        std::vector<PassagePtr> found;
        if (e)
            e->lists[METAS].window(from, to, [&](const PassagePtr& p) {
                // Both ends count, so touching is enough: for 10 to 20, the ranges 5-10 and 20-25
                // both qualify, while 21-25 does not.
                if (p->getStart() <= to && p->getEnd() >= from)
                    found.push_back(p);
            });
        return found;
    });
    std::vector<std::shared_ptr<MetaInfoRange>> result;
    for (const auto& p : candidates) {
        auto m = std::static_pointer_cast<MetaInfoRange>(p);
        if (!predicate || predicate(*m))
            result.push_back(std::move(m));
    }
    return result;
}

std::shared_ptr<MetaInfoRange>
PassageListing::getFirstMetaInfoRangeFrom(const Document* document, int from,
                                          const MetaInfoRangePredicate& predicate) {
    // The list is sorted by start: the walk ends at the first range that passes. The ranges
    // are copied a few at a time under the lock, the predicate runs outside it.
    constexpr std::ptrdiff_t BATCH = 16;
    // Each round searches the start position afresh and then skips what earlier rounds have seen,
    // as iterators do not stay valid once the lock is released. With 40 ranges from the start
    // position and none passing, the batches hold 16, 16 and 8.
    for (std::ptrdiff_t skip = 0;; skip += BATCH) {
        const auto batch = readEntry(s_, document, [&](const Entry* e) {
            std::vector<PassagePtr> found;
            if (!e)
                return found;
            const auto& items = e->lists[METAS].items;
            auto it =
                std::lower_bound(items.begin(), items.end(), from,
                                 [](const PassagePtr& p, int v) { return p->getStart() < v; });
            // The clamp keeps the iterator from running past the end when fewer ranges remain than
            // are to be skipped, also when the list shrank between two rounds.
            it += std::min(skip, items.end() - it);
            for (std::ptrdiff_t i = 0; i < BATCH && it != items.end(); ++i, ++it)
                found.push_back(*it);
            return found;
        });
        for (const auto& p : batch) {
            auto m = std::static_pointer_cast<MetaInfoRange>(p);
            if (!predicate || predicate(*m))
                return m;
        }
        // A short batch means the end was reached. If the count is an exact multiple of 16, one
        // more, empty batch ends the walk.
        if (static_cast<std::ptrdiff_t>(batch.size()) < BATCH)
            return nullptr;
    }
}

// Call it after the passage has received its new range; the old one is passed along because the
// list is still arranged by it. A passage that no list holds is left alone.
void PassageListing::passageRangeChanged(const Passage& passage, const Range& before) {
    std::unique_lock lock(s_.mutex);
    if (List* list = listHolding(s_, passage, kindOf(passage)))
        list->reposition(&passage, before);
}

// Call it after the new code is set. Reordering, dropping the split and recounting happen under
// one write lock, so no reader sees the new order with the old split.
void PassageListing::passageCodeChanged(const Passage& passage) {
    std::unique_lock lock(s_.mutex);
    List* list = listHolding(s_, passage, CODINGS);
    if (!list)
        return;
    // The range stayed: the coding moves, if at all, among the codings of the same range.
    list->reposition(&passage, passage.getRange());
    // It also moves to another part of the list's split by code, and is counted under its new
    // code.
    list->byCodeValid = false;
    list->recount(passage);
    listedChanged();
}

// Calls fn once per code that has codings in the document, with the code's id. The lock is held
// during the calls, so fn must not call registry methods that lock the same mutex, and it has to
// copy the vector if it needs it later.
void ConnectedCodingGroups::forEachCode(
    const Document* document,
    const std::function<void(int, const std::vector<std::shared_ptr<Passage>>&)>& fn) {
    State& s = state();
    const auto visit = [&](List& list) {
        if (list.items.empty())
            return;
        list.codingsOf(0); // the parts by code, built when missing
        for (const auto& [codeId, codings] : list.byCode)
            fn(codeId, codings);
    };
    {
        std::shared_lock lock(s.mutex);
        auto it = s.entries.find(document);
        if (it == s.entries.end())
            return;
        List& list = it->second.lists[CODINGS];
        // An empty list is handled here as well: visit returns at once, so there is no need to
        // take the write lock for it.
        if (list.codingsReady() || list.items.empty()) {
            visit(list);
            return;
        }
    }
    // The parts by code are (re)built under the write lock.
    std::unique_lock lock(s.mutex);
    auto it = s.entries.find(document);
    if (it != s.entries.end())
        visit(it->second.lists[CODINGS]);
}
