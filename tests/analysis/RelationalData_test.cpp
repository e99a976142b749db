/*
 * Exercises a store of entry pointers keyed by column and row, then the equality and association
 * rules of table cells. Entries reach the store in two ways: allocated by the caller and handed
 * over through insert, or made by createEntry and inserted afterwards. What frees an entry depends
 * on that origin and on the flag given to clear, so the order of insert, remove and clear matters
 * in these tests. Symmetric stores fold a key and its mirror into one, while asymmetric stores
 * keep them apart and accept -1 as a total's index.
 */
#include "AnalysisFixture.h"

#include "analysis/RelationalData.h"
#include "analysis/TableCell.h"

#include <map>
#include <vector>

using namespace analysistest;

namespace {

// Allocates with plain new, so somebody must delete the result. The tests pass it to insert, after
// which remove, clear(true) or the store's destructor frees it.
BaseTypeDataEntry* entry(int value) {
    auto* result = new BaseTypeDataEntry();
    result->kind = BaseTypeDataEntry::INTEGER;
    result->intValue = value;
    return result;
}

// Sorting makes the comparison independent of the order in which the store returns entries.
// Duplicates are kept, so an entry reported twice makes the expectation fail.
std::vector<std::pair<int, int>> keysOf(const std::vector<BaseTypeDataEntry*>& entries) {
    std::vector<std::pair<int, int>> keys;
    for (const auto* e : entries)
        keys.emplace_back(e->column, e->row);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Counts the CHANGED and REMOVED actions raised by a hub. The slot is bound to this object's
// address, so the counter has to stay in place while it is connected.
class ChangeCounter {
public:
    explicit ChangeCounter(RelationalDataActionObserveable& hub) {
        connections_ += hub.connectRelationalDataAction(RelationalDataAction::CHANGED,
                                                        &ChangeCounter::on, this);
        connections_ += hub.connectRelationalDataAction(RelationalDataAction::REMOVED,
                                                        &ChangeCounter::on, this);
    }
    int count = 0;

private:
    SlotResult on(RelationalDataActionSlotData) {
        ++count;
        // Lets the remaining slots run, so counting does not disturb other listeners.
        return SlotResult::NEXT_SLOT;
    }
    ScopedConnections connections_;
};

} // namespace

TEST(RelationalDataTest, SymmetricKeysAreStoredOnce) {
    RelationalData<BaseTypeDataEntry> store;
    store.setSymmetric(true);
    store.insert(3, 1, entry(7));
    const BaseTypeDataEntry* found = store.find(3, 1);
    ASSERT_NE(found, nullptr);
    EXPECT_EQ(found, store.find(1, 3));
    EXPECT_EQ(found->column, 1);
    EXPECT_EQ(found->row, 3);
    // The maxima follow the stored key, not the arguments: insert(3, 1) is kept as (1, 3), giving
    // column 1 and row 3.
    EXPECT_EQ(store.getLargestColumnIndex(), 1);
    EXPECT_EQ(store.getLargestRowIndex(), 3);
    store.insert(2, 2, entry(1));
    store.insert(0, 1, entry(1));
    store.insert(1, 5, entry(1));
    // Every stored pair with index 1 once: (0, 1), (1, 3), (1, 5).
    EXPECT_EQ(keysOf(store.findCols(1)),
              (std::vector<std::pair<int, int>>{{0, 1}, {1, 3}, {1, 5}}));
    // The mirrored key removes the same single entry. Four were inserted, (1, 3), (2, 2), (0, 1)
    // and (1, 5), so three remain.
    store.remove(3, 1);
    EXPECT_EQ(store.find(1, 3), nullptr);
    EXPECT_EQ(store.size(), 3u);
}

TEST(RelationalDataTest, AsymmetricStoreLookupsRowsAndRemoval) {
    RelationalData<BaseTypeDataEntry> store;
    // Declared after the store and therefore destroyed before it, while the hub it is connected to
    // still exists.
    ChangeCounter counter(store);
    store.insert(0, 2, entry(1));
    store.insert(4, 2, entry(2));
    store.insert(-1, 2, entry(3));  // row total
    store.insert(0, -1, entry(4));  // column total
    store.insert(-1, -1, entry(5)); // grand total
    store.insert(1, 0, entry(6));
    EXPECT_EQ(store.find(2, 4), nullptr); // no mirroring
    EXPECT_EQ(store.find(4, 2)->intValue, 2);
    // Without symmetry the argument is matched against the row. The row total at (-1, 2) shares
    // row 2 but is left out because its column is negative.
    EXPECT_EQ(keysOf(store.findCols(2)), (std::vector<std::pair<int, int>>{{0, 2}, {4, 2}}));
    // Row -1 can be asked for like another row. It yields the column total (0, -1) but not the
    // grand total, whose column is -1 too.
    EXPECT_EQ(keysOf(store.findCols(-1)), (std::vector<std::pair<int, int>>{{0, -1}}));
    store.remove(3, 3); // nothing there
    store.remove(4, 2);
    EXPECT_EQ(store.find(4, 2), nullptr);
    // (4, 2) was the only entry in column 4, so the value is a high-water mark, not the largest
    // column in use.
    EXPECT_EQ(store.getLargestColumnIndex(), 4); // never lowered
    EXPECT_EQ(store.size(), 5u);
    EXPECT_EQ(counter.count, 0); // the store itself raises nothing
}

TEST(RelationalDataTest, ClearResetsBothMaxima) {
    RelationalData<BaseTypeDataEntry> store;
    store.insert(5, 7, entry(1));
    store.clear(true);
    EXPECT_EQ(store.getLargestColumnIndex(), 0);
    EXPECT_EQ(store.getLargestRowIndex(), 0);
    EXPECT_TRUE(store.findCols(0).empty());
    EXPECT_TRUE(store.findCols(7).empty());
    // A grand total counts towards the size, yet neither lookup below reports it, not even the one
    // for its own row -1.
    store.insert(-1, -1, entry(1));
    EXPECT_TRUE(store.findCols(0).empty());
    EXPECT_TRUE(store.findCols(-1).empty());
    EXPECT_EQ(store.size(), 1u);
    // Without deletion the caller keeps the entries.
    BaseTypeDataEntry kept;
    store.insert(0, 0, &kept);
    // Must precede clear(false): this entry came from new and remove deletes it, whereas
    // clear(false) would drop the last pointer to it.
    store.remove(-1, -1);
    // Lets go of the stack object before the store is destroyed, since the destructor would
    // otherwise try to free it.
    store.clear(false);
    EXPECT_EQ(store.size(), 0u);
}

// Entries the store makes live in blocks; entries allocated by the caller may sit beside them.
// Removal, clearing and destruction free each kind its own way (the sanitizer runs check that
// nothing leaks or is freed twice), addresses stay put while blocks are added, and a recycled
// slot comes back as a fresh entry.
TEST(RelationalDataTest, EntriesMadeByTheStoreAndAdoptedOnesLiveSideBySide) {
    RelationalData<BaseTypeDataEntry> store;
    // The list of passage ids matters most here: a reused slot that kept its old contents would
    // show up as a non-empty vector.
    const auto isFresh = [](const BaseTypeDataEntry* e) {
        return e->kind == BaseTypeDataEntry::BOOLEAN && e->intValue == 0 && e->doubleValue == 0.0 &&
               !e->boolValue && e->passageIds.empty();
    };
    std::map<std::pair<int, int>, BaseTypeDataEntry*> made;
    for (int i = 0; i < 3000; ++i) { // several blocks
        const int column = i % 60, row = i / 60;
        // Multiples of seven are adopted from the caller, so both kinds are mixed within each row.
        // For example, 63 lands at column 3, row 1 as an adopted entry, and 65 at column 5, row 1
        // as one made by the store.
        BaseTypeDataEntry* e = (i % 7 == 0) ? entry(i) : store.createEntry();
        if (i % 7 != 0) {
            EXPECT_TRUE(isFresh(e));
            e->kind = BaseTypeDataEntry::INTEGER;
            e->intValue = i;
        }
        // Gives each entry heap memory of its own, so freeing an entry without running its
        // destructor would leak.
        e->passageIds = {i, i + 1};
        store.insert(column, row, e);
        made[{column, row}] = e;
    }
    ASSERT_EQ(store.size(), 3000u);
    for (const auto& [key, e] : made) {
        ASSERT_EQ(store.find(key.first, key.second), e);
        EXPECT_EQ(e->intValue, key.second * 60 + key.first);
        EXPECT_EQ(e->passageIds, (std::vector<int>{e->intValue, e->intValue + 1}));
    }
    // Clears the 25 even rows of 60 columns, which is 1500 of the 3000 entries.
    for (int row = 0; row < 50; row += 2) // both kinds go
        for (int column = 0; column < 60; ++column)
            store.remove(column, row);
    EXPECT_EQ(store.size(), 1500u);
    // At most 1500 slots were freed, so 2000 requests also need new ones. These entries are never
    // inserted; the store still owns them, and the old key (0, 0) stays empty.
    for (int i = 0; i < 2000; ++i) // recycled slots first, then new ones
        EXPECT_TRUE(isFresh(store.createEntry())) << i;
    EXPECT_EQ(store.find(0, 0), nullptr);
    EXPECT_EQ(store.find(5, 1)->intValue, 65);

    store.clear(true);
    EXPECT_EQ(store.size(), 0u);
    std::vector<RelationalData<BaseTypeDataEntry>::Keyed> keyed;
    for (int i = 0; i < 2500; ++i) {
        BaseTypeDataEntry* e = (i % 5 == 0) ? entry(0) : store.createEntry();
        EXPECT_TRUE(e->passageIds.empty());
        e->intValue = i + 1;
        keyed.push_back({i % 50, i / 50, e});
    }
    store.insertAll(keyed);
    EXPECT_EQ(store.size(), 2500u);
    for (const auto& k : keyed)
        EXPECT_EQ(store.find(k.column, k.row), k.entry);
    // Both corners are included: columns 0 to 49 of row 3 make 50 entries.
    EXPECT_EQ(store.findIn(0, 3, 49, 3).size(), 50u);
    store.clear(true);

    // Without deletion the caller keeps its own entries; the store's stay until it is cleared
    // with deletion or destroyed.
    BaseTypeDataEntry kept;
    store.insert(1, 1, &kept);
    BaseTypeDataEntry* made2 = store.createEntry();
    store.insert(2, 2, made2);
    store.clear(false);
    // The pointer is still valid after clear(false), because the store only forgot the key and
    // kept the entry's memory.
    store.insert(2, 2, made2);
    EXPECT_EQ(store.find(2, 2), made2);
}

class TableCellTest : public AnalysisFixture {};

TEST_F(TableCellTest, EqualityAndAssociation) {
    const auto t = text(u"t");
    const auto g = group(u"g");
    const auto d = dialog(u"d");
    const auto a = code(u"a");
    const auto b = code(u"b");
    TableFilterData filter;
    filter.setTexts(std::vector{t});
    filter.setCodes(std::vector{a, b});
    TableFilterData other = filter;
    // Has the same number of codes as the first filter and names none that is foreign to it, so
    // comparing sizes and looking up only these codes would wrongly find the two equal.
    other.setCodes(std::vector{a, a});

    const TableCell empty;
    EXPECT_EQ(empty.getCalculation(), Calculation::NONE);
    EXPECT_FALSE(empty.getRowItem());
    EXPECT_FALSE(empty.getColItem());
    EXPECT_FALSE(TableCell::RowItem(std::shared_ptr<Text>()).getItem());

    const TableCell cell(Calculation::FREQUENCY_ABSOLUTE, t, a, filter);
    struct Case {
        const char* name;
        TableCell other;
        bool equal;
    };
    const Case cases[] = {
        {"the same", TableCell(Calculation::FREQUENCY_ABSOLUTE, t, a, filter), true},
        {"another column", TableCell(Calculation::FREQUENCY_ABSOLUTE, t, b, filter), false},
        {"another row kind", TableCell(Calculation::FREQUENCY_ABSOLUTE, g, a, filter), false},
        {"another calculation", TableCell(Calculation::OCCURRENCE_PER_TEXT, t, a, filter), false},
        {"a filter with a repeated code", TableCell(Calculation::FREQUENCY_ABSOLUTE, t, a, other),
         false},
        {"the empty cell", TableCell(), false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        EXPECT_EQ(cell == test.other, test.equal);
        EXPECT_EQ(cell != test.other, !test.equal);
    }
    EXPECT_TRUE(empty == TableCell());

    EXPECT_TRUE(cell.isAssociatedWith(a.get()));
    // b is among the filter's codes, but only the cell's own row and column items count. The group
    // cell below is likewise not associated with t, although its filter holds that text.
    EXPECT_FALSE(cell.isAssociatedWith(b.get()));
    EXPECT_TRUE(cell.isAssociatedWith(t.get()));
    const TableCell groupCell(Calculation::FREQUENCY_ABSOLUTE, g, b, filter);
    EXPECT_TRUE(groupCell.isAssociatedWith(b.get())); // the column's code with a group row
    EXPECT_TRUE(groupCell.isAssociatedWith(g.get()));
    EXPECT_FALSE(groupCell.isAssociatedWith(t.get()));
    const TableCell dialogCell(Calculation::FREQUENCY_ABSOLUTE, d, a, filter);
    EXPECT_TRUE(dialogCell.isAssociatedWith(d));
    EXPECT_TRUE(dialogCell.isAssociatedWith(a.get()));
    const TableCell codeCell(Calculation::INTERSECTIONS, b, a, filter);
    EXPECT_TRUE(codeCell.isAssociatedWith(b.get())); // the row's code
    // The cast converts to the Memoable base first, so the addresses compared belong to the same
    // subobject.
    EXPECT_EQ(codeCell.getRowItem()->getItem().get(), static_cast<Memoable*>(b.get()));
    // The right side is a newly made item, so isSame has to compare what the items refer to, not
    // the holders themselves.
    EXPECT_TRUE(cell.getRowItem()->isSame(std::make_shared<TableCell::RowItem>(t)));
    EXPECT_FALSE(cell.getColItem()->isSame(std::make_shared<TableCell::ColItem>(b)));
}
