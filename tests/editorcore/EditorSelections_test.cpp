// The editor model's selection list without a window: gestures rebuilt on their snapshot, the
// merging rules, the notices and the whole-editor selection. The test places the caret and
// calls the gesture steps as the window's keys and mouse would.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "utils/Markers.h"
#include "utils/TextReplacementMap.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using EditorSelectionsRanges = std::vector<std::pair<int, int>>;

// Gives each test a fresh project with one registered text of four paragraphs. Nothing is shown
// until a test calls showText() or showWithMemo(), and blockAt() finds no block before that.
class EditorSelectionTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        // Paragraphs start at 0, 8, 14 and 19.
        const kastr content = paragraphs({u"one two", u"three", u"four", u"five six"});
        text = DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
    }
    void TearDown() override {
        // The model is dropped before the project that holds its documents is removed.
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    void showText() {
        model->setData({DocRange(text, Range(0, 0))});
        model->renderAll(false, kastr());
    }
    /// The text's first two paragraphs, a memo of two paragraphs, the text's rest.
    void showWithMemo() {
        // The comment covers "one" at the start of the text. The memo is created for this comment
        // and then has to be added to it as well.
        comment = std::make_shared<Comment>(text, Range(0, 3));
        const kastr content = paragraphs({u"memo a", u"memo b"});
        memo = DocumentRegistry::createMemo(comment, content, Document::computeParaStarts(content));
        comment->addMemo(memo);
        // The first piece ends at 13, just before the paragraph sign that closes "three"; the last
        // starts at 14, behind that sign. The range 0, 0 takes the whole memo.
        model->setData({DocRange(text, Range(0, 13)), DocRange(memo, Range(0, 0)),
                        DocRange(text, Range(14, text->getContentLength() - 14))});
        model->renderAll(false, kastr());
    }
    // Both ends of a block count as inside, so 7 still belongs to the first paragraph and 8 to the
    // second. Gives null if the document has no block there. Because a document can be shown in
    // several pieces, the document and the position must both match.
    Block* blockAt(const Document* document, int position) const {
        for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
            if (b->getDocument().get() == document && b->getStart() <= position &&
                position <= b->getEnd())
                return b;
        return nullptr;
    }
    /// One gesture step from the caret's anchor to the text position, as a drag makes it.
    void dragTo(const Document* document, int position) {
        // Every step is prepared before it is processed, as the selection is built again from the
        // gesture's start and not extended from the previous step.
        model->preprocessSelection();
        model->processSelection(blockAt(document, position), position);
    }
    void startAt(int position) { model->setCaretPosition(position, text.get(), false); }
    // Pairs of start and end, unlike Range, which holds a start and a length. Selections on other
    // documents are left out and the list order is kept.
    EditorSelectionsRanges ranges(const Document* document) const {
        EditorSelectionsRanges out;
        for (const auto& s : model->getSelections())
            if (s->getDocument().get() == document)
                out.emplace_back(s->getStart(), s->getEnd());
        return out;
    }

    // Empties the undo stack and returns the number of steps. A result of 1 shows that an edit was
    // bundled, provided that the stack was empty before it.
    int undoAll() {
        int steps = 0;
        for (; stack->canUndo(); ++steps)
            stack->undo();
        return steps;
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    FakeView view;
    std::unique_ptr<EditorModel> model;
    std::shared_ptr<Text> text;
    // Null, like the comment, until showWithMemo() is called.
    std::shared_ptr<Memo> memo;
    std::shared_ptr<Comment> comment;
};

TEST_F(EditorSelectionTest, GestureRules) {
    struct Case {
        const char* name;
        EditorSelectionsRanges older;    // selections made before the gesture (with Ctrl)
        int anchor;                      // where the caret stood at the gesture's start
        std::vector<int> steps;          // the text positions the gesture went through
        EditorSelectionsRanges expected; // the text's selections afterwards, in list order
    };
    // In the fourth case the step to 18 swallows the older 15 to 17, and going back to 5 leaves
    // just 2 to 5. In the fifth, 7 is the end of the first paragraph, so the drag to 11 starts at
    // 8 and does not touch 0 to 3. In the sixth, 3 to 6 touches the older 0 to 3 and they become 0
    // to 6.
    const std::vector<Case> cases = {
        {"paragraph 1 to 3 is one selection", {}, 2, {16}, {{2, 16}}},
        {"backwards in one paragraph", {}, 6, {1}, {{1, 6}}},
        {"backwards over paragraphs", {}, 21, {10, 3}, {{3, 21}}},
        {"shrinking past an older selection does not bring it back",
         {{15, 17}},
         2,
         {18, 5},
         {{2, 5}}},
        {"a drag from a paragraph's end starts afresh in the next",
         {{0, 3}},
         7,
         {11},
         {{0, 3}, {8, 11}}},
        {"a gesture touching an older selection merges with it", {{0, 3}}, 3, {6}, {{0, 6}}},
        {"back to the anchor leaves nothing", {}, 9, {12, 9}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        showText();
        // The model carries over from case to case, so the selections of the last one are dropped
        // first.
        model->clearSelections();
        for (const auto& [from, to] : c.older) {
            model->addSelection(text, from, to);
            // Older selections go through the same correction as a finished gesture, so the list
            // follows the merging rules before the new gesture starts.
            model->correctCurrentSelection();
        }
        // The caret is placed after the older selections are made, since its position becomes the
        // anchor of the gesture.
        startAt(c.anchor);
        for (const int step : c.steps)
            dragTo(text.get(), step);
        EXPECT_EQ(ranges(text.get()), c.expected);
        // A step back onto the anchor changes nothing, the caret included.
        if (!c.expected.empty()) {
            // The caret follows the gesture to its last position, whichever way it went.
            EXPECT_EQ(model->getCaretPosition().getPos(), c.steps.back());
        }
    }
}

TEST_F(EditorSelectionTest, ADragAcrossAMemoBlockMergesTheTextPieces) {
    showWithMemo();
    startAt(3);
    dragTo(text.get(), 16);
    // The memo lies between the anchor and the target, but the text on both sides of it forms one
    // range, as merging looks at positions within a document and not at the blocks between them.
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{3, 16}}));
    // A block that the drag passes over completely is selected from end to end, even though it
    // belongs to another document.
    EXPECT_EQ(ranges(memo.get()), (EditorSelectionsRanges{{0, memo->getContentLength()}}));
    ASSERT_EQ(model->getSelections().size(), 2u);
    EXPECT_EQ(model->getSelections().back()->getDocument(), text) << "the text piece is current";
}

TEST_F(EditorSelectionTest, MergingAndDroppingTheCurrentSelection) {
    showText();
    model->addSelection(text, 0, 3);
    // This overload takes a start and an end, so the two selections share only the position 3. The
    // overload with a Range takes a start and a length.
    model->addSelection(text, 3, 6);
    model->correctCurrentSelection();
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{0, 6}})) << "touching selections merge";
    // An empty Range is accepted into the list and stays there until the correction removes it.
    model->addSelection(text, Range(10, 0));
    model->correctCurrentSelection();
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{0, 6}}))
        << "an empty current selection goes";
    model->addSelection(text, 12, 12);
    EXPECT_EQ(model->getSelections().size(), 1u) << "nothing for equal ends";

    // The end of a selection still counts as on it: 6 is a hit for 0 to 6, and 7 is not.
    ASSERT_TRUE(model->getSelectionOn(text.get(), 6));
    EXPECT_FALSE(model->getSelectionOn(text.get(), 7));
    EXPECT_TRUE(model->hasSelectionIn(text.get()));
}

TEST_F(EditorSelectionTest, ClearedAndCreatedAreRaisedOncePerBatch) {
    showText();
    model->clearSelections();
    view.actions.clear();
    // A second clear has nothing to do and must stay silent.
    model->clearSelections();
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CLEARED), 0) << "already clear";
    startAt(0);
    dragTo(text.get(), 3);
    model->selectCurrentSelection();
    startAt(10);
    // Starts the second gesture as a new selection within the same batch.
    model->setStartNewSelection(true);
    dragTo(text.get(), 12);
    model->selectCurrentSelection();
    // Both gestures since the last clear share one creation notice, while each call of
    // selectCurrentSelection() switches the active selection.
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CREATED), 1);
    EXPECT_EQ(view.count(EditorAction::ACTIVE_SELECTION_SWITCHED), 2);
    EXPECT_EQ(model->getActiveSelection(), model->getSelections().back());
    model->clearSelections();
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CLEARED), 1);
    EXPECT_FALSE(model->getActiveSelection());
    // Clearing also sets the model back to starting a new selection with the next gesture.
    EXPECT_TRUE(model->isStartNewSelection());
}

// The clear on an untouched editor raises no notice, and it must not use up the creation notice of
// the first gesture that follows.
TEST_F(EditorSelectionTest, AFreshEditorAnnouncesItsFirstSelections) {
    showText();
    view.actions.clear();
    model->clearSelections();
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CLEARED), 0) << "nothing to clear yet";
    startAt(0);
    dragTo(text.get(), 3);
    model->selectCurrentSelection();
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CREATED), 1);
}

TEST_F(EditorSelectionTest, SelectAllTakesEveryBlockWithoutActivating) {
    showWithMemo();
    model->clearSelections();
    view.actions.clear();
    // The result is the number of selections after merging, not the number of blocks: one for the
    // text and one for the memo.
    EXPECT_EQ(model->selectAll(), 2) << "the text's blocks merge over the memo";
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{0, text->getContentLength()}}));
    EXPECT_EQ(view.count(EditorAction::ACTIVE_SELECTION_SWITCHED), 0);
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CREATED), 1);
    // Selecting everything announces the creation but makes none of the selections active, and the
    // next gesture starts afresh.
    EXPECT_FALSE(model->getActiveSelection());
    EXPECT_TRUE(model->isStartNewSelection());
}

TEST_F(EditorSelectionTest, KeyboardSelectionOfTwoWordsBackwards) {
    showText();
    const int end = text->getContentLength();
    startAt(end);
    for (int i = 0; i < 2; ++i) {
        // The preparation has to come before the caret moves, because the first round takes the
        // caret's position as the anchor. The caret then goes from the end to 24 and to 19, while
        // the anchor stays at the end of the text in the second round.
        model->preprocessOrClearSelection(true);
        model->moveCaretLeft(true);
        model->processSelection(model->getBlockWithCaret(), model->getCaretPosition().getPos());
    }
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{19, end}}));
    model->preprocessOrClearSelection(false);
    EXPECT_FALSE(model->hasSelections()) << "a move without Shift clears";
}

TEST_F(EditorSelectionTest, ADeletedDocumentTakesItsSelectionsAlong) {
    showText();
    startAt(1);
    dragTo(text.get(), 10);
    model->selectCurrentSelection();
    // Removes the document straight from the registry, without a command; the model must notice
    // this by itself.
    DocumentRegistry::remove(text);
    EXPECT_FALSE(model->hasSelections());
    EXPECT_FALSE(model->getActiveSelection());
    // With no document left there is no block to pass; the step must accept null and select
    // nothing.
    model->processSelection(nullptr, 0);
    EXPECT_FALSE(model->hasSelections());
}

// --- deleting the selected text ----------------------------------------------------------------

TEST_F(EditorSelectionTest, ThreeSelectionsGoInOneUndoStepAndTheCaretComesBack) {
    showText();
    const kastr before = text->getContent();
    // Deliberately not in text order, so the deletion cannot rely on the list being sorted.
    for (const auto& [from, to] : EditorSelectionsRanges{{15, 17}, {0, 4}, {8, 10}})
        model->addSelection(text, from, to);
    startAt(19);
    model->deleteTextInSelections();
    EXPECT_EQ(text->getContent(), paragraphs({u"two", u"ree", u"fr", u"five six"}));
    // The ranges removed before the caret hold 2, 4 and 2 characters, so it goes from 19 to 11,
    // still at the start of "five six".
    EXPECT_EQ(model->getCaretPosition().getPos(), 11) << "the caret stays on its text";
    EXPECT_FALSE(model->hasSelections());
    EXPECT_EQ(undoAll(), 1);
    EXPECT_EQ(text->getContent(), before);
}

TEST_F(EditorSelectionTest, SelectionsInAReadOnlyDocumentAreSkipped) {
    showWithMemo();
    const kastr before = text->getContent();
    // Locks the text alone; the memo is a document of its own and stays editable.
    text->setUserEditingAllowed(false);
    model->addSelection(memo, 0, 5);
    model->addSelection(text, 0, 4);
    startAt(6);
    model->deleteTextInSelections();
    EXPECT_EQ(text->getContent(), before);
    // The five characters of "memo " are deleted although another selection of the same call is
    // skipped.
    EXPECT_EQ(memo->getContent(), paragraphs({u"a", u"memo b"}));
    // The skipped selection is dropped from the list as well.
    EXPECT_FALSE(model->hasSelections());
}

TEST_F(EditorSelectionTest, TypingAndABreakReplaceTheSelectionInOneStep) {
    showText();
    model->addSelection(text, 4, 7);
    startAt(7);
    model->appendToBuffer(u"2");
    // Typed text waits in the buffer at first. Until it is written, the range names the characters
    // it will replace: the three of "two" from 4 on.
    EXPECT_EQ(model->getBufferedReplacementRange(model->getBlockWithCaret()), Range(4, 3));
    model->writeBuffer();
    EXPECT_EQ(text->getContent().substr(0, 6), u"one 2" + kastr(1, PAR_CHAR));
    // The selection began at 4 and one character was typed, which puts the caret at 5.
    EXPECT_EQ(model->getCaretPosition().getPos(), 5);
    EXPECT_EQ(undoAll(), 1);
    EXPECT_EQ(text->getContent().substr(0, 8), u"one two" + kastr(1, PAR_CHAR));

    model->addSelection(text, 0, 4);
    startAt(4);
    model->insertLineBreak();
    EXPECT_EQ(text->getContent().substr(0, 5), kastr(1, PAR_CHAR) + u"two" + PAR_CHAR);
    // The stack was emptied by the earlier undoAll(), so this 1 counts the line break together
    // with the deletion of the selected text.
    EXPECT_EQ(undoAll(), 1);
}

// Works on a selection without a document, so only its arithmetic is tested.
TEST(SelectionTest, EndsExtensionAndMappedPositions) {
    auto selection = std::make_shared<Selection>(nullptr, Range(10, 0));
    // The anchor stays at 10: an end at 4 gives 4 to 10, and an end at 13 then gives 10 to 13, not
    // 4 to 13.
    selection->setEnd(4);
    EXPECT_EQ(selection->getRange(), Range(4, 6));
    selection->setEnd(13);
    EXPECT_EQ(selection->getRange(), Range(10, 3));
    // Extending to a position already inside changes nothing and returns false. Position 2 moves
    // only the start, which gives 2 to 13, a length of 11.
    EXPECT_FALSE(selection->extend(11));
    EXPECT_TRUE(selection->extend(2));
    EXPECT_EQ(selection->getRange(), Range(2, 11));
    std::vector<TextReplacementMap::Edit> edits{{Range(0, 0), 5}};
    const TextReplacementMap inserted(std::move(edits));
    selection->mapPositions(inserted);
    EXPECT_EQ(selection->getRange(), Range(7, 11));
    // The anchor is mapped like the ends: 5 characters inserted at 0 take it from 10 to 15. It
    // lies inside the range here, not at its start.
    EXPECT_EQ(selection->getAnchor(), 15);
}

TEST_F(EditorSelectionTest, ParagraphNumberRangesInBothOrders) {
    showText();
    Block* first = blockAt(text.get(), 0);
    Block* third = blockAt(text.get(), 14);
    ASSERT_TRUE(first && third);
    // The two clicked paragraphs and those between them become one selection, from 0 to 18. It
    // stops before the paragraph sign that follows "four".
    EXPECT_EQ(model->selectParagraphNumberRange(first, first->getParNum(), third,
                                                third->getParNum(), false, true),
              1);
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{0, 18}}));
    view.actions.clear();
    EXPECT_EQ(model->selectParagraphNumberRange(third, third->getParNum(), first,
                                                first->getParNum(), false, true),
              1);
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{0, 18}}))
        << "the later number clicked first";
    // Replacing the earlier range is announced as one clear followed by one creation.
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CLEARED), 1);
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CREATED), 1);
    EXPECT_EQ(model->getActiveSelection(), model->getSelections().back());

    Block* last = blockAt(text.get(), 19);
    EXPECT_EQ(model->selectParagraphNumberRange(first, first->getParNum(), first,
                                                first->getParNum(), false, true),
              1);
    // With keep set, the first paragraph stays selected. The ranges 0 to 7 and 19 to 27 do not
    // touch, so they remain two selections.
    EXPECT_EQ(model->selectParagraphNumberRange(last, last->getParNum(), last, last->getParNum(),
                                                true, true),
              2)
        << "keep adds the paragraph";
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{0, 7}, {19, 27}}));
}

TEST_F(EditorSelectionTest, ParagraphNumberRangesRefuseMemosAndOtherDocuments) {
    showWithMemo();
    Block* memoBlock = blockAt(memo.get(), 0);
    Block* textBlock = blockAt(text.get(), 0);
    ASSERT_TRUE(memoBlock && textBlock);
    // Stands for a selection the user already has. A refused range must leave it alone, even
    // though the calls do not ask to keep anything.
    model->addSelection(text, Range(1, 2));
    EXPECT_EQ(model->selectParagraphNumberRange(memoBlock, memoBlock->getParNum(), memoBlock,
                                                memoBlock->getParNum(), false, true),
              0);
    // Both ends must lie in the same document, so a range from the text to the memo is refused
    // too.
    EXPECT_EQ(model->selectParagraphNumberRange(textBlock, 0, memoBlock, 0, false, true), 0);
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{1, 3}})) << "nothing changed";
}

TEST_F(EditorSelectionTest, MemoRunsAndGroups) {
    showWithMemo();
    model->setCaretPosition(2, memo.get(), false);
    // With the caret in the memo, all its paragraphs are selected as one range, and none of the
    // surrounding text.
    EXPECT_EQ(model->selectCommentMemoOrQuote(), 1);
    EXPECT_EQ(ranges(memo.get()), (EditorSelectionsRanges{{0, memo->getContentLength()}}));
    EXPECT_TRUE(ranges(text.get()).empty());
    EXPECT_EQ(model->getActiveSelection(), model->getSelections().back());

    model->clearSelections();
    // Starts from a block in the middle of the run and takes its neighbours in both directions.
    // The run begins at 3, where the commented "one" ends.
    EXPECT_EQ(model->selectDirectNeighbours(blockAt(text.get(), 16)), 1);
    EXPECT_EQ(model->getActiveSelection(), model->getSelections().back());
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{3, text->getContentLength()}}))
        << "the run of the text's blocks after the memo (shown behind its comment)";

    model->clearSelections();
    // Position 0 without a document puts the caret outside the memo for the next call.
    model->setCaretPosition(0, nullptr, false);
    EXPECT_GE(model->selectCommentMemoOrQuote(), 1) << "outside a memo: the caret's group";
    EXPECT_FALSE(ranges(text.get()).empty());
}

TEST_F(EditorSelectionTest, SelectionsFollowTextChanges) {
    showText();
    model->addSelection(text, 10, 12); // anchored at 10
    model->addSelection(text, Range(20, 3));
    // Keeps hold of the selection object itself, to show that changes of the text move it in
    // place.
    const auto first = model->getSelections().front();
    Command::execute(DocumentCommand::createInsertTextCommand(text, 2, u"xyz", {}));
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{13, 15}, {23, 26}})) << "shifted alike";
    EXPECT_EQ(first->getAnchor(), 13);
    Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(14, 10)));
    // The deletion covers 14 to 24. The first selection, 13 to 15, loses its last character; the
    // second, 23 to 26, loses its first and closes up to 14 to 16. They now touch at 14 but are
    // not merged, since mapping only moves positions.
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{13, 14}, {14, 16}}));

    // A direct replacement of the content maps them with its own map.
    TextReplacementMap map({{Range(0, 1), 3}});
    model->mapSelections(text.get(), map);
    // One character replaced by three moves everything behind it by 2.
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{15, 16}, {16, 18}}));
}

TEST_F(EditorSelectionTest, SetSelectionsAnnouncesANonEmptyList) {
    showText();
    auto selection = std::make_shared<Selection>(text, Range(1, 4));
    view.actions.clear();
    model->setSelections({selection});
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CREATED), 1);
    EXPECT_EQ(ranges(text.get()), (EditorSelectionsRanges{{1, 5}}));
    // An empty list counts as clearing, so no second creation is announced.
    model->setSelections({});
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CLEARED), 1);
    EXPECT_EQ(view.count(EditorAction::SELECTIONS_CREATED), 1);
    EXPECT_FALSE(model->hasSelections());
}

TEST_F(EditorSelectionTest, SelectionsOfADeletedDocumentGo) {
    showText();
    model->addSelection(text, Range(1, 4));
    model->selectCurrentSelection();
    // Here the document goes through a command, and the selections must vanish just as they do
    // when it is removed from the registry directly.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    EXPECT_FALSE(model->hasSelections());
    EXPECT_FALSE(model->getActiveSelection());
    // Both calls must cope with an empty list, as there is no current selection any more.
    model->correctCurrentSelection();
    model->deleteTextInSelections();
    EXPECT_FALSE(model->hasSelections());
}

TEST_F(EditorSelectionTest, PassagesPerBlockOfTheBufferChain) {
    // Paragraphs at 0..7, 8..13, 14..18 and 19..27.
    auto code = std::make_shared<Code>(u"C", project);
    const auto coding = [&](int start, int length) {
        auto passage = std::make_shared<Coding>(text, Range(start, length), code);
        PassageRegistry::insert(passage, false);
        return passage;
    };
    const auto endsAtSecond = coding(3, 5);      // 3..8: ends where the second block starts
    const auto emptyAtThird = coding(14, 0);     // length 0 at the third block's start
    const auto emptyAtSecondEnd = coding(13, 0); // at the second block's end: not on it
    const auto spanning = coding(5, 12);         // 5..17 over three blocks
    model->addText(text, 0, -1, true);
    EditorModel::BlockPassages passages;
    model->getBlockPassages(passages);
    // Returns an empty list both for a block without passages and for a position where no block
    // starts; the check of the size below rules out the second case.
    const auto on = [&](int position) {
        for (const auto& [block, list] : passages)
            if (block->getStart() == position)
                return list;
        return std::vector<std::shared_ptr<Passage>>{};
    };
    using List = std::vector<std::shared_ptr<Passage>>;
    EXPECT_EQ(passages.size(), 4u) << "every block has an entry";
    // The passage from 3 to 8 belongs to the first block only, whereas the one from 5 to 17 is
    // listed for each of the three blocks it crosses.
    EXPECT_EQ(on(0), (List{endsAtSecond, spanning}));
    EXPECT_EQ(on(8), (List{spanning})) << "a passage ending at the block's start is not attached";
    EXPECT_EQ(on(14), (List{spanning, emptyAtThird})) << "by position";
    EXPECT_TRUE(on(19).empty());
    (void)emptyAtSecondEnd;
}

} // namespace
