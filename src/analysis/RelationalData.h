#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/point.hpp>
#include <boost/geometry/index/rtree.hpp>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

/// The value of one key of a table: which field holds it is told by `kind`.
struct BaseTypeDataEntry {
    enum Kind : unsigned { BOOLEAN = 0, FLOATING = 1, INTEGER = 2 };

    int column = 0;
    int row = 0;
    unsigned kind = BOOLEAN;
    int intValue = 0;
    double doubleValue = 0.0;
    bool boolValue = false;
    /// The passages (codings or comments) behind the value, in the order they were collected;
    /// empty for totals.
    std::vector<int> passageIds;
};

KA_SIGNAL_HUB(RelationalDataAction);

namespace relational {

namespace bg = boost::geometry;
namespace bgi = boost::geometry::index;
using Point = bg::model::point<int, 2, bg::cs::cartesian>;
using Box = bg::model::box<Point>;

template <class Entry> struct RelationalScope {
    Point point;
    Entry* entry = nullptr;
};

template <class Entry> struct IndexableRelationalScope {
    using result_type = const Point&;
    const Point& operator()(const RelationalScope<Entry>& scope) const { return scope.point; }
};

template <class Entry> struct SameRelationalScope {
    bool operator()(const RelationalScope<Entry>& a, const RelationalScope<Entry>& b) const {
        return a.entry == b.entry && bg::equals(a.point, b.point);
    }
};

/// Storage for the entries a store makes itself: fixed-size blocks that never move (so an
/// entry's address stays valid while the store holds it), handed out slot by slot, with a list
/// of returned slots. One allocation per block instead of one per entry. A returned or reset
/// slot is made a fresh entry when handed out again, keeping the capacity of its id list.
template <class Entry> class EntryPool {
public:
    EntryPool() = default;
    EntryPool(const EntryPool&) = delete;
    EntryPool& operator=(const EntryPool&) = delete;

    Entry* take() {
        Entry* entry = nullptr;
        if (!free_.empty()) {
            entry = free_.back();
            free_.pop_back();
        } else {
            if (next_ == blocks_.size() * kBlock)
                addBlock();
            entry = &blocks_[next_ / kBlock][next_ % kBlock];
            ++next_;
        }
        renew(*entry);
        ++inUse_;
        return entry;
    }

    /// Takes back an entry handed out by `take`.
    void give(Entry* entry) {
        free_.push_back(entry);
        --inUse_;
    }

    /// Whether the entry lies in one of the blocks. Entries usually come in the order they
    /// were made: the block of the last hit is tried first.
    bool owns(const Entry* entry) const {
        const std::less<const Entry*> before;
        if (lastHit_ && !before(entry, lastHit_) && before(entry, lastHit_ + kBlock))
            return true;
        auto it = std::upper_bound(starts_.begin(), starts_.end(), entry, before);
        if (it == starts_.begin())
            return false;
        const Entry* start = *--it;
        if (before(entry, start) || !before(entry, start + kBlock))
            return false;
        lastHit_ = start;
        return true;
    }

    /// Every slot is free again; blocks beyond what the use since the last reset needed are
    /// released (none when nothing was handed out since: a store cleared twice keeps them).
    void reset() {
        const std::size_t needed = (next_ + kBlock - 1) / kBlock;
        if (next_ > 0 && needed < blocks_.size()) {
            blocks_.resize(needed);
            rebuildStarts();
        }
        next_ = 0;
        inUse_ = 0;
        free_.clear();
    }

private:
    static constexpr std::size_t kBlock = 1024;

    static void renew(Entry& entry) {
        if constexpr (requires { entry.passageIds.clear(); }) {
            auto ids = std::move(entry.passageIds);
            ids.clear();
            entry = Entry();
            entry.passageIds = std::move(ids);
        } else {
            entry = Entry();
        }
    }
    void addBlock() {
        blocks_.push_back(std::make_unique<Entry[]>(kBlock));
        rebuildStarts();
    }
    void rebuildStarts() {
        lastHit_ = nullptr;
        starts_.clear();
        for (const auto& block : blocks_)
            starts_.push_back(block.get());
        std::sort(starts_.begin(), starts_.end(), std::less<const Entry*>());
    }

    std::vector<std::unique_ptr<Entry[]>> blocks_;
    std::vector<const Entry*> starts_; // the blocks' addresses, sorted
    mutable const Entry* lastHit_ = nullptr;
    std::size_t next_ = 0; // slots handed out from the blocks so far
    std::size_t inUse_ = 0;
    std::vector<Entry*> free_;
};

} // namespace relational

/// The sparse value store of a table: entries addressed by (column index, row index), where -1
/// stands for the total of a row or column and (-1, -1) for the grand total. Kept in an R-tree
/// (quadratic split, 8 and 4 elements per node) over integer points. The store owns its entries:
/// removing a key, clearing with deletion and destruction free them. Entries are best made by
/// the store (`createEntry`, held in blocks, no allocation each); an entry allocated with `new`
/// may be inserted as well. A symmetric store keeps (a, b) as (min, max). GUI thread only.
template <class Entry> class RelationalData : public RelationalDataActionObserveable {
public:
    RelationalData() = default;
    RelationalData(const RelationalData&) = delete;
    RelationalData& operator=(const RelationalData&) = delete;
    ~RelationalData() override { clearStore(true); }

    /// A fresh entry held by the store, to be inserted; until it is, it lives until the store
    /// is cleared with deletion or destroyed.
    Entry* createEntry() { return pool_.take(); }

    /// Stores the entry (made by `createEntry` or with `new`) at the (normalised) key, which it
    /// writes into the entry; the caller has looked the key up first and inserts only where there
    /// is no value.
    void insert(int column, int row, Entry* entry) {
        normalise(column, row);
        entry->column = column;
        entry->row = row;
        index_.insert({relational::Point(column, row), entry});
        if (!pool_.owns(entry))
            ++adopted_;
        largestColumn_ = std::max(largestColumn_, column);
        largestRow_ = std::max(largestRow_, row);
    }

    /// A key with the entry to store there.
    struct Keyed {
        int column = 0;
        int row = 0;
        Entry* entry = nullptr;
    };

    /// Stores every entry at its key as `insert` does (no key may be taken yet, nor repeat in
    /// the list). An empty store is built in one pass over the list (bulk loading), which is
    /// much faster than inserting the entries one by one; the store then answers the same.
    void insertAll(const std::vector<Keyed>& entries) {
        staged_.reserve(staged_.size() + entries.size());
        for (const Keyed& keyed : entries)
            stage(keyed.column, keyed.row, keyed.entry);
        insertStaged();
    }

    /// Collects the entry for the key; the store has it once `insertStaged` has run (until
    /// then lookups do not see it). For building many keys at once without a list of its own.
    void stage(int column, int row, Entry* entry) {
        normalise(column, row);
        entry->column = column;
        entry->row = row;
        staged_.push_back({relational::Point(column, row), entry});
    }

    /// Stores the collected entries as `insertAll` does.
    void insertStaged() {
        for (const auto& scope : staged_) {
            largestColumn_ = std::max(largestColumn_, relational::bg::get<0>(scope.point));
            largestRow_ = std::max(largestRow_, relational::bg::get<1>(scope.point));
            if (!pool_.owns(scope.entry))
                ++adopted_;
        }
        if (index_.empty())
            index_ = Index(staged_.begin(), staged_.end());
        else
            index_.insert(staged_.begin(), staged_.end());
        // The list keeps its room for the next build (a recount stores about as many keys).
        staged_.clear();
    }

    /// Takes every value at exactly the key out and frees it; a key without value changes
    /// nothing. The maxima are never lowered.
    void remove(int column, int row) {
        normalise(column, row);
        std::vector<relational::RelationalScope<Entry>> found;
        index_.query(relational::bgi::covered_by(box(column, row, column, row)),
                     std::back_inserter(found));
        for (const auto& scope : found) {
            index_.remove(scope);
            release(scope.entry);
        }
    }

    /// The entry at the key, or null.
    Entry* find(int column, int row) const {
        normalise(column, row);
        for (auto it = index_.qbegin(relational::bgi::covered_by(box(column, row, column, row)));
             it != index_.qend(); ++it)
            return it->entry;
        return nullptr;
    }

    /// The entries of a row (never its total); a symmetric store adds the pairs in which the
    /// index is the first coordinate, so every stored pair with the index is found once.
    std::vector<Entry*> findCols(int row) const {
        std::vector<Entry*> result;
        collect(box(0, row, largestColumn_, row), result);
        if (symmetric_) {
            if (row > 0)
                collect(box(row, 0, row, row - 1), result);
            if (row < largestRow_)
                collect(box(row, row + 1, row, largestRow_), result);
        }
        return result;
    }

    /// The entries whose keys lie in the rectangle (borders included), in the index's order.
    std::vector<Entry*> findIn(int column0, int row0, int column1, int row1) const {
        std::vector<Entry*> result;
        collect(box(column0, row0, column1, row1), result);
        return result;
    }

    /// With the flag, frees every entry first; then empties the index and resets the maxima.
    virtual void clear(bool deleteEntries) { clearStore(deleteEntries); }

    int getLargestColumnIndex() const { return largestColumn_; }
    int getLargestRowIndex() const { return largestRow_; }
    std::size_t size() const { return index_.size(); }
    void setSymmetric(bool symmetric) { symmetric_ = symmetric; }
    bool isSymmetric() const { return symmetric_; }

    /// Every stored entry (for dumps and comparisons), in the index's order.
    std::vector<const Entry*> allEntries() const {
        std::vector<const Entry*> result;
        for (const auto& scope : index_)
            result.push_back(scope.entry);
        return result;
    }

private:
    using Index =
        relational::bgi::rtree<relational::RelationalScope<Entry>, relational::bgi::quadratic<8, 4>,
                               relational::IndexableRelationalScope<Entry>,
                               relational::SameRelationalScope<Entry>>;

    static relational::Box box(int c0, int r0, int c1, int r1) {
        return relational::Box(relational::Point(c0, r0), relational::Point(c1, r1));
    }
    void normalise(int& column, int& row) const {
        if (symmetric_ && column > row)
            std::swap(column, row);
    }
    void collect(const relational::Box& area, std::vector<Entry*>& out) const {
        for (auto it = index_.qbegin(relational::bgi::covered_by(area)); it != index_.qend(); ++it)
            out.push_back(it->entry);
    }
    void release(Entry* entry) {
        if (pool_.owns(entry)) {
            pool_.give(entry);
        } else {
            delete entry;
            --adopted_;
        }
    }
    void clearStore(bool deleteEntries) {
        if (deleteEntries) {
            if (adopted_ > 0) {
                for (const auto& scope : index_)
                    if (!pool_.owns(scope.entry))
                        delete scope.entry;
            }
            pool_.reset();
        }
        adopted_ = 0;
        staged_.clear();
        index_.clear();
        largestColumn_ = 0;
        largestRow_ = 0;
    }

    relational::EntryPool<Entry> pool_;
    std::vector<relational::RelationalScope<Entry>> staged_;
    Index index_;
    /// Entries inserted that the store did not make (allocated with `new`).
    std::size_t adopted_ = 0;
    int largestRow_ = 0;
    int largestColumn_ = 0;
    bool symmetric_ = false;
};
