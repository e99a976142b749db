/*
 * Tests the table that counts, for pairs of selected codes, how often their codings overlap within
 * a document. The fixture provides codes and helpers; a test lays its own codings, hands a filter
 * to calculateCells and reads labels by column and row, with -1 for totals. The table is
 * symmetric, and its diagonal is filled with aggregation alone, for overlaps between different
 * subcodes. Once active it recounts when a relevant edit is complete; while inactive it sets one
 * flag. Tests that edit often compare it with a table computed afresh, since a missed recount
 * would otherwise go unseen.
 */
#include "AnalysisFixture.h"

#include "analysis/IntersectionData.h"
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include <map>
#include <random>

using namespace analysistest;

namespace {

const kastr INTERSECTION_DATA_WORDS =
    u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
    u"omicron pi rho sigma tau upsilon phi chi psi omega and some more words";

/// Codes A, B, C (roots), P with the subcodes P1 and P2, and Q.
class IntersectionTest : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        A = code(u"A");
        B = code(u"B");
        C = code(u"C");
        P = code(u"P");
        P1 = code(u"P1", P);
        P2 = code(u"P2", P);
        Q = code(u"Q");
        byName = {{'A', A}, {'B', B}, {'C', C}, {'P', P}, {'1', P1}, {'2', P2}, {'Q', Q}};
    }

    std::shared_ptr<Text> longText(const kastr& title) {
        auto result = DocumentRegistry::createText(title, INTERSECTION_DATA_WORDS, {0}, project);
        DocumentRegistry::insert(result, -1, project, false);
        return result;
    }
    // Takes an end, not a length, unlike Range: coding(t, 5, 15, B) makes Range(5, 10). The end is
    // exclusive, so 0-10 and 10-20 touch without sharing a character.
    std::shared_ptr<Coding> coding(const std::shared_ptr<Document>& document, int start, int end,
                                   const std::shared_ptr<Code>& c) {
        auto result = PassageRegistry::create(document, Range(start, end - start), c);
        PassageRegistry::insert(result, false);
        return result;
    }
    /// The codes named by their letters ('1' and '2' for P1 and P2).
    std::vector<std::shared_ptr<Code>> codes(const std::string& names) {
        // The order of the letters becomes the order of columns and rows: "PQ1" puts P at 0, Q at
        // 1 and P1 at 2. An unknown letter makes at() throw.
        std::vector<std::shared_ptr<Code>> result;
        for (char c : names)
            result.push_back(byName.at(c));
        return result;
    }
    static std::string label(IntersectionData& table, int column, int row) {
        return table.getLabel(column, row).utf8_string();
    }
    /// The ranges of a list of passages as "start-end".
    static std::vector<std::string> ranges(const std::vector<std::shared_ptr<Passage>>& list) {
        std::vector<std::string> result;
        for (const auto& p : list)
            result.push_back(std::to_string(p->getStart()) + "-" + std::to_string(p->getEnd()));
        return result;
    }

    std::shared_ptr<Code> A, B, C, P, P1, P2, Q;
    std::map<char, std::shared_ptr<Code>> byName;
};

struct Coded {
    char code;
    int start, end;
};

// A code letter is looked up in the selection of its case, so the same letter can stand for
// different indexes in different cases. The label of an empty cell is "-", not "0".
struct Cell {
    char column, row;
    const char* label;
};

} // namespace

// The cases pin down what one intersection is. A pair counts when a coding of one code opens while
// the other code is open, or at the same place. A code stays open until its last open coding
// closes: with A at 0-10 and 5-20, B at 12-15 still meets A. A further coding of a code that is
// already open adds nothing, so A at 0-10 and 5-15 with B at 2-12 gives 1.
TEST_F(IntersectionTest, CountsOfOneDocument) {
    struct Case {
        const char* name;
        std::vector<Coded> codings;
        const char* codes;
        bool aggregation;
        std::vector<Cell> expected;
    };
    const Case cases[] = {
        {"codings that only touch do not intersect",
         {{'A', 0, 10}, {'B', 10, 20}},
         "AB",
         false,
         {{'A', 'B', "-"}, {'A', 0, "-"}}},
        {"codings with the same start count once",
         {{'A', 0, 10}, {'B', 0, 5}},
         "AB",
         false,
         {{'A', 'B', "1"}, {'B', 'A', "1"}}},
        {"codings with equal borders count once",
         {{'A', 0, 10}, {'B', 0, 10}},
         "AB",
         false,
         {{'A', 'B', "1"}}},
        {"C opening while A and B are open counts against both",
         {{'A', 0, 20}, {'B', 5, 20}, {'C', 10, 15}},
         "ABC",
         false,
         {{'A', 'B', "1"}, {'A', 'C', "1"}, {'B', 'C', "1"}, {'A', 0, "2"}, {'C', 0, "2"}}},
        {"a second coding of an open code adds nothing",
         {{'A', 0, 10}, {'A', 5, 15}, {'B', 2, 12}},
         "AB",
         false,
         {{'A', 'B', "1"}}},
        {"B inside the second of two overlapping A codings counts",
         {{'A', 0, 10}, {'A', 5, 20}, {'B', 12, 15}},
         "AB",
         false,
         {{'A', 'B', "1"}}},
        {"B inside the outer of two nested A codings, after the inner one",
         {{'A', 0, 30}, {'A', 5, 10}, {'B', 12, 15}},
         "AB",
         false,
         {{'A', 'B', "1"}}},
        {"a zero-length coding takes no part",
         {{'A', 5, 5}, {'B', 10, 20}},
         "AB",
         false,
         {{'A', 'B', "-"}, {-1, -1, "-"}}},
        {"without aggregation the diagonal stays empty",
         {{'A', 0, 10}, {'A', 5, 15}, {'B', 30, 40}},
         "AB",
         false,
         {{'A', 'A', "-"}, {-1, -1, "-"}}},
        {"two different subcodes of P overlapping count on P's diagonal",
         {{'1', 0, 10}, {'2', 5, 15}},
         "PQ",
         true,
         {{'P', 'P', "1"}, {'P', 'Q', "-"}, {'P', 0, "1"}, {-1, -1, "1"}}},
        {"a subcode's coding counts for its selected ancestors and itself",
         {{'1', 0, 10}, {'Q', 5, 15}},
         "PQ1",
         true,
         {{'P', 'Q', "1"}, {'1', 'Q', "1"}, {'P', '1', "-"}, {'P', 'P', "-"}}},
        {"totals: the row sum with the diagonal once, the grand total twice the rest plus it",
         {{'1', 0, 10}, {'2', 5, 15}, {'Q', 8, 20}},
         "PQ",
         true,
         // (P,P) 1, (P,Q) 2: P's total 3, Q's 2, grand total 5.
         {{'P', 'P', "1"}, {'P', 'Q', "2"}, {'P', 0, "3"}, {'Q', 0, "2"}, {-1, -1, "5"}}},
        {"one code without aggregation has no cells",
         {{'A', 0, 10}, {'A', 5, 15}},
         "A",
         false,
         {{'A', 'A', "-"}, {'A', 0, "-"}, {-1, -1, "-"}}},
        {"one code with aggregation counts its subcodes' overlaps",
         {{'1', 0, 10}, {'2', 5, 15}},
         "P",
         true,
         {{'P', 'P', "1"}, {'P', 0, "1"}, {-1, -1, "1"}}},
    };
    int n = 0;
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        const auto t = longText(u"t" + std::u16string(1, static_cast<char16_t>(u'a' + n++)));
        for (const Coded& c : test.codings)
            coding(t, c.start, c.end, byName.at(c.code));
        const auto selected = codes(test.codes);
        TableFilterData filter;
        filter.setTexts(std::vector{t});
        filter.setCodes(selected);
        IntersectionData table;
        // With aggregation P collects the codings of P1 and P2. In the case with P1 at 0-10, P2 at
        // 5-15 and Q at 8-20, Q opens at 8 while both are open and so counts twice against P.
        table.setAggregationByCodes(test.aggregation);
        table.calculateCells(filter);
        // Turns a letter into its index in the selection. A code that was not selected gives -2,
        // kept apart from the -1 of the totals, so that a slip in a case is not read as a total.
        const auto index = [&](char name) {
            if (name == 0)
                return -1;
            for (std::size_t i = 0; i < selected.size(); ++i)
                if (selected[i] == byName.at(name))
                    return static_cast<int>(i);
            return -2;
        };
        for (const Cell& e : test.expected) {
            // A 0 as row stands for the code's total, (-1, -1) for the grand total.
            const int column = e.column == -1 ? -1 : index(e.column);
            const int row = e.row == -1 ? -1 : index(e.row);
            EXPECT_EQ(label(table, column, row), e.label) << column << "," << row;
            // The cell is read a second time with column and row swapped, which also checks that a
            // code's total is the same along both edges of the table.
            EXPECT_EQ(label(table, row, column), e.label) << "mirrored " << row << "," << column;
        }
    }
}

// A covers 0-10 and 5-15, B covers 12-20, so only A's second coding meets B. The sentence names
// the column's code first, so (0, 1) and (1, 0) carry the same count in different words.
TEST_F(IntersectionTest, ToolTipsLabelsAndPassages) {
    const auto t = longText(u"t");
    coding(t, 0, 10, A);
    coding(t, 5, 15, A);
    coding(t, 12, 20, B);
    TableFilterData filter;
    filter.setTexts(std::vector{t});
    filter.setCodes(std::vector{A, B});
    IntersectionData table;
    table.calculateCells(filter);
    EXPECT_EQ(label(table, 0, 1), "1");
    EXPECT_EQ(table.getToolTip(0, 1).utf8_string(), "\"A\" overlaps 1 times with \"B\"");
    EXPECT_EQ(table.getToolTip(1, 0).utf8_string(), "\"B\" overlaps 1 times with \"A\"");
    EXPECT_EQ(table.getToolTip(-1, 1).utf8_string(),
              "\"B\" overlaps 1 times with the other selected codes");
    EXPECT_EQ(table.getToolTip(0, -1).utf8_string(),
              "\"A\" overlaps 1 times with the other selected codes");
    EXPECT_EQ(table.getToolTip(-1, -1),
              uiText("CALCULATION_INTERSECTION_GLOBAL_AGGREGATION_TOOLTIP"));
    // The one overlap is in A's total and in B's, so the grand total is 2.
    EXPECT_EQ(label(table, -1, -1), "2");

    // Only the stretch where a coding of A and one of B are both open, not the overlap of the
    // two A codings with each other.
    EXPECT_EQ(ranges(table.getPassages(0, 1)), std::vector<std::string>{"12-15"});
    EXPECT_EQ(ranges(table.getPassages(1, 0)), std::vector<std::string>{"12-15"});
    EXPECT_TRUE(table.getPassages(-1, 0).empty());
    EXPECT_TRUE(table.getPassages(0, 0).empty());
    // The stretch 12-15 is not one of the codings laid above; the passage returned for it still
    // has to name the document it lies in.
    const auto passages = table.getPassages(0, 1);
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_EQ(passages.front()->getDocument(), t);
}

// With P as the only selected code, its subcodes take part through aggregation alone. P1 at 0-10
// and P2 at 5-15 share 5-10, which is the one passage expected.
TEST_F(IntersectionTest, PassagesOfAnAggregatedDiagonalComeFromTwoDifferentSubcodes) {
    const auto t = longText(u"t");
    coding(t, 0, 10, P1);
    coding(t, 5, 15, P2);
    coding(t, 20, 30, P1);
    coding(t, 25, 35, P1); // the same subcode twice: no intersection
    TableFilterData filter;
    filter.setTexts(std::vector{t});
    filter.setCodes(std::vector{P});
    IntersectionData table;
    table.setAggregationByCodes(true);
    table.calculateCells(filter);
    EXPECT_EQ(label(table, 0, 0), "1");
    EXPECT_EQ(ranges(table.getPassages(0, 0)), std::vector<std::string>{"5-10"});
}

// Memos hang on a comment, a text, a group, a dialog and a code here. The filter has to draw in
// the memos of what it selects, a dialog's two documents and a group's member text, and leave out
// the text that belongs to none of them.
TEST_F(IntersectionTest, DocumentsOfTheFilter) {
    const auto t = longText(u"t");
    const auto member = longText(u"member");
    const auto outside = longText(u"outside");
    auto comment = PassageRegistry::create(t, Range(0, 5));
    PassageRegistry::insert(comment, false);
    Command::execute(DocumentCommand::createNewMemoCommand(comment, INTERSECTION_DATA_WORDS, {0}));
    Command::execute(DocumentCommand::createNewMemoCommand(t, INTERSECTION_DATA_WORDS, {0}));
    const auto g = group(u"g");
    g->add(member);
    Command::execute(DocumentCommand::createNewMemoCommand(g, INTERSECTION_DATA_WORDS, {0}));
    const auto d = AIDialogRegistry::create(u"d", *t, Range(0, 40), project, -1, false);
    Command::execute(DocumentCommand::createNewMemoCommand(d, INTERSECTION_DATA_WORDS, {0}));
    Command::execute(DocumentCommand::createNewMemoCommand(A, INTERSECTION_DATA_WORDS, {0}));

    TableFilterData filter;
    filter.setTexts(std::vector{t});
    filter.setGroups(std::vector{g});
    filter.setAIDialogs(std::vector{d});
    filter.setCodes(std::vector{A, B});
    std::vector<int> expected{t->getId(),
                              t->getMemos(Memoable::memosAndImpulses()).front()->getId(),
                              comment->getMemos(Memoable::memosAndImpulses()).front()->getId(),
                              member->getId(),
                              g->getMemos(Memoable::memosAndImpulses()).front()->getId(),
                              d->getOriginal()->getId(),
                              d->getDialogText()->getId(),
                              d->getMemos(Memoable::memosAndImpulses()).front()->getId(),
                              A->getMemos(Memoable::memosAndImpulses()).front()->getId()};
    // The list is compared as a whole, so the result has to be ascending and free of duplicates.
    // The binary searches further down rely on the same order.
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(IntersectionData::getAllConnectedDocuments(filter), expected);

    // Without texts, groups and dialogs: every text and dialog of the project, no group memo.
    TableFilterData all;
    all.setCodes(std::vector{A, B});
    const auto ids = IntersectionData::getAllConnectedDocuments(all);
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), outside->getId()));
    EXPECT_TRUE(std::binary_search(ids.begin(), ids.end(), d->getDialogText()->getId()));
    EXPECT_FALSE(std::binary_search(ids.begin(), ids.end(),
                                    g->getMemos(Memoable::memosAndImpulses()).front()->getId()));

    // A dialog's documents resolve through the dialog.
    EXPECT_EQ(IntersectionData::findDocument(d->getOriginal().get()), d->getOriginal());
    EXPECT_EQ(IntersectionData::findDocument(nullptr), nullptr);
}

// Codings in an AI dialog's documents and in group and dialog memos change the table: the
// relevance test looks at the passage's document, not at the items it belongs to.
TEST_F(IntersectionTest, CodingsInDialogsAndGroupMemosMarkTheTable) {
    // t serves as the source of the dialog and is not itself part of the filter, and the group has
    // no member text. What counts must therefore come from the dialog's two documents and the two
    // memos.
    const auto t = longText(u"t");
    const auto g = group(u"g");
    Command::execute(DocumentCommand::createNewMemoCommand(g, INTERSECTION_DATA_WORDS, {0}));
    const auto d = AIDialogRegistry::create(u"d", *t, Range(0, 60), project, -1, false);
    Command::execute(DocumentCommand::createNewMemoCommand(d, INTERSECTION_DATA_WORDS, {0}));
    TableFilterData filter;
    filter.setGroups(std::vector{g});
    filter.setAIDialogs(std::vector{d});
    filter.setCodes(std::vector{A, B});
    IntersectionData table;
    table.calculateCells(filter);
    table.setActive(true);
    EXPECT_EQ(label(table, 0, 1), "-");

    const std::vector<std::shared_ptr<Document>> documents{
        d->getOriginal(), d->getDialogText(), g->getMemos(Memoable::memosAndImpulses()).front(),
        d->getMemos(Memoable::memosAndImpulses()).front()};
    int expected = 0;
    for (const auto& document : documents) {
        SCOPED_TRACE(std::to_string(expected));
        if (document->getContent().size() < 20)
            Command::execute(
                DocumentCommand::createInsertTextCommand(document, 0, INTERSECTION_DATA_WORDS, {}));
        // 0-10 and 5-15 overlap once, so each document raises the count by one, and the label
        // after each round shows that this very document was noticed.
        PassageCommand::executeNewCoding(document, Range(0, 10), A);
        PassageCommand::executeNewCoding(document, Range(5, 10), B);
        ++expected;
        EXPECT_EQ(label(table, 0, 1), std::to_string(expected));
        EXPECT_FALSE(table.isRecalculationNeeded());
    }

    // A change outside the table's documents or codes recounts nothing.
    const auto outside = longText(u"outside");
    // Inactive, because an active table would clear the flag by recounting and a needless recount
    // would pass unnoticed.
    table.setActive(false);
    PassageCommand::executeNewCoding(outside, Range(0, 10), A);
    PassageCommand::executeNewCoding(t, Range(0, 10), C);
    EXPECT_FALSE(table.isRecalculationNeeded());
}

// With no texts, groups or dialogs the table covers the whole project as it is at each
// recount: texts and dialogs made later count.
TEST_F(IntersectionTest, TheWholeProjectScopeFollowsNewTextsAndDialogs) {
    const auto t = longText(u"t");
    coding(t, 0, 10, A);
    coding(t, 5, 15, B);
    TableFilterData filter;
    filter.setCodes(std::vector{A, B});
    IntersectionData table;
    table.calculateCells(filter);
    table.setActive(true);
    EXPECT_EQ(label(table, 0, 1), "1");

    const auto later = longText(u"later");
    PassageCommand::executeNewCoding(later, Range(0, 10), A);
    PassageCommand::executeNewCoding(later, Range(5, 10), B);
    EXPECT_EQ(label(table, 0, 1), "2");

    const auto d = AIDialogRegistry::create(u"d", *t, Range(0, 60), project, -1, true);
    PassageCommand::executeNewCoding(d->getOriginal(), Range(0, 10), A);
    PassageCommand::executeNewCoding(d->getOriginal(), Range(5, 10), B);
    // The count rises by one, for the pair made in the dialog's original. The pair in t lies
    // within the stretch the dialog was made from, but goes on counting in t alone.
    EXPECT_EQ(label(table, 0, 1), "3");

    // A memo made later on a comment of a text.
    auto comment = PassageRegistry::create(later, Range(30, 5));
    PassageRegistry::insert(comment, true);
    Command::execute(DocumentCommand::createNewMemoCommand(comment, INTERSECTION_DATA_WORDS, {0}));
    const auto memo = comment->getMemos(Memoable::memosAndImpulses()).front();
    PassageCommand::executeNewCoding(memo, Range(0, 10), A);
    PassageCommand::executeNewCoding(memo, Range(5, 10), B);
    EXPECT_EQ(label(table, 0, 1), "4");
}

TEST_F(IntersectionTest, RecountsOnlyWhenActiveAndOnRelevantChanges) {
    const auto t = longText(u"t");
    const auto g = group(u"g");
    const auto member = longText(u"member");
    // This pair exists from the start but belongs to a text that is not yet in the group, so the
    // table begins with "-".
    coding(member, 0, 10, A);
    coding(member, 5, 15, B);
    TableFilterData filter;
    filter.setTexts(std::vector{t});
    filter.setGroups(std::vector{g});
    filter.setCodes(std::vector{A, B});
    IntersectionData table;
    table.calculateCells(filter);
    int changed = 0;
    // The slot reaches changed through a pointer, and connections is declared after counter.
    // Locals are destroyed in reverse order, so the connections go before the counter they call.
    struct Counter {
        int* count;
        SlotResult on(RelationalDataActionSlotData) {
            ++*count;
            return SlotResult::NEXT_SLOT;
        }
    } counter{&changed};
    ScopedConnections connections;
    connections +=
        table.connectRelationalDataAction(RelationalDataAction::CHANGED, &Counter::on, &counter);
    EXPECT_EQ(label(table, 0, 1), "-");

    // Inactive: changes collect in one flag, activation recounts once.
    PassageCommand::executeNewCoding(t, Range(0, 10), A);
    PassageCommand::executeNewCoding(t, Range(5, 10), B);
    EXPECT_TRUE(table.isRecalculationNeeded());
    EXPECT_EQ(label(table, 0, 1), "-");
    table.setActive(true);
    EXPECT_EQ(changed, 1);
    EXPECT_EQ(label(table, 0, 1), "1");

    // A member added to a group of the filter.
    Command::execute(GroupCommand::createInsertToGroupCommand(g, member));
    EXPECT_EQ(label(table, 0, 1), "2");
    EXPECT_EQ(changed, 2);

    // A group renamed: nothing pending, nothing recounted.
    table.setActive(false);
    // The hook is called directly, with the part of the group that changed. A name has no bearing
    // on the counts, and with the table inactive a wrongly set flag would stay visible.
    table.afterUpdateGroup(g, Group::NAME);
    EXPECT_FALSE(table.isRecalculationNeeded());

    // Notifications are off while a project is cleared and loaded.
    table.setActive(true);
    table.beforeClearRegistries(project.get());
    PassageCommand::executeNewCoding(t, Range(20, 10), A);
    EXPECT_FALSE(table.isRecalculationNeeded());
    table.afterInitProject(project.get());
}

namespace {

/// Counts the table's CHANGED notices: one per recount.
struct RecountCounter {
    // Lets a test see whether a recount was skipped or repeated, which equal labels cannot show.
    // The slot is bound to this object's address, so a counter has to stay where it was made.
    explicit RecountCounter(IntersectionData& table) {
        connections += table.connectRelationalDataAction(RelationalDataAction::CHANGED,
                                                         &RecountCounter::on, this);
    }
    SlotResult on(RelationalDataActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    int count = 0;
    ScopedConnections connections;
};

} // namespace

TEST_F(IntersectionTest, RecountsOncePerCommandChainAndOutermostContext) {
    // A at 0-10 touches B at 10-20, which makes the recode below a merge. C at 5-15 overlaps both,
    // so a table left stale after the merge would show it in the counts.
    const auto t = longText(u"t");
    coding(t, 0, 10, A);
    const auto recoded = coding(t, 10, 20, B);
    coding(t, 5, 15, C);
    coding(t, 30, 40, C);
    TableFilterData filter;
    filter.setTexts(std::vector{t});
    filter.setCodes(std::vector{A, B, C});
    IntersectionData table;
    table.calculateCells(filter);
    table.setActive(true);
    RecountCounter recounts(table);
    // The number of recounts would also be right for a table that recounted too early, so the
    // labels are compared with a table computed from nothing as well.
    const auto expectFresh = [&] {
        IntersectionData fresh;
        fresh.calculateCells(filter);
        EXPECT_EQ(allLabels(table), allLabels(fresh));
    };

    // A recode that merges the coding into the touching coding of the new code: several
    // notices (a deletion, a range change, a code change), one recount.
    PassageCommand::executeSetCode(recoded, A);
    EXPECT_EQ(PassageRegistry::getCodings(t.get(), A.get()).size(), 1u);
    EXPECT_EQ(recounts.count, 1);
    expectFresh();

    // A paste: text and the codings that came with it, one chain.
    CommandChain paste(project, -1);
    // The chain takes a function that makes the command, not the command itself. The two codings
    // that follow start in the inserted text: 25-31 covers the word without its blank, 25-35
    // reaches past the 7 new characters into the old text.
    paste.add([&] { return DocumentCommand::createInsertTextCommand(t, 25, u"pasted ", {}); });
    std::shared_ptr<Coding> first, second;
    PassageCommand::chainNewCoding(paste, t, Range(25, 6), B, first);
    PassageCommand::chainNewCoding(paste, t, Range(25, 10), C, second);
    paste.execute();
    EXPECT_EQ(recounts.count, 2);
    expectFresh();

    // A typed character moves every coding behind it and keeps their order: no recount.
    Command::execute(DocumentCommand::createInsertTextCommand(t, 0, u"x", {}));
    // Position 8 lies inside codings, which grow instead of moving; the order of the borders is
    // the same as before.
    Command::execute(DocumentCommand::createInsertTextCommand(t, 8, u"y", {}));
    EXPECT_EQ(recounts.count, 2);
    expectFresh();
    // A range change that makes codings overlap changes the order: one recount.
    const auto last = PassageRegistry::getCodings(t.get()).back();
    // Start 1 with a length of getEnd() - 1 keeps the old end, so the coding is stretched back
    // across those before it.
    PassageCommand::executeModifyCoding(last, Range(1, last->getEnd() - 1));
    EXPECT_EQ(recounts.count, 3);
    expectFresh();

    // Nested undo contexts: the inner end applies nothing, the outer end applies everything.
    Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_ASSIGN_PERSON, project));
    Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_AI_PROMPT_SENT, project));
    PassageCommand::executeNewCoding(t, Range(50, 10), A);
    Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_AI_PROMPT_SENT, project));
    PassageCommand::executeNewCoding(t, Range(52, 10), B);
    // Both codings are in place, but the outer context is still open, so the number stays at the 3
    // from before.
    EXPECT_EQ(recounts.count, 3);
    Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_ASSIGN_PERSON, project));
    EXPECT_EQ(recounts.count, 4);
    expectFresh();

    // Undo comes back through the inverses; the table follows.
    CommandRegistry::undo(project);
    expectFresh();
}

// Bulk moves straight through the registry (a text edit makes them inside its command): a move
// forwards that no counted coding spans keeps the counts without a look at the order; one that a
// coding which stays spans (typing would have grown it), or one backwards, is judged by the
// order and recounts only when the order changed.
TEST_F(IntersectionTest, BulkMovesRecountOnlyWhenTheyChangeTheBorderOrder) {
    const auto t = longText(u"t");
    coding(t, 0, 10, A);
    coding(t, 6, 8, B);
    coding(t, 14, 30, C);
    TableFilterData filter;
    filter.setTexts(std::vector{t});
    filter.setCodes(std::vector{A, B, C});
    IntersectionData table;
    table.calculateCells(filter);
    table.setActive(true);
    RecountCounter recounts(table);
    const auto expectFresh = [&] {
        IntersectionData fresh;
        fresh.calculateCells(filter);
        EXPECT_EQ(allLabels(table), allLabels(fresh));
    };
    ASSERT_EQ(label(table, 0, 1), "1"); // A with B

    struct Step {
        const char* name;
        int from;
        int offset;
        int recounts; // in all, after the step
    };
    // The steps build on each other, with A staying at 0-10. B starts at 6-8 and C at 14-30. Step
    // two moves C to 16-32; step three moves B to 7-9 and C to 17-33; step four takes B to 17-19,
    // out of A, and C to 27-43. Step five brings C to 26-42, which changes no order, and step six
    // to 9-25, where it meets A on 9-10.
    const Step steps[] = {
        {"forwards behind every coding", 40, 3, 0},
        {"forwards between codings", 12, 2, 0},
        {"forwards inside A, B stays inside", 5, 1, 0},
        {"forwards inside A, B leaves it", 5, 10, 1},
        {"backwards, C stays behind A", 26, -1, 1},
        {"backwards, C now meets A", 20, -17, 2},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        // Goes to the registry without a command around it, so the table has to settle each move
        // by itself.
        PassageRegistry::movePassages(t, step.from, step.offset);
        EXPECT_EQ(recounts.count, step.recounts);
        expectFresh();
    }
    EXPECT_NE(label(table, 0, 2), label(table, 0, 1)); // A now meets C, no longer B
}

TEST_F(IntersectionTest, DeletingATextLeavesNoStaleCountInTheWholeProjectTable) {
    const auto t = longText(u"t");
    const auto gone = longText(u"gone");
    // Any two of the three codings overlap, so a pair of codes counts once per text and 2 in all.
    for (const auto& document : {t, gone}) {
        coding(document, 0, 10, A);
        coding(document, 5, 15, B);
        coding(document, 8, 20, C);
    }
    TableFilterData filter; // no texts, groups or dialogs: the whole project
    filter.setCodes(std::vector{A, B, C});
    IntersectionData table;
    table.calculateCells(filter);
    table.setActive(true);
    ASSERT_EQ(label(table, 0, 1), "2");
    Command::execute(DocumentCommand::createDeleteDocumentCommand(gone));
    // Computed after the deletion, when the text and its three codings are gone. A count taken
    // while some of those codings were still there would leave the active table with different
    // labels.
    IntersectionData fresh;
    fresh.calculateCells(filter);
    EXPECT_EQ(label(table, 0, 1), "1");
    EXPECT_EQ(allLabels(table), allLabels(fresh));
    CommandRegistry::undo(project);
    EXPECT_EQ(label(table, 0, 1), "2");
}

// Typing, deleting, moved and widened ranges, recodes and new codings, with the table active:
// after each step the table equals a full count.
TEST_F(IntersectionTest, RandomEditsKeepTheActiveTableEqualToAFullCount) {
    const std::vector<std::shared_ptr<Code>> all{A, B, C, P, P1, P2};
    std::mt19937 random(9);
    const auto pick = [&](int from, int to) {
        return std::uniform_int_distribution<int>(from, to)(random);
    };
    const auto t = longText(u"edited");
    for (int k = 0; k < 30; ++k) {
        const int start = pick(0, 120);
        // A length of 0 is possible, which puts codings without extent among the edited ones. The
        // end is at most 140, in a text of 143 characters.
        coding(t, start, start + pick(0, 20), all[static_cast<std::size_t>(pick(0, 5))]);
    }
    // Both modes work on the same text and draw from the same generator; the second starts from
    // the codings the first left.
    for (bool aggregation : {false, true}) {
        SCOPED_TRACE(aggregation ? "with aggregation" : "without aggregation");
        TableFilterData filter;
        filter.setTexts(std::vector{t});
        filter.setCodes(all);
        IntersectionData table;
        table.setAggregationByCodes(aggregation);
        table.calculateCells(filter);
        table.setActive(true);
        for (int step = 0; step < 150; ++step) {
            // Read again at each step, because the edits add codings and can merge or remove them.
            const auto codings = PassageRegistry::getCodings(t.get());
            const int length = t->getContentLength();
            switch (pick(0, 4)) {
            case 0:
                Command::execute(
                    DocumentCommand::createInsertTextCommand(t, pick(0, length), u"ab", {}));
                break;
            case 1:
                // With a start of at most length - 4 and a size of at most 3, the deleted range
                // ends at length - 1 at the latest. The length check keeps the upper bound of the
                // start positive.
                if (length > 10)
                    Command::execute(DocumentCommand::createDeleteContentCommand(
                        t, Range(pick(0, length - 4), pick(1, 3))));
                break;
            case 2:
                if (!codings.empty()) {
                    // std::max keeps the upper bound from falling below 0 in a short text, which
                    // uniform_int_distribution does not allow.
                    const int start = pick(0, std::max(0, length - 20));
                    PassageCommand::executeModifyCoding(
                        codings[static_cast<std::size_t>(pick(0, int(codings.size()) - 1))],
                        Range(start, pick(1, 20)));
                }
                break;
            case 3:
                if (!codings.empty())
                    PassageCommand::executeSetCode(
                        codings[static_cast<std::size_t>(pick(0, int(codings.size()) - 1))],
                        all[static_cast<std::size_t>(pick(0, 5))]);
                break;
            default: {
                const int start = pick(0, std::max(0, length - 15));
                PassageCommand::executeNewCoding(t, Range(start, pick(1, 15)),
                                                 all[static_cast<std::size_t>(pick(0, 5))]);
                break;
            }
            }
            IntersectionData fresh;
            fresh.setAggregationByCodes(aggregation);
            fresh.calculateCells(filter);
            // Checked after each single step, so a failure names the edit that the table missed,
            // before a later recount can cover it up.
            ASSERT_EQ(allLabels(table), allLabels(fresh)) << "after step " << step;
        }
    }
}

TEST_F(IntersectionTest, BadInput) {
    const auto t = longText(u"t");
    coding(t, 0, 10, A);
    coding(t, 5, 15, B);

    // No codes: nothing is computed.
    IntersectionData table;
    TableFilterData none;
    none.setTexts(std::vector{t});
    table.calculateCells(none);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(label(table, -1, -1), "-");

    // Expired codes are dropped, indexes stay dense.
    TableFilterData withGone;
    withGone.setTexts(std::vector{t});
    // The expired code comes first: if it kept its place, A and B would be at 1 and 2 and the cell
    // (0, 1) would not be theirs.
    withGone.setCodes(std::vector<std::weak_ptr<Code>>{
        expiredOf(std::make_shared<Code>(u"gone", project)), A, B});
    table.calculateCells(withGone);
    EXPECT_EQ(table.getColCount(), 2);
    EXPECT_EQ(label(table, 0, 1), "1");

    // A relevant document that no longer resolves is skipped.
    const auto other = longText(u"other");
    coding(other, 0, 10, A);
    coding(other, 5, 15, B);
    TableFilterData both;
    both.setTexts(std::vector{t, other});
    both.setCodes(std::vector{A, B});
    table.calculateCells(both);
    EXPECT_EQ(label(table, 0, 1), "2");
    // The local pointer keeps the text alive, so it has not expired. What fails is finding it in
    // the registry, and its overlap has to drop out without disturbing the one in t.
    DocumentRegistry::remove(other);
    table.calculateCells(both);
    EXPECT_EQ(label(table, 0, 1), "1");
}

// Knows no expected counts and checks relations that hold whatever the codings are: the table
// equals its mirror image, a code's total is the sum of its row, and the grand total is the sum of
// these totals.
TEST_F(IntersectionTest, RandomCodingsKeepTheTablesInvariants) {
    const std::vector<std::shared_ptr<Code>> all{A, B, C, P, P1, P2, Q};
    std::mt19937 random(5);
    std::vector<std::shared_ptr<Text>> texts;
    for (int i = 0; i < 3; ++i) {
        texts.push_back(longText(u"r" + std::u16string(1, static_cast<char16_t>(u'0' + i))));
        for (int k = 0; k < 40; ++k) {
            const int start = std::uniform_int_distribution<int>(0, 120)(random);
            const int length = std::uniform_int_distribution<int>(0, 25)(random);
            coding(texts.back(), start, start + length,
                   all[std::uniform_int_distribution<std::size_t>(0, all.size() - 1)(random)]);
        }
    }
    for (bool aggregation : {false, true}) {
        SCOPED_TRACE(aggregation ? "with aggregation" : "without aggregation");
        TableFilterData filter;
        filter.setTexts(texts);
        filter.setCodes(all);
        IntersectionData table;
        table.setAggregationByCodes(aggregation);
        table.calculateCells(filter);
        const int n = static_cast<int>(all.size());
        // Labels are text; "-" is read as 0 so that empty cells can be summed.
        const auto value = [&](IntersectionData& t, int c, int r) {
            const std::string text = label(t, c, r);
            return text == "-" ? 0 : std::stoi(text);
        };
        int grand = 0, offDiagonal = 0, diagonal = 0;
        for (int i = 0; i < n; ++i) {
            int rowSum = 0;
            for (int j = 0; j < n; ++j) {
                EXPECT_EQ(label(table, i, j), label(table, j, i));
                rowSum += value(table, i, j);
                if (i < j)
                    offDiagonal += value(table, i, j);
            }
            diagonal += value(table, i, i);
            EXPECT_EQ(value(table, -1, i), rowSum) << i;
            EXPECT_EQ(value(table, i, -1), rowSum) << i;
            grand += rowSum;
        }
        // Guards against random input with hardly any overlaps, for which the sums below would
        // hold trivially.
        EXPECT_GT(offDiagonal, 10);
        EXPECT_EQ(aggregation, diagonal > 0);
        EXPECT_EQ(value(table, -1, -1), grand);
        // A pair is in two rows, a diagonal cell in one. With an off-diagonal sum of 2 and a
        // diagonal of 1, as for P and Q in the hand-made cases, this gives 5.
        EXPECT_EQ(grand, 2 * offDiagonal + diagonal);

        // Reversing the filter's codes reverses the table.
        TableFilterData reversed = filter;
        // With 7 codes, index i becomes 6 - i. The counts may not depend on the order in which the
        // filter lists the codes.
        reversed.setCodes(std::vector<std::shared_ptr<Code>>(all.rbegin(), all.rend()));
        IntersectionData mirrored;
        mirrored.setAggregationByCodes(aggregation);
        mirrored.calculateCells(reversed);
        for (int i = 0; i < n; ++i) {
            EXPECT_EQ(label(mirrored, -1, n - 1 - i), label(table, -1, i));
            for (int j = 0; j < n; ++j)
                EXPECT_EQ(label(mirrored, n - 1 - i, n - 1 - j), label(table, i, j));
        }
    }
}
