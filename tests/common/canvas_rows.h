#pragma once

// Rows of a painted canvas in tests: finding a row's scope, clicking it with the real pointer
// and dragging it through the canvas's own input with a scripted drag loop.

#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/scripted_drag_loop.h"

#include "dnd/DropTarget.h"
#include "pgf/KaCanvas.h"
#include "pgf/Painted.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedScope.h"

#include <gtest/gtest.h>
#include <wx/uiaction.h>

#include <functional>
#include <optional>

namespace katest {

/// The scene scope of the first element with the business id and scope id (a row: 5000).
inline std::optional<PaintedScope> scopeOf(KaCanvas* canvas, int businessId, ScopeId scopeId) {
    for (const PaintedScope& scope : canvas->getPaintedPanel()->getTreeScopes()) {
        const Painted* painted = scope.getReference().getPainted();
        if (painted && painted->getBusinessId() == businessId && scope.getId() == scopeId)
            return scope;
    }
    return std::nullopt;
}

/// The screen point in the middle of a scene rectangle.
inline wxPoint screenCentre(KaCanvas* canvas, const wxRect& rect) {
    return canvas->virtualToScreenPos(rect.GetPosition() +
                                      wxPoint(rect.width / 2, rect.height / 2));
}

/// Counts the click series the canvas reports.
struct ClickCounter {
    explicit ClickCounter(KaCanvas* c) : canvas(c) {
        connections +=
            canvas->connectKaCanvasAction(KaCanvasAction::LEFT_CLICK, &ClickCounter::onClick, this);
    }
    SlotResult onClick(KaCanvasActionSlotData) {
        ++clicks;
        return SlotResult::NEXT_SLOT;
    }
    KaCanvas* canvas;
    int clicks = 0;
    ScopedConnections connections;
};

/// Clicks (count 1 or 2) in the middle of the scope through the real pointer and waits until
/// the canvas has reported the click series.
inline void clickScope(KaCanvas* canvas, const PaintedScope& scope, int count = 1) {
    ClickCounter counter(canvas);
    wxUIActionSimulator sim;
    const wxPoint at = screenCentre(canvas, scope.getRect());
    katest::clickAt(sim, at);
    for (int i = 1; i < count; ++i) {
        sim.MouseClick();
        ASSERT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    }
    ASSERT_TRUE(katest::waitFor([&counter] { return counter.clicks > 0; }));
    katest::processEvents();
}

/// Clicks a row once where its name stands, a quarter of its width in: the middle of a row may
/// be under the buttons it shows while the pointer is over it (its pin button, for one).
inline void clickRowName(KaCanvas* canvas, const PaintedScope& row) {
    ClickCounter counter(canvas);
    wxUIActionSimulator sim;
    const wxRect rect = row.getRect();
    katest::clickAt(sim, canvas->virtualToScreenPos(rect.GetPosition() +
                                                    wxPoint(rect.width / 4, rect.height / 2)));
    ASSERT_TRUE(katest::waitFor([&counter] { return counter.clicks > 0; }));
    katest::processEvents();
}

/// What a drag may do besides moving: before it enters the target and between its last move
/// over the target and the drop.
struct DragSteps {
    std::function<void(DropSourceBase&)> beforeEnter;
    std::function<void(DropSourceBase&)> beforeDrop;
};

/// A whole drag of a row through the canvas's own input: the real pointer presses the row and
/// moves past the drag distance; the drag then runs through the scripted loop, which enters the
/// drop target at the scene point (of `targetCanvas`, by default the dragged row's canvas),
/// moves over it and drops there, running the steps on the way. Returns whether the target
/// accepted the drop.
inline bool dragRowTo(KaCanvas* canvas, DropTarget* target, const PaintedScope& row,
                      const wxPoint& scenePoint, const DragSteps& steps = {},
                      KaCanvas* targetCanvas = nullptr) {
    KaCanvas* over = targetCanvas ? targetCanvas : canvas;
    katest::ScriptedDragLoop loop;
    bool dropped = false;
    loop.script = [&](DropSourceBase& source) {
        if (steps.beforeEnter)
            steps.beforeEnter(source);
        const wxPoint at = over->virtualToClientPos(scenePoint);
        target->OnEnter(at.x, at.y, wxDragMove);
        target->OnDragOver(at.x, at.y - 1, wxDragMove);
        target->OnDragOver(at.x, at.y, wxDragMove);
        if (steps.beforeDrop)
            steps.beforeDrop(source);
        dropped =
            target->OnDrop(at.x, at.y) && target->OnData(at.x, at.y, wxDragMove) == wxDragMove;
        return dropped ? wxDragMove : wxDragNone;
    };
    wxUIActionSimulator sim;
    const wxPoint start = screenCentre(canvas, row.getRect());
    sim.MouseMove(start);
    EXPECT_TRUE(katest::waitFor([start] { return wxGetMousePosition() == start; }));
    sim.MouseDown();
    EXPECT_TRUE(katest::waitFor([canvas] { return !canvas->getLeftDownScope().isEmpty(); }));
    sim.MouseMove(start + wxPoint(0, 15));
    EXPECT_TRUE(katest::waitFor([&loop] { return !loop.drags.empty(); }));
    sim.MouseUp();
    EXPECT_TRUE(katest::waitFor([] { return !wxGetMouseState().LeftIsDown(); }));
    katest::processEvents();
    return dropped;
}

} // namespace katest
