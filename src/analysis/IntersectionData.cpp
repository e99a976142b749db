/*
 * Counts how often codings of one selected code begin while codings of another are open, over a
 * set of relevant documents. applyFilterData numbers the codes and collects document ids;
 * updateGlobal then sweeps each document's sorted coding borders, counts into an array or hash map
 * and builds the store with cells and totals in one pass. The sweep also records the border order
 * per document. Notifications set recalculationNeeded_ or queue a document in rangeChecks_, and
 * doUpdate recounts everything if a queued document's order no longer holds. getPassages runs a
 * similar sweep for one cell to return the overlapping ranges.
 */
#include "analysis/IntersectionData.h"

#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataItem.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/PassageEvent.h"
#include "data/PassageMove.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <algorithm>
#include <map>
#include <set>

namespace {

// Packs an unordered pair into one key, the smaller number in the upper 32 bits: (7, 3) and (3, 7)
// both give 3 above and 7 below. updateGlobal unpacks the key by the same layout, so the two must
// change together. The cast to unsigned keeps the lower half from being sign-extended over the
// upper one.
long long keyOf(int a, int b) {
    if (a > b)
        std::swap(a, b);
    return (static_cast<long long>(a) << 32) | static_cast<unsigned>(b);
}

void addMemoIds(std::vector<int>& out, const Memoable& owner) {
    for (const auto& memo : owner.getMemos(Memoable::memosAndImpulses()))
        if (memo)
            out.push_back(memo->getId());
}

// The sorted result is a precondition elsewhere: relevantDocuments_ and the code ids given to
// codedRanges are searched with binary_search. Removing duplicates keeps a document reached by two
// ways, such as a text selected directly and through its group, from being counted twice.
void sortUnique(std::vector<int>& ids) {
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

void merge(std::vector<int>& into, const std::vector<int>& more) {
    into.insert(into.end(), more.begin(), more.end());
}

// An expired entry locks to null and cannot match, because a null item is turned down first.
template <class T> bool holds(const std::vector<std::weak_ptr<T>>& list, const void* item) {
    return item && std::any_of(list.begin(), list.end(), [&](const std::weak_ptr<T>& entry) {
               return entry.lock().get() == item;
           });
}

} // namespace

/// One relevant document's codings of some codes, by code id (zero-length codings left out).
struct IntersectionData::CodedRanges {
    std::shared_ptr<Document> document;
    std::unordered_map<int, std::vector<Range>> byCode;
};

// The table is symmetric: a pair of codes has one cell, which increase addresses with the smaller
// index as column.
IntersectionData::IntersectionData() {
    calculation_ = Calculation::INTERSECTIONS;
    calculationType_ = 2;
    setSymmetric(true);
    registrations_ += CodeRegistry::enregisterObserver(this, true);
    registrations_ += GroupRegistry::enregisterObserver(this, true);
    registrations_ += PassageRegistry::enregisterObserver(this, true);
}

IntersectionData::~IntersectionData() {
    GroupRegistry::deregisterObserver(this);
    PassageRegistry::deregisterObserver(this);
    CodeRegistry::deregisterObserver(this);
}

// codes_ has to be emptied before a filter is applied anew, because createColRowToItemIdMappings
// takes the next index from its size. The recorded orders and the waiting checks belong to the old
// cells and go with them.
void IntersectionData::clear(bool deleteEntries) {
    TableData::clear(deleteEntries);
    codes_.clear();
    orders_.clear();
    rangeChecks_.clear();
}

// --- rows, columns and documents --------------------------------------------------------------

bool IntersectionData::applyFilterData(const TableFilterData& filter) {
    // The argument may be filterData_ itself, which doUpdate hands to calculateCells; the address
    // check avoids assigning it to itself.
    if (&filter != &filterData_)
        filterData_ = filter;
    relevantDocuments_.clear();
    allScope_ = false;
    if (filter.codesEmpty())
        return false;
    createColRowToItemIdMappings(filter);
    // One code alone has no partner. With aggregation it is still allowed, since two different
    // codes below it can intersect and are counted in its diagonal cell.
    if (filter.getCodes(false).size() == 1 && !isAggregationByCodes())
        return false;
    updateRelevantDocuments(filter);
    return true;
}

// Rows and columns share one numbering, which is also the position in codes_. An expired entry is
// skipped without using up a number, so of three entries with the second expired the others get 0
// and 1.
void IntersectionData::createColRowToItemIdMappings(const TableFilterData& filter) {
    for (const std::weak_ptr<Code>& entry : filter.getCodes(false)) {
        std::shared_ptr<Code> code = entry.lock();
        if (!code)
            continue;
        const int index = static_cast<int>(codes_.size());
        itemsToCol_[code->getId()] = index;
        colToItems_[index] = code->getId();
        itemsToRow_[code->getId()] = index;
        rowToItems_[index] = code->getId();
        codes_.push_back(std::move(code));
    }
}

void IntersectionData::updateRelevantDocuments(const TableFilterData& filter) {
    // Remembered for the notifications: with an empty selection, a text or dialog that is missing
    // from the collected ids can still be relevant, which isInScope decides.
    allScope_ = filter.textsEmpty() && filter.groupsEmpty() && filter.aidialogsEmpty();
    relevantDocuments_ = getAllConnectedDocuments(filter);
}

// A memo is a document of its own that can carry codings, so the ids of the memos on the text and
// on its comments are collected next to the id of the text.
std::vector<int> IntersectionData::getAllConnectedDocuments(const std::shared_ptr<Text>& text) {
    std::vector<int> ids;
    if (!text)
        return ids;
    ids.push_back(text->getId());
    addMemoIds(ids, *text);
    for (const auto& comment : PassageRegistry::getComments(text.get()))
        addMemoIds(ids, *comment);
    sortUnique(ids);
    return ids;
}

// A group has no codings to count itself; it contributes its memos and whatever its member texts
// bring along. An expired group arrives here as null and yields nothing.
std::vector<int> IntersectionData::getAllConnectedDocuments(const std::shared_ptr<Group>& group) {
    std::vector<int> ids;
    if (!group)
        return ids;
    addMemoIds(ids, *group);
    for (const auto& text : GroupRegistry::getTextMembers(group))
        merge(ids, getAllConnectedDocuments(text));
    sortUnique(ids);
    return ids;
}

// Both texts of the dialog go through the text overload, which returns an empty list for a null
// text.
std::vector<int>
IntersectionData::getAllConnectedDocuments(const std::shared_ptr<AIDialog>& dialog) {
    std::vector<int> ids;
    if (!dialog)
        return ids;
    merge(ids, getAllConnectedDocuments(std::shared_ptr<Text>(dialog->getOriginal())));
    merge(ids, getAllConnectedDocuments(std::shared_ptr<Text>(dialog->getDialogText())));
    addMemoIds(ids, *dialog);
    sortUnique(ids);
    return ids;
}

std::vector<int> IntersectionData::getAllConnectedDocuments(const TableFilterData& filter) {
    std::vector<int> ids;
    if (filter.textsEmpty() && filter.groupsEmpty() && filter.aidialogsEmpty()) {
        // No left items: every text and AI dialog of the active project as it is now.
        const std::shared_ptr<Project> project = Project::getActiveProject();
        if (project) {
            for (const auto& text : DocumentRegistry::getAllTexts(project))
                merge(ids, getAllConnectedDocuments(text));
            for (const auto& dialog : AIDialogRegistry::registeredItems(project))
                merge(ids, getAllConnectedDocuments(dialog));
        }
    } else {
        for (const auto& text : filter.getAllTexts())
            merge(ids, getAllConnectedDocuments(text));
        for (const auto& group : filter.getGroups())
            merge(ids, getAllConnectedDocuments(group.lock()));
        for (const auto& dialog : filter.getAIDialogs())
            merge(ids, getAllConnectedDocuments(dialog.lock()));
    }
    // Memos of the selected codes count whichever left items are chosen. isRelevantDocument
    // mirrors this for a memo whose owner is a code.
    for (const auto& entry : filter.getCodes(false))
        if (const auto code = entry.lock())
            addMemoIds(ids, *code);
    sortUnique(ids);
    return ids;
}

// Turns a raw pointer into a shared one. The registry is asked first; the internal documents of
// the active project's dialogs are searched by id only if it has no answer, since that loop visits
// the dialogs one by one. Null means that the caller skips the document.
std::shared_ptr<Document> IntersectionData::findDocument(const Document* document) {
    if (!document)
        return nullptr;
    if (std::shared_ptr<Document> shared = DocumentRegistry::getDocument(document))
        return shared;
    if (const std::shared_ptr<Project> project = Project::getActiveProject()) {
        for (const auto& dialog : AIDialogRegistry::registeredItems(project))
            if (std::shared_ptr<Document> found =
                    dialog->findInternalDocumentById(document->getId()))
                return found;
    }
    return nullptr;
}

// --- counting ---------------------------------------------------------------------------------

const std::vector<int>& IntersectionData::rowsOf(const Code& code) {
    auto it = rows_.find(code.getId());
    if (it != rows_.end())
        return it->second;
    // The result is cached per code id because the sweep asks for it again with each coding. An
    // empty list is cached too and marks a code that does not count. With aggregation a code below
    // two selected ones gets the rows of both.
    std::vector<int> rows;
    if (isAggregationByCodes()) {
        for (int id : code.getReverseIdPath()) {
            const auto row = itemsToRow_.find(id);
            if (row != itemsToRow_.end())
                rows.push_back(row->second);
        }
    } else if (const auto row = itemsToRow_.find(code.getId()); row != itemsToRow_.end()) {
        rows.push_back(row->second);
    }
    return rows_.emplace(code.getId(), std::move(rows)).first->second;
}

// Answers the same question as a non-empty rowsOf, but without the cache: it is used by
// notifications, which arrive when rows_ is empty or the code tree has changed.
bool IntersectionData::isCounted(const Code& code) const {
    if (!isAggregationByCodes())
        return itemsToRow_.count(code.getId()) > 0;
    for (int id : code.getReverseIdPath())
        if (itemsToRow_.count(id))
            return true;
    return false;
}

// Sweeps the sorted borders from left to right and counts when a code opens while others are open.
// With A on 0 to 10 and B on 5 to 15, the opening of B at 5 adds one to A and B. With B on 10 to
// 15 nothing is added, because A's closing border at 10 sorts before B's opening one.
void IntersectionData::countIntersectionsPerCode(const std::shared_ptr<Document>& document) {
    if (!document)
        return;
    const std::vector<std::shared_ptr<Coding>> codings =
        PassageRegistry::getCodings(document.get());
    if (codings.empty())
        return;
    const bool aggregation = isAggregationByCodes();
    std::vector<IntervalBorder> borders;
    borders.reserve(codings.size() * 2);
    std::vector<const Coding*> emptyCodings;
    for (const auto& coding : codings) {
        const Code* code = coding->getCode().get();
        // A coding of length 0 covers nothing: it takes no part. A coding counts when its code
        // (with aggregation: the code or one above it) is a row.
        if (!code || rowsOf(*code).empty())
            continue;
        // The position in the list travels with the border, so that after sorting the border can
        // be traced back to its coding for the recorded order.
        const int index = static_cast<int>(&coding - codings.data());
        if (coding->getLength() <= 0) {
            // A coding without length adds no borders but is remembered, because it may grow later
            // and then change the counts.
            emptyCodings.push_back(coding.get());
            continue;
        }
        borders.push_back({coding->getStart(), true, code->getId(), index});
        borders.push_back({coding->getEnd(), false, code->getId(), index});
    }
    std::sort(borders.begin(), borders.end());
    // Recorded before the early return for missing borders, so a document whose counted codings
    // all have length 0 has an order as well. A document without any codings left earlier and has
    // none.
    if (counting_) {
        BorderOrder& order = orders_[document->getId()];
        order.borders.clear();
        order.borders.reserve(borders.size());
        for (const IntervalBorder& border : borders)
            order.borders.emplace_back(codings[static_cast<std::size_t>(border.coding)],
                                       border.opening);
        order.empty = std::move(emptyCodings);
    }
    if (borders.empty())
        return;

    // How many codings of each code are open, with the code's rows: a code stays open until
    // its last open coding ends, so codings of one code that overlap or nest do not hide later
    // intersections.
    struct Open {
        int count;
        const std::vector<int>* rows;
    };
    std::map<int, Open> open;
    std::vector<long long> seen;
    for (const IntervalBorder& border : borders) {
        const int c = border.codeId;
        if (!border.opening) {
            // The code leaves the open set only with its last coding. With A on 0 to 20 and 5 to
            // 8, its count goes 1, 2, 1, so B opening at 10 still meets A.
            const auto it = open.find(c);
            if (it != open.end() && --it->second.count == 0)
                open.erase(it);
            continue;
        }
        // The pointer into rows_ stays in use for the rest of the sweep, so no entry of rows_ may
        // be dropped meanwhile. The lookup with at succeeds because the loop above called rowsOf
        // for each code that has a border.
        const auto [it, inserted] = open.try_emplace(c, Open{0, &rows_.at(c)});
        if (!inserted) { // a further coding of an open code adds nothing
            ++it->second.count;
            continue;
        }
        it->second.count = 1;
        const std::vector<int>& rowsOfC = *it->second.rows;
        // The opening code is already in the set and is passed over, so a code does not intersect
        // itself. When C opens while A and B are open, only A with C and B with C are counted; A
        // with B was counted when the later of the two opened.
        for (const auto& [a, state] : open) {
            if (a == c)
                continue;
            // Without aggregation a code that got this far has exactly one row, so taking the
            // front is enough.
            if (!aggregation) {
                increase(state.rows->front(), rowsOfC.front());
                continue;
            }
            // Every selected pair of the two codes' paths once per opening.
            seen.clear();
            // The paths of two codes may share rows. If the open code has rows 1 and 0 and the
            // opening one 2, 1 and 0, the pair of 0 and 1 turns up twice and is counted once. The
            // list starts afresh for each open code, so two open codes below one parent both add
            // to the parent's cell.
            for (int x : *state.rows)
                for (int y : rowsOfC) {
                    const long long key = keyOf(x, y);
                    if (std::find(seen.begin(), seen.end(), key) != seen.end())
                        continue;
                    seen.push_back(key);
                    increase(x, y);
                }
        }
    }
}

namespace {

/// The place of the pair (i, j), i <= j, in a triangular array.
std::size_t triangle(int i, int j) {
    // Column j starts after the j * (j + 1) / 2 places of the columns before it: with three codes
    // the pairs (0,0), (0,1), (1,1), (0,2), (1,2), (2,2) take the places 0 to 5. An i greater than
    // j would land on another pair's place, which is why increase swaps first.
    return static_cast<std::size_t>(j) * static_cast<std::size_t>(j + 1) / 2 +
           static_cast<std::size_t>(i);
}

/// Up to this many codes a recount counts into a triangular array, beyond it into a hash map.
constexpr std::size_t kDenseCodes = 2048;
/// Up to this many counts (1 MB) the counting array is kept between recounts.
constexpr std::size_t kKeptCounts = std::size_t(1) << 18;

} // namespace

// Adds one to the cell of a pair given in either order. During a recount the target is the array
// or, if that is empty, the hash map; at other times the store entry is raised directly or created
// with 1.
void IntersectionData::increase(int column, int row) {
    if (column > row)
        std::swap(column, row);
    if (counting_) {
        if (!dense_.empty())
            ++dense_[triangle(column, row)];
        else
            ++sparse_[keyOf(column, row)];
        return;
    }
    if (BaseTypeDataEntry* entry = find(column, row)) {
        ++entry->intValue;
        return;
    }
    auto* entry = createEntry();
    entry->kind = BaseTypeDataEntry::INTEGER;
    entry->intValue = 1;
    insert(column, row, entry);
}

void IntersectionData::updateIntersectionsPerCode() {
    // An id whose item is gone or is no document ends as null in the cast; findDocument passes the
    // null on and the id is skipped.
    for (int id : relevantDocuments_) {
        const auto* document = dynamic_cast<const Document*>(DataItem::findById(id));
        if (const std::shared_ptr<Document> shared = findDocument(document))
            countIntersectionsPerCode(shared);
    }
}

namespace {

// Keeps the store free of zero totals: a sum below 1 removes an existing entry and creates none,
// so a missing entry reads as 0.
void writeTotal(RelationalData<BaseTypeDataEntry>& store, int column, int row, int sum) {
    BaseTypeDataEntry* entry = store.find(column, row);
    if (sum < 1) {
        if (entry)
            store.remove(column, row);
        return;
    }
    if (!entry) {
        entry = store.createEntry();
        store.insert(column, row, entry);
    }
    entry->kind = BaseTypeDataEntry::INTEGER;
    entry->intValue = sum;
}

} // namespace

// The total of a row lies at column -1. It is rewritten from the row's entries and also returned.
int IntersectionData::aggregateRow(int row) {
    int sum = 0;
    for (const BaseTypeDataEntry* entry : findCols(row))
        sum += entry->intValue;
    writeTotal(*this, -1, row, sum);
    return sum;
}

void IntersectionData::updateGlobal(bool) {
    // A recount starts from an empty store (the maps stay) and counts into an array first: the
    // store gets each cell once, with its final value.
    RelationalData<BaseTypeDataEntry>::clear(true);
    // With 2048 codes the array has 2048 * 2049 / 2 = 2098176 counters. Whether it keeps its room
    // afterwards depends on kKeptCounts: 723 codes need 261726 counters and keep it, 724 need
    // 262450 and give it back. Beyond kDenseCodes the array stays empty, and that emptiness is
    // what sends increase to the hash map.
    const std::size_t n = codes_.size();
    if (n <= kDenseCodes)
        dense_.assign(n * (n + 1) / 2, 0);
    sparse_.clear();
    rows_.clear();
    orders_.clear();
    // Waiting checks compare with the old orders, and the recount answers them anyway.
    rangeChecks_.clear();
    // The flag makes increase count into the working containers and makes the sweep record the
    // orders. It must be off again before the store is used directly.
    counting_ = true;
    updateIntersectionsPerCode();
    counting_ = false;
    // The cached rows hold only for this run, since the code tree may change before the next one.
    rows_.clear();

    // Every code's total on the way: the diagonal counts once. The store is built in one pass
    // over all keys (cells, totals, grand total).
    std::vector<int> totals(n, 0);
    // Entries are only staged here; insertStaged at the end puts them into the store together.
    const auto add = [&](int column, int row, int value) {
        BaseTypeDataEntry* entry = createEntry();
        entry->kind = BaseTypeDataEntry::INTEGER;
        entry->intValue = value;
        stage(column, row, entry);
    };
    // Writes a cell and adds it to the totals of both its codes. With 1 at (0,0) and 2 at (0,1),
    // code 0 gets the total 3 and code 1 the total 2.
    const auto store = [&](int i, int j, int value) {
        if (value < 1)
            return;
        add(i, j, value);
        totals[static_cast<std::size_t>(i)] += value;
        if (i != j)
            totals[static_cast<std::size_t>(j)] += value;
    };
    if (!dense_.empty()) {
        for (int j = 0; j < static_cast<int>(n); ++j)
            for (int i = 0; i <= j; ++i)
                store(i, j, dense_[triangle(i, j)]);
    } else {
        // Column and row are read back from the two halves of the key made by keyOf; the column is
        // the smaller one.
        for (const auto& [key, value] : sparse_)
            store(static_cast<int>(key >> 32), static_cast<int>(key & 0xffffffff), value);
    }
    // A small counting array keeps its room for the next recount; a large one is given back.
    if (dense_.size() > kKeptCounts)
        std::vector<int>().swap(dense_);
    else
        dense_.clear();
    sparse_.clear();
    if (!itemsToRow_.empty()) {
        // The grand total is the sum of the code totals, so a cell off the diagonal enters it
        // twice: totals of 3 and 2 give 5, although the cells add up to 3.
        int grand = 0;
        for (const auto& [id, row] : itemsToRow_) {
            const int total = totals[static_cast<std::size_t>(row)];
            if (total > 0)
                add(-1, row, total);
            grand += total;
        }
        if (grand > 0)
            add(-1, -1, grand);
    }
    insertStaged();
}

// --- passages ---------------------------------------------------------------------------------

std::vector<IntersectionData::CodedRanges>
IntersectionData::codedRanges(const std::vector<int>& codeIds) const {
    // The code ids must be sorted for the binary search. Documents without a matching coding are
    // left out; a document in the result may hold only one code of a pair, which pairPassages
    // checks.
    std::vector<CodedRanges> result;
    for (int id : relevantDocuments_) {
        const auto* raw = dynamic_cast<const Document*>(DataItem::findById(id));
        std::shared_ptr<Document> document = findDocument(raw);
        if (!document)
            continue;
        CodedRanges ranges;
        for (const auto& coding : PassageRegistry::getCodings(document.get())) {
            const Code* code = coding->getCode().get();
            if (code && coding->getLength() > 0 &&
                std::binary_search(codeIds.begin(), codeIds.end(), code->getId()))
                ranges.byCode[code->getId()].push_back(coding->getRange());
        }
        if (!ranges.byCode.empty()) {
            ranges.document = std::move(document);
            result.push_back(std::move(ranges));
        }
    }
    return result;
}

// Appends one range for each stretch where codings of both codes are open. With a on 0 to 10 and 8
// to 20 and b on 5 to 15, the overlap starts at 5, survives the end of a's first coding at 10
// because the second is open, and ends at 15, giving the single range 5 to 15.
void IntersectionData::pairPassages(int a, int b, const std::vector<CodedRanges>& documents,
                                    std::vector<std::shared_ptr<Passage>>& out) const {
    if (a == b)
        return;
    struct Border {
        int position;
        bool opening;
        int side;
        bool operator<(const Border& o) const {
            // At the same position closing comes before opening, as in the counting sweep. Codings
            // that merely touch therefore yield no passage of length 0.
            return position != o.position ? position < o.position : (!opening && o.opening);
        }
    };
    std::vector<Border> borders;
    for (const CodedRanges& document : documents) {
        const auto ra = document.byCode.find(a);
        const auto rb = document.byCode.find(b);
        if (ra == document.byCode.end() || rb == document.byCode.end())
            continue;
        borders.clear();
        for (const Range& r : ra->second) {
            borders.push_back({r.getStart(), true, 0});
            borders.push_back({r.getEnd(), false, 0});
        }
        for (const Range& r : rb->second) {
            borders.push_back({r.getStart(), true, 1});
            borders.push_back({r.getEnd(), false, 1});
        }
        std::sort(borders.begin(), borders.end());
        int depth[2] = {0, 0};
        // The value -1 means that no overlap is open, which relies on positions not being
        // negative.
        int start = -1;
        for (const Border& border : borders) {
            if (border.opening) {
                ++depth[border.side];
                if (start < 0 && depth[0] > 0 && depth[1] > 0)
                    start = border.position;
            } else {
                --depth[border.side];
                if (start >= 0 && (depth[0] == 0 || depth[1] == 0)) {
                    Range range;
                    range.setLimits(start, border.position);
                    out.push_back(std::make_shared<DocRange>(document.document, range));
                    start = -1;
                }
            }
        }
    }
}

// Works on two given codes without their descendants and appends to the list. A code paired with
// itself yields nothing.
void IntersectionData::getPassages(const std::shared_ptr<Code>& a, const std::shared_ptr<Code>& b,
                                   std::vector<std::shared_ptr<Passage>>& out) const {
    if (!a || !b || a->getId() == b->getId())
        return;
    std::vector<int> ids{a->getId(), b->getId()};
    sortUnique(ids);
    pairPassages(a->getId(), b->getId(), codedRanges(ids), out);
}

std::vector<std::shared_ptr<Passage>> IntersectionData::getPassages(int column, int row) {
    std::vector<std::shared_ptr<Passage>> result;
    // Totals lie at index -1 and have no passages, and a pair without a cell needs no search.
    if (column < 0 || row < 0 || column >= static_cast<int>(codes_.size()) ||
        row >= static_cast<int>(codes_.size()) || !find(column, row))
        return result;
    const std::shared_ptr<Code>& a = codes_[static_cast<std::size_t>(column)];
    const std::shared_ptr<Code>& b = codes_[static_cast<std::size_t>(row)];
    // With aggregation a cell stands for both codes and everything below them, so the codes of one
    // list are paired with those of the other.
    std::vector<std::shared_ptr<Code>> la{a}, lb{b};
    if (isAggregationByCodes()) {
        const auto da = a->getDescendants(), db = b->getDescendants();
        la.insert(la.end(), da.begin(), da.end());
        lb.insert(lb.end(), db.begin(), db.end());
    }
    std::vector<int> ids;
    for (const auto& code : la)
        ids.push_back(code->getId());
    for (const auto& code : lb)
        ids.push_back(code->getId());
    sortUnique(ids);
    // The codings of all codes concerned are collected once, not once per pair.
    const std::vector<CodedRanges> documents = codedRanges(ids);
    // The two lists can overlap, completely so on the diagonal, where X with Y also comes up as Y
    // with X. keyOf gives both the same key, so the ranges are appended once.
    std::set<long long> seen;
    for (const auto& x : la)
        for (const auto& y : lb)
            if (seen.insert(keyOf(x->getId(), y->getId())).second)
                pairPassages(x->getId(), y->getId(), documents, result);
    return result;
}

// --- relevance and notifications --------------------------------------------------------------

bool IntersectionData::isInScope(const Document* document) const {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project || !document || dynamic_cast<const Memo*>(document))
        return false;
    // A document that refers to a dialog is judged by the project of that dialog, not by its own.
    if (const auto* reference = dynamic_cast<const AIDialogReference*>(document)) {
        const auto dialog = reference->getDialog();
        return dialog && dialog->getProject() == project;
    }
    return dynamic_cast<const Text*>(document) && document->getProject() == project;
}

// Looks in the collected ids first, then at the open scope, and last at the owner of a memo. The
// owner rules have to match what getAllConnectedDocuments collects; otherwise a change to a new
// memo's codings is missed or causes a needless recount.
bool IntersectionData::isRelevantDocument(const Document* document) const {
    if (!document)
        return false;
    if (std::binary_search(relevantDocuments_.begin(), relevantDocuments_.end(), document->getId()))
        return true;
    if (allScope_ && isInScope(document))
        return true;
    const auto* memo = dynamic_cast<const Memo*>(document);
    if (!memo)
        return false;
    // A memo made after the last recount: its owner decides.
    const auto owner = memo->getOwner().lock();
    const auto textRelevant = [&](const Document* text) {
        return text && !dynamic_cast<const Memo*>(text) &&
               (std::binary_search(relevantDocuments_.begin(), relevantDocuments_.end(),
                                   text->getId()) ||
                (allScope_ && isInScope(text)));
    };
    if (const auto comment = std::dynamic_pointer_cast<Comment>(owner))
        return textRelevant(comment->getDocument().get());
    if (const auto text = std::dynamic_pointer_cast<Text>(owner))
        return textRelevant(text.get());
    // With an empty selection no group is visited when the ids are collected, so a group's memo
    // counts only if the group itself was selected.
    if (const auto group = std::dynamic_pointer_cast<Group>(owner))
        return !allScope_ && holds(filterData_.getGroups(), group.get());
    if (const auto dialog = std::dynamic_pointer_cast<AIDialog>(owner))
        return allScope_ ? dialog->getProject() == Project::getActiveProject()
                         : holds(filterData_.getAIDialogs(), dialog.get());
    if (const auto code = std::dynamic_pointer_cast<Code>(owner))
        return itemsToRow_.count(code->getId()) > 0;
    return false;
}

// Only codings matter here; other passages fail the cast and change no count.
bool IntersectionData::isRelevant(const Passage* passage) const {
    const auto* coding = dynamic_cast<const Coding*>(passage);
    if (!coding || !coding->getCode() || !isCounted(*coding->getCode()))
        return false;
    return isRelevantDocument(coding->getDocument().get());
}

void IntersectionData::afterInsertPassage(Passage* passage) {
    if (!isHandleNotifications())
        return;
    if (isRelevant(passage))
        recalculationNeeded_ = true;
    update();
}

// Sorts changes into two kinds: a new range in a document with a recorded order only queues that
// document, while other relevant changes demand a recount.
void IntersectionData::afterUpdatePassage(const PassageEvent& event) {
    if (!isHandleNotifications())
        return;
    const Passage* passage = event.getPassage().get();
    // Typing moves every coding behind the caret: once their document waits for its order
    // check, a further range change there adds nothing.
    if (event.getProperty() == PassageEvent::RANGE && passage && passage->getDocument() &&
        !recalculationNeeded_ && rangeChecks_.count(passage->getDocument()->getId())) {
        update();
        return;
    }
    if (isRelevant(passage)) {
        // A range change alone is judged by the border order at the next update.
        if (event.getProperty() == PassageEvent::RANGE && orderCovers(passage))
            rangeChecks_.insert(passage->getDocument()->getId());
        else
            recalculationNeeded_ = true;
    }
    update();
}

void IntersectionData::afterMovePassages(const PassageMove& move) {
    if (!isHandleNotifications())
        return;
    // What `afterUpdatePassage` concludes for each moved passage, decided once for the document:
    // a counted document with an order waits for its order check (a check whose moved borders
    // are no counted ones finds the order unchanged); one without an order is recounted when a
    // relevant coding moved.
    const Document* document = move.getDocument().get();
    // A document already waiting is left out, which also guarantees moveKeepsOrder that the order
    // held before this move.
    if (!recalculationNeeded_ && document && !rangeChecks_.count(document->getId()) &&
        isRelevantDocument(document)) {
        if (orders_.count(document->getId())) {
            if (!moveKeepsOrder(move))
                rangeChecks_.insert(document->getId());
        } else if (std::any_of(move.getPassages().begin(), move.getPassages().end(),
                               [this](const auto& p) { return isRelevant(p.get()); }))
            recalculationNeeded_ = true;
    }
    update();
}

bool IntersectionData::moveKeepsOrder(const PassageMove& move) const {
    // Called while the order held before the move. Moving forwards keeps the moved borders
    // among each other and puts them behind every border that stays, unless a counted coding
    // that stays reaches beyond the move's start (closing after it): typing outside codings
    // needs no look at the order.
    const int from = move.getFrom();
    // False only means that the order has to be looked at, not that it changed. With a move
    // starting at 10, a counted coding from 5 to 12 that stays can be overtaken by a border moved
    // from 11 to 14, so it calls for the check.
    if (move.getOffset() <= 0)
        return false;
    for (const auto& coding : PassageRegistry::getCodings(move.getDocument().get(), Range(from, 1)))
        if (coding->getStart() < from && coding->getEnd() > from && coding->getCode() &&
            isCounted(*coding->getCode()))
            return false;
    return true;
}

bool IntersectionData::orderCovers(const Passage* passage) const {
    // Every counted coding of a counted document is in its order, among the borders or, with
    // length 0, among the empty ones; `orderHolds` checks both.
    return passage && passage->getDocument() && orders_.count(passage->getDocument()->getId()) > 0;
}

bool IntersectionData::orderHolds(int documentId) const {
    // A missing order counts as broken and leads to a recount.
    const auto it = orders_.find(documentId);
    if (it == orders_.end())
        return false;
    for (const Coding* coding : it->second.empty)
        if (coding->getLength() > 0)
            return false;
    // The sweep sees the borders sorted by position, a closing one before an opening one at
    // the same position; while the old order is still sorted so, it counts the same (borders
    // of one kind that come to share a position pair the same codes in either order).
    const auto& borders = it->second.borders;
    IntervalBorder previous;
    for (std::size_t i = 0; i < borders.size(); ++i) {
        const auto& [coding, opening] = borders[i];
        // A coding that shrank to nothing may have taken an intersection with it, even if the
        // borders are still sorted.
        if (coding->getLength() <= 0)
            return false;
        // With A on 0 to 5 and B on 7 to 12, A may grow to 7, since its closing border still comes
        // first there. If it grows to 8, B's opening at 7 follows a closing at 8, the order breaks
        // and the new intersection gets counted.
        const IntervalBorder current{opening ? coding->getStart() : coding->getEnd(), opening};
        if (i > 0 && current < previous)
            return false;
        previous = current;
    }
    return true;
}

// Relevance is judged while the passage still has its code and document. The update waits for
// afterDeletePassage, which receives only an address and could no longer tell.
void IntersectionData::beforeDeletePassage(Passage* passage) {
    if (isHandleNotifications() && isRelevant(passage))
        recalculationNeeded_ = true;
}

void IntersectionData::afterDeletePassage(const void*) {
    if (isHandleNotifications())
        update();
}

void IntersectionData::afterUpdateGroup(const std::weak_ptr<Group>& group,
                                        Group::Property property) {
    if (!isHandleNotifications())
        return;
    // Members matter only for a group chosen in the filter, because its texts were collected
    // through the membership.
    if (!recalculationNeeded_ && !filterData_.groupsEmpty() && property == Group::MEMBERS &&
        holds(filterData_.getGroups(), group.lock().get()))
        recalculationNeeded_ = true;
    update();
}

// Without aggregation the counts do not depend on the code tree, so changed children are ignored.
void IntersectionData::afterUpdateCode(Code* code, Code::Property property) {
    if (!isHandleNotifications() || property != Code::CHILDREN || !isAggregationByCodes() || !code)
        return;
    bool concerned = false;
    // A column at the changed code or above it gathers from the changed branch. Otherwise the
    // columns below are searched, and only those with children of their own count as concerned.
    for (int id : code->getReverseIdPath())
        concerned = concerned || itemsToCol_.count(id) > 0;
    if (!concerned)
        for (const auto& descendant : code->getDescendants())
            concerned = concerned || (!descendant->getChildren().empty() &&
                                      itemsToCol_.count(descendant->getId()));
    if (concerned)
        recalculationNeeded_ = true;
    update();
}

// The path upwards is read before the code is gone. A selected code on it means that an aggregated
// column may lose codings; the recount itself is triggered from afterDeleteCode.
void IntersectionData::beforeDeleteCode(Code* code) {
    if (!isHandleNotifications() || !isAggregationByCodes() || !code)
        return;
    for (int id : code->getReverseIdPath())
        if (itemsToCol_.count(id))
            recalculationNeeded_ = true;
}

void IntersectionData::afterDeleteCode(const void*) {
    if (isHandleNotifications())
        update();
}

// While the table is inactive the marks stay as they are, so the pending work is done at a later
// call.
void IntersectionData::doUpdate() {
    if (!isActive())
        return;
    if (!recalculationNeeded_) {
        if (rangeChecks_.empty())
            return;
        // One broken order is enough for a full recount, as there is no recount of a single
        // document. If all orders hold, the counts are unchanged and no CHANGED is raised.
        const bool same = std::all_of(rangeChecks_.begin(), rangeChecks_.end(),
                                      [this](int id) { return orderHolds(id); });
        rangeChecks_.clear();
        if (same)
            return;
    }
    // Reset before calculating, so a mark set from here on is not lost.
    recalculationNeeded_ = false;
    calculateCells(filterData_);
    notifyRelationalDataAction(RelationalDataAction::CHANGED);
}

// --- texts ------------------------------------------------------------------------------------

wxString IntersectionData::codeName(int index) const {
    // The index -1 of a total, an index out of range and an empty place in codes_ all give an
    // empty name.
    if (index < 0 || index >= static_cast<int>(codes_.size()) ||
        !codes_[static_cast<std::size_t>(index)])
        return {};
    return Converter::kastr2wxstr(codes_[static_cast<std::size_t>(index)]->getSnippedPath(60));
}

wxString IntersectionData::getLabel(int column, int row) {
    const BaseTypeDataEntry* entry = find(column, row);
    // A missing entry and a zero look the same to the user.
    return entry && entry->intValue != 0 ? wxString::Format("%i", entry->intValue) : wxString("-");
}

wxString IntersectionData::getToolTip(int column, int row) {
    // The grand total is handled first because neither of its indexes names a code.
    if (column == -1 && row == -1)
        return uiText("CALCULATION_INTERSECTION_GLOBAL_AGGREGATION_TOOLTIP");
    const BaseTypeDataEntry* entry = find(column, row);
    const wxString number = wxString::Format("%i", entry ? entry->intValue : 0);
    // In a total only one index is real: for column -1 the code is that of the row, for row -1
    // that of the column.
    if (column == -1 || row == -1)
        return fillPlaceholders(
            uiText("CALCULATION_INTERSECTION_AGGREGATION_TOOLTIP"),
            {{"%code%", codeName(column == -1 ? row : column)}, {"%number%", number}});
    return fillPlaceholders(
        uiText("CALCULATION_INTERSECTION_CELL_TOOLTIP"),
        {{"%code1%", codeName(column)}, {"%code2%", codeName(row)}, {"%number%", number}});
}
