#include "controls/KaButton.h"
#include "controls/KaInvisibleSplitter.h"
#include "dialogs/KaDialogShells.h"
#include "gui/CursorManager.h"
#include "gui/GlobalEventManager.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <memory>
#include <string>
#include <vector>

namespace {

/// Real pointer input against the display. Each step waits until the program has dispatched
/// the event it causes: a catcher in front of every other one (the splitters included) notes
/// the motion and button events before they are handled, and the handlers have run once the
/// wait returns.
class Pointer : public GlobalEventCatcher {
public:
    ~Pointer() override { GlobalEventManager::deregisterCatcher(this); }

    bool handleEvent(wxEvent& event) override {
        // Where the display has the pointer, as the splitter reads it (the event's own
        // coordinates refer to where the display had the window, which may lag behind a
        // layout).
        if (event.GetEventType() == wxEVT_MOTION)
            lastMotion = wxGetMousePosition();
        else if (event.GetEventType() == wxEVT_LEFT_DOWN)
            ++downs;
        else if (event.GetEventType() == wxEVT_LEFT_UP)
            ++ups;
        return true;
    }

    void moveTo(const wxPoint& screen) {
        if (wxGetMousePosition() == screen)
            return;
        watch();
        lastMotion = wxDefaultPosition;
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([this, screen] { return lastMotion == screen; }))
            << "no motion to (" << screen.x << ", " << screen.y << ") was dispatched";
        katest::processEvents();
    }
    void press() {
        watch();
        const int before = downs;
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([this, before] { return downs > before; }));
        katest::processEvents();
    }
    void release() {
        watch();
        const int before = ups;
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([this, before] { return ups > before; }));
        katest::processEvents();
    }

private:
    /// Puts the catcher in front of the splitters made since the last step.
    void watch() {
        for (wxEventType type : {wxEVT_MOTION, wxEVT_LEFT_DOWN, wxEVT_LEFT_UP}) {
            GlobalEventManager::deregisterCatcher(this, type);
            GlobalEventManager::registerCatcher(this, type, true);
        }
    }

    wxUIActionSimulator sim;
    wxPoint lastMotion = wxDefaultPosition;
    int downs = 0;
    int ups = 0;
};

/// A frame at (50, 450) whose 400 x 550 client area holds, from top to bottom, a window of
/// 300, one of 200 and a footer of 50 that takes any free space; the horizontal splitter
/// between the first two lays out the frame's sizer. Without a window manager the frame's
/// client area starts exactly at its position, so the boundary lies at y = 750.
class SplitterTest : public ::testing::Test {
protected:
    SplitterTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "splitter", wxPoint(50, 450), wxDefaultSize,
                            wxBORDER_NONE);
        frame->SetClientSize(400, 550);
        top = makeWindow(frame, wxColour(200, 220, 240));
        bottom = makeWindow(frame, wxColour(240, 220, 200));
        footer = makeWindow(frame, wxColour(200, 240, 200));
        top->SetMinSize(wxSize(-1, 300));
        bottom->SetMinSize(wxSize(-1, 200));
        sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(top, 0, wxEXPAND);
        sizer->Add(bottom, 0, wxEXPAND);
        sizer->Add(footer, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        for (wxWindow* window : {top, bottom, footer})
            window->Bind(wxEVT_LEFT_DOWN, [this, window](wxMouseEvent& e) {
                presses.push_back(window);
                e.Skip();
            });
    }
    ~SplitterTest() override {
        // A failed step must not leave the button down for the tests after it.
        if (wxGetMouseState().LeftIsDown())
            pointer.release();
        splitter.reset();
        frame->Destroy();
        katest::processEvents();
        CursorManager::getInstance().forceReset();
    }

    static wxPanel* makeWindow(wxWindow* parent, const wxColour& colour) {
        auto* window = new wxPanel(parent, wxID_ANY);
        window->SetBackgroundColour(colour);
        return window;
    }
    void makeSplitter() {
        splitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
        splitter->addTop(top);
        splitter->addBottom(bottom);
        splitter->addSizer(sizer);
    }
    void show() {
        ASSERT_TRUE(katest::showAndWait(frame));
        ASSERT_TRUE(katest::waitFor([this] {
            return frame->GetScreenPosition() == wxPoint(50, 450) && heights() == "300/200/50";
        })) << heights();
    }
    /// The heights of top, bottom and footer as "t/b/f".
    std::string heights() const {
        return std::to_string(top->GetSize().y) + "/" + std::to_string(bottom->GetSize().y) + "/" +
               std::to_string(footer->GetSize().y);
    }
    /// The screen point x = 250 at the given height.
    static wxPoint at(int y) { return wxPoint(250, y); }
    /// Presses at one height, moves through the others and releases at the last.
    void drag(int from, const std::vector<int>& through) {
        // The hover test runs on motion: the press comes after a motion onto its point. Each
        // press lies elsewhere in its window than the last, or the toolkit would take two quick
        // presses at one point as a double click.
        pressX = pressX == 240 ? 200 : 240;
        pointer.moveTo(wxPoint(pressX, from));
        EXPECT_TRUE(splitter->isInside()) << "no zone at " << from << " with " << heights();
        pointer.press();
        EXPECT_TRUE(splitter->isDragging());
        for (int y : through)
            pointer.moveTo(at(y));
        pointer.release();
    }

    wxFrame* frame;
    wxPanel* top;
    wxPanel* bottom;
    wxPanel* footer;
    wxBoxSizer* sizer;
    std::unique_ptr<KaInvisibleSplitter> splitter;
    std::vector<wxWindow*> presses;
    Pointer pointer;
    /// Where the last drag pressed, kept across tests: a test's first press may come right
    /// after the last test's.
    static inline int pressX = 240;
};

TEST_F(SplitterTest, SensitiveZoneShowsTheCursorAndTakesThePress) {
    makeSplitter();
    show();
    // The zone reaches 10 pixels into each side: from 300 - 1 - 10 below the top window's
    // start to 10 below the bottom window's start.
    struct Case {
        int y;
        bool inside;
    };
    const std::vector<Case> cases = {
        {738, false}, {739, true}, {745, true}, {760, true}, {761, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.y);
        pointer.moveTo(at(c.y));
        EXPECT_EQ(splitter->isInside(), c.inside);
        EXPECT_EQ(CursorManager::getInstance().isCursorSet(), c.inside);
    }

    // A press outside the zone reaches its window.
    pointer.moveTo(at(600));
    pointer.press();
    pointer.release();
    EXPECT_EQ(presses, std::vector<wxWindow*>{top});
    EXPECT_FALSE(splitter->isDragging());

    // A press inside is taken by the splitter and starts a drag.
    presses.clear();
    pointer.moveTo(at(745));
    pointer.press();
    EXPECT_TRUE(presses.empty()) << "the press in the zone is consumed";
    EXPECT_TRUE(splitter->isDragging());
    EXPECT_EQ(KaInvisibleSplitter::getActiveSplitter(), splitter.get());
    // Leaving the zone while dragging keeps the resize cursor.
    pointer.moveTo(at(700));
    EXPECT_TRUE(CursorManager::getInstance().isCursorSet());
    pointer.release();
    EXPECT_FALSE(splitter->isDragging());
    EXPECT_EQ(KaInvisibleSplitter::getActiveSplitter(), nullptr);
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet()) << "released outside the zone";
}

TEST_F(SplitterTest, DragResizesBothSidesAndKeepsOtherWindows) {
    makeSplitter();
    show();
    // Motion is processed on every second pixel from the drag start only.
    pointer.moveTo(at(745));
    pointer.press();
    pointer.moveTo(at(748));
    EXPECT_EQ(heights(), "300/200/50") << "an odd distance changes nothing";
    pointer.moveTo(at(749));
    EXPECT_EQ(heights(), "304/196/50");
    EXPECT_TRUE(splitter->isUsed());
    pointer.moveTo(at(745));
    EXPECT_EQ(heights(), "300/200/50") << "back at the start: the start sizes";
    pointer.moveTo(at(995));
    EXPECT_EQ(heights(), "490/10/50") << "the second side stops at its minimum 10";
    EXPECT_EQ(bottom->GetMinSize().y, 10);
    EXPECT_EQ(footer->GetScreenPosition().y, 450 + 500) << "the footer keeps its place";
    pointer.release();
    EXPECT_EQ(footer->GetMinSize(), wxDefaultSize) << "the footer's own minimum comes back";
    EXPECT_EQ(footer->GetMaxSize(), wxDefaultSize);

    // A new drag from the new boundary (y = 940) up by 400: the first side's minimum is 0.
    drag(940, {540});
    EXPECT_EQ(heights(), "90/410/50");
    drag(540, {140});
    EXPECT_EQ(heights(), "0/500/50");
}

TEST_F(SplitterTest, DragUpBeyondTheFirstSideEndsAtItsMinimum) {
    makeSplitter();
    show();
    // From 300 and 200, up by 400 (above the frame): the first side stops at its minimum 0 and
    // the second side takes the whole.
    drag(745, {545, 345});
    EXPECT_EQ(heights(), "0/500/50");
    EXPECT_EQ(top->GetMinSize().y, 0);
    EXPECT_EQ(bottom->GetMinSize().y, 500);
}

TEST_F(SplitterTest, CollapseRules) {
    struct Step {
        int from;
        int to;
        std::string expected;
    };
    struct Case {
        const char* name;
        bool firstSide;
        int minimum;
        std::vector<Step> steps;
    };
    // The first side collapses only when dragged toward it; the second only toward itself; a
    // collapsed side comes back at once at its minimum. The footer never changes, also when the
    // collapsed second side leaves space free.
    const std::vector<Case> cases = {
        {"first side, minimum 100",
         true,
         100,
         {{745, 505, "0/500/50"}, {450, 600, "150/350/50"}, {600, 650, "200/300/50"}}},
        {"first side back at its minimum",
         true,
         100,
         {{745, 505, "0/500/50"}, {450, 490, "100/400/50"}}},
        {"second side, minimum 10", false, 10, {{745, 941, "496/0/50"}, {946, 944, "486/10/50"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        makeSplitter();
        if (c.firstSide)
            splitter->setTopMinSize(BaseSize<int>(c.minimum), true);
        else
            splitter->setBottomMinSize(BaseSize<int>(c.minimum), true);
        show();
        for (const Step& step : c.steps) {
            SCOPED_TRACE(step.from);
            drag(step.from, {step.to});
            EXPECT_EQ(heights(), step.expected);
        }
        // Back to the first layout for the next case.
        splitter.reset();
        top->SetMinSize(wxSize(-1, 300));
        bottom->SetMinSize(wxSize(-1, 200));
        frame->Layout();
    }
}

} // namespace

namespace {

TEST_F(SplitterTest, DestroyedWindowsAreForgotten) {
    // Two more windows ahead of the real ones in the lists, one on each side; they are
    // destroyed before any use, and one of the real bottom windows' neighbours during a drag.
    auto* goneTop = makeWindow(frame, *wxRED);
    auto* goneBottom = makeWindow(frame, *wxBLUE);
    goneTop->SetSize(0, 0, 400, 10);
    goneBottom->SetSize(0, 20, 400, 10);
    splitter = std::make_unique<KaInvisibleSplitter>(wxHORIZONTAL);
    splitter->addTop(goneTop);
    splitter->addTop(top);
    splitter->addBottom(goneBottom);
    splitter->addBottom(bottom);
    auto* lateBottom = makeWindow(frame, *wxGREEN);
    lateBottom->SetSize(0, 40, 400, 10);
    splitter->addBottom(lateBottom);
    splitter->addSizer(sizer);
    show();
    goneTop->Destroy();
    goneBottom->Destroy();
    katest::processEvents();
    EXPECT_EQ(splitter->getTops(), std::vector<wxWindow*>{top});
    EXPECT_EQ(splitter->getBottoms(), (std::vector<wxWindow*>{bottom, lateBottom}));

    pointer.moveTo(wxPoint(240, 745));
    EXPECT_TRUE(splitter->isInside());
    pointer.press();
    ASSERT_TRUE(splitter->isDragging());
    lateBottom->Destroy();
    katest::processEvents();
    pointer.moveTo(at(705));
    EXPECT_EQ(heights(), "260/240/50");
    pointer.release();
    EXPECT_EQ(splitter->getBottoms(), std::vector<wxWindow*>{bottom});

    // Windows destroyed before the splitter: motion and its end touch nothing of them.
    wxSizer* inner = new wxBoxSizer(wxVERTICAL);
    auto* holder = new wxPanel(frame, wxID_ANY, wxPoint(0, 0), wxSize(100, 100));
    holder->SetSizer(inner);
    splitter->addSizer(inner);
    EXPECT_EQ(splitter->getSizers().size(), 2u);
    holder->Destroy();
    frame->SetSizer(nullptr);
    top->Destroy();
    bottom->Destroy();
    katest::processEvents();
    EXPECT_TRUE(splitter->getTops().empty());
    EXPECT_TRUE(splitter->getBottoms().empty());
    EXPECT_EQ(splitter->getSizers(), std::vector<wxSizer*>{}) << "the sizers went with them";
    pointer.moveTo(at(745));
    pointer.moveTo(at(760));
    EXPECT_FALSE(splitter->isInside());
    splitter->updateSizes();
    splitter.reset();
}

TEST_F(SplitterTest, NoReactionThroughAnOpenDialog) {
    makeSplitter();
    show();
    auto* dialog = new KaFrame(frame, wxID_ANY, "over the boundary");
    dialog->SetSize(200, 100);
    dialog->open(wxPoint(100, 700));
    ASSERT_TRUE(katest::showAndWait(dialog));
    ASSERT_TRUE(katest::waitFor([dialog] { return dialog->GetPosition() == wxPoint(100, 700); }));
    pointer.moveTo(wxPoint(150, 745));
    EXPECT_FALSE(splitter->isInside());
    EXPECT_FALSE(CursorManager::getInstance().isCursorSet());
    pointer.press();
    EXPECT_FALSE(splitter->isDragging());
    pointer.release();
    // Beside the dialog the boundary works.
    pointer.moveTo(wxPoint(350, 745));
    EXPECT_TRUE(splitter->isInside());
    dialog->close();
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(SplitterTest, WorksInsideADialogThatHoldsItsWindows) {
    auto* dialog = new KaNonOwnedDialog(wxID_ANY, "holder");
    dialog->setCentreOnFirstView(false);
    wxPanel* content = dialog->getContentPanel();
    auto* upper = makeWindow(content, *wxWHITE);
    auto* lower = makeWindow(content, *wxLIGHT_GREY);
    upper->SetMinSize(wxSize(-1, 100));
    lower->SetMinSize(wxSize(-1, 100));
    auto* column = new wxBoxSizer(wxVERTICAL);
    column->Add(upper, 0, wxEXPAND);
    column->Add(lower, 0, wxEXPAND);
    content->SetSizer(column);
    dialog->SetClientSize(300, 200);
    dialog->open(wxPoint(600, 100));
    ASSERT_TRUE(katest::showAndWait(dialog));
    ASSERT_TRUE(katest::waitFor([dialog, lower] {
        return dialog->GetScreenPosition() == wxPoint(600, 100) && lower->GetSize().y == 100;
    }));
    KaInvisibleSplitter inDialog(wxHORIZONTAL);
    inDialog.addTop(upper);
    inDialog.addBottom(lower);
    inDialog.addSizer(column);
    const int boundary = lower->GetScreenPosition().y;
    pointer.moveTo(wxPoint(700, boundary));
    EXPECT_TRUE(inDialog.isInsideManagedDialog(wxPoint(700, boundary)));
    EXPECT_TRUE(inDialog.isInside());
    pointer.press();
    pointer.moveTo(wxPoint(700, boundary + 40));
    pointer.release();
    EXPECT_EQ(upper->GetSize().y, 140);
    EXPECT_EQ(lower->GetSize().y, 60);
    dialog->close();
    dialog->Destroy();
    katest::processEvents();
}

TEST_F(SplitterTest, DraggingAcrossAPopupClosesIt) {
    makeSplitter();
    show();
    auto* popup = new KaPopupWindow(frame);
    popup->SetSize(200, 150);
    popup->setAutoCloseOnSplitter(true);
    popup->open(wxPoint(600, 500));
    ASSERT_TRUE(katest::showAndWait(popup));
    ASSERT_TRUE(
        katest::waitFor([popup] { return popup->GetScreenPosition() == wxPoint(600, 500); }));

    pointer.moveTo(wxPoint(240, 745));
    pointer.press();
    ASSERT_TRUE(splitter->isDragging());
    pointer.moveTo(at(701));
    EXPECT_TRUE(popup->IsShown()) << "the pointer's y is below the popup's rows";
    pointer.moveTo(at(649));
    EXPECT_TRUE(katest::waitFor([popup] { return !popup->IsShown(); }))
        << "closed while the button is still down";
    EXPECT_TRUE(wxGetMouseState().LeftIsDown());
    EXPECT_TRUE(popup->isCancelled());
    pointer.release();

    // The rows of its trigger count too: the trigger lies between the popup and the boundary.
    auto* button = KaButton::createLabelButton(top, wxID_ANY, "trigger", Theme::NO_THEME);
    button->SetSize(250, 230, 80, 30);
    popup->setTrigger(button, false);
    popup->open(wxPoint(600, 500));
    ASSERT_TRUE(katest::showAndWait(popup));
    ASSERT_TRUE(katest::waitFor([button] { return button->GetScreenPosition().y == 680; }));
    // The boundary lies at 654 now; odd distances from there resize nothing.
    pointer.moveTo(wxPoint(240, 655));
    ASSERT_TRUE(splitter->isInside());
    pointer.press();
    ASSERT_TRUE(splitter->isDragging());
    pointer.moveTo(at(672));
    EXPECT_TRUE(popup->IsShown()) << "above the trigger's rows";
    pointer.moveTo(at(700));
    EXPECT_TRUE(katest::waitFor([popup] { return !popup->IsShown(); })) << "in the trigger's rows";
    pointer.release();
    popup->setTrigger(nullptr);

    // Without the switch a drag across it leaves it open (the click rule aside).
    popup->setAutoCloseOnSplitter(false);
    popup->setAutoCloseOnClick(false);
    popup->open(wxPoint(600, 500));
    ASSERT_TRUE(katest::showAndWait(popup));
    drag(649, {601});
    EXPECT_TRUE(popup->IsShown());
    popup->close();
    popup->Destroy();
    katest::processEvents();
}

TEST_F(SplitterTest, EnterDoubleClickAndAReleaseNobodySaw) {
    makeSplitter();
    show();
    auto send = [this](wxEventType type) {
        wxMouseEvent event(type);
        event.SetEventObject(footer);
        return splitter->handleEvent(event);
    };
    pointer.moveTo(at(745));
    ASSERT_TRUE(splitter->isInside());
    EXPECT_TRUE(send(wxEVT_LEFT_DCLICK)) << "a double click over the boundary is passed on";
    EXPECT_FALSE(splitter->isDragging());
    EXPECT_TRUE(send(wxEVT_ENTER_WINDOW)) << "passed on while not dragging";

    pointer.press();
    ASSERT_TRUE(splitter->isDragging());
    EXPECT_FALSE(send(wxEVT_ENTER_WINDOW)) << "no other window notices the pointer while dragging";
    // Ending over the zone: the resize cursor stays.
    pointer.moveTo(at(747));
    pointer.release();
    EXPECT_FALSE(splitter->isDragging());
    EXPECT_TRUE(splitter->isInside());
    EXPECT_TRUE(CursorManager::getInstance().isCursorSet()) << "still over the boundary";

    // A drag whose release no window of the program saw: the next motion finds the button up,
    // ends the drag and is passed on.
    EXPECT_EQ(heights(), "302/198/50");
    splitter->setDragging(true);
    ASSERT_TRUE(splitter->isDragging());
    ASSERT_FALSE(wxGetMouseState().LeftIsDown());
    EXPECT_TRUE(send(wxEVT_MOTION));
    EXPECT_FALSE(splitter->isDragging());
    EXPECT_EQ(KaInvisibleSplitter::getActiveSplitter(), nullptr);
    EXPECT_EQ(heights(), "302/198/50") << "nothing resized";
}

TEST_F(SplitterTest, AVerticalSplitterClosesAPopupByItsColumns) {
    // A second frame at (600, 50) whose 400 x 300 client area holds a left and a right window
    // of 200 each: the boundary lies at x = 800.
    auto* columns =
        new wxFrame(nullptr, wxID_ANY, "columns", wxPoint(600, 50), wxDefaultSize, wxBORDER_NONE);
    columns->SetClientSize(400, 300);
    wxPanel* left = makeWindow(columns, *wxWHITE);
    wxPanel* right = makeWindow(columns, *wxLIGHT_GREY);
    left->SetMinSize(wxSize(200, -1));
    right->SetMinSize(wxSize(200, -1));
    auto* row = new wxBoxSizer(wxHORIZONTAL);
    row->Add(left, 0, wxEXPAND);
    row->Add(right, 0, wxEXPAND);
    columns->SetSizer(row);
    ASSERT_TRUE(katest::showAndWait(columns));
    ASSERT_TRUE(
        katest::waitFor([right] { return right->GetScreenPosition() == wxPoint(800, 50); }));
    KaInvisibleSplitter vertical(wxVERTICAL);
    vertical.addLeft(left);
    vertical.addRight(right);
    vertical.addSizer(row);

    // A popup far below the splitter's windows, over the columns 1000 to 1199.
    auto* popup = new KaPopupWindow(columns);
    popup->SetSize(200, 150);
    popup->setAutoCloseOnClick(false);
    popup->setAutoCloseOnSplitter(true);
    popup->open(wxPoint(1000, 900));
    ASSERT_TRUE(katest::showAndWait(popup));
    ASSERT_TRUE(
        katest::waitFor([popup] { return popup->GetScreenPosition() == wxPoint(1000, 900); }));

    pointer.moveTo(wxPoint(800, 150));
    ASSERT_TRUE(vertical.isInside());
    pointer.press();
    ASSERT_TRUE(vertical.isDragging());
    pointer.moveTo(wxPoint(990, 150));
    EXPECT_EQ(right->GetSize().x, 10) << "the right side stops at its minimum";
    EXPECT_TRUE(popup->IsShown()) << "left of the popup's columns";
    pointer.moveTo(wxPoint(1001, 150));
    EXPECT_TRUE(katest::waitFor([popup] { return !popup->IsShown(); }))
        << "in the popup's columns, whatever the height";
    EXPECT_TRUE(popup->isCancelled());
    pointer.release();
    EXPECT_FALSE(vertical.isDragging());
    popup->Destroy();
    columns->Destroy();
    katest::processEvents();
}

TEST_F(SplitterTest, AParentTooSmallForItsSizerTakesFromTheSecondSideFirst) {
    // The frame's sizer needs the heights of the three windows; a size event that leaves less
    // makes the splitter's windows give way: the bottom one down to its minimum 10, then the
    // top one down to its minimum 0.
    struct Case {
        int excess;
        int topMin;
        int bottomMin;
    };
    const std::vector<Case> cases = {
        {0, 300, 200}, {100, 300, 100}, {190, 300, 10}, {220, 270, 10}, {600, 0, 10}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.excess);
        top->SetMinSize(wxSize(-1, 300));
        bottom->SetMinSize(wxSize(-1, 200));
        makeSplitter();
        show();
        const int need = sizer->GetMinSize().y;
        wxSizeEvent event(wxSize(400, need - c.excess), frame->GetId());
        event.SetEventObject(frame);
        splitter->onParentSizeEvent(event);
        EXPECT_EQ(top->GetMinSize().y, c.topMin);
        EXPECT_EQ(bottom->GetMinSize().y, c.bottomMin);
        EXPECT_TRUE(event.GetSkipped()) << "the event goes on";
    }
    // An event of no window changes nothing.
    wxSizeEvent orphan(wxSize(400, 10));
    splitter->onParentSizeEvent(orphan);
    EXPECT_EQ(bottom->GetMinSize().y, 10);
    EXPECT_EQ(top->GetMinSize().y, 0);
}

TEST_F(SplitterTest, DirectionFilterAndTheSplitterEnabledLast) {
    makeSplitter();
    splitter->setAllowedDirection(wxUP);
    show();
    drag(745, {795});
    EXPECT_EQ(heights(), "300/200/50") << "moving down is not allowed";
    drag(745, {705});
    EXPECT_EQ(heights(), "260/240/50");

    // A second splitter over the same boundary, enabled last, takes the press.
    KaInvisibleSplitter later(wxHORIZONTAL);
    later.addTop(top);
    later.addBottom(bottom);
    later.addSizer(sizer);
    pointer.moveTo(wxPoint(240, 705));
    pointer.press();
    EXPECT_TRUE(later.isDragging());
    EXPECT_FALSE(splitter->isDragging());
    splitter->setEnabled(false);
    EXPECT_EQ(KaInvisibleSplitter::getActiveSplitter(), &later)
        << "disabling another splitter leaves the drag alone";
    pointer.moveTo(at(745));
    pointer.release();
    EXPECT_EQ(heights(), "300/200/50");
    later.setEnabled(false);
    EXPECT_FALSE(later.isDragging());
}

} // namespace

namespace {

/// A main window (id 100) with a density factor the test chooses.
class ScaledMain : public wxFrame, public PPISupport {
public:
    ScaledMain() : wxFrame(nullptr, MAIN_FRAME_ID, "main"), PPISupport(wxWeakRef<wxWindow>(this)) {}
};

TEST_F(SplitterTest, SizesScaleWithTheMainWindow) {
    PPISupport::setDensitySource([](const wxWindow*) { return 2.0; });
    auto* main = new ScaledMain;
    makeSplitter();
    PPISupport::setDensitySource({});
    EXPECT_EQ(splitter->determineScale(), 2.0);
    EXPECT_EQ(splitter->getTopSensitivity(), 20);
    EXPECT_EQ(splitter->getBottomSensitivity(), 20);
    EXPECT_EQ(splitter->getBottomMinSize(), 20);
    splitter->setSensitivity(4);
    EXPECT_EQ(splitter->getTopSensitivity(), 8) << "an int is a base and is scaled";
    splitter->setBottomMinSize(BaseSize<int>(15), false);
    EXPECT_EQ(splitter->getBottomMinSize(), 30);
    splitter->setBottomMinSize(12, false);
    EXPECT_EQ(splitter->getBottomMinSize(), 12) << "a plain value is taken as it is";
    splitter->scale(1.0, ElementStyle::normal);
    EXPECT_EQ(splitter->getBottomMinSize(), 15) << "until the next rescale";
    EXPECT_EQ(splitter->getTopSensitivity(), 4);
    main->Destroy();
    katest::processEvents();
    PPISupport::resetMainFrameContentScaleFactor();
    EXPECT_EQ(splitter->determineScale(), 1.0) << "without a main window";
}

TEST_F(SplitterTest, DefaultSizesApplyUntilTheFirstDrag) {
    makeSplitter();
    show();
    splitter->setTopDefaultSize(BaseSize<int>(120));
    splitter->updatePPI();
    EXPECT_EQ(top->GetSize().y, 120);
    EXPECT_EQ(top->GetMinSize().y, 120);
    splitter->setBottomDefaultSize(BaseSize<int>(5));
    splitter->updatePPI();
    EXPECT_EQ(bottom->GetSize().y, 10) << "the bottom one wins, at least its minimum";
    EXPECT_EQ(bottom->GetMinSize().y, 10);
    EXPECT_EQ(top->GetSize().y, 120) << "the top one is not applied again";
    EXPECT_FALSE(splitter->isUsed());

    top->SetMinSize(wxSize(-1, 300));
    bottom->SetMinSize(wxSize(-1, 200));
    frame->Layout();
    drag(745, {705});
    EXPECT_TRUE(splitter->isUsed());
    splitter->updatePPI();
    EXPECT_EQ(heights(), "260/240/50") << "after a drag the default sizes are over";
}

} // namespace
