#include "data/PassageRegistry.h"

#include "data/ConnectedCodingGroups.h"

#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/ObserverList.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistryObserver.h"
#include "data/Project.h"

#include <algorithm>
#include <atomic>
#include <deque>
#include <map>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>

namespace {

using PassagePtr = std::shared_ptr<Passage>;

/// Raised with every change of which passages are listed or of a listed coding's code.
std::atomic<std::uint64_t> listedVersion{0};

void listedChanged() {
    listedVersion.fetch_add(1, std::memory_order_relaxed);
}

/// One sorted list of a document. Passages are appended and the list is sorted again (stable,
/// so equal passages keep their insertion order) before the next read when an append or a
/// range change broke the order; loading many passages thus costs one sort, not a shift per
/// insertion. `index` answers membership without a scan; `maxLength` bounds the search window
/// of position queries. `byCode` (codings only) holds the list split by code id, each part in
/// list order; it is built on the first query by code after a change of the list. The items sit
/// in a deque: a passage added or removed near either end (the speaker turns of a paste, added
/// from the last, and their removal on undo) moves no other entry, one in the middle moves those
/// on its shorter side.
struct List {
    std::deque<PassagePtr> items;
    std::unordered_map<const Passage*, PassagePtr> index;
    std::unordered_map<int, std::vector<PassagePtr>> byCode;
    bool byCodeValid = false;
    bool dirty = false;
    int maxLength = 0;

    void ensureSorted() {
        if (!dirty)
            return;
        if (!std::is_sorted(items.begin(), items.end(), PassageRegistry::compare_pos_code)) {
            std::stable_sort(items.begin(), items.end(), PassageRegistry::compare_pos_code);
            byCodeValid = false;
        }
        maxLength = 0;
        for (const auto& p : items)
            maxLength = std::max(maxLength, p->getLength());
        dirty = false;
    }

    bool contains(const Passage* passage) const { return index.count(passage) != 0; }

    /// Puts back in order a listed passage whose range was `before` (the list was in order
    /// then): it stays where it is when its neighbours still frame it, else it moves to its
    /// place. A list waiting for its sort is only marked again.
    void reposition(const Passage* passage, const Range& before) {
        maxLength = std::max(maxLength, passage->getLength());
        if (dirty)
            return;
        const auto rangeOf = [&](const PassagePtr& p) {
            return p.get() == passage ? before : p->getRange();
        };
        auto it =
            std::lower_bound(items.begin(), items.end(), before,
                             [&](const PassagePtr& p, const Range& r) { return rangeOf(p) < r; });
        while (it != items.end() && it->get() != passage && rangeOf(*it) == before)
            ++it;
        if (it == items.end() || it->get() != passage) {
            dirty = true; // not where the order says: sort before the next read
            return;
        }
        const auto less = PassageRegistry::compare_pos_code;
        if (it != items.begin() && less(*it, *(it - 1))) {
            // Moves towards the front, behind the passages it does not precede.
            const auto to = std::upper_bound(items.begin(), it, *it, less);
            std::rotate(to, it, it + 1);
            byCodeValid = false;
        } else if (it + 1 != items.end() && less(*(it + 1), *it)) {
            // Moves towards the back, in front of the passages that do not precede it.
            const auto to = std::lower_bound(it + 1, items.end(), *it, less);
            std::rotate(it, it + 1, to);
            byCodeValid = false;
        }
    }

    /// The codings whose code has the id, in list order (the list sorted first).
    const std::vector<PassagePtr>* codingsOf(int codeId) {
        ensureSorted();
        if (!byCodeValid) {
            byCode.clear();
            for (const auto& p : items) {
                const auto& code = static_cast<const Coding&>(*p).getCode();
                if (code)
                    byCode[code->getId()].push_back(p);
            }
            byCodeValid = true;
        }
        const auto it = byCode.find(codeId);
        return it == byCode.end() ? nullptr : &it->second;
    }

    /// Whether `codingsOf` can answer without changing the list or its parts.
    bool codingsReady() const { return byCodeValid && !dirty; }

    /// The first passage starting at or after from (the list sorted first).
    std::deque<PassagePtr>::iterator firstFrom(int from) {
        ensureSorted();
        return std::lower_bound(items.begin(), items.end(), from,
                                [](const PassagePtr& p, int v) { return p->getStart() < v; });
    }

    void add(const PassagePtr& passage) {
        if (!dirty && !items.empty() && PassageRegistry::compare_pos_code(passage, items.back())) {
            // Into its place in the sorted list, behind its equals, where the stable sort of
            // the list with the passage appended would put it: adding passages one by one in
            // the middle (the speaker turns of a paste) would otherwise sort the whole list
            // before each next read.
            const auto at = std::upper_bound(items.begin(), items.end(), passage,
                                             PassageRegistry::compare_pos_code);
            items.insert(at, passage);
        } else {
            items.push_back(passage);
        }
        index.emplace(passage.get(), passage);
        maxLength = std::max(maxLength, passage->getLength());
        byCodeValid = false;
        listedChanged();
    }

    bool erase(const Passage* passage) {
        if (index.erase(passage) == 0)
            return false;
        byCodeValid = false;
        listedChanged();
        auto it = items.end();
        if (!dirty) {
            // In order: the passage lies among those with its range.
            auto at = std::lower_bound(
                items.begin(), items.end(), passage,
                [](const PassagePtr& p, const Passage* q) { return p->isLessThen(*q); });
            for (; at != items.end() && !passage->isLessThen(**at); ++at)
                if (at->get() == passage) {
                    it = at;
                    break;
                }
        }
        if (it == items.end())
            it = std::find_if(items.begin(), items.end(),
                              [&](const auto& p) { return p.get() == passage; });
        if (it != items.end())
            items.erase(it);
        return true;
    }

    /// Removes the listed ones among the passages in one pass over the list; their number.
    std::size_t eraseAll(const std::unordered_set<const Passage*>& passages) {
        std::size_t erased = 0;
        for (const Passage* passage : passages)
            erased += index.erase(passage);
        if (erased == 0)
            return 0;
        byCodeValid = false;
        listedChanged();
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [&](const PassagePtr& p) { return passages.count(p.get()); }),
                    items.end());
        return erased;
    }

    /// Calls fn for every passage whose start lies in [from - maxLength, to], in order.
    template <class Fn> void window(int from, int to, Fn&& fn) const {
        const int lowest = from - std::max(0, maxLength);
        auto it = std::lower_bound(items.begin(), items.end(), lowest,
                                   [](const PassagePtr& p, int v) { return p->getStart() < v; });
        for (; it != items.end() && (*it)->getStart() <= to; ++it)
            fn(*it);
    }
};

enum Kind { CODINGS = 0, COMMENTS = 1, METAS = 2 };

struct Entry {
    std::shared_ptr<Document> document;
    List lists[3];

    bool dirty() const { return lists[0].dirty || lists[1].dirty || lists[2].dirty; }
    void ensureSorted() {
        for (auto& l : lists)
            l.ensureSorted();
    }
    bool empty() const {
        return lists[0].items.empty() && lists[1].items.empty() && lists[2].items.empty();
    }
};

struct State {
    std::shared_mutex mutex;
    std::map<const Document*, Entry> entries;
    std::weak_ptr<Coding> recentCoding;
    std::weak_ptr<Comment> recentComment;
    std::weak_ptr<MetaInfoRange> recentMetaInfoRange;
    ObserverList<PassageRegistryObserver> observers;
};

State& state() {
    static State* s = new State;
    return *s;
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

/// Runs fn on the document's entry (null when none) under a lock, sorted.
template <class Fn> auto readEntry(const Document* document, Fn&& fn) {
    State& s = state();
    {
        std::shared_lock lock(s.mutex);
        auto it = s.entries.find(document);
        if (it == s.entries.end())
            return fn(static_cast<const Entry*>(nullptr));
        if (!it->second.dirty())
            return fn(static_cast<const Entry*>(&it->second));
    }
    std::unique_lock lock(s.mutex);
    auto it = s.entries.find(document);
    if (it == s.entries.end())
        return fn(static_cast<const Entry*>(nullptr));
    it->second.ensureSorted();
    return fn(static_cast<const Entry*>(&it->second));
}

template <class T> std::vector<std::shared_ptr<T>> castAll(const std::vector<PassagePtr>& list) {
    std::vector<std::shared_ptr<T>> result;
    result.reserve(list.size());
    for (const auto& p : list)
        result.push_back(std::static_pointer_cast<T>(p));
    return result;
}

std::vector<PassagePtr> listOf(const Document* document, int kind) {
    return readEntry(document, [&](const Entry* e) {
        return e ? std::vector<PassagePtr>(e->lists[kind].items.begin(), e->lists[kind].items.end())
                 : std::vector<PassagePtr>{};
    });
}

std::vector<PassagePtr> intersecting(const Document* document, int kind, const Range& range) {
    return readEntry(document, [&](const Entry* e) {
        std::vector<PassagePtr> result;
        if (!e)
            return result;
        e->lists[kind].window(range.getStart(), range.getEnd(), [&](const PassagePtr& p) {
            if (p->getRange().intersects(range))
                result.push_back(p);
        });
        return result;
    });
}

bool allowed(const Passage& passage) {
    return !passage.getDocument() || passage.getDocument()->isInfoOnUpdate();
}

/// Lists the passages of the kind under one lock, without notices; the last listed becomes the
/// recent one of the kind.
template <class T> void insertAllInto(const std::vector<std::shared_ptr<T>>& passages, int kind) {
    State& s = state();
    std::unique_lock lock(s.mutex);
    Entry* entry = nullptr;
    const Document* document = nullptr;
    PassagePtr recent;
    for (const auto& passage : passages) {
        if (!passage || !passage->getDocument())
            continue;
        if (!entry || passage->getDocument().get() != document) {
            document = passage->getDocument().get();
            entry = &s.entries[document];
            entry->document = passage->getDocument();
        }
        List& list = entry->lists[kind];
        if (list.contains(passage.get()))
            continue;
        list.add(passage);
        recent = passage;
    }
    if (!recent)
        return;
    if (kind == CODINGS)
        s.recentCoding = std::static_pointer_cast<Coding>(recent);
    else if (kind == COMMENTS)
        s.recentComment = std::static_pointer_cast<Comment>(recent);
    else
        s.recentMetaInfoRange = std::static_pointer_cast<MetaInfoRange>(recent);
}

/// What `remove` does for each passage, with one pass over each list instead of one search and
/// shift per passage: the notices before, the removal, the notices after, each in the given
/// order.
template <class T> void removeAllOf(const std::vector<std::shared_ptr<T>>& passages) {
    struct Gone {
        PassagePtr passage;
        std::shared_ptr<Project> project;
        int kind;
        bool tell;
    };
    std::vector<Gone> gone;
    gone.reserve(passages.size());
    std::unordered_set<const Passage*> seen;
    for (const auto& p : passages) {
        if (!p || !PassageRegistry::isPassageRegisteredAndRelevant(p.get()) ||
            !seen.insert(p.get()).second)
            continue;
        gone.push_back({p, p->getProject(), kindOf(*p), allowed(*p)});
    }
    if (gone.empty())
        return;
    State& s = state();
    for (const Gone& g : gone)
        if (g.tell)
            s.observers.notify(g.project.get(), [&](PassageRegistryObserver& o) {
                o.beforeDeletePassage(g.passage.get());
            });
    {
        std::map<std::pair<const Document*, int>, std::unordered_set<const Passage*>> byList;
        for (const Gone& g : gone)
            byList[{g.passage->getDocument().get(), g.kind}].insert(g.passage.get());
        std::unique_lock lock(s.mutex);
        for (const auto& [where, members] : byList) {
            auto it = s.entries.find(where.first);
            if (it == s.entries.end())
                continue;
            it->second.lists[where.second].eraseAll(members);
            if (it->second.empty())
                s.entries.erase(it);
        }
    }
    for (const Gone& g : gone) {
        const void* former = g.passage.get();
        if (g.tell)
            s.observers.notify(g.project.get(),
                               [&](PassageRegistryObserver& o) { o.afterDeletePassage(former); });
    }
}

void insertInto(const PassagePtr& passage, int kind, bool notify) {
    if (!passage || !passage->getDocument())
        return;
    State& s = state();
    {
        std::unique_lock lock(s.mutex);
        Entry& e = s.entries[passage->getDocument().get()];
        e.document = passage->getDocument();
        if (e.lists[kind].contains(passage.get()))
            return;
        e.lists[kind].add(passage);
        if (kind == CODINGS)
            s.recentCoding = std::static_pointer_cast<Coding>(passage);
        else if (kind == COMMENTS)
            s.recentComment = std::static_pointer_cast<Comment>(passage);
        else
            s.recentMetaInfoRange = std::static_pointer_cast<MetaInfoRange>(passage);
    }
    if (notify)
        PassageRegistry::afterInsertNotification(passage);
}

} // namespace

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
    const int kind = kindOf(*passage);
    if (kind >= 0)
        insertInto(passage, kind, notify);
}

void PassageRegistry::bulkInsert(const std::vector<std::shared_ptr<Coding>>& codings) {
    insertAllInto(codings, CODINGS);
}

void PassageRegistry::bulkInsert(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges) {
    insertAllInto(ranges, METAS);
}

void PassageRegistry::bulkRemove(const std::vector<PassagePtr>& passages) {
    removeAllOf(passages);
}

void PassageRegistry::bulkRemove(const std::vector<std::shared_ptr<MetaInfoRange>>& ranges) {
    removeAllOf(ranges);
}

void PassageRegistry::remove(const PassagePtr& passage) {
    if (!passage || !isPassageRegisteredAndRelevant(passage.get()))
        return;
    const int kind = kindOf(*passage);
    auto project = passage->getProject();
    const bool tell = allowed(*passage);
    if (tell)
        state().observers.notify(project.get(), [&](PassageRegistryObserver& o) {
            o.beforeDeletePassage(passage.get());
        });
    {
        std::unique_lock lock(state().mutex);
        auto it = state().entries.find(passage->getDocument().get());
        if (it != state().entries.end()) {
            it->second.lists[kind].erase(passage.get());
            if (it->second.empty())
                state().entries.erase(it);
        }
    }
    const void* former = passage.get();
    if (tell)
        state().observers.notify(project.get(),
                                 [&](PassageRegistryObserver& o) { o.afterDeletePassage(former); });
}

void PassageRegistry::removeAll(const Document* document) {
    const auto passages = getPassages(document);
    if (passages.empty())
        return;
    // The notices of each passage, but one clearing of the lists (not a shift per passage).
    const bool tell = allowed(*passages.front());
    auto project = passages.front()->getProject();
    if (tell)
        for (const auto& p : passages)
            state().observers.notify(
                project.get(), [&](PassageRegistryObserver& o) { o.beforeDeletePassage(p.get()); });
    {
        std::unique_lock lock(state().mutex);
        if (state().entries.erase(document) != 0)
            listedChanged();
    }
    if (tell)
        for (const auto& p : passages) {
            const void* former = p.get();
            state().observers.notify(
                project.get(), [&](PassageRegistryObserver& o) { o.afterDeletePassage(former); });
        }
}

void PassageRegistry::removeAll(const std::shared_ptr<Project>& project) {
    if (!project)
        return;
    std::vector<const Document*> documents;
    {
        std::shared_lock lock(state().mutex);
        for (const auto& [document, entry] : state().entries)
            if (entry.document && entry.document->getProject() == project)
                documents.push_back(document);
    }
    for (const Document* document : documents)
        removeAll(document);
}

bool PassageRegistry::isPassageRegisteredAndRelevant(const Passage* passage) {
    return getPassage(passage) != nullptr;
}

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
    auto result = readEntry(document, [&](const Entry* e) {
        std::vector<PassagePtr> all;
        if (e)
            for (const auto& l : e->lists)
                all.insert(all.end(), l.items.begin(), l.items.end());
        return all;
    });
    std::stable_sort(result.begin(), result.end(), compare_pos_code);
    return result;
}

std::vector<PassagePtr> PassageRegistry::getPassages(const Document* document, const Range& range,
                                                     const TypeFilter<PassageType>& filter) {
    std::vector<PassagePtr> result;
    for (int kind = 0; kind < 3; ++kind)
        for (const auto& p : intersecting(document, kind, range))
            if (filter.accepts(*p))
                result.push_back(p);
    std::stable_sort(result.begin(), result.end(), compare_pos_code);
    return result;
}

std::vector<PassagePtr> PassageRegistry::getPassages(const std::shared_ptr<Project>& project,
                                                     const TypeFilter<PassageType>& filter) {
    std::vector<const Document*> documents;
    {
        std::shared_lock lock(state().mutex);
        for (const auto& [doc, entry] : state().entries)
            if (entry.document->getProject() == project)
                documents.push_back(doc);
    }
    std::vector<PassagePtr> result;
    for (const Document* d : documents)
        for (const auto& p : getPassages(d))
            if (filter.accepts(*p))
                result.push_back(p);
    return result;
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::getCodings(const Document* document) {
    return castAll<Coding>(listOf(document, CODINGS));
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::getCodings(const Document* document,
                                                                 const Range& range) {
    return castAll<Coding>(intersecting(document, CODINGS, range));
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::getCodings(const Document* document,
                                                                 const Code* code) {
    std::vector<std::shared_ptr<Coding>> result;
    if (!code)
        return result;
    const int id = code->getId();
    const auto copy = [&](const std::vector<PassagePtr>* found) {
        if (found)
            result = castAll<Coding>(*found);
    };
    State& s = state();
    {
        std::shared_lock lock(s.mutex);
        auto it = s.entries.find(document);
        if (it == s.entries.end())
            return result;
        List& list = it->second.lists[CODINGS];
        if (list.codingsReady()) {
            copy(list.codingsOf(id));
            return result;
        }
    }
    // The parts by code are (re)built under the write lock.
    std::unique_lock lock(s.mutex);
    auto it = s.entries.find(document);
    if (it != s.entries.end())
        copy(it->second.lists[CODINGS].codingsOf(id));
    return result;
}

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

std::vector<std::shared_ptr<Coding>> PassageRegistry::getCodings(const Code* code) {
    std::vector<const Document*> documents;
    {
        std::shared_lock lock(state().mutex);
        for (const auto& [doc, entry] : state().entries)
            documents.push_back(doc);
    }
    std::vector<std::shared_ptr<Coding>> result;
    for (const Document* d : documents)
        for (const auto& c : code ? getCodings(d, code) : getCodings(d))
            if (c->getCode().get() == code)
                result.push_back(c);
    return result;
}

int PassageRegistry::getCodingCount(const Code* code) {
    return static_cast<int>(getCodings(code).size());
}

std::vector<std::shared_ptr<Comment>>
PassageRegistry::getComments(const Document* document, const TypeFilter<PassageType>& filter) {
    std::vector<std::shared_ptr<Comment>> result;
    for (const auto& p : listOf(document, COMMENTS))
        if (filter.accepts(*p))
            result.push_back(std::static_pointer_cast<Comment>(p));
    return result;
}

std::vector<std::shared_ptr<Comment>> PassageRegistry::getComments(const Document* document,
                                                                   const Range& range) {
    return castAll<Comment>(intersecting(document, COMMENTS, range));
}

std::vector<std::shared_ptr<Comment>>
PassageRegistry::getComments(const std::shared_ptr<Project>& project,
                             const TypeFilter<PassageType>& filter) {
    std::vector<const Document*> documents;
    {
        std::shared_lock lock(state().mutex);
        for (const auto& [doc, entry] : state().entries)
            if (entry.document->getProject() == project)
                documents.push_back(doc);
    }
    // Each document's comment list alone, already in passage order: the comments come out as
    // from the document's whole sorted passage list, without copying and sorting its codings.
    std::vector<std::shared_ptr<Comment>> result;
    for (const Document* d : documents)
        for (const auto& p : getComments(d, filter))
            result.push_back(p);
    return result;
}

int PassageRegistry::getCommentCount(const std::shared_ptr<Project>& project,
                                     const TypeFilter<PassageType>& filter) {
    return static_cast<int>(getComments(project, filter).size());
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageRegistry::getMetaInfoRanges(const Document* document,
                                   const MetaInfoRangePredicate& predicate) {
    std::vector<std::shared_ptr<MetaInfoRange>> result;
    for (const auto& p : listOf(document, METAS)) {
        auto m = std::static_pointer_cast<MetaInfoRange>(p);
        if (!predicate || predicate(*m))
            result.push_back(m);
    }
    return result;
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageRegistry::getMetaInfoRanges(const Document* document, const Range& range,
                                   const MetaInfoRangePredicate& predicate) {
    std::vector<std::shared_ptr<MetaInfoRange>> result;
    for (const auto& p : intersecting(document, METAS, range)) {
        auto m = std::static_pointer_cast<MetaInfoRange>(p);
        if (!predicate || predicate(*m))
            result.push_back(m);
    }
    return result;
}

bool PassageRegistry::isPersonRange(const MetaInfoRange& range) {
    return range.isPersonRange();
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::findMergeCandidates(const Coding& coding) {
    return findMergeCandidates(coding, coding.getRange(), coding.getCode().get());
}

std::vector<std::shared_ptr<Coding>> PassageRegistry::findMergeCandidates(const Coding& coding,
                                                                          const Range& r) {
    return findMergeCandidates(coding, r, coding.getCode().get());
}

std::vector<std::shared_ptr<Coding>>
PassageRegistry::findMergeCandidates(const Coding& coding, const Range& r, const Code* code) {
    std::vector<std::shared_ptr<Coding>> result;
    const auto window = readEntry(coding.getDocument().get(), [&](const Entry* e) {
        std::vector<PassagePtr> found;
        if (e)
            e->lists[CODINGS].window(r.getStart(), r.getEnd(),
                                     [&](const PassagePtr& p) { found.push_back(p); });
        return found;
    });
    for (const auto& p : window) {
        auto c = std::static_pointer_cast<Coding>(p);
        if (c->getId() != coding.getId() && c->getCode().get() == code &&
            c->getEnd() >= r.getStart() && c->getStart() <= r.getEnd())
            result.push_back(c);
    }
    return result;
}

std::vector<std::shared_ptr<Comment>> PassageRegistry::findMergeCandidates(const Comment& comment) {
    return findMergeCandidates(comment, comment.getRange());
}

std::vector<std::shared_ptr<Comment>> PassageRegistry::findMergeCandidates(const Comment& comment,
                                                                           const Range& r) {
    const auto all = getComments(comment.getDocument().get());
    std::vector<bool> accepted(all.size(), false);
    Range search = r;
    // Accepting a comment grows the search range, which may bring in comments met earlier in
    // the order (only with overlapping comments of loaded data): repeat until nothing changes.
    for (bool grown = true; grown;) {
        grown = false;
        for (size_t i = 0; i < all.size(); ++i) {
            const auto& c = all[i];
            if (accepted[i] || c->getId() == comment.getId())
                continue;
            if (c->mergeable(comment, search)) {
                accepted[i] = true;
                search.merge(c->getRange());
                grown = true;
            }
        }
    }
    std::vector<std::shared_ptr<Comment>> result;
    for (size_t i = 0; i < all.size(); ++i)
        if (accepted[i])
            result.push_back(all[i]);
    return result;
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageRegistry::findMergeCandidates(const MetaInfoRange& range) {
    return findMergeCandidates(range, range.getRange(), MergeIntent{});
}

std::vector<std::shared_ptr<MetaInfoRange>>
PassageRegistry::findMergeCandidates(const MetaInfoRange& range, const Range& r,
                                     MergeIntent intent) {
    std::vector<std::shared_ptr<MetaInfoRange>> result;
    const auto& info = range.getMetaInfo();
    // Only ranges that overlap or touch r can qualify: the window around r holds them all
    // (a scan of every range made deleting many person ranges quadratic).
    const auto window = readEntry(range.getDocument().get(), [&](const Entry* e) {
        std::vector<PassagePtr> found;
        if (e)
            e->lists[METAS].window(r.getStart(), r.getEnd(),
                                   [&](const PassagePtr& p) { found.push_back(p); });
        return found;
    });
    for (const auto& p : window) {
        auto c = std::static_pointer_cast<MetaInfoRange>(p);
        if (c->getId() == range.getId() || !c->mergeable(range, r))
            continue;
        const auto& other = c->getMetaInfo();
        if (!info || !other || info->getExactType() != other->getExactType() ||
            !info->equals(*other))
            continue;
        const int side = c->getStart() < r.getStart() ? intent.first : intent.second;
        const bool ok = side == 0 ? c->mergePolicyMet(range, r) : side == 1;
        if (ok)
            result.push_back(c);
    }
    return result;
}

bool PassageRegistry::compare_pos_code(const PassagePtr& a, const PassagePtr& b) {
    return a->isLessThen(*b);
}

bool PassageRegistry::compare_shared_doc_pos_code(const PassagePtr& a, const PassagePtr& b) {
    const int da = a->getDocument() ? a->getDocument()->getId() : 0;
    const int db = b->getDocument() ? b->getDocument()->getId() : 0;
    if (da != db)
        return da < db;
    return a->isLessThen(*b);
}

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

namespace {

/// The list of the kind that holds the passage; null when the passage is not listed there. The
/// caller holds the registry's lock.
List* listHolding(const Passage& passage, int kind) {
    if (!passage.getDocument() || kind < 0)
        return nullptr;
    auto it = state().entries.find(passage.getDocument().get());
    if (it == state().entries.end())
        return nullptr;
    List& list = it->second.lists[kind];
    return list.contains(&passage) ? &list : nullptr;
}

} // namespace

void PassageRegistry::passageRangeChanged(const Passage& passage, const Range& before) {
    std::unique_lock lock(state().mutex);
    if (List* list = listHolding(passage, kindOf(passage)))
        list->reposition(&passage, before);
}

void PassageRegistry::passageCodeChanged(const Passage& passage) {
    std::unique_lock lock(state().mutex);
    List* list = listHolding(passage, CODINGS);
    if (!list)
        return;
    // The range stayed: the coding moves, if at all, among the codings of the same range.
    list->reposition(&passage, passage.getRange());
    // It also moves to another part of the list's split by code.
    list->byCodeValid = false;
    listedChanged();
}

std::size_t PassageRegistry::movePassages(const std::shared_ptr<Document>& document, int from,
                                          int offset) {
    if (!document || offset == 0)
        return 0;
    State& s = state();
    // Observers get one event pair per passage: every notice before the move, every notice
    // after it. Without observers no event is made.
    const bool tell = document->isInfoOnUpdate() && !s.observers.empty();
    std::vector<PassagePtr> told;
    if (tell) {
        const auto collect = [&](const auto& list) {
            for (const auto& p : list)
                if (p->getStart() >= from)
                    told.push_back(p);
        };
        collect(getCodings(document.get()));
        collect(getComments(document.get()));
        collect(getMetaInfoRanges(document.get()));
        for (const auto& p : told)
            beforeUpdateNotification(PassageEvent(p, EditMode::MOVE, PassageEvent::RANGE));
    }
    std::size_t moved = 0;
    {
        std::unique_lock lock(s.mutex);
        auto it = s.entries.find(document.get());
        if (it == s.entries.end())
            return 0;
        const auto when = LifeCycle::now();
        for (List& list : it->second.lists) {
            const auto first = list.firstFrom(from);
            for (auto p = first; p != list.items.end(); ++p)
                (*p)->shift(offset, when);
            moved += static_cast<std::size_t>(list.items.end() - first);
            // The passages moved keep their order among each other: only the boundary to
            // those that stay can break it.
            if (first != list.items.begin() && first != list.items.end() &&
                compare_pos_code(*first, *(first - 1)))
                list.dirty = true;
        }
    }
    for (const auto& p : told)
        updateNotification(PassageEvent(p, EditMode::MOVE, PassageEvent::RANGE));
    return moved;
}

std::uint64_t PassageRegistry::getListedVersion() {
    return listedVersion.load(std::memory_order_relaxed);
}

std::unordered_map<const Code*, int> PassageRegistry::getCodingCounts() {
    std::unordered_map<const Code*, int> counts;
    std::shared_lock lock(state().mutex);
    for (const auto& [doc, entry] : state().entries)
        for (const auto& p : entry.lists[CODINGS].items)
            if (const Code* code = static_cast<const Coding&>(*p).getCode().get())
                ++counts[code];
    return counts;
}

int PassageRegistry::getChildCodingCount(const Code* code) {
    if (!code)
        return 0;
    int count = 0;
    for (const auto& d : code->getDescendants())
        count += getCodingCount(d.get());
    return count;
}
