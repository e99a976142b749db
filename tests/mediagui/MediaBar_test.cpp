/*
 * Drives a real media bar on a shown frame and checks it from three sides: its widgets after a
 * record is set, the notifications it sends, and the player a controller ties to it. Display tests
 * push MediaBarData records straight into the bar, while those about playing, seeking or choosing
 * files mostly call withPlayer first, which loads the text's media and waits for it. Playback and
 * GUI events arrive late, so results are polled with waitFor before they are compared. The fixture
 * shares one frame, bar, player, controller and log, and TearDown releases them in a fixed order.
 */
#include "mediagui/MediaBar.h"

#include "analysis/SingleFilter.h"
#include "controls/KaButton.h"
#include "controls/KaExtendedLabel.h"
#include "controls/KaSlider.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "gui/GuiColours.h"
#include "media/MPVPlayer.h"
#include "mediagui/MediaBarControllers.h"
#include "mediagui/MediaPlayer.h"
#include "mediagui/MediaSettingsDlg.h"
#include "mediagui/WaveformSlider.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include "MediaProjectFixture.h"
#include "TestMedia.h"
#include "common/english_texts.h"
#include "common/focused_window.h"
#include "common/gui_test_app.h"
#include "common/pointer_input.h"
#include "common/test_env.h"

#include <gtest/gtest.h>
#include <wx/dcclient.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

/// A text the view may not play.
class SilentText : public Text {
public:
    using Text::Text;
    // Fed through the filter, such a text must leave the player empty while the bar stays active.
    bool allowsPlayback() const override { return false; }
};

/// Every notification of a media bar, in order, with the bar's record at each.
struct BarLog {
    // The record is held by value, so an entry keeps the state at its notification while the bar
    // moves on.
    struct Entry {
        MediaBarAction action;
        MediaBarData data;
    };
    std::vector<Entry> entries;

    // The action is a template argument because the slot data is used only for the sender; each
    // instance thereby knows which action it records. Returning NEXT_SLOT keeps the log a mere
    // listener, so that a controller connected to the same bar still gets the notification.
    template <MediaBarAction A> SlotResult on(MediaBarActionSlotData data) {
        if (auto* bar = dynamic_cast<MediaBar*>(data.sender))
            entries.push_back({A, bar->getData()});
        return SlotResult::NEXT_SLOT;
    }
    // An action that is not connected here counts as 0 however often the bar sends it, so a test
    // about a further action needs its own line.
    void connect(MediaBar* bar) {
        using A = MediaBarAction;
        connections +=
            bar->connectMediaBarAction(A::SET_NEW_TIME, &BarLog::on<A::SET_NEW_TIME>, this);
        connections += bar->connectMediaBarAction(A::CHANGE_PLAY_STATE,
                                                  &BarLog::on<A::CHANGE_PLAY_STATE>, this);
        connections += bar->connectMediaBarAction(A::ACTIVATE, &BarLog::on<A::ACTIVATE>, this);
        connections += bar->connectMediaBarAction(A::DEACTIVATE, &BarLog::on<A::DEACTIVATE>, this);
        connections +=
            bar->connectMediaBarAction(A::MEDIA_SELECTED_WITHOUT_PROVIDER,
                                       &BarLog::on<A::MEDIA_SELECTED_WITHOUT_PROVIDER>, this);
        connections +=
            bar->connectMediaBarAction(A::SLIDING_STARTED, &BarLog::on<A::SLIDING_STARTED>, this);
        connections +=
            bar->connectMediaBarAction(A::SLIDING_FINISHED, &BarLog::on<A::SLIDING_FINISHED>, this);
    }
    int count(MediaBarAction a) const {
        int n = 0;
        for (const Entry& e : entries)
            n += e.action == a ? 1 : 0;
        return n;
    }
    // Must be cleared before the bar goes; TearDown does so, and so does the test that destroys
    // the bar itself.
    ScopedConnections connections;
};

/// A bar of 900 pixels on a frame, a project with a text whose media is the 30 s sine, the
/// English texts and a fresh preference store (the waveform on).
class MediaBarTest : public katest::MediaProjectFixture {
public:
    void SetUp() override {
        MediaProjectFixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "bar", wxPoint(20, 300), wxSize(900, 160),
                            wxBORDER_NONE);
        bar = MediaBar::create(frame);
        bar->initComponents();
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(bar, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        // The simulated clicks use screen coordinates, so the frame has to be really visible
        // before any test starts.
        ASSERT_TRUE(katest::showAndWait(frame));
        // Gives the bar its final size, on which the click points and the slider track depend.
        frame->Layout();
        katest::processEvents();
        // Connected last, so nothing sent while the bar was being built and laid out is in the
        // log.
        log.connect(bar);
    }
    // The controller goes first because it refers to both player and bar, then the log's
    // connections, then the player, and the frame with its child windows last. A test that deletes
    // the player or destroys the bar early must set its pointer to null; deleting a null player
    // does nothing.
    void TearDown() override {
        controller.reset();
        log.connections.clear();
        delete player;
        player = nullptr;
        if (frame)
            frame->Destroy();
        MediaProjectFixture::TearDown();
    }
    /// A real player tied to the bar by the controller, the text loaded (not playing).
    void withPlayer() {
        player = MediaPlayer::create(frame, "TestViewAreaPlayer");
        controller = std::make_unique<MediaBarPlayerController>();
        // Both partners are set before the data, since the wait below relies on the controller
        // passing the player's load report to the bar.
        controller->setPlayer(player);
        controller->setMediaBar(bar);
        player->setActive(true);
        player->setData(KaMediaPlayerData(text, 0, false, {}));
        // The length is awaited as well as the load because tests calculate with it. A failed
        // assertion leaves only this helper, which is why callers wrap it in
        // ASSERT_NO_FATAL_FAILURE.
        ASSERT_TRUE(katest::waitFor([&] {
            return bar->getData().mediaLoaded && text->getMedia().getMediaLengthMillis() > 0;
        }));
    }
    // Asks the underlying player rather than the bar's record, so it proves that the media itself
    // moved. The tolerance holds on both sides: 10000 with 60 accepts 9940 to 10060.
    bool positionNear(long target, long tolerance) {
        return katest::waitFor(
            [&] { return std::labs(player->getPlayer()->getPosition() - target) <= tolerance; });
    }
    MediaBarData record(MediaState state, long position, bool loaded = true) {
        MediaBarData d;
        // Readers of the record call lock() on the provider, so somebody else has to keep the text
        // alive; here the fixture does.
        d.provider = text;
        d.position = position;
        d.playbackState = state;
        d.mediaLoaded = loaded;
        return d;
    }
    wxImage screenshot(const std::string& name) {
        // Refresh only marks the bar as dirty; Update paints it at once, so the copy below shows
        // the current state.
        bar->Refresh();
        bar->Update();
        katest::processEvents();
        const wxSize size = bar->GetClientSize();
        wxBitmap bitmap(size.x, size.y, 24);
        {
            wxClientDC screen(bar);
            // The inner block ends the memory DC, which must release the bitmap before it is
            // converted to an image.
            wxMemoryDC memory(bitmap);
            memory.Blit(0, 0, size.x, size.y, &screen, 0, 0);
        }
        wxImage image = bitmap.ConvertToImage();
        // The pictures are for looking at; no test compares their contents.
        image.SaveFile(wxString::FromUTF8((katest::artifactDir() / name).string()),
                       wxBITMAP_TYPE_PNG);
        return image;
    }

    // Moves the real pointer, so the tests need a desktop on which nothing else moves it.
    wxUIActionSimulator sim;
    wxFrame* frame = nullptr;
    // Owned by the frame as its child window; set to null by the test that destroys it.
    MediaBar* bar = nullptr;
    // Null until a test creates it, and deleted by TearDown.
    MediaPlayer* player = nullptr;
    std::unique_ptr<MediaBarPlayerController> controller;
    BarLog log;
};

// 3725000 ms are 3725 s, that is 1 h, 2 min and 5 s. 59999 ms stay at 59 s instead of rounding up
// to a minute, and 360000000 ms give three digits for the hours.
TEST_F(MediaBarTest, TheTimeTextCutsMillisecondsAndDoesNotLimitHours) {
    EXPECT_EQ(MediaBar::timeToString(3725000), "01:02:05");
    EXPECT_EQ(MediaBar::timeToString(59999), "00:00:59");
    EXPECT_EQ(MediaBar::timeToString(0), "00:00:00");
    EXPECT_EQ(MediaBar::timeToString(360000000), "100:00:00");
}

TEST_F(MediaBarTest, TheRecordDecidesTimesButtonsAndSlider) {
    // The offset is added to the shown times but not to the slider: position 5000 reads as 65 s,
    // 00:01:05, and the length as 90 s, 00:01:30, while the slider stays at 5000 of 30000. With
    // nothing loaded the offset is left out, and the time is 00:00:05.
    text->setTimeOffset(60000);
    text->getMedia().setMediaLengthMillis(30000);
    auto bare = makeText(u"Bare", fs::path());
    struct Expect {
        const char* name;
        MediaBarData data;
        wxString time;
        wxString length;
        int slider;
        int sliderMax;
        bool playEnabled;
        bool playSelected;
        bool sliderEnabled;
        wxColour timeColour;
    };
    auto of = [](std::shared_ptr<Text> t, MediaState state, long position) {
        MediaBarData d;
        d.provider = t;
        d.position = position;
        d.playbackState = state;
        return d;
    };
    // The rows run in order on the same bar, and the order matters: the end-reached row expects
    // exactly what the error row before it left in the widgets. Without a provider there is no
    // offset and no length, so 2000 reads 00:00:02 and the enabled slider has a maximum of 0.
    const std::vector<Expect> cases = {
        // The slider's maximum is 0, which holds its value at 0.
        {"nothing loaded", of(text, MEDIA_STATE_NONE, 5000), "00:00:05", " / 00:00:00", 0, 0, false,
         false, false, MEDIABAR_CURTIME_CLR},
        {"playing", of(text, MEDIA_STATE_PLAYING, 5000), "00:01:05", " / 00:01:30", 5000, 30000,
         true, true, true, MEDIABAR_CURTIME_CLR},
        {"not playing", of(text, MEDIA_STATE_NOT_PLAYING, 5000), "00:01:05", " / 00:01:30", 5000,
         30000, true, false, true, MEDIABAR_CURTIME_CLR},
        {"error", of(text, MEDIA_STATE_ERROR, 5000), "00:00:00", " / 00:00:00", 0, 0, false, false,
         false, MEDIABAR_MAXTIME_CLR},
        {"end reached leaves the controls", of(text, MEDIA_STATE_END_REACHED, 9000), "00:00:00",
         " / 00:00:00", 0, 0, false, false, false, MEDIABAR_MAXTIME_CLR},
        {"no provider", of(nullptr, MEDIA_STATE_NOT_PLAYING, 2000), "00:00:02", " / 00:00:00", 0, 0,
         true, false, true, MEDIABAR_CURTIME_CLR},
    };
    for (const Expect& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setData(c.data);
        EXPECT_EQ(bar->getCurrentTimeLabel()->getLabelText(), c.time);
        EXPECT_EQ(bar->getLengthLabel()->getLabelText(), c.length);
        EXPECT_EQ(bar->getPositionSlider()->getValue(), c.slider);
        EXPECT_EQ(bar->getPositionSlider()->getMaxValue(), c.sliderMax);
        EXPECT_EQ(bar->getPlayButton()->IsEnabled(), c.playEnabled);
        EXPECT_EQ(bar->getPlayButton()->isSelected(), c.playSelected);
        EXPECT_EQ(bar->getPositionSlider()->IsEnabled(), c.sliderEnabled);
        EXPECT_EQ(bar->getCurrentTimeLabel()->determineTextColor(), c.timeColour);
        // The record keeps the position it was given even where the widgets show another: the
        // error row displays 00:00:00 but still holds 5000.
        EXPECT_EQ(bar->getData().position, c.data.position);
    }

    // The file buttons: the label one exactly while the text has no media file.
    bar->setData(of(bare, MEDIA_STATE_NOT_PLAYING, 0));
    EXPECT_TRUE(bar->getLabelFileButton()->IsShown());
    EXPECT_TRUE(bar->getLabelFileButton()->IsEnabled());
    EXPECT_FALSE(bar->getImageFileButton()->IsShown());
    // The tooltip carries the media path, so it has to be emptied when a text without a file
    // follows one that has it.
    EXPECT_EQ(bar->getImageFileButton()->GetToolTipText(), "");
    bar->setData(of(text, MEDIA_STATE_NOT_PLAYING, 0));
    EXPECT_FALSE(bar->getLabelFileButton()->IsShown());
    EXPECT_TRUE(bar->getImageFileButton()->IsShown());
    EXPECT_EQ(bar->getImageFileButton()->GetToolTipText(),
              Converter::kastr2wxstr(text->getMediaFile()));
}

TEST_F(MediaBarTest, TheWaveformIsWantedOnlyWithItsPreferenceAShownBarMediaAndAState) {
    text->getMedia().setMediaLengthMillis(30000);
    auto bare = makeText(u"Bare", fs::path());
    // The first row meets all conditions; each later row takes one of them away, either through
    // setUp or through its record.
    struct Case {
        const char* name;
        std::function<void(MediaBarTest&)> setUp;
        MediaBarData data;
        bool wanted;
    };
    const std::vector<Case> cases = {
        {"wanted", [](MediaBarTest&) {}, record(MEDIA_STATE_NOT_PLAYING, 1000), true},
        {"preference off", [](MediaBarTest&) { mainPrefs->ChangePref(PREFID_WAVEFORM, false); },
         record(MEDIA_STATE_NOT_PLAYING, 1000), false},
        {"parent hidden", [](MediaBarTest& t) { t.frame->Hide(); },
         record(MEDIA_STATE_PLAYING, 1000), false},
        {"state 0", [](MediaBarTest&) {}, record(MEDIA_STATE_NONE, 1000), false},
        {"state 6", [](MediaBarTest&) {}, record(MEDIA_STATE_ERROR, 1000), false},
        {"no media", [](MediaBarTest&) {}, MediaBarData{bare, 0, MEDIA_STATE_NOT_PLAYING, true},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Undoes what the previous row changed. Without this the switched-off preference or the
        // hidden frame would carry over and make later rows pass for the wrong reason.
        mainPrefs->ChangePref(PREFID_WAVEFORM, true);
        frame->Show();
        bar->clear();
        // Runs before the record is set, so the bar meets the changed condition when it decides
        // about the waveform.
        c.setUp(*this);
        bar->setData(c.data);
        WaveformSlider* waveform = bar->getWaveform();
        EXPECT_EQ(waveform->IsEnabled(), c.wanted);
        if (c.wanted) {
            EXPECT_EQ(waveform->getWaveformPath(), text->getMediaFile());
            EXPECT_EQ(waveform->getValue(), 1000);
            EXPECT_EQ(waveform->getMaxValue(), 30000);
            // Compared with the waveform's own answer, so the check holds at whatever zoom level
            // the bar starts.
            EXPECT_EQ(bar->getZoomInButton()->IsEnabled(), waveform->canZoomIn());
            EXPECT_EQ(bar->getZoomOutButton()->IsEnabled(), waveform->canZoomOut());
        } else {
            // Being disabled is not enough: the path must be gone too, or the waveform would still
            // belong to a file that is not wanted.
            EXPECT_TRUE(waveform->getWaveformPath().empty());
            EXPECT_FALSE(bar->getZoomInButton()->IsEnabled());
            EXPECT_FALSE(bar->getZoomOutButton()->IsEnabled());
        }
    }
}

// A smaller index means closer. From 2, two presses on zoom in reach 0, the lower limit, where
// that button switches off; seven presses on zoom out then reach 7, the upper limit, where the
// other one does.
TEST_F(MediaBarTest, ZoomButtonsFollowTheWaveformsLimits) {
    text->getMedia().setMediaLengthMillis(30000);
    bar->setData(record(MEDIA_STATE_NOT_PLAYING, 0));
    WaveformSlider* waveform = bar->getWaveform();
    ASSERT_EQ(waveform->getZoomIndex(), 2);
    for (int i = 0; i < 2; ++i) {
        // A command event sent to the button's handler climbs to the parent windows, as a real
        // press does, without needing the pointer.
        wxCommandEvent press(wxEVT_BUTTON, MediaBar::ZOOM_IN_ID);
        bar->getZoomInButton()->GetEventHandler()->ProcessEvent(press);
    }
    EXPECT_EQ(waveform->getZoomIndex(), 0);
    EXPECT_FALSE(bar->getZoomInButton()->IsEnabled());
    EXPECT_TRUE(bar->getZoomOutButton()->IsEnabled());
    for (int i = 0; i < 7; ++i) {
        wxCommandEvent press(wxEVT_BUTTON, MediaBar::ZOOM_OUT_ID);
        bar->getZoomOutButton()->GetEventHandler()->ProcessEvent(press);
    }
    EXPECT_EQ(waveform->getZoomIndex(), 7);
    EXPECT_TRUE(bar->getZoomInButton()->IsEnabled());
    EXPECT_FALSE(bar->getZoomOutButton()->IsEnabled());
}

TEST_F(MediaBarTest, TogglingTheWaveformPreferenceShowsItsPanelAndClosesTheSettings) {
    text->getMedia().setMediaLengthMillis(30000);
    bar->setData(record(MEDIA_STATE_NOT_PLAYING, 0));
    ASSERT_TRUE(bar->getWaveformPanel()->IsShown());
    // Kept for the comparison below: hiding the panel must also reduce the height the bar asks
    // for.
    const int withWaveform = bar->GetBestSize().y;
    MediaSettingsDlg* settings = bar->getSettingsDlg();
    ASSERT_NE(settings, nullptr);
    settings->open();
    ASSERT_TRUE(katest::waitFor([&] { return settings->IsShown(); }));

    mainPrefs->ChangePref(PREFID_WAVEFORM, false);
    EXPECT_FALSE(bar->getWaveformPanel()->IsShown());
    EXPECT_FALSE(settings->IsShown());
    // Closing through the preference counts as confirming the settings, not as cancelling them.
    EXPECT_TRUE(settings->isOk());
    EXPECT_FALSE(bar->getWaveform()->IsEnabled());
    EXPECT_LT(bar->GetBestSize().y, withWaveform);

    // Twenty quick toggles: the last state wins and no request is left behind.
    for (int i = 0; i < 20; ++i)
        mainPrefs->ChangePref(PREFID_WAVEFORM, i % 2 == 0);
    // The last round has i = 19, an odd number, so the preference ends switched off.
    EXPECT_FALSE(bar->getWaveformPanel()->IsShown());
    EXPECT_TRUE(bar->getWaveform()->getWaveformPath().empty());
    // No new record is set here: the bar has to request the waveform again from the one it already
    // holds.
    mainPrefs->ChangePref(PREFID_WAVEFORM, true);
    EXPECT_TRUE(bar->getWaveformPanel()->IsShown());
    EXPECT_EQ(bar->getWaveform()->getWaveformPath(), text->getMediaFile());
}

// The bar starts inactive, so the first call is a change and the second is not; of three calls
// only two are notified.
TEST_F(MediaBarTest, ActivationIsNotifiedOnlyOnAChange) {
    bar->setActive(true);
    bar->setActive(true);
    bar->setActive(false);
    EXPECT_EQ(log.count(MediaBarAction::ACTIVATE), 1);
    EXPECT_EQ(log.count(MediaBarAction::DEACTIVATE), 1);
    EXPECT_FALSE(bar->isActive());
}

TEST_F(MediaBarTest, ThePlayButtonRewindsByTheSeekIntervalAndPlays) {
    // Set before the click, since the rewind is taken from this preference.
    mainPrefs->ChangePref(PREFID_PLAYER_SEEK, 3000);
    ASSERT_NO_FATAL_FAILURE(withPlayer());
    player->setMediaPosition(10000);
    ASSERT_TRUE(positionNear(10000, 60));
    // The bar learns of the seek only through a later report of the player; waiting for it fixes
    // the point from which the click rewinds.
    ASSERT_TRUE(katest::waitFor([&] { return bar->getData().position >= 9900; }));
    const auto clicked = std::chrono::steady_clock::now();
    katest::clickAt(sim, katest::centreOf(bar->getPlayButton()));
    ASSERT_TRUE(katest::waitFor([&] { return player->isPlaying(); }, 20s));
    const long playedFrom = player->getPlayer()->getPosition();
    // Measured after the position was read, so the span is no shorter than the time playback can
    // have run since the click.
    const auto sinceClick = std::chrono::duration_cast<std::chrono::milliseconds>(
                                std::chrono::steady_clock::now() - clicked)
                                .count();
    EXPECT_EQ(log.count(MediaBarAction::CHANGE_PLAY_STATE), 1);
    // Rewound from 10,000 by the seek interval; on a busy machine playback may have run on
    // for as long as the click took to be seen.
    EXPECT_GE(playedFrom, 6600);
    // 10000 less 3000 gives 7000, with 400 ms allowed on each side. If playing was seen 250 ms
    // after the click, positions up to 7650 pass.
    EXPECT_LE(playedFrom, 7400 + sinceClick) << sinceClick << " ms after the click";
    // The player may already be playing while the bar still waits for its report, so the button is
    // checked only after the record has changed.
    ASSERT_TRUE(
        katest::waitFor([&] { return bar->getData().playbackState == MEDIA_STATE_PLAYING; }, 20s));
    EXPECT_TRUE(bar->getPlayButton()->isSelected());
    screenshot("media-bar-playing-zoom2.png");
    for (int i = 0; i < 2; ++i) {
        wxCommandEvent press(wxEVT_BUTTON, MediaBar::ZOOM_IN_ID);
        bar->getZoomInButton()->GetEventHandler()->ProcessEvent(press);
    }
    // The values are computed in the background; without the wait the picture could show the band
    // before it has anything to draw.
    ASSERT_TRUE(katest::waitFor([&] { return !bar->getWaveform()->getData().empty(); }, 60s));
    screenshot("media-bar-playing-zoom0.png");

    katest::clickAt(sim, katest::centreOf(bar->getPlayButton()));
    ASSERT_TRUE(katest::waitFor([&] { return !player->isPlaying(); }, 20s));
    EXPECT_FALSE(bar->getPlayButton()->isSelected());
}

TEST_F(MediaBarTest, AStopPressIsKeptWhenAPlayerUpdateArrivesBeforeItsEvent) {
    bar->setData(record(MEDIA_STATE_PLAYING, 5000));
    ASSERT_TRUE(bar->getPlayButton()->isSelected());
    // The press switched the button off; the player's next update selected it again before
    // the queued command arrived.
    wxCommandEvent press(wxEVT_BUTTON, MediaBar::PLAY_ID);
    press.SetEventObject(bar->getPlayButton());
    // The event carries the state the user asked for, 0 for stop and 1 for play. The handler has
    // to go by it, because the button's own selection may have been overwritten meanwhile.
    press.SetInt(0);
    // Selects the button again although the user has just switched it off; reading the button now
    // would turn the stop into a play.
    bar->setData(record(MEDIA_STATE_PLAYING, 5040));
    bar->GetEventHandler()->ProcessEvent(press);
    ASSERT_EQ(log.count(MediaBarAction::CHANGE_PLAY_STATE), 1);
    EXPECT_EQ(log.entries.back().data.playbackState, MEDIA_STATE_NOT_PLAYING);

    // And a play press kept over an update that still says stopped.
    bar->setData(record(MEDIA_STATE_NOT_PLAYING, 5040));
    press.SetInt(1);
    bar->GetEventHandler()->ProcessEvent(press);
    ASSERT_EQ(log.count(MediaBarAction::CHANGE_PLAY_STATE), 2);
    EXPECT_EQ(log.entries.back().data.playbackState, MEDIA_STATE_PLAYING);
}

TEST_F(MediaBarTest, AClickOnTheWaveformAndAMoveOfTheSliderBothSeek) {
    ASSERT_NO_FATAL_FAILURE(withPlayer());
    ASSERT_TRUE(bar->getWaveform()->IsEnabled());

    katest::clickAt(sim, katest::centreOf(bar->getPositionSlider()));
    ASSERT_EQ(log.count(MediaBarAction::SET_NEW_TIME), 1);
    const long sliderTarget = log.entries.back().data.position;
    // The middle of a 30 s track is 15000 ms; the margin of a tenth of the mark covers the
    // slider's geometry.
    EXPECT_NEAR(sliderTarget, 15000, 1500);
    EXPECT_TRUE(positionNear(sliderTarget, 100)) << player->getPlayer()->getPosition();

    // A click seeks in the waveform once its values are drawn; before, the band says that they
    // are being computed, and a click there keeps the position.
    ASSERT_TRUE(
        katest::waitFor([&] { return bar->getWaveform()->getLastWindow().columns > 0; }, 60s));
    const wxRect band = bar->getWaveform()->GetScreenRect();
    // A quarter of the way across the band, so that the position differs from the middle the
    // slider click chose.
    katest::clickAt(sim, wxPoint(band.x + band.width / 4, band.y + band.height / 2));
    ASSERT_TRUE(katest::waitFor([&] { return log.count(MediaBarAction::SET_NEW_TIME) == 2; }));
    const long waveTarget = log.entries.back().data.position;
    EXPECT_NE(waveTarget, sliderTarget);
    EXPECT_TRUE(positionNear(waveTarget, 100)) << player->getPlayer()->getPosition();
}

TEST_F(MediaBarTest, DraggingBackFromTheEndResumesOnlyMoreThanHalfASecondBeforeIt) {
    ASSERT_NO_FATAL_FAILURE(withPlayer());
    KaSlider* slider = bar->getPositionSlider();
    // The drag works in screen pixels along the track, so the test first translates the slider's
    // geometry to the screen.
    const wxRect track = slider->getTrackRect();
    const wxPoint origin = slider->GetScreenPosition();
    const int y = origin.y + track.y + track.height / 2;
    // Five pixels past the end of the track, so the slider is pushed to its maximum rather than
    // just short of it.
    const int right = origin.x + track.x + track.width + 5;
    const long length = text->getMedia().getMediaLengthMillis();
    // Turns a media time into a screen column. It multiplies before dividing because these are
    // whole numbers, and millis / length would be 0 for any time before the end.
    auto xFor = [&](long millis) {
        return origin.x + track.x + static_cast<int>(track.width * millis / length);
    };

    struct Case {
        const char* name;
        long backTo;
        bool resumes;
    };
    // One target on either side of the 500 ms limit: 150 ms before the end must not resume
    // playback, 5000 ms before it must.
    for (const Case& c : {Case{"within 500 ms", length - 150, false},
                          Case{"more than 500 ms", length - 5000, true}}) {
        SCOPED_TRACE(c.name);
        player->setMediaPosition(length - 3000);
        player->play();
        ASSERT_TRUE(katest::waitFor([&] { return player->isPlaying(); }));
        // The pointer has to have arrived before the button goes down, or the press would land
        // somewhere else.
        sim.MouseMove(xFor(length / 2), y);
        ASSERT_TRUE(katest::waitFor([&] { return wxGetMousePosition().x == xFor(length / 2); }));
        sim.MouseDown();
        ASSERT_TRUE(katest::waitFor([&] { return slider->isPressed(); }));
        // Pressing alone is not yet sliding; the bar reports it only after a movement with the
        // button held.
        sim.MouseMove(xFor(length / 2) + 10, y);
        ASSERT_TRUE(katest::waitFor([&] { return bar->isSliding(); }));
        // Position reports move the slider too: the pointer is moved on until a motion has
        // taken the slider to the end.
        bool atEnd = false;
        // Each try uses a new column, since a pointer that stays where it is produces no motion
        // event.
        for (int step = 0; step < 5 && !atEnd; ++step) {
            sim.MouseMove(right + step, y);
            atEnd =
                katest::waitFor([&] { return slider->getValue() == slider->getMaxValue(); }, 1s);
        }
        ASSERT_TRUE(atEnd) << slider->getValue() << " of " << slider->getMaxValue();
        // The controller remembers that the end was reached during the drag; this mark is what
        // lets it resume playback when the pointer goes back.
        ASSERT_TRUE(katest::waitFor([&] { return controller->isEndReachedWhileSliding(); }, 5s));
        ASSERT_TRUE(katest::waitFor([&] { return !player->isPlaying(); })) << "stops at the end";
        sim.MouseMove(xFor(c.backTo), y);
        // The result is ignored on purpose, as both outcomes are expected. Where playback must not
        // resume, the full 1.5 s pass to show that it does not.
        katest::waitFor([&] { return player->isPlaying(); }, 1500ms);
        EXPECT_EQ(player->isPlaying(), c.resumes);
        // Resuming uses up the mark; staying too close to the end keeps it until the release.
        EXPECT_EQ(controller->isEndReachedWhileSliding(), !c.resumes);
        sim.MouseUp();
        ASSERT_TRUE(katest::waitFor([&] { return !bar->isSliding(); }));
        EXPECT_FALSE(controller->isEndReachedWhileSliding()) << "the release clears the mark";
        // In the second case playback has resumed, so it is stopped here to leave the player at
        // rest.
        player->pause();
        ASSERT_TRUE(katest::waitFor([&] { return !player->isPlaying(); }));
    }
    EXPECT_GE(log.count(MediaBarAction::SLIDING_STARTED), 2);
    EXPECT_GE(log.count(MediaBarAction::SLIDING_FINISHED), 2);
}

TEST_F(MediaBarTest, APlayerErrorShowsTheErrorState) {
    auto missing = makeText(u"Missing", config.path() / "missing.wav");
    // Built by hand instead of with withPlayer, which waits for loaded media and would fail with a
    // missing file.
    player = MediaPlayer::create(frame, "TestViewAreaPlayer");
    controller = std::make_unique<MediaBarPlayerController>();
    controller->setPlayer(player);
    controller->setMediaBar(bar);
    // A message dialog would wait for a user. The timer looks every 10 ms and confirms each one it
    // finds, and stops when it is destroyed at the end of the test.
    wxTimer answer;
    answer.Bind(wxEVT_TIMER, [](wxTimerEvent&) {
        // A copy of the set, so a dialog that leaves the open ones when confirmed cannot disturb
        // the loop.
        const std::set<KaDialogBase*> open = KaDialogBase::getOpenDialogs();
        for (KaDialogBase* dialog : open)
            if (dynamic_cast<MessageDlg*>(dialog))
                dialog->ok();
    });
    answer.Start(10);
    player->setData(KaMediaPlayerData(missing, 0, false, {}));
    ASSERT_TRUE(katest::waitFor([&] { return bar->getData().playbackState == MEDIA_STATE_ERROR; }));
    EXPECT_EQ(bar->getCurrentTimeLabel()->getLabelText(), "00:00:00");
    EXPECT_FALSE(bar->getPlayButton()->IsEnabled());
    EXPECT_FALSE(bar->getPositionSlider()->IsEnabled());
    screenshot("media-bar-error.png");
}

// The bar knows fewer states than the player: stopped and loaded both become not playing, while
// the end reached and the values 4 and 8 become none.
TEST_F(MediaBarTest, PlayerStatesMapToBarStates) {
    struct Case {
        MediaState player;
        MediaState bar;
    };
    for (const Case& c :
         {Case{MEDIA_STATE_NONE, MEDIA_STATE_NONE}, Case{MEDIA_STATE_PLAYING, MEDIA_STATE_PLAYING},
          Case{MEDIA_STATE_NOT_PLAYING, MEDIA_STATE_NOT_PLAYING},
          Case{MEDIA_STATE_STOPPED, MEDIA_STATE_NOT_PLAYING},
          Case{static_cast<MediaState>(4), MEDIA_STATE_NONE},
          Case{MEDIA_STATE_LOADED, MEDIA_STATE_NOT_PLAYING},
          Case{MEDIA_STATE_ERROR, MEDIA_STATE_ERROR},
          Case{MEDIA_STATE_END_REACHED, MEDIA_STATE_NONE},
          Case{static_cast<MediaState>(8), MEDIA_STATE_NONE}}) {
        SCOPED_TRACE(static_cast<int>(c.player));
        EXPECT_EQ(MediaBarPlayerController::barStateFor(c.player), c.bar);
    }
}

TEST_F(MediaBarTest, TheFilterControllersLoadClearAndActivate) {
    player = MediaPlayer::create(frame, "TestViewAreaPlayer");
    controller = std::make_unique<MediaBarPlayerController>();
    controller->setPlayer(player);
    controller->setMediaBar(bar);
    // One filter feeds two controllers: one loads or clears the player, the other activates or
    // clears the bar. The bar hears about loaded media through the third controller, which ties it
    // to the player. The filter is declared before its two controllers and so outlives them.
    SingleFilter filter;
    SingleFilterPlayerController filterPlayer;
    filterPlayer.setFilter(&filter);
    filterPlayer.setPlayer(player);
    MediaBarSingleFilterController filterBar;
    filterBar.setFilter(&filter);
    filterBar.setMediaBar(bar);
    auto feed = [&filter](const std::vector<std::shared_ptr<Text>>& texts) {
        FilterData data;
        data.setTexts(texts);
        filter.setData(data);
    };

    // A text: its media loads without playing and the bar is active.
    player->setActive(true);
    feed({text});
    ASSERT_TRUE(katest::waitFor([&] { return bar->getData().mediaLoaded; }));
    EXPECT_TRUE(bar->isActive());
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(player->getData().startPosition, 0);
    EXPECT_FALSE(player->getData().playAfterLoad);

    // No text: player and bar cleared, the bar inactive.
    feed({});
    EXPECT_FALSE(player->getLoadedMedia().has_value());
    EXPECT_FALSE(bar->isActive());
    EXPECT_EQ(bar->getData().provider.lock(), nullptr);
    EXPECT_EQ(bar->getData().playbackState, MEDIA_STATE_NONE);

    // A text that may not be played clears the player.
    feed({text});
    // Media must be loaded again first, or the clearing below would find an already empty player
    // and prove nothing.
    ASSERT_TRUE(katest::waitFor([&] { return player->getLoadedMedia().has_value(); }));
    // It gets the same playable file as the ordinary text, so only allowsPlayback can be the
    // reason why it is not loaded.
    auto silent = std::make_shared<SilentText>(u"Silent", project);
    silent->setMediaFile(text->getMediaFile());
    feed({silent});
    EXPECT_FALSE(player->getLoadedMedia().has_value());
    EXPECT_EQ(player->getData().provider.lock(), nullptr);
    // Unlike an empty filter, a text that may not be played keeps the bar active, since there is
    // still a text to show.
    EXPECT_TRUE(bar->isActive());
}

TEST_F(MediaBarTest, ABarWithoutMediaAndDisabledSliderClicks) {
    auto bare = makeText(u"Bare", fs::path());
    bar->setData(MediaBarData{bare, 0, MEDIA_STATE_NONE, false});
    screenshot("media-bar-without-media.png");
    katest::clickAt(sim, katest::centreOf(bar->getPositionSlider()));
    // Gives a late notification the chance to arrive, so the count of 0 means that none was sent.
    katest::processEvents();
    EXPECT_EQ(log.count(MediaBarAction::SET_NEW_TIME), 0);
    EXPECT_EQ(bar->getData().position, 0);
}

TEST_F(MediaBarTest, DestroyedControllersPartnersAreNeverCalled) {
    ASSERT_NO_FATAL_FAILURE(withPlayer());
    // The controller still has this player as its partner and must notice by itself that it is
    // gone.
    delete player;
    player = nullptr;
    // The bar's wishes reach no player.
    wxCommandEvent press(wxEVT_BUTTON, MediaBar::PLAY_ID);
    bar->getPlayButton()->setSelected(true);
    bar->GetEventHandler()->ProcessEvent(press);
    // The bar goes on announcing the wish; it is only that nobody acts on it.
    EXPECT_EQ(log.count(MediaBarAction::CHANGE_PLAY_STATE), 1);

    // A player whose bar is gone.
    player = MediaPlayer::create(frame, "Second");
    controller->setPlayer(player);
    // The log lets go before its sender is destroyed, in the same order as in TearDown.
    log.connections.clear();
    bar->Destroy();
    bar = nullptr;
    player->setData(KaMediaPlayerData(text, 0, false, {}));
    // Loading and seeking both make the player report to a controller whose bar no longer exists.
    // There is no value to compare at the end: reaching it without a crash is the test.
    ASSERT_TRUE(katest::waitFor([&] { return player->getLoadedMedia().has_value(); }));
    player->setMediaPosition(2000);
    katest::processEvents();
}

// Adds a second recording, outside the text's current media, and a way to pick it in the file
// dialog.
class MediaBarFileTest : public MediaBarTest {
public:
    void SetUp() override {
        MediaBarTest::SetUp();
        fs::create_directories(folder);
        fs::copy_file(katest::sine30(), chosen);
    }
    /// Presses a file button with the dialog answered by the driver.
    void choose(const wxString& answer) {
        // The driver has to be in place before the event, because the dialog opens and closes
        // inside ProcessEvent. Tests pass an empty answer to cancel it.
        katest::OpenDialogDriver driver("Load media", answer);
        wxCommandEvent press(wxEVT_BUTTON, MediaBar::FILE_ID);
        press.SetEventObject(bar->getImageFileButton());
        bar->GetEventHandler()->ProcessEvent(press);
        // Also fails when no dialog with the expected title opened, which would otherwise look
        // like a cancelled choice.
        EXPECT_TRUE(driver.typed) << "the dialog was not answered";
        katest::processEvents();
    }
    wxString chosenPath() const { return wxString::FromUTF8(chosen.string()); }

    // Declared first because folder and chosen are built from its path, and members are
    // initialised in the order of their declaration.
    katest::TempDir scratch;
    fs::path folder = scratch.path() / "new recordings";
    fs::path chosen = folder / "Second interview.wav";
};

TEST_F(MediaBarFileTest, ChoosingWhilePlayingPausesFirstAndCancellingOnlyForgetsTheLastChoice) {
    ASSERT_NO_FATAL_FAILURE(withPlayer());
    const kastr before = text->getMediaFile();
    player->play();
    ASSERT_TRUE(
        katest::waitFor([&] { return bar->getData().playbackState == MEDIA_STATE_PLAYING; }));
    // Drops what starting the player may have logged, so the first entry below is the pause caused
    // by the file button.
    log.entries.clear();
    choose(wxString());
    // Playback is paused before the dialog is answered, so even a cancelled choice leaves the
    // player stopped.
    ASSERT_EQ(log.count(MediaBarAction::CHANGE_PLAY_STATE), 1);
    EXPECT_EQ(log.entries.front().data.playbackState, MEDIA_STATE_NOT_PLAYING);
    EXPECT_TRUE(katest::waitFor([&] { return !player->isPlaying(); }));
    EXPECT_TRUE(bar->getLastChosenFile().empty());
    EXPECT_EQ(text->getMediaFile(), before);

    // A choice is kept until the next cancelled dialog.
    choose(chosenPath());
    EXPECT_EQ(bar->getLastChosenFile(), chosenPath());
    choose(wxString());
    EXPECT_TRUE(bar->getLastChosenFile().empty());
    // Cancelling clears the remembered choice but does not take back the file already assigned to
    // the text.
    EXPECT_EQ(text->getMediaFile(), Converter::stdPath2kastr(chosen));
}

TEST_F(MediaBarFileTest, AChosenFileIsAssignedToTheShownTextAndReloadedWithoutPlaying) {
    ASSERT_NO_FATAL_FAILURE(withPlayer());
    choose(chosenPath());
    EXPECT_EQ(text->getMediaFile(), Converter::stdPath2kastr(chosen));
    // The player may have no media between the old file and the new one, so the optional is tested
    // before its path is read.
    ASSERT_TRUE(katest::waitFor([&] {
        return player->getLoadedMedia() &&
               player->getLoadedMedia()->getMediaPath() == Converter::stdPath2kastr(chosen);
    }));
    EXPECT_FALSE(player->isPlaying());
    EXPECT_EQ(bar->getImageFileButton()->GetToolTipText(), chosenPath());
}

TEST_F(MediaBarFileTest, WithoutATextTheChoiceIsAnnouncedAndAProviderThatIsNoTextGetsNothing) {
    // Leaves the bar without a provider, so there is nothing to which the chosen file could be
    // assigned.
    bar->clear();
    choose(chosenPath());
    EXPECT_EQ(log.count(MediaBarAction::MEDIA_SELECTED_WITHOUT_PROVIDER), 1);
    EXPECT_EQ(bar->getLastChosenFile(), chosenPath());

    // Has media but is not a Text; only a Text gets the chosen file assigned.
    struct Plain : MediaProvider {};
    auto plain = std::make_shared<Plain>();
    plain->setMedia(Media(Converter::stdPath2kastr(katest::sine30())));
    bar->setData(MediaBarData{plain, 0, MEDIA_STATE_NOT_PLAYING, false});
    choose(chosenPath());
    // Still 1 from the first part: a provider is present, so the choice is not announced, and its
    // media stays as it was.
    EXPECT_EQ(log.count(MediaBarAction::MEDIA_SELECTED_WITHOUT_PROVIDER), 1);
    EXPECT_EQ(plain->getMedia().getMediaPath(), Converter::stdPath2kastr(katest::sine30()));
}

TEST_F(MediaBarFileTest, ADeletedMediaFileLeavesPlayDoingNothingAndTheFileButtonsWorking) {
    const fs::path copy = folder / "gone.wav";
    fs::copy_file(katest::sine30(), copy);
    text->setMediaFile(Converter::stdPath2kastr(copy));
    ASSERT_NO_FATAL_FAILURE(withPlayer());
    // Removed only after loading, so the bar still offers the play button for a file that no
    // longer exists.
    fs::remove(copy);
    katest::clickAt(sim, katest::centreOf(bar->getPlayButton()));
    katest::processEvents();
    EXPECT_FALSE(player->isPlaying());
    choose(chosenPath());
    EXPECT_EQ(text->getMediaFile(), Converter::stdPath2kastr(chosen));
}

TEST_F(MediaBarTest, APathThatIsNotValidUnicodeOrNamesNoFileCannotBeStored) {
    katest::TempDir folder;
    const fs::path good = folder.path() / "Gespräch.wav";
    // One byte is enough, since the check is about the name and the existence of the file, not its
    // contents.
    std::ofstream(good).put('x');
    // A name with the byte 0xFF: the toolkit's conversion gives no text that names it.
    const fs::path bad = folder.path() / std::string("Interview \xff.wav");
    std::ofstream(bad).put('x');
    // Converts the name the way the toolkit does for file names; the byte 0xFF never occurs in
    // valid UTF-8, so the result cannot lead back to the file.
    const wxString badAsShown(bad.c_str(), *wxConvFileName);
    wxString surrogate = wxString::FromUTF8(folder.path().string()) + "/";
    // A lone low surrogate, which stands for no character and has no valid UTF-8 form.
    surrogate += wxUniChar(0xDCFF);
    EXPECT_TRUE(MediaBar::isStorableMediaPath(wxString::FromUTF8(good.string())));
    EXPECT_FALSE(MediaBar::isStorableMediaPath(badAsShown));
    EXPECT_FALSE(MediaBar::isStorableMediaPath(surrogate));
    EXPECT_FALSE(MediaBar::isStorableMediaPath(""));
    // A perfectly valid name in an existing folder is refused too when there is no file behind it.
    EXPECT_FALSE(
        MediaBar::isStorableMediaPath(wxString::FromUTF8((folder.path() / "none.wav").string())));
}

} // namespace
