/*
 * Tests the table that counts codings, memos and AI impulses per row (text, group or AI dialog)
 * and column (code), and keeps the counts current while the project is edited. The fixture builds
 * one small project with known counts and a filter that fixes the row and column numbers. A table
 * goes through calculateCells, then setActive(true), and from then on follows edits; while
 * inactive it collects them as pending. Single edits are checked against hand-counted labels, and
 * a random test compares the followed table with one computed afresh.
 */
#include "AnalysisFixture.h"

#include "analysis/FrequenceAbsoluteData.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/MemoOwnershipCommand.h"
#include "commands/PassageCommand.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <functional>
#include <map>
#include <random>

using namespace analysistest;

namespace {

/// Every stored key of a table with its value and passage ids.
using Dump = std::map<std::pair<int, int>, std::pair<int, std::vector<int>>>;
// Sorting by (column, row) in a map makes two tables comparable whatever order allEntries yields.
// The passage ids are compared as a vector, so their order within a cell has to agree too, not
// just the count.
Dump dumpOf(const RelationalData<BaseTypeDataEntry>& store) {
    Dump dump;
    for (const BaseTypeDataEntry* e : store.allEntries())
        dump[{e->column, e->row}] = {e->intValue, e->passageIds};
    return dump;
}

// Counts the CHANGED notices of one table, which lets a test tell one notice for a batch of edits
// from several. The connection is bound to this object's address, so a counter has to stay where
// it was made.
class ChangedCounter {
public:
    explicit ChangedCounter(RelationalDataActionObserveable& hub) {
        connections_ += hub.connectRelationalDataAction(RelationalDataAction::CHANGED,
                                                        &ChangedCounter::on, this);
    }
    int count = 0;

private:
    SlotResult on(RelationalDataActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
    ScopedConnections connections_;
};

const kastr WORDS = u"alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu nu xi "
                    u"omicron pi rho sigma tau upsilon phi chi psi omega and some more words";

/// Rows t1, t, g, d; columns A, B (child of A), C, the memo code and the AI-impulse code.
///  - t1: three codings of A, two of B;
///  - t: a comment whose memo holds a coding of C, an AI comment with one impulse;
///  - g: the members t2 (one coding of C), the code A and the dialog d;
///  - d: a coding of C in its original.
class FrequencyTest : public AnalysisFixture {
protected:
    void SetUp() override {
        AnalysisFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        A = code(u"A");
        B = code(u"B", A);
        C = code(u"C");
        t1 = longText(u"t1");
        t = longText(u"t");
        t2 = longText(u"t2");
        g = group(u"g");
        // The group holds a text, a code and a dialog, and the tests expect t2 alone to count: the
        // dialog's coding of C shows in the dialog's own row but does not raise the group's 1.
        g->add(t2);
        g->add(A);
        d = AIDialogRegistry::create(u"d", *t, Range(0, 40), project, -1, false);
        g->add(d);
        for (int i = 0; i < 3; ++i)
            coding(t1, Range(i * 5, 3), A);
        for (int i = 0; i < 2; ++i)
            coding(t1, Range(30 + i * 5, 3), B);
        comment = PassageRegistry::create(t, Range(0, 5));
        PassageRegistry::insert(comment, false);
        memo = DocumentRegistry::createMemo(comment, u"memo words", {0});
        // The chain of owners (memo, comment, text t) is what brings the coding made in this memo
        // into t's row, although that coding's document is the memo and its range 0-4 counts in
        // the memo's own text.
        comment->insertMemo(memo, -1);
        DocumentRegistry::insert(memo, -1, project, false);
        memoCoding = coding(memo, Range(0, 4), C);
        aiComment = PassageRegistry::createAIComment(t, Range(10, 5));
        PassageRegistry::insert(aiComment, false);
        auto impulse = DocumentRegistry::createImpuls(aiComment, u"impulse", {0});
        aiComment->insertMemo(impulse, -1);
        DocumentRegistry::insert(impulse, -1, project, false);
        t2Coding = coding(t2, Range(0, 5), C);
        coding(d->getOriginal(), Range(0, 5), C);

        // Rows are numbered texts first, then groups, then dialogs, and columns in the order of
        // the codes; the constants cA to rD depend on this order. The last two codes belong to the
        // project itself, and their columns count memos and AI impulses instead of codings.
        filter.setTexts(std::vector{t1, t});
        filter.setGroups(std::vector{g});
        filter.setAIDialogs(std::vector{d});
        filter.setCodes(std::vector{A, B, C, project->getMemoCode(), project->getAIMemoCode()});
    }

    std::shared_ptr<Text> longText(const kastr& title) {
        auto result = DocumentRegistry::createText(title, WORDS, {0}, project);
        DocumentRegistry::insert(result, -1, project, false);
        return result;
    }
    std::shared_ptr<Coding> coding(const std::shared_ptr<Document>& document, const Range& range,
                                   const std::shared_ptr<Code>& c) {
        auto result = PassageRegistry::create(document, range, c);
        PassageRegistry::insert(result, false);
        return result;
    }
    /// The label of (column, row) by the fixture's names.
    std::string label(FrequenceAbsoluteData& table, int column, int row) {
        return table.getLabel(column, row).utf8_string();
    }

    // columns and rows
    static constexpr int cA = 0, cB = 1, cC = 2, cMemo = 3, cImpulse = 4;
    // Besides these, -1 stands for a total: (-1, row) is the row's sum, (column, -1) the column's
    // and (-1, -1) the grand total.
    static constexpr int rT1 = 0, rT = 1, rG = 2, rD = 3;

    std::shared_ptr<Code> A, B, C;
    std::shared_ptr<Text> t1, t, t2;
    std::shared_ptr<Group> g;
    std::shared_ptr<AIDialog> d;
    std::shared_ptr<Comment> comment, aiComment;
    std::shared_ptr<Memo> memo;
    std::shared_ptr<Coding> memoCoding, t2Coding;
    TableFilterData filter;
};

} // namespace

// The grand total of 10 can be reached both ways: by rows 5 + 3 + 1 + 1 for t1, t, g and d, by
// columns 3 + 2 + 3 + 1 + 1 for A, B, C, memos and impulses. With aggregation t1's total is 7, not
// 5, because B's two codings count in A's column as well as in their own.
TEST_F(FrequencyTest, CountsOfTheFixture) {
    struct Expect {
        int column, row;
        const char* label;
    };
    struct Case {
        const char* name;
        bool aggregation;
        std::vector<Expect> expected;
    };
    const Case cases[] = {
        {"codings of A and of its subcode B",
         false,
         {{cA, rT1, "3"}, {cB, rT1, "2"}, {-1, rT1, "5"}}},
        {"aggregated: A adds B's codings", true, {{cA, rT1, "5"}, {cB, rT1, "2"}, {-1, rT1, "7"}}},
        {"a coding in a comment's memo counts for its text", false, {{cC, rT, "1"}}},
        {"memos and AI impulses of the text's comments",
         false,
         {{cMemo, rT, "1"}, {cImpulse, rT, "1"}, {-1, rT, "3"}}},
        {"a group counts over its member texts only",
         false,
         {{cA, rG, "-"}, {cC, rG, "1"}, {-1, rG, "1"}}},
        {"an AI dialog row: codings of its documents, never an impulse",
         false,
         {{cC, rD, "1"}, {cImpulse, rD, "-"}, {cMemo, rD, "-"}}},
        {"column totals and the grand total",
         false,
         {{cA, -1, "3"}, {cB, -1, "2"}, {cC, -1, "3"}, {cMemo, -1, "1"}, {-1, -1, "10"}}},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.name);
        FrequenceAbsoluteData table;
        // Set before calculateCells, since it decides which codings a column takes in.
        table.setAggregationByCodes(test.aggregation);
        table.calculateCells(filter);
        for (const Expect& e : test.expected)
            EXPECT_EQ(label(table, e.column, e.row), e.label) << e.column << "," << e.row;
    }
}

// Checks the sentences and passage lists behind the cells. A count of zero still gets a full
// sentence: the dialog's impulse cell has the label "-" but the tool tip "There are 0 AI
// Impulse(s)". Totals list no passages, even when they are not zero.
TEST_F(FrequencyTest, ToolTipsAndPassages) {
    FrequenceAbsoluteData table;
    table.calculateCells(filter);
    EXPECT_EQ(table.getToolTip(cA, rT1).utf8_string(),
              "In the text \"t1\" the code \"A\" was assigned 3 times.");
    EXPECT_EQ(table.getToolTip(cC, rG).utf8_string(),
              "In the group \"g\" the code \"C\" was assigned 1 times.");
    EXPECT_EQ(table.getToolTip(cMemo, rT).utf8_string(), "There are 1 memo(s) in the text \"t\".");
    EXPECT_EQ(table.getToolTip(cImpulse, rD).utf8_string(),
              "There are 0 AI Impulse(s) in the AI dialogue \"d\".");
    EXPECT_EQ(table.getToolTip(-1, -1),
              uiText("CALCULATION_FREQUENCY_ABSOLUTE_GLOBAL_AGGREGATION_TOOLTIP"));
    EXPECT_EQ(table.getToolTip(cA, -1).utf8_string(),
              "The code was assigned 3 times in total in the selected texts.");
    EXPECT_EQ(table.getToolTip(-1, rD).utf8_string(),
              "In the AI dialogue, a total of 1 passages were assigned to the selected codes.");

    const auto passages = table.getPassages(cC, rT);
    ASSERT_EQ(passages.size(), 1u);
    EXPECT_EQ(passages.front(), memoCoding);
    EXPECT_EQ(table.getPassages(cMemo, rT).front(), comment);
    EXPECT_TRUE(table.getPassages(-1, rT).empty());
    EXPECT_TRUE(table.getPassages(cA, rD).empty());

    // Placeholders in a name stay as written.
    const auto odd = code(u"%text% 100%");
    // The name contains what looks like a placeholder, and a bare percent sign. Scanning the
    // sentence again after a name has been filled in, or using it as a format string, would alter
    // them.
    TableFilterData oddFilter;
    oddFilter.setTexts(std::vector{t1});
    oddFilter.setCodes(std::vector{odd});
    coding(t1, Range(50, 4), odd);
    FrequenceAbsoluteData oddTable;
    oddTable.calculateCells(oddFilter);
    EXPECT_EQ(oddTable.getToolTip(0, 0).utf8_string(),
              "In the text \"t1\" the code \"%text% 100%\" was assigned 1 times.");
}

// Follows one table through a sequence of edits. Each block starts from the state the previous one
// left, so moving or removing a block changes the numbers expected further down.
TEST_F(FrequencyTest, IncrementalUpdates) {
    FrequenceAbsoluteData table;
    table.calculateCells(filter);
    table.setActive(true);
    ChangedCounter changed(table);

    // A count dropping to 0 loses its entry.
    Command::execute(PassageCommand::createDeletePassageCommand(t2Coding));
    // The deleted coding was the only one the group counted, so its cell and its row total both
    // vanish. C's column total falls from 3 to 2: one in t's memo, one in the dialog.
    EXPECT_EQ(label(table, cC, rG), "-");
    EXPECT_EQ(label(table, -1, rG), "-");
    EXPECT_EQ(table.getToolTip(cC, rG).utf8_string(),
              "In the group \"g\" the code \"C\" was assigned 0 times.");
    EXPECT_EQ(label(table, cC, -1), "2");
    EXPECT_EQ(changed.count, 1);

    // Recoding A to B marks both columns.
    const auto codingsOfA = PassageRegistry::getCodings(t1.get(), A.get());
    // The list is a snapshot: after its first coding is recoded to B, codingsOfA[1] is still a
    // coding of A and serves the range changes below.
    ASSERT_EQ(codingsOfA.size(), 3u);
    PassageCommand::executeSetCode(codingsOfA.front(), B);
    EXPECT_EQ(label(table, cA, rT1), "2");
    EXPECT_EQ(label(table, cB, rT1), "3");
    EXPECT_EQ(label(table, -1, rT1), "5");

    // Moving a coding's range marks nothing, unless the pin's flag is on.
    table.setActive(false);
    PassageCommand::executeModifyCoding(codingsOfA[1], Range(60, 5));
    EXPECT_FALSE(table.hasPendingChanges());
    table.setUpdateAfterPassageRangeUpdate(true);
    // A second move is needed, because the first took place with the flag off and left nothing
    // pending.
    PassageCommand::executeModifyCoding(codingsOfA[1], Range(61, 5));
    EXPECT_TRUE(table.hasPendingChanges());
    // Typed text moves the codings behind it as a whole: the same rule.
    FrequenceAbsoluteData following;
    following.calculateCells(filter);
    Command::execute(DocumentCommand::createInsertTextCommand(t1, 0, u"x", {}));
    EXPECT_FALSE(following.hasPendingChanges());
    following.setUpdateAfterPassageRangeUpdate(true);
    Command::execute(DocumentCommand::createInsertTextCommand(t1, 0, u"y", {}));
    EXPECT_TRUE(following.hasPendingChanges());

    // Notifications while inactive: one CHANGED on activation, none without changes.
    const int before = changed.count;
    PassageCommand::executeNewCoding(t1, Range(70, 3), C);
    PassageCommand::executeNewCoding(t, Range(70, 3), C);
    EXPECT_EQ(changed.count, before);
    EXPECT_EQ(label(table, cC, rT1), "-");
    table.setActive(true);
    EXPECT_EQ(changed.count, before + 1);
    EXPECT_EQ(label(table, cC, rT1), "1");
    EXPECT_EQ(label(table, cC, rT), "2");
    table.setActive(true);
    EXPECT_EQ(changed.count, before + 1);

    // Group members added and removed.
    Command::execute(GroupCommand::createInsertToGroupCommand(g, t1));
    // t1 now counts in the group as well as in its own row. It brings 2 codings of A, not 3, since
    // one was recoded to B above.
    EXPECT_EQ(label(table, cA, rG), "2");
    Command::execute(GroupCommand::createRemoveFromGroupCommand(g, t1));
    EXPECT_EQ(label(table, cA, rG), "-");
}

// Memos are counted through the comment that owns them, so a new, moved or deleted memo has to
// reach the row of the comment's text and take the codings inside it along.
TEST_F(FrequencyTest, MemoListChangesOfCommentsReachTheMemoColumns) {
    FrequenceAbsoluteData table;
    table.calculateCells(filter);
    table.setActive(true);
    ASSERT_EQ(label(table, cMemo, rT), "1");

    Command::execute(DocumentCommand::createNewMemoCommand(comment, u"second", {0}));
    EXPECT_EQ(label(table, cMemo, rT), "2");
    Command::execute(DocumentCommand::createNewImpulsCommand(aiComment, u"again", {0}));
    EXPECT_EQ(label(table, cImpulse, rT), "2");
    EXPECT_EQ(label(table, -1, rT), "5");

    // A memo moved to a comment of another text leaves one row and reaches the other.
    auto other = PassageRegistry::create(t1, Range(40, 5));
    PassageRegistry::insert(other, true);
    Command::execute(MemoOwnershipCommand::createMoveMemoCommand(memo, other, -1));
    EXPECT_EQ(label(table, cMemo, rT), "1");
    EXPECT_EQ(label(table, cMemo, rT1), "1");
    EXPECT_EQ(label(table, cC, rT), "-"); // its coding went with it
    EXPECT_EQ(label(table, cC, rT1), "1");

    Command::execute(DocumentCommand::createDeleteDocumentCommand(memo));
    EXPECT_EQ(label(table, cMemo, rT1), "-");
    EXPECT_EQ(label(table, cC, rT1), "-");

    // Undo brings every count back.
    CommandRegistry::undo(project);
    // Undo takes back the deletion alone, so the memo returns to the comment in t1, where the move
    // had put it, and not to t.
    EXPECT_EQ(label(table, cMemo, rT1), "1");
    EXPECT_EQ(label(table, cC, rT1), "1");
}

TEST_F(FrequencyTest, BadInputAndSwitches) {
    // An empty filter: no rows or columns, no cells.
    FrequenceAbsoluteData table;
    table.calculateCells(TableFilterData());
    EXPECT_EQ(table.size(), 0u);
    EXPECT_FALSE(table.applyFilterData(TableFilterData()));

    // Columns without rows: the maps hold the columns only, nothing is computed.
    TableFilterData codesOnly;
    codesOnly.setCodes(std::vector{A, B});
    table.calculateCells(codesOnly);
    EXPECT_EQ(table.getColCount(), 2);
    EXPECT_EQ(table.getRowCount(), 0);
    EXPECT_EQ(table.size(), 0u);

    // Codes without codings: no cells and no grand total.
    TableFilterData empty;
    empty.setTexts(std::vector{t2});
    empty.setCodes(std::vector{A, B});
    table.calculateCells(empty);
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(label(table, -1, -1), "-");
    // An index outside the rows yields 0. The row count checked next must still be 1, so asking
    // for row 7 may not create one.
    EXPECT_EQ(table.getRowItem(7), 0);
    EXPECT_EQ(table.getRowCount(), 1);

    // Expired entries of the filter are dropped: indexes stay dense.
    TableFilterData withGone = filter;
    // The expired entry comes first in the list: if it kept its place, t1 would be row 1 instead
    // of row 0.
    withGone.setTexts(
        std::vector<std::weak_ptr<Text>>{expiredOf(std::make_shared<Text>(u"x", project)), t1});
    table.calculateCells(withGone);
    EXPECT_EQ(table.getRowItem(0), t1->getId());

    // Items deleted while inactive: pending ids that are no longer rows or columns are skipped.
    table.calculateCells(filter);
    // A coding, a column and a row disappear in three commands. Activation then has to get by ids
    // that no longer stand for anything and still send a single notice.
    ChangedCounter changed(table);
    Command::execute(PassageCommand::createDeletePassageCommand(t2Coding));
    Command::execute(CodeCommand::createDeleteCodeCommand(B));
    Command::execute(DocumentCommand::createDeleteDocumentCommand(t1));
    EXPECT_TRUE(table.hasPendingChanges());
    table.setActive(true);
    EXPECT_EQ(changed.count, 1);
    EXPECT_EQ(label(table, cB, rT1), "-");
    EXPECT_EQ(label(table, cC, rG), "-");

    // While the project is cleared and loaded, notifications do nothing.
    table.beforeClearRegistries(project.get());
    PassageCommand::executeNewCoding(t, Range(70, 3), C);
    EXPECT_FALSE(table.hasPendingChanges());
    table.afterInitProject(project.get());
    PassageCommand::executeNewCoding(t, Range(75, 3), C);
    // The memo's coding plus those at 70 and 75. The one at 70 was made while notifications were
    // off, so the count has to come from the stored codings; adding one to the old value would
    // give 2.
    EXPECT_EQ(label(table, cC, rT), "3");
}

namespace {

/// Random edits through commands; after each the store must equal a fresh full computation.
void runRandomEdits(FrequencyTest* fixture, bool aggregation, unsigned seed,
                    const std::function<void(std::mt19937&)>& edit, const TableFilterData& filter) {
    // One table lives through all 200 edits and is updated step by step, while a second is
    // computed from nothing after each edit. A cell the update forgets or counts twice shows as a
    // difference.
    FrequenceAbsoluteData table;
    table.setAggregationByCodes(aggregation);
    table.calculateCells(filter);
    table.setActive(true);
    std::mt19937 random(seed);
    for (int step = 0; step < 200; ++step) {
        edit(random);
        FrequenceAbsoluteData fresh;
        fresh.setAggregationByCodes(aggregation);
        fresh.calculateCells(filter);
        // ASSERT leaves this helper at the first mismatch, so the message names the step that
        // caused it. The calling test goes on with its next mode.
        ASSERT_EQ(dumpOf(table), dumpOf(fresh)) << "after step " << step;
    }
    (void)fixture;
}

} // namespace

TEST_F(FrequencyTest, RandomEditsKeepTheStoreEqualToAFullComputation) {
    // The codes form two trees, A > B > B1 and C > C1 > C2, and all six are columns. With
    // aggregation a coding of C2 therefore counts in C2, C1 and C, and an edit has to reach each
    // of them.
    const auto C1 = code(u"C1", C);
    const auto C2 = code(u"C2", C1);
    const auto B1 = code(u"B1", B);
    filter.setCodes(
        std::vector{A, B, B1, C, C1, C2, project->getMemoCode(), project->getAIMemoCode()});
    const std::vector<std::shared_ptr<Code>> codes{A, B, B1, C, C1, C2};
    const std::vector<std::shared_ptr<Text>> texts{t1, t, t2};
    std::vector<std::shared_ptr<Comment>> comments{comment, aiComment};

    const auto documents = [&] {
        std::vector<std::shared_ptr<Document>> result{t1, t, t2, d->getOriginal(),
                                                      d->getDialogText()};
        for (const auto& c : comments)
            for (const auto& m : c->getMemos(Memoable::memosAndImpulses()))
                if (!m->getContent().empty())
                    result.push_back(m);
        return result;
    };
    // The list must not be empty: size() - 1 would wrap round to a huge unsigned value. The
    // element is returned by value, so picking from the temporary list of documents() leaves no
    // dangling reference.
    const auto pick = [](std::mt19937& random, const auto& list) {
        return list[std::uniform_int_distribution<std::size_t>(0, list.size() - 1)(random)];
    };
    const auto allCodings = [&] {
        std::vector<std::shared_ptr<Coding>> result;
        for (const auto& doc : documents()) {
            const auto more = PassageRegistry::getCodings(doc.get());
            result.insert(result.end(), more.begin(), more.end());
        }
        return result;
    };
    const auto edit = [&](std::mt19937& random) {
        switch (std::uniform_int_distribution<int>(0, 7)(random)) {
        case 0:
        case 1: {
            const auto doc = pick(random, documents());
            const int length = static_cast<int>(doc->getContent().size());
            if (length < 2)
                break;
            const int start = std::uniform_int_distribution<int>(0, length - 2)(random);
            // The size is limited by what is left after the start: with a length of 10 and a start
            // of 8 it is 1 or 2, so the range ends at 10 at most.
            const int size = std::uniform_int_distribution<int>(1, length - start)(random);
            PassageCommand::executeNewCoding(doc, Range(start, size), pick(random, codes));
            break;
        }
        case 2: {
            const auto codings = allCodings();
            if (!codings.empty())
                Command::execute(PassageCommand::createDeletePassageCommand(pick(random, codings)));
            break;
        }
        case 3: {
            const auto codings = allCodings();
            if (!codings.empty())
                PassageCommand::executeSetCode(pick(random, codings), pick(random, codes));
            break;
        }
        case 4: {
            const auto target = pick(random, comments);
            if (target->matchesExactType(PassageType::AIComment))
                Command::execute(
                    DocumentCommand::createNewImpulsCommand(target, u"impulse words", {0}));
            else
                Command::execute(DocumentCommand::createNewMemoCommand(target, u"memo words", {0}));
            break;
        }
        case 5: {
            const auto target = pick(random, comments);
            const auto memos = target->getMemos(Memoable::memosAndImpulses());
            if (memos.size() > 1)
                Command::execute(DocumentCommand::createDeleteDocumentCommand(pick(random, memos)));
            break;
        }
        case 6: {
            const auto member = pick(random, texts);
            if (g->contains(member.get()))
                Command::execute(GroupCommand::createRemoveFromGroupCommand(g, member));
            else
                Command::execute(GroupCommand::createInsertToGroupCommand(g, member));
            break;
        }
        case 7: {
            // A subcode moves between the two trees.
            const auto parent = C1->getParent() == C ? B : C;
            Command::execute(CodeCommand::createMoveCodeCommand(C1, parent, -1));
            break;
        }
        }
    };
    // The second run starts from the project the first one left, including its codings, memos,
    // group members and the place of C1, and computes its own table from that.
    for (bool aggregation : {false, true}) {
        SCOPED_TRACE(aggregation ? "with aggregation" : "without aggregation");
        runRandomEdits(this, aggregation, aggregation ? 11u : 7u, edit, filter);
    }
}
