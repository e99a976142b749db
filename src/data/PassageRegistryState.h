#pragma once

// The state of the passage registry and the helpers its parts share. Internal to the registry's
// implementation files (PassageRegistry.cpp and the parts it hands its jobs to); nothing else
// includes it.

#include "data/Code.h"
#include "data/Coding.h"
#include "data/ObserverList.h"
#include "data/Passage.h"
#include "data/PassageRegistry.h"
#include "data/PassageRegistryObserver.h"

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <shared_mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace passage_registry {

using PassagePtr = std::shared_ptr<Passage>;

/// Raises the listed version of the registry's state.
void listedChanged();
/// Changes the state's number of listed codings of the code by delta (nothing for no code).
void countCoding(const Code* code, int delta);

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
    /// Set on a list of codings: it keeps the state's per-code counts, and `countedCode` holds
    /// the code each listed coding is counted under (a code change is told after the fact).
    bool countsCodes = false;
    std::unordered_map<const Passage*, const Code*> countedCode;

    void count(const PassagePtr& passage) {
        if (!countsCodes)
            return;
        const Code* code = static_cast<const Coding&>(*passage).getCode().get();
        countedCode[passage.get()] = code;
        countCoding(code, 1);
    }
    void uncount(const Passage* passage) {
        if (!countsCodes)
            return;
        const auto it = countedCode.find(passage);
        if (it == countedCode.end())
            return;
        countCoding(it->second, -1);
        countedCode.erase(it);
    }
    /// The coding's code changed: counted under its new code from now on.
    void recount(const Passage& passage) {
        if (!countsCodes)
            return;
        const auto it = countedCode.find(&passage);
        if (it == countedCode.end())
            return;
        const Code* code = static_cast<const Coding&>(passage).getCode().get();
        countCoding(it->second, -1);
        countCoding(code, 1);
        it->second = code;
    }
    /// Takes every listed coding out of the counts (before the list goes as a whole).
    void uncountAll() {
        for (const auto& [passage, code] : countedCode)
            countCoding(code, -1);
        countedCode.clear();
    }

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
        count(passage);
        maxLength = std::max(maxLength, passage->getLength());
        byCodeValid = false;
        listedChanged();
    }

    /// Appends the passage without looking for its place; when that breaks the order, the list
    /// waits for its stable sort, which puts every passage where `add` after `add` would have
    /// put it. Many passages out of order (a bulk load) thus cost one sort, not a shift each.
    void append(const PassagePtr& passage) {
        if (!dirty && !items.empty() && PassageRegistry::compare_pos_code(passage, items.back()))
            dirty = true;
        items.push_back(passage);
        index.emplace(passage.get(), passage);
        count(passage);
        maxLength = std::max(maxLength, passage->getLength());
        byCodeValid = false;
        listedChanged();
    }

    bool erase(const Passage* passage) {
        if (index.erase(passage) == 0)
            return false;
        uncount(passage);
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
            if (index.erase(passage) != 0) {
                uncount(passage);
                ++erased;
            }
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
    Entry() { lists[CODINGS].countsCodes = true; }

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

/// Everything the registry keeps: the lists of every document, the recent passage of each
/// kind, the observers and the version of what is listed. One object, owned by the registry
/// (`state`); the mutex guards the lists and the recent passages.
struct State {
    /// Raised with every change of which passages are listed or of a listed coding's code.
    std::atomic<std::uint64_t> listedVersion{0};
    std::shared_mutex mutex;
    /// The listed codings of every code (the code object) over all documents, kept as codings
    /// are listed, unlisted or change their code; codes without codings have no entry.
    std::unordered_map<const Code*, int> codingCounts;
    std::map<const Document*, Entry> entries;
    std::weak_ptr<Coding> recentCoding;
    std::weak_ptr<Comment> recentComment;
    std::weak_ptr<MetaInfoRange> recentMetaInfoRange;
    ObserverList<PassageRegistryObserver> observers;
    /// The passages a move took, kept between moves so that typing allocates no list (GUI
    /// thread only, as moves are).
    std::vector<const Passage*> movedBuffer;
};

/// The registry's one state object (created on first use, never destroyed: passages may still
/// be let go during the process's exit).
State& state();

/// The kind of a passage's list; -1 for a passage of no kind.
int kindOf(const Passage& passage);

/// Runs fn on the document's entry (null when none) under a lock, sorted.
template <class Fn> auto readEntry(State& s, const Document* document, Fn&& fn) {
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

/// A copy of the document's list of the kind.
std::vector<PassagePtr> listOf(State& s, const Document* document, int kind);
/// The passages of the kind whose ranges intersect the range, in list order.
std::vector<PassagePtr> intersecting(State& s, const Document* document, int kind,
                                     const Range& range);
/// The documents of the project that have listed passages, in the state's order.
std::vector<const Document*> documentsOf(State& s, const std::shared_ptr<Project>& project);
/// The passage becomes the recent one of its kind. The caller holds the state's lock.
void setRecent(State& s, int kind, const PassagePtr& passage);
/// Whether observers hear of changes of the passage (its document tells of updates).
bool allowed(const Passage& passage);
/// The list of the kind that holds the passage; null when the passage is not listed there. The
/// caller holds the state's lock.
List* listHolding(State& s, const Passage& passage, int kind);

} // namespace passage_registry
