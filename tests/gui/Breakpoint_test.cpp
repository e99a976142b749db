/*
 * Checks how window sizes map to breakpoints and ratio bases, and how a change of breakpoint
 * reaches the components and the element style. Recorders note what they are told and what their
 * own getters return at that moment. The second test walks the shared controllers through
 * start-up, resizing and forced evaluation in one fixed sequence, then puts them back.
 */
#include "gui/BreakpointAwareness.h"
#include "gui/ElementStyleAwarenessController.h"
#include "gui/MainFrameBreakpointController.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/frame.h>

#include <vector>

namespace {

// Records what it was told and what it reported while being told.
class BreakpointRecorder : public BreakpointAwareness {
public:
    struct Seen {
        bool forced;
        int newBreakpoint;
        int breakpointDuring;
        double ratioBaseDuring;
    };
    std::vector<Seen> seen;

protected:
    void onBreakpointChange(const BreakpointEvent& event) override {
        // The getters are read inside the hook because their answers differ there: the breakpoint
        // is still the old one, the ratio base already the new one.
        seen.push_back({event.isForced(), event.getNewHorizontalBreakpoint(),
                        getHorizontalBreakpoint(), getNewHorizontalRatioBase()});
    }
};

TEST(BreakpointTest, WidthsAndHeightsToBreakpointsAndRatioBases) {
    using C = MainFrameBreakpointController;
    const struct {
        int width, breakpoint;
        double ratioBase;
    } horizontal[] = {{-1, 0, 1280},      {959, 0, 1280},     {960, 960, 1280},
                      {1499, 1200, 1280}, {1500, 1500, 1680}, {2000, 1800, 1920},
                      {2750, 2700, 2905}, {5000, 4200, 5120}, {99999, 7200, 7680}};
    // A width belongs to the highest breakpoint not above it: 1499 gives 1200, 1500 gives 1500.
    // Anything below 960, even -1, gives 0.
    for (const auto& c : horizontal) {
        EXPECT_EQ(C::mapToHorizontalBreakpoint(c.width), c.breakpoint) << c.width;
        EXPECT_EQ(C::getHorizontalRatioBase(c.breakpoint), c.ratioBase) << c.width;
    }
    // A value that is no breakpoint is returned as its own ratio base.
    EXPECT_EQ(C::getHorizontalRatioBase(1234), 1234.0);
    const struct {
        int height, breakpoint;
        double ratioBase;
    } vertical[] = {{500, 0, 1080}, {1080, 1080, 1080}, {1500, 1440, 1440}};
    for (const auto& c : vertical) {
        EXPECT_EQ(C::mapToVerticalBreakpoint(c.height), c.breakpoint) << c.height;
        EXPECT_EQ(C::getVerticalRatioBase(c.breakpoint), c.ratioBase) << c.height;
    }
    EXPECT_EQ(C::getVerticalRatioBase(700), 700.0);
}

TEST(BreakpointTest, EvaluationsNotifyComponentsAndTheElementStyleFollows) {
    auto& controller = MainFrameBreakpointController::getInstance();
    auto& styles = ElementStyleAwarenessController::getInstance();
    controller.forceEvaluateAndNotify(); // no main window: nothing happens
    auto* frame = new wxFrame(nullptr, 100, "main", wxDefaultPosition, wxSize(1000, 700));
    BreakpointRecorder first;
    BreakpointRecorder second;
    // 1600 falls to breakpoint 1500 with ratio base 1680, the values expected after start-up.
    frame->SetSize(1600, 700);
    controller.setMainFrame(frame);

    // During start-up sizes are ignored; its end forces one evaluation for everybody.
    if (!controller.isStartupFinished()) {
        controller.onSizeChanged();
        EXPECT_TRUE(first.seen.empty());
    }
    controller.finishStartup();
    ASSERT_EQ(first.seen.size(), 1u);
    ASSERT_EQ(second.seen.size(), 1u);
    EXPECT_TRUE(first.seen[0].forced);
    EXPECT_EQ(first.seen[0].newBreakpoint, 1500);
    EXPECT_EQ(first.seen[0].breakpointDuring, 0) << "the old breakpoint inside the hook";
    EXPECT_EQ(first.seen[0].ratioBaseDuring, 1680.0) << "but already the new ratio base";
    EXPECT_EQ(first.getHorizontalBreakpoint(), 1500);
    EXPECT_EQ(styles.getElementStyle(), ElementStyle::small);

    // A size inside the same breakpoints tells nobody; a new breakpoint tells everybody.
    frame->SetSize(1650, 710);
    // 1650 still maps to 1500, so the count stays at one.
    controller.onSizeChanged();
    EXPECT_EQ(first.seen.size(), 1u);
    // 2000 maps to 1800, which also moves the style from small to normal.
    frame->SetSize(2000, 700);
    EXPECT_TRUE(katest::waitFor([&first] { return first.seen.size() == 2; }))
        << "the window's size event evaluates";
    EXPECT_FALSE(first.seen[1].forced);
    EXPECT_EQ(first.seen[1].breakpointDuring, 1500);
    EXPECT_EQ(styles.getElementStyle(), ElementStyle::normal);

    // A forced evaluation notifies even without a change; a late component starts at 0.
    BreakpointRecorder late;
    EXPECT_EQ(late.getHorizontalBreakpoint(), 0);
    EXPECT_EQ(late.getNewHorizontalRatioBase(), 0.0);
    controller.forceEvaluateAndNotify();
    EXPECT_EQ(first.seen.size(), 3u);
    ASSERT_EQ(late.seen.size(), 1u);
    EXPECT_TRUE(late.seen[0].forced);

    // Back below 1500, so the style has to shrink again, past small to xsmall.
    frame->SetSize(1000, 700);
    controller.onSizeChanged();
    EXPECT_EQ(styles.getElementStyle(), ElementStyle::xsmall);
    // Leave the shared controllers as other tests expect them.
    controller.setMainFrame(nullptr);
    // Without a main window the controller has nothing to evaluate, so the style is set directly
    // through its hook.
    styles.onBreakpointChange(1800, false);
    EXPECT_EQ(styles.getElementStyle(), ElementStyle::normal);
    // The controller let go of the frame above, before it is destroyed. wxWidgets deletes a frame
    // only later, during event processing, hence the call that follows.
    frame->Destroy();
    katest::processEvents();
}

} // namespace
