// The passage handles without a window: the hit rectangles laid out from caret rectangles, the
// blocks that take each handle, the colours, the drag arithmetic and the commit of a resize as
// one undo step that keeps the handles on the resized passage.
#include "editorcore/PassageHandles.h"

#include "EditorTestSupport.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "common/recording_pins.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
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
#include "editorcore/CodeAssignmentRows.h"
#include "editorcore/EditorColours.h"
#include "editorcore/EditorModel.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace corecolours;

namespace {

// Both handles are laid out from one caret rectangle, so each row shows how the two hit areas
// differ around the same line: the start handle extends upwards from it, the end handle downwards.
TEST(PassageHandlesLayout, HitRectanglesFromCaretRectangles) {
    struct Case {
        const char* name;
        double scale;
        CoreRect caret;
        CorePoint origin;
        int lineSpace;
        CoreRect start; // the start handle's hit rectangle
        CoreRect end;   // the end handle's
    };
    // Traced for the plain row: the caret moved by the origin is {90, 130, 1, 20}. The start takes
    // x = 90 - 10 = 80, y = 130 - 20 = 110 and height 20 + 20 + 6 = 46. The end takes x = 90 - 10
    // - 2 = 78 and y = 130 - 6 = 124, so it begins half the line space above the caret and ends 20
    // below it. A line space of 5 counts as 2 on either side.
    const std::vector<Case> cases = {
        // s = 20, half 10, shift 2: the start reaches 20 above, half the line space below.
        {"plain", 1.0, {50, 30, 1, 20}, {40, 100}, 12, {80, 110, 20, 46}, {78, 124, 20, 46}},
        {"odd line space halves down",
         1.0,
         {0, 0, 1, 20},
         {0, 0},
         5,
         {-10, -20, 20, 42},
         {-12, -2, 20, 42}},
        // s = 30, half 15, shift 3.
        {"scaled by 1.5", 1.5, {10, 10, 1, 20}, {0, 0}, 0, {-5, -20, 30, 50}, {-8, 10, 30, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PassageHandles handles;
        handles.setScale(c.scale);
        handles.layoutStart(c.caret, c.origin, c.lineSpace);
        handles.layoutEnd(c.caret, c.origin, c.lineSpace);
        EXPECT_EQ(handles.getStartRect(), c.start);
        EXPECT_EQ(handles.getEndRect(), c.end);
        // The caret rectangle is kept moved by the origin but otherwise unchanged. The scale acts
        // on the handle size only, so the row scaled by 1.5 still expects a caret 20 high.
        const CoreRect moved{c.caret.x + c.origin.x, c.caret.y + c.origin.y, c.caret.width,
                             c.caret.height};
        EXPECT_EQ(handles.getStartCaretRect(), moved);
        EXPECT_EQ(handles.getEndCaretRect(), moved);
        EXPECT_TRUE(handles.hasRects());
        handles.clearRects();
        EXPECT_FALSE(handles.hasRects());
    }
    // The base is replaced before the scale is set, and the later scale must act on the new base:
    // 10 * 2.0 = 20. The knob radius follows the scaled size and comes out as half of it.
    PassageHandles embedded;
    embedded.setPassageHandlerRectBase(10);
    EXPECT_EQ(embedded.getHandleSize(), 10);
    embedded.setScale(2.0);
    EXPECT_EQ(embedded.getHandleSize(), 20) << "the replaced base scales too";
    EXPECT_EQ(embedded.getKnobRadius(), 10);
}

// Fixture with a project, its command stack, a windowless editor model and one text of four
// paragraphs. Ranges are written as start and length, so Range(2, 4) covers the positions 2 to 5.
// The model shows nothing until a test calls show().
class PassageHandlesTest : public ::testing::Test {
protected:
    // The project is made active before the model is built, and the stack belongs to this project,
    // so the undo checks see the commands run on it. The text and the code are registered here;
    // codings are left to the tests.
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        // Paragraphs start at 0, 8, 14 and 19.
        const kastr content = paragraphs({u"one two", u"three", u"four", u"five  six"});
        // The text holds 28 positions, as each paragraph but the last counts one more than its
        // letters: 7 + 1 = 8, 8 + 6 = 14, 14 + 5 = 19, and the last runs from 19 to 28. The ranges
        // in show() repeat these numbers and must be changed together with the content.
        text = DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        code = std::make_shared<Code>(u"C", project);
        code->setColour(CoreColour(10, 20, 30));
        CodeRegistry::insert(code);
    }
    // The model goes first, while the project and the documents it shows are still registered.
    // Then the project is deactivated, and only after that removed.
    void TearDown() override {
        model.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    /// One block per paragraph; with a memo, its block stands between the first two.
    void show(bool withMemo) {
        EditorData data = {DocRange(text, Range(0, 8)), DocRange(text, Range(8, 6)),
                           DocRange(text, Range(14, 5)), DocRange(text, Range(19, 9))};
        if (withMemo) {
            comment = std::make_shared<Comment>(text, Range(0, 3));
            const kastr content = paragraphs({u"memo a", u"memo b"});
            memo = DocumentRegistry::createMemo(comment, content,
                                                Document::computeParaStarts(content));
            comment->addMemo(memo);
            // The memo goes in at index 1, which makes the text's second paragraph a neighbour of
            // the memo on the screen although it still directly follows the first paragraph in the
            // text.
            data.insert(data.begin() + 1, DocRange(memo, Range(0, 0)));
        }
        // The blocks exist only after this call and the rendering that follows, so blocks(),
        // layout() and blockIndexAt() need show() to have run.
        model->setData(data);
        model->renderAll(false, kastr());
    }
    std::vector<Block*> blocks() const {
        std::vector<Block*> out;
        for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
            out.push_back(b);
        return out;
    }
    /// The paint-time layout over every block; the block tops are the y origins.
    void layout(PassageHandles& handles) {
        handles.clearRects();
        // One flag goes through the whole pass over the blocks in document order, starting as
        // false each time, and the old rectangles are cleared beforehand. A passage that takes no
        // handles therefore leaves hasRects() false rather than showing the result of an earlier
        // layout.
        bool endLaidOut = false;
        for (Block* b : blocks())
            handles.layoutOnBlock(*b, {0, model->getBlockTop(b)}, 0, endLaidOut);
    }
    /// The block whose top-to-bottom band holds the y.
    int blockIndexAt(int y) const {
        // The band is half open: a y equal to the bottom of one block belongs to the next one. A y
        // outside every block gives -1, which no test expects, so a misplaced handle fails the
        // comparison.
        const auto all = blocks();
        for (std::size_t i = 0; i < all.size(); ++i) {
            const int top = model->getBlockTop(all[i]);
            if (y >= top && y < top + all[i]->getSize().height)
                return static_cast<int>(i);
        }
        return -1;
    }
    // The coding always carries the fixture's code, so two of them that come to overlap can merge.
    // The registry holds the coding from here on, which lets tests pass the result straight to
    // setPassage() without keeping it.
    std::shared_ptr<Coding> addCoding(const Range& range) {
        auto coding = std::make_shared<Coding>(text, range, code);
        PassageRegistry::insert(coding, false);
        return coding;
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    FakeView view;
    std::unique_ptr<EditorModel> model;
    std::shared_ptr<Text> text;
    std::shared_ptr<Code> code;
    std::shared_ptr<Comment> comment;
    std::shared_ptr<Memo> memo;
};

TEST_F(PassageHandlesTest, EachHandleIsLaidOutInTheBlockOfItsEnd) {
    show(false);
    PassageHandles handles;
    handles.setPassage(addCoding(Range(1, 3)));
    layout(handles);
    EXPECT_EQ(blockIndexAt(handles.getStartCaretRect().y), 0);
    EXPECT_EQ(blockIndexAt(handles.getEndCaretRect().y), 0);
    EXPECT_LT(handles.getStartCaretRect().x, handles.getEndCaretRect().x);

    // [2, 16) begins in the first paragraph and ends in the third, which covers 14 to 18. The
    // block in between must take neither handle.
    handles.setPassage(addCoding(Range(2, 14)));
    layout(handles);
    EXPECT_EQ(blockIndexAt(handles.getStartCaretRect().y), 0);
    EXPECT_EQ(blockIndexAt(handles.getEndCaretRect().y), 2) << "a range over three blocks";
}

TEST_F(PassageHandlesTest, NoLayoutWithoutAChangeablePassage) {
    show(false);
    PassageHandles handles;
    layout(handles);
    EXPECT_FALSE(handles.hasRects()) << "detached";

    // An AI comment can be attached but not changed, so isPassageSet() alone does not tell whether
    // handles will appear; the layout also depends on isPassageChangeable().
    auto ai = std::make_shared<AIComment>(text, Range(0, 3));
    handles.setPassage(ai);
    EXPECT_TRUE(handles.isPassageSet());
    EXPECT_FALSE(handles.isPassageChangeable());
    layout(handles);
    EXPECT_FALSE(handles.hasRects()) << "an AI comment gets no handles";

    auto other = DocumentRegistry::createText(u"U", u"other", {0}, project);
    handles.setPassage(std::make_shared<Coding>(other, Range(0, 3), code));
    layout(handles);
    EXPECT_FALSE(handles.hasRects()) << "another document's passage";

    // This coding is never registered, so the local pointer is its only owner. The handles must
    // not keep it alive: once it is gone they count as detached, the range is the null range,
    // nothing can be grabbed and a drag answers -1.
    auto gone = std::make_shared<Coding>(text, Range(0, 3), code);
    handles.setPassage(gone);
    gone.reset();
    EXPECT_FALSE(handles.isPassageSet());
    EXPECT_EQ(handles.getRange(), Range::NULL_RANGE);
    EXPECT_FALSE(handles.grabAt({0, 0}));
    EXPECT_EQ(handles.dragTo(5), -1) << "a drag without a live passage";
}

TEST(PassageHandlesColour, ByKind) {
    auto project = ProjectRegistry::create();
    auto text = DocumentRegistry::createText(u"T", u"abc def", {0}, project);
    auto code = std::make_shared<Code>(u"C", project);
    code->setColour(CoreColour(1, 2, 3));
    struct Case {
        const char* name;
        std::shared_ptr<Passage> passage;
        CoreColour colour;
    };
    // The coding takes the colour of its own code, while the other kinds take fixed editor
    // colours. An AI comment must get its own colour and not that of an ordinary comment, and a
    // plain range looks like a selection.
    const std::vector<Case> cases = {
        {"coding", std::make_shared<Coding>(text, Range(0, 3), code), CoreColour(1, 2, 3)},
        {"comment", std::make_shared<Comment>(text, Range(0, 3)),
         EDITOR_MEMO_COMMENT_SELECTED_BG_CLR},
        {"AI comment", std::make_shared<AIComment>(text, Range(0, 3)),
         EDITOR_AIMEMO_COMMENT_SELECTED_BG_CLR},
        {"selection", std::make_shared<Selection>(text, Range(0, 3)), EDITOR_SEL_CLR},
        {"plain range", std::make_shared<DocRange>(text, Range(0, 3)), EDITOR_SEL_CLR},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassageHandles::determineColour(*c.passage), c.colour);
    }
    ProjectRegistry::remove(project);
}

TEST_F(PassageHandlesTest, DraggingTheHandles) {
    show(false);
    const auto coding = addCoding(Range(2, 4)); // [2, 6)
    PassageHandles handles;
    handles.setPassage(coding);
    layout(handles);

    // The grab point lies one pixel inside the top left corner, in the part of the hit area above
    // the text line. Without snapY() a drag begun there would aim at whatever lies above the line;
    // the expected y falls into the lowest rows of the caret's own line.
    const CoreRect s = handles.getStartRect();
    ASSERT_TRUE(handles.grabAt({s.x + 1, s.y + 1}));
    EXPECT_EQ(handles.getSelection(), PassageHandles::HELD_START);
    EXPECT_EQ(handles.snapY(s.y + 1, 6), s.y + s.height - 2) << "the knob maps to the line";
    EXPECT_EQ(handles.snapY(s.y - 5, 6), s.y - 5) << "outside the hit area unchanged";

    // The start past the end becomes the end: the range runs from the old end to the pointer.
    EXPECT_EQ(handles.dragTo(9), 9);
    EXPECT_EQ(handles.getSelection(), PassageHandles::HELD_END);
    EXPECT_EQ(handles.getRange(), Range(6, 3));
    EXPECT_EQ(handles.dragTo(11), 11) << "further movement moves the new end";
    EXPECT_EQ(handles.getRange(), Range(6, 5));
    EXPECT_EQ(coding->getRange(), Range(2, 4)) << "a coding only shows the working range";

    // The end handle onto the start: an empty working range, the coding unchanged on release.
    EXPECT_EQ(handles.dragTo(6), 6);
    EXPECT_EQ(handles.getRange(), Range(6, 0));
    // The commit receives a shared copy because this test keeps its handles on the stack. An empty
    // working range must give no command, and so nothing to undo.
    EXPECT_EQ(PassageHandles::commitDrag(std::make_shared<PassageHandles>(handles), project),
              nullptr);
    EXPECT_EQ(coding->getRange(), Range(2, 4));
    EXPECT_FALSE(stack->canUndo());

    // The end below the start turns into the start handle.
    handles.setPassage(coding);
    handles.selectEnd();
    EXPECT_EQ(handles.dragTo(1), 1);
    EXPECT_EQ(handles.getSelection(), PassageHandles::HELD_START);
    EXPECT_EQ(handles.getRange(), Range(1, 1));

    // A selection changes at once.
    auto selection = std::make_shared<Selection>(text, Range(2, 3));
    handles.setPassage(selection);
    handles.selectEnd();
    handles.dragTo(7);
    EXPECT_EQ(selection->getRange(), Range(2, 5));
    EXPECT_EQ(PassageHandles::commitDrag(std::make_shared<PassageHandles>(handles), project),
              nullptr)
        << "a selection commits nothing";
}

// Adjacency is judged within the passage's own document and not by the order on the screen. A
// foreign block in between is refused itself but does not cut off the text behind it.
TEST_F(PassageHandlesTest, HandlesReachOnlyDirectlyAdjacentBlocksOfTheirDocument) {
    show(true);
    const auto all = blocks();
    // The text's first paragraph, the memo's two, the text's other three.
    ASSERT_EQ(all.size(), 7u);
    ASSERT_EQ(all[1]->getDocument(), memo);
    ASSERT_EQ(all[3]->getDocument(), text);
    const auto coding = addCoding(Range(2, 4));
    EXPECT_TRUE(PassageHandles::isSubSelectionExtensibleTo(*coding, all[0]));
    EXPECT_FALSE(PassageHandles::isSubSelectionExtensibleTo(*coding, all[1]))
        << "the memo block between two paragraphs";
    EXPECT_TRUE(PassageHandles::isSubSelectionExtensibleTo(*coding, all[3]))
        << "the text beyond the memo is the next paragraph";
    // The passage lies in the second paragraph and the tested block is the last one shown, so the
    // extension has to step over the paragraphs in between. A null block is answered with false.
    const auto later = addCoding(Range(9, 2));
    EXPECT_TRUE(PassageHandles::isSubSelectionExtensibleTo(*later, all[6]))
        << "over the adjacent paragraphs";
    EXPECT_FALSE(PassageHandles::isSubSelectionExtensibleTo(*later, nullptr));
}

// The resize may replace the coding in the registry, so the test fetches the codings again after
// each step and compares ranges rather than pointers. The handles have to follow through commit,
// undo and redo.
TEST_F(PassageHandlesTest, AResizeIsOneUndoStepAndKeepsTheHandlesOnTheCoding) {
    show(false);
    const auto coding = addCoding(Range(2, 4));
    auto handles = std::make_shared<PassageHandles>();
    handles->setPassage(coding);
    handles->selectEnd();
    // The start stays at 2, so a drag of the end to 12 gives the length 10.
    handles->dragTo(12);
    ASSERT_NE(PassageHandles::commitDrag(handles, project), nullptr);

    const auto codings = PassageRegistry::getCodings(text.get());
    ASSERT_EQ(codings.size(), 1u);
    EXPECT_EQ(codings[0]->getRange(), Range(2, 10));
    ASSERT_TRUE(handles->isPassageSet());
    EXPECT_EQ(handles->getPassage()->getRange(), Range(2, 10));
    // After the commit the handles show the passage's own range again. A working range left behind
    // would hide the range that undo restores.
    EXPECT_FALSE(handles->hasWorkingRange());

    ASSERT_TRUE(stack->canUndo());
    stack->undo();
    // If the removal of the old coding and the insertion of the new one were separate steps,
    // something would still be left to undo here.
    EXPECT_FALSE(stack->canUndo()) << "one undo step";
    const auto restored = PassageRegistry::getCodings(text.get());
    ASSERT_EQ(restored.size(), 1u);
    EXPECT_EQ(restored[0]->getRange(), Range(2, 4));
    ASSERT_TRUE(handles->isPassageSet());
    EXPECT_EQ(handles->getPassage()->getRange(), Range(2, 4)) << "undo re-attaches the handles";

    stack->redo();
    ASSERT_TRUE(handles->isPassageSet());
    EXPECT_EQ(handles->getPassage()->getRange(), Range(2, 10)) << "redo moves them back";
}

// Growing [0, 3) to [0, 10) runs into the coding [8, 13) of the same code, and the two become the
// union [0, 13). The handles must end up on the very object in the registry, hence the comparison
// of pointers.
TEST_F(PassageHandlesTest, AGrownCodingMergesAndTheHandlesStayOnTheMergedOne) {
    show(false);
    const auto first = addCoding(Range(0, 3));
    addCoding(Range(8, 5));
    auto handles = std::make_shared<PassageHandles>();
    handles->setPassage(first);
    handles->selectEnd();
    handles->dragTo(10);
    ASSERT_NE(PassageHandles::commitDrag(handles, project), nullptr);
    const auto codings = PassageRegistry::getCodings(text.get());
    ASSERT_EQ(codings.size(), 1u);
    EXPECT_EQ(codings[0]->getRange(), Range(0, 13));
    EXPECT_EQ(handles->getPassage(), codings[0]);
}

TEST_F(PassageHandlesTest, AShrinkToBlanksKeepsTheExtent) {
    show(false);
    // "five  six": the blanks are 23 and 24.
    const auto coding = addCoding(Range(19, 9));
    auto handles = std::make_shared<PassageHandles>();
    handles->setPassage(coding);
    handles->selectStart();
    handles->dragTo(23);
    handles->selectEnd();
    handles->dragTo(25);
    EXPECT_EQ(handles->getRange(), Range(23, 2));
    EXPECT_EQ(PassageHandles::commitDrag(handles, project), nullptr);
    EXPECT_EQ(coding->getRange(), Range(19, 9));
    EXPECT_EQ(handles->getPassage(), coding);
    EXPECT_FALSE(handles->hasWorkingRange()) << "the working range is dropped";
    EXPECT_FALSE(stack->canUndo());
}

TEST_F(PassageHandlesTest, UndoAfterTheHandlesAreGoneChangesOnlyTheData) {
    show(false);
    const auto coding = addCoding(Range(2, 4));
    auto handles = std::make_shared<PassageHandles>();
    handles->setPassage(coding);
    handles->selectEnd();
    handles->dragTo(7);
    ASSERT_NE(PassageHandles::commitDrag(handles, project), nullptr);
    // The command stays on the undo stack after the test has given up its handles. Undo must
    // restore the range without relying on them.
    handles.reset();
    stack->undo();
    const auto codings = PassageRegistry::getCodings(text.get());
    ASSERT_EQ(codings.size(), 1u);
    EXPECT_EQ(codings[0]->getRange(), Range(2, 4));
}

TEST_F(PassageHandlesTest, TheEditorAttachesAndDetachesItsHandles) {
    show(false);
    const auto& handles = model->getPassageHandler();
    ASSERT_TRUE(handles);
    model->addSelection(text, 2, 5);
    model->selectCurrentSelection();
    EXPECT_EQ(handles->getPassage(), model->getSelections().back());
    model->clearSelections();
    EXPECT_FALSE(handles->isPassageSet());

    // The local pointer keeps the coding alive after its removal, so the detaching has to come
    // from the removal from the registry and not from the object's end.
    const auto coding = addCoding(Range(2, 4));
    handles->setPassage(coding);
    PassageRegistry::remove(coding);
    EXPECT_FALSE(handles->isPassageSet()) << "a deleted passage detaches the handles";
}

} // namespace

namespace {

// The return value tells the caller whether the deletion was handled. It is false with nothing
// attached and for a selection, which also stays attached; codings and comments are removed
// through a command that one undo takes back.
TEST_F(PassageHandlesTest, DeletingTheHandledPassage) {
    show(false);
    PassageHandles handles;
    EXPECT_FALSE(handles.deletePassage()) << "nothing attached";

    const auto coding = addCoding(Range(2, 4));
    handles.setPassage(coding);
    ASSERT_TRUE(handles.deletePassage());
    EXPECT_TRUE(PassageRegistry::getCodings(text.get()).empty());
    EXPECT_FALSE(handles.isPassageSet());
    stack->undo();
    EXPECT_EQ(PassageRegistry::getCodings(text.get()).size(), 1u) << "one undo step";

    auto note = std::make_shared<Comment>(text, Range(8, 3));
    PassageRegistry::insert(note, false);
    handles.setPassage(note);
    ASSERT_TRUE(handles.deletePassage());
    EXPECT_TRUE(PassageRegistry::getComments(text.get()).empty());
    stack->undo();
    EXPECT_EQ(PassageRegistry::getComments(text.get()).size(), 1u);

    auto selection = std::make_shared<Selection>(text, Range(0, 3));
    handles.setPassage(selection);
    EXPECT_FALSE(handles.deletePassage()) << "a selection falls through to the text";
    EXPECT_TRUE(handles.isPassageSet());
}

} // namespace

namespace {

TEST(CodeAssignmentPlacement, CentredBelowMovedInsideTheFrame) {
    struct Case {
        const char* name;
        CoreRect caret;
        int passages;
        CoreSize popup;
        CoreRect frame;
        CorePoint expected;
    };
    // Editor at (100, 50) on the screen, lanes 3 pixels high.
    const std::vector<Case> cases = {
        // y = 50 + 200 + 20 - 1 + 2 * 3 + 14 = 289; x = 100 + 300 - 125.
        {"centred below the lanes",
         {300, 200, 1, 20},
         2,
         {250, 80},
         {0, 0, 1600, 1200},
         {275, 289}},
        {"near the right edge ends one pixel inside",
         {700, 200, 1, 20},
         1,
         {250, 80},
         {0, 0, 900, 1200},
         {649, 286}},
        {"never left of the frame", {0, 200, 1, 20}, 1, {250, 80}, {80, 0, 900, 1200}, {80, 286}},
        // 286 + 80 >= 330: above, 286 - 20 - 80 - 3 - 28 = 155.
        {"near the bottom above the line",
         {300, 200, 1, 20},
         1,
         {250, 80},
         {0, 0, 1600, 330},
         {275, 155}},
        {"a frame too small keeps it below",
         {300, 0, 1, 20},
         1,
         {250, 120},
         {0, 0, 1600, 100},
         {275, 86}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorModel::CodeAssignmentPlacement p;
        p.caret = c.caret;
        p.editorScreen = {100, 50};
        p.popup = c.popup;
        p.passages = c.passages;
        p.rowHeight = 3;
        p.frame = c.frame;
        EXPECT_EQ(EditorModel::placeCodeAssignmentPopup(p), c.expected);
    }
}

// Adds underlines and a second code to the fixture, for clicks in the band below a text line.
// Underlines are switched on before show(), so the rendering already takes them into account.
class UnderlineClickTest : public PassageHandlesTest {
protected:
    void SetUp() override {
        PassageHandlesTest::SetUp();
        other = std::make_shared<Code>(u"D", project);
        CodeRegistry::insert(other);
        model->setShowUnderlines(true);
        show(false);
    }
    /// A window point in the underline band under the character at the position.
    CorePoint bandPoint(int position, int dx = 0) {
        Block* block = nullptr;
        for (Block* b : blocks())
            if (b->getStart() <= position && position <= b->getEnd())
                block = b;
        const CoreRect r = block->getCaretRectOn(position);
        const CorePoint origin = model->getBlockOrigin(block);
        return {origin.x + r.x + 3 + dx, origin.y + r.y + r.height + 1};
    }
    std::shared_ptr<Code> other;
};

TEST_F(UnderlineClickTest, ThePassagesUnderAClickInTheBand) {
    // The ranges nest, so the number of hits tells which were found: position 2 lies only in the
    // coding [2, 6), while 4 also lies in the comment [3, 5) and the AI comment [4, 5).
    const auto coding = addCoding(Range(2, 4));
    auto note = std::make_shared<Comment>(text, Range(3, 2));
    PassageRegistry::insert(note, false);
    auto ai = std::make_shared<AIComment>(text, Range(4, 1));
    PassageRegistry::insert(std::static_pointer_cast<Comment>(ai), false);

    EXPECT_EQ(model->getUnderlinePassagesAt(bandPoint(2), nullptr),
              (std::vector<std::shared_ptr<Passage>>{coding}));
    EXPECT_EQ(model->getUnderlinePassagesAt(bandPoint(4), nullptr).size(), 3u)
        << "codings, comments and AI comments";
    const CorePoint onText{bandPoint(2).x, bandPoint(2).y - 5};
    EXPECT_TRUE(model->getUnderlinePassagesAt(onText, nullptr).empty()) << "on the text line";
    // Just left of the caret place of 6 (the right half of character 5) counts for 5, which
    // lies in the coding [2, 6); 6 itself would not.
    const CorePoint leftOf6 = bandPoint(6, -4);
    EXPECT_EQ(model->getUnderlinePassagesAt(leftOf6, nullptr).size(), 1u);
    EXPECT_TRUE(model->getUnderlinePassagesAt(bandPoint(7), nullptr).empty())
        << "the line's last position";
    EXPECT_TRUE(model->getUnderlinePassagesAt({5, bandPoint(2).y}, nullptr).empty())
        << "in the left margin";
}

// Two codings with the same range differ only in their code. The selected codes decide between
// them, and only when exactly one coding matches; with none or both selected the call returns
// false.
TEST_F(UnderlineClickTest, TheHandlesTakeAPassageOnlyWhenUnambiguous) {
    const auto first = addCoding(Range(2, 4));
    auto second = std::make_shared<Coding>(text, Range(2, 4), other);
    PassageRegistry::insert(second, false);
    const std::vector<std::shared_ptr<Passage>> both{first, second};

    EXPECT_TRUE(model->selectDirectOnClickOnUnderlines({first}));
    EXPECT_EQ(model->getPassageHandler()->getPassage(), first);
    EXPECT_EQ(view.actions.back(), EditorAction::CODING_SELECTED);
    EXPECT_TRUE(model->isCodingSelected());

    model->resetPassageHandler();
    EXPECT_EQ(view.actions.back(), EditorAction::SELECTIONS_CLEARED) << "the picked coding ends";
    EXPECT_FALSE(model->selectDirectOnClickOnUnderlines(both)) << "no code selected";
    model->getState().selectedCodes = {other};
    EXPECT_TRUE(model->selectDirectOnClickOnUnderlines(both));
    EXPECT_EQ(model->getPassageHandler()->getPassage(), second);
    // The handles are released before the ambiguous case, so that the check for no passage below
    // shows that the call attached nothing.
    model->resetPassageHandler();
    model->getState().selectedCodes = {other, code};
    EXPECT_FALSE(model->selectDirectOnClickOnUnderlines(both)) << "both selected: none";
    EXPECT_FALSE(model->getPassageHandler()->isPassageSet());

    auto note = std::make_shared<Comment>(text, Range(0, 3));
    // The list is emptied first, since the codings picked above have already left actions in it.
    view.actions.clear();
    EXPECT_TRUE(model->selectDirectOnClickOnUnderlines({note}));
    EXPECT_TRUE(view.actions.empty()) << "a comment raises no coding selection";
    EXPECT_FALSE(model->selectDirectOnClickOnUnderlines({})) << "an empty list";
}

} // namespace

namespace {

TEST_F(PassageHandlesTest, ThePopupRowsAndTheirActions) {
    show(false);
    ASSERT_TRUE(project->getMemoCode());
    ASSERT_TRUE(project->getAIMemoCode());
    const auto coding = addCoding(Range(2, 4));
    auto note = std::make_shared<Comment>(text, Range(3, 2));
    PassageRegistry::insert(note, false);
    auto ai = std::make_shared<AIComment>(text, Range(4, 1));
    PassageRegistry::insert(std::static_pointer_cast<Comment>(ai), false);
    auto selection = std::make_shared<Selection>(text, Range(0, 1));

    CodeAssignmentRows rows;
    // Five entries go in, but the selection and the null pointer are skipped without leaving a
    // gap, so the rows keep the order of the rest. Comments have no code of their own and show the
    // project's memo codes instead.
    rows.setPassages({coding, note, ai, selection, nullptr});
    ASSERT_EQ(rows.getRows().size(), 3u) << "rows only for codings, comments and AI comments";
    EXPECT_EQ(rows.getRows()[0].code, code);
    EXPECT_EQ(rows.getRows()[1].code, project->getMemoCode());
    EXPECT_EQ(rows.getRows()[2].code, project->getAIMemoCode());
    EXPECT_TRUE(rows.getRows()[2].aiComment);

    EXPECT_FALSE(CodeAssignmentRows::canPin()) << "no pin board, no pin button";
    EXPECT_FALSE(rows.pin(coding.get()));
    {
        katest::RecordingPins pins;
        // The pin board is installed only for this block, so the checks after it run without one
        // again. A pin hands over the code shown in the row, not the passage.
        ScopedUiHook<PinRequests> installed(pins);
        ASSERT_TRUE(CodeAssignmentRows::canPin());
        EXPECT_TRUE(rows.pin(coding.get()));
        EXPECT_TRUE(rows.pin(note.get()));
        EXPECT_TRUE(rows.pin(ai.get()));
        EXPECT_EQ(pins.codes(), (std::vector<std::shared_ptr<Code>>{code, project->getMemoCode(),
                                                                    project->getAIMemoCode()}));
    }

    EXPECT_TRUE(rows.click(coding.get()));
    EXPECT_EQ(rows.getSelection(), coding);
    EXPECT_FALSE(rows.click(selection.get())) << "not listed";
    rows.clearSelection();
    EXPECT_FALSE(rows.getSelection()) << "the next CHANGED finds none";

    EXPECT_TRUE(rows.remove(coding.get()));
    EXPECT_TRUE(PassageRegistry::getCodings(text.get()).empty());
    // Reading the last deleted coding also clears it, so a second call finds nothing. Whoever
    // needs it has to keep the result of the first call.
    EXPECT_EQ(rows.getLastDeletedCoding(), coding);
    EXPECT_FALSE(rows.getLastDeletedCoding()) << "answered once";
    stack->undo();
    EXPECT_EQ(PassageRegistry::getCodings(text.get()).size(), 1u) << "one undo step";

    // The ordinary comment is still registered, so one comment must remain: the removal may take
    // only the AI comment.
    EXPECT_TRUE(rows.remove(ai.get())) << "an AI comment runs the comment chain";
    EXPECT_EQ(PassageRegistry::getComments(text.get()).size(), 1u);

    // The comment deleted elsewhere while the popup is open: its row stays, inert.
    PassageRegistry::remove(note);
    EXPECT_FALSE(rows.click(note.get()));
    EXPECT_FALSE(rows.remove(note.get()));
    rows.setMouseOver(note.get());
    EXPECT_FALSE(rows.getMouseOverSelection());

    rows.setPassages({});
    EXPECT_TRUE(rows.getRows().empty()) << "an empty list opens empty";
}

} // namespace
