/*
 * Tests the waveform slider by drawing it into images and comparing the pixels with the geometry
 * the slider reports. Drawing is what refreshes the last window, band, label and hover box, so the
 * tests draw before they read them. The values come from the real generator working on synthesised
 * speech, from a stub source, or from small hand-made data. Generator notices are also sent by
 * hand through the generator's single instance. Slider events rise to the parent frame, where the
 * fixture counts them.
 */
#include "mediagui/WaveformSlider.h"

#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "media/MediaTimeText.h"
#include "media/WaveformGenerator.h"
#include "utils/Converter.h"

#include "TestMedia.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/test_env.h"
#include "common/window_pixels.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Frame and slider width in pixels. At 32 columns per second it holds exactly the 20 s of the test
// clip.
constexpr int kBand = 640;
const wxColour kBack(0, 0, 0);

// The device context smooths the ends of lines: a drawn pixel is near the colour, one outside the
// line near the background.
bool isOrange(const wxColour& c) {
    // Sums the differences of the three channels: being off by 30, 30 and 29 gives 89 and still
    // counts as orange, while 90 in total does not.
    return std::abs(c.Red() - WAVEFORM_FG.Red()) + std::abs(c.Green() - WAVEFORM_FG.Green()) +
               std::abs(c.Blue() - WAVEFORM_FG.Blue()) <
           90;
}
bool isBackground(const wxColour& c) {
    // The limit applies to the sum of the channels, so a dim grey of 39 in each, 117 together,
    // still passes as background.
    return c.Red() + c.Green() + c.Blue() < 120;
}

/// 20 s of espeak-ng speech, mono MP3 at 22,050 Hz, made once per test process.
fs::path speech20s(katest::TestMedia& media) {
    const fs::path words = media.make(
        "words.wav", {"espeak-ng", "-w", "{out}",
                      "Please state your name for the recording. My name is Alex, and I live "
                      "near the river, where we walk every morning before work."});
    // Looping four more times plays the sentence five times. The padding fills up to 20 s if that
    // is too short and the time limit cuts it if it is too long, so the length does not depend on
    // the speaking rate.
    return media.make("speech-20s.mp3",
                      {"ffmpeg", "-nostdin", "-v",           "error", "-stream_loop",
                       "4",      "-i",       words.string(), "-af",   "apad=whole_dur=20",
                       "-t",     "20",       "-ac",          "1",     "-ar",
                       "22050",  "-c:a",     "libmp3lame",   "-b:a",  "32k",
                       "-f",     "mp3"});
}

/// A slider of 640 pixels on a black frame, its media 20 s long.
class WaveformSliderTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Without a border the client area is as wide as the frame, which the width check further
        // down relies on.
        frame = new wxFrame(nullptr, wxID_ANY, "waveform", wxPoint(50, 50), wxSize(kBand, 80),
                            wxBORDER_NONE);
        frame->SetBackgroundColour(kBack);
        slider = WaveformSlider::create(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(slider, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        katest::processEvents();
        // The tests treat x coordinates as waveform columns and work with numbers for 640 of them,
        // so another width ends the test here.
        ASSERT_EQ(slider->GetClientSize().x, kBand);
        // In milliseconds, matching the 20 s clip.
        slider->setMaxValue(20000);
        // Command events travel up from a control to its parents, so the frame sees what the
        // slider sends.
        frame->Bind(wxEVT_SLIDER, [this](wxCommandEvent&) { ++sliderEvents; });
    }
    void TearDown() override {
        // Null when a test has already destroyed the frame itself.
        if (frame)
            frame->Destroy();
        katest::processEvents();
    }
    /// The waveform of the 20 s speech, from the real generator.
    void loadSpeech() {
        const kastr path = Converter::stdPath2kastr(speech20s(media));
        slider->setWaveformFor(path);
        // The values are computed in the background. Non-empty data marks the end of the job, and
        // the long limit leaves time for decoding.
        ASSERT_TRUE(katest::waitFor([this] { return !slider->getData().empty(); },
                                    std::chrono::milliseconds(30000)));
    }
    // Besides returning the picture, this updates the slider's last window, band, label and hover
    // box. Some tests call it for that effect alone and drop the image.
    wxImage drawn() { return katest::drawToImage(slider, wxDefaultSize, kBack); }
    void save(const wxImage& image, const std::string& name) {
        image.SaveFile(wxString::FromUTF8((katest::artifactDir() / name).string()),
                       wxBITMAP_TYPE_PNG);
    }

    katest::EnglishTexts texts;
    katest::TempDir dir;
    // Declared after the folder because its initialiser uses the path; it is also destroyed first,
    // while the folder still exists.
    katest::TestMedia media{dir.path() / "media"};
    wxFrame* frame = nullptr;
    WaveformSlider* slider = nullptr;
    int sliderEvents = 0;
};

TEST_F(WaveformSliderTest, RealDataDrawsSymmetricColumnsAndTheMarker) {
    slider->setValue(5000, false);
    loadSpeech();
    // Normalised to the band height minus 2 from the start, before any drawing: the loudest
    // value reaches the target.
    EXPECT_EQ(slider->normalizationTarget(), WAVEFORM_HEIGHT.getStandard() - 2);
    int loudest = 0;
    // Values can be negative, so the magnitude is compared, widened to int before the sign is
    // removed.
    for (const std::int8_t v : slider->getData().getNormalized())
        loudest = std::max(loudest, std::abs(static_cast<int>(v)));
    EXPECT_EQ(loudest, slider->normalizationTarget());
    // Index 2 is the starting zoom, 0 the closest and 7 the widest. Zooming in lowers the index,
    // so just one of the two loops below runs when the index has to change.
    for (const int zoom : {2, 0, 7}) {
        while (slider->getZoomIndex() > zoom)
            slider->zoomIn();
        while (slider->getZoomIndex() < zoom)
            slider->zoomOut();
        SCOPED_TRACE(zoom);
        const wxImage image = drawn();
        save(image, "waveform-zoom-" + std::to_string(zoom) + ".png");
        const WaveformWindow window = slider->getLastWindow();
        const wxRect band = slider->getLastBand();
        const int middle = band.y + band.height / 2;
        const std::vector<std::int8_t>& values = slider->getData().getScaled();
        ASSERT_GT(window.columns, 0);
        int checked = 0;
        for (int i = 0; i < window.columns; ++i) {
            // The marker covers this column; its colour is checked separately below.
            if (i == window.markerX)
                continue;
            // Half the magnitude is drawn to either side of the middle row: 51 and -51 both give a
            // = 25, a column of 51 rows. Even -128 works, giving 128 and then 64.
            const int a = static_cast<unsigned char>(
                              std::abs(static_cast<int>(values[window.firstIndex + i]))) >>
                          1;
            // Every row from middle - a to middle + a is drawn; two rows beyond either end the
            // background shows (the smoothed ends may reach one row further).
            for (int y = middle - a; y <= middle + a; ++y)
                ASSERT_TRUE(isOrange(katest::pixelOf(image, band.x + i, y))) << i << " row " << y;
            // A column that nearly fills the band leaves no row of background to look at, so the
            // check is left out for it.
            if (middle - a - 2 >= band.y) {
                ASSERT_TRUE(isBackground(katest::pixelOf(image, band.x + i, middle - a - 2))) << i;
                ASSERT_TRUE(isBackground(katest::pixelOf(image, band.x + i, middle + a + 2))) << i;
            }
            ++checked;
        }
        // Keeps the test from passing when the marker's column was the only one there.
        EXPECT_GT(checked, 0);
        // The band's first and last rows are left out, as the line's ends may be smoothed. The
        // channel sum can reach 765, so more than 700 means nearly white.
        for (int y = band.y + 1; y < band.GetBottom(); ++y) {
            const wxColour c = katest::pixelOf(image, band.x + window.markerX, y);
            ASSERT_GT(c.Red() + c.Green() + c.Blue(), 700) << y;
        }
    }
}

TEST_F(WaveformSliderTest, ClickSeeksAndTheClickedColumnKeepsThePosition) {
    slider->setValue(10000, false);
    loadSpeech();
    ASSERT_EQ(slider->getZoomIndex(), 2);
    drawn();
    const WaveformWindow before = slider->getLastWindow();
    EXPECT_EQ(before.columns, kBand);
    EXPECT_EQ(before.windowEnd - before.windowStart, 20000); // 640 columns at 32 per second
    // Worked out before the click, from the window as drawn and the value at that time, since the
    // click changes both.
    const int expected = waveformPositionAt(before, 100, slider->getValue(), slider->getMaxValue());

    wxUIActionSimulator sim;
    // Column 100 at 32 columns per second lies 3.125 s after the start of the window.
    katest::clickAt(sim, slider->ClientToScreen(wxPoint(100, slider->GetClientSize().y / 2)));
    ASSERT_TRUE(katest::waitFor([this] { return sliderEvents > 0; }));
    // Lets a surplus second event arrive before the count is compared with 1.
    katest::processEvents();
    EXPECT_EQ(sliderEvents, 1);
    EXPECT_EQ(slider->getValue(), expected);
    drawn();
    // After the click the new position is drawn under the pointer instead of being moved to the
    // centre.
    EXPECT_EQ(slider->getLastWindow().markerX, 100);

    // Near the end the window stops at the maximum and the marker moves right.
    slider->setValueToPosition(wxPoint(-1, 0)); // forget the click column
    slider->setWaveformData(slider->getData());
    slider->zoomIn();
    slider->zoomIn(); // 128 per second: 5 s in the band
    // A window of 5 s centred here would run from 17000 to 22000. Stopped at 20000 it starts at
    // 15000, which puts the marker near column 576, right of the centre at 320.
    slider->setValue(19500, false);
    drawn();
    EXPECT_EQ(slider->getLastWindow().windowEnd, 20000);
    EXPECT_GT(slider->getLastWindow().markerX, kBand / 2);
}

TEST_F(WaveformSliderTest, GenerationStatesAndTexts) {
    int requests = 0;
    // Counts the requests and returns no values, so the slider stays in its loading state for as
    // long as the test needs.
    slider->setDataSource([&](const kastr&, WaveformGenerator::WFJobState&) {
        ++requests;
        return WaveformData();
    });
    int progress = 37;
    slider->setProgressSource([&](const kastr&) { return progress; });
    drawn();
    EXPECT_EQ(slider->getLastLabel(), uiText("WAVEFORM_NOT_LOADED"));
    save(drawn(), "waveform-not-loaded.png");

    // The file need not exist, because the stub above answers the request.
    slider->setWaveformFor(u"/media/a.mp3");
    EXPECT_EQ(requests, 1);
    drawn();
    EXPECT_EQ(slider->getLastLabel(), uiText("WAVEFORM_LOADING"));
    // The notice carries no number; the slider fetches it from the progress source. It is checked
    // straight afterwards, without processing events.
    WaveformGenerator::getInstance().notifyWaveformGeneratorEvent(
        WaveformGeneratorEvent::PROCEEDING_PROGRESS);
    EXPECT_EQ(slider->getProgress(), 37);
    drawn();
    EXPECT_EQ(slider->getLastLabel(), uiText("WAVEFORM_LOADING") + " 37%");
    save(drawn(), "waveform-loading.png");

    slider->setWaveformFor(u"/media/a.mp3"); // the same path: no new request, progress kept
    EXPECT_EQ(requests, 1);
    EXPECT_EQ(slider->getProgress(), 37);
    // A failure notice leaves the loading text and the last percentage in place.
    WaveformGenerator::getInstance().notifyWaveformGeneratorEvent(
        WaveformGeneratorEvent::FAILED_TO_GENERATE_DATA);
    drawn();
    EXPECT_EQ(slider->getLastLabel(), uiText("WAVEFORM_LOADING") + " 37%");

    // Another path starts over, with a second request and the progress back at 0.
    slider->setWaveformFor(u"/media/b.mp3");
    EXPECT_EQ(requests, 2);
    EXPECT_EQ(slider->getProgress(), 0);

    // Moves the zoom from 2 to 3 first, to show that clearing resets the path and the progress but
    // keeps the zoom.
    slider->zoomOut();
    slider->clear();
    EXPECT_EQ(slider->getZoomIndex(), 3);
    EXPECT_TRUE(slider->getWaveformPath().empty());
    EXPECT_EQ(slider->getProgress(), 0);

    // A click while no values are shown keeps the value.
    slider->setValue(1234, false);
    slider->setValueToPosition(wxPoint(300, 5));
    EXPECT_EQ(slider->getValue(), 1234);
}

TEST_F(WaveformSliderTest, ZoomEndsAndOddData) {
    // More steps than there are levels, so the surplus ones at either end must have no effect.
    for (int i = 0; i < 10; ++i)
        slider->zoomIn();
    EXPECT_EQ(slider->getZoomIndex(), 0);
    EXPECT_FALSE(slider->canZoomIn());
    EXPECT_TRUE(slider->canZoomOut());
    for (int i = 0; i < 10; ++i)
        slider->zoomOut();
    EXPECT_EQ(slider->getZoomIndex(), 7);
    EXPECT_FALSE(slider->canZoomOut());

    // One value, silence, a position beyond the maximum, a band of no width, a tall control.
    slider->setWaveformData(WaveformData({90}, 128));
    drawn();
    EXPECT_EQ(slider->getLastWindow().columns, 1);
    slider->setWaveformData(WaveformData(std::vector<std::int8_t>(4096, 0), 128));
    const wxImage flat = drawn();
    const int middle = slider->getLastBand().y + slider->getLastBand().height / 2;
    // Silence is still drawn, as a line one row high: the middle row is orange and the row above
    // it is background.
    EXPECT_TRUE(isOrange(katest::pixelOf(flat, 10, middle)));
    EXPECT_TRUE(isBackground(katest::pixelOf(flat, 10, middle - 1)));
    slider->setValue(50000, false);
    drawn();
    slider->SetSize(wxSize(0, 200));
    // The control has no width now, but an image needs at least one column, so the size is given
    // explicitly.
    katest::drawToImage(slider, wxSize(1, 200), kBack);
    EXPECT_EQ(slider->getLastWindow().columns, 0);
    // With no columns on show there is no position to work out, and the call must still return
    // normally.
    slider->setValueToPosition(wxPoint(5, 5));
    slider->SetSize(wxSize(kBand, 200));
    drawn();
    // The band keeps its own height in a control 200 pixels tall instead of growing with it.
    EXPECT_EQ(slider->getLastBand().height, slider->normalizationTarget() + 2);
}

TEST_F(WaveformSliderTest, HoverShowsTheTimeUnderThePointer) {
    slider->setValue(10000, false);
    loadSpeech();
    wxUIActionSimulator sim;
    const int y = slider->GetClientSize().y / 2;
    for (const int x : {300, 600}) {
        sim.MouseMove(slider->ClientToScreen(wxPoint(x, y)));
        // The motion event arrives some time after the simulated move, and the box changes only on
        // drawing, so every attempt does both. The pointer check keeps the second round from
        // accepting the box left by the first.
        ASSERT_TRUE(katest::waitFor([&] {
            katest::processEvents();
            drawn();
            return !slider->getLastHoverBox().IsEmpty() && slider->getLastHoverBox().x != 0 &&
                   wxGetMousePosition() == slider->ClientToScreen(wxPoint(x, y));
        }));
        drawn();
        const wxRect box = slider->getLastHoverBox();
        const wxRect band = slider->getLastBand();
        EXPECT_EQ(box.GetSize(), wxSize(90, 17));
        // The box sits 15 pixels right of the pointer if it fits: at 300 it spans 315 to 405. At
        // 600 it would reach 705, beyond a 640 pixel band, so it is held at 549, one pixel short
        // of the right edge.
        EXPECT_EQ(box.x, x == 300 ? x + 15 : band.x + band.width - 91) << x;
        EXPECT_EQ(slider->getLastHoverText(),
                  timeToString(waveformHoverTime(slider->getLastWindow(), x)));
    }
    // Well outside the frame, so the slider sees the pointer leave and drops the box.
    sim.MouseMove(frame->GetScreenRect().GetBottomRight() + wxPoint(40, 40));
    ASSERT_TRUE(katest::waitFor([&] {
        drawn();
        return slider->getLastHoverBox().IsEmpty();
    }));
}

TEST_F(WaveformSliderTest, KeysStepAndAGeneratorNoticeAfterDestructionTouchesNothing) {
    slider->setValue(10000, false);
    slider->SetFocus();
    // Simulated keys go to the window that has the focus, so the key must wait for it.
    ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == slider; }));
    wxUIActionSimulator sim;
    const int before = slider->getValue();
    sim.Char(WXK_RIGHT);
    ASSERT_TRUE(katest::waitFor([&] { return slider->getValue() != before; }));
    // Only the direction is checked, not the size of the step.
    EXPECT_GT(slider->getValue(), before);

    frame->Destroy();
    // Tells TearDown that there is no frame left to destroy.
    frame = nullptr;
    // Completes the destruction of the frame and its slider before the notices below are sent.
    katest::processEvents();
    // Nothing is compared afterwards: the test passes if both notices return without reaching the
    // destroyed slider.
    WaveformGenerator::getInstance().notifyWaveformGeneratorEvent(
        WaveformGeneratorEvent::NEW_WAVEFORM_DATA_AVAILABLE);
    WaveformGenerator::getInstance().notifyWaveformGeneratorEvent(
        WaveformGeneratorEvent::PROCEEDING_PROGRESS);
}

} // namespace
