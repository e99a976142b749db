#include "mainframe/Switch.h"

#include "gui/InnerScope.h"
#include "mainframe/ModeSwitchBinding.h"
#include "pgf/PaintedSwitch.h"
#include "prefs/GlobalSwitch.h"

#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <optional>
#include <vector>

namespace {

using Selection = PaintedSwitch::Selection;

/// Records the switch's actions.
struct SwitchActionRecorder {
    SlotResult onLeft(SwitchActionSlotData) { return record(SwitchAction::LEFT); }
    SlotResult onMiddle(SwitchActionSlotData) { return record(SwitchAction::MIDDLE); }
    SlotResult onRight(SwitchActionSlotData) { return record(SwitchAction::RIGHT); }
    SlotResult record(SwitchAction action) {
        actions.push_back(action);
        return SlotResult::NEXT_SLOT;
    }
    std::vector<SwitchAction> actions;
    ScopedConnections connections;
};

/// A frame holding a switch with its two texts in a canvas wider than the switch.
class SwitchTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "switch", wxPoint(60, 60), wxSize(400, 80),
                            wxBORDER_NONE);
        widget = new Switch(frame, wxID_ANY);
        widget->setLeft("Transcription", "Transcribe media");
        widget->setRight("Analysis", "Analyse the project");
        // The ring around the sides, where a click toggles, as the main window styles it.
        widget->getStyles()->setScaledSpace(BaseSize<int>(4));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(widget, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
        recorder.connections += widget->connectSwitchAction(
            SwitchAction::LEFT, &SwitchActionRecorder::onLeft, &recorder);
        recorder.connections += widget->connectSwitchAction(
            SwitchAction::MIDDLE, &SwitchActionRecorder::onMiddle, &recorder);
        recorder.connections += widget->connectSwitchAction(
            SwitchAction::RIGHT, &SwitchActionRecorder::onRight, &recorder);
    }
    void TearDown() override {
        recorder.connections.clear();
        if (frame)
            frame->Destroy();
        katest::processEvents();
    }

    /// A client point of the canvas whose topmost clickable scope has the id; nothing when
    /// there is none.
    std::optional<wxPoint> pointOf(ScopeId id) const {
        const wxSize size = widget->GetClientSize();
        for (int y = 0; y < size.y; ++y)
            for (int x = 0; x < size.x; ++x) {
                std::vector<PaintedScope> scopes;
                widget->findScopesByClickOrder(wxPoint(x, y), scopes);
                if (!scopes.empty() && scopes.front().getId() == id)
                    return wxPoint(x, y);
            }
        return std::nullopt;
    }
    /// A point of the canvas outside the switch.
    wxPoint besideTheSwitch() const {
        return wxPoint(widget->GetClientSize().x - 3, widget->GetClientSize().y / 2);
    }
    /// Clicks the client point with the real pointer and waits until `done` holds (or nothing
    /// more can come: the canvas's click sequence has ended).
    void click(const wxPoint& client, const std::function<bool()>& done) {
        katest::clickAt(sim, widget->ClientToScreen(client));
        const bool arrived = katest::waitFor(done, std::chrono::milliseconds(2000));
        (void)arrived;
        katest::processEvents();
    }
    void clickScope(ScopeId id, std::size_t actionsBefore) {
        const auto at = pointOf(id);
        ASSERT_TRUE(at) << "no point of scope " << id;
        click(*at, [&] { return recorder.actions.size() > actionsBefore; });
    }
    Selection selection() const { return widget->getPaintedSwitch()->getSelection(); }

    wxFrame* frame = nullptr;
    Switch* widget = nullptr;
    SwitchActionRecorder recorder;
    wxUIActionSimulator sim;
};

TEST_F(SwitchTest, SidesSelectAndTheKnobKeepsTheSelection) {
    widget->getPaintedSwitch()->setSelection(Selection::LEFT);
    clickScope(PaintedSwitch::LEFT_SCOPE, 0); // the selected side: selected again
    EXPECT_EQ(recorder.actions, std::vector<SwitchAction>{SwitchAction::LEFT});
    EXPECT_EQ(selection(), Selection::LEFT);

    clickScope(PaintedSwitch::RIGHT_SCOPE, 1);
    EXPECT_EQ(recorder.actions.back(), SwitchAction::RIGHT);
    EXPECT_EQ(selection(), Selection::RIGHT);

    clickScope(FULL_SCOPE_ID, 2);
    EXPECT_EQ(recorder.actions.back(), SwitchAction::MIDDLE);
    EXPECT_EQ(selection(), Selection::RIGHT);

    const std::size_t before = recorder.actions.size();
    click(besideTheSwitch(), [] { return false; });
    EXPECT_EQ(recorder.actions.size(), before);
}

TEST_F(SwitchTest, BackgroundColourShowsBehindThePaintedSwitch) {
    for (const wxColour& colour : {wxColour(0, 200, 0), wxColour(0, 0, 200)}) {
        widget->SetBackgroundColour(colour);
        // The top left corner lies outside the switch's rounded track.
        const wxImage image = katest::drawToImage(widget, wxDefaultSize, *wxRED);
        EXPECT_EQ(katest::pixelOf(image, 1, 1), colour);
    }
}

TEST_F(SwitchTest, BoundToTheWorkingMode) {
    GlobalSwitch modes;
    modes.enabledMode(TRANSCRIPTION);
    modes.enabledMode(ANALYSIS);
    // Clicked while the start-up has not chosen a mode: the side is taken, the start-up phase
    // stays for the start-up to end.
    {
        ModeSwitchBinding binding(modes, widget);
        clickScope(PaintedSwitch::RIGHT_SCOPE, 0);
        EXPECT_EQ(modes.getMode(), ANALYSIS);
        EXPECT_TRUE(modes.isDuringStartup());
    }
    modes.setMode(TRANSCRIPTION);
    ModeSwitchBinding binding(modes, widget);
    EXPECT_EQ(selection(), Selection::LEFT); // shows the current mode

    struct Step {
        ScopeId click;
        GlobalMode mode;
        Selection shown;
    };
    const Step steps[] = {
        {PaintedSwitch::LEFT_SCOPE, TRANSCRIPTION, Selection::LEFT}, // stays on its side
        {PaintedSwitch::RIGHT_SCOPE, ANALYSIS, Selection::RIGHT},
        {PaintedSwitch::RIGHT_SCOPE, ANALYSIS, Selection::RIGHT},
        {FULL_SCOPE_ID, TRANSCRIPTION, Selection::LEFT}, // the knob toggles
        {FULL_SCOPE_ID, ANALYSIS, Selection::RIGHT},
        {PaintedSwitch::LEFT_SCOPE, TRANSCRIPTION, Selection::LEFT},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.click);
        clickScope(step.click, recorder.actions.size());
        EXPECT_EQ(modes.getMode(), step.mode);
        EXPECT_EQ(selection(), step.shown);
    }

    // A mode that is not enabled is ignored, and the switch shows the current one again.
    modes.disabledMode(ANALYSIS);
    clickScope(PaintedSwitch::RIGHT_SCOPE, recorder.actions.size());
    EXPECT_EQ(modes.getMode(), TRANSCRIPTION);
    EXPECT_EQ(selection(), Selection::LEFT);

    // The switch destroyed first: the binding lets go, later changes touch nothing.
    modes.enabledMode(ANALYSIS);
    recorder.connections.clear();
    frame->Destroy();
    frame = nullptr;
    katest::processEvents();
    EXPECT_FALSE(binding.isBound());
    modes.setMode(ANALYSIS);
    modes.toggleMode();
    EXPECT_EQ(modes.getMode(), TRANSCRIPTION);
}

} // namespace
