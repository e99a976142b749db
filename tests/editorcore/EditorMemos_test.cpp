// The memo blocks of comments in the editor model, without a window: which comments count as
// shown, showing, hiding and toggling them, the local-memo mode, and the memo runs kept behind
// their comments' ends while the text, the comments and their memo lists change by commands.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/PassageEvent.h"
#include "data/PassageRegistry.h"
#include "data/PassageRegistryObserver.h"
#include "data/Person.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/PassageHandles.h"
#include "editorcore/VisibleComments.h"
#include "utils/Markers.h"
#include "utils/ObserverRegistration.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

// Shared base of the model tests: an active project holding one text of three paragraphs of nine
// characters, so the unsplit chain reads "T0-9 T10-19 T20-29" in the expectations. Each block ends
// before its paragraph sign, which is why the positions 9 and 10 belong to different blocks. SetUp
// leaves the model without data, so a test calls show() itself, before or after making its
// comments, depending on whether it wants the model to follow their creation.
class EditorMemoTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        // The project is made active before the model exists. The registries stay silent for an
        // inactive project, as UpdateEventsFollowTheirPropertyBits exploits, so the model would
        // otherwise hear of no change.
        Project::setActiveProject(project);
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        // Paragraphs start at 0, 10 and 20.
        const kastr content = paragraphs({u"aaaa bbbb", u"cccc dddd", u"eeee ffff"});
        text = DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
    }
    void TearDown() override {
        // The model is destroyed first, so it is gone when the project is deactivated and removed
        // and cannot react to that removal with a chain of blocks on a vanishing text.
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    /// A comment on the range by command, its first memo holding the memo text.
    std::shared_ptr<Comment> comment(const Range& range, const kastr& memoText, bool ai = false) {
        // Both branches go through the command stack and can therefore be undone. They also merge
        // with comments they meet, so ranges in one test have to be kept apart unless merging is
        // wanted; direct() lists overlapping comments unmerged.
        auto c = ai ? PassageCommand::executeNewAIComment(text, range)
                    : PassageCommand::executeNewComment(text, range);
        // EXPECT with an early return takes the place of ASSERT here, because a failing ASSERT
        // returns void and does not compile in a function that returns a value. Callers get
        // nullptr after a failure.
        EXPECT_TRUE(c);
        if (!c)
            return nullptr;
        // Impulses are asked for too, since the first memo of an AI comment is an impulse and a
        // list of plain memos would miss it.
        const auto memos = c->getMemos(Memoable::memosAndImpulses());
        EXPECT_FALSE(memos.empty());
        if (!memoText.empty() && !memos.empty())
            write(memos.front(), memoText);
        return c;
    }
    /// A further memo of the comment at the index, holding the text.
    std::shared_ptr<Memo> addMemo(const std::shared_ptr<Comment>& c, int index,
                                  const kastr& memoText) {
        Command::execute(DocumentCommand::createNewMemoCommand(c, index));
        // The command hands back no memo, so the new one is picked up as the registry's most
        // recent document. This has to happen before anything else creates a document; the hasMemo
        // check below catches a wrong pick.
        auto memo = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
        EXPECT_TRUE(memo && c->hasMemo(memo.get()));
        // Writing the text is a second command. A test that wants a single undo to remove the memo
        // itself passes an empty text, which leaves the creation as the last step.
        if (memo && !memoText.empty())
            write(memo, memoText);
        return memo;
    }
    /// A comment listed directly (comments made by command merge with those they meet), with
    /// one memo (an AI impulse for an AI comment) of the text.
    std::shared_ptr<Comment> direct(const Range& range, const kastr& memoText, bool ai = false) {
        // No command is executed here, so stack->undo() does not take these comments back. The
        // memo is attached and registered before the comment is listed, so whoever hears of the
        // comment already finds its memo.
        std::shared_ptr<Comment> c =
            ai ? std::make_shared<AIComment>(text, range) : std::make_shared<Comment>(text, range);
        const auto starts = Document::computeParaStarts(memoText);
        std::shared_ptr<Memo> memo = ai ? DocumentRegistry::createImpuls(c, memoText, starts)
                                        : DocumentRegistry::createMemo(c, memoText, starts);
        c->addMemo(memo);
        DocumentRegistry::insert(memo, -1, project, false);
        PassageRegistry::insert(c);
        return c;
    }
    // Inserts at position 0 by command, in front of whatever the document holds. The paragraph
    // starts are computed from the inserted content and are thus relative to it.
    static void write(const std::shared_ptr<Document>& document, const kastr& content) {
        Command::execute(DocumentCommand::createInsertPlainTextCommand(
            document, 0, content, Document::computeParaStarts(content)));
    }
    static std::shared_ptr<Memo> firstMemo(const std::shared_ptr<Comment>& c) {
        return c->getMemos(Memoable::memosAndImpulses()).front();
    }
    void show() {
        // The range (0, 0) stands for the whole document, here and in addText. Setting the data
        // builds the chain anew without memo blocks, so calling show() again in a loop discards
        // what the previous case unfolded.
        model->setData({DocRange(text, Range(0, 0))});
        model->renderAll(false, kastr());
    }
    /// The chain as "T0-9 M'memo'0-4 T9-30": T for text blocks, M for memo blocks with their
    /// memo's first characters.
    static std::string describe(Block* first) {
        std::string out;
        for (Block* b = first; b; b = b->getNextBlock()) {
            if (!out.empty())
                out += ' ';
            // Splits become visible as text blocks sharing a border: a comment ending at 5 with a
            // shown memo "note" gives "T0-5 M'note'0-4 T5-9", and folding it must give "T0-9"
            // again. Comparing whole chains therefore also catches a split left behind.
            if (isMemoDocumentBlock(b))
                out +=
                    "M'" + Converter::kastr2str(b->getDocument()->getContent().substr(0, 4)) + "'";
            else
                out += "T";
            out += std::to_string(b->getStart()) + "-" + std::to_string(b->getEnd());
        }
        return out;
    }
    std::string chain() const { return describe(model->getStartBlock()); }
    // The block is found by document and position in the present chain. Showing, hiding and
    // editing split, join or replace blocks, so tests look a block up again after such a change.
    Block* blockOf(const Document* document, int position) const {
        return Block::getBlockOnPos(position, document, model->getStartBlock());
    }
    Block* firstBlock() const { return model->getStartBlock(); }

    FakeView view;
    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    std::unique_ptr<EditorModel> model;
    std::shared_ptr<Text> text;
};

// --- visibility ----------------------------------------------------------------------------------

TEST_F(EditorMemoTest, ACommentWithoutMemosIsNeverVisibleAndShowingItInsertsNothing) {
    auto c = std::make_shared<Comment>(text, Range(0, 4));
    PassageRegistry::insert(c);
    show();
    const std::string before = chain();
    EXPECT_FALSE(VisibleComments::isMemoVisible(c.get(), firstBlock()));
    // The return value is true although nothing is inserted, so it cannot be read as proof that a
    // memo is now in the chain. Visibility has to be asked separately, and it stays false for a
    // comment with no memo.
    EXPECT_TRUE(model->showMemo(firstBlock(), c.get()));
    EXPECT_EQ(before, "T0-9 T10-19 T20-29");
    EXPECT_EQ(chain(), before);
    EXPECT_FALSE(VisibleComments::isMemoVisible(c.get(), firstBlock()));
}

// The memo "memo one", paragraph sign, "memo two" is 17 units long with paragraphs starting at 0
// and 9. Range(9, 8) therefore puts just the second paragraph into the chain and Range(0, 9) just
// the first. Visibility demands the whole memo from its first to its last position, not merely
// some block of it.
TEST_F(EditorMemoTest, AMemoShownOnlyPartlyCountsAsHidden) {
    auto c = comment(Range(0, 4), paragraphs({u"memo one", u"memo two"}));
    const auto memo = firstMemo(c);
    struct Case {
        const char* name;
        Range shown;
        bool visible;
    } cases[] = {
        {"whole", Range(0, 0), true},
        {"not from 0", Range(9, 8), false},
        {"stops early", Range(0, 9), false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        show();
        // The chain is built by hand, because showMemo inserts whole memos. Splitting at 4, the
        // comment's end, and adding behind the first block puts the memo between T0-4 and T4-9,
        // where a shown memo belongs.
        firstBlock()->splitOn(4);
        model->addText(memo, k.shown.getStart(), k.shown.getLength(), false, firstBlock());
        EXPECT_EQ(VisibleComments::isMemoVisible(c.get(), firstBlock()), k.visible) << chain();
    }
}

// The comment covers 2 to 5, so the block T0-9 is split at 5. Position 5 then exists twice, as the
// end of T0-5 and as the start of T5-9 behind the memo.
TEST_F(EditorMemoTest, ShowingSplitsTheOwnerBlockAtTheEndAndKeepsTheCaretThere) {
    auto c = comment(Range(2, 3), u"note");
    show();
    model->setCaretPosition(5, text.get(), false);
    Block* owner = firstBlock();
    EXPECT_TRUE(model->showMemo(owner, c.get()));
    EXPECT_EQ(chain(), "T0-5 M'note'0-4 T5-9 T10-19 T20-29");
    EXPECT_TRUE(VisibleComments::isMemoVisible(c.get(), owner));
    // The caret has to stay with the front half. On the back half it would have the same position
    // number but would be drawn below the memo, away from the comment the user is at.
    EXPECT_EQ(model->getBlockWithCaret(), owner);
    EXPECT_EQ(model->getCaretPosition().getPos(), 5);
    EXPECT_FALSE(model->showMemo(owner, c.get())) << "already shown";
}

// Both ranges end at 4, (0, 4) and (2, 2), so their runs compete for the same place. The order
// comes from the creation times, not from the ranges or the order in which the comments are passed
// in.
TEST_F(EditorMemoTest, CommentsEndingTogetherShowTheirRunsInDisplayOrder) {
    auto older = direct(Range(0, 4), u"older");
    auto newer = direct(Range(2, 2), u"newer");
    // The times are set explicitly, because two comments made in the same test may carry nearly
    // equal clock times and leave the order to chance.
    older->setCreationTime(newer->getCreationTime() - std::chrono::seconds(5));
    show();
    model->showComments({older, newer}, false);
    EXPECT_EQ(chain(), "T0-4 M'newe'0-5 M'olde'0-5 T4-9 T10-19 T20-29")
        << "the later created first";

    auto ai = direct(Range(6, 3), u"impulse", true);
    auto plain = direct(Range(7, 2), u"plain");
    // Both comments get exactly the same whole second, so the creation time cannot decide and the
    // kind does. The AI comment was made first, which shows that the order of creation does not
    // decide either.
    const auto second = std::chrono::floor<std::chrono::seconds>(plain->getCreationTime());
    ai->setCreationTime(second);
    plain->setCreationTime(second);
    model->showAllComments();
    const std::string shown = chain();
    // These two comments end at 9, which is already the end of T4-9. No split is needed, so the
    // runs simply follow that block and the next text block is T10-19.
    EXPECT_EQ(shown, "T0-4 M'newe'0-5 M'olde'0-5 T4-9 M'plai'0-5 M'impu'0-7 T10-19 T20-29")
        << "a plain comment before an AI comment of the same second";
    EXPECT_TRUE(VisibleComments::isMemoVisible(ai.get(), firstBlock())) << "impulses unfold";
}

// The comment lies in the second paragraph, while hideMemo gets the first block as its start. The
// caret, whose memo block disappears, goes to the end of that start block, 9, and not to the
// comment's end at 15. A caller thus decides with the start block where the caret lands.
TEST_F(EditorMemoTest, HidingWithTheCaretInAMemoPutsItAtTheEndOfTheStartingBlock) {
    auto c = comment(Range(12, 3), u"memo text");
    show();
    Block* owner = blockOf(text.get(), 12);
    ASSERT_TRUE(model->showMemo(owner, c.get()));
    Block* start = firstBlock();
    const int startEnd = start->getEnd();
    model->setCaretPosition(3, firstMemo(c).get(), false);
    ASSERT_TRUE(model->isCaretInMemo());
    EXPECT_TRUE(model->hideMemo(start, c.get(), false));
    EXPECT_EQ(chain().find('M'), std::string::npos) << chain();
    EXPECT_EQ(model->getBlockWithCaret(), start);
    EXPECT_EQ(model->getCaretPosition().getPos(), startEnd);
    // The return value tells whether something was folded, so a second call on the same comment
    // reports false. showMemo likewise answers false for a comment already shown.
    EXPECT_FALSE(model->hideMemo(start, c.get(), false)) << "already hidden";
}

// The comment covers 10 to 14, so its last character is at 13 and the caret at 14 stands directly
// behind it. That position counts as belonging to the comment. Position 7 lies in the first
// paragraph, where no comment reaches, and the false result tells the caller that the key did
// nothing.
TEST_F(EditorMemoTest, TheMemoKeyBehindACommentsLastCharacterTogglesIt) {
    auto c = comment(Range(10, 4), u"memo");
    show();
    model->setCaretPosition(14, text.get(), false);
    EXPECT_TRUE(model->toggleMemosAtCaret());
    EXPECT_TRUE(VisibleComments::isMemoVisible(c.get(), firstBlock())) << chain();
    // From inside the memo the key folds it again.
    model->setCaretPosition(2, firstMemo(c).get(), false);
    EXPECT_TRUE(model->toggleMemosAtCaret());
    EXPECT_FALSE(VisibleComments::isMemoVisible(c.get(), firstBlock())) << chain();
    model->setCaretPosition(7, text.get(), false);
    EXPECT_FALSE(model->toggleMemosAtCaret()) << "no comment there";
}

// The comment runs from 2 to 22. Showing its memo gives T0-9 T10-19 T20-22, the memo, then T22-29.
// The comment covers the first three text blocks and is listed once for each, which makes 3; the
// piece behind its end does not count. Callers wanting distinct comments must remove the
// duplicates themselves.
TEST_F(EditorMemoTest, ShownCommentsAreListedOncePerBlock) {
    auto c = comment(Range(2, 20), u"long");
    auto hidden = comment(Range(25, 3), u"other");
    show();
    ASSERT_TRUE(model->showMemo(firstBlock(), c.get()));
    int count = 0;
    for (const auto& shown : model->getShownComments())
        count += shown == c;
    EXPECT_EQ(count, 3) << chain();
    const auto hiddenList = model->getHiddenComments();
    EXPECT_NE(std::find(hiddenList.begin(), hiddenList.end(), hidden), hiddenList.end());
}

TEST_F(EditorMemoTest, TheSwitchHidesAndShowsAllMemos) {
    auto a = comment(Range(10, 4), paragraphs({u"m1", u"m2", u"m3", u"m4", u"m5", u"m6"}));
    auto b = comment(Range(20, 4), u"bee");
    // The view is just 30 high, so the six paragraphs of a's memo cannot all fit and the top of
    // the view can lie inside them. resetViewRect must follow, or the model keeps working with the
    // old size.
    view.size = {800, 30};
    model->resetViewRect();
    show();
    model->showAllComments();
    EXPECT_EQ(view.count(EditorAction::ALL_MEMOS_SHOWN), 1);
    EXPECT_TRUE(VisibleComments::isMemoVisible(a.get(), firstBlock()));
    EXPECT_TRUE(VisibleComments::isMemoVisible(b.get(), firstBlock()));
    // The view's top inside a's memos: turning the switch off keeps a's end at the top.
    model->scrollToCaret(3, firstMemo(a).get(), 0, 1);
    ASSERT_TRUE(isMemoDocumentBlock(model->getScrollPos().block));
    // The caret is put into a memo about to be folded, so the switch has to move both the caret
    // and the scroll position off blocks that disappear.
    model->setCaretPosition(4, firstMemo(a).get(), false);
    model->setShowMemos(false);
    EXPECT_FALSE(model->isShowMemos());
    EXPECT_EQ(view.count(EditorAction::ALL_MEMOS_HIDDEN), 1);
    EXPECT_EQ(chain().find('M'), std::string::npos) << chain();
    EXPECT_FALSE(model->isCaretInMemo());
    const ScrollPos top = model->getScrollPos();
    EXPECT_EQ(top.document, text.get());
    // With the memo folded, the halves T10-14 and T14-19 are one block again. The end of a, 14,
    // lies in it, and the scroll position must equal the top of that rejoined block.
    EXPECT_EQ(top.block, blockOf(text.get(), a->getEnd()));
    EXPECT_EQ(model->getScrollPosition(), model->getBlockTop(top.block));
    model->setShowMemos(false);
    EXPECT_EQ(view.count(EditorAction::ALL_MEMOS_HIDDEN), 1) << "unchanged: nothing";
    model->setShowMemos(true);
    EXPECT_EQ(view.count(EditorAction::ALL_MEMOS_SHOWN), 2);
    EXPECT_TRUE(VisibleComments::isMemoVisible(b.get(), firstBlock()));
}

// --- local-memo mode -----------------------------------------------------------------------------

TEST_F(EditorMemoTest, LocalMemosFoldAndUnfoldTogether) {
    // In the local-memo mode a memo takes part in folding and unfolding once it was remembered as
    // created here. The test begins with one of two such memos in the chain to see how a partly
    // shown comment is treated.
    model->setEditorStyle(EDITOR_STYLE_LOCAL_MEMOS);
    auto c = comment(Range(0, 4), u"first");
    show();
    const auto one = firstMemo(c);
    const auto two = addMemo(c, -1, u"second");
    model->rememberLocallyCreatedMemo(one);
    model->rememberLocallyCreatedMemo(two);
    ASSERT_TRUE(model->insertLocallyCreatedMemoBlock(two, false)) << "only the second shown";
    // One shown local memo is enough for the comment to count as expanded. This differs from
    // isMemoVisible, which wants whole memos, and it is why the next toggle folds instead of
    // unfolding the rest.
    ASSERT_TRUE(model->isMemoExpanded(firstBlock(), c));
    model->toggleMemo(firstBlock(), {c}, false);
    EXPECT_EQ(chain().find('M'), std::string::npos) << "partly shown: all fold";
    // Folding also records "one", which was not in the chain at all. Both entries are needed so
    // that a later rebuild does not bring either memo back; the second toggle removes them again
    // and shows the memos in list order.
    EXPECT_TRUE(model->isCollapsedLocalMemo(one));
    EXPECT_TRUE(model->isCollapsedLocalMemo(two));
    model->toggleMemo(firstBlock(), {c}, false);
    EXPECT_EQ(chain(), "T0-4 M'firs'0-5 M'seco'0-6 T4-9 T10-19 T20-29");
    EXPECT_FALSE(model->isCollapsedLocalMemo(one));
}

// The comment's own first memo is empty as well but was not remembered as local, so the single M''
// expected after the redo is the new memo. The model must keep its local entry across the undo,
// because nobody calls rememberLocallyCreatedMemo again before the redo.
TEST_F(EditorMemoTest, ALocalMemoUndoneAndRedoneShowsAgain) {
    model->setEditorStyle(EDITOR_STYLE_LOCAL_MEMOS);
    auto c = comment(Range(0, 4), u"");
    show();
    Command::execute(DocumentCommand::createNewMemoCommand(c, -1));
    const auto memo = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
    ASSERT_TRUE(memo);
    model->rememberLocallyCreatedMemo(memo);
    ASSERT_TRUE(model->insertLocallyCreatedMemoBlock(memo, false));
    model->renderAll(true, kastr());
    stack->undo();
    EXPECT_EQ(chain(), "T0-9 T10-19 T20-29");
    stack->redo();
    EXPECT_EQ(chain(), "T0-4 M''0-0 T4-9 T10-19 T20-29");
}

// The buffer is a second chain prepared beside the shown one: addText with true fills it with
// plain text, restoreMemosToBuffer adds the memo runs, and flushBuffer makes it the shown chain.
// Until the flush the shown chain stays as it is, which lets the two be compared.
TEST_F(EditorMemoTest, RestoringToTheBufferCarriesExactlyTheShownMemos) {
    auto a = comment(Range(0, 4), u"aaa");
    auto b = comment(Range(12, 2), u"bbb");
    show();
    // The first block serves as the starting point of the search; b ends at 14 in the second block
    // and is found from there.
    model->showMemo(firstBlock(), b.get());
    model->addText(text, 0, 0, true);
    model->restoreMemosToBuffer();
    EXPECT_EQ(describe(model->getBufferStartBlock()), chain());
    model->flushBuffer(kastr());
    EXPECT_TRUE(VisibleComments::isMemoVisible(b.get(), firstBlock()));
    EXPECT_FALSE(VisibleComments::isMemoVisible(a.get(), firstBlock()));

    // Local mode: only the unfolded local memos come along.
    model->setEditorStyle(EDITOR_STYLE_LOCAL_MEMOS);
    model->hideAllComments(false);
    const auto local = addMemo(a, -1, u"local");
    const auto folded = addMemo(b, -1, u"folded");
    model->rememberLocallyCreatedMemo(local);
    model->rememberLocallyCreatedMemo(folded);
    model->rememberCollapsedLocalMemos({folded});
    // Neither new memo was inserted into the shown chain before this. The buffer takes them from
    // the remembered entries less the collapsed ones, so "local" appears, "folded" does not, and
    // the older memo "aaa" of the same comment stays out because it is not local.
    model->addText(text, 0, 0, true);
    model->restoreMemosToBuffer();
    EXPECT_EQ(describe(model->getBufferStartBlock()), "T0-4 M'loca'0-5 T4-9 T10-19 T20-29");
}

// --- upkeep --------------------------------------------------------------------------------------

TEST_F(EditorMemoTest, MemoRunsStayBehindTheirEndsThroughASeededRunOfEdits) {
    // The ends are 5, 15, 15 and 27, so one position carries two runs. Setting "second" three
    // seconds before the text's creation makes "together" reliably the later one of that pair, and
    // the expected order does not depend on how fast the comments were made.
    const auto now = std::chrono::floor<std::chrono::seconds>(text->getCreationTime());
    std::vector<std::shared_ptr<Comment>> comments = {
        direct(Range(2, 3), u"first"), direct(Range(12, 3), u"second"),
        direct(Range(13, 2), u"together"), direct(Range(22, 5), u"third")};
    comments[1]->setCreationTime(now - std::chrono::seconds(3));
    show();
    model->showAllComments();
    const unsigned seed = 20261220;
    // The fixed seed makes a failing step repeatable. The standard fixes the numbers mt19937
    // yields but not those of the distribution classes, so plain remainders are used to get the
    // same edits with every library.
    std::mt19937 random(seed);
    for (int step = 0; step < 300; ++step) {
        SCOPED_TRACE("seed " + std::to_string(seed) + " step " + std::to_string(step));
        // The ends are read anew in each step, since the edits move them and a deletion may remove
        // a comment altogether. With none left, the edit falls in the middle of the text.
        std::vector<int> ends;
        for (const auto& c : PassageRegistry::getComments(text.get()))
            ends.push_back(c->getEnd());
        const int length = text->getContentLength();
        int at = ends.empty() ? length / 2 : ends[random() % ends.size()];
        // The edit is aimed one before, at or one behind an end: for 15 that is 14, 15 or 16.
        // These are the places where a run can be left on the wrong side. The cast comes before
        // the subtraction, because an unsigned 0 minus 1 would wrap around instead of giving -1.
        at = std::clamp(at + static_cast<int>(random() % 3) - 1, 0, length);
        const int kind = static_cast<int>(random() % 6);
        // The value -1 means that this step makes no claim about the caret, as after an undo.
        int expectedCaret = -1;
        // Of the six kinds, 0 to 2 insert, 3 and 4 delete and 5 undoes. A text shorter than 12
        // gets an insertion whatever was drawn, so the deletions cannot use it up over 300 steps.
        if (kind <= 2 || length < 12) {
            const kastr typed = kind == 0 ? kastr(u"xy") : kastr(u"z");
            model->setCaretPosition(at, text.get(), false);
            Command::execute(DocumentCommand::createInsertPlainTextCommand(text, at, typed, {}));
            // Typing carries the caret along behind the new characters: "xy" at 15 gives 17. The
            // caret was placed at the insertion point beforehand, since otherwise its position
            // would depend on the step before.
            expectedCaret = at + static_cast<int>(typed.size());
        } else if (kind <= 4) {
            // Two or three units go, from one or two before the place to one behind it, cut at the
            // text's borders. For 15 this is 13 or 14 up to 16, so the deletion reaches across the
            // end and the memo run standing there.
            const int from = std::max(0, at - 1 - static_cast<int>(random() % 2));
            const int to = std::min(length, at + 1);
            if (to > from) {
                Command::execute(
                    DocumentCommand::createDeleteContentCommand(text, Range(from, to - from)));
                expectedCaret = from;
            }
        } else {
            stack->undo();
        }
        // The chain equals one built anew with the same comments shown.
        FakeView freshView;
        EditorModel fresh(freshView);
        fresh.resetViewRect();
        fresh.setData({DocRange(text, Range(0, 0))});
        fresh.showAllComments();
        // ASSERT stops at the first step that differs. The following steps would start from a
        // chain that is already wrong and hide the cause.
        ASSERT_EQ(chain(), describe(fresh.getStartBlock()));
        for (const auto& c : PassageRegistry::getComments(text.get()))
            ASSERT_TRUE(VisibleComments::isMemoVisible(c.get(), firstBlock())) << chain();
        if (expectedCaret >= 0) {
            const DocPos caret = model->getCaretPosition();
            ASSERT_EQ(caret.getDocument(), text);
            ASSERT_EQ(caret.getPos(), expectedCaret) << chain();
            // A caret at a comment's end touches the first memo block directly behind it. An edit
            // there must leave it in the text and not let it slip into the memo.
            ASSERT_FALSE(model->isCaretInMemo());
        }
    }
}

// The caret at 16 lies behind the comment's end at 14, so it belongs to the piece T14-19 behind
// the run. Rebuilding the run must neither move it nor change its document, neither when the memo
// comes nor when the undo takes it away.
TEST_F(EditorMemoTest, AMemoListChangeRebuildsTheRunInTheNewOrder) {
    auto c = comment(Range(10, 4), u"one");
    show();
    model->setCaretPosition(16, text.get(), false);
    model->showAllComments();
    // Index 0 puts the new memo before "one". The empty text keeps this to one command, so the
    // single undo below removes the memo itself.
    addMemo(c, 0, u"");
    EXPECT_EQ(chain(), "T0-9 T10-14 M''0-0 M'one'0-3 T14-19 T20-29");
    EXPECT_EQ(model->getCaretPosition().getDocument(), text);
    EXPECT_EQ(model->getCaretPosition().getPos(), 16);
    stack->undo();
    EXPECT_EQ(chain(), "T0-9 T10-14 M'one'0-3 T14-19 T20-29") << "the memo removed";

    // Two comments ending together: a change of one rebuilds both in display order.
    auto older = direct(Range(20, 4), u"older");
    auto newer = direct(Range(22, 2), u"newer");
    older->setCreationTime(std::chrono::floor<std::chrono::seconds>(newer->getCreationTime()) -
                           std::chrono::seconds(2));
    model->showAllComments();
    EXPECT_EQ(chain(), "T0-9 T10-14 M'one'0-3 T14-19 T20-24 M'newe'0-5 M'olde'0-5 T24-29");
    newer->setCreationTime(older->getCreationTime() - std::chrono::seconds(2));
    // A changed creation time does not reorder the chain by itself; refreshComment does. It gets
    // just the one comment, yet both runs at 24 have to be laid again, because the place of one
    // depends on the other.
    model->refreshComment(newer);
    EXPECT_EQ(chain(), "T0-9 T10-14 M'one'0-3 T14-19 T20-24 M'olde'0-5 M'newe'0-5 T24-29");
}

// --- following passage changes -------------------------------------------------------------------

TEST_F(EditorMemoTest, ANewCodingRepaintsAndMarksTheCommentsWithoutRendering) {
    show();
    auto code = std::make_shared<Code>(u"C", project);
    CodeRegistry::insert(code);
    // The flag is cleared and the counters are read after the setup, since listing the code and
    // showing the text may already have touched them. Only the effect of the new coding is
    // measured: painting again, with the markers to be calculated anew, but no layout of the text.
    model->setCommentsDirty(false);
    const int renders = model->getRenderCount();
    const int repaints = view.repaints;
    ASSERT_TRUE(PassageCommand::executeNewCoding(text, Range(0, 4), code));
    EXPECT_GT(view.repaints, repaints);
    EXPECT_TRUE(model->isCommentsDirty());
    EXPECT_EQ(model->getRenderCount(), renders);
}

// The model has to let go of a passage while it still exists. Looking at the model only after the
// deletion could not tell whether it did so in time, so a second observer takes the readings
// between the two hooks.
TEST_F(EditorMemoTest, DeletingTheHandledPassageClearsSelectionsAndClosesThePopup) {
    show();
    auto code = std::make_shared<Code>(u"C", project);
    CodeRegistry::insert(code);
    auto coding = PassageCommand::executeNewCoding(text, Range(12, 4), code);
    ASSERT_TRUE(coding);
    model->addSelection(text, Range(0, 3));
    model->getPassageHandler()->setPassage(coding);
    ASSERT_TRUE(model->getPassageHandler()->isPassageSet());
    const int popups = view.closedPopups;
    bool clearedBefore = false;
    int popupsBefore = 0;
    struct Spy : PassageRegistryObserver {
        std::function<void()> before;
        void beforeDeletePassage(Passage*) override { before(); }
    } spy;
    // Registered after the model: it sees the deletion after the model's own "before" hook.
    spy.before = [&] {
        clearedBefore = !model->hasSelections();
        popupsBefore = view.closedPopups - popups;
    };
    // Declared after the spy and the locals it writes to, so it is destroyed before them.
    ObserverRegistrations spying;
    spying += PassageRegistry::enregisterObserver(&spy, true);
    PassageCommand::executeDeletePassage(coding);
    EXPECT_TRUE(clearedBefore);
    EXPECT_GE(popupsBefore, 1);
    EXPECT_FALSE(model->getPassageHandler()->isPassageSet());
    EXPECT_FALSE(model->hasSelections());
}

// Widening c to 10 to 19 swallows the comment on 16 to 18, and a different comment object replaces
// both. The model cannot recognise it by identity, so within the drag context it remembers the
// range and unfolds the comment inserted there.
TEST_F(EditorMemoTest, AHandleDragKeepsTheCommentsMemosUnfolded) {
    auto c = comment(Range(10, 4), u"dragged");
    show();
    model->showAllComments();
    // The drag widens the comment over another one: the two are replaced by one.
    direct(Range(16, 2), u"other");
    Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_DRAG_TEXT, project));
    auto widened = PassageCommand::executeModifyComment(c, Range(10, 9));
    Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_DRAG_TEXT, project));
    ASSERT_TRUE(widened);
    EXPECT_TRUE(VisibleComments::isMemoVisible(widened.get(), firstBlock())) << chain();
    EXPECT_EQ(model->getDraggedCommentRange(), Range::NULL_RANGE) << "forgotten at the end";

    // After the context a new comment stays folded.
    auto later = comment(Range(22, 3), u"later");
    EXPECT_FALSE(VisibleComments::isMemoVisible(later.get(), firstBlock())) << chain();

    // A merging insertion in the context with nothing recorded is recorded and shown.
    model->hideAllComments(false);
    // The hooks are called directly from here on, without a change in the registry. This isolates
    // the case of a merge inside the context when no unfolded comment was recorded first: the
    // non-empty list of replaced comments makes the model record the new range, and the hook after
    // insertion shows the memo.
    Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_DRAG_TEXT, project));
    EXPECT_EQ(model->getDraggedCommentRange(), Range::NULL_RANGE);
    model->beforeInsertPassage(later.get(), {widened});
    EXPECT_EQ(model->getDraggedCommentRange(), later->getRange());
    model->afterInsertPassage(later.get());
    EXPECT_TRUE(VisibleComments::isMemoVisible(later.get(), firstBlock())) << chain();
    Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_DRAG_TEXT, project));
}

TEST_F(EditorMemoTest, UpdateEventsFollowTheirPropertyBits) {
    auto c = comment(Range(2, 3), u"one");
    show();
    model->showAllComments();
    const std::string shown = chain();
    // Both bits: the memos change and the comment moves; the run follows both.
    auto added = DocumentRegistry::createMemo(c, u"two", {0});
    c->addMemo(added);
    DocumentRegistry::insert(added, -1, project, false);
    // Moved while the project is inactive: the registry tells nobody.
    Project::setActiveProject(nullptr);
    c->setRange(Range(12, 3));
    Project::setActiveProject(project);
    // The old chain proves that nothing has reached the model yet. Any change in the loop is thus
    // the work of the event passed in, whose bits alone tell the model what to look at.
    ASSERT_EQ(chain(), shown);
    struct Case {
        const char* name;
        EditMode mode;
        int property;
        std::string chain;
    } cases[] = {
        {"another mode only repaints", EditMode::MOVE, 9, shown},
        {"code bit only repaints", EditMode::CHANGE, PassageEvent::CODE, shown},
        {"range and memos", EditMode::CHANGE, PassageEvent::RANGE | PassageEvent::MEMOS,
         "T0-9 T10-15 M'one'0-3 M'two'0-3 T15-19 T20-29"},
    };
    // The order of the cases matters: the first two expect the outdated chain and the last one
    // brings it up to date. The comment now covers 12 to 15, so the split at 5 closes and a new
    // one opens at 15, with both memos behind it.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int repaints = view.repaints;
        model->afterUpdatePassage(PassageEvent(c, k.mode, k.property));
        EXPECT_GT(view.repaints, repaints);
        EXPECT_EQ(chain(), k.chain);
    }
}

// --- creating and deleting memos -----------------------------------------------------------------

class EditorMemoSurfaceTest : public EditorMemoTest {
protected:
    // The text is shown before the test makes comments, so the model follows their creation
    // through its observers, and the style permits creating memos.
    void SetUp() override {
        EditorMemoTest::SetUp();
        model->setEditorStyle(EDITOR_STYLE_ALLOW_MEMOS);
        show();
    }
    /// A selection of the range, handled as the selection option panel's passage.
    void select(const Range& range) {
        // A selection alone is not enough for the memo key tests: the handler must hold it as its
        // passage, just as it would while the option panel is open for it.
        model->addSelection(text, range);
        model->getPassageHandler()->setPassage(model->getSelections().back());
    }
};

TEST_F(EditorMemoSurfaceTest, TheMemoKeyOnASelectionCreatesACommentWithItsMemoInOneStep) {
    model->setPlayRange(DocRange(text, Range(0, 3)));
    select(Range(10, 4));
    // A failing ASSERT inside the lambda leaves the lambda, not the test. The selection is made
    // before it, so that the measured step contains the comment and its memo alone.
    expectOneUndoStep(*stack, project, [&] {
        const auto memo = model->onMemoKey();
        ASSERT_TRUE(memo);
        const auto comments = PassageRegistry::getComments(text.get());
        ASSERT_EQ(comments.size(), 1U);
        EXPECT_EQ(comments.front()->getRange(), Range(10, 4));
        EXPECT_TRUE(comments.front()->hasMemo(memo.get()));
        EXPECT_EQ(chain(), "T0-9 T10-14 M''0-0 T14-19 T20-29");
        EXPECT_EQ(model->getCaretPosition().getDocument(), memo);
        EXPECT_EQ(model->getCaretPosition().getPos(), 0);
        EXPECT_FALSE(model->hasSelections());
        // The play range set at the start must be dropped along with the selection, since the
        // caret now stands in the new memo.
        EXPECT_EQ(model->getPlayRange().getRange(), Range::NULL_RANGE);
    });
}

// Both ranges make onMemoKey return no memo: position 4 is the blank in "aaaa bbbb", and 0 to 3 is
// locked. The key then acts on the comment at the caret, which is why the caret is set to 24, the
// existing comment's end, again after each selection.
TEST_F(EditorMemoSurfaceTest, NoCommentOnBlanksOrALockedRangeAndTheKeyTogglesThen) {
    auto existing = comment(Range(20, 4), u"old");
    model->setCaretPosition(24, text.get(), false);
    struct Case {
        const char* name;
        Range range;
        bool locked;
    } cases[] = {{"blanks only", Range(4, 1), false},
                 {"an AI answer streams in", Range(0, 3), true}};
    bool shown = false;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The registry gets the address of the lock in this vector. One element is added and none
        // after it, so the address stays valid until the lock is released, still within the same
        // step.
        std::vector<CommentRangeLock> held;
        if (k.locked) {
            held.emplace_back(text->getId(), k.range);
            DataLockRegistry::getInstance().addLocks({&held.front()});
        }
        select(k.range);
        model->setCaretPosition(24, text.get(), false);
        EXPECT_FALSE(model->onMemoKey());
        if (k.locked)
            DataLockRegistry::getInstance().releaseLocksInConflict(held.front());
        EXPECT_EQ(PassageRegistry::getComments(text.get()).size(), 1U);
        // Each case toggles the same memo once, so the expectation alternates: shown after the
        // first case, hidden after the second.
        shown = !shown;
        EXPECT_EQ(VisibleComments::isMemoVisible(existing.get(), firstBlock()), shown)
            << "toggled instead";
        model->clearSelections();
    }
}

// The older comment's memo was not created as a local one and must stay folded, which the chain
// proves by beginning with an unsplit T0-9. createComment also remembers the new memo as local by
// itself; the test does not do it.
TEST_F(EditorMemoSurfaceTest, InTheLocalModeOnlyTheNewMemoUnfolds) {
    auto other = comment(Range(0, 4), u"other");
    model->setEditorStyle(EDITOR_STYLE_ALLOW_MEMOS | EDITOR_STYLE_LOCAL_MEMOS);
    select(Range(12, 2));
    const auto memo = model->createComment();
    ASSERT_TRUE(memo);
    EXPECT_EQ(chain(), "T0-9 T10-14 M''0-0 T14-19 T20-29");
    EXPECT_TRUE(model->isLocallyCreatedMemo(memo));
    (void)other;
}

// A follow-up memo is allowed for an impulse with no memo behind it. The second attempt is
// therefore refused, and deleting the memo opens the way again. Blocks that belong to something
// other than an impulse, and a null block, are refused as well.
TEST_F(EditorMemoSurfaceTest, TheFollowUpLinkCreatesOneMemoBehindItsImpulse) {
    auto ai = comment(Range(10, 4), u"answer", true);
    const auto impulse = firstMemo(ai);
    ASSERT_TRUE(std::dynamic_pointer_cast<AIImpuls>(impulse));
    model->showAllComments();
    Block* impulseBlock = blockOf(impulse.get(), 0);
    ASSERT_TRUE(impulseBlock);
    expectOneUndoStep(*stack, project, [&] {
        EXPECT_TRUE(model->createMemoForAIComment(impulseBlock));
        const auto memos = ai->getMemos(Memoable::memosAndImpulses());
        ASSERT_EQ(memos.size(), 2U);
        EXPECT_EQ(memos[0], impulse);
        EXPECT_EQ(chain(), "T0-9 T10-14 M'answ'0-6 M''0-0 T14-19 T20-29");
        EXPECT_EQ(model->getCaretPosition().getDocument(), memos[1]);
        EXPECT_EQ(model->getCaretPosition().getPos(), 0);
    });
    const auto memos = ai->getMemos(Memoable::memosAndImpulses());
    ASSERT_EQ(memos.size(), 2U);
    // The impulse's block is looked up again for each call, because creating, undoing and deleting
    // memos change the chain and may replace the block found earlier.
    EXPECT_FALSE(model->createMemoForAIComment(blockOf(impulse.get(), 0))) << "one memo only";
    EXPECT_TRUE(model->deleteMemoFromIcon(memos[1]));
    EXPECT_TRUE(model->createMemoForAIComment(blockOf(impulse.get(), 0))) << "again after delete";
    EXPECT_FALSE(model->createMemoForAIComment(blockOf(text.get(), 0))) << "no impulse";
    EXPECT_FALSE(model->createMemoForAIComment(nullptr));
}

// A comment without memos would have nothing left to show, so deleting its last memo deletes the
// comment too, and one undo must bring back both. With a second memo present the comment survives
// with the remaining one.
TEST_F(EditorMemoSurfaceTest, DeletingFromTheIcon) {
    auto single = comment(Range(0, 4), u"single");
    auto twice = comment(Range(12, 2), u"first");
    const auto second = addMemo(twice, -1, u"second");
    model->showAllComments();
    // The only memo takes its comment along, one undo step.
    expectOneUndoStep(*stack, project,
                      [&] { EXPECT_TRUE(model->deleteMemoFromIcon(firstMemo(single))); });
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(single.get()));
    // One of two memos goes alone.
    EXPECT_TRUE(model->deleteMemoFromIcon(second));
    EXPECT_TRUE(PassageRegistry::isPassageRegisteredAndRelevant(twice.get()));
    EXPECT_EQ(twice->getMemos().size(), 1U);
    EXPECT_EQ(chain().find("M'seco'"), std::string::npos) << chain();

    // Which memos are offered: not a memo whose owner died, not a text's memo, in the local
    // mode only local ones.
    auto orphan = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(), u"x", {0});
    auto textMemo = DocumentRegistry::createMemo(text, u"x", {0});
    EXPECT_FALSE(model->canDeleteMemoFromIcon(orphan));
    EXPECT_FALSE(model->canDeleteMemoFromIcon(textMemo));
    EXPECT_FALSE(model->canDeleteMemoFromIcon(nullptr));
    EXPECT_TRUE(model->canDeleteMemoFromIcon(firstMemo(twice)));
    model->setEditorStyle(EDITOR_STYLE_LOCAL_MEMOS);
    // The same memo is offered, then refused, then offered again; only the mode and the local
    // entry change between the checks. deleteMemoFromIcon applies the rule itself, as the refused
    // orphan at the end shows.
    EXPECT_FALSE(model->canDeleteMemoFromIcon(firstMemo(twice)));
    model->rememberLocallyCreatedMemo(firstMemo(twice));
    EXPECT_TRUE(model->canDeleteMemoFromIcon(firstMemo(twice)));
    EXPECT_FALSE(model->deleteMemoFromIcon(orphan));
}

// Fifty memos of one comment are far more than the view holds, so the number of targets tells
// whether the search is limited to what is visible. Scroll position 600 adds the case where the
// first memos lie above the view.
TEST_F(EditorMemoSurfaceTest, DeleteTargetsOfFiftyMemosAndOfAHugeMemo) {
    const auto many = comment(Range(0, 4), u"memo 0");
    for (int i = 1; i < 50; ++i)
        addMemo(many, -1, u"memo " + Converter::str2kastr(std::to_string(i)));
    ASSERT_EQ(many->getMemos().size(), 50U);
    model->showAllComments();
    model->renderAll(false, kastr());
    const auto visibleTargets = [&] {
        // Marking the targets dirty forces a new calculation, so the result belongs to the present
        // scroll position whether or not scrolling has already marked them.
        model->setMemoTargetsDirty(true);
        return model->getVisibleMemoDeleteTargets(24, 16);
    };
    for (const int scroll : {0, 600}) {
        SCOPED_TRACE(scroll);
        model->scrollTo(scroll, 0);
        model->resetViewRect();
        const auto targets = visibleTargets();
        ASSERT_FALSE(targets.empty());
        ASSERT_LT(targets.size(), 50U) << "only the memos in view";
        // The start value is far below zero, so an icon slightly above the view's top would still
        // pass as the first one.
        int lastTop = -1000;
        for (const auto& t : targets) {
            const auto memo = t.targetMemo.lock();
            ASSERT_TRUE(memo && many->hasMemo(memo.get()));
            EXPECT_GT(t.iconRect.y, lastTop) << "top to bottom";
            lastTop = t.iconRect.y;
        }
    }

    // One memo of 100,000 units taller than the view: one target at the top of its visible part.
    const kastr huge(100000, u'x');
    const auto tall = comment(Range(12, 2), huge);
    // The tall memo becomes the one displayed document, so the fifty memos leave the chain and
    // exactly one target can remain. Scrolling to half its height puts both of its ends outside
    // the view.
    model->setData({DocRange(firstMemo(tall), Range(0, 0))});
    model->renderAll(false, kastr());
    ASSERT_GT(model->getContentSize().height, view.size.height);
    model->scrollTo(model->getContentSize().height / 2, 0);
    model->resetViewRect();
    const auto targets = visibleTargets();
    ASSERT_EQ(targets.size(), 1U);
    EXPECT_EQ(targets.front().targetMemo.lock(), firstMemo(tall));
    // Together the two bounds say that the hover area covers the full height of the view. If it
    // were tied to the memo's real top, the pointer could be over the memo without the icon
    // reacting.
    EXPECT_LE(targets.front().hoverArea.y, 0) << "the surface reaches above the view";
    EXPECT_GE(targets.front().hoverArea.y + targets.front().hoverArea.height, view.size.height);
}

TEST(MemoDeleteTargetTest, TheIconIsCentredOnTheMarkerColumn) {
    struct Case {
        int size;
        CoreRect surface;
        CoreRect icon;
        CoreRect hit;
        CoreRect hover;
    } cases[] = {
        // S 24 in a window 800 wide with a scroll bar of 16: the column starts at 760, its
        // painted part (15) is centred at 767.5.
        {24, {40, 100, 700, 60}, {758, 102, 19, 19}, {756, 100, 24, 24}, {40, 100, 740, 60}},
        // A surface lower than the hit square: the hover area reaches down to the square.
        {24, {40, 100, 700, 10}, {758, 102, 19, 19}, {756, 100, 24, 24}, {40, 100, 740, 24}},
        // S 36 (scaled 1.5): inner 29 (28.5 rounded), offset 3, centre 759.25.
        {36, {40, 0, 700, 80}, {745, 3, 29, 29}, {741, 0, 36, 36}, {40, 0, 737, 80}},
        // S 1: the icon keeps one pixel.
        {1, {40, 0, 700, 80}, {783, 0, 1, 1}, {783, 0, 1, 1}, {40, 0, 744, 80}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.size);
        const auto t = EditorModel::createMemoDeleteTarget(nullptr, k.surface, k.size, 800, 16);
        EXPECT_EQ(t.iconRect, k.icon);
        EXPECT_EQ(t.hitSquare, k.hit);
        EXPECT_EQ(t.hoverArea, k.hover);
        EXPECT_GE(t.hitSquare.width, t.iconRect.width) << "the hit square holds the icon";
    }
}

// --- comment markers -----------------------------------------------------------------------------

TEST_F(EditorMemoTest, CommentMarkersPerLine) {
    // Ends: 4 and 4 (one line), 19 (the second block's end), 20 (the third block's start,
    // behind the second block's end and its paragraph sign).
    auto a = direct(Range(0, 4), u"a");
    auto b = direct(Range(2, 2), u"b");
    auto atEnd = direct(Range(15, 4), u"end");
    auto atStart = direct(Range(14, 6), u"start");
    show();
    model->showMemo(firstBlock(), a.get());
    // The markers are calculated anew when marked dirty, so the flag is set after the last change
    // made by hand.
    model->setCommentsDirty(true);
    model->calcVisibleComments(16);
    const VisibleComments& markers = model->getVisibleComments();
    // The marker column lies to the left of the scroll bar: the view's width less 16 for the bar
    // and 24 for the marker itself.
    const int x = view.size.width - 16 - 24;
    Block* second = blockOf(text.get(), 12);
    struct Case {
        const char* name;
        std::shared_ptr<Comment> comment;
        bool marked;
        Block* block;
    } cases[] = {
        {"shared line", a, true, firstBlock()},
        {"shared line", b, true, firstBlock()},
        {"at a block's end", atEnd, true, second},
        {"at a block's start: not there", atStart, false, nullptr},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        EXPECT_EQ(markers.isCommentMarkerSet(k.comment), k.marked);
        // An unmarked comment must not turn up in any marker. If atStart did, the comparison with
        // its null block would fail here.
        for (const CommentMarker& m : markers.getMarkers())
            if (m.contains(k.comment)) {
                EXPECT_EQ(m.markerBlock, k.block);
                EXPECT_EQ(m.markerRect.x, x);
                EXPECT_EQ(m.markerRect.width, 24);
            }
    }
    ASSERT_EQ(markers.getMarkers().size(), 2U);
    const CommentMarker& shared = markers.getMarkers().front();
    EXPECT_EQ(shared.markerComments.size(), 2U);
    EXPECT_FALSE(shared.allExpanded) << "filled only when both unfold";
    // The last line of the second block holds the end marker.
    const CommentMarker& last = markers.getMarkers().back();
    // Marker rectangles are relative to the view and block tops to the whole content, so the
    // scroll position has to be added before the two can be compared.
    EXPECT_EQ(last.markerRect.y + model->getScrollPosition(),
              model->getBlockTop(second) + second->getCaretRectOn(19).y);

    // Both unfold: the shared marker is filled; its square is wider than the painted part.
    model->toggleMemo(shared.markerBlock, shared.markerComments, false);
    model->calcVisibleComments(16);
    // An offset of 23 is the last pixel inside the square of 24, so its whole area takes clicks
    // and not just the painted part. The marker is copied, which keeps it usable while the toggle
    // changes the model.
    const CommentMarker hit =
        markers.getCommentMarkerOn({shared.markerRect.x + 23, shared.markerRect.y + 23});
    EXPECT_TRUE(hit.allExpanded);
    EXPECT_EQ(hit.markerComments.size(), 2U);
    model->toggleMemo(hit.markerBlock, hit.markerComments, false);
    EXPECT_FALSE(VisibleComments::isMemoVisible(a.get(), firstBlock()));
    EXPECT_FALSE(VisibleComments::isMemoVisible(b.get(), firstBlock()));

    // Outside every marker: the empty marker.
    const CommentMarker none = markers.getCommentMarkerOn({0, 0});
    EXPECT_TRUE(none.isEmpty());
    EXPECT_EQ(none.markerRect, (CoreRect{-1, -1, -1, -1}));
}

// A view 30 high shows the first lines but not the end at 25 in the third paragraph. The
// calculation also clears the dirty flag, so the flag is set again below; otherwise the change of
// mode could leave the old markers standing.
TEST_F(EditorMemoTest, EndsScrolledOutOfViewGetNoMarker) {
    auto top = direct(Range(0, 4), u"top");
    auto bottom = direct(Range(22, 3), u"bottom");
    view.size = {800, 30};
    model->resetViewRect();
    show();
    model->showAllComments();
    model->calcVisibleComments(16);
    EXPECT_TRUE(model->getVisibleComments().isCommentMarkerSet(top));
    EXPECT_FALSE(model->getVisibleComments().isCommentMarkerSet(bottom)) << "below the view";
    EXPECT_FALSE(model->isCommentsDirty());
    // The local-memo mode marks only comments with a memo created here.
    model->setEditorStyle(EDITOR_STYLE_LOCAL_MEMOS);
    model->setCommentsDirty(true);
    model->calcVisibleComments(16);
    EXPECT_FALSE(model->getVisibleComments().isCommentMarkerSet(top));
}

TEST(CommentMarkerTest, ACommentIsMarkedOnceAtItsTopmostPosition) {
    auto project = ProjectRegistry::create();
    auto text = DocumentRegistry::createText(u"T", u"some text here", {0}, project);
    auto c = std::make_shared<Comment>(text, Range(0, 4));
    auto d = std::make_shared<Comment>(text, Range(5, 4));
    // These are not real blocks, just two distinct addresses. They work as long as addComment
    // stores and compares them without looking into them.
    Block* one = reinterpret_cast<Block*>(0x10);
    Block* two = reinterpret_cast<Block*>(0x20);
    VisibleComments markers;
    markers.addComment({700, 40}, one, c, true);
    markers.addComment({700, 80}, two, c, true);
    ASSERT_EQ(markers.getMarkers().size(), 1U) << "met again further down: unchanged";
    // The comment is met at y 40, then 80, then 10. A lower place changes nothing, while a higher
    // one gets its own marker. The old marker stays in the list without comments, so code going
    // through the markers has to expect empty ones.
    markers.addComment({700, 10}, one, c, true);
    ASSERT_EQ(markers.getMarkers().size(), 2U);
    EXPECT_TRUE(markers.getMarkers().front().isEmpty()) << "moved up: the old marker is empty";
    EXPECT_EQ(markers.getMarkers().back().markerRect.y, 10);
    // A second comment at the same position joins the existing marker. It is folded, which is
    // enough to take allExpanded away from the whole marker.
    markers.addComment({700, 10}, one, d, false);
    EXPECT_EQ(markers.getMarkers().back().markerComments.size(), 2U);
    EXPECT_FALSE(markers.getMarkers().back().allExpanded);
    ProjectRegistry::remove(project);
}

// --- bad input -----------------------------------------------------------------------------------

TEST_F(EditorMemoTest, BadInputChangesNothingOrStaysConsistent) {
    // A comment whose document is not shown.
    auto other = DocumentRegistry::createText(u"O", u"other text", {0}, project);
    DocumentRegistry::insert(other, -1, project, false);
    auto elsewhere = PassageCommand::executeNewComment(other, Range(0, 5));
    show();
    const std::string before = chain();
    // The result is true as for a comment without memos: there was nothing to insert. Hiding
    // reports false, since nothing was shown. A null comment, in contrast, makes showMemo answer
    // false.
    EXPECT_TRUE(model->showMemo(firstBlock(), elsewhere.get()));
    EXPECT_FALSE(model->hideMemo(firstBlock(), elsewhere.get(), false));
    model->syncMemoBlocks(elsewhere);
    model->refreshComment(elsewhere);
    EXPECT_EQ(chain(), before);
    EXPECT_FALSE(model->showMemo(firstBlock(), nullptr));
    model->syncMemoBlocks(nullptr);
    model->refreshComment(nullptr);
    model->toggleMemo(firstBlock(), {}, false);
    EXPECT_EQ(chain(), before);

    // Expired local entries are skipped.
    model->setEditorStyle(EDITOR_STYLE_LOCAL_MEMOS);
    {
        // This variable is the memo's last owner, so the memo dies at the closing brace. The model
        // must hold its local and collapsed entries weakly; strong ones would keep the memo alive
        // and make the list checked below non-empty.
        auto gone = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(), u"x", {0});
        model->rememberLocallyCreatedMemo(gone);
        model->rememberCollapsedLocalMemos({gone});
    }
    EXPECT_TRUE(model->lockedLocallyCreatedMemos().empty());
    model->forgetCollapsedLocalMemo(nullptr);
    model->showAllComments();
    EXPECT_EQ(chain(), before);
    model->setEditorStyle(0);

    // A memo whose document was deleted meanwhile: its blocks go with it.
    auto whole = comment(Range(0, text->getContentLength()), u"whole");
    model->showAllComments();
    EXPECT_EQ(chain(), "T0-9 T10-19 T20-29 M'whol'0-5");
    Command::execute(DocumentCommand::createDeleteDocumentCommand(firstMemo(whole)));
    EXPECT_EQ(chain().find('M'), std::string::npos) << chain();
}

// Range(i % 5, 5 - i % 5) always ends at 5: i = 7 gives (2, 3). The creation times lie a full
// second apart, from 100 seconds before the text's time for m0 to 1 second for m99, so no two
// comments tie.
TEST_F(EditorMemoTest, AHundredCommentsEndingAtOnePositionKeepTheirOrder) {
    std::vector<std::shared_ptr<Comment>> comments;
    const auto now = std::chrono::floor<std::chrono::seconds>(text->getCreationTime());
    for (int i = 0; i < 100; ++i) {
        auto c = direct(Range(i % 5, 5 - i % 5), u"m" + Converter::str2kastr(std::to_string(i)));
        c->setCreationTime(now - std::chrono::seconds(100 - i));
        comments.push_back(c);
    }
    show();
    model->showAllComments();
    // The later created first: m99 ... m0.
    std::vector<std::string> order;
    // The first block is T0-5 after the split, so the run begins with the block behind it and ends
    // at the first text block.
    for (Block* b = firstBlock()->getNextBlock(); b && isMemoDocumentBlock(b);
         b = b->getNextBlock())
        order.push_back(Converter::kastr2str(b->getDocument()->getContent()));
    ASSERT_EQ(order.size(), 100U) << chain();
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[i], "m" + std::to_string(99 - i));
    model->hideAllComments(true);
    EXPECT_EQ(chain(), "T0-9 T10-19 T20-29");
}

} // namespace

// --- memo surfaces -----------------------------------------------------------------------------

namespace {

// Tests of the coloured surface painted behind memo blocks. It adds nothing to the base, so a test
// that needs blocks has to call show() itself.
class MemoSurfaceTest : public EditorMemoTest {};

// The colour depends on two things: whether the document is an impulse, and whether it is the
// current highlight target. A highlighted impulse already has its hover colour, and hovering must
// leave that as it is. Everything else, even a memo without an owner or a plain text, falls back
// to the memo colour.
TEST_F(MemoSurfaceTest, SurfaceColoursByOwnerKindTargetAndHover) {
    const auto plain = direct(Range(0, 4), u"note");
    const auto ai = direct(Range(10, 4), u"impulse", true);
    const auto impulse = firstMemo(ai);
    // Index 1 places the reply directly behind the impulse at 0, which makes the impulse its
    // highlight target.
    const auto afterImpulse = addMemo(ai, 1, u"reply");
    auto code = std::make_shared<Code>(u"C", project);
    CodeRegistry::insert(code);
    const kastr note = u"code memo";
    auto codeMemo = DocumentRegistry::createMemo(code, note, Document::computeParaStarts(note));
    code->addMemo(codeMemo);
    auto textMemo = DocumentRegistry::createMemo(text, note, Document::computeParaStarts(note));
    text->addMemo(textMemo);
    auto memoCodeMemo = DocumentRegistry::createMemo(project->getMemoCode(), note,
                                                     Document::computeParaStarts(note));
    auto orphan = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(), note, {0});
    const CoreColour memoClr{255, 255, 206}, impulseClr{203, 222, 243},
        impulseHoverClr{183, 209, 238}, memoHoverClr{255, 255, 165};
    struct Case {
        const char* name;
        std::shared_ptr<Document> document;
        std::shared_ptr<DataItem> target;
        CoreColour expected;
        CoreColour hovered;
    };
    const std::vector<Case> cases = {
        {"a comment's memo", firstMemo(plain), nullptr, memoClr, memoHoverClr},
        {"an AI impulse", impulse, nullptr, impulseClr, impulseHoverClr},
        {"the AI impulse the caret's memo follows", impulse, impulse, impulseHoverClr,
         impulseHoverClr},
        {"a memo behind an AI impulse", afterImpulse, impulse, memoClr, memoHoverClr},
        {"a code's memo", codeMemo, nullptr, memoClr, memoHoverClr},
        {"a text's memo", textMemo, nullptr, memoClr, memoHoverClr},
        {"a memo of the project's memo code", memoCodeMemo, nullptr, memoClr, memoHoverClr},
        {"a memo whose owner is gone", orphan, nullptr, memoClr, memoHoverClr},
        {"no memo", text, nullptr, memoClr, memoHoverClr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CoreColour colour = EditorModel::determineMemoBackgroundColour(c.document, c.target);
        EXPECT_EQ(colour, c.expected);
        EXPECT_EQ(EditorModel::memoHoverColour(colour), c.hovered);
    }
}

// The target is what a memo refers to: the impulse before it if there is one, otherwise its
// comment. The impulse itself has nothing before it and gives no target, although it too belongs
// to a comment.
TEST_F(MemoSurfaceTest, HighlightTargetsOfMemos) {
    const auto plain = direct(Range(0, 4), u"note");
    const auto ai = direct(Range(10, 4), u"impulse", true);
    const auto impulse = firstMemo(ai);
    const auto reply = addMemo(ai, 1, u"reply");
    EXPECT_EQ(EditorModel::getMemoHighlightTarget(firstMemo(plain)), plain)
        << "a comment's memo highlights its comment";
    EXPECT_EQ(EditorModel::getMemoHighlightTarget(reply), impulse)
        << "a memo behind an impulse highlights that impulse";
    EXPECT_FALSE(EditorModel::getMemoHighlightTarget(impulse)) << "nothing before the impulse";
    EXPECT_FALSE(EditorModel::getMemoHighlightTarget(nullptr));

    // The caret: in the memo behind the impulse that impulse, in the impulse itself nothing.
    show();
    model->showAllComments();
    model->renderAll(false, kastr());
    Block* replyBlock = Block::findFirstBlockForDoc(firstBlock(), reply.get());
    Block* impulseBlock = Block::findFirstBlockForDoc(firstBlock(), impulse.get());
    ASSERT_TRUE(replyBlock && impulseBlock) << chain();
    // The caret is set on a block and not just at a position, and the target then follows from the
    // memo that block belongs to.
    model->setCaretOnBlock(replyBlock, replyBlock->getStart(), false, false);
    EXPECT_EQ(model->getMemoCaretHighlightTarget(), impulse);
    model->setCaretOnBlock(impulseBlock, impulseBlock->getStart(), false, false);
    EXPECT_FALSE(model->getMemoCaretHighlightTarget());
}

TEST_F(MemoSurfaceTest, SurfaceHeightsFollowTheirNeighbours) {
    // One comment with a memo of two paragraphs and a second memo: three memo blocks in a row.
    const auto c = direct(Range(0, 4), u"");
    const auto first = firstMemo(c);
    // The text is written by command into the empty memo. Its two paragraphs become two blocks,
    // which together with the second memo gives each kind of neighbour once.
    write(first, paragraphs({u"one", u"two"}));
    const auto second = addMemo(c, -1, u"second");
    show();
    model->showAllComments();
    model->renderAll(false, kastr());
    const int line = model->getLineSpace();
    // The second row worked out: the surface starts 9 plus one line above the block and ends 9 -
    // 25 = -16 below its bottom, that is 16 above it. The next memo's surface begins 9 above its
    // own block, which leaves a gap of 7 between the two memos.
    const int padding = 9, documentSpace = 25;
    struct Case {
        const char* name;
        Block* block;
        int above;      // how far the surface reaches above the block's top
        int extraBelow; // the surface's height minus the block's, before the space below
        bool runsLast;  // the last block of the memo run: the space below it stays bare
    };
    Block* m1 = Block::findFirstBlockForDoc(firstBlock(), first.get());
    ASSERT_TRUE(m1 && m1->getNextBlock() && m1->getNextBlock()->getNextBlock()) << chain();
    Block* m2 = m1->getNextBlock();
    Block* m3 = m2->getNextBlock();
    // The rows name their neighbours, so the run must really be made of these three blocks with
    // text on both sides. Otherwise the numbers would be compared for the wrong case.
    ASSERT_TRUE(m2->getDocument() == first && m3->getDocument() == second) << chain();
    ASSERT_FALSE(isMemoDocumentBlock(m1->getPrevBlock()));
    ASSERT_FALSE(isMemoDocumentBlock(m3->getNextBlock()));
    const Case cases[] = {
        {"after a text block, before its own next paragraph", m1, padding, padding, false},
        {"after its own paragraph, before another memo", m2, padding + line,
         line + padding + padding - documentSpace, false},
        {"after another memo, before text", m3, padding, padding, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // A quote outside the surface would shift the expected top and height, so the rows hold
        // for blocks without one.
        ASSERT_EQ(k.block->getQuoteHeightOutsideSurface(), 0);
        const int below = k.block->getSpaceBelowSurface();
        EXPECT_EQ(below > 0, k.runsLast);
        // The top 100 is freely chosen; the rectangle is expected relative to it, independent of
        // where the block is laid out.
        const CoreRect r = model->getMemoBackgroundRect(k.block, 100);
        EXPECT_EQ(r.y, 100 - k.above);
        EXPECT_EQ(r.height, k.block->getSize().height + k.extraBelow - below);
    }
    // Laid out at their real tops: one memo's paragraphs meet in one surface, two memos leave
    // a gap.
    const auto surface = [&](Block* b) {
        return model->getMemoBackgroundRect(b, model->getBlockTop(b));
    };
    EXPECT_GE(surface(m1).y + surface(m1).height, surface(m2).y) << "one surface";
    EXPECT_GT(surface(m3).y, surface(m2).y + surface(m2).height) << "a gap between two memos";
    EXPECT_EQ(model->getMemoBackgroundRect(nullptr, 0), NULL_RECT);
}

// Whether a memo is indented depends on its group, not on the memo: the same one is indented among
// text and takes the full width when shown alone.
TEST_F(MemoSurfaceTest, IndentedAmongTextNotInAGroupOfMemosOnly) {
    const auto plain = direct(Range(0, 4), u"note");
    show();
    model->showAllComments();
    model->renderAll(false, kastr());
    Block* memoBlock = Block::findFirstBlockForDoc(firstBlock(), firstMemo(plain).get());
    ASSERT_TRUE(memoBlock) << chain();
    EXPECT_TRUE(model->shouldIndentMemoBlock(memoBlock)) << "a comment memo among text";
    EXPECT_FALSE(model->shouldIndentMemoBlock(blockOf(text.get(), 12))) << "a text block";
    // Taken before setData, because that call replaces the chain and the memo's block with it.
    const CoreRect indented = model->getMemoBackgroundRect(memoBlock, 0);
    // The same memo shown alone: its group holds memos only.
    model->setData({DocRange(firstMemo(plain), Range(0, 0))});
    model->renderAll(false, kastr());
    Block* alone = model->getStartBlock();
    ASSERT_TRUE(alone && isMemoDocumentBlock(alone));
    EXPECT_FALSE(model->shouldIndentMemoBlock(alone));
    const CoreRect full = model->getMemoBackgroundRect(alone, 0);
    // The left edge moves by the indent and the width shrinks by the same amount, so the right
    // edge stays where it is.
    EXPECT_EQ(full.width - indented.width, model->getMemoIndent());
    EXPECT_EQ(indented.x - full.x, model->getMemoIndent());
    EXPECT_FALSE(model->shouldIndentMemoBlock(nullptr));
}

} // namespace
