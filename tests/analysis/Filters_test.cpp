/*
 * Checks how the three filter classes react to new selections, to deletions in the model and to
 * their own destruction. The tests share one pattern: bring a filter into a starting state, attach
 * a recorder, perform one step, then compare the announcements and the data held. Single-item
 * filters are driven by tables of cases, while the table filter is also checked for the change
 * kind it computes on each axis and for how often it recomputes. Items are compared by address and
 * order, not by content.
 */
#include "AnalysisFixture.h"
#include "FilterRecorder.h"

#include "analysis/AIDialogFilter.h"
#include "analysis/SingleFilter.h"
#include "analysis/TableFilter.h"
#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "data/Memo.h"
#include "data/Memoable.h"

#include <functional>

using namespace analysistest;

namespace {

// The cast to Memoable has to come before the conversion to const void*, because a base subobject
// may lie at another address than the whole object. The mixed list of texts and groups is compared
// through these addresses.
const void* memoableOf(const std::shared_ptr<Text>& t) {
    return static_cast<const Memoable*>(t.get());
}
const void* memoableOf(const std::shared_ptr<Group>& g) {
    return static_cast<const Memoable*>(g.get());
}

// Owns the model objects through shared pointers, so an item deleted by a command is still a valid
// object in the test. A filter found empty after such a deletion was therefore emptied by the
// notice and not by an expired pointer.
class FiltersTest : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        t1 = text(u"t1");
        t2 = text(u"t2");
        t3 = text(u"t3");
        g = group(u"g");
        d1 = dialog(u"d1");
        d2 = dialog(u"d2");
        a = code(u"a");
        b = code(u"b");
        c = code(u"c");
        d = code(u"d");
        x = code(u"x");
        y = code(u"y");
    }
    std::shared_ptr<Text> t1, t2, t3;
    std::shared_ptr<Group> g;
    std::shared_ptr<AIDialog> d1, d2;
    std::shared_ptr<Code> a, b, c, d, x, y;
};

// The argument is a list of weak pointers, so a call can mix live and expired texts and does not
// itself keep a text alive.
TextFilterData texts(std::vector<std::weak_ptr<Text>> list) {
    return TextFilterData(list.begin(), list.end());
}

} // namespace

// The filter takes the first text of the list that it does not already hold: with t1 held, the
// list t1, t2 gives t2, while an empty filter takes t1 from the same list. Selecting a group or a
// dialog empties it, and a step that leaves the content as it was announces nothing.
TEST_F(FiltersTest, SingleFilterHoldsTheNewestText) {
    const std::weak_ptr<Text> gone = expiredOf(std::make_shared<Text>(u"gone", project));
    struct Case {
        const char* name;
        std::shared_ptr<Text> held; // before the step
        std::function<void(SingleFilter&)> step;
        std::shared_ptr<Text> expected;
        int changes;
    };
    // Unlike the group setter, which empties the filter, a whole record that contains a group
    // still delivers its text: t1 is replaced by t2 in one change.
    FilterData mixed;
    mixed.setCodes(std::vector{a});
    mixed.setGroups(std::vector{g});
    mixed.setTexts(std::vector{t2});
    const Case cases[] = {
        {"empty, t1 and t2", nullptr,
         [&](SingleFilter& f) {
             f.setTextFilterData(texts({t1, t2}));
         },
         t1, 1},
        {"t1, then t1 and t2", t1,
         [&](SingleFilter& f) {
             f.setTextFilterData(texts({t1, t2}));
         },
         t2, 1},
        {"t1, then t1 again", t1, [&](SingleFilter& f) { f.setTextFilterData(texts({t1})); }, t1,
         0},
        {"t1, then no texts", t1, [&](SingleFilter& f) { f.setTextFilterData({}); }, nullptr, 1},
        {"t1, then a group", t1, [&](SingleFilter& f) { f.setGroupFilterData({g}); }, nullptr, 1},
        {"t1, then a dialog", t1, [&](SingleFilter& f) { f.setAIDialogFilterData({d1}); }, nullptr,
         1},
        {"empty, then a group", nullptr, [&](SingleFilter& f) { f.setGroupFilterData({g}); },
         nullptr, 0},
        {"empty, then a dialog", nullptr, [&](SingleFilter& f) { f.setAIDialogFilterData({d1}); },
         nullptr, 0},
        {"a record with codes and groups keeps only its text", t1,
         [&](SingleFilter& f) { f.setFilterData(mixed); }, t2, 1},
        {"the first new text has expired", nullptr,
         [&](SingleFilter& f) {
             // The expired entry counts as the first new one and the search stops there, so the
             // live t1 behind it is not taken.
             f.setTextFilterData(texts({gone, t1}));
         },
         nullptr, 0},
        {"clear while empty", nullptr, [&](SingleFilter& f) { f.clear(); }, nullptr, 0},
        {"clear while holding", t1, [&](SingleFilter& f) { f.clear(); }, nullptr, 1},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        SingleFilter filter;
        // A null held text means that the case starts with an empty filter.
        if (test.held)
            filter.setTextFilterData(texts({test.held}));
        // Attached after the preparation, so that the announcement for the held text is not
        // counted.
        FilterRecorder recorder(filter);
        test.step(filter);
        EXPECT_EQ(recorder.changes(), test.changes);
        // Together with the line above this shows that no other kind of announcement was recorded,
        // since the list holds nothing beyond the FILTER_CHANGED entries.
        EXPECT_EQ(recorder.events.size(), static_cast<std::size_t>(test.changes));
        const FilterData held = filter.getFilterData();
        EXPECT_EQ(identities(held.getTexts()), test.expected
                                                   ? identities(std::vector{test.expected})
                                                   : std::vector<const void*>{});
        EXPECT_TRUE(held.codesEmpty());
        EXPECT_TRUE(held.groupsEmpty());
        EXPECT_TRUE(held.aidialogsEmpty());
        // The combined list has to follow the text list; its entries are Memoable addresses, hence
        // the helper.
        EXPECT_EQ(identities(held.getTextAndGroups()), test.expected
                                                           ? std::vector{memoableOf(test.expected)}
                                                           : std::vector<const void*>{});
    }
}

// A text that expires triggers no announcement by itself. The next update, even one with an empty
// group list, drops it and announces one change, whereas a filter that was empty from the start
// stays silent.
TEST_F(FiltersTest, SingleFilterLetsAnExpiredTextGoOnTheNextUpdate) {
    SingleFilter filter;
    auto temporary = std::make_shared<Text>(u"temporary", project);
    filter.setTextFilterData(texts({temporary}));
    // Releases the last owner; the filter does not keep its text alive.
    temporary.reset();
    FilterRecorder recorder(filter);
    filter.setGroupFilterData({});
    EXPECT_EQ(recorder.changes(), 1);
    EXPECT_TRUE(filter.getFilterData().textsEmpty());
}

TEST_F(FiltersTest, DeletingTheHeldTextEmptiesTheSingleFilterFirst) {
    SingleFilter filter;
    filter.setTextFilterData(texts({t1}));
    FilterRecorder recorder(filter);
    // Starts as false, so the check below also fails if the notice never comes.
    bool registeredAtNotice = false;
    recorder.onFilterChanged = [&] {
        // Runs inside the announcement and shows whether the text is still in the registry at that
        // moment; an index of 0 or more means it is.
        registeredAtNotice = DocumentRegistry::getIndex(t1.get()) >= 0;
    };

    // Another text and a memo leave the filter alone.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(t2));
    Command::execute(DocumentCommand::createNewMemoCommand(t1, u"a note", std::vector<int>{0}));
    const auto memos = t1->getMemos(Memoable::memosAndImpulses());
    // Must be an ASSERT: calling front() on an empty list would be undefined behaviour.
    ASSERT_EQ(memos.size(), 1u);
    // A memo is deleted by the same command as a text, so the filter has to tell by the item
    // whether its own text is meant.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(memos.front()));
    EXPECT_EQ(recorder.changes(), 0);

    Command::execute(DocumentCommand::createDeleteDocumentCommand(t1));
    EXPECT_EQ(recorder.changes(), 1);
    EXPECT_TRUE(registeredAtNotice);
    // The index is negative only now, after the command: the filter was emptied first and the text
    // unregistered afterwards.
    EXPECT_LT(DocumentRegistry::getIndex(t1.get()), 0);
    EXPECT_TRUE(filter.getFilterData().textsEmpty());
}

// The first dialog not yet held wins, as with texts in the single filter, but selections of the
// other kinds are ignored here instead of emptying the filter. Only an empty dialog list or a
// clear removes the held dialog in these cases.
TEST_F(FiltersTest, AIDialogFilterHoldsTheFirstNewDialog) {
    const std::weak_ptr<AIDialog> gone = expiredOf(std::make_shared<AIDialog>(u"gone", project));
    struct Case {
        const char* name;
        std::shared_ptr<AIDialog> held;
        std::function<void(AIDialogFilter&)> step;
        std::shared_ptr<AIDialog> expected;
        int changes;
    };
    const Case cases[] = {
        {"d1, then d1 and d2", d1,
         [&](AIDialogFilter& f) {
             f.setAIDialogFilterData({d1, d2});
         },
         d2, 1},
        {"empty, then d1 and d2", nullptr,
         [&](AIDialogFilter& f) {
             f.setAIDialogFilterData({d1, d2});
         },
         d1, 1},
        {"d1, then d1 again", d1, [&](AIDialogFilter& f) { f.setAIDialogFilterData({d1}); }, d1, 0},
        {"d1, then none", d1, [&](AIDialogFilter& f) { f.setAIDialogFilterData({}); }, nullptr, 1},
        {"d1, then texts", d1, [&](AIDialogFilter& f) { f.setTextFilterData(texts({t1})); }, d1, 0},
        {"d1, then groups", d1, [&](AIDialogFilter& f) { f.setGroupFilterData({g}); }, d1, 0},
        {"d1, then codes", d1, [&](AIDialogFilter& f) { f.setCodeFilterData({a}); }, d1, 0},
        {"empty, then texts, groups and codes", nullptr,
         [&](AIDialogFilter& f) {
             // Three setters in a row, and the expected count of 0 covers all of them together.
             f.setTextFilterData(texts({t1}));
             f.setGroupFilterData({g});
             f.setCodeFilterData({a});
         },
         nullptr, 0},
        {"the first new dialog has expired", d1,
         [&](AIDialogFilter& f) {
             // The expired entry is the first new one, so d2 is not tried. The filter keeps d1,
             // although an empty list would have removed it.
             f.setAIDialogFilterData({gone, d2});
         },
         d1, 0},
        {"clear while empty", nullptr, [&](AIDialogFilter& f) { f.clear(); }, nullptr, 0},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        AIDialogFilter filter;
        if (test.held)
            filter.setAIDialogFilterData({test.held});
        FilterRecorder recorder(filter);
        test.step(filter);
        EXPECT_EQ(recorder.changes(), test.changes);
        EXPECT_EQ(recorder.events.size(), static_cast<std::size_t>(test.changes));
        const FilterData held = filter.getFilterData();
        EXPECT_EQ(identities(held.getAIDialogs()), test.expected
                                                       ? identities(std::vector{test.expected})
                                                       : std::vector<const void*>{});
        EXPECT_TRUE(held.textsEmpty());
        EXPECT_TRUE(held.groupsEmpty());
        EXPECT_TRUE(held.codesEmpty());
    }
}

TEST_F(FiltersTest, DeletingTheHeldDialogEmptiesTheAIDialogFilterFirst) {
    AIDialogFilter filter;
    filter.setAIDialogFilterData({d1});
    FilterRecorder recorder(filter);
    bool registeredAtNotice = false;
    recorder.onFilterChanged = [&] {
        // Same check as for texts: at the time of the announcement the dialog must still have an
        // index.
        registeredAtNotice = AIDialogRegistry::getIndex(d1.get()) >= 0;
    };

    // Deleting a dialog that the filter does not hold must not reach the recorder.
    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(d2));
    EXPECT_EQ(recorder.changes(), 0);

    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(d1));
    EXPECT_EQ(recorder.changes(), 1);
    EXPECT_TRUE(registeredAtNotice);
    EXPECT_LT(AIDialogRegistry::getIndex(d1.get()), 0);
    EXPECT_TRUE(filter.getFilterData().aidialogsEmpty());
}

// The filter reacts to a deletion notice only for the active project, even if the dialog concerned
// is exactly the one it holds.
TEST_F(FiltersTest, ADialogOfAnotherProjectChangesNothing) {
    const auto second = ProjectRegistry::create();
    const auto foreign = AIDialogRegistry::create(u"foreign", second, -1, false);
    AIDialogFilter filter;
    filter.setAIDialogFilterData({foreign});
    FilterRecorder recorder(filter);
    // The notice arrives for a project that is not active.
    AIDialogRegistry::remove(foreign);
    EXPECT_EQ(recorder.changes(), 0);
    // The local pointer still owns the removed dialog, so the entry has not expired and can be
    // compared.
    EXPECT_EQ(identities(filter.getFilterData().getAIDialogs()), identities(std::vector{foreign}));
    // And a direct call for it is refused as well.
    AIDialogActionData action;
    action.item = foreign;
    filter.beforeDeleteAIDialog(action);
    // A default-constructed record must be tolerated too, without a change or a crash.
    filter.beforeDeleteAIDialog(AIDialogActionData{});
    EXPECT_EQ(recorder.changes(), 0);
    // Reached even after a failed check, since EXPECT does not leave the test; the project created
    // here does not stay registered.
    ProjectRegistry::remove(second);
}

TEST_F(FiltersTest, FiltersDestroyedBeforeTheModelChangesAreNeverCalled) {
    // Taken before any filter exists, as the reference for the count after their destruction.
    const std::size_t slotsBefore =
        AIDialogRegistry::actions().slotCount(AIDialogAction::BEFORE_DELETE);
    {
        // Both filters hold an item and are active when the block ends, so their destructors have
        // to undo every connection by themselves.
        SingleFilter single;
        single.setTextFilterData(texts({t1}));
        AIDialogFilter dialogs;
        dialogs.setAIDialogFilterData({d1});
        single.setActive(true);
        dialogs.setActive(true);
    }
    // Under AddressSanitizer a stale registration would be a use after free here.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(t1));
    Command::execute(AIDialogCommand::createDeleteAIDialogCommand(d1));
    // Equal counts prove that the dialog filter left no slot behind. The text side has no such
    // count here and depends on the deletion above running without a stale call.
    EXPECT_EQ(AIDialogRegistry::actions().slotCount(AIDialogAction::BEFORE_DELETE), slotsBefore);
    EXPECT_LT(DocumentRegistry::getIndex(t1.get()), 0);
}

namespace {

/// A table filter that counts the recomputations it is asked for.
class CountingTableFilter : public TableFilter {
public:
    // Replaces the real recomputation, so these tests see only the stored data, the change kinds
    // and the number of requests.
    void applyFilter() override { ++applied; }
    int applied = 0;
};

} // namespace

// Each case starts from a, b, c. Kind 1 is the same list, and kind 2 is one code gone with the
// rest in order, as in a, c. Losing two codes gives 4, as do a new order and a replacement of
// equal length such as a, b, x. The lists of four codes give 3, even x, a, y, b, where c is gone.
TEST_F(FiltersTest, TableFilterChangeKindsOfTheCodes) {
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Code>> after;
        int kind;
    };
    const Case cases[] = {
        {"a, c", {a, c}, 2},
        {"c, a, b", {c, a, b}, 4},
        {"a, b, c, d", {a, b, c, d}, 3},
        {"a", {a}, 4},
        {"x, a, y, b", {x, a, y, b}, 3},
        {"a, b, c", {a, b, c}, 1},
        {"b, c", {b, c}, 2},
        {"a, b", {a, b}, 2},
        {"d, a, b, c", {d, a, b, c}, 3},
        {"a, b, x", {a, b, x}, 4},
        {"none", {}, 4},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        CountingTableFilter filter;
        filter.setCodeFilterData({a, b, c});
        filter.setCodeFilterData(CodeFilterData(test.after.begin(), test.after.end()));
        EXPECT_EQ(filter.getCodesChange(), test.kind);
        // No text, group or dialog is set, so the other axis reports 1, meaning unchanged.
        EXPECT_EQ(filter.getLeftItemsChange(), 1);
        // The first setter accounts for one recomputation; the second adds another unless the list
        // is the same.
        EXPECT_EQ(filter.applied, test.kind == 1 ? 1 : 2);
        EXPECT_EQ(identities(filter.getFilterData().getCodes(false)), identities(test.after));
    }
}

TEST_F(FiltersTest, TableFilterAnnouncesInItsOrderAndOnlyOnChange) {
    CountingTableFilter filter;
    FilterRecorder recorder(filter);
    // The value is 0 until the first update; from then on it describes the latest one.
    EXPECT_EQ(filter.getCodesChange(), 0);
    FilterData first;
    first.setCodes(std::vector{a});
    first.setTexts(std::vector{t1});
    filter.setFilterData(first);
    EXPECT_EQ(filter.getCodesChange(), 3);
    EXPECT_EQ(filter.getLeftItemsChange(), 3);
    // Both axes changed, but the recomputation is requested once for the whole record.
    EXPECT_EQ(filter.applied, 1);
    // Texts, groups and dialogs share one axis, so a change of the texts alone also announces
    // AIDIALOG and GROUP. The extra parentheses keep the commas of the list from splitting the
    // macro arguments.
    EXPECT_EQ(recorder.events,
              (std::vector<std::string>{"CODE", "AIDIALOG", "TEXT", "GROUP", "FILTER_CHANGED"}));

    // Identical input: nothing.
    recorder.events.clear();
    filter.setFilterData(first);
    EXPECT_EQ(filter.applied, 1);
    EXPECT_TRUE(recorder.events.empty());
    // An update without effect still overwrites the kind: 3 from the first call becomes 1.
    EXPECT_EQ(filter.getCodesChange(), 1);

    // Only the codes differ.
    FilterData codesOnly = first;
    codesOnly.setCodes(std::vector{a, b});
    filter.setFilterData(codesOnly);
    EXPECT_EQ(filter.applied, 2);
    // The left axis is unchanged, so its three announcements are left out.
    EXPECT_EQ(recorder.events, (std::vector<std::string>{"CODE", "FILTER_CHANGED"}));
    EXPECT_EQ(identities(filter.getFilterData().getTexts()), identities(std::vector{t1}));

    // clear on one code and one text: one removed on each axis.
    CountingTableFilter small;
    small.setFilterData(first);
    small.clear();
    // Emptying is not a kind of its own: going from one code to none is one removal and gives 2,
    // while a, b, c to none gives 4 in the table above.
    EXPECT_EQ(small.getCodesChange(), 2);
    EXPECT_EQ(small.getLeftItemsChange(), 2);
    EXPECT_TRUE(small.getData().empty());
}

// Each setter replaces its own kind and leaves the rest of the record alone. The steps build on
// each other, so the expected values depend on their order.
TEST_F(FiltersTest, TableFilterPerKindSettersKeepTheOtherKindsAndTheSettings) {
    CountingTableFilter filter;
    FilterData start;
    start.setTexts(std::vector{t1});
    start.setGroups(std::vector{g});
    start.setCodes(std::vector{a});
    filter.setFilterData(start);
    filter.setActive(false);

    // t1, g, then t1 and t3: t3 goes last, g keeps its place.
    filter.setTextFilterData(texts({t1, t3}));
    // The kind is 4 although the stored order checked below merely gains t3 at its end, so it
    // cannot be derived from the stored lists before and after.
    EXPECT_EQ(filter.getLeftItemsChange(), 4);
    EXPECT_EQ(filter.getCodesChange(), 1);
    FilterData now = filter.getFilterData();
    EXPECT_EQ(identities(now.getTextAndGroups()),
              (std::vector{memoableOf(t1), memoableOf(g), memoableOf(t3)}));
    EXPECT_EQ(identities(now.getCodes(false)), identities(std::vector{a}));

    // The same texts in another order: the copy has them behind the group (kind 4), the record
    // takes the new order of the texts but keeps the places in its left-item order.
    filter.setTextFilterData(texts({t3, t1}));
    EXPECT_EQ(filter.getLeftItemsChange(), 4);
    now = filter.getFilterData();
    EXPECT_EQ(identities(now.getTexts()), identities(std::vector{t3, t1}));
    EXPECT_EQ(identities(now.getTextAndGroups()),
              (std::vector{memoableOf(t1), memoableOf(g), memoableOf(t3)}));

    // The code setter ignores the code settings of its argument.
    CodeFilterData codes{a, b};
    codes.withSubcodes = true;
    codes.codeFilterOperator = CodeFilterOperator::NAND;
    filter.setCodeFilterData(codes);
    now = filter.getFilterData();
    // Both settings keep the values of the starting record, which never set them; only the codes a
    // and b are taken over.
    EXPECT_FALSE(now.withSubcodes);
    EXPECT_EQ(now.codeFilterOperator, CodeFilterOperator::OR);
    EXPECT_EQ(identities(now.getCodes(false)), identities(std::vector{a, b}));
    EXPECT_EQ(identities(now.getGroups()), identities(std::vector{g}));

    // An empty list removes the groups only; the texts keep the order t3, t1 from the earlier
    // step.
    filter.setGroupFilterData({});
    filter.setAIDialogFilterData({d1});
    now = filter.getFilterData();
    EXPECT_TRUE(now.groupsEmpty());
    EXPECT_EQ(identities(now.getAIDialogs()), identities(std::vector{d1}));
    EXPECT_EQ(identities(now.getTexts()), identities(std::vector{t3, t1}));
    // The getters for a single kind must agree with the full record.
    EXPECT_EQ(identities(filter.getAIDialogFilterData()), identities(std::vector{d1}));
    EXPECT_EQ(identities(filter.getTextFilterData()), identities(std::vector{t3, t1}));
    EXPECT_EQ(identities(filter.getCodeFilterData()), identities(std::vector{a, b}));
}

TEST_F(FiltersTest, TableFilterIgnoresExpiredEntriesWhenComparing) {
    CountingTableFilter filter;
    filter.setCodeFilterData({a});
    const std::weak_ptr<Code> gone = expiredOf(std::make_shared<Code>(u"gone", project));
    // An expired code beside a: the live lists are equal, nothing happens.
    filter.setCodeFilterData({gone, a});
    EXPECT_EQ(filter.getCodesChange(), 1);
    // Still the one recomputation from setting a at the start.
    EXPECT_EQ(filter.applied, 1);
    // Beside a real change the expired entry is copied as it stands.
    filter.setCodeFilterData({gone, a, b});
    // Compared without the expired entry, a becomes a, b, which is an addition and gives 3.
    EXPECT_EQ(filter.getCodesChange(), 3);
    // With false the list includes the expired entry, three in all; with true only the live a and
    // b are returned.
    EXPECT_EQ(filter.getFilterData().getCodes(false).size(), 3u);
    EXPECT_EQ(filter.getFilterData().getCodes(true).size(), 2u);
}
