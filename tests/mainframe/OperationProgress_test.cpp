#include "mainframe/OperationProgress.h"

#include "mainframe/StatusController.h"
#include "mainframe/StatusCtrl.h"
#include "uihooks/StatusProgress.h"
#include "utils/WorkProgress.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <chrono>
#include <vector>

namespace {

using Clock = OperationProgress::Clock;
using std::chrono::milliseconds;

/// A frame with a status line and a panel that counts its paints, and a fake clock for the
/// operations.
class OperationProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame = new wxFrame(nullptr, wxID_ANY, "progress", wxPoint(40, 40), wxSize(400, 300),
                            wxBORDER_NONE);
        line = new StatusCtrl(frame, wxID_ANY, 300);
        panel = new wxPanel(frame, wxID_ANY);
        panel->Bind(wxEVT_PAINT, [this](wxPaintEvent&) {
            wxPaintDC dc(panel);
            ++paints;
        });
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(line, 0);
        sizer->Add(panel, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Layout();
        StatusController::getInstance().addStatusCtrl(line);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        ASSERT_TRUE(katest::waitFor([this] { return paints > 0; }));
        katest::processEvents();
        OperationProgress::clockForTests = [this] { return now; };
        OperationProgress::onShownStepForTests = [this](int percent) { shown.push_back(percent); };
    }
    void TearDown() override {
        OperationProgress::clockForTests = nullptr;
        OperationProgress::onShownStepForTests = nullptr;
        frame->Hide();
        frame->Destroy();
        katest::processEvents();
    }

    /// Reports `done` of 100 steps `later` after the last report.
    void stepAfter(milliseconds later, std::size_t done) {
        now += later;
        WorkProgress::stepCurrent(done);
    }

    wxFrame* frame = nullptr;
    StatusCtrl* line = nullptr;
    wxPanel* panel = nullptr;
    int paints = 0;
    Clock::time_point now = Clock::now();
    std::vector<int> shown;
};

TEST_F(OperationProgressTest, LongOperationShowsItsProgressAndPaintsWithoutRunningTheLoop) {
    bool queuedCallRan = false;
    wxTheApp->CallAfter([&] { queuedCallRan = true; });
    {
        const OperationProgress progress("Loading project");
        WorkProgress::setCurrentTotal(100);
        panel->Refresh();
        const int paintsBefore = paints;

        // Within its first 300 ms the operation shows nothing and paints nothing.
        stepAfter(milliseconds(100), 10);
        stepAfter(milliseconds(199), 15);
        EXPECT_TRUE(shown.empty());
        EXPECT_FALSE(progress.wasShown());
        EXPECT_EQ(paints, paintsBefore);

        // Past it, a step shows the label with its percentage and paints what was invalid.
        stepAfter(milliseconds(1), 20);
        EXPECT_EQ(shown, std::vector<int>{20});
        EXPECT_EQ(line->getText(), "Loading project");
        EXPECT_EQ(line->getProgress(), 20);
        EXPECT_FALSE(line->isTimerRunning()) << "a running progress stays";
        EXPECT_GT(paints, paintsBefore);

        // Steps closer together than the interval show nothing new.
        stepAfter(milliseconds(10), 30);
        EXPECT_EQ(line->getProgress(), 20);
        stepAfter(OperationProgress::STEP_INTERVAL, 60);
        EXPECT_EQ(shown, (std::vector<int>{20, 60}));
        EXPECT_EQ(line->getProgress(), 60);

        // No event loop ran: the call queued before the operation still waits.
        EXPECT_FALSE(queuedCallRan);
    }
    EXPECT_EQ(line->getText(), "Loading project");
    EXPECT_EQ(line->getProgress(), 100);
    EXPECT_TRUE(line->isTimerRunning()) << "the finished progress stays a moment only";
    EXPECT_EQ(WorkProgress::current(), nullptr);
    EXPECT_TRUE(katest::waitFor([&] { return queuedCallRan; }));
}

TEST_F(OperationProgressTest, ShortOperationLeavesTheStatusLineAlone) {
    StatusController::getInstance().setStatusText("Project saved");
    {
        const OperationProgress progress("Importing texts");
        WorkProgress::setCurrentTotal(10);
        for (std::size_t i = 1; i <= 10; ++i)
            stepAfter(milliseconds(29), i);
        EXPECT_FALSE(progress.wasShown());
    }
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(line->getText(), "Project saved");
    EXPECT_EQ(line->getProgress(), -1);
}

TEST_F(OperationProgressTest, AWindowUncoveredDuringTheOperationIsRepainted) {
    auto* cover = new wxFrame(nullptr, wxID_ANY, "cover", frame->GetPosition(), frame->GetSize(),
                              wxBORDER_NONE);
    cover->Show();
    ASSERT_TRUE(katest::showAndWait(cover));
    katest::processEvents();
    {
        const OperationProgress progress("Loading project");
        WorkProgress::setCurrentTotal(100);
        stepAfter(OperationProgress::SHOW_AFTER, 10);
        const int paintsBefore = paints;
        cover->Hide();
        // The server's exposes are in by the end of the round trip; nothing is invalid yet, so
        // this paints nothing itself.
        frame->Update();
        stepAfter(OperationProgress::STEP_INTERVAL, 50);
        EXPECT_GT(paints, paintsBefore) << "the uncovered panel paints during the operation";
    }
    cover->Destroy();
    katest::processEvents();
}

} // namespace
