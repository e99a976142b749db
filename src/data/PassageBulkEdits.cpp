/*
 * Changes many registered passages in one go, working directly on the registry's shared lists.
 * Removals and moves follow one pattern: notify observers, take the exclusive lock for the list
 * change alone, release it, then notify again. Inserting sends no notices. Passages are grouped or
 * visited per document and kind, so each list is handled once instead of once per passage when
 * removing or moving.
 */
#include "data/PassageBulkEdits.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageMove.h"
#include "data/Project.h"

using namespace passage_registry;

namespace {

/// Lists the passages of the kind under one lock, without notices; the last listed becomes the
/// recent one of the kind.
template <class T>
void insertAllInto(State& s, const std::vector<std::shared_ptr<T>>& passages, int kind) {
    std::unique_lock lock(s.mutex);
    Entry* entry = nullptr;
    const Document* document = nullptr;
    PassagePtr recent;
    for (const auto& passage : passages) {
        if (!passage || !passage->getDocument())
            continue;
        // The entry is looked up again when the document differs from the previous passage's, so
        // input grouped by document needs one look-up per group.
        if (!entry || passage->getDocument().get() != document) {
            document = passage->getDocument().get();
            entry = &s.entries[document];
            entry->document = passage->getDocument();
        }
        List& list = entry->lists[kind];
        // Passages already listed, including repeats within the input, are skipped and do not
        // become the recent one.
        if (list.contains(passage.get()))
            continue;
        list.append(passage);
        recent = passage;
    }
    if (!recent)
        return;
    setRecent(s, kind, recent);
}

/// What `remove` does for each passage, with one pass over each list instead of one search and
/// shift per passage: the notices before, the removal, the notices after, each in the given
/// order.
template <class T> void removeAllOf(State& s, const std::vector<std::shared_ptr<T>>& passages) {
    // What the notices need, fixed before anything is removed. The shared pointer keeps the
    // passage alive until its after notice has been sent, and both notices go by the same project
    // and tell flag.
    struct Gone {
        PassagePtr passage;
        std::shared_ptr<Project> project;
        int kind;
        bool tell;
    };
    std::vector<Gone> gone;
    gone.reserve(passages.size());
    // A passage given twice is taken once, so it gets one pair of notices.
    std::unordered_set<const Passage*> seen;
    for (const auto& p : passages) {
        if (!p || !PassageRegistry::isPassageRegisteredAndRelevant(p.get()) ||
            !seen.insert(p.get()).second)
            continue;
        gone.push_back({p, p->getProject(), kindOf(*p), allowed(*p)});
    }
    if (gone.empty())
        return;
    for (const Gone& g : gone)
        if (g.tell)
            s.observers.notify(g.project.get(), [&](PassageRegistryObserver& o) {
                o.beforeDeletePassage(g.passage.get());
            });
    {
        // Groups the passages by document and kind: three codings and two meta ranges of one
        // document make two sets, hence two passes over lists.
        std::map<std::pair<const Document*, int>, std::unordered_set<const Passage*>> byList;
        for (const Gone& g : gone)
            byList[{g.passage->getDocument().get(), g.kind}].insert(g.passage.get());
        // Held for the list changes alone. Observers run outside it, since one that calls back
        // into the registry would otherwise block on this mutex.
        std::unique_lock lock(s.mutex);
        for (const auto& [where, members] : byList) {
            auto it = s.entries.find(where.first);
            // The entry can be gone by now, for example when an observer removed the document's
            // passages during the before notice.
            if (it == s.entries.end())
                continue;
            it->second.lists[where.second].eraseAll(members);
            if (it->second.empty())
                s.entries.erase(it);
        }
    }
    for (const Gone& g : gone) {
        // Passed as a bare address that identifies the removed passage.
        const void* former = g.passage.get();
        if (g.tell)
            s.observers.notify(g.project.get(),
                               [&](PassageRegistryObserver& o) { o.afterDeletePassage(former); });
    }
}

} // namespace

void PassageBulkEdits::bulkInsert(const std::vector<std::shared_ptr<Coding>>& codings) {
    insertAllInto(s_, codings, CODINGS);
}

void PassageBulkEdits::bulkInsert(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges) {
    insertAllInto(s_, ranges, METAS);
}

void PassageBulkEdits::bulkRemove(const std::vector<PassagePtr>& passages) {
    removeAllOf(s_, passages);
}

void PassageBulkEdits::bulkRemove(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges) {
    removeAllOf(s_, ranges);
}

// Works from a copy of the document's passages, so both rounds of notices cover the same passages
// although the entry is erased in between. Whether to notify, and for which project, is taken from
// the first passage, as all share the document.
void PassageBulkEdits::removeAll(const Document* document) {
    const auto passages = PassageRegistry::getPassages(document);
    if (passages.empty())
        return;
    // The notices of each passage, but one clearing of the lists (not a shift per passage).
    const bool tell = allowed(*passages.front());
    auto project = passages.front()->getProject();
    if (tell)
        for (const auto& p : passages)
            s_.observers.notify(
                project.get(), [&](PassageRegistryObserver& o) { o.beforeDeletePassage(p.get()); });
    {
        std::unique_lock lock(s_.mutex);
        const auto it = s_.entries.find(document);
        if (it != s_.entries.end()) {
            // Has to precede the erase, which destroys the list along with the entry.
            it->second.lists[CODINGS].uncountAll();
            s_.entries.erase(it);
            listedChanged();
        }
    }
    if (tell)
        for (const auto& p : passages) {
            const void* former = p.get();
            s_.observers.notify(project.get(),
                                [&](PassageRegistryObserver& o) { o.afterDeletePassage(former); });
        }
}

void PassageBulkEdits::removeAll(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    // Documents are collected under the shared lock and removed after its release: removing one
    // takes the exclusive lock and erases from the very map being walked here.
    std::vector<const Document*> documents;
    {
        std::shared_lock lock(s_.mutex);
        for (const auto& [document, entry] : s_.entries)
            if (entry.document && entry.document->getProject() == project)
                documents.push_back(document);
    }
    for (const Document* document : documents)
        removeAll(document);
}

std::size_t PassageBulkEdits::movePassages(const std::shared_ptr<Document>& document, int from,
                                           int offset, const std::function<void()>& beforeShift,
                                           const std::function<void()>& afterShift) {
    // The callbacks still run when there is nothing to shift, so callers can put their own work in
    // them unconditionally.
    if (!document || offset == 0) {
        if (beforeShift)
            beforeShift();
        if (afterShift)
            afterShift();
        return 0;
    }
    // Observers hear of the move as a whole, once before and once after; without observers
    // nothing is sent.
    const bool tell = document->isInfoOnUpdate() && !s_.observers.empty();
    PassageMove move(document, from, offset);
    // The record of what moved reuses the state's buffer (a nested move makes its own).
    move.moved_.swap(s_.movedBuffer);
    // The buffer comes back from the previous move still filled; clearing drops those old pointers
    // but keeps the capacity.
    move.moved_.clear();
    const auto project = document->getProject();
    if (tell)
        s_.observers.notify(project.get(),
                            [&](PassageRegistryObserver& o) { o.beforeMovePassages(move); });
    if (beforeShift)
        beforeShift();
    std::size_t moved = 0;
    {
        std::unique_lock lock(s_.mutex);
        auto it = s_.entries.find(document.get());
        if (it != s_.entries.end()) {
            // One time for the whole move, so all shifted passages carry the same modification
            // time.
            const auto when = LifeCycle::now();
            for (List& list : it->second.lists) {
                // Everything from here to the list's end is shifted. With starts 10 and 20, from
                // 15 and offset −12, the second lands at 8, before the first, and the list is
                // marked dirty.
                const auto first = list.firstFrom(from);
                for (auto p = first; p != list.items.end(); ++p) {
                    (*p)->shift(offset, when);
                    if (tell)
                        move.moved_.push_back(p->get());
                }
                // Counted from the iterators, so the result is right even when no observers are
                // told and nothing is recorded.
                moved += static_cast<std::size_t>(list.items.end() - first);
                // The passages moved keep their order among each other: only the boundary to
                // those that stay can break it.
                if (first != list.items.begin() && first != list.items.end() &&
                    PassageRegistry::compare_pos_code(*first, *(first - 1)))
                    list.dirty = true;
            }
        }
    }
    // Set before the after notice, so observers receive the move as completed.
    move.done_ = true;
    if (afterShift)
        afterShift();
    if (tell)
        s_.observers.notify(project.get(),
                            [&](PassageRegistryObserver& o) { o.afterMovePassages(move); });
    // Gives the buffer back for the next move. The move object ends with this call, so observers
    // must not keep a reference to it.
    move.moved_.swap(s_.movedBuffer);
    return moved;
}
