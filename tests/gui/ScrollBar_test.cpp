#include "gui/ScrollBar.h"

#include "WheelInput.h"

#include "common/gui_test_app.h"
#include "gui/GlobalEventFilter.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// A top-level window that contains scroll areas (the main window or a dialog).
class ScrollBarScrollFrame : public wxFrame, public ScrollBarSupport {
public:
    ScrollBarScrollFrame(const wxString& title, const wxPoint& pos, const wxSize& size)
        : wxFrame(nullptr, wxID_ANY, title, pos, size) {}
};

/// An area with a chosen view and content length along both axes; it scrolls to whatever its
/// bar's events say and remembers them.
class Area : public wxPanel, public Scrollable {
public:
    Area(wxWindow* parent, const wxPoint& pos, const wxSize& size)
        : wxPanel(parent, wxID_ANY, pos, size) {}
    wxSize getScrollViewSize() override { return wxSize(view, view); }
    wxSize getScrollSize() override { return wxSize(content, content); }
    void scroll(int position) override { scrolled.push_back(position); }

    int view = 100;
    int content = 1000;
    std::vector<int> scrolled;
};

/// The scroll events a bar emitted, by position.
struct EventLog {
    explicit EventLog(ScrollBar* bar) {
        bar->Bind(wxEVT_SCROLLBAR,
                  [this](wxCommandEvent& event) { positions.push_back(event.GetInt()); });
    }
    std::vector<int> positions;
};

/// A frame at a fixed place with an area of 300 x 400 and a vertical bar of 400 pixels beside it.
class ScrollBarTest : public ::testing::Test {
protected:
    ScrollBarTest() {
        frame = new ScrollBarScrollFrame("scroll", wxPoint(60, 60), wxSize(400, 450));
        area = new Area(frame, wxPoint(0, 0), wxSize(300, 400));
        bar = new ScrollBar(frame, wxID_ANY, wxPoint(300, 0), wxSize(24, 400));
        log = std::make_unique<EventLog>(bar);
    }
    ~ScrollBarTest() override {
        frame->Destroy();
        katest::processEvents();
    }
    /// Binds the area, shows the frame and lets the bar see its final size.
    void bind(bool vertical = true) {
        bar->setScrollObject(area, vertical);
        bar->setUseSynchronousScrollEvents(true);
        ASSERT_TRUE(katest::showAndWait(frame));
        bar->SetSize(vertical ? wxSize(24, 400) : wxSize(400, 24));
        bar->SendSizeEvent();
        katest::processEvents();
    }
    /// Draws the bar onto a bitmap of its size and returns the bitmap.
    wxBitmap drawToBitmap() {
        const wxSize size = bar->GetClientSize();
        wxBitmap bitmap(size);
        {
            wxMemoryDC dc(bitmap);
            DrawingSupportContext context;
            context.dc = &dc;
            bar->setDrawingContext(&context);
            bar->draw();
            bar->setDrawingContext(nullptr);
        }
        return bitmap;
    }
    /// A wheel event over the screen point, aimed at the window there, passed through the test
    /// application's event filter as real input is.
    bool wheel(wxWindow* target, const wxPoint& screen, int rotation, int modifiers = 0,
               int delta = 120, int lines = 3) {
        wxMouseEvent event(wxEVT_MOUSEWHEEL);
        event.SetEventObject(target);
        event.SetPosition(target->ScreenToClient(screen));
        event.m_wheelRotation = rotation;
        event.m_wheelDelta = delta;
        event.m_linesPerAction = lines;
        event.m_shiftDown = (modifiers & wxMOD_SHIFT) != 0;
        event.m_controlDown = (modifiers & wxMOD_CONTROL) != 0;
        event.m_altDown = (modifiers & wxMOD_ALT) != 0;
        return katest::eventFilter().filterEvent(event) == -1;
    }
    wxPoint areaCentre() const { return area->GetScreenRect().GetPosition() + wxPoint(150, 200); }
    /// Moves the pointer and waits until the display has it there.
    void pointAt(const wxPoint& screen) {
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([screen] { return wxGetMousePosition() == screen; }));
    }

    ScrollBarScrollFrame* frame;
    Area* area;
    ScrollBar* bar;
    std::unique_ptr<EventLog> log;
    wxUIActionSimulator sim;
};

TEST_F(ScrollBarTest, PickerLengthKeepsTheMinimumAndTheTrack) {
    struct Case {
        int view, content, position;
        bool picker;
        int length, top;
    } cases[] = {
        // 100 of 10,000 on a 400-pixel track would be 4 pixels: 32, and the track shrinks by 28.
        {100, 10000, 0, true, 32, 0}, {100, 10000, 9900, true, 32, 368},
        {200, 400, 0, true, 200, 0},  {200, 400, 200, true, 200, 200},
        {400, 400, 0, false, 0, 0}, // content no longer than the view: no picker
        {500, 400, 0, false, 0, 0},
    };
    bind();
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.view) + " of " + std::to_string(c.content));
        area->view = c.view;
        area->content = c.content;
        bar->setCurScrollPos(c.position);
        const wxBitmap bitmap = drawToBitmap();
        wxMemoryDC dc(const_cast<wxBitmap&>(bitmap));
        wxColour atTrack;
        dc.GetPixel(12, 1, &atTrack);
        if (!c.picker) {
            EXPECT_FALSE(bar->isActive());
            EXPECT_EQ(atTrack, bar->determineBackgroundColor());
            continue;
        }
        EXPECT_TRUE(bar->isActive());
        const wxRect picker = bar->getPickerRect();
        EXPECT_EQ(picker.height, c.length);
        EXPECT_EQ(picker.y, c.top);
        EXPECT_EQ(picker.width, ScrollBar::SCROLLBAR_DEFAULT_PICKER_WIDTH);
        EXPECT_EQ(picker.x, (24 - 8) / 2); // centred across the bar
        wxColour inPicker;
        dc.GetPixel(picker.x + 1, picker.y + picker.height / 2, &inPicker);
        EXPECT_NE(inPicker, bar->determineBackgroundColor());
    }
}

TEST_F(ScrollBarTest, PickerColourFollowsTheBackground) {
    bind();
    area->content = 10000;
    const wxColour red(200, 10, 10);
    struct Case {
        const char* name;
        wxColour background;
        wxColour picker;
        wxColour expected;
    } cases[] = {
        {"white background", *wxWHITE, wxColour(),
         ScrollBar::SCROLLBAR_PICKER_ALTERNATIVE_IF_WHITE_BG_CLR},
        {"other background", wxColour(40, 40, 40), wxColour(), ScrollBar::SCROLLBAR_PICKER_CLR},
        {"own colour", *wxWHITE, red, red},
    };
    for (const Case& c : cases) {
        bar->SetBackgroundColour(c.background);
        bar->setPickerClr(c.picker);
        const wxBitmap bitmap = drawToBitmap();
        wxMemoryDC dc(const_cast<wxBitmap&>(bitmap));
        wxColour pixel;
        const wxRect picker = bar->getPickerRect();
        dc.GetPixel(picker.x + 2, picker.y + 2, &pixel);
        EXPECT_EQ(pixel, c.expected) << c.name;
        dc.GetPixel(1, 1, &pixel);
        EXPECT_EQ(pixel, c.background) << c.name;
    }
}

TEST_F(ScrollBarTest, SetScrollPositionClampsAndEmitsOnlyOnChange) {
    bind();
    struct Case {
        const char* name;
        int from, to, flags;
        int expected;
        bool event;
    } cases[] = {
        {"past the end stops at content less view", 0, 5000, 1, 900, true},
        {"below zero stops at 0", 500, -50, 1, 0, true},
        {"the current position emits nothing", 300, 300, 1, 300, false},
        {"clamped to the current position emits nothing", 900, 950, 1, 900, false},
        {"flags 10: inside the view changes nothing", 300, 350, 10, 300, false},
        {"flags 10: outside the view is centred", 300, 700, 10, 650, true},
        {"flags 10: above the view is centred", 300, 100, 10, 50, true},
        {"centre", 0, 500, 2, 450, true},
        {"to the end", 0, 500, 4, 400, true},
    };
    for (const Case& c : cases) {
        bar->setCurScrollPos(c.from);
        log->positions.clear();
        bar->setScrollPosition(c.to, c.flags);
        EXPECT_EQ(bar->getScrollPosition(), c.expected) << c.name;
        EXPECT_EQ(log->positions, c.event ? std::vector<int>{c.expected} : std::vector<int>{})
            << c.name;
    }
    // addScrollPosition and reset are plain moves.
    bar->setCurScrollPos(100);
    bar->addScrollPosition(-30);
    EXPECT_EQ(bar->getScrollPosition(), 70);
    bar->reset();
    EXPECT_EQ(bar->getScrollPosition(), 0);
}

TEST_F(ScrollBarTest, QueuedScrollEventsArriveWithTheEventLoop) {
    bind();
    bar->setUseSynchronousScrollEvents(false);
    bar->setScrollPosition(200, ScrollBar::SCROLL_PLAIN);
    EXPECT_EQ(bar->getScrollPosition(), 200);
    EXPECT_TRUE(log->positions.empty());
    ASSERT_TRUE(katest::waitFor([this] { return !log->positions.empty(); }));
    EXPECT_EQ(log->positions, std::vector<int>{200});
}

TEST_F(ScrollBarTest, WheelTurnsBecomePixels) {
    struct Case {
        const char* name;
        bool vertical;
        std::vector<int> rotations;
        int modifiers;
        int moved; ///< pixels from 500
        bool consumed;
    } cases[] = {
        {"one notch away from the user scrolls up", true, {120}, 0, -30, true},
        {"one notch towards the user scrolls down", true, {-120}, 0, 30, true},
        {"two notches in one event", true, {-240}, 0, 60, true},
        {"four touch-pad turns of 30 make a notch", true, {30, 30, 30, 30}, 0, -30, true},
        {"three touch-pad turns are not yet a notch", true, {30, 30, 30}, 0, 0, true},
        {"a turn of 10 counts as 30", true, {10, 10, 10, 10}, 0, -30, true},
        {"a turn of 0 counts as a positive quarter", true, {0, 0, 0, 0}, 0, -30, true},
        {"Shift leaves a vertical bar alone", true, {-120}, wxMOD_SHIFT, 0, false},
        {"Shift turns the wheel to a horizontal bar", false, {-120}, wxMOD_SHIFT, 30, true},
        {"a horizontal bar ignores the plain wheel", false, {-120}, 0, 0, false},
        {"Control leaves the bar alone", true, {-120}, wxMOD_CONTROL, 0, false},
        {"Alt leaves the bar alone", true, {-120}, wxMOD_ALT, 0, false},
    };
    for (const Case& c : cases) {
        // A fresh bar per case: the wheel remainder and the orientation start anew.
        bar->Destroy();
        bar = new ScrollBar(frame, wxID_ANY, wxPoint(300, 0), wxSize(24, 400));
        log = std::make_unique<EventLog>(bar);
        bind(c.vertical);
        bar->setMoveWheelScrollingToIdle(false);
        bar->setCurScrollPos(500);
        for (int rotation : c.rotations)
            EXPECT_EQ(wheel(area, areaCentre(), rotation, c.modifiers), !c.consumed) << c.name;
        EXPECT_EQ(bar->getScrollPosition(), 500 + c.moved) << c.name;
    }
}

TEST_F(ScrollBarTest, WheelTurnsBeforeTheIdleEventGiveOneStepOfTheLast) {
    bind();
    bar->setCurScrollPos(500);
    EXPECT_FALSE(wheel(area, areaCentre(), -120));
    EXPECT_FALSE(wheel(area, areaCentre(), -240));
    EXPECT_EQ(bar->getScrollPosition(), 500); // nothing before the idle event
    wxTheApp->ProcessIdle();
    EXPECT_EQ(bar->getScrollPosition(), 560);
    EXPECT_EQ(log->positions, std::vector<int>{560});
}

TEST_F(ScrollBarTest, RealWheelInputReachesTheBarThroughTheApplicationFilter) {
    bind();
    pointAt(areaCentre());
    ASSERT_TRUE(katest::turnWheel(-1)); // one notch towards the user
    EXPECT_TRUE(katest::waitFor([this] { return bar->getScrollPosition() == 30; }));
    EXPECT_EQ(log->positions, std::vector<int>{30});
}

TEST_F(ScrollBarTest, TheWheelOverADialogScrollsOnlyTheDialogsArea) {
    bind();
    bar->setMoveWheelScrollingToIdle(false);
    // A dialog over the main window's area, with an area and bar of its own in its upper half.
    auto* dialog = new ScrollBarScrollFrame("dialog", wxPoint(80, 80), wxSize(250, 300));
    auto* dialogArea = new Area(dialog, wxPoint(0, 0), wxSize(200, 150));
    auto* dialogBar = new ScrollBar(dialog, wxID_ANY, wxPoint(200, 0), wxSize(24, 150));
    dialogBar->setScrollObject(dialogArea, true);
    dialogBar->setUseSynchronousScrollEvents(true);
    dialogBar->setMoveWheelScrollingToIdle(false);
    ScrollBar::addIgnorable(dialog);
    ASSERT_TRUE(katest::showAndWait(dialog));

    struct Case {
        const char* name;
        wxWindow* target;
        wxPoint screen;
        int main, inDialog;
    } cases[] = {
        {"over the dialog's area", dialogArea,
         dialogArea->GetScreenRect().GetPosition() + wxPoint(50, 50), 0, 30},
        {"over the dialog beside its area", dialog,
         dialog->GetScreenRect().GetPosition() + wxPoint(50, 250), 0, 0},
        {"over the main area beside the dialog", area,
         area->GetScreenRect().GetPosition() + wxPoint(280, 380), 30, 0},
    };
    for (const Case& c : cases) {
        bar->setCurScrollPos(0);
        dialogBar->setCurScrollPos(0);
        wheel(c.target, c.screen, -120);
        EXPECT_EQ(bar->getScrollPosition(), c.main) << c.name;
        EXPECT_EQ(dialogBar->getScrollPosition(), c.inDialog) << c.name;
    }
    ScrollBar::removeIgnorable(dialog);
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(ScrollBarTest, ClickAndPickerDragWithRealInput) {
    bind();
    area->content = 2000; // view 100: picker 20 -> 32 pixels, effective track 388
    bar->Refresh();
    bar->Update();
    ASSERT_TRUE(katest::waitFor([this] { return !bar->getPickerRect().IsEmpty(); }));
    const wxPoint barOrigin = bar->GetScreenRect().GetPosition();

    // A click on the track centres the view on the clicked place.
    pointAt(barOrigin + wxPoint(12, 150));
    sim.MouseClick();
    ASSERT_TRUE(katest::waitFor([this] { return !log->positions.empty(); }));
    const int centred = static_cast<int>(2000.0 / 388.0 * (150 - 12 * 0.5)) - 50;
    EXPECT_EQ(bar->getScrollPosition(), centred);

    // Dragging the picker to below the bar's end scrolls to the end; the release ends the drag.
    ASSERT_TRUE(katest::waitFor([this] { return bar->getPickerRect().y > 0; }));
    const wxRect picker = bar->getPickerRect();
    // Grabbed near its top end: more than the double-click distance from the click before, so
    // the press stays a press.
    pointAt(barOrigin + picker.GetPosition() + wxPoint(4, 4));
    sim.MouseDown();
    pointAt(barOrigin + wxPoint(12, 300));
    pointAt(barOrigin + wxPoint(12, 420));
    EXPECT_TRUE(katest::waitFor([this] { return bar->getScrollPosition() == 1900; }))
        << bar->getScrollPosition();
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    katest::processEvents();
    log->positions.clear();
    pointAt(barOrigin + wxPoint(12, 100));
    katest::processEvents();
    EXPECT_TRUE(log->positions.empty()); // the picker no longer follows the pointer
    EXPECT_FALSE(bar->HasCapture());
}

TEST_F(ScrollBarTest, AutoScrollWhilePressedBelowTheAreaAndNoStepAfterTheRelease) {
    bind();
    area->content = 100000;
    pointAt(areaCentre());
    sim.MouseDown();
    // Below the area's bottom edge, still inside the frame.
    pointAt(area->GetScreenRect().GetBottomLeft() + wxPoint(100, 20));
    ASSERT_TRUE(katest::waitFor([this] { return bar->getScrollPosition() >= 60; }));
    EXPECT_TRUE(bar->isAutoScrollRunning());
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    katest::processEvents();
    const int atRelease = bar->getScrollPosition();
    // The pointer rests: the next tick finds the button up and stops without a step.
    ASSERT_TRUE(katest::waitFor([this] { return !bar->isAutoScrollRunning(); }));
    katest::processEvents();
    EXPECT_EQ(bar->getScrollPosition(), atRelease);
}

TEST_F(ScrollBarTest, BindingAndBadInput) {
    // Without scroll object: inactive, nothing moves, nothing is emitted.
    EXPECT_FALSE(bar->isActive());
    EXPECT_EQ(bar->getScrollLength(), 0);
    EXPECT_EQ(bar->calcScrollPos(wxPoint(10, 100)), 0);
    bar->setScrollPosition(300, ScrollBar::SCROLL_PLAIN);
    bar->addScrollPosition(40);
    EXPECT_EQ(bar->getScrollPosition(), 0);
    EXPECT_TRUE(log->positions.empty());
    EXPECT_TRUE(wheel(area, areaCentre(), -120)); // passes untouched

    bind();
    EXPECT_EQ(bar->getScrollable(), area);
    // A second vertical bar for the same area changes nothing; a horizontal one binds.
    auto* second = new ScrollBar(frame, wxID_ANY, wxPoint(330, 0), wxSize(24, 400));
    second->setScrollObject(area, true);
    EXPECT_EQ(second->getScrollable(), nullptr);
    second->setScrollObject(area, false);
    EXPECT_EQ(second->getScrollable(), area);
    second->Destroy();

    // The length follows the content; the position keeps its share.
    bar->setCurScrollPos(400);
    area->content = 2000;
    bar->refreshWithAutoscroll();
    EXPECT_EQ(bar->getScrollPosition(), 800);

    // Without reserved space the bar shows only while the content does not fit.
    bar->setReserveSpace(false);
    area->content = 50;
    bar->autoShowHide();
    EXPECT_FALSE(bar->IsShown());
    area->content = 5000;
    bar->autoShowHide();
    EXPECT_TRUE(bar->IsShown());

    // An area destroyed before its bar leaves the bar inactive, not dangling.
    area->Destroy();
    katest::processEvents();
    EXPECT_FALSE(bar->isActive());
    bar->setScrollPosition(10, ScrollBar::SCROLL_PLAIN);
    EXPECT_EQ(bar->getScrollLength(), 0);
}

} // namespace
