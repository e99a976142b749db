// The document range pin in real frames: the shown range and its widening by "Show more" with
// the reading position, selections and open comments kept, the button's state, the header's
// reactions to its document and the request to be removed when the document goes.
#include "PinboardTestSupport.h"

#include "common/event_pump.h"
#include "common/pointer_input.h"
#include "controls/KaButton.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editorcore/EditorModel.h"
#include "pinboard/DocRangePin.h"

#include <algorithm>

using namespace pintest;
using katest::processEvents;
using katest::waitFor;

namespace {

// Puts document range pins on a plain frame and checks them against the document they show. The
// fixture stands in for the board: it owns the frame, lays out the pins in a vertical sizer and
// counts the close requests that reach it in a shared counter, without acting on them. The tests
// build a document through commands, show a pin for a range of it, then click "Show more" or
// change the document and compare the pin's range, editor and button with what they expect.
// Painting and requests can arrive later through the event loop, so results are read after pumping
// or waiting.
class DocRangePinTest : public PinboardFixture {
protected:
    void SetUp() override {
        PinboardFixture::SetUp();
        board = new wxFrame(nullptr, wxID_ANY, "board", wxPoint(0, 0), wxSize(600, 500));
        board->SetSizer(new wxBoxSizer(wxVERTICAL));
        board->Bind(
            PIN_CLOSE_REQUEST, [this](wxCommandEvent&) { ++requests; }, Pin::CLOSE_REQUEST_ID);
    }
    // Destroying a top-level frame is deferred by wxWidgets, so the events are pumped here to let
    // the frame and its pins go before the base fixture is torn down.
    void TearDown() override {
        if (board)
            board->Destroy();
        board = nullptr;
        processEvents();
        PinboardFixture::TearDown();
    }
    // Can be called more than once in a test: the frame is shown the first time only, and further
    // pins share its height. It returns after both the header canvas and the editor have been
    // drawn, so a test starts from a settled view.
    DocRangePin* showPin(const DocRange& range) {
        DocRangePin* pin = DocRangePin::create(board, range);
        board->GetSizer()->Add(pin, 1, wxEXPAND);
        if (!board->IsShown()) {
            EXPECT_TRUE(katest::showAndWait(board));
        }
        board->Layout();
        EXPECT_TRUE(katest::waitUntilDrawn(pin->getCanvas()));
        EXPECT_TRUE(katest::waitUntilDrawn(pin->getEditor()));
        return pin;
    }
    /// The span of the editor's blocks of the document (memo blocks left out).
    static Range shownSpan(Pin* pin, const std::shared_ptr<Document>& document) {
        // -1 stands for no block found yet. Blocks 10 to 20 and 20 to 35 give start 10 and end 35,
        // returned as Range(10, 25), since a Range takes a start and a length. Gaps between blocks
        // don't show in the result.
        int start = -1;
        int end = -1;
        for (const DocRange& entry : pin->getEditor()->getModel().getData())
            if (entry.getDocument() == document) {
                start = start < 0 ? entry.getStart() : std::min(start, entry.getStart());
                end = std::max(end, entry.getEnd());
            }
        return start < 0 ? Range::NULL_RANGE : Range(start, end - start);
    }
    // Sends the event straight to the button's handler instead of moving the pointer. It is
    // handled before the call returns, and it gets through even when the button is disabled.
    void clickShowMore(DocRangePin* pin) {
        wxCommandEvent click(wxEVT_BUTTON, DocRangePin::SHOW_MORE_BUTTON_ID);
        click.SetEventObject(pin->getShowMoreButton());
        pin->getShowMoreButton()->GetEventHandler()->ProcessEvent(click);
    }

    /// A text of the words in paragraphs of twelve words each.
    std::shared_ptr<Text> paragraphText(const kastr& title, int count) {
        const kastr content = words(count);
        Command::execute(DocumentCommand::createNewTextCommand(
            title, content, Document::computeParaStarts(content), nullptr, project));
        // Relies on the registry listing the text just created last.
        return DocumentRegistry::getAllTexts(project).back();
    }

    wxFrame* board = nullptr;
    int requests = 0;
};

// Counts the paint events of a window for as long as the counter lives. The window must outlive
// it, because the destructor unbinds the handler.
struct DocRangePinPaintCounter {
    explicit DocRangePinPaintCounter(wxWindow* w) : window(w) {
        window->Bind(wxEVT_PAINT, &DocRangePinPaintCounter::on, this);
    }
    ~DocRangePinPaintCounter() { window->Unbind(wxEVT_PAINT, &DocRangePinPaintCounter::on, this); }
    void on(wxPaintEvent& event) {
        ++paints;
        // Without Skip the window's own paint handler would not run and the header would stay
        // undrawn.
        event.Skip();
    }
    wxWindow* window;
    int paints = 0;
};

} // namespace

TEST_F(DocRangePinTest, TheButtonIsDisabledExactlyWhenTheWholeDocumentShows) {
    auto shown = paragraphText(u"Short", 30);
    const int length = shown->getContentLength();
    struct Case {
        const char* name;
        Range range;
        bool enabled;
    } cases[] = {
        {"whole text", Range(0, length), false},
        {"from the start to before the end", Range(0, length - 3), true},
        {"in the middle", Range(20, 10), true},
        {"beyond the end", Range(0, length + 50), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DocRangePin* pin = showPin(DocRange(shown, c.range));
        EXPECT_EQ(pin->getShowMoreButton()->IsEnabled(), c.enabled);
        EXPECT_EQ(pin->getShowMoreButton()->GetId(), DocRangePin::SHOW_MORE_BUTTON_ID);
        EXPECT_EQ(pin->getEditor()->getEditorStyle(), DocRangePin::DOC_RANGE_EDITOR_STYLE | 0x80);
        // The old pin leaves the sizer and the frame before the next case, so each pin is laid out
        // alone.
        board->GetSizer()->Detach(pin);
        pin->Destroy();
        processEvents();
    }
}

TEST_F(DocRangePinTest, ShowMoreWidensByWordsAndParagraphsKeepingTheReadingPosition) {
    auto shown = paragraphText(u"Long", 2400);
    // Covers 6000 to 7800, leaving text on both sides to widen into. The comment at 6002 to 6006
    // and the selection at 6004 to 6007 both lie inside it.
    const Range created(6000, 1800);
    auto comment = PassageRegistry::create(shown, Range(6002, 4));
    PassageRegistry::insert(comment);
    auto memo = DocumentRegistry::createMemo(comment, u"open note", {0});
    DocumentRegistry::insert(memo, -1, project, false);
    comment->addMemo(memo);

    DocRangePin* pin = showPin(DocRange(shown, created));
    EditorModel& model = pin->getEditor()->getModel();
    EXPECT_EQ(shownSpan(pin, shown), created);
    model.showComments({comment}, false);
    pin->getEditor()->renderAll(false, kastr());
    auto selection = std::make_shared<Selection>(shown, Range(6004, 3));
    model.setSelections({selection});
    // Scrolled into the shown range, so that the top of the view cuts a line of it.
    model.scroll(47);
    ASSERT_TRUE(katest::waitUntilDrawn(pin->getEditor()));
    const ScrollPos before = model.getScrollPos();
    ASSERT_GE(before.pos, created.getStart());
    // A view starting exactly at a line's top would also pass if widening lost the offset, so a
    // cut line is required first.
    ASSERT_GT(before.offset, 0);
    ASSERT_EQ(before.document, shown.get());

    clickShowMore(pin);
    // Widened by words first, then out to paragraph bounds; the other order could end in the
    // middle of a paragraph.
    Range expected = shown->getRangeByParagraphBounding(shown->getRangeByWords(created, 20));
    EXPECT_EQ(pin->getShownRange().getRange(), expected);
    // The pin reports the untrimmed range while the editor's blocks cover the trimmed one, so the
    // two are compared separately.
    DocRange trimmed(shown, expected);
    trimmed.trim();
    EXPECT_EQ(shownSpan(pin, shown), trimmed.getRange());
    EXPECT_LT(trimmed.getStart(), created.getStart());
    EXPECT_GT(trimmed.getEnd(), created.getEnd());

    ASSERT_TRUE(katest::waitUntilDrawn(pin->getEditor()));
    const ScrollPos after = model.getScrollPos();
    EXPECT_EQ(after.document, before.document);
    EXPECT_EQ(after.pos, before.pos);
    EXPECT_EQ(after.offset, before.offset);
    ASSERT_EQ(model.getSelections().size(), 1U);
    EXPECT_EQ(model.getSelections().front()->getRange(), Range(6004, 3));
    const EditorModel::CommentList open = model.getShownComments();
    EXPECT_NE(std::find(open.begin(), open.end(), comment), open.end());
    EXPECT_TRUE(pin->getShowMoreButton()->IsEnabled());

    // Clicked on, the range reaches the whole text and the button turns off.
    int clicks = 1;
    // The limit turns a button that never goes off into a failed expectation below instead of an
    // endless loop.
    while (pin->getShowMoreButton()->IsEnabled() && clicks < 500) {
        clickShowMore(pin);
        ++clicks;
    }
    EXPECT_FALSE(pin->getShowMoreButton()->IsEnabled());
    EXPECT_EQ(pin->getShownRange().getStart(), 0);
    EXPECT_GE(pin->getShownRange().getEnd(), shown->getContentLength());
    // Widening belongs to the pin alone; its item keeps the range it was created with.
    EXPECT_EQ(pin->getPinable().getDocRange().getRange(), created);

    // Built anew from its item, as after a trip through the popup: the created range again.
    DocRangePin* again = showPin(pin->getPinable().getDocRange());
    EXPECT_EQ(again->getShownRange().getRange(), created);
    EXPECT_EQ(shownSpan(again, shown), created);
    EXPECT_TRUE(again->getShowMoreButton()->IsEnabled());
}

TEST_F(DocRangePinTest, ATitleChangeRepaintsTheHeaderAndAContentEditDoesNot) {
    auto shown = newText(u"Titled", words(60));
    DocRangePin* pin = showPin(DocRange(shown, Range(10, 20)));
    // Drains paints left from showing the pin, which would otherwise be counted against the edit.
    processEvents();
    {
        DocRangePinPaintCounter counter(pin->getCanvas());
        // Position 200 is well behind the shown range, which ends at 30.
        Command::execute(DocumentCommand::createInsertTextCommand(shown, 200, u"more ", {}));
        processEvents();
        EXPECT_EQ(counter.paints, 0);
    }
    DocRangePinPaintCounter counter(pin->getCanvas());
    Command::execute(DocumentCommand::createSetTitleCommand(shown, u"Renamed"));
    EXPECT_TRUE(waitFor([&] { return counter.paints > 0; }));
    EXPECT_EQ(requests, 0);
}

TEST_F(DocRangePinTest, DeletingItsDocumentAsksOnceToBeRemoved) {
    auto shown = newText(u"Doomed", words(60));
    auto other = newText(u"Other", words(60));
    DocRangePin* pin = showPin(DocRange(shown, Range(10, 20)));
    Command::execute(DocumentCommand::createDeleteDocumentCommand(other));
    processEvents();
    EXPECT_EQ(requests, 0);
    Command::execute(DocumentCommand::createDeleteDocumentCommand(shown));
    EXPECT_TRUE(waitFor([&] { return requests > 0; }));
    // Gives a second request the chance to arrive before the count is compared with one.
    processEvents();
    EXPECT_EQ(requests, 1);
    // The pin only asks: it stays a child of the board until the receiver removes it.
    EXPECT_NE(pin->GetParent(), nullptr);
}

TEST_F(DocRangePinTest, ADocumentWithoutContentShowsNothingAndDisablesTheButton) {
    Command::execute(DocumentCommand::createNewTextCommand(u"Empty", project));
    auto empty = DocumentRegistry::getAllTexts(project).back();
    ASSERT_EQ(empty->getContentLength(), 0);
    DocRangePin* pin = showPin(DocRange(empty, Range(0, 0)));
    EXPECT_FALSE(pin->getShowMoreButton()->IsEnabled());
    // The click reaches the handler despite the disabled button, so widening an empty range must
    // leave the state as it was.
    clickShowMore(pin);
    EXPECT_FALSE(pin->getShowMoreButton()->IsEnabled());
}
