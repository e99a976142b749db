// The code assignment popup in a real editor window: a click into the underline lanes opens it
// with the codings and comments there, a row picks its passage for the handles, the tool bar
// deletes or pins the row's passage, and any key closes it.
#include "editor/CodeAssignmentDlg.h"

#include "EditorFixture.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/PassageCommand.h"
#include "common/recording_pins.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Document.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editorcore/PassageHandles.h"
#include "gui/Styles.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/Painted.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedToolBar.h"
#include "prefs/Inits.h"
#include "uihooks/PinRequests.h"
#include "uihooks/UiHook.h"
#include "uitexts/UiTexts.h"

#include <gtest/gtest.h>
#include <wx/event.h>
#include <wx/uiaction.h>

#include <memory>
#include <vector>

namespace {

// Each test starts with a shown editor, a text of two paragraphs in memory, two codes without
// codings and a watcher on the signals of popup and editor. A test then inserts its passages,
// calls showText and opens the popup through clickLanes. Results are read from three places: the
// popup's rows, the passage held by the editor's handles, and the registry with its undo stack.
class CodeAssignmentPopupTest : public katest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        editor = makeEditor();
        ASSERT_TRUE(show());
        text = makeText(u"T", katest::paragraphs({u"alpha beta gamma delta", u"second line"}));
        first = makeCode(u"First");
        second = makeCode(u"Second");
        // A project without a stack turns into null here, so the assertion below stops the set-up
        // before a test can call undo on it.
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        ASSERT_TRUE(stack);
        popup = editor->getCodeAssignmentPopup();
        ASSERT_TRUE(popup);
        // Set before the connections are made, because both slots of the watcher dereference it.
        watcher.popup = popup;
        connections += popup->connectCodeAssignmentDlgAction(CodeAssignmentDlgAction::CHANGED,
                                                             &Watcher::onChanged, &watcher);
        connections += editor->connectEditorAction(EditorAction::CODING_SELECTED,
                                                   &Watcher::onCodingSelected, &watcher);
    }
    void TearDown() override {
        // Disconnected before the base tears down, so that a signal raised while the windows go
        // can't reach the watcher and its popup pointer.
        connections.clear();
        EditorFixture::TearDown();
    }
    std::shared_ptr<Code> makeCode(const kastr& name) {
        auto code = std::make_shared<Code>(name, project);
        // Both codes get the same blue; a test that has to tell them apart by pixels recolours one
        // of them first.
        code->setColour(CoreColour(20, 120, 200));
        CodeRegistry::insert(code);
        return code;
    }
    // Puts the coding straight into the registry, without a command, so the undo stack stays empty
    // and a later undo concerns just what the test itself did. The second number of a range is a
    // length: Range(6, 4) covers positions 6 to 9.
    std::shared_ptr<Coding> code(const std::shared_ptr<Code>& c, const Range& range) {
        auto coding = std::make_shared<Coding>(text, range, c);
        PassageRegistry::insert(coding, false);
        return coding;
    }
    // Called after the passages are inserted. Update paints at once instead of waiting for the
    // event loop, and the pending events are then worked off, so that the geometry read by
    // bandPoint is settled.
    void showText() {
        fill(editor, text);
        editor->Refresh(false);
        editor->Update();
        katest::processEvents();
    }
    /// A window point in the underline band under the character at the position.
    wxPoint bandPoint(int position) {
        EditorModel& model = editor->getModel();
        // Needs showText to have run and a position within the shown text, since the block found
        // is dereferenced right away.
        Block* block = Block::getBlockOnPos(position, text.get(), model.getStartBlock());
        const CoreRect r = block->getCaretRectOn(position);
        const CorePoint origin = model.getBlockOrigin(block);
        // The caret rectangle is relative to its block, so the block's origin is added and the
        // scroll position taken off. With an origin at y 40, a rectangle at y 0 of height 16 and a
        // scroll position of 10, y becomes 40 + 0 + 16 + 1 - 10 = 47, one pixel past the
        // rectangle's lower edge.
        return {origin.x + r.x + 3, origin.y + r.y + r.height + 1 - model.getScrollPosition()};
    }
    // Calls the editor's entry point directly instead of sending a mouse event. The result is the
    // popup's state afterwards, so false means either that it didn't open or that an open one was
    // closed.
    bool clickLanes(int position) {
        editor->openCodeAssignmentPopupAt(bandPoint(position));
        katest::processEvents();
        return popup->IsShown();
    }
    // Null when the handles sit on no passage, which is how the tests recognise that a click
    // picked nothing.
    std::shared_ptr<Passage> handled() const {
        return editor->getModel().getPassageHandler()->getPassage();
    }

    Editor* editor = nullptr;
    CodeAssignmentDlg* popup = nullptr;
    std::shared_ptr<Text> text;
    std::shared_ptr<Code> first, second;
    std::shared_ptr<CommandStack> stack;
    /// Connected after the editor: sees each CHANGED once the editor has acted on it.
    struct Watcher {
        CodeAssignmentDlg* popup = nullptr;
        int changes = 0;
        // The popup's selection as it stands when the slot runs, not as it was when the signal was
        // raised: if the editor has closed the popup by then, null is recorded.
        std::vector<std::shared_ptr<Passage>> selectionsSeen;
        std::vector<bool> codingSelectedWhileShown;
        SlotResult onChanged(CodeAssignmentDlgActionSlotData) {
            ++changes;
            selectionsSeen.push_back(popup->getSelection());
            return SlotResult::NEXT_SLOT;
        }
        SlotResult onCodingSelected(EditorActionSlotData) {
            codingSelectedWhileShown.push_back(popup->IsShown());
            return SlotResult::NEXT_SLOT;
        }
    } watcher;
    // Declared after the watcher and so destroyed before it, which keeps a connection from
    // outliving the object its slots belong to.
    ScopedConnections connections;
};

TEST_F(CodeAssignmentPopupTest, ASingleCodingOpensWithTheHandlesOnIt) {
    auto coding = code(first, Range(6, 4)); // "beta"
    showText();
    ASSERT_TRUE(clickLanes(7));
    ASSERT_EQ(popup->getRows().getRows().size(), 1u);
    EXPECT_EQ(handled(), coding);
    // Comparing the whole vector also checks the number of signals: exactly one, raised while the
    // popup was still hidden.
    EXPECT_EQ(watcher.codingSelectedWhileShown, (std::vector<bool>{false}))
        << "CODING_SELECTED is raised before the popup shows";
    // Any key in the editor closes it.
    wxKeyEvent key(wxEVT_KEY_DOWN);
    // Shift types nothing and moves no caret, so the closing comes from the key press itself and
    // not from a change in the text.
    key.m_keyCode = WXK_SHIFT;
    editor->onKeyDown(key);
    katest::processEvents();
    EXPECT_FALSE(popup->IsShown());
}

// The ranges cover positions 0 to 9 and 6 to 15, so a click at 7 meets both codings. The handles
// may go to one of them only if the selected codes single it out: none selected leaves two
// candidates, both selected leaves two as well, and the second alone leaves b.
TEST_F(CodeAssignmentPopupTest, StackedCodingsPickOnlyAnUnambiguousOne) {
    auto a = code(first, Range(0, 10));
    auto b = code(second, Range(6, 10));
    showText();
    struct Case {
        const char* name;
        std::vector<std::shared_ptr<Code>> selectedCodes;
        std::shared_ptr<Passage> expected;
    };
    const std::vector<Case> cases = {
        {"no code selected", {}, nullptr},
        {"the second selected", {second}, b},
        {"both selected", {first, second}, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Handles left from the case before would make an expected null fail, or an expected b
        // pass without a pick.
        editor->getModel().resetPassageHandler();
        auto& codes = editor->getModel().getState().selectedCodes;
        codes.clear();
        for (const auto& selected : c.selectedCodes)
            codes.push_back(selected);
        ASSERT_TRUE(clickLanes(7));
        EXPECT_EQ(popup->getRows().getRows().size(), 2u);
        EXPECT_EQ(handled(), c.expected);
        // Closed so that the next case starts from a hidden popup and its click has to open it
        // again.
        popup->close();
    }
}

TEST_F(CodeAssignmentPopupTest, NothingOpensOffTheLanesOrWithSelections) {
    code(first, Range(0, 22));
    showText();
    // The first line has 22 characters, at positions 0 to 21. Position 22 is the caret place
    // behind the last one, which the coding of length 22 doesn't reach.
    const int lineEnd = text->getContentLength() > 0 ? 22 : 0;
    EXPECT_FALSE(clickLanes(lineEnd)) << "the line's last position";
    EXPECT_TRUE(clickLanes(3));
    // bandPoint lies one pixel below the caret rectangle, so 8 pixels higher is 7 above its lower
    // edge and thus in the text line. The popup is open from the click before, which makes this a
    // check of closing and not merely of staying shut.
    editor->openCodeAssignmentPopupAt(wxPoint(bandPoint(3).x, bandPoint(3).y - 8));
    katest::processEvents();
    EXPECT_FALSE(popup->IsShown()) << "a click on the text line closes it";
    // The same click at position 3 opened the popup above, so the selection is the one thing that
    // can keep it shut now.
    editor->getModel().addSelection(text, Range(12, 3));
    EXPECT_FALSE(clickLanes(3)) << "with a selection the popup stays closed";
}

TEST_F(CodeAssignmentPopupTest, ARowClickPicksItsPassage) {
    auto a = code(first, Range(0, 10));
    auto b = code(second, Range(6, 10));
    showText();
    ASSERT_TRUE(clickLanes(7));
    // Opening may raise CHANGED too; from here on just the signals of the row click are counted.
    watcher.changes = 0;
    watcher.selectionsSeen.clear();
    // With two codings under the click and no code selected, opening set no handles, so a handled
    // b can only come from this row. The editor's slot runs first, takes the pick and closes the
    // popup, and that raises the second CHANGED before the watcher has seen the first.
    popup->clickOn(b.get(), CodeAssignmentDlg::ROW_SCOPE);
    katest::processEvents();
    EXPECT_EQ(handled(), b) << "the editor took the pick of the first CHANGED";
    EXPECT_FALSE(popup->IsShown()) << "the editor closes the popup";
    // The pick's CHANGED and, nested in it, the close's: both end with no selection left.
    EXPECT_EQ(watcher.changes, 2);
    EXPECT_EQ(watcher.selectionsSeen, (std::vector<std::shared_ptr<Passage>>{nullptr, nullptr}));
    EXPECT_FALSE(popup->getSelection());
}

TEST_F(CodeAssignmentPopupTest, DeletingACodingKeepsItsTextSelected) {
    auto a = code(first, Range(0, 10));
    code(second, Range(6, 10));
    showText();
    ASSERT_TRUE(clickLanes(7));
    popup->clickOn(a.get(), CodeAssignmentDlg::DELETE_SCOPE);
    katest::processEvents();
    EXPECT_FALSE(popup->IsShown());
    // The test's own shared pointer keeps the object alive, so its address can still be looked up
    // after the registry has dropped it.
    EXPECT_FALSE(PassageRegistry::getPassage(a.get())) << "the coding is gone";
    const auto& selections = editor->getModel().getSelections();
    ASSERT_EQ(selections.size(), 1u);
    EXPECT_EQ(selections.front()->getRange(), Range(0, 10));
    // The deleted range starts at 0 and is 10 long, so its end is 0 + 10 = 10.
    EXPECT_EQ(editor->getCaretLocation()->position, 10) << "the caret at its end";
    // The editor has already fetched the deleted coding to select its text; a second request gets
    // nothing, so the same deletion can't be acted on twice.
    EXPECT_FALSE(popup->getLastDeletedCoding()) << "handed back once";
    stack->undo();
    EXPECT_EQ(PassageRegistry::getCodings(text.get()).size(), 2u) << "one undo restores it";
}

// All three passages cover position 6, the AI comment just 6 and 7, so one click there lists a
// coding, a comment and an AI comment together. Pinning runs first because it leaves the passages
// in place, while the deletions are undone one by one.
TEST_F(CodeAssignmentPopupTest, CommentsDeleteThroughTheCommentChainAndPinTheirCodes) {
    auto comment = std::make_shared<Comment>(text, Range(6, 4));
    PassageRegistry::insert(comment, false);
    auto ai = std::make_shared<AIComment>(text, Range(6, 2));
    PassageRegistry::insert(std::static_pointer_cast<Comment>(ai), false);
    auto coding = code(first, Range(6, 4));
    showText();
    katest::RecordingPins pins;
    // Declared after the recorder it refers to, so it's destroyed first when the test ends.
    ScopedUiHook<PinRequests> installed(pins);
    struct Case {
        std::shared_ptr<Passage> passage;
        std::shared_ptr<Code> pinned;
    };
    // A coding pins its own code. Comments carry none, so the project's memo code stands in for a
    // comment and its AI memo code for an AI comment.
    const std::vector<Case> cases = {
        {coding, first}, {comment, project->getMemoCode()}, {ai, project->getAIMemoCode()}};
    for (const Case& c : cases) {
        ASSERT_TRUE(clickLanes(6));
        ASSERT_EQ(popup->getRows().getRows().size(), 3u) << "a row for each kind";
        popup->clickOn(c.passage.get(), CodeAssignmentDlg::PIN_SCOPE);
        katest::processEvents();
        ASSERT_FALSE(pins.pins.empty());
        EXPECT_EQ(pins.pins.back().code, c.pinned);
        EXPECT_TRUE(pins.pins.back().item.handlesCode());
        EXPECT_TRUE(isNullDocument(pins.pins.back().origin.getDocument().get())) << "no origin";
        EXPECT_TRUE(pins.pins.back().search.empty());
        EXPECT_FALSE(popup->IsShown()) << "pinning closes it";
    }
    // A comment's and an AI comment's deletion are each one undo step of the comment chain
    // (nothing before them was recorded: the passages came in without commands).
    for (const std::shared_ptr<Comment>& deleted :
         {std::shared_ptr<Comment>(comment), std::static_pointer_cast<Comment>(ai)}) {
        SCOPED_TRACE(deleted == comment ? "comment" : "AI comment");
        // Holds on the second turn as well, because the first turn ends with its only step undone.
        ASSERT_FALSE(stack->canUndo());
        // The text of a deletion stays selected; the popup opens only without selections.
        editor->getModel().clearSelections();
        ASSERT_TRUE(clickLanes(6));
        popup->clickOn(deleted.get(), CodeAssignmentDlg::DELETE_SCOPE);
        // Checked without processing events: the popup has to be hidden by the time clickOn
        // returns.
        EXPECT_FALSE(popup->IsShown());
        EXPECT_FALSE(PassageRegistry::getPassage(deleted.get()));
        // The AI comment counts among the comments, so one of two is left whichever was deleted.
        EXPECT_EQ(PassageRegistry::getComments(text.get()).size(), 1u);
        ASSERT_TRUE(stack->canUndo());
        stack->undo();
        EXPECT_FALSE(stack->canUndo()) << "one undo step";
        EXPECT_EQ(PassageRegistry::getComments(text.get()).size(), 2u) << "undo restores it";
    }
}

TEST_F(CodeAssignmentPopupTest, TheHoveredRowsPassageIsHighlightedInTheText) {
    // Red, far from the first code's blue, so the pixel counts below respond to the second coding
    // alone.
    second->setColour(CoreColour(220, 40, 40));
    auto a = code(first, Range(0, 10));
    auto b = code(second, Range(6, 16));
    showText();
    ASSERT_TRUE(clickLanes(7));
    ASSERT_FALSE(handled()) << "two codings, no code selected: no handles";
    // Inside the line of "gamma delta", which only the second coding covers.
    EditorModel& model = editor->getModel();
    Block* block = Block::getBlockOnPos(12, text.get(), model.getStartBlock());
    ASSERT_TRUE(block);
    const CorePoint origin = model.getBlockOrigin(block);
    const CoreRect from = block->getCaretRectOn(12);
    const CoreRect to = block->getCaretRectOn(21);
    // The area is the caret span from position 12 to 21, drawn in by one pixel left and right and
    // by two at top and bottom. That keeps the edges and the underlines beneath the line out of
    // the count.
    const wxRect area(origin.x + from.x + 1, origin.y + from.y + 2 - model.getScrollPosition(),
                      to.x - from.x - 2, from.height - 4);
    const wxColour red(220, 40, 40);
    EXPECT_EQ(katest::countNear(katest::drawToImage(editor), area, red, 20), 0)
        << "no highlight before the hover";
    popup->hoverOn(b.get());
    // More than a third of the pixels must be near red; an area of 90 by 12 needs over 360 of its
    // 1080. The letters cover part of the highlight, so a full count can't be expected.
    EXPECT_GT(katest::countNear(katest::drawToImage(editor), area, red, 20),
              area.width * area.height / 3)
        << "the hovered row's coding in its code's colour";
    popup->close();
    katest::processEvents();
    EXPECT_EQ(katest::countNear(katest::drawToImage(editor), area, red, 20), 0)
        << "closing drops the highlight";
}

TEST_F(CodeAssignmentPopupTest, DeletingTheHandledPassageElsewhereClosesThePopup) {
    auto coding = code(first, Range(6, 4));
    showText();
    ASSERT_TRUE(clickLanes(7));
    ASSERT_EQ(handled(), coding);
    // Runs as a command from outside the popup, so the popup has to learn of it through the loss
    // of the handled passage and not through a click of its own.
    Command::execute(PassageCommand::createDeletePassageCommand(coding));
    katest::processEvents();
    EXPECT_FALSE(popup->IsShown());
    EXPECT_FALSE(handled());
    stack->undo();
    EXPECT_EQ(PassageRegistry::getCodings(text.get()).size(), 1u);
}

TEST_F(CodeAssignmentPopupTest, APassageDeletedElsewhereLeavesAnInertRow) {
    auto a = code(first, Range(0, 10));
    auto b = code(second, Range(6, 10));
    showText();
    ASSERT_TRUE(clickLanes(7));
    // Removed from the registry behind the popup's back. The row remains, and the pointer held by
    // the test still identifies it.
    PassageRegistry::remove(a);
    popup->hoverOn(a.get());
    EXPECT_FALSE(popup->getMouseOverSelection()) << "no hover on the inert row";
    popup->clickOn(a.get(), CodeAssignmentDlg::ROW_SCOPE);
    EXPECT_FALSE(popup->getSelection()) << "no pick";
    popup->clickOn(a.get(), CodeAssignmentDlg::DELETE_SCOPE);
    EXPECT_TRUE(popup->IsShown()) << "nothing to delete: it stays open";
    // The other row still answers, so the dead one hasn't blocked the popup as a whole.
    popup->hoverOn(b.get());
    EXPECT_EQ(popup->getMouseOverSelection(), b);
}

// The three points, in screen coordinates, stand for where the pointer is when it leaves. A leave
// reported higher up inside the window keeps the row, while one in the bottom band or outside
// drops it.
TEST_F(CodeAssignmentPopupTest, LeavingByTheBottomBandForgetsTheHoveredRow) {
    auto a = code(first, Range(0, 10));
    code(second, Range(6, 10));
    showText();
    ASSERT_TRUE(clickLanes(7));
    const wxRect area = popup->GetScreenRect();
    struct Case {
        const char* name;
        wxPoint point;
        bool forgets;
    };
    const std::vector<Case> cases = {
        {"higher up inside", wxPoint(area.x + 5, area.y + 2), false},
        {"inside the bottom 20 pixels", wxPoint(area.x + 5, area.GetBottom() - 5), true},
        {"outside", wxPoint(area.GetRight() + 10, area.y + 2), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Hovered anew in each case, because a forgetting case leaves no row behind for the next
        // one.
        popup->hoverOn(a.get());
        ASSERT_EQ(popup->getMouseOverSelection(), a);
        popup->leaveAt(c.point);
        EXPECT_EQ(popup->getMouseOverSelection() == nullptr, c.forgets);
    }
}

TEST_F(CodeAssignmentPopupTest, OnlyCodingsAndCommentsGetRowsAndAnEmptyListOpensEmpty) {
    auto coding = code(first, Range(0, 4));
    // Of the three entries, the plain range and the null are dropped and the coding alone becomes
    // a row. The popup is filled and opened directly here, so no text has to be shown or clicked.
    popup->setPassages({std::make_shared<DocRange>(text, Range(0, 3)), coding, nullptr});
    popup->open();
    katest::processEvents();
    EXPECT_EQ(popup->getRows().getRows().size(), 1u);
    EXPECT_TRUE(popup->findRow(coding.get()));
    popup->close();
    popup->setPassages({});
    popup->open();
    katest::processEvents();
    EXPECT_TRUE(popup->IsShown()) << "an empty list opens an empty popup";
    EXPECT_TRUE(popup->getRows().getRows().empty());
    popup->close();
}

TEST_F(CodeAssignmentPopupTest, AScreenshotWithThreeRowsAndTheToolBar) {
    auto comment = std::make_shared<Comment>(text, Range(6, 4));
    PassageRegistry::insert(comment, false);
    // The ranges cover 6 to 9, 6 to 13 and 0 to 11, so a click at position 7 finds all three.
    auto coding = code(first, Range(6, 8));
    code(second, Range(0, 12));
    showText();
    ASSERT_TRUE(clickLanes(7));
    ASSERT_EQ(popup->getRows().getRows().size(), 3u);
    {
        // The real pointer onto the third row.
        const Painted* hovered = popup->findRow(coding.get());
        ASSERT_TRUE(hovered);
        const auto row = popup->getCanvas()->getSizer()->findSizerItem(hovered);
        ASSERT_TRUE(row);
        const LayoutResult& layout = row->getLayoutResult();
        // Aims 40 pixels into the row at half its height: a row at y 48 that is 24 high gives 48 +
        // 12 = 60. The layout is in canvas coordinates, while the simulator needs screen ones.
        const wxPoint target = popup->getCanvas()->ClientToScreen(
            layout.getPosition() + wxPoint(40, layout.getOuterBoundaries().height / 2));
        wxUIActionSimulator sim;
        sim.MouseMove(target);
        // The pointer's move arrives as a native event some time later, so the hover is waited
        // for.
        ASSERT_TRUE(katest::waitFor([&] { return popup->getMouseOverSelection() == coding; }));
    }
    EXPECT_TRUE(popup->getToolBar()->isEnabled()) << "the tool bar sits on the hovered row";
    {
        // On the hovered row, the third, at its right end.
        const Painted* hovered = popup->findRow(coding.get());
        ASSERT_TRUE(hovered);
        const auto row = popup->getCanvas()->getSizer()->findSizerItem(hovered);
        ASSERT_TRUE(row);
        const LayoutResult& layout = row->getLayoutResult();
        const Styles* bar = popup->getToolBar()->getStyles();
        // The bar's top must lie strictly between the row's upper and lower edge, and its left
        // edge in the right half, so the check doesn't depend on exact pixel places.
        EXPECT_GT(bar->getAbsoluteTop(), layout.getPosition().y);
        EXPECT_LT(bar->getAbsoluteTop(),
                  layout.getPosition().y + layout.getOuterBoundaries().height);
        EXPECT_GT(bar->getAbsoluteLeft(), layout.getOuterBoundaries().width / 2);
    }
    katest::processEvents();
    katest::screenImage(popup->GetScreenRect())
        .SaveFile((katest::artifactDir() / "code-assignment-popup.png").string(),
                  wxBITMAP_TYPE_PNG);
}

} // namespace
