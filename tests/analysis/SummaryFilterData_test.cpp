/*
 * Feeds held and incoming filters to applySummarySelection and checks the object that the record
 * keeps, the change that is reported and the memo flag. The filters come mostly from selectionOf,
 * filled with objects that the fixture makes. Each call edits its SummaryFilterData in place: the
 * first test starts every case from a new record, while the second reuses one record, so the order
 * of its calls matters.
 */
#include "AnalysisFixture.h"

#include "analysis/SummaryFilterData.h"

using namespace analysistest;

namespace {

class SummaryFilterDataTest : public AnalysisFixture {};

// Sets all three lists, so a list left out is stored as empty. A code-only selection has to pass
// {} for the texts and groups before it.
FilterData selectionOf(const std::vector<std::shared_ptr<Text>>& texts,
                       const std::vector<std::shared_ptr<Group>>& groups = {},
                       const std::vector<std::shared_ptr<Code>>& codes = {}) {
    FilterData record;
    record.setTexts(texts);
    record.setGroups(groups);
    record.setCodes(codes);
    return record;
}

} // namespace

TEST_F(SummaryFilterDataTest, OnlyTheFirstAddedObjectIsKept) {
    const auto t1 = text(u"t1");
    const auto t2 = text(u"t2");
    const auto g = group(u"g");
    const auto c = code(u"c");
    const auto d = dialog(u"d");
    FilterData withDialog;
    withDialog.setAIDialogs(std::vector{d});
    FilterData withExpired;
    // The dead entry stands in front of the living t2. The case below expects t1 to stay and no
    // change to be reported, so t2 must not be taken in place of the expired entry.
    withExpired.setTexts(
        std::vector<std::weak_ptr<Text>>{expiredOf(std::make_shared<Text>(u"gone", project)), t2});
    struct Case {
        const char* name;
        FilterData held;
        FilterData incoming;
        bool changed;
        const Memoable* selected; // after the step; null: none taken
        const Memoable* kept;     // the object the record holds afterwards (null: empty)
    };
    const Case cases[] = {
        {"a text into an empty filter", {}, selectionOf({t1}), true, t1.get(), t1.get()},
        {"a group added to the held text", selectionOf({t1}), selectionOf({t1}, {g}), true, g.get(),
         g.get()},
        {"the first of two added", selectionOf({}), selectionOf({t1, t2}), true, t1.get(),
         t1.get()},
        {"a code after the left items", selectionOf({t1}), selectionOf({t1}, {}, {c}), true,
         c.get(), c.get()},
        {"a dialog", selectionOf({t1}), withDialog, true, d.get(), d.get()},
        {"the same object", selectionOf({t1}), selectionOf({t1}), false, nullptr, t1.get()},
        {"the held object missing", selectionOf({t1}), selectionOf({}), true, nullptr, nullptr},
        {"an expired first added entry", selectionOf({t1}), withExpired, false, nullptr, t1.get()},
    };
    for (const Case& c : cases) {
        SummaryFilterData data;
        // Assigns the FilterData part only, which leaves the flags that SummaryFilterData adds at
        // their initial values.
        static_cast<FilterData&>(data) = c.held;
        const SummarySelectionChange change = applySummarySelection(data, c.incoming, false);
        EXPECT_EQ(change.changed, c.changed) << c.name;
        EXPECT_EQ(change.selected.get(), c.selected) << c.name;
        // Left items and codes are gathered into one list, so the size check below also catches a
        // text that stays behind when a code is taken.
        std::vector<std::weak_ptr<Memoable>> held = data.getTextAndGroups();
        for (const auto& code : data.getCodes(false))
            held.push_back(std::weak_ptr<Memoable>(code.lock()));
        EXPECT_EQ(held.size(), c.kept ? 1u : 0u) << c.name;
        // EXPECT_EQ does not end the test, so an empty list can still get here, and front() on it
        // would be undefined.
        if (c.kept && !held.empty()) {
            EXPECT_EQ(held.front().lock().get(), c.kept) << c.name;
        }
    }
}

TEST_F(SummaryFilterDataTest, ThePseudoCodesForceTheMemos) {
    const auto memo = project->getMemoCode();
    const auto aiMemo = project->getAIMemoCode();
    const auto plain = code(u"plain");
    ASSERT_TRUE(memo && aiMemo);
    EXPECT_EQ(summaryObjectKind(memo.get()), SummaryObjectKind::MEMO_CODE);
    EXPECT_EQ(summaryObjectKind(aiMemo.get()), SummaryObjectKind::AI_MEMO_CODE);
    EXPECT_EQ(summaryObjectKind(plain.get()), SummaryObjectKind::CODE);
    EXPECT_EQ(summaryObjectKind(nullptr), SummaryObjectKind::NONE);
    SummaryFilterData data;
    for (const auto& pseudo : {memo, aiMemo}) {
        // The last argument is the user's choice. It is false here, yet the flag must come out
        // true for both pseudo codes.
        applySummarySelection(data, selectionOf({}, {}, {pseudo}), false);
        EXPECT_TRUE(data.includeMemos);
    }
    applySummarySelection(data, selectionOf({}, {}, {plain}), false);
    EXPECT_FALSE(data.includeMemos) << "an ordinary code restores the user's choice";
    // The record already holds plain, so the selection stays the same and only the user's choice
    // differs from the call before.
    applySummarySelection(data, selectionOf({}, {}, {plain}), true);
    EXPECT_TRUE(data.includeMemos) << "also when nothing changes";
    EXPECT_TRUE(data.includeCodings);
    EXPECT_FALSE(data.includeComments);
}
