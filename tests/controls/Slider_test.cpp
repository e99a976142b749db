/*
 * Tests a slider's value, snapping, keys, dragging and drawing. The fixture counts the three
 * signals the slider raises and records its value at every slider event that reaches the panel.
 * The slider learns the width of its track by painting, so tests that map pixels to values paint
 * it first. At the fixture's size the track is 100 pixels wide, so with the range 0 to 100 one
 * pixel stands for one value.
 */
#include "controls/KaSlider.h"
#include "gui/GuiColours.h"

#include "ControlsTestSupport.h"

#include <gtest/gtest.h>

namespace {

/// Counts the slider's signals.
struct SignalCounter {
    int changed = 0, started = 0, finished = 0;
    SlotResult onChanged(KaSliderActionSlotData) {
        ++changed;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onStarted(KaSliderActionSlotData) {
        ++started;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onFinished(KaSliderActionSlotData) {
        ++finished;
        return SlotResult::NEXT_SLOT;
    }
};

/// A slider with a track of 100 pixels (9 pixels of padding each side) on the panel.
class SliderTest : public katest::ControlsFixture {
protected:
    KaSlider* make() {
        slider = KaSlider::create(panel, wxID_ANY);
        // 118 = 9 + 100 + 9, the two paddings and the track. The pixel numbers in the tests rest
        // on this width.
        slider->SetSize(wxRect(wxPoint(20, 20), wxSize(118, 21)));
        sliderSignals += slider->connectKaSliderAction(KaSliderAction::POSITION_CHANGED,
                                                       &SignalCounter::onChanged, &signals);
        sliderSignals += slider->connectKaSliderAction(KaSliderAction::SLIDING_STARTED,
                                                       &SignalCounter::onStarted, &signals);
        sliderSignals += slider->connectKaSliderAction(KaSliderAction::SLIDING_FINISHED,
                                                       &SignalCounter::onFinished, &signals);
        // Stores the value at the time the event is handled, not one carried by the event. The
        // comparison leaves out events of other controls.
        panel->Bind(wxEVT_SLIDER, [this](wxCommandEvent& e) {
            if (e.GetEventObject() == slider)
                sliderEvents.push_back(slider->getValue());
        });
        return slider;
    }
    void showPainted() {
        show();
        slider->Refresh();
        // Update carries out the pending repaint at once, and the track gets its width there. A
        // track of 100 pixels is the sign that the size set in the fixture has been painted.
        ASSERT_TRUE(katest::waitFor([this] {
            slider->Update();
            return slider->getTrackRect().width == 100;
        }));
    }
    // Gives a screen position for the pointer. With the range 0 to 100, the offset in pixels is
    // also the value expected there.
    wxPoint trackPoint(int offset) const {
        const wxRect track = slider->getTrackRect();
        return slider->GetScreenPosition() + wxPoint(track.x + offset, track.y + 1);
    }

    KaSlider* slider = nullptr;
    SignalCounter signals;
    std::vector<int> sliderEvents;
    // Declared after the counters, so the connections are destroyed before the counters their
    // slots point to.
    ScopedConnections sliderSignals;
};

TEST_F(SliderTest, SetValueClampsAndSignalsOnlyChanges) {
    make();
    // The value is 0 already, so nothing changes: the call returns false and raises no signal.
    EXPECT_FALSE(slider->setValue(0, false));
    EXPECT_EQ(signals.changed, 0);
    // 500 is clamped to the maximum of 100, which still is a change from 0, so there is one
    // signal.
    EXPECT_TRUE(slider->setValue(500, false));
    EXPECT_EQ(slider->getValue(), 100);
    EXPECT_EQ(signals.changed, 1);
    slider->setMaxValue(40);
    EXPECT_EQ(slider->getValue(), 40);
    EXPECT_EQ(signals.changed, 1) << "a lower maximum lowers the value silently";
    // A snap value below the range does not count, so the slider has none. Restricting it to snap
    // values then has nothing to choose from: 13 stays, and the nearest position is reported as
    // -1.
    slider->addSnapValue(-20);
    slider->allowOnlySnapValues();
    EXPECT_TRUE(slider->setValue(13, false)) << "only-snap without snap values keeps the value";
    EXPECT_EQ(slider->getValue(), 13);
    EXPECT_EQ(slider->getNearestSnapPosition(13), -1);
}

TEST_F(SliderTest, TheScreenShowsANewValueWithoutARefreshFromOutside) {
    make();
    slider->setRange(0, 100);
    show();
    const auto foreground = [](const wxImage& image, const wxRect& rect) {
        return katest::countNear(image, rect, SLIDER_FG_CLR, 10);
    };
    slider->setValue(50, false);
    // At 50 the fill ends near x = 9 + 50 = 59. The first rectangle, 40 by 3, lies wholly before
    // that and must be mostly filled; the second starts at x = 70 and must have none.
    EXPECT_TRUE(katest::waitForScreen(slider, [&](const wxImage& image) {
        return foreground(image, wxRect(9, 9, 40, 3)) > 60 &&
               foreground(image, wxRect(70, 9, 30, 3)) == 0;
    }));
    slider->setValue(100, false);
    // The rectangle that was empty at 50 now has to be filled, which needs a repaint by the slider
    // itself.
    EXPECT_TRUE(katest::waitForScreen(slider, [&](const wxImage& image) {
        return foreground(image, wxRect(70, 9, 30, 3)) > 30;
    }));
}

TEST_F(SliderTest, SnapsOnAPaintedTrack) {
    make();
    slider->setRange(0, 200);
    slider->addSnapValue(100);
    showPainted();
    // With 200 values on 100 pixels, one pixel is two values. 92 is 4 pixels away from 100 and
    // snaps; 91 is 4.5 pixels away and stays.
    EXPECT_TRUE(slider->setValue(92, true));
    EXPECT_EQ(slider->getValue(), 100);
    slider->setValue(91, true);
    EXPECT_EQ(slider->getValue(), 91);
    // The same 92 stays when snapping is not asked for.
    slider->setValue(92, false);
    EXPECT_EQ(slider->getValue(), 92);
    // The position counts from the start of the track: 48 pixels are the value 96, which is 2
    // pixels from 100 and snaps.
    EXPECT_TRUE(slider->setValueToPosition(wxPoint(48, 0))) << "96 snaps to 100";
    EXPECT_EQ(slider->getValue(), 100);
}

TEST_F(SliderTest, ArrowKeysStepByTheMaximum) {
    make();
    showPainted();
    slider->SetFocus();
    // Keys go to the window with the focus, so the first arrow has to wait for it.
    ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == slider; }));
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(katest::waitFor([this] { return slider->getValue() == 5; }));
    sim.Char(WXK_RIGHT, wxMOD_SHIFT);
    katest::processEvents();
    EXPECT_EQ(slider->getValue(), 5) << "Shift+Right does nothing";
    // The value 5 lies within the new range and is kept. The step shrinks with the maximum: 5 at
    // 100, but 1 at 10.
    slider->setRange(0, 10);
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(katest::waitFor([this] { return slider->getValue() == 6; }));
    sim.Char(WXK_LEFT);
    ASSERT_TRUE(katest::waitFor([this] { return slider->getValue() == 5; }));
    EXPECT_TRUE(sliderEvents.empty()) << "keys queue no slider event";
}

TEST_F(SliderTest, DragSignalsAndEvents) {
    make();
    showPainted();
    pointAt(trackPoint(10));
    sim.MouseDown();
    // Moving on before the slider has seen the press would make the motion a plain hover and not a
    // drag.
    ASSERT_TRUE(katest::waitFor([this] { return slider->isPressed(); }));
    EXPECT_EQ(slider->getValue(), 0) << "the press alone changes nothing";
    pointAt(trackPoint(30));
    ASSERT_TRUE(katest::waitFor([this] { return slider->getValue() == 30; }));
    // A second motion, so that the started signal can be seen to come again within one drag.
    pointAt(trackPoint(60));
    ASSERT_TRUE(katest::waitFor([this] { return slider->getValue() == 60; }));
    EXPECT_TRUE(slider->isSliding());
    const int startedBeforeRelease = signals.started;
    EXPECT_GE(startedBeforeRelease, 2) << "raised on every motion";
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([this] { return !slider->isPressed(); }));
    katest::processEvents();
    EXPECT_FALSE(slider->isSliding());
    EXPECT_EQ(signals.finished, 1);
    // At least three events: one at 30, one at 60 and one from the release. The release repeats
    // 60, which is why 60 is counted twice.
    ASSERT_GE(sliderEvents.size(), 3u);
    EXPECT_EQ(sliderEvents.back(), 60) << "the release queues one more event, unchanged";
    EXPECT_EQ(std::count(sliderEvents.begin(), sliderEvents.end(), 60), 2);
}

TEST_F(SliderTest, ReleaseOverAnotherWindowEndsThePress) {
    make();
    auto* other = new wxPanel(panel, wxID_ANY, wxPoint(20, 200), wxSize(100, 100));
    showPainted();
    pointAt(trackPoint(20));
    sim.MouseDown();
    ASSERT_TRUE(katest::waitFor([this] { return slider->isPressed(); }));
    // The pointer leaves the slider with the button held, so the release happens over a window
    // that is not the slider. The slider must still end the press and raise its finished signal
    // once.
    pointAt(centreOf(other));
    sim.MouseUp();
    ASSERT_TRUE(katest::waitFor([this] { return !slider->isPressed(); }));
    katest::processEvents();
    EXPECT_EQ(signals.finished, 1);
    EXPECT_FALSE(sliderEvents.empty());
    // A later release elsewhere is no longer the slider's.
    const std::size_t events = sliderEvents.size();
    // A whole click on the other window adds no event, so the slider has stopped following the
    // button.
    pressAndRelease(centreOf(other), centreOf(other));
    EXPECT_EQ(sliderEvents.size(), events);
}

TEST_F(SliderTest, EmptyRangeAndZeroWidthMapToTheMinimumAndFillNothing) {
    make();
    // Before the first paint the track has no width.
    EXPECT_EQ(slider->getTrackRect().width, 0);
    // The value 0 is below the new minimum and is lifted to 10. Any position on a track without
    // width also maps to 10, so the next call changes nothing and returns false.
    slider->setRange(10, 90);
    EXPECT_FALSE(slider->setValueToPosition(wxPoint(50, 0)));
    EXPECT_EQ(slider->getValue(), 10);
    // 12 is just 2 above the value, but nearness is measured in pixels, and without a track there
    // are none.
    slider->addSnapValue(12);
    EXPECT_FALSE(slider->setValue(10, true)) << "no snapping without a track";

    showPainted();
    // Minimum and maximum are equal, so a position has no share of the range to map to. The value
    // stays 50 and no filled part is drawn.
    slider->setRange(50, 50);
    EXPECT_EQ(slider->getValue(), 50);
    EXPECT_FALSE(slider->setValueToPosition(wxPoint(70, 0)));
    EXPECT_EQ(slider->getValue(), 50);
    const wxImage image = katest::drawToImage(slider);
    EXPECT_EQ(katest::countNear(image, wxRect(image.GetSize()), SLIDER_FG_CLR, 10), 0);

    // Back to a normal range, to show that the fill returns and that the empty picture came from
    // the empty range.
    slider->setRange(0, 100);
    slider->setValue(50, false);
    const wxImage half = katest::drawToImage(slider);
    EXPECT_GT(katest::countNear(half, wxRect(9, 9, 40, 3), SLIDER_FG_CLR, 10), 60);
    EXPECT_EQ(katest::countNear(half, wxRect(70, 9, 30, 3), SLIDER_FG_CLR, 10), 0);

    // The paddings take 18 pixels, more than the 10 there are, so no track is left. It is drawn
    // before the position is mapped, as painting is what measures the track.
    slider->SetSize(wxSize(10, 21)); // narrower than its paddings
    const wxImage narrow = katest::drawToImage(slider);
    EXPECT_EQ(katest::countNear(narrow, wxRect(narrow.GetSize()), SLIDER_FG_CLR, 10), 0);
    slider->setValueToPosition(wxPoint(5, 0));
    EXPECT_EQ(slider->getValue(), 0) << "a track without width maps to the minimum";
}

} // namespace
