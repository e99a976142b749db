// The video window over a test main frame (window id 100) under Xvfb without a window manager,
// so positions and sizes are exact; and the video panel showing a real player's frames.
#include "mediagui/VideoDlg.h"

#include "MediaProjectFixture.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/window_pixels.h"
#include "dialogs/MessageDlg.h"
#include "media/MPVPlayer.h"
#include "mediagui/VideoPanel.h"
#include "pgf/Geometry.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <wx/frame.h>
#include <wx/weakref.h>

#include <gtest/gtest.h>

using namespace katest;

namespace {

class VideoDlgTest : public MediaProjectFixture {
protected:
    void SetUp() override {
        MediaProjectFixture::SetUp();
        frame = new wxFrame(nullptr, MAIN_FRAME_ID, "main", wxPoint(100, 80), wxSize(800, 600));
        ASSERT_TRUE(showAndWait(frame));
    }
    void TearDown() override {
        if (dlg)
            dlg->setPlayer(nullptr);
        player.reset();
        if (dlg)
            dlg->Destroy();
        frame->Destroy();
        processEvents();
        MediaProjectFixture::TearDown();
    }

    VideoDlg* makeDlg() {
        dlg = new VideoDlg(frame);
        return dlg;
    }
    // A window with a player drawing into its panel, open.
    bool openWithPlayer(const std::string& name) {
        makeDlg();
        player = MPVPlayer::createMPVPlayer(dlg->getVideoPanel(), name);
        dlg->setPlayer(player.get());
        return openAndWait();
    }
    // Loads a red clip and waits until video is on and the panel's paints showed a frame.
    bool showRedVideo(int seconds) {
        return player->open(mediaGuiMedia().colourVideo("red", "64x48", seconds), true) &&
               waitFor([&] { return player->isVideoSupportEnabled(); }) &&
               waitFor([&] { return dlg->getVideoPanel()->getFramesShown() >= 1; });
    }
    bool openAndWait() {
        dlg->open();
        return showAndWait(dlg);
    }
    wxRect screenRect() const { return wxRect(dlg->GetPosition(), dlg->GetClientSize()); }

    wxFrame* frame = nullptr;
    VideoDlg* dlg = nullptr;
    std::unique_ptr<MPVPlayer> player;
};

} // namespace

TEST_F(VideoDlgTest, FirstOpenSitsAtTheMainWindowsRightEdgeAndLaterOpensKeepTheLastPlace) {
    makeDlg();
    ASSERT_TRUE(openAndWait());
    const wxRect main = frame->GetScreenRect();
    EXPECT_TRUE(waitFor([&] {
        return dlg->GetPosition() ==
               wxPoint(main.x + main.width - dlg->GetSize().x - 1, main.y + main.height / 2);
    })) << dlg->GetPosition().x
        << "," << dlg->GetPosition().y;

    dlg->setPosition(wxPoint(150, 120), false);
    ASSERT_TRUE(waitFor([&] { return dlg->GetPosition() == wxPoint(150, 120); }));
    dlg->close();
    ASSERT_TRUE(waitFor([&] { return !dlg->IsShown(); }));
    ASSERT_TRUE(openAndWait());
    EXPECT_TRUE(waitFor([&] { return dlg->GetPosition() == wxPoint(150, 120); }))
        << dlg->GetPosition().x << "," << dlg->GetPosition().y;
}

TEST_F(VideoDlgTest, TitleMinimumSizeAndStayOnTopFollowTheirRules) {
    for (bool onTop : {false, true}) {
        SCOPED_TRACE(onTop);
        mainPrefs->ChangePref(PREFID_VIDEO_ON_TOP, onTop);
        makeDlg();
        EXPECT_EQ((dlg->GetWindowStyleFlag() & wxSTAY_ON_TOP) != 0, onTop);
        EXPECT_EQ(dlg->GetTitle(), "kat media player");
        dlg->setTitle("interview.mp4");
        EXPECT_EQ(dlg->GetTitle(), "interview.mp4");
        dlg->setTitle(wxString());
        EXPECT_EQ(dlg->GetTitle(), "kat media player");
        ASSERT_TRUE(openAndWait());
        dlg->SetClientSize(wxSize(50, 40));
        EXPECT_TRUE(waitFor([&] { return dlg->GetClientSize() == wxSize(200, 150); }))
            << dlg->GetClientSize().x << "x" << dlg->GetClientSize().y;
        dlg->Destroy();
        dlg = nullptr;
        processEvents();
    }
}

TEST_F(VideoDlgTest, RatioFitsTheClientAndADraggedEdgeKeepsTheOppositeOne) {
    makeDlg();
    ASSERT_TRUE(openAndWait());
    dlg->setPosition(wxPoint(300, 200), false);
    dlg->SetClientSize(wxSize(400, 300));
    ASSERT_TRUE(waitFor([&] {
        return dlg->GetClientSize() == wxSize(400, 300) && dlg->GetPosition() == wxPoint(300, 200);
    }));
    const double ratio = 16.0 / 9.0;
    dlg->setVideoRatio(ratio);
    const wxSize fitted = geometry::adjustSizeToAspectRatioWithMinimum(
        wxSize(400, 300), ratio, VideoDlg::minimumClientSize());
    ASSERT_TRUE(waitFor([&] { return dlg->GetClientSize() == fitted; }))
        << dlg->GetClientSize().x << "x" << dlg->GetClientSize().y;
    processEvents();

    struct Drag {
        const char* what;
        int dx, dy, dw, dh; // of the window's rectangle, in one SetSize
        bool keepsRight;    // else the bottom is kept
    } drags[] = {
        {"left edge outwards", -90, 0, 90, 0, true},
        {"left edge inwards", 60, 0, -60, 0, true},
        {"top edge outwards", 0, -70, 0, 70, false},
    };
    for (const Drag& d : drags) {
        SCOPED_TRACE(d.what);
        // The toolkit applies a size asked for in its next layout pass; one asked for before the
        // pass that applies the window's own last adjustment meets that adjustment's late
        // notice, which counts as a drag of its own. Once the window has been drawn, the pass
        // is done.
        ASSERT_TRUE(waitUntilDrawn(dlg));
        processEvents();
        const wxRect before = screenRect();
        const wxRect dragged(before.x + d.dx, before.y + d.dy, before.width + d.dw,
                             before.height + d.dh);
        dlg->SetSize(dragged.x, dragged.y, dlg->ClientToWindowSize(dragged.GetSize()).x,
                     dlg->ClientToWindowSize(dragged.GetSize()).y);
        const wxSize expected = geometry::adjustSizeToAspectRatioWithMinimum(
            dragged.GetSize(), ratio, VideoDlg::minimumClientSize());
        ASSERT_TRUE(waitFor([&] { return dlg->GetClientSize() == expected; }))
            << dlg->GetClientSize().x << "x" << dlg->GetClientSize().y;
        if (d.keepsRight) {
            EXPECT_TRUE(waitFor([&] { return screenRect().GetRight() == dragged.GetRight(); }))
                << screenRect().GetRight() << " != " << dragged.GetRight();
        } else {
            EXPECT_TRUE(waitFor([&] { return screenRect().GetBottom() == dragged.GetBottom(); }))
                << screenRect().GetBottom() << " != " << dragged.GetBottom();
        }
        processEvents();
    }
}

TEST_F(VideoDlgTest, ThePanelShowsThePlayersFrameAtTheClientSize) {
    ASSERT_TRUE(openWithPlayer("VideoDlgTestPlayer"));
    dlg->SetClientSize(wxSize(320, 240));
    ASSERT_TRUE(waitFor([&] { return player->getRenderSize() == RenderSize{320, 240}; }));
    // Frames arrive through the panel's own paints.
    ASSERT_TRUE(showRedVideo(2));
    VideoPanel* panel = dlg->getVideoPanel();
    player->play();
    ASSERT_TRUE(waitFor([&] { return panel->getFramesShown() >= 10; }));
    // The frame is scaled to the client size: the bottom right corner is red as well.
    const wxImage shown = paintToImage(panel);
    for (const wxPoint& at : {wxPoint(160, 120), wxPoint(318, 238)}) {
        const wxColour c = pixelOf(shown, at);
        EXPECT_TRUE(c.Red() > 240 && c.Green() < 10 && c.Blue() < 10)
            << at.x << "," << at.y << ": " << c.GetAsString().utf8_string();
    }
    shown.SaveFile(wxString::FromUTF8((artifactDir() / "video-window-red.png").string()),
                   wxBITMAP_TYPE_PNG);
}

TEST_F(VideoDlgTest, AWindowShrunkToNothingKeepsItsMinimumAndTheRenderSizeFollows) {
    ASSERT_TRUE(openWithPlayer("VideoDlgShrunkPlayer"));
    dlg->SetClientSize(wxSize(320, 240));
    ASSERT_TRUE(waitFor([&] { return player->getRenderSize() == RenderSize{320, 240}; }));
    dlg->SetClientSize(wxSize(0, 0));
    EXPECT_TRUE(waitFor([&] { return dlg->GetClientSize() == VideoDlg::minimumClientSize(); }))
        << dlg->GetClientSize().x << "x" << dlg->GetClientSize().y;
    EXPECT_TRUE(waitFor([&] {
        return player->getRenderSize() == RenderSize{200, 150};
    })) << player->getRenderSize().width
        << "x" << player->getRenderSize().height;
}

TEST_F(VideoDlgTest, AWindowDestroyedWhileFramesArriveLeavesThePlayerPlaying) {
    ASSERT_TRUE(openWithPlayer("VideoDlgDestroyedPlayer"));
    ASSERT_TRUE(showRedVideo(3));
    player->play();
    VideoPanel* panel = dlg->getVideoPanel();
    ASSERT_TRUE(waitFor([&] { return panel->getFramesShown() >= 3; }));
    const std::shared_ptr<VideoFrameBuffers> buffers = panel->getFrameBuffers();
    // Gone while the render workers go on filling the buffers they hold.
    const wxWeakRef<VideoDlg> gone(dlg);
    dlg->Destroy();
    dlg = nullptr;
    ASSERT_TRUE(waitFor([&] { return !gone; }));
    buffers->swapBuffers();
    EXPECT_TRUE(waitFor([&] { return buffers->newFrameAvailable.load(); }));
    const int position = player->getPosition();
    EXPECT_TRUE(waitFor([&] { return player->getPosition() > position + 300; }));
}

// The panel's paint with frames handed to its buffers as a render worker does.
TEST_F(VideoDlgTest, ThePanelFillsWhatTheFrameLeavesUncoveredDarkGrey) {
    // In a holder: the frame would stretch a sole child over its client area.
    auto* holder = new wxWindow(frame, wxID_ANY);
    auto* panel = new VideoPanel(holder);
    panel->SetSize(0, 0, 200, 150);
    ASSERT_EQ(panel->GetClientSize(), wxSize(200, 150));
    const auto publishRed = [&](int width, int height) {
        VideoFrame red;
        ASSERT_TRUE(red.reserve(width, height));
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                std::uint8_t* p = red.data() + red.stride() * y + 4 * x;
                p[0] = 255;
                p[1] = p[2] = p[3] = 0;
            }
        red.packRgb();
        panel->getFrameBuffers()->publish(red);
    };
    const std::string grey = "rgb(24, 24, 24)";
    const std::string red = "rgb(255, 0, 0)";
    struct Case {
        const char* what;
        wxSize frameSize; // (0, 0) for none
        wxPoint redAt;    // (-1, -1) for none
        // The fill's pen blends the client area's last row and column with what was there.
        std::vector<wxPoint> greyAt;
    } cases[] = {
        {"no frame", {0, 0}, {-1, -1}, {{0, 0}, {100, 75}, {198, 148}}},
        {"a smaller frame", {120, 60}, {119, 59}, {{120, 0}, {0, 60}, {119, 60}, {198, 148}}},
        {"a frame as large as the panel", {200, 150}, {199, 149}, {}},
        {"a frame wider than the panel", {260, 100}, {199, 99}, {{0, 100}, {198, 148}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        panel->getFrameBuffers()->clearFrames();
        if (c.frameSize != wxSize(0, 0))
            publishRed(c.frameSize.x, c.frameSize.y);
        const wxImage shown = paintToImage(panel);
        const auto colourAt = [&](const wxPoint& at) {
            return pixelOf(shown, at).GetAsString(wxC2S_CSS_SYNTAX).utf8_string();
        };
        if (c.redAt != wxDefaultPosition) {
            EXPECT_EQ(colourAt({0, 0}), red);
            EXPECT_EQ(colourAt(c.redAt), red);
        }
        for (const wxPoint& at : c.greyAt)
            EXPECT_EQ(colourAt(at), grey) << at.x << "," << at.y;
    }
    holder->Destroy();
}
