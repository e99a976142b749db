/*
 * Checks the value semantics of Pinable, which wraps one item of one kind: text, code, group,
 * dialog, document range, table cell or meta information. One test compares a table of values
 * pairwise against expected item numbers, a second asks the handles… methods which kind a value
 * reports, and a third follows ownership through copy, move and assignment. A value built from an
 * empty pointer, a null document or a cell without a column reports no kind and equals nothing.
 * The last test pins the defaults of PinViewState.
 */
#include "analysis/Pinable.h"

#include "AnalysisFixture.h"

#include "analysis/FilterData.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/MetaInfo.h"
#include "data/Text.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

using namespace analysistest;

namespace {

class PinableTest : public AnalysisFixture {};

// Every pair of a fixture of values of every kind, in both orders: a value equals exactly the
// values of its group (the same item), nothing else.
TEST_F(PinableTest, EqualityIsByKindAndItem) {
    const auto t = text(u"T");
    const auto twin = text(u"T"); // equal title and content, another object
    const auto other = text(u"U");
    const auto c = code(u"C"), d = code(u"D");
    const auto g = group(u"G");
    const auto ai = dialog(u"A");
    const auto info = std::make_shared<AIMetaInfo>(nullptr, project);
    TableFilterData filter;
    filter.setTexts(std::vector{t});
    filter.setCodes(std::vector{c});
    const TableCell cell(Calculation::FREQUENCY_ABSOLUTE, t, c, filter);
    // Has a row item but no column, which is enough for the value to count as no table cell;
    // KindTests checks the same case through handlesTableCell().
    TableCell withoutColumn(Calculation::FREQUENCY_ABSOLUTE, t, nullptr, filter);

    struct Value {
        std::string name;
        Pinable pinable;
        int item; // values of one item are equal; 0 equals nothing, not even itself
    };
    // A new row needs an item number of its own unless it must equal an existing row; gaps in the
    // numbering do no harm. Ranges are written as start and length, so Range(3, 3) and Range(2, 4)
    // each differ from Range(2, 3) in one part only.
    const std::vector<Value> values = {
        {"text", Pinable(t), 1},
        {"same text", Pinable(t), 1},
        {"twin text", Pinable(twin), 2},
        {"code", Pinable(c), 3},
        {"other code", Pinable(d), 4},
        {"group", Pinable(g), 5},
        {"dialog", Pinable(ai), 6},
        {"range", Pinable(DocRange(t, Range(2, 3))), 7},
        {"range made apart", Pinable(DocRange(t, Range(2, 3))), 7},
        {"start + 1", Pinable(DocRange(t, Range(3, 3))), 8},
        {"length + 1", Pinable(DocRange(t, Range(2, 4))), 9},
        {"same range, other text", Pinable(DocRange(other, Range(2, 3))), 10},
        {"negative range", Pinable(DocRange(t, Range(-1, -2))), 11},
        {"negative range again", Pinable(DocRange(t, Range(-1, -2))), 11},
        {"cell", Pinable(cell), 12},
        {"equal cell", Pinable(TableCell(cell)), 12},
        {"cell without column", Pinable(withoutColumn), 0},
        {"cell without column again", Pinable(withoutColumn), 0},
        {"meta information", Pinable(info), 15},
        {"empty text", Pinable(std::shared_ptr<Text>()), 0},
        {"empty code", Pinable(std::shared_ptr<Code>()), 0},
        {"empty meta information", Pinable(std::shared_ptr<AIMetaInfo>()), 0},
        {"null document", Pinable(DocRange()), 0},
    };
    for (const Value& a : values)
        for (const Value& b : values) {
            // The loops also pair each value with itself. "text" and "same text" both carry 1, so
            // they must be equal; "cell without column" carries 0, so a == a must be false and a
            // != a true for it.
            const bool same = a.item != 0 && a.item == b.item;
            EXPECT_EQ(a.pinable == b.pinable, same) << a.name << " == " << b.name;
            EXPECT_EQ(a.pinable != b.pinable, !same) << a.name << " != " << b.name;
        }
}

TEST_F(PinableTest, KindTests) {
    const auto t = text(u"T");
    const auto c = code(u"C");
    TableFilterData filter;
    // The range lies in a text, yet the value must report only the range kind and not the text
    // kind.
    const Pinable range(DocRange(t, Range(0, 2)));
    EXPECT_TRUE(range.handlesDocRange());
    EXPECT_FALSE(range.handlesText());
    EXPECT_FALSE(Pinable(DocRange()).handlesDocRange()); // the registry's null document
    EXPECT_FALSE(Pinable(DocRange(nullptr, Range::NULL_RANGE)).handlesDocRange());
    EXPECT_FALSE(
        Pinable(TableCell(Calculation::FREQUENCY_ABSOLUTE, t, nullptr, filter)).handlesTableCell());
    EXPECT_TRUE(
        Pinable(TableCell(Calculation::FREQUENCY_ABSOLUTE, t, c, filter)).handlesTableCell());

    const Pinable info(std::make_shared<AIMetaInfo>(nullptr, project));
    EXPECT_TRUE(info.handlesAIMetaInfo());
    // Kinds exclude each other: a value that holds meta information must answer false to the other
    // six questions.
    EXPECT_FALSE(info.handlesText() || info.handlesCode() || info.handlesGroup() ||
                 info.handlesAIDialog() || info.handlesDocRange() || info.handlesTableCell());
    // Asking for the range of a value of another kind is allowed and yields a range with a null
    // document.
    EXPECT_EQ(info.getDocRange().getDocument(), nullptr);

    // The static type of an empty pointer leaves no trace: even the kind it was built from is
    // denied.
    for (const Pinable& empty :
         {Pinable(std::shared_ptr<Text>()), Pinable(std::shared_ptr<Group>()),
          Pinable(std::shared_ptr<AIDialog>()), Pinable(std::shared_ptr<AIMetaInfo>())})
        EXPECT_FALSE(empty.handlesText() || empty.handlesCode() || empty.handlesGroup() ||
                     empty.handlesAIDialog() || empty.handlesDocRange() ||
                     empty.handlesTableCell() || empty.handlesAIMetaInfo());
}

// The value keeps its item alive after the registry let it go; copies compare equal.
TEST_F(PinableTest, KeepsItsItemAliveAndCopiesAreEqual) {
    // Watches the text without owning it, so expired() tells whether some owner is left.
    std::weak_ptr<Text> weak;
    std::optional<Pinable> kept;
    {
        auto t = text(u"Gone");
        weak = t;
        const Pinable original(t);
        Pinable copy = original;
        Pinable moved = std::move(copy);
        // Starts as an empty value of another kind, so the assignment has to replace the kind as
        // well as the item.
        Pinable assigned(std::shared_ptr<Code>{});
        assigned = original;
        EXPECT_EQ(moved, original);
        EXPECT_EQ(assigned, original);
        kept.emplace(original);
        // After this call and the end of the block, the registry, the local pointer and the local
        // values have all let go, which leaves the value in kept as the owner.
        DocumentRegistry::remove(t);
    }
    EXPECT_FALSE(weak.expired());
    EXPECT_EQ(kept->getTxt()->getTitle(), u"Gone");
    kept.reset();
    // Shows that kept was the last owner; a share held elsewhere would make the check before the
    // reset prove nothing.
    EXPECT_TRUE(weak.expired());
}

TEST(PinViewState, DefaultHasNothing) {
    const PinViewState state;
    EXPECT_EQ(state.origin.getDocument(), nullptr);
    EXPECT_TRUE(state.searchString.empty());
    EXPECT_EQ(state.searchMode, 0);
    EXPECT_FALSE(state.pinned);
}

} // namespace
