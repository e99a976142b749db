/*
 * Checks the memo pane below a text view: which memos it offers for the chosen text, which one its
 * editor holds, how tall the panel is and what happens once the view or a text is gone. The tests
 * feed a text through the fixture's show() or the view's filter, then read the result back from
 * the selector and from the memo editor's model, so selection and loaded document are checked
 * separately. Mouse input goes through the real pointer, so those steps wait for the desktop to
 * catch up before the next one.
 */
#include "TextViewTestSupport.h"

#include "common/english_texts.h"
#include "common/memo_commands.h"
#include "common/window_pixels.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "controls/KaButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "data/Memo.h"
#include "editor/CommentArea.h"
#include "editor/CommentSelector.h"
#include "gui/GuiSizes.h"
#include "views/ViewRTFExportable.h"

#include <wx/uiaction.h>

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using MemoPtr = std::shared_ptr<Memo>;

class TextViewCommentsTest : public katest::TextViewFixture {
protected:
    MemoPtr memo(const std::shared_ptr<Memoable>& owner, const kastr& content) {
        return katest::newMemo(owner, content);
    }
    MemoPtr impulse(const std::shared_ptr<Memoable>& owner, const kastr& content) {
        return katest::newImpulse(owner, content);
    }
    CommentSelector* selector() const { return view->getCommentArea()->getCommentSelector(); }
    Editor* memoEditor() const { return view->getCommentArea()->getCommentEditor(); }
    // Goes by the block the memo editor really has loaded and not by the selector's choice. An
    // editor without blocks gives nullptr, so an empty pane can be compared directly.
    const Document* memoShown() const {
        const Block* block = memoEditor()->getModel().getStartBlock();
        return block ? block->getDocument().get() : nullptr;
    }
    int panelHeight() const { return view->getCommentPanel()->GetSize().y; }
    // The cast cuts the fraction off: a base of 25 at a scale factor of 1.5 gives 37, not 38.
    int scaled(const BaseSize<int>& base) const {
        return static_cast<int>(base.get(ElementStyle::normal) * view->getScaleFactor());
    }
    /// Presses on the boundary above the comment panel, moves up by the distance (down when
    /// negative) in steps and releases.
    void dragBoundary(int distance) {
        // The grip point lies 300 pixels right of the panel's left edge and 3 pixels below its top
        // edge. It is taken once, before the panel moves, so later targets are measured from the
        // original place.
        const wxPoint start = view->getCommentPanel()->GetScreenPosition() + wxPoint(300, 3);
        sim.MouseMove(start);
        // Simulated input reaches the program through the desktop with a delay. Pressing before
        // the pointer has arrived would grip another spot. ASSERT_TRUE returns from the function
        // it stands in, which is why this helper must return void.
        ASSERT_TRUE(katest::waitFor([start] { return wxGetMousePosition() == start; }));
        katest::processEvents();
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([] { return wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
        const int step = distance > 0 ? 10 : -10;
        // Moves 10 pixels at a time and drops a remainder: 100 makes ten moves, 95 stops at 90. A
        // distance of 0 presses and releases without moving.
        for (int moved = step; std::abs(moved) <= std::abs(distance); moved += step) {
            // Screen y grows downwards, so subtracting a positive offset moves the pointer up and
            // a negative one moves it down.
            const wxPoint to = start - wxPoint(0, moved);
            sim.MouseMove(to);
            ASSERT_TRUE(katest::waitFor([to] { return wxGetMousePosition() == to; }));
            katest::processEvents();
        }
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        katest::processEvents();
    }

    katest::EnglishTexts english;
    wxUIActionSimulator sim;
};

TEST_F(TextViewCommentsTest, TheChosenTextsMemosAreOfferedLoadedAndExported) {
    view->setActive(true);
    const auto a = makeLongText(u"Interview A", 20);
    const auto b = makeLongText(u"Interview B", 20);
    // The memo is created before the impulse. The default selection and the export order below
    // both depend on that.
    const MemoPtr am = memo(a, katest::longContent(30)), ai = impulse(a, u"An impulse.");
    const MemoPtr bm = memo(b, u"B's memo");
    show(a);
    ASSERT_EQ(selector()->getTabOrder().size(), 2u);
    EXPECT_EQ(selector()->getSelection().lock(), am);
    EXPECT_EQ(memoShown(), am.get());
    EXPECT_FALSE(selector()->getImpulseButton()->IsShown()) << "the text has an impulse";
    EXPECT_EQ(selector()->getMode(), CommentSelectorMode::SINGLE_OWNER);
    EXPECT_TRUE(selector()->isShowImpulse());
    katest::processEvents();
    katest::saveArtifact(katest::screenImage(view), "text_view_with_memo.png");

    // The memo's caret survives another text.
    memoEditor()->setCaretPosition(120, am, false);
    show(b);
    EXPECT_EQ(memoShown(), bm.get());
    show(a);
    EXPECT_EQ(memoShown(), am.get());
    // The position is read from the model after b's memo had replaced this one in the same editor,
    // so it must have been kept per memo.
    EXPECT_EQ(memoEditor()->getModel().getCaretPosition().getPos(), 120);

    selector()->select(ai, false);
    EXPECT_EQ(memoShown(), ai.get());
    katest::processEvents();
    katest::saveArtifact(katest::screenImage(view), "text_view_with_impulse.png");

    // The export lists both memos of the shown text in order, although the pane displays just the
    // impulse. The memo of b stays out.
    const std::unique_ptr<RTFExportData> record = view->getRTFExportData();
    ASSERT_EQ(record->memos.size(), 2u);
    EXPECT_EQ(record->memos[0].lock(), am);
    EXPECT_EQ(record->memos[1].lock(), ai);

    view->reset();
    EXPECT_TRUE(selector()->getTabOrder().empty());
    EXPECT_EQ(memoShown(), nullptr);
    EXPECT_EQ(view->getCommentArea()->getActualMemo(), nullptr);
}

TEST_F(TextViewCommentsTest, TheSplitterResizesTheCommentPanelOnlyWhileTheViewIsActive) {
    const auto a = makeLongText(u"Interview A", 20);
    memo(a, u"memo");
    show(a);
    view->setActive(true);
    frame->Layout();
    katest::processEvents();
    KaInvisibleSplitter* splitter = view->getSplitter();
    ASSERT_TRUE(splitter);
    EXPECT_TRUE(splitter->isEnabled());
    EXPECT_EQ(splitter->getBottomMinSize(), scaled(VIEW_AREA_SPLITTER_HEIGHT_BASE));
    ASSERT_TRUE(katest::waitFor([this] {
        return panelHeight() == scaled(COMMENT_AREA_DEFAULT_HEIGHTBASE);
    })) << panelHeight();
    const int before = panelHeight();
    dragBoundary(100);
    // Ten pixels less than the drag are accepted, which is one step of the pointer.
    ASSERT_TRUE(katest::waitFor([&] { return panelHeight() >= before + 90; })) << panelHeight();
    // Down past the bottom: never below the minimum.
    const int grown = panelHeight();
    // The distance exceeds the panel's own height by 200: a panel of 300 pixels is dragged down by
    // 500, far past the point where it would vanish.
    dragBoundary(-(grown + 200));
    EXPECT_GE(panelHeight(), scaled(VIEW_AREA_SPLITTER_HEIGHT_BASE));

    view->setActive(false);
    EXPECT_FALSE(splitter->isEnabled());
    const int inactive = panelHeight();
    // The same gesture made the panel grow above, so an unchanged height now comes from the
    // inactive view.
    dragBoundary(100);
    katest::processEvents();
    EXPECT_EQ(panelHeight(), inactive);
}

TEST_F(TextViewCommentsTest, ADestroyedViewHearsNoMemosNorFilter) {
    const auto a = makeLongText(u"Interview A", 5);
    const MemoPtr am = memo(a, u"memo");
    show(a);
    view->Destroy();
    // The fixture's pointer would dangle after Destroy(). From here on the test works on documents
    // alone.
    view = nullptr;
    katest::processEvents();
    // Creating and deleting memos now would call into the destroyed view if it were still
    // registered as a listener. The test passes by getting through this with no assertion raised.
    const MemoPtr more = memo(a, u"another");
    Command::execute(DocumentCommand::createDeleteDocumentCommand(more));
    Command::execute(DocumentCommand::createDeleteDocumentCommand(am));
    EXPECT_EQ(katest::assertCount(), 0);
}

} // namespace

namespace {

TEST_F(TextViewCommentsTest, BadInputLeavesTheMemoPaneConsistent) {
    view->setActive(true);
    const auto a = makeLongText(u"Interview A", 5);
    const auto b = makeLongText(u"Interview B", 5);
    // A memo of 100,000 characters is loaded whole.
    const MemoPtr huge = memo(a, kastr(100000, u'x'));
    memo(b, u"b");
    show(a);
    EXPECT_EQ(memoShown(), huge.get());
    EXPECT_EQ(huge->getContent().size(), 100000u);
    // The owner of the shown memo is deleted: the filter holds a deleted item, the pane empties.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(a));
    katest::processEvents();
    EXPECT_TRUE(selector()->getTabOrder().empty()) << "the deleted text's memo is not offered";
    EXPECT_EQ(memoShown(), nullptr);
    // A filter holding the deleted text and a live one offers the live one's memo only.
    FilterData data;
    // The local pointer a keeps the deleted text alive, so its weak pointer still locks. The
    // filter therefore receives a deleted object and not an expired reference.
    data.setTexts(std::vector<std::weak_ptr<Text>>{std::weak_ptr<Text>(a), b});
    view->getSingleFilter()->setFilterData(data);
    // The test still holds huge, so a reference to it would lock to the same object and be noticed
    // here.
    for (const auto& ref : selector()->getData().memos)
        EXPECT_NE(ref.lock(), huge);
    EXPECT_EQ(katest::assertCount(), 0);
}

} // namespace
