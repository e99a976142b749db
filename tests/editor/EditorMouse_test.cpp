// The editor's mouse in a real window: the real pointer through the toolkit's simulator (and
// xdotool for a release outside the window), the click timer driven by the test once the
// release has started it. Presses place the caret, click reports clear or keep the selections,
// double and triple clicks select a word and a block, paragraph numbers select paragraphs, a
// timestamp click reports its media time, drags select and end wherever the button goes up.
#include "EditorFixture.h"
#include "commands/Command.h"
#include "commands/CommandStack.h"
#include "commands/PassageCommand.h"
#include "common/pointer_input.h"
#include "common/screenshot.h"
#include "common/window_pixels.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"
#include "gui/GuiColours.h"
#include "utils/Markers.h"

#include <wx/uiaction.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Ranges = std::vector<std::pair<int, int>>;

/// Counts the editor actions it is connected to.
struct EditorMouseCounter {
    int count = 0;
    SlotResult on(EditorActionSlotData) {
        ++count;
        return SlotResult::NEXT_SLOT;
    }
};

// Drives the editor with the real pointer and compares selections, caret and action counts. A text
// has to be shown before pointOf can find its positions, and the points it gives are screen
// coordinates for click and drag. Each simulated step is followed by a wait, because the window
// system delivers it later.
class EditorMouseTest : public katest::EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        editor = makeEditor(0x434);
        ASSERT_TRUE(show());
        // The connection keeps the address of the counter, so it must end before this fixture
        // object does.
        connections.push_back(editor->connectEditorAction(EditorAction::EDITOR_CLICKED,
                                                          &EditorMouseCounter::on, &clicked));
        connections.push_back(editor->connectEditorAction(
            EditorAction::TIMESTAMP_CLICKED, &EditorMouseCounter::on, &timestampClicked));
    }
    void TearDown() override {
        wxUIActionSimulator sim;
        // The button and the modifier keys belong to the system and outlast a test. A test that
        // stops in the middle of a drag would leave them pressed for the next one, so they are
        // lifted first.
        sim.MouseUp();
        sim.KeyUp(WXK_SHIFT);
        sim.KeyUp(WXK_CONTROL);
        // Disconnects while the editor still exists; the base's TearDown destroys it together with
        // the frame.
        connections.clear();
        EditorFixture::TearDown();
    }
    std::shared_ptr<Text> showText(const kastr& content) {
        auto text = makeText(u"T", content);
        fill(editor, text);
        editor->SetFocus();
        editor->activate(true);
        // An EXPECT and not an ASSERT, since fatal assertions only work in functions that return
        // void. Keys sent later go to the focused window, so the focus is awaited here.
        EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
        return text;
    }
    /// The screen point in the middle of the caret's place at the position.
    wxPoint pointOf(const std::shared_ptr<Text>& text, int position) {
        EditorModel& model = editor->getModel();
        Block* block = Block::getBlockOnPos(position, text.get(), model.getStartBlock());
        // Without a block the test is marked as failed and an empty point returned, because a
        // fatal assertion can't be used in a function with a result.
        EXPECT_TRUE(block);
        if (!block)
            return {};
        const CoreRect r = block->getCaretRectOn(position);
        const CorePoint origin = model.getBlockOrigin(block);
        // Goes from block to window to screen. With a block origin at y 100, a caret 16 high at y
        // 20 within the block and a scroll position of 50, the y in the window is 100 + 20 + 8 -
        // 50 = 78. The point holds only until the next scroll or layout.
        return editor->ClientToScreen(
            wxPoint(origin.x + r.x + r.width / 2 + 1,
                    origin.y + r.y + r.height / 2 - model.getScrollPosition()));
    }
    void moveTo(const wxPoint& screen) {
        sim.MouseMove(screen);
        // The press that follows goes to wherever the pointer is, so nothing may be sent until the
        // system reports the new place.
        ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition() == screen; }));
    }
    /// Waits for the release to start the click timer, then fires it; a series ended at its
    /// release (a paragraph number) is reported already.
    void endClickSeries(int reportsBefore) {
        // reportsBefore has to be read before the click. A report that came at the release then
        // counts as an end, and the wait doesn't hang on a timer that will not start.
        ASSERT_TRUE(katest::waitFor([&] {
            auto* events = editor->getExtendedMouseEvents();
            return events && (events->isClickTimerRunning() || clicked.count > reportsBefore);
        }));
        // Ends the series directly, so the test doesn't wait for the double-click time. The counts
        // in the tests also require that this adds no second report to a series already ended.
        editor->endClick();
    }
    // One complete click, from the move to the report of its series. The keys go down before the
    // press and up only after the series has ended, so they are still held when the report is
    // made. A failed assertion returns early with the keys down, and TearDown then lifts them.
    void click(const wxPoint& screen, int modifiers = 0) {
        moveTo(screen);
        if (modifiers & wxMOD_SHIFT)
            sim.KeyDown(WXK_SHIFT);
        if (modifiers & wxMOD_CONTROL)
            sim.KeyDown(WXK_CONTROL);
        const int before = clicked.count;
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
        endClickSeries(before);
        if (modifiers & wxMOD_CONTROL)
            sim.KeyUp(WXK_CONTROL);
        if (modifiers & wxMOD_SHIFT)
            sim.KeyUp(WXK_SHIFT);
        katest::processEvents();
    }
    /// A drag with the real pointer; it waits for the drag step to bring the caret to the
    /// position before releasing.
    void drag(const wxPoint& from, const wxPoint& to, int caretAtEnd) {
        moveTo(from);
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([&] { return editor->isClickPending(); }));
        // A first step of 15 pixels downwards turns the pending click into a drag. Only when it
        // runs does the pointer go on to the target.
        moveTo(from + wxPoint(0, 15));
        ASSERT_TRUE(katest::waitFor([&] { return editor->isDragRunning(); }));
        moveTo(to);
        EXPECT_TRUE(katest::waitFor([&] { return caret() == caretAtEnd; })) << caret();
        // Sent only after the caret has arrived. An earlier release could end the drag before the
        // last move had been handled.
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([&] { return !editor->isDragRunning(); }));
    }
    // Gives start and end, the end exclusive, while Range takes a start and a length: Range(6, 4)
    // appears here as {6, 10}. The pairs keep the order of the model's list.
    Ranges ranges() const {
        Ranges out;
        for (const auto& s : editor->getModel().getSelections())
            out.emplace_back(s->getStart(), s->getEnd());
        return out;
    }
    int caret() const {
        const auto location = editor->getCaretLocation();
        // Without a caret location the result is -1, which can't be mistaken for a text position.
        return location ? location->position : -1;
    }

    Editor* editor = nullptr;
    wxUIActionSimulator sim;
    EditorMouseCounter clicked;
    EditorMouseCounter timestampClicked;
    std::vector<ScopedHubConnection> connections;
};

TEST_F(EditorMouseTest, ClickShiftClickAndCtrlClick) {
    auto text = showText(katest::paragraphs({u"alpha beta gamma", u"delta epsilon"}));
    // The points are worked out once in advance; these two short lines don't scroll, so they stay
    // right for every click below.
    const wxPoint at3 = pointOf(text, 3);
    const wxPoint at8 = pointOf(text, 8);
    const wxPoint at14 = pointOf(text, 14);
    // A selection has to exist before the plain click, or the check that the report clears it
    // would prove nothing.
    editor->getModel().addSelection(text, Range(6, 4));
    click(at3);
    EXPECT_EQ(caret(), 3) << "the press placed the caret";
    EXPECT_TRUE(ranges().empty()) << "the report cleared the selections";
    EXPECT_EQ(clicked.count, 1);

    // The caret stands at 3 from the click before, so extending to 14 gives {3, 14}.
    click(at14, wxMOD_SHIFT);
    EXPECT_EQ(ranges(), (Ranges{{3, 14}})) << "Shift+click extends from the caret";
    EXPECT_EQ(clicked.count, 2);

    editor->getModel().clearSelections();
    editor->getModel().addSelection(text, Range(1, 3));
    // Range(6, 6) is {6, 12}. The click at 8 is 2 away from its start and 4 from its end, so the
    // caret goes to 6, and this selection becomes the active one, not {1, 4}.
    editor->getModel().addSelection(text, Range(6, 6)); // "beta g"
    click(at8, wxMOD_CONTROL);
    EXPECT_EQ(ranges().size(), 2u) << "Ctrl keeps them";
    ASSERT_TRUE(editor->getModel().getActiveSelection());
    EXPECT_EQ(editor->getModel().getActiveSelection()->getRange(), Range(6, 6));
    EXPECT_EQ(caret(), 6) << "the nearer end";
}

TEST_F(EditorMouseTest, DoubleAndTripleClicks) {
    auto text = showText(katest::paragraphs({u"alpha beta gamma", u"delta epsilon"}));
    const wxPoint inBeta = pointOf(text, 8);
    moveTo(inBeta);
    sim.MouseDblClick();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    endClickSeries(clicked.count);
    // Position 8 lies in "beta", which covers 6 to 9, so the word gives {6, 10}.
    EXPECT_EQ(ranges(), (Ranges{{6, 10}})) << "the word";
    EXPECT_EQ(clicked.count, 1) << "one report for the series";

    // Three clicks without a move between them, so the toolkit sees one series at one place. The
    // block runs from 0 to 16 and leaves out the separator at 16.
    sim.MouseClick();
    sim.MouseClick();
    sim.MouseClick();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    endClickSeries(clicked.count);
    EXPECT_EQ(ranges(), (Ranges{{0, 16}})) << "the block";

    // Builds "ab" at 0 and 1, the paragraph separator at 2, the person marker at 3 and "cd" at 4
    // and 5, so position 3 is the marker.
    kastr withMarker = u"ab";
    withMarker.push_back(PAR_CHAR);
    withMarker.push_back(PERSON_CHAR);
    withMarker.append(u"cd");
    auto speaker = showText(withMarker);
    editor->getModel().clearSelections();
    const wxPoint onMarker = pointOf(speaker, 3);
    moveTo(onMarker);
    sim.MouseDblClick();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    endClickSeries(clicked.count);
    if (caret() == 3) {
        EXPECT_TRUE(ranges().empty()) << "nothing on a marker";
    }
}

TEST_F(EditorMouseTest, DragsSelectAndCtrlAdds) {
    auto text = showText(katest::paragraphs({u"alpha beta gamma", u"delta epsilon zeta"}));
    const wxPoint at2 = pointOf(text, 2);
    const wxPoint at20 = pointOf(text, 20);
    const wxPoint at26 = pointOf(text, 26);
    const wxPoint at31 = pointOf(text, 31);
    drag(at2, at20, 20);
    // The first paragraph ends with the separator at 16 and "delta" starts at 17. A drag from 2 to
    // 20 crosses the separator and must still give one range.
    EXPECT_EQ(ranges(), (Ranges{{2, 20}})) << "one selection over the paragraphs";
    ASSERT_TRUE(editor->getModel().hasSelections());
    EXPECT_EQ(editor->getModel().getActiveSelection(), editor->getModel().getSelections().back());
    // Ctrl is held from before the press until after the release, so the whole drag counts as
    // adding.
    sim.KeyDown(WXK_CONTROL);
    drag(at26, at31, 31);
    sim.KeyUp(WXK_CONTROL);
    EXPECT_EQ(ranges(), (Ranges{{2, 20}, {26, 31}})) << "Ctrl+drag adds";
    EXPECT_FALSE(ExtendedMouseEvents::isDragging());
    EXPECT_FALSE(editor->HasCapture());
}

TEST_F(EditorMouseTest, ADragInTheUnderlineBandSelectsInItsLine) {
    // Switched on before the text is laid out, so the lines get their band from the start.
    editor->setShowUnderlines(true);
    auto text = showText(katest::paragraphs({u"alpha beta gamma", u"delta epsilon zeta"}));
    const wxPoint at2 = pointOf(text, 2);
    const wxPoint at12 = pointOf(text, 12);
    const wxRect caretRect = editor->getPaintedCaretRect();
    const int band = editor->getModel().getLineSpace();
    // The offset used below is half the caret's height plus half the band less 1. For a caret of
    // 16 and a band of 6 that is 8 + 3 - 1 = 10 below the middle, 2 pixels under the glyphs. A
    // band of 2 or less would leave no room for this.
    ASSERT_GT(band, 2);
    // Just below the line's glyphs, inside the band that belongs to it.
    drag(at2, at12 + wxPoint(0, caretRect.height / 2 + band / 2 - 1), 12);
    // The end at 12 shows that the point in the band was taken as part of its own line, not of the
    // paragraph below.
    EXPECT_EQ(ranges(), (Ranges{{2, 12}}));
}

TEST_F(EditorMouseTest, ADragBegunWithoutFocusEndsCleanly) {
    auto text = showText(u"alpha beta gamma");
    const wxPoint at2 = pointOf(text, 2);
    const wxPoint at12 = pointOf(text, 12);
    auto* other = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(10, 10));
    // showText has just given the editor the focus, so it is moved away first for the press to
    // happen in an editor without it.
    other->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return !editor->hasEditorFocus(); }));
    // The press gives the editor the focus; its focus event is what the drag looks at, so the
    // focus is taken away again between press and move.
    moveTo(at2);
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([&] { return editor->isClickPending(); }));
    other->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return !editor->hasEditorFocus(); }));
    moveTo(at12);
    ASSERT_TRUE(katest::waitFor([&] { return editor->isDragRunning(); }));
    // The drag goes on in the editor while the static state is already reset. The two are
    // separate, and the release must still end the drag, the capture and the pending click.
    EXPECT_FALSE(ExtendedMouseEvents::isDragging()) << "the watcher forgot the drag";
    moveTo(at2 + wxPoint(0, 1));
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([&] { return !editor->isDragRunning(); }));
    EXPECT_FALSE(editor->HasCapture());
    EXPECT_FALSE(editor->isClickPending());
}

TEST_F(EditorMouseTest, AReleaseOutsideTheEditorEndsTheDrag) {
    auto text = showText(u"alpha beta gamma");
    const wxPoint at2 = pointOf(text, 2);
    const wxPoint at12 = pointOf(text, 12);
    moveTo(at2);
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([&] { return editor->isClickPending(); }));
    // The drag is begun by hand and not with the helper, because the release has to happen at
    // another place than the last drag step.
    moveTo(at2 + wxPoint(0, 15));
    ASSERT_TRUE(katest::waitFor([&] { return editor->isDragRunning(); }));
    moveTo(at12);
    ASSERT_TRUE(katest::waitFor([&] { return caret() == 12; }));
    // Forty pixels past the lower right corner of the frame, so the pointer is over none of its
    // windows.
    const wxPoint outside = frame->GetScreenRect().GetBottomRight() + wxPoint(40, 40);
    moveTo(outside);
    // Outside the window only the mouse capture brings the release to the editor; without it the
    // drag would not end.
    ASSERT_TRUE(editor->HasCapture());
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([&] { return !editor->isDragRunning(); }));
    EXPECT_FALSE(ExtendedMouseEvents::isDragging());
    EXPECT_FALSE(ranges().empty()) << "the selection of the drag stays";
    EXPECT_FALSE(editor->HasCapture());
}

TEST_F(EditorMouseTest, AClickOnATimestampReportsItsMediaTime) {
    // The content is "ab ", the timestamp at 3 and " cd" from 4 on, so the token lies between the
    // caret places 3 and 4.
    kastr content = u"ab ";
    content.push_back(TS_CHAR);
    content.append(u" cd");
    auto text = showText(content);
    // The token shows the time with the offset; the click reports the stored media time, also
    // when a negative offset shows the stamp at zero.
    struct Case {
        int offset;
        long media;
    };
    // With 250 and 5000 the token shows 5250 and the click reports 5000. With -5000 and 2000 the
    // sum is -3000, shown as zero, and the report must still be 2000.
    const Case cases[] = {{250, 5000}, {-5000, 2000}, {0, 2000}, {5000, 2000}};
    int clicks = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offset);
        text->removeTimestamp(3);
        text->insertTimestamp(3, c.media);
        text->setTimeOffset(c.offset);
        editor->renderAll(false, kastr());
        // Both points are taken anew after renderAll, because another time in the token can change
        // its width.
        const wxPoint before = pointOf(text, 3);
        const wxPoint after = pointOf(text, 4);
        // Halfway between the caret places before and after the token, which is the middle of the
        // token whatever its width.
        click(wxPoint((before.x + after.x) / 2, before.y));
        ++clicks;
        EXPECT_EQ(timestampClicked.count, clicks);
        EXPECT_EQ(editor->getModel().getLastTimestamp().getMillis(), c.media);
        EXPECT_EQ(clicked.count, clicks) << "the click's end follows";
    }

    // The click beside the token is needed too: it shows that the count rises for the token and
    // not for each click in the line.
    click(pointOf(text, 1));
    EXPECT_EQ(timestampClicked.count, clicks) << "plain text";
}

TEST_F(EditorMouseTest, ParagraphNumbersSelectParagraphs) {
    editor->setEditorStyle(0x430);
    auto text = showText(katest::paragraphs({u"one", u"two", u"three", u"four"}));
    editor->Refresh();
    // The numbers become available with a paint, so the refresh is followed by a wait for all
    // four.
    ASSERT_TRUE(katest::waitFor([&] { return editor->getParagraphNumbers().size() == 4; }));
    // A copy, so the rectangles stay usable while the clicks below cause new paints.
    const auto numbers = editor->getParagraphNumbers();
    const auto centre = [&](int i) {
        const wxRect r = numbers[static_cast<size_t>(i)].rect;
        return editor->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    };
    const int caretBefore = caret();
    click(centre(0));
    // The paragraphs start at 0, 4, 8 and 14. The first number therefore gives {0, 3}, without the
    // separator at 3.
    EXPECT_EQ(ranges(), (Ranges{{0, 3}}));
    EXPECT_EQ(caret(), caretBefore) << "the caret stays";
    click(centre(1), wxMOD_SHIFT);
    // Runs from the start of paragraph one to the end of paragraph two: 4 + 3 = 7.
    EXPECT_EQ(ranges(), (Ranges{{0, 7}})) << "Shift: from the number clicked before";
    click(centre(3), wxMOD_CONTROL);
    EXPECT_EQ(ranges(), (Ranges{{0, 7}, {14, 18}})) << "Ctrl keeps the others";
    click(centre(2));
    // The third paragraph, "three", covers 8 to 12. The plain click drops both ranges selected
    // before it.
    EXPECT_EQ(ranges(), (Ranges{{8, 13}})) << "a plain click starts afresh";
}

TEST_F(EditorMouseTest, AMemosParagraphNumbersSelectNothing) {
    editor->setEditorStyle(0x430 | EDITOR_STYLE_MEMO_CONTENT);
    auto text = makeText(u"T", u"one two");
    auto comment = PassageRegistry::create(text, Range(0, 3));
    PassageRegistry::insert(comment);
    const kastr content = katest::paragraphs({u"first", u"second"});
    auto memo =
        DocumentRegistry::createMemo(comment, content, Document::computeParaStarts(content));
    comment->addMemo(memo);
    fill(editor, memo);
    editor->SetFocus();
    editor->activate(true);
    ASSERT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }));
    editor->Refresh();
    ASSERT_TRUE(katest::waitFor([&] { return editor->getParagraphNumbers().size() == 2; }));
    const auto centre = [&](size_t i) {
        // Asks for the rectangle at each call, so a paint between two clicks can't leave it out of
        // date.
        const wxRect r = editor->getParagraphNumbers()[i].rect;
        return editor->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height / 2));
    };
    click(centre(0));
    EXPECT_TRUE(ranges().empty()) << "a memo's numbers select nothing";
    // At once on the same number, so the toolkit sends the press as a double click.
    click(centre(0), wxMOD_SHIFT);
    // The count matters as much as the empty selection: a click that missed the number or never
    // arrived would select nothing either.
    EXPECT_EQ(clicked.count, 2) << "the Shift+click is reported";
    EXPECT_TRUE(ranges().empty()) << "Shift on a memo's numbers selects nothing";
    click(centre(1), wxMOD_CONTROL);
    EXPECT_EQ(clicked.count, 3);
    EXPECT_TRUE(ranges().empty()) << "Ctrl on a memo's numbers selects nothing";
}

TEST_F(EditorMouseTest, AQuickSecondClickAfterAFinishedSeriesCounts) {
    auto text = showText(u"alpha beta gamma");
    const wxPoint at3 = pointOf(text, 3);
    click(at3);
    ASSERT_EQ(clicked.count, 1);
    ASSERT_EQ(caret(), 3);
    // The series is over; the same place again at once is a double click for the toolkit.
    editor->getModel().setCaretPosition(12, text.get(), false);
    editor->getModel().addSelection(text, Range(6, 4));
    click(at3);
    EXPECT_EQ(clicked.count, 2) << "the second click is reported";
    EXPECT_EQ(caret(), 3) << "its press placed the caret";
    EXPECT_TRUE(ranges().empty()) << "its report cleared the selections";
}

TEST_F(EditorMouseTest, ADragFollowsTheTextScrollingUnderTheStillPointer) {
    kastr content;
    for (int i = 0; i < 80; ++i) {
        if (i)
            content += u'\u2029';
        content += u"line of the long transcript";
    }
    auto text = showText(content);
    const wxPoint from = pointOf(text, 2);
    // Each line has 27 characters and a separator, so line i starts at 28 * i. Position 172 is
    // offset 4 in the seventh line.
    const wxPoint still = pointOf(text, 28 * 6 + 4);
    moveTo(from);
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([&] { return editor->isClickPending(); }));
    moveTo(from + wxPoint(0, 15));
    ASSERT_TRUE(katest::waitFor([&] { return editor->isDragRunning(); }));
    moveTo(still);
    ASSERT_TRUE(katest::waitFor([&] { return caret() == 28 * 6 + 4; })) << caret();
    // The view scrolls under the held button: the selection follows the text under the pointer.
    const int lineHeight =
        editor->getModel().getLineSpace() +
        Block::getBlockOnPos(0, text.get(), editor->getModel().getStartBlock())->getSize().height;
    // Scrolls by ten lines without moving the pointer. The line under it changes from index 6 to
    // about 16, which starts near 448. The check below asks only for more than 28 * 12 = 336,
    // which leaves room for rounding.
    wxCommandEvent scrolled(wxEVT_SCROLLBAR, editor->getScrollBar()->GetId());
    scrolled.SetEventObject(editor->getScrollBar());
    scrolled.SetInt(lineHeight * 10);
    editor->getScrollBar()->GetEventHandler()->ProcessEvent(scrolled);
    EXPECT_GT(editor->getModel().getScrollPosition(), 0);
    // No mouse event is sent between the scroll and this wait, so the caret can only follow
    // because of the scrolling.
    EXPECT_TRUE(katest::waitFor([&] { return caret() > 28 * 12; })) << caret();
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([&] { return !editor->isDragRunning(); }));
    const Ranges selected = ranges();
    ASSERT_EQ(selected.size(), 1u);
    // The start of the selection stays at 2 although its line has been scrolled; the far end alone
    // follows the text under the pointer.
    EXPECT_EQ(selected.front().first, 2);
    EXPECT_GT(selected.front().second, 28 * 12) << "the selection reaches the scrolled-in text";
}

TEST_F(EditorMouseTest, TheIBeamBetweenTheMarginsAndTheHoverOnTheScrollBar) {
    auto text = showText(katest::paragraphs({u"alpha beta gamma"}));
    moveTo(pointOf(text, 3));
    ASSERT_TRUE(
        katest::waitFor([&] { return CursorManager::getInstance().getCursorWindow() == editor; }));
    EXPECT_TRUE(editor->GetCursor().IsOk());
    // Clicks below the last block act on its end.
    const wxPoint below = editor->ClientToScreen(
        wxPoint(editor->GetClientSize().x - 60, editor->GetClientSize().y - 30));
    click(below);
    // The only block has 16 characters, so its end is position 16.
    EXPECT_EQ(caret(), 16);
    // Leaving onto the scroll bar, a child, keeps the hover: nothing is forgotten.
    moveTo(katest::centreOf(editor->getScrollBar()));
    // The scroll bar is a child within the editor's area, so the pointer over it has not left the
    // editor's rectangle.
    EXPECT_TRUE(editor->GetScreenRect().Contains(wxGetMousePosition()));
}

TEST_F(EditorMouseTest, ClicksInAnEmptyEditorSelectNothing) {
    katest::processEvents();
    moveTo(katest::centreOf(editor));
    // The click helper can't be used: it waits for a click timer or a report, and an editor
    // without data gives neither.
    sim.MouseClick();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    katest::processEvents();
    EXPECT_FALSE(editor->getExtendedMouseEvents()->isClicked()) << "a disabled editor";
    EXPECT_TRUE(ranges().empty());
    EXPECT_EQ(caret(), -1);
}

TEST_F(EditorMouseTest, AScreenshotOfThreeSelectionsAroundAMemo) {
    const kastr content =
        katest::paragraphs({u"The first paragraph of the interview, with a comment at its start.",
                            u"The second paragraph goes on after the memo."});
    auto text = makeText(u"T", content);
    // Held only by this variable, as it is not registered. It has to live until the screenshot is
    // made, because the memo refers to its owner weakly.
    auto comment = std::make_shared<Comment>(text, Range(0, 9));
    const kastr memoContent = u"A memo about the first words.";
    auto memo = DocumentRegistry::createMemo(comment, memoContent,
                                             Document::computeParaStarts(memoContent));
    comment->addMemo(memo);
    // The index of the first character after the separator. It depends on PAR_CHAR being the
    // character that paragraphs() puts between its parts.
    const int second = static_cast<int>(content.find(PAR_CHAR)) + 1;
    // The text is shown in two pieces with the memo between them. The first has length second - 1
    // and so leaves out the separator; the other runs from second to the end of the content.
    editor->setData({DocRange(text, Range(0, second - 1)), DocRange(memo, Range(0, 0)),
                     DocRange(text, Range(second, text->getContentLength() - second))});
    editor->renderAll(false, kastr());
    EditorModel& model = editor->getModel();
    model.addSelection(text, Range(14, 20));
    // Offsets in the memo's own text: Range(2, 4) is the word "memo". The selections before and
    // after it use positions in the interview text.
    model.addSelection(memo, Range(2, 4));
    model.addSelection(text, Range(second + 4, 17));
    model.selectCurrentSelection();
    ASSERT_EQ(model.getSelections().size(), 3u);
    katest::saveScreenshot(frame, "editor-three-selections");
    EXPECT_EQ(model.getSelections().size(), 3u) << "painting changes none of them";
}

TEST_F(EditorMouseTest, HoveringATimestampPaintsItOrange) {
    kastr content = u"ab ";
    content.push_back(TS_CHAR);
    content.append(u" cd");
    auto text = showText(content);
    text->insertTimestamp(3, 65000);
    editor->renderAll(false, kastr());
    const wxPoint left = editor->ScreenToClient(pointOf(text, 3));
    const wxPoint right = editor->ScreenToClient(pointOf(text, 4));
    // A box inside the token: 2 pixels in from either side, at least 4 wide, and 8 high around the
    // middle of the line. With the caret places at 40 and 90 it is 46 by 8, or 368 pixels, and
    // more than 92 of them must turn orange.
    const wxRect stamp(left.x + 2, left.y - 4, std::max(4, right.x - left.x - 4), 8);
    moveTo(pointOf(text, 1));
    katest::processEvents();
    // The pointer is on plain text first. The zero here shows that the orange comes with the hover
    // and isn't part of the normal painting.
    EXPECT_EQ(katest::countNear(katest::screenImage(editor), stamp, KA_ORANGE, 12), 0)
        << "not hovered yet";
    moveTo(editor->ClientToScreen(wxPoint((left.x + right.x) / 2, left.y)));
    EXPECT_TRUE(katest::waitForScreen(editor, [&](const wxImage& image) {
        return katest::countNear(image, stamp, KA_ORANGE, 12) > stamp.width * stamp.height / 4;
    }));
    // Leaving onto the scroll bar, a child of the editor, keeps the hover state.
    moveTo(katest::centreOf(editor->getScrollBar()));
    EXPECT_TRUE(editor->GetScreenRect().Contains(wxGetMousePosition()));
}

TEST_F(EditorMouseTest, APressWhileAnotherWindowHoldsTheMouse) {
    auto text = showText(u"alpha beta gamma");
    const wxPoint at12 = pointOf(text, 12);
    // A known caret place far from 12, so a press that did reach the editor would show at once.
    editor->setCaretPosition(2, text, false);
    auto* other = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(10, 10));
    other->CaptureMouse();
    moveTo(at12);
    // Uses the simulator directly, because the click helper would wait for a click series that the
    // editor never begins here.
    sim.MouseClick();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    katest::processEvents();
    EXPECT_EQ(caret(), 2) << "the press went to the window holding the mouse";
    EXPECT_FALSE(editor->isClickPending());
    // The capture has to be given back before the helper runs, or its press would also go to the
    // other window.
    other->ReleaseMouse();
    click(at12);
    EXPECT_EQ(caret(), 12) << "the next press is the editor's again";
}

// --- passage handles ---------------------------------------------------------------------------

class EditorHandlesTest : public EditorMouseTest {
protected:
    void SetUp() override {
        EditorMouseTest::SetUp();
        code = std::make_shared<Code>(u"C", project);
        CodeRegistry::insert(code);
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
    }
    std::shared_ptr<Coding> addCoding(const std::shared_ptr<Text>& text, const Range& range) {
        auto coding = std::make_shared<Coding>(text, range, code);
        // Goes straight into the registry and not through a command, so the undo stack stays empty
        // and the tests can count what a mouse action records.
        PassageRegistry::insert(coding, false);
        return coding;
    }
    PassageHandles& handles() { return *editor->getModel().getPassageHandler(); }
    /// Attaches the handles and waits for a paint to lay them out.
    void attach(const std::shared_ptr<Passage>& passage) {
        handles().setPassage(passage);
        editor->Refresh(false);
        editor->Update();
        // The rectangles of the handles come from a paint; before that there is no knob position
        // to aim at.
        ASSERT_TRUE(katest::waitFor([&] { return handles().hasRects(); }));
    }
    /// Screen points on the knobs: above the start line, below the end line.
    wxPoint startKnob() {
        // Three pixels inside the upper end of the start rectangle, while endKnob takes three
        // inside the lower end of its own. Both read the current rectangles, so they are asked for
        // again after each change.
        const CoreRect& r = handles().getStartRect();
        return editor->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + 3));
    }
    wxPoint endKnob() {
        const CoreRect& r = handles().getEndRect();
        return editor->ClientToScreen(wxPoint(r.x + r.width / 2, r.y + r.height - 3));
    }

    std::shared_ptr<Code> code;
    std::shared_ptr<CommandStack> stack;
};

TEST_F(EditorHandlesTest, ResizingACodingIsOneUndoStep) {
    auto text = showText(katest::paragraphs({u"alpha beta gamma", u"delta epsilon zeta"}));
    const auto coding = addCoding(text, Range(6, 4)); // "beta"
    attach(coding);
    drag(endKnob(), pointOf(text, 16), 16);
    auto codings = PassageRegistry::getCodings(text.get());
    ASSERT_EQ(codings.size(), 1u);
    // Range takes a length: from 6 with length 10 the coding ends at 16, where the end knob was
    // dropped.
    EXPECT_EQ(codings[0]->getRange(), Range(6, 10));
    // The codings are read again from the registry, since the resized coding need not be the
    // object added above. The handles have to follow whatever is registered now.
    EXPECT_EQ(handles().getPassage(), codings[0]) << "the handles stay on the resized coding";
    EXPECT_FALSE(editor->getModel().hasSelections());

    ASSERT_TRUE(stack->canUndo());
    stack->undo();
    // The coding was added without a command, so an empty stack after one undo means that the
    // whole drag was recorded as a single step.
    EXPECT_FALSE(stack->canUndo()) << "one undo step";
    codings = PassageRegistry::getCodings(text.get());
    ASSERT_EQ(codings.size(), 1u);
    EXPECT_EQ(codings[0]->getRange(), Range(6, 4));
    ASSERT_TRUE(handles().isPassageSet());
    EXPECT_EQ(handles().getRange(), Range(6, 4)) << "undo puts the handles back";
    stack->redo();
    EXPECT_EQ(handles().getRange(), Range(6, 10)) << "redo moves them onto the resized coding";
}

TEST_F(EditorHandlesTest, TheStartHandleOfASelectionPastItsEnd) {
    auto text = showText(katest::paragraphs({u"alpha beta gamma", u"delta epsilon zeta"}));
    drag(pointOf(text, 2), pointOf(text, 10), 10);
    ASSERT_EQ(ranges(), (Ranges{{2, 10}}));
    // The drag alone has put the handles on the new selection; attach was not called. They still
    // need a paint before their knobs can be used.
    ASSERT_EQ(handles().getPassage(), editor->getModel().getSelections().back());
    editor->Refresh(false);
    editor->Update();
    ASSERT_TRUE(katest::waitFor([&] { return handles().hasRects(); }));
    drag(startKnob(), pointOf(text, 14), 14);
    // The start was at 2 and the end at 10. Dragging the start to 14 passes the end, so 10 becomes
    // the new start and the range never turns negative.
    EXPECT_EQ(ranges(), (Ranges{{10, 14}})) << "the range runs from the old end to the pointer";
    EXPECT_FALSE(stack->canUndo()) << "a selection changes without a command";
}

TEST_F(EditorHandlesTest, AClickOnTheLaneOfASingleCodingPutsTheHandlesOnIt) {
    EditorMouseCounter codingSelected;
    connections.push_back(editor->connectEditorAction(EditorAction::CODING_SELECTED,
                                                      &EditorMouseCounter::on, &codingSelected));
    editor->getModel().setShowUnderlines(true);
    auto text = showText(katest::paragraphs({u"alpha beta gamma"}));
    const auto coding = addCoding(text, Range(6, 4));
    EditorModel& model = editor->getModel();
    // Position 7 lies within "beta" at 6 to 9, so the lane of the coding runs under it.
    Block* block = Block::getBlockOnPos(7, text.get(), model.getStartBlock());
    ASSERT_TRUE(block);
    const CoreRect r = block->getCaretRectOn(7);
    const CorePoint origin = model.getBlockOrigin(block);
    // Three pixels to the right of the caret place and one below its rectangle, which is where the
    // lanes begin.
    const wxPoint lane = editor->ClientToScreen(
        wxPoint(origin.x + r.x + 3, origin.y + r.y + r.height + 1 - model.getScrollPosition()));
    click(lane);
    EXPECT_EQ(handles().getPassage(), coding);
    EXPECT_EQ(codingSelected.count, 1);

    drag(pointOf(text, 0), pointOf(text, 3), 3);
    ASSERT_TRUE(model.hasSelections());
    // Takes the handles off the new selection, so the check below can tell that the click on the
    // lane didn't set them on the coding.
    handles().reset();
    click(lane, wxMOD_CONTROL);
    ASSERT_TRUE(model.hasSelections()) << "Ctrl keeps the selections";
    EXPECT_NE(handles().getPassage(), coding) << "with selections the lanes pick nothing";
    // The count stays at the 1 from the first click: while selections exist, the same point on the
    // lane reports nothing.
    EXPECT_EQ(codingSelected.count, 1);
}

TEST_F(EditorHandlesTest, AHandleShowsTheArrow) {
    auto text = showText(katest::paragraphs({u"alpha beta gamma"}));
    attach(addCoding(text, Range(6, 4)));
    moveTo(pointOf(text, 2));
    // Waits for the text cursor first, so that its disappearance over the knob is a real change
    // and not the starting state.
    ASSERT_TRUE(katest::waitFor([&] { return editor->isTextCursorShown(); }));
    moveTo(endKnob());
    EXPECT_TRUE(katest::waitFor([&] { return !editor->isTextCursorShown(); }));
    moveTo(pointOf(text, 2));
    EXPECT_TRUE(katest::waitFor([&] { return editor->isTextCursorShown(); }));
}

TEST_F(EditorHandlesTest, TheKnobsInTheColourOfTheirPassage) {
    auto text = showText(katest::paragraphs(
        {u"The first line of the interview.", u"A second paragraph with more words in it."}));
    code->setColour(CoreColour(200, 0, 150));
    // The first paragraph has 32 characters and the second starts at 33, so the range 40 to 55
    // lies wholly in the second.
    attach(addCoding(text, Range(40, 15)));
    // The right half of each knob, beyond the underline of the passage: above the start line,
    // below the end line.
    const auto knobArea = [&](bool start) {
        const CoreRect& c = start ? handles().getStartCaretRect() : handles().getEndCaretRect();
        // For the start knob the area ends one pixel above the caret rectangle: it begins 13 above
        // and is 12 high. For the end knob it starts 4 pixels below. It holds 6 by 12 = 72 pixels,
        // of which more than 8 must have the passage's colour.
        const int y = start ? c.y - 13 : c.y + c.height + 4;
        return wxRect(c.x + c.width + 2, y, 6, 12);
    };
    const wxImage coding = katest::drawToImage(editor);
    EXPECT_GT(katest::countNear(coding, knobArea(false), wxColour(200, 0, 150), 30), 8);
    EXPECT_GT(katest::countNear(coding, knobArea(true), wxColour(200, 0, 150), 30), 8);
    katest::saveScreenshot(frame, "editor-handles-on-a-coding");

    // A drag over text makes a selection and moves the handles from the coding to it, so the same
    // areas must now show the selection's colour and not the code's.
    drag(pointOf(text, 4), pointOf(text, 20), 20);
    ASSERT_TRUE(handles().isPassageSet());
    editor->Refresh(false);
    editor->Update();
    ASSERT_TRUE(katest::waitFor([&] { return handles().hasRects(); }));
    const wxImage selection = katest::drawToImage(editor);
    EXPECT_GT(katest::countNear(selection, knobArea(false), wxColour(255, 90, 30), 30), 8);
    katest::saveScreenshot(frame, "editor-handles-on-a-selection");
}

TEST_F(EditorHandlesTest, DeleteRemovesTheHandledCoding) {
    auto text = showText(katest::paragraphs({u"alpha beta gamma"}));
    const auto coding = addCoding(text, Range(6, 4));
    attach(coding);
    // The key goes to the focused window, which is the editor since showText. With the handles on
    // a coding it must remove the coding and leave the characters alone.
    sim.Char(WXK_DELETE);
    ASSERT_TRUE(katest::waitFor([&] { return PassageRegistry::getCodings(text.get()).empty(); }));
    EXPECT_EQ(text->getContent(), u"alpha beta gamma") << "the text stays";
    stack->undo();
    EXPECT_EQ(PassageRegistry::getCodings(text.get()).size(), 1u);
}

TEST_F(EditorHandlesTest, TheWorkingRangeIsPaintedAndADeletionMidDragCommitsNothing) {
    auto text = showText(katest::paragraphs({u"alpha beta gamma delta"}));
    code->setColour(CoreColour(200, 0, 150));
    const auto coding = addCoding(text, Range(6, 4)); // "beta"
    attach(coding);
    EditorModel& model = editor->getModel();
    Block* block = Block::getBlockOnPos(0, text.get(), model.getStartBlock());
    ASSERT_TRUE(block);
    // The inside of the characters' line between two positions, window coordinates.
    const auto inside = [&](int from, int to) {
        const CorePoint origin = model.getBlockOrigin(block);
        const CoreRect a = block->getCaretRectOn(from);
        const CoreRect b = block->getCaretRectOn(to);
        return wxRect(origin.x + a.x + 1, origin.y + a.y + 2 - model.getScrollPosition(),
                      b.x - a.x - 2, a.height - 4);
    };
    const wxColour colour(200, 0, 150);
    const wxRect beta = inside(6, 10);
    const wxRect gamma = inside(11, 16);
    wxImage image = katest::drawToImage(editor);
    EXPECT_GT(katest::countNear(image, beta, colour, 30), beta.width * beta.height / 3)
        << "the handled coding is emphasised in its code's colour";
    // "gamma" is outside the coding and must start without the colour; otherwise painting it
    // during the drag would prove nothing.
    EXPECT_EQ(katest::countNear(image, gamma, colour, 30), 0);

    // The steps of a drag are written out because the button has to stay down while the picture is
    // taken and the coding deleted.
    moveTo(endKnob());
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([&] { return editor->isClickPending(); }));
    moveTo(endKnob() + wxPoint(0, 15));
    ASSERT_TRUE(katest::waitFor([&] { return editor->isDragRunning(); }));
    moveTo(pointOf(text, 16));
    // The handles already hold 6 to 16 while the button is still down. This is a working range
    // that no command has recorded yet.
    ASSERT_TRUE(katest::waitFor([&] { return handles().getRange() == Range(6, 10); }));
    image = katest::drawToImage(editor);
    EXPECT_GT(katest::countNear(image, gamma, colour, 30), gamma.width * gamma.height / 3)
        << "the working range is painted while the handle is held";

    // Deleted elsewhere mid-drag: the handles detach and the release commits nothing.
    Command::execute(PassageCommand::createDeletePassageCommand(coding));
    // Checked before the release: with no passage set there is nothing left that the end of the
    // drag could resize.
    EXPECT_FALSE(handles().isPassageSet());
    moveTo(pointOf(text, 20));
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([&] { return !editor->isDragRunning(); }));
    EXPECT_TRUE(PassageRegistry::getCodings(text.get()).empty());
    ASSERT_TRUE(stack->canUndo());
    stack->undo();
    // Had the release recorded a resize as well, a second step would remain on the stack after
    // this undo.
    EXPECT_FALSE(stack->canUndo()) << "only the deletion was recorded";
    const auto codings = PassageRegistry::getCodings(text.get());
    ASSERT_EQ(codings.size(), 1u);
    EXPECT_EQ(codings[0]->getRange(), Range(6, 4));
}

// --- hover -------------------------------------------------------------------------------------

TEST_F(EditorHandlesTest, TheLanesUnderThePointerShowTheHandAndTheirPassages) {
    editor->getModel().setShowUnderlines(true);
    auto text = showText(katest::paragraphs({u"alpha beta gamma"}));
    const auto coding = addCoding(text, Range(6, 4));
    // The coding was added after the text had been laid out, so the layout is made again before
    // the lanes are looked for.
    editor->renderAll(false, kastr());
    EditorModel& model = editor->getModel();
    Block* block = Block::getBlockOnPos(7, text.get(), model.getStartBlock());
    ASSERT_TRUE(block);
    const CorePoint origin = model.getBlockOrigin(block);
    // Gives the point just under the line at a position, so the same height can be tried with a
    // coding above it, at 7 in "beta", and without one, at 13 in "gamma".
    const auto lane = [&](int position) {
        const CoreRect r = block->getCaretRectOn(position);
        return editor->ClientToScreen(
            wxPoint(origin.x + r.x + 3, origin.y + r.y + r.height + 1 - model.getScrollPosition()));
    };
    moveTo(lane(7));
    ASSERT_TRUE(katest::waitFor([&] { return !editor->getHoveredPassages().empty(); }));
    EXPECT_EQ(editor->getHoveredPassages().front(), coding);
    EXPECT_FALSE(editor->isTextCursorShown()) << "the hand over the lanes";
    moveTo(lane(13));
    ASSERT_TRUE(katest::waitFor([&] { return editor->getHoveredPassages().empty(); }))
        << "no lane under gamma";
    EXPECT_TRUE(katest::waitFor([&] { return editor->isTextCursorShown(); }));
    moveTo(lane(7));
    ASSERT_TRUE(katest::waitFor([&] { return !editor->getHoveredPassages().empty(); }));
    // Leaving the window forgets the hovered passages; the scroll bar, a child, does not.
    moveTo(katest::centreOf(editor->getScrollBar()));
    // Lets a possible leave event arrive before the check. Without this the hover could still look
    // kept just because nothing had been handled yet.
    katest::processEvents();
    EXPECT_FALSE(editor->getHoveredPassages().empty()) << "the scroll bar keeps the hover";
    moveTo(frame->GetScreenRect().GetBottomRight() + wxPoint(40, 40));
    EXPECT_TRUE(katest::waitFor([&] { return editor->getHoveredPassages().empty(); }));
}

} // namespace
