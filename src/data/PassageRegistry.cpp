/*
 * Keeps the process-wide passage state behind static functions. Single inserts and removals, the
 * lookup by address and the notices are done here; list queries, most counts, merge searches and
 * bulk edits go to short-lived helpers built over the same state. A passage is filed under its
 * document's address and then under its kind, so both must be known before a list can be touched.
 * The code here locks the mutex exclusively to change lists or recent passages and shared to read
 * them, and sends notices only after releasing it. Creating a passage does not list it; inserting
 * does.
 */
#include "data/PassageRegistry.h"

#include "data/Comment.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageBulkEdits.h"
#include "data/PassageCounts.h"
#include "data/PassageEvent.h"
#include "data/PassageListing.h"
#include "data/PassageMergeCandidates.h"
#include "data/PassageRegistryState.h"
#include "data/Project.h"

using namespace passage_registry;

namespace passage_registry {

// Created on first use and never deleted, so it can still be reached by code that runs while the
// program's static objects are being destroyed.
State& state() {
    static State* s = new State;
    return *s;
}

} // namespace passage_registry

namespace {

// Shared by the insert overloads. The kind picks one of the entry's lists and must be a valid
// index, as it is not checked here. A passage without a document is dropped, because the
// document's address is the key.
void insertInto(const PassagePtr& passage, int kind, bool notify) {
    if (!passage || !passage->getDocument())
        return;
    State& s = state();
    {
        std::unique_lock lock(s.mutex);
        // The subscript creates the entry with the document's first passage; remove takes it out
        // again with the last one.
        Entry& e = s.entries[passage->getDocument().get()];
        e.document = passage->getDocument();
        // Leaves the whole function: a repeated insert neither changes the recent passage nor
        // sends a notice.
        if (e.lists[kind].contains(passage.get()))
            return;
        e.lists[kind].add(passage);
        setRecent(s, kind, passage);
    }
    // This runs after the lock is released, since observers may call getters that take the same
    // mutex and would otherwise block on it.
    if (notify)
        PassageRegistry::afterInsertNotification(passage);
}

} // namespace

// The coding is built before the lock is taken, so its constructor runs without the mutex. The
// state holds the recent one weakly: if the caller drops an unlisted result, the recent coding is
// gone too.
std::shared_ptr<Coding> PassageRegistry::create(const std::shared_ptr<Document>& document,
                                                const Range& range,
                                                const std::shared_ptr<Code>& code) {
    auto coding = std::make_shared<Coding>(document, range, code);
    std::unique_lock lock(state().mutex);
    state().recentCoding = coding;
    return coding;
}

std::shared_ptr<Comment> PassageRegistry::create(const std::shared_ptr<Document>& document,
                                                 const Range& range) {
    auto comment = std::make_shared<Comment>(document, range);
    std::unique_lock lock(state().mutex);
    state().recentComment = comment;
    return comment;
}

std::shared_ptr<Comment> PassageRegistry::createAIComment(const std::shared_ptr<Document>& document,
                                                          const Range& range) {
    auto comment = std::make_shared<AIComment>(document, range);
    std::unique_lock lock(state().mutex);
    state().recentComment = comment;
    return comment;
}

std::shared_ptr<MetaInfoRange>
PassageRegistry::createMetaInfoRange(const std::shared_ptr<Document>& document, const Range& range,
                                     const std::shared_ptr<MetaInfo>& metaInfo) {
    auto result = std::make_shared<MetaInfoRange>(document, range, metaInfo);
    std::unique_lock lock(state().mutex);
    state().recentMetaInfoRange = result;
    return result;
}

void PassageRegistry::insert(const std::shared_ptr<Coding>& coding, bool notify) {
    insertInto(coding, CODINGS, notify);
}

void PassageRegistry::insert(const std::shared_ptr<Comment>& comment, bool notify) {
    insertInto(comment, COMMENTS, notify);
}

void PassageRegistry::insert(const std::shared_ptr<MetaInfoRange>& range, bool notify) {
    insertInto(range, METAS, notify);
}

void PassageRegistry::insert(const PassagePtr& passage, bool notify) {
    if (!passage)
        return;
    // A negative kind means the passage belongs to none of the lists; it is ignored without a
    // notice, as it could not serve as a list index.
    const int kind = kindOf(*passage);
    if (kind >= 0)
        insertInto(passage, kind, notify);
}

void PassageRegistry::bulkInsert(const std::vector<std::shared_ptr<Coding>>& codings) {
    return PassageBulkEdits(state()).bulkInsert(codings);
}

void PassageRegistry::bulkInsert(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges) {
    return PassageBulkEdits(state()).bulkInsert(ranges);
}

void PassageRegistry::bulkRemove(const std::vector<PassagePtr>& passages) {
    return PassageBulkEdits(state()).bulkRemove(passages);
}

void PassageRegistry::bulkRemove(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges) {
    return PassageBulkEdits(state()).bulkRemove(ranges);
}

// Works in three steps: observers hear of the passage while it is still listed, it is erased under
// the lock, then they hear that it is gone. The project is fetched first and held, so both notices
// go out for the same one.
void PassageRegistry::remove(const PassagePtr& passage) {
    if (!passage || !isPassageRegisteredAndRelevant(passage.get()))
        return;
    const int kind = kindOf(*passage);
    auto project = passage->getProject();
    // Asked once so that the two notices come as a pair, even if the answer would change in
    // between.
    const bool tell = allowed(*passage);
    if (tell)
        state().observers.notify(project.get(), [&](PassageRegistryObserver& o) {
            o.beforeDeletePassage(passage.get());
        });
    {
        std::unique_lock lock(state().mutex);
        // Looked up only now, after the observers ran: they may have changed the map, and a
        // missing entry is simply passed over.
        auto it = state().entries.find(passage->getDocument().get());
        if (it != state().entries.end()) {
            it->second.lists[kind].erase(passage.get());
            // Without this, entries of documents that have no passages left would pile up in the
            // map.
            if (it->second.empty())
                state().entries.erase(it);
        }
    }
    // Handed on as a bare address, good for comparing with a remembered pointer but not for
    // reading the passage.
    const void* former = passage.get();
    if (tell)
        state().observers.notify(project.get(),
                                 [&](PassageRegistryObserver& o) { o.afterDeletePassage(former); });
}

void PassageRegistry::removeAll(const Document* document) {
    return PassageBulkEdits(state()).removeAll(document);
}

void PassageRegistry::removeAll(const std::shared_ptr<Project>& project) {
    return PassageBulkEdits(state()).removeAll(project);
}

bool PassageRegistry::isPassageRegisteredAndRelevant(const Passage* passage) {
    return getPassage(passage) != nullptr;
}

// Turns a plain pointer into the owning one held by the list, or null if it is not listed. The
// passage is read for its document and kind before the lookup, so the pointer has to refer to a
// living object; an address alone, such as the one afterDeletePassage gets, is not enough.
PassagePtr PassageRegistry::getPassage(const Passage* passage) {
    if (!passage || !passage->getDocument())
        return nullptr;
    const int kind = kindOf(*passage);
    if (kind < 0)
        return nullptr;
    std::shared_lock lock(state().mutex);
    auto it = state().entries.find(passage->getDocument().get());
    if (it == state().entries.end())
        return nullptr;
    const auto& index = it->second.lists[kind].index;
    auto found = index.find(passage);
    return found == index.end() ? nullptr : found->second;
}

// Null when no coding was created or inserted yet or the recent one has been destroyed. A coding
// that was created but never inserted counts too, so the result need not be listed.
std::shared_ptr<Coding> PassageRegistry::getRecentCoding() {
    std::shared_lock lock(state().mutex);
    return state().recentCoding.lock();
}

std::shared_ptr<Comment> PassageRegistry::getRecentComment() {
    std::shared_lock lock(state().mutex);
    return state().recentComment.lock();
}

std::shared_ptr<MetaInfoRange> PassageRegistry::getRecentMetaInfoRange() {
    std::shared_lock lock(state().mutex);
    return state().recentMetaInfoRange.lock();
}

std::vector<PassagePtr> PassageRegistry::getPassages(const Document* document) {
    return PassageListing(state()).getPassages(document);
}

std::vector<PassagePtr> PassageRegistry::getPassages(const Document* document, const Range& range,
                                                     const TypeFilter<PassageType>& filter) {
    return PassageListing(state()).getPassages(document, range, filter);
}

std::vector<PassagePtr> PassageRegistry::getPassages(const std::shared_ptr<Project>& project,
                                                     const TypeFilter<PassageType>& filter) {
    return PassageListing(state()).getPassages(project, filter);
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::getCodings(const Document* document) {
    return PassageListing(state()).getCodings(document);
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::getCodings(const Document* document,
                                                                 const Range& range) {
    return PassageListing(state()).getCodings(document, range);
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::getCodings(const Document* document,
                                                                 const Code* code) {
    return PassageListing(state()).getCodings(document, code);
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::getCodings(const Code* code) {
    return PassageListing(state()).getCodings(code);
}

int PassageRegistry::getCodingCount(const Code* code) {
    return PassageCounts(state()).getCodingCount(code);
}

std::vector<std::shared_ptr<Comment>>
PassageRegistry::getComments(const Document* document, const TypeFilter<PassageType>& filter) {
    return PassageListing(state()).getComments(document, filter);
}

std::vector<std::shared_ptr<Comment>> PassageRegistry::getComments(const Document* document,
                                                                   const Range& range) {
    return PassageListing(state()).getComments(document, range);
}

std::vector<std::shared_ptr<Comment>>
PassageRegistry::getComments(const std::shared_ptr<Project>& project,
                             const TypeFilter<PassageType>& filter) {
    return PassageListing(state()).getComments(project, filter);
}

int PassageRegistry::getCommentCount(const std::shared_ptr<Project>& project,
                                     const TypeFilter<PassageType>& filter) {
    return PassageCounts(state()).getCommentCount(project, filter);
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageRegistry::getMetaInfoRanges(const Document* document,
                                   const MetaInfoRangePredicate& predicate) {
    return PassageListing(state()).getMetaInfoRanges(document, predicate);
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageRegistry::getMetaInfoRanges(const Document* document, const Range& range,
                                   const MetaInfoRangePredicate& predicate) {
    return PassageListing(state()).getMetaInfoRanges(document, range, predicate);
}

// Has the signature of MetaInfoRangePredicate, so it can be passed as the filter to
// getMetaInfoRanges.
bool PassageRegistry::isPersonRange(const MetaInfoRange& range) {
    return range.isPersonRange();
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::findMergeCandidates(const Coding& coding) {
    return PassageMergeCandidates(state()).findMergeCandidates(coding);
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::findMergeCandidates(const Coding& coding,
                                                                          const Range& r) {
    return PassageMergeCandidates(state()).findMergeCandidates(coding, r);
}

std::vector<std::shared_ptr<Coding>>
PassageRegistry::findMergeCandidates(const Coding& coding, const Range& r, const Code* code) {
    return PassageMergeCandidates(state()).findMergeCandidates(coding, r, code);
}

std::vector<std::shared_ptr<Comment>> PassageRegistry::findMergeCandidates(const Comment& comment) {
    return PassageMergeCandidates(state()).findMergeCandidates(comment);
}

std::vector<std::shared_ptr<Comment>> PassageRegistry::findMergeCandidates(const Comment& comment,
                                                                           const Range& r) {
    return PassageMergeCandidates(state()).findMergeCandidates(comment, r);
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageRegistry::findMergeCandidates(const MetaInfoRange& range) {
    return PassageMergeCandidates(state()).findMergeCandidates(range);
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageRegistry::findMergeCandidates(const MetaInfoRange& range, const Range& r,
                                     MergeIntent intent) {
    return PassageMergeCandidates(state()).findMergeCandidates(range, r, intent);
}

bool PassageRegistry::compare_pos_code(const PassagePtr& a, const PassagePtr& b) {
    return a->isLessThen(*b);
}

// A passage without a document counts as id 0. Passages of document 3 come before those of
// document 7, whatever their starts; position decides only inside one id. Neither pointer may be
// null.
bool PassageRegistry::compare_shared_doc_pos_code(const PassagePtr& a, const PassagePtr& b) {
    const int da = a->getDocument() ? a->getDocument()->getId() : 0;
    const int db = b->getDocument() ? b->getDocument()->getId() : 0;
    if (da != db)
        return da < db;
    return a->isLessThen(*b);
}

// An insert sends just the notice that follows an insertion. Code that wants this one has to call
// it before inserting, with the passages the new one replaces.
void PassageRegistry::beforeInsertNotification(const PassagePtr& passage,
                                               const std::vector<PassagePtr>& replaced) {
    if (!passage || !allowed(*passage))
        return;
    auto project = passage->getProject();
    state().observers.notify(project.get(), [&](PassageRegistryObserver& o) {
        o.beforeInsertPassage(passage.get(), replaced);
    });
}

void PassageRegistry::afterInsertNotification(const PassagePtr& passage) {
    if (!passage || !allowed(*passage))
        return;
    auto project = passage->getProject();
    state().observers.notify(
        project.get(), [&](PassageRegistryObserver& o) { o.afterInsertPassage(passage.get()); });
}

// Pairs with updateNotification: this one is meant for before the passage changes, that one for
// after. Each asks afresh whether notices are allowed, so an observer may get one without the
// other.
void PassageRegistry::beforeUpdateNotification(const PassageEvent& event) {
    const auto& passage = event.getPassage();
    if (!passage || !allowed(*passage))
        return;
    auto project = passage->getProject();
    state().observers.notify(project.get(),
                             [&](PassageRegistryObserver& o) { o.beforeUpdatePassage(event); });
}

void PassageRegistry::updateNotification(const PassageEvent& event) {
    const auto& passage = event.getPassage();
    if (!passage || !allowed(*passage))
        return;
    auto project = passage->getProject();
    state().observers.notify(project.get(),
                             [&](PassageRegistryObserver& o) { o.afterUpdatePassage(event); });
}

ObserverRegistration PassageRegistry::enregisterObserver(PassageRegistryObserver* observer,
                                                         bool activeOnly) {
    return state().observers.add(observer, Subscription(activeOnly));
}

ObserverRegistration PassageRegistry::enregisterObserver(PassageRegistryObserver* observer,
                                                         const Subscription& subscription) {
    return state().observers.add(observer, subscription);
}

void PassageRegistry::deregisterObserver(PassageRegistryObserver* observer) {
    state().observers.remove(observer);
}

// Has to follow every single change of a listed passage's range: searches by start, such as
// countPassagesFrom, rely on sorted lists and would miscount with a passage out of place.
void PassageRegistry::passageRangeChanged(const Passage& passage, const Range& before) {
    return PassageListing(state()).passageRangeChanged(passage, before);
}

void PassageRegistry::passageCodeChanged(const Passage& passage) {
    return PassageListing(state()).passageCodeChanged(passage);
}

// Passes two empty functions as hooks, so this is the plain shift of the longer overload.
std::size_t PassageRegistry::movePassages(const std::shared_ptr<Document>& document, int from,
                                          int offset) {
    return PassageBulkEdits(state()).movePassages(document, from, offset, {}, {});
}

std::size_t PassageRegistry::movePassages(const std::shared_ptr<Document>& document, int from,
                                          int offset, const std::function<void()>& beforeShift,
                                          const std::function<void()>& afterShift) {
    return PassageBulkEdits(state()).movePassages(document, from, offset, beforeShift, afterShift);
}

// Each list is sorted by start, so a binary search finds the first passage at or after from, and
// the rest of the list counts. With starts 2, 5, 5, 9 and from 5 it stops at the second element
// and adds 3. A document without an entry gives 0.
std::size_t PassageRegistry::countPassagesFrom(const Document* document, int from) {
    return readEntry(state(), document, [&](const Entry* e) {
        std::size_t count = 0;
        if (e)
            for (const List& list : e->lists)
                count += static_cast<std::size_t>(
                    list.items.end() -
                    std::lower_bound(list.items.begin(), list.items.end(), from,
                                     [](const PassagePtr& p, int v) { return p->getStart() < v; }));
        return count;
    });
}

// Read it before the counts it is to vouch for: a change in between then shows as a newer version
// instead of going unnoticed.
std::uint64_t PassageRegistry::getListedVersion() {
    return PassageCounts(state()).getListedVersion();
}

std::unordered_map<const Code*, int> PassageRegistry::getCodingCounts() {
    return PassageCounts(state()).getCodingCounts();
}

int PassageRegistry::getChildCodingCount(const Code* code) {
    return PassageCounts(state()).getChildCodingCount(code);
}
