// One drag through the toolkit's own drag loop, driven by simulated mouse input: a code row is
// pressed on one canvas, dragged over a list on another canvas and released there. The virtual
// display does not always pass such a drag on (the toolkit's drag protocol runs over the display
// server); when the drag never reaches the target the test is skipped.

#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Memoable.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dnd/DnDController.h"
#include "dnd/DropIndicators.h"
#include "dnd/DropTarget.h"
#include "dnd/EntityDropSourceFactory.h"
#include "dnd/InternalDropDataValidator.h"
#include "entityrows/PaintedCode.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedBoxSizer.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include "common/gui_test_app.h"
#include "common/real_drag_script.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

// Given both to the source canvas's factory and to the target's allowed sources; the two must
// agree for the target to accept the drag.
constexpr DropSourceId CODES = 2;

/// What the drag's subscribers saw.
struct Seen {
    SlotResult onStarted(DnDActionSlotData) {
        ++started;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onStopped(DnDActionSlotData) {
        ++stopped;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onEntered(DropTargetActionSlotData) {
        ++entered;
        return SlotResult::NEXT_SLOT;
    }
    // Copies what the test needs while the drop is being reported, because the target has no
    // active source any more when the test makes its checks.
    SlotResult onDropped(DropTargetActionSlotData data) {
        auto* target = dynamic_cast<DropTarget*>(data.sender);
        ++dropped;
        position = target->getDropPosition();
        // The pointer form of any_cast gives null for another type instead of throwing; dragged
        // then stays null and the comparison with the pressed code fails.
        if (const auto* item = std::any_cast<std::weak_ptr<Memoable>>(&target->getInternalData()))
            dragged = item->lock();
        // The drop source is still active while its drop is carried out.
        sourceActive = DnDController::getInstance()->getActiveInternalDropSource().has_value();
        return SlotResult::NEXT_SLOT;
    }
    // Counts rather than flags, so that the test can demand exactly one start, stop and drop, and
    // tell a drag that never started from one that never arrived.
    int started = 0;
    int stopped = 0;
    int entered = 0;
    int dropped = 0;
    bool sourceActive = false;
    std::optional<DropPosition> position;
    std::shared_ptr<Memoable> dragged;
};

// Two canvases side by side in one frame: the left one lists two draggable code rows, the right
// one three plain rows that accept drops. The canvases are children of the frame and die with it,
// so the raw pointers must not be used after TearDown.
class RealDragTest : public ::testing::Test {
protected:
    void SetUp() override {
        registerUiTextTables();
        Inits::setLanguage();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        codes = {CodeRegistry::create(project->getRootCode(), u"Alpha", -1, false),
                 CodeRegistry::create(project->getRootCode(), u"Beta", -1, false)};

        frame = new wxFrame(nullptr, wxID_ANY, "drag", wxPoint(40, 40), wxDefaultSize);
        source = new KaCanvas(frame, wxID_ANY, 0, wxString(), true);
        target = new KaCanvas(frame, wxID_ANY, 0, wxString(), true);
        auto* box = new wxBoxSizer(wxHORIZONTAL);
        box->Add(source, 1, wxEXPAND);
        box->AddSpacer(40);
        box->Add(target, 1, wxEXPAND);
        frame->SetSizer(box);
        // The spacer takes 40 of the 640 pixels, and the equal proportions share the other 600,
        // giving each canvas 300.
        frame->SetClientSize(640, 300);

        auto* sourceList = PaintedBoxSizer::create(2, wxVERTICAL);
        for (const auto& code : codes) {
            auto* row = new PaintedCode(code, false, Theme::ENTITY_DARK);
            row->getStyles()->setDragHandleType(StylesDragHandleType::DEFAULT_MOVE).setExpand(true);
            row->setBusinessId(code->getId());
            sourceList->addPainted(row);
            rows.push_back(row);
        }
        source->setSizer(sourceList);
        source->setVirtualToClientWidth(true);
        source->setDropSourceFactory(std::make_unique<EntityDropSourceFactory>(CODES));

        targetList = PaintedBoxSizer::create(3, wxVERTICAL);
        for (int i = 0; i < 3; ++i) {
            // The width of -1 is left open for the expand flag to fill. With a height of 40 the
            // centre is at 20, so the test's offset of -8 points at 12, in the upper half of the
            // row.
            targetRows.push_back(new PaintedArea(BaseSize<wxSize>(wxSize(-1, 40)), *wxBLUE));
            targetRows.back()->getStyles()->setExpand(true);
            targetList->addPainted(targetRows.back());
        }
        targetList->getStyles()->setDropMoveAllowed(true).setDropCopyAllowed(true);
        // The lookup of FULL_SCOPE_ID after the first layout relies on the list exposing this
        // scope.
        targetList->setExposeFullScope(true);
        target->setSizer(targetList);
        target->setVirtualToClientWidth(true);

        // A failed assertion here leaves only SetUp: the test body is not run but TearDown still
        // is, so TearDown has to cope with a half-built fixture.
        ASSERT_TRUE(katest::showAndWait(frame));
        // Laid out only once the frame is shown, when the sizer has given the canvases their
        // widths.
        source->layout(false, LayoutMode::Force);
        target->layout(false, LayoutMode::Force);
        InnerScope* list = targetList->findScope(FULL_SCOPE_ID);
        ASSERT_NE(list, nullptr);
        // These flags go on the scope that the first layout produced, so the order is layout,
        // lookup, flags, and then a second layout with the flags set.
        list->setDropMoveAllowed(true);
        list->setDropCopyAllowed(true);
        target->layout(false, LayoutMode::Force);
        katest::processEvents();

        dropTarget = new DropTarget(target);
        dropTarget->addAllowedDropSource(CODES);
        // The validator's type must match what the drag carries; onDropped reads the same
        // std::weak_ptr<Memoable> from the target.
        dropTarget->addInternalValidator(
            std::make_shared<InternalDropDataValidator<std::weak_ptr<Memoable>>>());
        dropTarget->setDropIndicator(std::make_unique<LineDropIndicator>(target));
        // The window takes ownership of its drop target and deletes it, so dropTarget is only a
        // borrowed pointer from here on.
        target->SetDropTarget(dropTarget);
    }
    void TearDown() override {
        // A test that stops between the press and the scripted release would otherwise leave the
        // simulated button down on the display for whatever runs next.
        sim.MouseUp();
        if (frame)
            frame->Destroy();
        // Destroy() on a frame only schedules the deletion; handling events here lets the canvases
        // go before the project behind their rows is removed.
        katest::processEvents();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    // Finds the element's full scope in the canvas's last layout and converts its middle to screen
    // coordinates. The offset is added before the conversion, so it counts in virtual pixels. An
    // element without such a scope gives no error, just a point computed from a default scope's
    // rectangle.
    wxPoint screenCentre(KaCanvas* canvas, Painted* element, wxPoint offset = wxPoint(0, 0)) {
        const wxRect rect = canvas->getPaintedPanel()
                                ->findScope(PaintedScope(element, wxRect(), FULL_SCOPE_ID))
                                .value_or(PaintedScope())
                                .getRect();
        return canvas->virtualToScreenPos(rect.GetPosition() +
                                          wxPoint(rect.width / 2, rect.height / 2) + offset);
    }
    // Simulated moves arrive with a delay, so this waits until the toolkit reports the pointer at
    // exactly that point; false means the wait ran out.
    bool pointAt(const wxPoint& screen) {
        sim.MouseMove(screen);
        return katest::waitFor([screen] { return wxGetMousePosition() == screen; });
    }

    wxUIActionSimulator sim;
    std::shared_ptr<Project> project;
    std::vector<std::shared_ptr<Code>> codes;
    wxFrame* frame = nullptr;
    KaCanvas* source = nullptr;
    KaCanvas* target = nullptr;
    PaintedBoxSizer* targetList = nullptr;
    std::vector<PaintedCode*> rows;
    std::vector<PaintedArea*> targetRows;
    DropTarget* dropTarget = nullptr;
};

TEST_F(RealDragTest, ACodeRowDroppedOnAnotherCanvasReachesItsTargetThroughTheToolkitsLoop) {
    DnDController* controller = DnDController::getInstance();
    Seen seen;
    // Declared after seen and therefore destroyed before it, so the connections end while the
    // object their slots point to still exists.
    ScopedConnections connections;
    connections +=
        controller->connectDnDAction(DnDAction::INTERNAL_DRAGGING_STARTED, &Seen::onStarted, &seen);
    connections +=
        controller->connectDnDAction(DnDAction::INTERNAL_DRAGGING_STOPPED, &Seen::onStopped, &seen);
    connections +=
        dropTarget->connectDropTargetAction(DropTargetAction::ENTERED, &Seen::onEntered, &seen);
    connections += dropTarget->connectDropTargetAction(DropTargetAction::INTERNAL_DROP_FINISHED,
                                                       &Seen::onDropped, &seen);

    // Over the upper half of the second row of the target list: before that row.
    const wxPoint over = screenCentre(target, targetRows[1], wxPoint(0, -8));
    bool indicatorShown = false;
    // The steps run while the toolkit's loop holds the drag. They approach from the left at -20,
    // -10 and 0 pixels, giving the target several moves to react to, and end at +2, the point that
    // the dropped position is compared with.
    katest::DragScript script(
        {[&] { sim.MouseMove(over - wxPoint(20, 0)); },
         [&] { sim.MouseMove(over - wxPoint(10, 0)); }, [&] { sim.MouseMove(over); },
         [&] {
             // The move may not have been handled yet when the indicator is read on the next line,
             // so the following step reads it once more.
             sim.MouseMove(over + wxPoint(2, 0));
             indicatorShown = !target->getDropIndicatorArea().isEmpty();
         },
         [&] {
             // Has to be read before the release, because the end of the drag hides the indicator.
             indicatorShown = indicatorShown || !target->getDropIndicatorArea().isEmpty();
             sim.MouseUp();
         }},
        150);

    const wxPoint start = screenCentre(source, rows[0]);
    ASSERT_TRUE(pointAt(start));
    sim.MouseDown();
    // The canvas must have registered the press on a row before the pointer moves on, or the move
    // would not count as dragging that row.
    ASSERT_TRUE(katest::waitFor([&] { return !source->getLeftDownScope().isEmpty(); }));
    // Past the canvas's drag distance: the drag starts, and this process waits inside the
    // toolkit's drag loop until the script has released the button.
    sim.MouseMove(start + wxPoint(0, 15));
    // The result is not asserted: if the display starts no drag, stopped remains 0, the wait runs
    // its full 20 seconds and the checks below decide between skipping and failing.
    katest::waitFor([&] { return seen.stopped > 0; }, std::chrono::seconds(20));
    ASSERT_FALSE(controller->isInternalDragging()) << "the drag did not end";

    // Where the display is known to run the toolkit's drag (KA_REAL_DRAG_REQUIRED=1, set by
    // the test script), a drag that did not run fails instead of skipping.
    const char* required = std::getenv("KA_REAL_DRAG_REQUIRED");
    // getenv gives null for an unset variable, which must not reach std::string, so the pointer is
    // tested first. Only the exact value "1" counts; "0" or "true" still skips.
    const bool mustRun = required && std::string(required) == "1";
    // Failures of the display are sorted out first, the start before the arrival. FAIL and
    // GTEST_SKIP both leave the test, so the expectations further down judge only a drag that
    // reached the target.
    if (seen.started == 0) {
        if (mustRun)
            FAIL() << "the display did not start the toolkit's drag";
        GTEST_SKIP() << "the display did not start the toolkit's drag";
    }
    if (seen.entered == 0 || script.cancelled) {
        if (mustRun)
            FAIL() << "the display did not bring the drag over the target (" << script.stepsRun()
                   << " steps run)";
        GTEST_SKIP() << "the display did not bring the drag over the target (" << script.stepsRun()
                     << " steps run)";
    }

    EXPECT_EQ(seen.started, 1);
    EXPECT_EQ(seen.stopped, 1);
    EXPECT_TRUE(indicatorShown) << "the line showed while the drag was over the list";
    ASSERT_EQ(seen.dropped, 1) << "the release over the list drops there";
    EXPECT_TRUE(seen.sourceActive);
    EXPECT_EQ(seen.dragged, std::static_pointer_cast<Memoable>(codes[0]))
        << "the drag carries the pressed row's code";
    // Position is empty until a drop was seen, so it is tested before the lines below dereference
    // it.
    ASSERT_TRUE(seen.position && seen.position->isValid());
    EXPECT_EQ(seen.position->getDropArea().getReference().getSizer(), targetList);
    EXPECT_EQ(seen.position->getNeighbor().getReference().getPainted(), targetRows[1]);
    EXPECT_EQ(seen.position->getRelativeToNeighbor(), RelativePosition::BEFORE);
    // The place of the last drag-over, where the button went up.
    EXPECT_EQ(seen.position->getVirtualPos(), target->screenToVirtualPos(over + wxPoint(2, 0)));

    // The end of the drag returns everything to idle and hides the indicator.
    EXPECT_EQ(controller->getActiveDropSourceId(), NO_DROP_SOURCE_ID);
    EXPECT_EQ(dropTarget->getActiveDropSource(), NO_DROP_SOURCE_ID);
    EXPECT_TRUE(target->getDropIndicatorArea().isEmpty());
    // The source side has to be reset as well: neither the canvas nor the pressed row may still
    // count as being dragged.
    EXPECT_FALSE(source->isDragStarted());
    EXPECT_FALSE(rows[0]->isActiveDragElement());
}

} // namespace
