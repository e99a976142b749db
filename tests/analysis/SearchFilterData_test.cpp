/*
 * Checks the default values of the search filter records, the names of the result modes and the
 * list helpers used with filter entries. The helpers work on object identity: lists are compared
 * or rearranged by which text they point to, not by its title. Table-driven cases pair each input
 * with its expected outcome, and expired weak references stand beside live ones to fix how they
 * are treated.
 */
#include "AnalysisFixture.h"

#include "analysis/SearchFilterData.h"

using namespace analysistest;
using searchfilter::moveBeside;
using searchfilter::sameEntries;

namespace {

class SearchFilterDataTest : public AnalysisFixture {
protected:
    // Runs before each test, so the three texts are new every time and no test sees another's
    // changes.
    void SetUp() override {
        AnalysisFixture::SetUp();
        t1 = text(u"t1");
        t2 = text(u"t2");
        t3 = text(u"t3");
    }
    // These strong references keep the texts alive. The weak lists and raw pointers in the cases
    // below own nothing and rely on them.
    std::shared_ptr<Text> t1, t2, t3;
};

using Weak = std::vector<std::weak_ptr<Text>>;

} // namespace

TEST_F(SearchFilterDataTest, ANewRecordHoldsTheDefaults) {
    const SearchFilterData data;
    EXPECT_TRUE(data.empty());
    EXPECT_TRUE(data.searchTerm.empty());
    EXPECT_FALSE(data.caseSensitive);
    EXPECT_FALSE(data.wholeWord);
    EXPECT_EQ(data.resultMode, SearchFilterResultMode::WORD_COUNT);
    EXPECT_FALSE(data.withSubcodes);
    EXPECT_EQ(data.codeFilterOperator, CodeFilterOperator::OR);

    const SearchFilterState state;
    EXPECT_FALSE(state.active);
    EXPECT_TRUE(state.contentShown);
    // -1 is a value no real count can take, so a finished search with zero hits stays
    // distinguishable from this initial state.
    EXPECT_EQ(state.resultCount, -1);
    EXPECT_EQ(state.passageCount, -1);
    EXPECT_FALSE(state.aborted);
}

TEST_F(SearchFilterDataTest, ResultModeNames) {
    EXPECT_EQ(toString(SearchFilterResultMode::WORD), "WORD");
    EXPECT_EQ(toString(SearchFilterResultMode::WORD_COUNT), "WORD_COUNT");
    EXPECT_EQ(toString(SearchFilterResultMode::PARAGRAPH), "PARAGRAPH");
    // Values outside the enumeration give an empty name instead of failing.
    EXPECT_EQ(toString(static_cast<SearchFilterResultMode>(3)), "");
    EXPECT_EQ(toString(static_cast<SearchFilterResultMode>(-1)), "");
}

TEST_F(SearchFilterDataTest, TheUnchangedTestComparesObjectsNotOrder) {
    // Two different objects, both already destroyed. One case expects them to match each other, so
    // expired entries are interchangeable, though they still count towards the list's length.
    const std::weak_ptr<Text> gone = expiredOf(std::make_shared<Text>(u"gone", project));
    const std::weak_ptr<Text> goneToo = expiredOf(std::make_shared<Text>(u"too", project));
    struct Case {
        const char* name;
        Weak current;
        // The lookup goes from current to incoming. In the repeat case both lists have two
        // entries, but t2 is not found in {t1, t1}, so the result is false.
        Weak incoming;
        bool same;
    };
    const Case cases[] = {
        {"both empty", {}, {}, true},
        {"same order", {t1, t2}, {t1, t2}, true},
        {"another order", {t1, t2}, {t2, t1}, true},
        {"one more", {t1}, {t1, t2}, false},
        {"one less", {t1, t2}, {t1}, false},
        {"another item", {t1, t2}, {t1, t3}, false},
        {"expired matches expired", {t1, gone}, {goneToo, t1}, true},
        {"expired against a live one", {t1, gone}, {t1, t2}, false},
        // As the panel's rule is written: each current entry is found, counts agree.
        {"repeat in the incoming list", {t1, t2}, {t1, t1}, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(sameEntries(c.current, c.incoming), c.same) << c.name;
}

TEST_F(SearchFilterDataTest, MovingBesideANeighbour) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Text>> list;
        Text* dragged;
        Text* neighbour;
        RelativePosition relation;
        // The expected return value. It says that both entries are listed and differ, not that the
        // order changed: a move to the place already held, or with relation NONE, still returns
        // true.
        bool found;
        // The position is relative to the list without the dragged entry. Moving t1 after t3 in
        // {t1, t2, t3} leaves {t2, t3}, and t1 then goes behind t3 at index 2.
        std::vector<std::shared_ptr<Text>> expected;
    };
    const Case cases[] = {
        {"t2 before t1", {t1, t2}, t2.get(), t1.get(), RelativePosition::BEFORE, true, {t2, t1}},
        {"t1 after t3",
         {t1, t2, t3},
         t1.get(),
         t3.get(),
         RelativePosition::AFTER,
         true,
         {t2, t3, t1}},
        {"t3 after t1",
         {t1, t2, t3},
         t3.get(),
         t1.get(),
         RelativePosition::AFTER,
         true,
         {t1, t3, t2}},
        {"t1 before t2, where it stands",
         {t1, t2},
         t1.get(),
         t2.get(),
         RelativePosition::BEFORE,
         true,
         {t1, t2}},
        {"t2 after t1, where it stands",
         {t1, t2},
         t2.get(),
         t1.get(),
         RelativePosition::AFTER,
         true,
         {t1, t2}},
        {"no relation moves nothing",
         {t1, t2},
         t2.get(),
         t1.get(),
         RelativePosition::NONE,
         true,
         {t1, t2}},
        {"the same entry", {t1, t2}, t1.get(), t1.get(), RelativePosition::BEFORE, false, {t1, t2}},
        {"dragged not listed",
         {t1, t2},
         t3.get(),
         t1.get(),
         RelativePosition::BEFORE,
         false,
         {t1, t2}},
        {"neighbour not listed",
         {t1, t2},
         t1.get(),
         t3.get(),
         RelativePosition::AFTER,
         false,
         {t1, t2}},
        {"null dragged", {t1, t2}, nullptr, t1.get(), RelativePosition::AFTER, false, {t1, t2}},
    };
    for (const Case& c : cases) {
        // moveBeside edits the list in place, and the cases are const, so each run works on a
        // copy.
        std::vector<std::shared_ptr<Text>> list = c.list;
        EXPECT_EQ(moveBeside<Text>(list, c.dragged, c.neighbour, c.relation), c.found) << c.name;
        // Checked for refused moves as well: when the result is false, the list must be exactly as
        // it was.
        EXPECT_EQ(identities(list), identities(c.expected)) << c.name;
    }
}

TEST_F(SearchFilterDataTest, LiveEntriesLeaveExpiredOnesOut) {
    const std::weak_ptr<Text> gone = expiredOf(std::make_shared<Text>(u"gone", project));
    // Expired entries at the front and between live ones: both are dropped, and t2 still comes
    // before t1, so the list's order is kept.
    const Weak list{gone, t2, gone, t1};
    EXPECT_EQ(identities(searchfilter::liveEntries(list)),
              identities(std::vector<std::shared_ptr<Text>>{t2, t1}));
}
