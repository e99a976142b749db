// The life of a canvas and of its disposed elements: a drop or a click whose slot rebuilds the
// panel and so destroys the canvas under its own input handlers, and a hidden canvas that is
// rebuilt again and again without ever painting. Built into the AddressSanitizer GUI run.

#include "pgf/KaCanvas.h"

#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "dnd/DropSourceFactory.h"
#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

/// An element that counts the living ones.
class CountedRow : public Painted {
public:
    CountedRow() {
        getStyles()->setAbsoluteSize(wxSize(-1, 40));
        getStyles()->setExpand(true);
        getStyles()->setBackgroundColor(wxColour(60, 60, 200));
        ++alive;
    }
    CountedRow(const CountedRow& other) : TypedObjectBase(other), ScalingSupport(), Painted(other) {
        ++alive;
    }
    ~CountedRow() override { --alive; }
    CountedRow* clone() const override { return new CountedRow(*this); }

    static int alive;
};
int CountedRow::alive = 0;

/// Runs the "drop" (a callback) where the toolkit's drag loop would run.
class DroppingSource : public DropSourceBase {
public:
    DroppingSource(wxWindow* window, std::function<void()> drop)
        : DropSourceBase(window, 3), drop(std::move(drop)) {}
    wxDragResult dragAndDrop(ScopeDragHandleType) override {
        drop();
        return wxDragMove;
    }

private:
    std::function<void()> drop;
};

class DroppingFactory : public CanvasDropSourceFactory {
public:
    DroppingFactory(std::function<void()> drop, bool* deleted)
        : CanvasDropSourceFactory(3), drop(std::move(drop)), deleted(deleted) {}
    ~DroppingFactory() override { *deleted = true; }

protected:
    DropSourceBase* doCreateDropSource(wxWindow* window) override {
        return new DroppingSource(window, drop);
    }

private:
    std::function<void()> drop;
    bool* deleted;
};

/// A frame holding a panel holding the canvas, as a view holds its lists.
class CanvasLifetimeTest : public ::testing::Test {
protected:
    CanvasLifetimeTest() {
        frame = new wxFrame(nullptr, wxID_ANY, "lifetime", wxPoint(60, 60), wxSize(400, 300));
        panel = new wxPanel(frame);
        auto* outer = new wxBoxSizer(wxVERTICAL);
        outer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(outer);
        makeCanvas();
        CountedRow::alive = 0;
    }
    ~CanvasLifetimeTest() override {
        frame->Destroy();
        katest::processEvents();
        EXPECT_EQ(CountedRow::alive, 0) << "every element goes with its canvas";
    }

    /// A new canvas filling the panel (after a slot destroyed the last one).
    void makeCanvas() {
        canvas = new KaCanvas(panel, wxID_ANY, wxTAB_TRAVERSAL, wxString(), true);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(canvas, 1, wxEXPAND);
        panel->SetSizer(sizer);
        frame->Layout();
        panel->Layout();
    }
    /// A new scene of three rows; the old one is disposed.
    std::vector<CountedRow*> rebuild() {
        PaintedBoxSizer* list = PaintedBoxSizer::create(3, wxVERTICAL);
        std::vector<CountedRow*> rows;
        for (int i = 0; i < 3; ++i) {
            rows.push_back(new CountedRow());
            list->addPainted(rows.back());
        }
        canvas->setSizer(list);
        canvas->setVirtualToClientWidth(true);
        return rows;
    }
    /// Shows the frame with three laid-out rows and returns the one at the index, a drag handle.
    /// Consecutive presses go to different rows: two at one place make a double click. A canvas
    /// made after the last one was destroyed gets its place on the display only with the
    /// toolkit's next layout pass, and a real press before that goes to the panel beneath: the
    /// rows are returned once the canvas has been drawn.
    CountedRow* showRows(std::size_t index) {
        std::vector<CountedRow*> rows = rebuild();
        EXPECT_TRUE(katest::showAndWait(frame));
        EXPECT_TRUE(katest::waitUntilDrawn(canvas));
        katest::processEvents();
        canvas->layout(true, LayoutMode::Force);
        rows[index]->findScope(FULL_SCOPE_ID)->setDragHandleType(ScopeDragHandleType::MOVE_HANDLE);
        return rows[index];
    }
    wxPoint screenCentre(Painted* row) {
        auto found = canvas->getPaintedPanel()->findScope(PaintedScope(row, wxRect(), -10));
        EXPECT_TRUE(found.has_value());
        const wxRect rect = found ? found->getRect() : wxRect();
        return canvas->virtualToScreenPos(rect.GetPosition() +
                                          wxPoint(rect.width / 2, rect.height / 2));
    }
    void pointAt(const wxPoint& screen) {
        sim.MouseMove(screen);
        ASSERT_TRUE(katest::waitFor([screen] { return wxGetMousePosition() == screen; }));
        katest::processEvents();
    }

    wxFrame* frame;
    wxPanel* panel;
    KaCanvas* canvas;
    wxUIActionSimulator sim;
};

/// Whether the drop's slot destroys the whole panel holding the canvas (else the canvas only).
class CanvasDropLifetimeTest : public CanvasLifetimeTest,
                               public ::testing::WithParamInterface<bool> {};

TEST_P(CanvasDropLifetimeTest, ADropThatDestroysTheDraggedCanvasEndsItsInputUntouched) {
    bool dropped = false;
    bool factoryDeleted = false;
    const bool wholePanel = GetParam();
    canvas->setDropSourceFactory(std::make_unique<DroppingFactory>(
        [&] {
            dropped = true;
            if (wholePanel) {
                panel->Destroy();
                panel = nullptr;
            } else {
                canvas->Destroy();
            }
            canvas = nullptr;
        },
        &factoryDeleted));
    CountedRow* handle = showRows(wholePanel ? 2 : 0);
    const wxPoint start = screenCentre(handle);
    pointAt(start);
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([this] { return !canvas->getLeftDownScope().isEmpty(); }));
    pointAt(start + wxPoint(0, 15));
    ASSERT_TRUE(katest::waitFor([&] { return dropped; }));
    sim.MouseUp();
    katest::processEvents();
    EXPECT_TRUE(factoryDeleted) << "the factory went with its canvas";
    EXPECT_EQ(CountedRow::alive, 0) << "the dragged row went with its canvas";
    EXPECT_TRUE(frame->IsShown());
}

INSTANTIATE_TEST_SUITE_P(DropSlots, CanvasDropLifetimeTest, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) {
                             return info.param ? "RebuildsThePanel" : "DestroysTheCanvas";
                         });

/// Destroys the canvas from the slot of one of its signals.
struct Destroyer {
    KaCanvas** canvas;
    bool fired = false;
    SlotResult destroy(KaCanvasActionSlotData) {
        fired = true;
        (*canvas)->Destroy();
        *canvas = nullptr;
        return SlotResult::NEXT_SLOT;
    }
};

TEST_F(CanvasLifetimeTest, AReleaseOrClickThatDestroysTheCanvasEndsItsInputUntouched) {
    for (KaCanvasAction action : {KaCanvasAction::LEFT_UP, KaCanvasAction::LEFT_CLICK}) {
        SCOPED_TRACE(std::string(enumName(action)));
        if (!canvas)
            makeCanvas();
        CountedRow* row = showRows(action == KaCanvasAction::LEFT_UP ? 1 : 2);
        Destroyer destroyer{&canvas};
        ScopedConnections connections;
        connections += canvas->connectKaCanvasAction(action, &Destroyer::destroy, &destroyer);
        pointAt(screenCentre(row));
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([&] { return destroyer.fired; }));
        katest::processEvents();
        EXPECT_EQ(CountedRow::alive, 0);
    }
}
TEST_F(CanvasLifetimeTest, AHiddenCanvasRebuiltAThousandTimesHoldsOneGenerationAtMost) {
    // Never shown, the canvas never paints; each rebuild comes from a notice of its own.
    rebuild();
    int mostAlive = 0;
    int mostAfterIdle = 0;
    for (int i = 0; i < 1000; ++i) {
        rebuild();
        canvas->layout(true, LayoutMode::Force);
        mostAlive = std::max(mostAlive, CountedRow::alive);
        katest::processEvents();
        mostAfterIdle = std::max(mostAfterIdle, CountedRow::alive);
    }
    EXPECT_FALSE(canvas->IsShownOnScreen());
    EXPECT_EQ(mostAlive, 6) << "the new scene and the one it replaced";
    EXPECT_EQ(mostAfterIdle, 3) << "the replaced scene goes once the notice is handled";
    EXPECT_EQ(canvas->getGarbageSize(), 0u);
}

} // namespace
