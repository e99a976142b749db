// The base of the pin windows, driven through a pin kind of the tests' own in real frames: the
// header's icons with the real pointer, the request to the owner, the view state, the highlight
// and what a destroyed pin leaves behind.
#include "PinboardTestSupport.h"

#include "common/pointer_input.h"
#include "common/window_pixels.h"
#include "controls/KaButton.h"
#include "editor/ToolBarEditorController.h"
#include "editorcore/EditorModel.h"
#include "entityrows/PaintedEntity.h"
#include "gui/GuiColours.h"
#include "gui/ImageResources.h"
#include "mediagui/MediaPlayer.h"
#include "pgf/PaintedSizer.h"
#include "pinboard/PinableUserData.h"
#include "utils/Timestamp.h"

#include <wx/uiaction.h>
#include <wx/weakref.h>

using namespace pintest;
using katest::processEvents;
using katest::waitFor;

namespace {

// Gives each test a board frame that is not shown yet and counts the close requests arriving
// there. As the handler sits on the board and not on the pin, a count also proves that the request
// climbed to the owner.
class PinTest : public PinboardFixture {
protected:
    void SetUp() override {
        PinboardFixture::SetUp();
        board = new wxFrame(nullptr, wxID_ANY, "board", wxPoint(0, 0), wxSize(700, 600));
        board->SetSizer(new wxBoxSizer(wxVERTICAL));
        // Bound for the one id, so other commands from the pin's controls are not counted. The
        // sender is kept to show which pin asked.
        board->Bind(
            PIN_CLOSE_REQUEST,
            [this](wxCommandEvent& event) {
                ++requests;
                requester = event.GetEventObject();
            },
            Pin::CLOSE_REQUEST_ID);
    }
    // Destroying the board takes the pins in it along. The frame's deletion is merely scheduled,
    // so events have to run before the base fixture goes.
    void TearDown() override {
        if (board)
            board->Destroy();
        board = nullptr;
        processEvents();
        PinboardFixture::TearDown();
    }
    /// A test pin of the text in the window's sizer, shown and painted.
    TestPin* showPin(wxWindow* parent, const std::shared_ptr<Text>& shown) {
        TestPin* pin = TestPin::create(parent, shown);
        parent->GetSizer()->Add(pin, 1, wxEXPAND);
        parent->Layout();
        wxWindow* top = wxGetTopLevelParent(parent);
        // A test may put a second pin into a frame that is already on the screen. For a pin in a
        // nested frame, the window shown here is that frame and not the board.
        if (!top->IsShown()) {
            // EXPECT and not ASSERT, as a fatal assertion cannot be used in a function that
            // returns a value.
            EXPECT_TRUE(katest::showAndWait(top));
        }
        top->Layout();
        EXPECT_TRUE(katest::waitUntilDrawn(pin->getCanvas()));
        // The tack has a rectangle only after the header's layout. Waiting here lets clickIcon()
        // look its scope up once, without polling.
        EXPECT_TRUE(waitFor([&] {
            return scopeRect(pin->getCanvas(), PinEntityFactory::PIN_STATE_SCOPE).has_value();
        }));
        return pin;
    }
    // Returns null if the header has no entity or the entity no tack. The tests call this anew for
    // each check and do not keep the pointer, as a toggle changes the icon.
    static const PaintedEntity::EntityIcon* tackOf(Pin* pin) {
        PaintedEntity* entity = PinEntityFactory::findLastEntity(pin->getCanvas()->getSizer());
        if (!entity)
            return nullptr;
        for (const PaintedEntity::EntityIcon& icon : entity->getIcons())
            if (icon.scopeId == PinEntityFactory::PIN_STATE_SCOPE)
                return &icon;
        return nullptr;
    }
    void clickIcon(Pin* pin, ScopeId id) {
        const std::optional<wxRect> rect = scopeRect(pin->getCanvas(), id);
        ASSERT_TRUE(rect);
        wxUIActionSimulator sim;
        katest::clickAt(sim, screenCentre(pin->getCanvas(), *rect));
        processEvents();
    }

    wxFrame* board = nullptr;
    int requests = 0;
    wxObject* requester = nullptr;
};

/// Counts the paints of a window while alive.
struct PinPaintCounter {
    explicit PinPaintCounter(wxWindow* w) : window(w) {
        window->Bind(wxEVT_PAINT, &PinPaintCounter::on, this);
    }
    // The window outlives the counter, which sits on the stack, so the handler must be taken off
    // again.
    ~PinPaintCounter() { window->Unbind(wxEVT_PAINT, &PinPaintCounter::on, this); }
    void on(wxPaintEvent& event) {
        ++paints;
        // Lets the window's own paint handler run as well; without this the counter would swallow
        // the painting it counts.
        event.Skip();
    }
    wxWindow* window;
    int paints = 0;
};

} // namespace

TEST_F(PinTest, InitBuildsTheComponentsMarksTheEditorAndBuildsTheContentOnce) {
    TestPin* pin = showPin(board, text);
    EXPECT_EQ(pin->builds, 1);
    Editor* editor = pin->getEditor();
    ASSERT_NE(editor, nullptr);
    EXPECT_EQ(editor->GetId(), Pin::EDITOR_ID);
    // Compared with the whole mask, so that all bits of the style must be set and not just one of
    // them.
    EXPECT_EQ(editor->getEditorStyle() & Pin::PIN_EDITOR_STYLE, Pin::PIN_EDITOR_STYLE);
    EXPECT_EQ(editor->getEditorStyle() & Pin::EDITOR_STYLE, Pin::EDITOR_STYLE);
    EXPECT_EQ(editor->GetParent(), pin);
    EXPECT_EQ(pin->getCanvas()->GetName(), "Pin tab");
    EXPECT_EQ(pin->getPinPopupButton()->GetId(), Pin::PIN_POPUP_BUTTON_ID);
    // The popup button and the media player are built along with the pin but start hidden.
    EXPECT_FALSE(pin->getPinPopupButton()->IsShown());
    EXPECT_FALSE(pin->getMediaPlayer()->IsShown());
    EXPECT_FALSE(pin->isPinned());
    EXPECT_TRUE(ToolBarEditorController::getInstance().isRegistered(editor));
    const auto* data =
        dynamic_cast<const PinableUserData*>(pin->getCanvas()->getSizer()->getUserData());
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->pinable, pin->getPinable());
    // The header row sits above the editor.
    EXPECT_LT(pin->getCanvas()->GetRect().GetBottom(), editor->GetRect().GetTop());

    pin->showPinPopupButton(true);
    EXPECT_TRUE(pin->getPinPopupButton()->IsShown());
    EXPECT_GT(pin->getPinPopupButton()->GetRect().GetLeft(), pin->getCanvas()->GetRect().GetLeft());
    pin->showPinPopupButton(false);
    EXPECT_FALSE(pin->getPinPopupButton()->IsShown());
}

// Clicks twice, to pinned and back. The tooltip names what the next click would do, so it is
// PINBOARD_UNPIN while the pin is pinned. Toggling sends no close request.
TEST_F(PinTest, TheTackTogglesThePinnedStateWithItsImagesAndToolTip) {
    TestPin* pin = showPin(board, text);
    struct Step {
        bool pinned;
        KaImageResource* white;
        KaImageResource* dark;
        const char* key;
    };
    const Step steps[] = {
        {true, ImageResources::TACK_WHITE, ImageResources::TACK_DARK, "PINBOARD_UNPIN"},
        {false, ImageResources::TACK_OUTLINE_WHITE, ImageResources::TACK_OUTLINE_DARK,
         "PINBOARD_PIN"},
    };
    ASSERT_NE(tackOf(pin), nullptr);
    EXPECT_EQ(tackOf(pin)->toolTipKey, "PINBOARD_PIN");
    for (const Step& step : steps) {
        SCOPED_TRACE(step.pinned);
        clickIcon(pin, PinEntityFactory::PIN_STATE_SCOPE);
        ASSERT_TRUE(waitFor([&] { return pin->isPinned() == step.pinned; }));
        EXPECT_EQ(tackOf(pin)->whiteImage, step.white);
        EXPECT_EQ(tackOf(pin)->darkImage, step.dark);
        EXPECT_EQ(tackOf(pin)->toolTipKey, step.key);
    }
    EXPECT_EQ(requests, 0);
}

TEST_F(PinTest, SettingTheCurrentPinnedStateRepaintsNothing) {
    TestPin* pin = showPin(board, text);
    processEvents();
    // A new pin is unpinned, so the first round measures at once. The second changes the state
    // first, which also proves that the counter sees a repaint when there is one.
    for (bool state : {false, true}) {
        SCOPED_TRACE(state);
        if (pin->isPinned() != state) {
            // The control: a change repaints the header.
            PinPaintCounter counter(pin->getCanvas());
            pin->setPinned(state);
            ASSERT_TRUE(waitFor([&] { return counter.paints > 0; }));
        }
        // Runs the paints still owed to the change, which the counter below would otherwise take
        // for its own.
        processEvents();
        PinPaintCounter counter(pin->getCanvas());
        pin->setPinned(state);
        processEvents();
        EXPECT_EQ(counter.paints, 0);
        EXPECT_EQ(pin->isPinned(), state);
    }
}

TEST_F(PinTest, TheCloseIconQueuesOneRequestAndThePinStays) {
    TestPin* pin = showPin(board, text);
    clickIcon(pin, PaintedEntity::CLOSE_SCOPE);
    ASSERT_TRUE(waitFor([&] { return requests == 1; }));
    // Further events run after the first request, so that a duplicate would show in the count.
    processEvents();
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(requester, pin);

    // Queued, never processed on the spot: the pin is there when close returns.
    wxWeakRef<Pin> alive(pin);
    pin->close();
    EXPECT_EQ(requests, 1);
    // The weak reference turns null when the pin is destroyed, so it can be tested without
    // touching the window.
    EXPECT_TRUE(alive);
    ASSERT_TRUE(waitFor([&] { return requests == 2; }));
    // Even with the request delivered the pin lives on: closing it is left to whoever handles the
    // request.
    EXPECT_TRUE(alive);
}

// In wxWidgets a command event climbs past a frame, while a dialog by default stops it.
TEST_F(PinTest, AFrameBetweenPinAndBoardNeverTakesTheRequestForACloseEvent) {
    // The request climbs through a frame with a close handler of its own to the board.
    auto* middle = new wxFrame(board, wxID_ANY, "middle", wxPoint(20, 20), wxSize(600, 500));
    middle->SetSizer(new wxBoxSizer(wxVERTICAL));
    int closes = 0;
    // Counts and vetoes, so that a close event arriving here would show in the count and still
    // leave the frame up for the checks below.
    middle->Bind(wxEVT_CLOSE_WINDOW, [&closes](wxCloseEvent& event) {
        ++closes;
        event.Veto();
    });
    // Shown here because showPin() shows just the frame nearest to the pin, which is the middle
    // one.
    ASSERT_TRUE(katest::showAndWait(board));
    TestPin* pin = showPin(middle, text);
    ASSERT_TRUE(middle->IsShown());
    clickIcon(pin, PaintedEntity::CLOSE_SCOPE);
    ASSERT_TRUE(waitFor([&] { return requests == 1; }));
    processEvents();
    EXPECT_EQ(closes, 0);
    EXPECT_TRUE(middle->IsShown());
    EXPECT_EQ(requests, 1);
}

TEST_F(PinTest, ClicksOutsideTheIconsAndOfOtherCanvasesChangeNothing) {
    TestPin* pin = showPin(board, text);
    // No click yet: the last click scope is empty.
    pin->onSelectionItem(KaCanvasActionSlotData{pin->getCanvas()});
    // Another canvas's click.
    auto* other = new KaCanvas(board, wxID_ANY, 0, "other", true);
    pin->onSelectionItem(KaCanvasActionSlotData{other});
    // The label of the entity.
    const std::optional<wxRect> body = scopeRect(pin->getCanvas(), PaintedEntity::BODY_SCOPE);
    ASSERT_TRUE(body);
    wxUIActionSimulator sim;
    // In the popup's entries a click on the body selects the item; in a pin's header it does
    // nothing.
    katest::clickAt(sim, screenLeft(pin->getCanvas(), *body));
    processEvents();
    EXPECT_FALSE(pin->isPinned());
    EXPECT_EQ(requests, 0);
}

TEST_F(PinTest, TheViewStateTravelsToANewPinOfTheSameItem) {
    const auto memo = newText(u"Long", words(2000));
    const int far = static_cast<int>(memo->getContent().size()) / 2;
    struct Case {
        const char* name;
        int start;
        // Tells whether the origin lies outside what a new pin shows at first, so that applying
        // the state has to scroll.
        bool scrolls;
    };
    const Case cases[] = {{"visible: left alone", 10, false}, {"further down: centred", far, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TestPin* first = showPin(board, memo);
        first->setSearchString(u"abc", static_cast<SearchMode>(1));
        first->scrollToOrigin(DocRange(memo, Range(c.start, 5)));
        first->setPinned(true);
        // Taken before the pin is destroyed and applied to another one, so the state has to be
        // complete without its pin.
        const PinViewState state = first->getViewState();
        EXPECT_EQ(state.origin.getDocument(), memo);
        EXPECT_EQ(state.origin.getStart(), c.start);
        EXPECT_EQ(state.origin.getRange().getLength(), 5);
        EXPECT_EQ(state.searchString, u"abc");
        EXPECT_EQ(state.searchMode, 1);
        EXPECT_TRUE(state.pinned);
        first->Destroy();
        processEvents();

        TestPin* second = showPin(board, memo);
        EditorModel& model = second->getEditor()->getModel();
        // The new pin starts at the top, so a scroll position seen later comes from the state
        // applied to it.
        ASSERT_EQ(model.getScrollPosition(), 0);
        second->applyViewState(state);
        EXPECT_TRUE(second->isPinned());
        EXPECT_EQ(model.getSearchString(), u"abc");
        EXPECT_EQ(model.getSearchMode(), 1);
        EXPECT_EQ(second->getOrigin().getStart(), c.start);
        if (c.scrolls) {
            ASSERT_TRUE(waitFor([&] { return model.getScrollPosition() > 0; }));
            // Centred: the view's top lies well before the origin, not at it.
            const ScrollPos top = model.getScrollPos();
            EXPECT_EQ(top.document, memo.get());
            // For an origin at 5000 the view must start before 4900. Scrolling the origin just to
            // the top of the view would give about 5000 and fail.
            EXPECT_LT(top.pos, c.start - 100);
        } else {
            // Scrolling is put off until events run, so an unchanged position proves something
            // only after they have.
            processEvents();
            EXPECT_EQ(model.getScrollPosition(), 0);
        }
        second->Destroy();
        processEvents();
    }
}

// A state with nothing but the pinned flag set changes that flag alone; the search, the origin and
// the scroll position stay as the pin had them.
TEST_F(PinTest, AnEmptySearchAndAnOriginOnNoDocumentKeepThePinsOwn) {
    const auto memo = newText(u"Long", words(2000));
    TestPin* pin = showPin(board, memo);
    pin->setSearchString(u"word", static_cast<SearchMode>(0));
    pin->scrollToOrigin(DocRange(memo, Range(40, 3)));
    processEvents();
    EditorModel& model = pin->getEditor()->getModel();
    const int scroll = model.getScrollPosition();

    PinViewState state;
    state.pinned = true;
    pin->applyViewState(state);
    EXPECT_TRUE(pin->isPinned());
    EXPECT_EQ(model.getSearchString(), u"word");
    EXPECT_EQ(pin->getOrigin().getDocument(), memo);
    EXPECT_EQ(pin->getOrigin().getStart(), 40);
    processEvents();
    EXPECT_EQ(model.getScrollPosition(), scroll);

    // An origin on a document deleted meanwhile, which the editor does not show: no scroll, no
    // assert.
    const auto gone = newText(u"Gone", words(300));
    Command::execute(DocumentCommand::createDeleteDocumentCommand(gone));
    // The variable still holds the text object after the command, so the origin names a document
    // that exists in memory but is deleted.
    state.origin = DocRange(gone, Range(200, 4));
    pin->applyViewState(state);
    processEvents();
    EXPECT_EQ(model.getScrollPosition(), scroll);
}

// Two pins of the same text stand side by side; the one left plain is the control for the colour
// count.
TEST_F(PinTest, APinHighlightedBeforeItsFirstPaintShowsTheHighlight) {
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    board->GetSizer()->Add(row, 1, wxEXPAND);
    // Created directly and not by showPin(), which would show and paint the pin before the
    // highlight could be set.
    TestPin* lit = TestPin::create(board, text);
    TestPin* plain = TestPin::create(board, text);
    row->Add(lit, 1, wxEXPAND);
    row->Add(plain, 1, wxEXPAND);
    lit->setHighlighted(true);
    ASSERT_TRUE(katest::showAndWait(board));
    board->Layout();
    ASSERT_TRUE(katest::waitUntilDrawn(lit->getCanvas()));
    ASSERT_TRUE(katest::waitUntilDrawn(plain->getCanvas()));
    const auto highlighted = [](const wxImage& image) {
        const wxRect area(0, 0, image.GetWidth(), image.GetHeight());
        // Asks for more than a third of the pixels and not for all of them, since the row's label
        // and icons cover part of the colour. In an area of 300 by 30 that is more than 3000.
        return katest::countNear(image, area, PINBOARD_SELECTION_CLR, 6) >
               image.GetWidth() * image.GetHeight() / 3;
    };
    EXPECT_TRUE(katest::waitForScreen(lit->getCanvas(), highlighted));
    EXPECT_FALSE(highlighted(katest::screenImage(plain->getCanvas())));
    // Off again: the theme's colours come back.
    lit->setHighlighted(false);
    lit->getCanvas()->Refresh();
    EXPECT_TRUE(katest::waitForScreen(lit->getCanvas(),
                                      [&](const wxImage& image) { return !highlighted(image); }));
}

TEST_F(PinTest, APinDestroyedBeforeItsScrollRunsIsNotTouched) {
    const auto memo = newText(u"Long", words(2000));
    TestPin* pin = showPin(board, memo);
    // An origin near the end lies out of view, so that a scroll is really due when the pin goes.
    pin->scrollToOrigin(DocRange(memo, Range(static_cast<int>(memo->getContent().size()) - 10, 3)));
    // Plain delete removes the pin on the spot, before another event runs, so that the queued
    // scroll finds it gone.
    delete pin;
    processEvents();
    EXPECT_EQ(requests, 0);
}

TEST_F(PinTest, TimestampsPlayInTheHiddenPlayerOfThePin) {
    TestPin* pin = showPin(board, text);
    MediaPlayer* player = pin->getMediaPlayer();
    EditorModel& model = pin->getEditor()->getModel();
    // Sets by hand what playing needs, the timestamp and the provider of the media, and then
    // raises the click's action without using the pointer.
    model.getState().lastTimestamp = Timestamp(5000);
    model.setLastEditorMediaProvider(text);
    pin->getEditor()->notifyEditorAction(EditorAction::TIMESTAMP_CLICKED);
    EXPECT_TRUE(player->isActive());
    bool everShown = false;
    EXPECT_TRUE(waitFor([&] {
        // Sampled at each poll, so that a player shown for a while and hidden again can be noticed
        // too.
        everShown = everShown || player->IsShown();
        return player->isPlaying() && player->getMediaPosMillis() >= 5000;
    }));
    EXPECT_FALSE(everShown);
    EXPECT_FALSE(player->IsShown());
    player->pause();
}

TEST_F(PinTest, NothingReachesADestroyedPin) {
    const auto memo = newText(u"Memo");
    TestPin* pin = showPin(board, memo);
    // Kept only as a key for isRegistered(); the test does not look into the editor, which goes
    // with its pin.
    const Editor* editor = pin->getEditor();
    pin->Destroy();
    processEvents();
    ToolBarEditorController& memos = ToolBarEditorController::getInstance();
    EXPECT_FALSE(memos.isRegistered(editor));
    // The setting belongs to a shared instance. It is switched and switched back, which tells the
    // registered editors twice and leaves it as it was for other tests.
    const bool shown = memos.isShowMemos();
    memos.updateMemosInComponents(!shown);
    memos.updateMemosInComponents(shown);
    Command::execute(
        DocumentCommand::createNewTextCommand(u"After", words(20), {0}, nullptr, project));
    // Deletes the very text the pin had shown, the change a connection left behind by the pin
    // would react to.
    Command::execute(DocumentCommand::createDeleteDocumentCommand(memo));
    processEvents();
    EXPECT_EQ(requests, 0);
}
