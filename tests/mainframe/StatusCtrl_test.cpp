#include "mainframe/StatusCtrl.h"

#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "mainframe/StatusController.h"
#include "uihooks/StatusProgress.h"
#include "utils/SafeThread.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/event.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

namespace {

constexpr int kWidth = 400;
const wxColour kBack(0, 0, 0);
const wxColour kFore(255, 255, 255);

// The scaled sizes at density 1 in the normal style, as the line uses them.
constexpr int kRightMargin = 5;
constexpr int kMinBar = 30;
constexpr int kMaxBar = 100;
constexpr int kBarHeight = 6;
constexpr int kGap = 5;

/// A frame with one status line of 400 pixels, white on black, placed on the screen.
class StatusCtrlTest : public ::testing::Test {
protected:
    void SetUp() override {
        frame =
            new wxFrame(nullptr, wxID_ANY, "status", wxPoint(40, 40), wxDefaultSize, wxBORDER_NONE);
        line = new StatusCtrl(frame, wxID_ANY, kWidth);
        line->SetBackgroundColour(kBack);
        line->SetForegroundColour(kFore);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(line, 0);
        frame->SetSizerAndFit(sizer);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        katest::processEvents();
        ASSERT_EQ(line->GetClientSize().x, kWidth) << line->GetClientSize().y;
    }
    void TearDown() override {
        frame->Hide();
        frame->Destroy();
        katest::processEvents();
    }

    /// What the line draws now, read back from a memory device context.
    wxImage drawn() const {
        const wxSize size = line->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxMemoryDC dc(bitmap);
            line->paint(dc);
        }
        return bitmap.ConvertToImage();
    }
    static bool isFore(const wxImage& image, int x, int y) {
        return image.GetRed(x, y) > 200 && image.GetGreen(x, y) > 200 && image.GetBlue(x, y) > 200;
    }
    static bool isBack(const wxImage& image, int x, int y) {
        return image.GetRed(x, y) < 40 && image.GetGreen(x, y) < 40 && image.GetBlue(x, y) < 40;
    }
    /// The bar's top row: the first row from the top whose pixel in column x is the frame.
    static int barTop(const wxImage& image, int x) {
        for (int y = 0; y < image.GetHeight(); ++y)
            if (isFore(image, x, y))
                return y;
        return -1;
    }
    static bool columnHasFore(const wxImage& image, int x) {
        for (int y = 0; y < image.GetHeight(); ++y)
            if (isFore(image, x, y))
                return true;
        return false;
    }

    wxFrame* frame = nullptr;
    StatusCtrl* line = nullptr;
};

// What the line draws right after the call, read back from a memory device context.
TEST_F(StatusCtrlTest, ShortTextWithHalfProgressGetsTheWidestBarHalfFilled) {
    line->setStatusText("Saving", -1, 50);
    const int right = kWidth - kRightMargin; // one past the bar's last column
    const int left = right - kMaxBar;
    const wxImage image = drawn();
    const int top = barTop(image, left);
    ASSERT_GE(top, 0) << "no bar frame drawn";
    EXPECT_TRUE(isBack(image, left - 1, top)); // the frame starts at the widest bar's place
    EXPECT_TRUE(isFore(image, right - 1, top));
    EXPECT_TRUE(isBack(image, right, top));
    EXPECT_TRUE(isFore(image, left, top + kBarHeight - 1));
    const int mid = top + kBarHeight / 2;
    // The fill: the bar's left half, one pixel inside the frame.
    EXPECT_TRUE(isFore(image, left, mid));      // frame
    EXPECT_TRUE(isFore(image, left + 1, mid));  // fill starts inside
    EXPECT_TRUE(isFore(image, left + 48, mid)); // last filled column: 50 - 1 - 1
    EXPECT_TRUE(isBack(image, left + 50, mid));
    EXPECT_TRUE(isBack(image, right - 2, mid)); // unfilled inside
    EXPECT_TRUE(isFore(image, right - 1, mid)); // frame
    // The gap before the bar is empty.
    for (int x = left - kGap; x < left; ++x)
        EXPECT_FALSE(columnHasFore(image, x)) << x;
}

TEST_F(StatusCtrlTest, FullProgressFillsTheFrameInside) {
    line->setStatusText("Done", -1, 100);
    const int left = kWidth - kRightMargin - kMaxBar;
    const wxImage image = drawn();
    const int top = barTop(image, left);
    ASSERT_GE(top, 0);
    for (int x = left + 1; x < left + kMaxBar - 1; ++x)
        ASSERT_TRUE(isFore(image, x, top + 1)) << x;
    // Values outside 0..100 draw no fill outside the frame.
    line->setStatusText("Done", -1, 250);
    const wxImage over = drawn();
    EXPECT_TRUE(isFore(over, left + kMaxBar - 2, top + 1));
    EXPECT_TRUE(isBack(over, kWidth - kRightMargin, top + 1));
    // A negative progress draws no bar: the text takes the bar's place at the right.
    line->setStatusText("Done", -1, -5);
    const wxImage none = drawn();
    EXPECT_TRUE(isBack(none, left + kMaxBar / 2, top));
}

TEST_F(StatusCtrlTest, LongTextIsCutAndTheBarKeepsItsMinimumWidth) {
    const wxString text(wxString('W', 400));
    line->setStatusText(text, -1, 10);
    const int left = kWidth - kRightMargin - kMinBar;
    const wxImage image = drawn();
    const int top = barTop(image, left);
    ASSERT_GE(top, 0) << "no bar of the minimum width";
    EXPECT_FALSE(isFore(image, left - 1, top)); // not wider than the minimum
    for (int x = left - kGap; x < left; ++x)
        EXPECT_FALSE(columnHasFore(image, x)) << "text runs into the gap at " << x;
    // The text keeps the left margin free.
    for (int x = 0; x < 10; ++x)
        EXPECT_FALSE(columnHasFore(image, x)) << x;
    int drawn = 0; // and is there, from the margin on
    for (int x = 10; x < 60; ++x)
        drawn += columnHasFore(image, x);
    EXPECT_GT(drawn, 25);
    // Bad texts: very long, line breaks, only blanks.
    for (const wxString& odd : {wxString('x', 10000), wxString("one\ntwo\nthree"), wxString("   ")})
        line->setStatusText(odd, -1, 40);
}

TEST_F(StatusCtrlTest, TimesColoursAndRestarts) {
    using Clock = std::chrono::steady_clock;
    // A duration below 1 keeps the text until it is replaced.
    for (const int duration : {0, -1}) {
        line->setStatusText("stays", duration, -1);
        EXPECT_FALSE(line->isTimerRunning());
        katest::processEvents();
        EXPECT_EQ(line->getText(), "stays");
    }
    // A second text restarts the time.
    const auto start = Clock::now();
    line->setStatusText("first", 1000, -1, *wxRED);
    ASSERT_TRUE(
        katest::waitFor([&] { return Clock::now() - start > std::chrono::milliseconds(600); }));
    line->setStatusText("second", 1000, -1, *wxRED);
    ASSERT_TRUE(
        katest::waitFor([&] { return Clock::now() - start > std::chrono::milliseconds(1200); }));
    EXPECT_EQ(line->getText(), "second"); // the first call's time has run out
    ASSERT_TRUE(katest::waitFor([&] { return line->getText().empty(); }));
    EXPECT_EQ(line->getProgress(), -1);
    EXPECT_FALSE(line->getColour().IsOk()); // back to the foreground colour
    const wxImage cleared = drawn();
    EXPECT_FALSE(columnHasFore(cleared, kWidth - 20));
}

TEST_F(StatusCtrlTest, BestSizeFollowsTheDensity) {
    EXPECT_EQ(line->GetBestSize(), wxSize(kWidth, HEADLINE_HEIGHT_BASE.getStandard()));
    PPISupport::setDensitySource([](const wxWindow*) { return 2.0; });
    wxDPIChangedEvent changed(wxSize(96, 96), wxSize(192, 192));
    line->onPPIChanged(changed);
    PPISupport::setDensitySource({});
    EXPECT_EQ(line->GetBestSize(), wxSize(2 * kWidth, 2 * HEADLINE_HEIGHT_BASE.getStandard()));
}

TEST_F(StatusCtrlTest, DestroyedWhileItsTimerRuns) {
    line->setStatusText("going", 50, -1);
    line->Destroy();
    line = nullptr;
    // Events go on past the time the timer had left; nothing reaches the destroyed line.
    const auto start = std::chrono::steady_clock::now();
    EXPECT_TRUE(katest::waitFor(
        [&] { return std::chrono::steady_clock::now() - start > std::chrono::milliseconds(300); }));
}

/// The controller over two lines, installed as the core's status display.
class StatusControllerTest : public StatusCtrlTest {
protected:
    void SetUp() override {
        StatusCtrlTest::SetUp();
        second = new StatusCtrl(frame, wxID_ANY, kWidth);
        StatusController::getInstance().addStatusCtrl(line);
        StatusController::getInstance().addStatusCtrl(second);
        previous = StatusDisplay::install(&StatusController::getInstance());
    }
    void TearDown() override {
        StatusDisplay::install(previous);
        StatusCtrlTest::TearDown();
    }
    StatusCtrl* second = nullptr;
    StatusDisplay* previous = nullptr;
};

TEST_F(StatusControllerTest, EveryLineGetsEveryText) {
    StatusController::getInstance().setStatusText("Project saved");
    for (StatusCtrl* l : {line, second}) {
        EXPECT_EQ(l->getText(), "Project saved");
        EXPECT_EQ(l->getProgress(), -1);
        EXPECT_FALSE(l->getColour().IsOk());
        EXPECT_TRUE(l->isTimerRunning());
    }
    // An error text replaces a running progress, in the alert colour, for its time.
    StatusProgress progress("Loading project");
    progress.update(40);
    StatusController::getInstance().setErrorText("The project could not be loaded");
    for (StatusCtrl* l : {line, second}) {
        EXPECT_EQ(l->getText(), "The project could not be loaded");
        EXPECT_EQ(l->getProgress(), -1);
        EXPECT_EQ(l->getColour(), STATUS_ALERT_CLR);
        EXPECT_TRUE(l->isTimerRunning());
    }
}

TEST_F(StatusControllerTest, CoreProgressTable) {
    {
        StatusProgress progress("Loading");
        EXPECT_EQ(line->getProgress(), 0);
        EXPECT_FALSE(line->isTimerRunning()); // until replaced
        EXPECT_TRUE(progress.update(60));
        EXPECT_EQ(second->getProgress(), 60);
        EXPECT_FALSE(progress.update(50)); // never backwards
        EXPECT_FALSE(progress.update(60));
        EXPECT_EQ(line->getProgress(), 60);
    }
    EXPECT_EQ(line->getProgress(), 100); // the end shows briefly
    EXPECT_TRUE(line->isTimerRunning());
    {
        StatusProgress progress("Counting");
        EXPECT_FALSE(progress.update(3, 0));
        EXPECT_FALSE(progress.update(5, 3));
        EXPECT_EQ(line->getProgress(), 0);
        EXPECT_TRUE(progress.update(1, 3));
        EXPECT_EQ(line->getProgress(), 33);
        EXPECT_TRUE(progress.update(2, 3));
        EXPECT_EQ(line->getProgress(), 66);
    }
    StatusController::getInstance().setStatusText("before", -1, -1, wxNullColour);
    {
        StatusProgress hidden("Hidden", false);
        EXPECT_TRUE(hidden.update(20));
    }
    EXPECT_EQ(line->getText(), "before");
    EXPECT_EQ(line->getProgress(), -1);
}

// A worker's text reaches the lines on the GUI thread (run under ThreadSanitizer too).
TEST_F(StatusControllerTest, WorkerTextArrivesOnTheGuiThread) {
    SafeThread::create("Test::status", [] {
        StatusDisplay::get().setStatusText("from a worker", -1, 25);
    }).join();
    EXPECT_NE(line->getText(), "from a worker"); // handed over, not painted on the worker
    ASSERT_TRUE(katest::waitFor([this] { return line->getText() == "from a worker"; }));
    EXPECT_EQ(second->getProgress(), 25);
}

} // namespace
