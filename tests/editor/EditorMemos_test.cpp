// Memos created from a real editor window: the selection option panel's memo button and the
// memo key on a selection.
#include "EditorFixture.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "common/gui_test_app.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/PassageHandles.h"
#include "editorcore/VisibleComments.h"
#include "input/HotkeyManager.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <algorithm>
#include <cstdlib>
#include <utility>

namespace {

// Puts the editor and a second, plain window in one frame. Each test starts with the focus asked
// for on the plain window, so a test can prove that creating a memo moves the focus. Input events
// are built in code and handed straight to the editor's handlers.
class EditorMemoWindowTest : public katest::EditorFixture {
protected:
    static void SetUpTestSuite() {
        // Runs once for the suite, before the first SetUp, so HotkeyManager is initialised before
        // any editor of these tests exists.
        HotkeyManager::getInstance()->init(wxString(std::getenv("HOME")) + "/");
    }
    void SetUp() override {
        // The base goes first: the frame and the active project that the lines below use are made
        // there.
        EditorFixture::SetUp();
        other = new wxWindow(frame, wxID_ANY);
        frame->GetSizer()->Add(other, 0, wxEXPAND);
        editor = makeEditor(0x434 | EDITOR_STYLE_ALLOW_MEMOS);
        // A fatal failure inside SetUp makes GoogleTest skip the test body but still run TearDown,
        // so no body runs with a null text.
        ASSERT_TRUE(show());
        // The ranges in the tests count from this content: "one two" covers 0 to 6, the separator
        // is 7 and "three four" covers 8 to 17. Range(4, 3) is therefore "two".
        text = makeText(u"Interview", katest::paragraphs({u"one two", u"three four"}));
        fill(editor, text);
        // Comes last, after the steps that show and fill the editor, so the focus starts
        // elsewhere.
        other->SetFocus();
    }
    void select(const Range& range) {
        EditorModel& model = editor->getModel();
        model.addSelection(text, range);
        // The handles get the selection object held by the model, not a new one with the same
        // range. The tests call this with no earlier selection, so back() is the one just added.
        model.getPassageHandler()->setPassage(model.getSelections().back());
    }
    /// A comment on "two" with the memo "note", shown unfolded in a transcript editor.
    std::pair<std::shared_ptr<Comment>, std::shared_ptr<Memo>> showCommentWithMemo() {
        auto comment = PassageRegistry::create(text, Range(4, 3));
        PassageRegistry::insert(comment);
        // The list {0} holds the paragraph starts: "note" is a single paragraph that begins at 0.
        auto memo = DocumentRegistry::createMemo(comment, u"note", {0});
        DocumentRegistry::insert(memo, -1, project, false);
        comment->addMemo(memo);
        // Replaces the whole style given in SetUp, which is why EDITOR_STYLE_ALLOW_MEMOS is named
        // again. It comes before fill, so the layout is made under the new style.
        editor->setEditorStyle(0x424 | EDITOR_STYLE_ALLOW_MEMOS);
        fill(editor, text);
        // Unfolding follows fill, because it works on the data the editor shows, and the second
        // renderAll lays out the memo's blocks.
        editor->getModel().showAllComments();
        editor->renderAll(false, kastr());
        return {comment, memo};
    }
    // Checks the state that the button and the key must both reach: one comment on the text, one
    // memo on it, the caret inside this memo and no selection left. The fatal checks on the sizes
    // guard the calls of front(), and on failure they leave only this helper, not the test that
    // called it.
    void expectMemoCreated() {
        const auto comments = PassageRegistry::getComments(text.get());
        ASSERT_EQ(comments.size(), 1U);
        const auto memos = comments.front()->getMemos();
        ASSERT_EQ(memos.size(), 1U);
        EXPECT_EQ(editor->getModel().getCaretPosition().getDocument(), memos.front());
        EXPECT_FALSE(editor->hasSelections());
        // Polls, since a focus change can become visible only after further events have run.
        EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }))
            << "the focus goes to the editor";
    }

    wxWindow* other = nullptr;
    Editor* editor = nullptr;
    std::shared_ptr<Text> text;
};

TEST_F(EditorMemoWindowTest, TheMemoButtonCreatesACommentWithAMemo) {
    select(Range(4, 3));
    // The event carries the button's id and goes directly to the editor's event handler, so the
    // button itself and its place on the screen play no part in this test.
    wxCommandEvent press(wxEVT_BUTTON, SelectionOptionPanel::ID_MEMO);
    press.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(press);
    expectMemoCreated();
    EXPECT_FALSE(editor->getSelectionOptionPanel()->IsShown());
}

TEST_F(EditorMemoWindowTest, TheMemoKeyOnASelectionCreatesACommentWithAMemo) {
    // Range(8, 5) is "three", the first word after the separator at 7, so the comment starts
    // exactly at a paragraph start.
    select(Range(8, 5));
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = 'M';
    down.SetControlDown(true);
    down.SetEventObject(editor);
    // Called directly because the focus is on the other window at this point; a key sent through
    // the window system would arrive there.
    editor->onKeyDown(down);
    expectMemoCreated();
}

TEST_F(EditorMemoWindowTest, AClickOnACommentMarkerTogglesItsMemos) {
    auto comment = PassageRegistry::create(text, Range(4, 3));
    PassageRegistry::insert(comment);
    auto memo = DocumentRegistry::createMemo(comment, u"note", {0});
    comment->addMemo(memo);
    // The comment was added after the text had been laid out, so the markers are flagged as
    // outdated and a paint is forced to have them collected again.
    editor->getModel().setCommentsDirty(true);
    editor->Refresh();
    editor->Update();
    const VisibleComments& markers = editor->getModel().getVisibleComments();
    // The reference to the model's markers stays valid over repaints, so the wait sees the list as
    // each paint leaves it.
    ASSERT_TRUE(katest::waitFor([&] { return markers.isCommentMarkerSet(comment); }));
    // A copy on purpose: the rectangle is used again after later paints have changed the model's
    // own list.
    const CommentMarker marker = markers.getMarkers().front();
    EXPECT_FALSE(marker.allExpanded);
    // The right edge of the marker meets the left edge of the scroll bar. With a client width of
    // 800 and a bar 15 wide, the marker must end at 785.
    EXPECT_EQ(marker.markerRect.x + marker.markerRect.width,
              editor->GetClientSize().x - editor->getScrollBar()->GetSize().x)
        << "just left of the scroll bar";
    // Sends only a release, without a press before it: the toggle belongs to the button going up.
    const auto release = [&](int x, int y) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(wxPoint(x, y));
        editor->onClickUp(up);
    };
    // The right part of the square, beside the painted icon, still toggles.
    const CoreRect& square = marker.markerRect;
    release(square.x + square.width - 2, square.y + 2);
    EXPECT_TRUE(VisibleComments::isMemoVisible(comment.get(), editor->getModel().getStartBlock()));
    editor->Update();
    // The list can be empty for a moment while it is built again, so it is tested before front()
    // is read.
    ASSERT_TRUE(katest::waitFor([&] {
        return !markers.getMarkers().empty() && markers.getMarkers().front().allExpanded;
    })) << "the filled marker once the memos unfold";
    // Two pixels inside the left edge this time, after two inside the right edge above: the whole
    // square reacts, and a second release folds the memos again.
    release(square.x + 2, square.y + 2);
    EXPECT_FALSE(VisibleComments::isMemoVisible(comment.get(), editor->getModel().getStartBlock()));
}

TEST_F(EditorMemoWindowTest, HoveringACommentMarkerEmphasisesItsCommentAndTellsTheClick) {
    auto comment = PassageRegistry::create(text, Range(4, 3));
    PassageRegistry::insert(comment);
    comment->addMemo(DocumentRegistry::createMemo(comment, u"note", {0}));
    EditorModel& model = editor->getModel();
    model.setCommentsDirty(true);
    editor->Refresh();
    editor->Update();
    const VisibleComments& markers = model.getVisibleComments();
    ASSERT_TRUE(katest::waitFor([&] { return markers.isCommentMarkerSet(comment); }));
    const CoreRect square = markers.getMarkers().front().markerRect;
    const auto move = [&](int x, int y) {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(wxPoint(x, y));
        editor->onMouseMove(event);
    };
    // The inside of the comment's characters ("two").
    Block* block = Block::getBlockOnPos(4, text.get(), model.getStartBlock());
    ASSERT_TRUE(block);
    // The caret places at 4 and 7 enclose "two". Their rectangles are relative to the block, so
    // the block's origin is added and the scroll position taken off to get window coordinates.
    const CorePoint origin = model.getBlockOrigin(block);
    const CoreRect from = block->getCaretRectOn(4);
    const CoreRect to = block->getCaretRectOn(7);
    // Trimmed by one pixel at the sides and two above and below, so neighbouring characters and
    // the edges of the line don't count.
    const wxRect two(origin.x + from.x + 1, origin.y + from.y + 2 - model.getScrollPosition(),
                     to.x - from.x - 2, from.height - 4);
    const wxColour emphasis(199, 199, 193);
    // The two limits lie apart because the letters cover part of the background. For a box of 30
    // by 12, or 360 pixels, fewer than 90 may have the emphasis colour before the hover and more
    // than 120 must have it during the hover.
    EXPECT_LT(katest::countNear(katest::drawToImage(editor), two, emphasis, 6),
              two.width * two.height / 4)
        << "a plain comment before the hover";

    move(square.x + 2, square.y + 2);
    ASSERT_EQ(editor->getHoveredMarkerComments().size(), 1U);
    // The editor holds the hovered comments weakly, so the entry has to be locked before it can be
    // compared.
    EXPECT_EQ(editor->getHoveredMarkerComments().front().lock(), comment);
    EXPECT_EQ(editor->getHoverToolTip(), uiText("EXPAND")) << "its memos are folded";
    EXPECT_FALSE(editor->isTextCursorShown()) << "the arrow over a marker";
    EXPECT_GT(katest::countNear(katest::drawToImage(editor), two, emphasis, 6),
              two.width * two.height / 3)
        << "the marker's comment emphasised";

    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(wxPoint(square.x + 2, square.y + 2));
    // Unfolds the memos while the pointer rests on the marker, the case in which the tip has to
    // change although the marker stays the same.
    editor->onClickUp(up);
    ASSERT_TRUE(VisibleComments::isMemoVisible(comment.get(), model.getStartBlock()));
    editor->Update();
    ASSERT_TRUE(katest::waitFor([&] { return markers.isCommentMarkerSet(comment); }));
    // One pixel beside the earlier spot and still on the marker. The tip is looked up after this
    // new move, now with the memos shown.
    move(square.x + 3, square.y + 2);
    EXPECT_EQ(editor->getHoverToolTip(), uiText("COLLAPSE")) << "its memos are shown";

    // Off the marker: no tip, nothing emphasised.
    move(40, square.y + 2);
    EXPECT_TRUE(editor->getHoveredMarkerComments().empty());
    EXPECT_TRUE(editor->getHoverToolTip().empty());
}

TEST_F(EditorMemoWindowTest, ACodesMemoShowsAColourBarInTheCodesColour) {
    auto code = std::make_shared<Code>(u"C", project);
    code->setColour(CoreColour(20, 150, 60));
    CodeRegistry::insert(code);
    const kastr note = u"A memo of a code";
    // The paragraph starts are computed from the very string that becomes the content, so the two
    // can't disagree.
    auto memo = DocumentRegistry::createMemo(code, note, Document::computeParaStarts(note));
    code->addMemo(memo);
    // A transcript editor (no memo-content style) paints memo surfaces.
    editor->setEditorStyle(0x424 | EDITOR_STYLE_ALLOW_MEMOS);
    fill(editor, memo);
    EditorModel& model = editor->getModel();
    Block* block = model.getStartBlock();
    // The memo itself is the editor's content here, so the first block already belongs to it. The
    // null test keeps isMemoDocumentBlock from being asked about no block.
    ASSERT_TRUE(block && isMemoDocumentBlock(block));
    const CoreRect surface = model.getMemoBackgroundRect(block, model.getBlockTop(block));
    // Makes sure that the row sampled below, at half the height, lies well away from the upper and
    // lower edges.
    ASSERT_GT(surface.height, 8);
    const wxImage image = katest::drawToImage(editor);
    const int y = surface.y + surface.height / 2;
    const wxColour bar(20, 150, 60);
    const wxColour memoBg(255, 255, 206);
    // 4 pixels wide at scale 1, then the surface.
    for (int x = surface.x; x < surface.x + 4; ++x)
        EXPECT_EQ(katest::pixelOf(image, x, y), bar) << x;
    // The bar takes the columns surface.x to surface.x + 3, so this is the first column of the
    // plain surface. The next check samples it near the right end.
    EXPECT_EQ(katest::pixelOf(image, surface.x + 4, y), memoBg);
    EXPECT_EQ(katest::pixelOf(image, surface.x + surface.width - 2, y), memoBg);
    katest::saveScreenshot(frame, "editor-code-memo");
}

TEST_F(EditorMemoWindowTest, TheDeleteIconShowsOverItsMemoAndDeletesOnAReleaseInside) {
    // The texts are registered before the language is chosen, and both before the tips are
    // compared.
    registerUiTextTables();
    Inits::setLanguage();
    const auto [comment, memo] = showCommentWithMemo();
    EditorModel& model = editor->getModel();
    editor->Refresh();
    editor->Update();
    const int bar = editor->getScrollBar()->GetSize().x;
    const auto& targets = model.getVisibleMemoDeleteTargets(24, bar);
    ASSERT_EQ(targets.size(), 1U);
    // Copied because targets refers to a list of the model that later moves and paints may fill
    // again, while the rectangles are needed to the end of the test.
    const EditorModel::MemoDeleteTarget target = targets.front();
    EXPECT_EQ(target.targetMemo.lock(), memo);
    const auto move = [&](const wxPoint& at) {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(at);
        editor->onMouseMove(event);
    };
    const CoreRect& square = target.hitSquare;
    const CoreRect& icon = target.iconRect;
    const wxPoint onSquare(square.x + square.width / 2, square.y + square.height / 2);
    const wxPoint onMemo(target.hoverArea.x + 30, target.hoverArea.y + target.hoverArea.height / 2);
    // Proves that the two points differ in kind. If onMemo also lay in the square, the checks for
    // shown and for hovered would test the same state.
    ASSERT_FALSE(square.contains({onMemo.x, onMemo.y}));

    // Over the memo: the icon shows, not yet hovered; over its square: hovered, with its tip.
    move(onMemo);
    EXPECT_EQ(editor->getHoveredDeleteTarget(), memo);
    EXPECT_FALSE(editor->isDeleteIconHovered());
    EXPECT_TRUE(editor->getHoverToolTip().empty());
    // Adds up how far the pixels in the icon's rectangle are from white: a white pixel adds 0 and
    // a black one 765, which is 3 times 255. A larger sum means a more opaque icon. The pointer is
    // overridden for this one paint and the override taken back at once.
    const auto darkness = [&](const wxPoint& pointer) {
        editor->overridePointer(pointer);
        const wxImage image = katest::drawToImage(editor);
        editor->overridePointer(std::nullopt);
        long sum = 0;
        for (int y = icon.y; y < icon.y + icon.height; ++y)
            for (int x = icon.x; x < icon.x + icon.width; ++x)
                sum += 765 - (image.GetRed(x, y) + image.GetGreen(x, y) + image.GetBlue(x, y));
        return sum;
    };
    const long shown = darkness(onMemo);
    EXPECT_GT(shown, 0) << "the icon is painted over the memo";
    // The hover state comes from the move, while darkness only sets the pointer for the paint.
    // Both therefore get the same point, the move first.
    move(onSquare);
    EXPECT_TRUE(editor->isDeleteIconHovered());
    EXPECT_EQ(editor->getHoverToolTip(), uiText("DELETE_MEMO"));
    EXPECT_GT(darkness(onSquare), shown) << "more opaque over its square";
    editor->overridePointer(onSquare);
    katest::saveScreenshot(frame, "editor-memo-delete-icon-hovered");
    editor->overridePointer(std::nullopt);

    // A press inside the square starts nothing; a release outside it deletes nothing.
    const auto caretBefore = model.getCaretPosition();
    wxMouseEvent down(wxEVT_LEFT_DOWN);
    down.SetPosition(onSquare);
    editor->onClickDown(down);
    EXPECT_EQ(model.getCaretPosition().getStart(), caretBefore.getStart());
    EXPECT_FALSE(editor->isClickPending()) << "the press starts no selection";
    wxMouseEvent up(wxEVT_LEFT_UP);
    // The same event object is used for both releases and only its position changes: first on the
    // memo but outside the square, then inside.
    up.SetPosition(onMemo);
    editor->onClickUp(up);
    EXPECT_TRUE(PassageRegistry::getPassage(comment.get())) << "a release outside deletes nothing";
    // A release inside deletes the only memo and its comment, one undo step.
    up.SetPosition(onSquare);
    editor->onClickUp(up);
    EXPECT_FALSE(PassageRegistry::getPassage(comment.get()));
    EXPECT_FALSE(editor->getHoveredDeleteTarget());
    auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
    ASSERT_TRUE(stack && stack->canUndo());
    // The comment and the memo were put straight into the registries, which recorded no command.
    // After one undo the stack must be empty again, or the deletion took more than one step.
    stack->undo();
    EXPECT_FALSE(stack->canUndo()) << "one undo step";
    EXPECT_EQ(PassageRegistry::getComments(text.get()).size(), 1U);
}

TEST_F(EditorMemoWindowTest, InTheLocalModeOnlyMemosCreatedHereOfferTheDeleteIcon) {
    const auto bar = [&] { return editor->getScrollBar()->GetSize().x; };
    const auto release = [&](const CoreRect& square) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(wxPoint(square.x + square.width / 2, square.y + square.height / 2));
        editor->onClickUp(up);
    };
    EditorModel& model = editor->getModel();
    // A memo made elsewhere, shown as the content of a local-memo transcript editor.
    auto elsewhere = PassageRegistry::create(text, Range(0, 3));
    // This comment lies on "one" at 0 to 3 and the later one on "two" at 4 to 7, so they don't
    // overlap and each can be checked alone.
    PassageRegistry::insert(elsewhere);
    auto foreign = DocumentRegistry::createMemo(elsewhere, u"made elsewhere", {0});
    DocumentRegistry::insert(foreign, -1, project, false);
    elsewhere->addMemo(foreign);
    editor->setEditorStyle(0x424 | EDITOR_STYLE_ALLOW_MEMOS | EDITOR_STYLE_LOCAL_MEMOS);
    fill(editor, foreign);
    ASSERT_TRUE(isMemoDocumentBlock(model.getStartBlock()));
    // Flags the targets as outdated, so the query below answers for the style and content just set
    // and not from an earlier result.
    model.setMemoTargetsDirty(true);
    EXPECT_TRUE(model.getVisibleMemoDeleteTargets(24, bar()).empty())
        << "a memo not created in this editor";

    // A memo created here gets its icon, and the icon deletes it with its comment.
    fill(editor, text);
    select(Range(4, 3));
    // Returns the memo, not the comment: the value is compared with a target's memo below, and the
    // comment is reached through the memo's owner.
    const auto local = model.createComment();
    ASSERT_TRUE(local);
    editor->Refresh();
    editor->Update();
    model.setMemoTargetsDirty(true);
    const auto targets = model.getVisibleMemoDeleteTargets(24, bar());
    ASSERT_EQ(targets.size(), 1U);
    EXPECT_EQ(targets.front().targetMemo.lock(), local);
    // A memo's owner can also be a code, so it is held by a more general type and has to be cast
    // before it can be used as a comment.
    const auto comment = std::dynamic_pointer_cast<Comment>(local->getOwner().lock());
    ASSERT_TRUE(comment);
    release(targets.front().hitSquare);
    EXPECT_FALSE(PassageRegistry::getPassage(comment.get()));
    // The deletion must touch just the comment whose memo was clicked, so the foreign comment
    // keeps its registration and its memo.
    EXPECT_TRUE(PassageRegistry::getPassage(elsewhere.get())) << "the other comment stays";
    EXPECT_EQ(elsewhere->getMemos().size(), 1U);
}

TEST_F(EditorMemoWindowTest, AMemoWhoseOwnerIsGoneIsNotOfferedAndLosesNothing) {
    const auto bar = [&] { return editor->getScrollBar()->GetSize().x; };
    const auto at = [](const CoreRect& r) {
        return wxPoint(r.x + r.width / 2, r.y + r.height / 2);
    };
    // A comment held only here: once released, its memo has no owner.
    auto comment = std::make_shared<Comment>(text, Range(4, 3));
    const kastr note = u"an orphaned note";
    auto memo = DocumentRegistry::createMemo(comment, note, Document::computeParaStarts(note));
    DocumentRegistry::insert(memo, -1, project, false);
    comment->addMemo(memo);
    editor->setEditorStyle(0x424 | EDITOR_STYLE_ALLOW_MEMOS);
    fill(editor, memo);
    EditorModel& model = editor->getModel();
    model.setMemoTargetsDirty(true);
    const auto targets = model.getVisibleMemoDeleteTargets(24, bar());
    ASSERT_EQ(targets.size(), 1U) << "offered while its comment lives";
    // The copy outlives the comment: its square is needed for the release after the owner has
    // gone.
    const EditorModel::MemoDeleteTarget target = targets.front();
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(at(target.hitSquare));
    editor->onMouseMove(move);
    ASSERT_TRUE(editor->isDeleteIconHovered());

    // The owner dies under the shown icon: the release deletes nothing and nothing breaks.
    comment.reset();
    // The step everything below depends on. It also shows that neither the editor nor the model
    // holds the comment strongly, since otherwise it would still be alive.
    ASSERT_TRUE(memo->getOwner().expired());
    wxMouseEvent up(wxEVT_LEFT_UP);
    up.SetPosition(at(target.hitSquare));
    editor->onClickUp(up);
    EXPECT_EQ(memo->getContent(), note) << "the memo is kept";
    EXPECT_TRUE(DocumentRegistry::getDocument(memo.get()));

    // Laid out again, the orphan gets no icon, its default surface and no indent.
    editor->renderAll(false, kastr());
    // The same move as before, on the same spot. Only the missing owner can make the result
    // differ.
    editor->onMouseMove(move);
    EXPECT_FALSE(editor->getHoveredDeleteTarget());
    EXPECT_FALSE(editor->isDeleteIconHovered());
    EXPECT_TRUE(editor->getHoverToolTip().empty());
    // Fetched after renderAll, because blocks from an earlier layout may no longer exist.
    Block* block = model.getStartBlock();
    ASSERT_TRUE(block && isMemoDocumentBlock(block));
    EXPECT_FALSE(model.shouldIndentMemoBlock(block));
    const CoreRect surface = model.getMemoBackgroundRect(block, model.getBlockTop(block));
    // A surface that starts left of the text margin has no indent, which agrees with
    // shouldIndentMemoBlock above.
    EXPECT_LT(surface.x, model.getMargins().left) << "not indented";
    const wxImage image = katest::drawToImage(editor);
    EXPECT_EQ(katest::pixelOf(image, surface.x + surface.width - 3, surface.y + surface.height / 2),
              wxColour(255, 255, 206));
    EXPECT_EQ(memo->getContent(), note);
}

TEST_F(EditorMemoWindowTest, HoveringAMarkerRepaintsItsMemosAndTheSameCommentsRepaintNothing) {
    const auto [comment, memo] = showCommentWithMemo();
    EditorModel& model = editor->getModel();
    // Every paint's damaged area, as the window system hands it over.
    int paints = 0;
    wxRect damaged;
    // Handlers added with Bind run before the class's own. Skip passes the event on; without it
    // the editor would not paint at all. The update region is read here because it is only valid
    // during a paint event.
    editor->Bind(wxEVT_PAINT, [&](wxPaintEvent& event) {
        ++paints;
        damaged = editor->GetUpdateRegion().GetBox();
        event.Skip();
    });
    editor->Refresh();
    ASSERT_TRUE(katest::waitFor([&] { return paints > 0; }));
    // Drains what the first paint left behind, so old damage can't be taken for the damage of a
    // move.
    katest::processEvents();
    const VisibleComments& markers = model.getVisibleComments();
    ASSERT_TRUE(markers.isCommentMarkerSet(comment));
    const CoreRect square = markers.getMarkers().front().markerRect;
    Block* block = Block::findFirstBlockForDoc(model.getStartBlock(), memo.get());
    ASSERT_TRUE(block);
    const CoreRect surface = model.getMemoBackgroundRect(block, model.getBlockTop(block));
    // Three quarters to the right and at half the height, away from the short text "note", so the
    // pixel shows the bare surface.
    const wxPoint inSurface(surface.x + surface.width * 3 / 4, surface.y + surface.height / 2);
    const wxColour plain(255, 255, 206);
    const wxColour hovered(255, 255, 165);
    EXPECT_EQ(katest::pixelOf(katest::drawToImage(editor), inSurface), plain);

    const auto move = [&](int x, int y) {
        wxMouseEvent event(wxEVT_MOTION);
        event.SetPosition(wxPoint(x, y));
        editor->onMouseMove(event);
    };
    // A small known damage after each move: a move that repaints widens the painted area.
    const wxRect probe(0, 0, 2, 2);
    // Areas refreshed before a paint are merged into one update box. A move that refreshes nothing
    // leaves exactly the probe, (0, 0, 2, 2), while one that refreshes the memo makes the box
    // reach it. Without the probe, a move that repaints nothing would give no paint to wait for.
    const auto damageAfter = [&](int x, int y) {
        move(x, y);
        const int before = paints;
        editor->RefreshRect(probe, false);
        EXPECT_TRUE(katest::waitFor([&] { return paints > before; }));
        katest::processEvents();
        return damaged;
    };
    EXPECT_TRUE(damageAfter(square.x + 2, square.y + 2).Contains(wxPoint(inSurface)))
        << "the hover repaints the memo";
    EXPECT_EQ(katest::pixelOf(katest::drawToImage(editor), inSurface), hovered);
    // Another point on the same marker. The set of hovered comments doesn't change, so the box
    // must equal the probe.
    EXPECT_EQ(damageAfter(square.x + 5, square.y + 6), probe)
        << "the same comments repaint nothing";
    EXPECT_TRUE(damageAfter(40, square.y + 2).Contains(wxPoint(inSurface)))
        << "leaving the marker repaints";
    EXPECT_EQ(katest::pixelOf(katest::drawToImage(editor), inSurface), plain);
}

TEST_F(EditorMemoWindowTest, ScreenshotOfTheMemoSurfacesTogether) {
    registerUiTextTables();
    Inits::setLanguage();
    // The paragraphs start at 0, 8 and 19, so the three comments lie on "two", "three" and "five".
    const auto transcript =
        makeText(u"Screens", katest::paragraphs({u"one two", u"three four", u"five six"}));
    const auto withMemo = [&](std::shared_ptr<Comment> comment, const kastr& note) {
        PassageRegistry::insert(comment);
        auto memo = DocumentRegistry::createMemo(comment, note, Document::computeParaStarts(note));
        DocumentRegistry::insert(memo, -1, project, false);
        comment->addMemo(memo);
        return comment;
    };
    const auto shown =
        withMemo(PassageRegistry::create(transcript, Range(4, 3)), u"A comment memo");
    const auto folded = withMemo(PassageRegistry::create(transcript, Range(8, 5)), u"folded");
    std::shared_ptr<Comment> ai = std::make_shared<AIComment>(transcript, Range(19, 4));
    auto impulse = DocumentRegistry::createImpuls(ai, u"An AI impulse", {0});
    DocumentRegistry::insert(impulse, -1, project, false);
    ai->addMemo(impulse);
    PassageRegistry::insert(ai);
    auto code = std::make_shared<Code>(u"C", project);
    code->setColour(CoreColour(20, 150, 60));
    CodeRegistry::insert(code);
    const kastr note = u"A memo of a code";
    auto codeMemo = DocumentRegistry::createMemo(code, note, Document::computeParaStarts(note));
    DocumentRegistry::insert(codeMemo, -1, project, false);
    code->addMemo(codeMemo);

    editor->setEditorStyle(0x424 | EDITOR_STYLE_ALLOW_MEMOS);
    // Two documents in one editor: the transcript first and the code's memo after it, each given
    // by an empty range that shows the whole document.
    editor->setData({DocRange(transcript, Range(0, 0)), DocRange(codeMemo, Range(0, 0))});
    editor->renderAll(false, kastr());
    EditorModel& model = editor->getModel();
    // Unfolds two of the three comments. The third stays folded, so the picture shows folded and
    // unfolded markers side by side.
    model.showComments({shown, ai}, false);
    editor->renderAll(false, kastr());
    editor->Refresh();
    editor->Update();
    const VisibleComments& markers = model.getVisibleComments();
    ASSERT_TRUE(katest::waitFor(
        [&] { return markers.isCommentMarkerSet(shown) && markers.isCommentMarkerSet(folded); }));
    ASSERT_TRUE(Block::findFirstBlockForDoc(model.getStartBlock(), impulse.get()));
    ASSERT_TRUE(Block::findFirstBlockForDoc(model.getStartBlock(), codeMemo.get()));
    const auto& targets =
        model.getVisibleMemoDeleteTargets(24, editor->getScrollBar()->GetSize().x);
    // Several memos can offer an icon here, so the target is found through the comment that owns
    // its memo and not by its place in the list.
    const auto target = std::find_if(targets.begin(), targets.end(), [&](const auto& t) {
        return shown->hasMemo(t.targetMemo.lock().get());
    });
    ASSERT_NE(target, targets.end());
    // Worked out before the move below, because the iterator points into a list that the model may
    // fill again.
    const wxPoint onSquare(target->hitSquare.x + target->hitSquare.width / 2,
                           target->hitSquare.y + target->hitSquare.height / 2);
    wxMouseEvent move(wxEVT_MOTION);
    move.SetPosition(onSquare);
    editor->onMouseMove(move);
    ASSERT_TRUE(editor->isDeleteIconHovered());
    editor->overridePointer(onSquare);
    katest::saveScreenshot(frame, "editor-memo-surfaces");
    // Takes the override back, so the pointer set for the screenshot ends with it.
    editor->overridePointer(std::nullopt);
}

TEST_F(EditorMemoWindowTest, MemoContentEditorsOfferNoDeleteIcons) {
    auto comment = PassageRegistry::create(text, Range(4, 3));
    PassageRegistry::insert(comment);
    auto memo = DocumentRegistry::createMemo(comment, u"note", {0});
    comment->addMemo(memo);
    // Adds EDITOR_STYLE_MEMO_CONTENT, the style under which the memo is the text being edited and
    // not a surface within a transcript.
    editor->setEditorStyle(0x434 | EDITOR_STYLE_ALLOW_MEMOS | EDITOR_STYLE_MEMO_CONTENT);
    fill(editor, memo);
    EditorModel& model = editor->getModel();
    model.setMemoTargetsDirty(true);
    EXPECT_TRUE(model.getVisibleMemoDeleteTargets(24, 0).empty());
    EXPECT_FALSE(model.getMemoSurfaceAt({100, 30})) << "no surface hover";
}

} // namespace
