/*
 * Drives a MediaPlayer built under a shown wxFrame through real mpv playback of small media files
 * and checks what it reports, shows and stores. Requests go in through setData and the playback
 * calls, results come back as events, so the tests poll with katest::waitFor while a log records
 * each notification with the state shown at that moment. Some tests skip mpv and hand an event
 * straight to the player's handler to reach states and errors at will. The last part runs two
 * players side by side to check the PlayerSyncController singleton, which tracks the one active
 * player. Players must be disconnected from the log and deleted before their frame goes.
 */
#include "mediagui/MediaPlayer.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "controls/KaExtendedLabel.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/MessageDlg.h"
#include "media/MPVPlayer.h"
#include "mediagui/PlayerSyncController.h"
#include "mediagui/VideoDlg.h"
#include "mediagui/VideoPanel.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include "MediaProjectFixture.h"
#include "TestMedia.h"
#include "common/english_texts.h"
#include "common/gui_test_app.h"
#include "common/message_box.h"
#include "common/test_env.h"
#include "common/thread_count.h"
#include "common/wx_log_capture.h"

#include <gtest/gtest.h>
#include <mpv/client.h>
#include <wx/frame.h>
#include <wx/timer.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Action = KaMediaPlayerAction;

namespace {

/// 10 s, 660 Hz, MP3.
fs::path sine10Mp3() {
    // The duration matters to the tests: 10,000 ms against the 30,000 ms of the other sine lets
    // them tell from the length alone which file is loaded.
    return katest::mediaGuiMedia().make("sine-10s.mp3",
                                        {"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                                         "sine=frequency=660:duration=10:sample_rate=44100", "-c:a",
                                         "libmp3lame", "-b:a", "64k", "-f", "mp3"});
}

/// Every notification of one media player in order, with the shown state at each.
struct ActionLog {
    // The state is sampled inside the slot, so an entry tells what a listener would have seen at
    // that notification, even if the state has moved on since.
    struct Entry {
        Action action;
        MediaState shown;
    };
    std::vector<Entry> entries;
    // Optional hook for a test, run after the entry is stored, so count() called from it already
    // includes the current action. clear() leaves it in place.
    std::function<void(Action)> onAction;

    // The action is a template argument because each connection binds its own instantiation, which
    // then knows what it was called for. A sender that is no MediaPlayer is logged with
    // MEDIA_STATE_NONE instead of being dereferenced.
    template <Action A> SlotResult on(KaMediaPlayerActionSlotData data) {
        auto* player = dynamic_cast<MediaPlayer*>(data.sender);
        entries.push_back({A, player ? player->getGuiPlaybackState() : MEDIA_STATE_NONE});
        if (onAction)
            onAction(A);
        return SlotResult::NEXT_SLOT;
    }
    // Binds this log's address into each connection, so the log must stay where it is while
    // connected. Connections add up: call it once per player, after connections has been cleared
    // for the previous one. An action missing here would never be counted, and a wait for it would
    // time out.
    void connect(MediaPlayer* player) {
        connections += player->connectKaMediaPlayerAction(Action::ACTIVE,
                                                          &ActionLog::on<Action::ACTIVE>, this);
        connections += player->connectKaMediaPlayerAction(Action::INACTIVE,
                                                          &ActionLog::on<Action::INACTIVE>, this);
        connections += player->connectKaMediaPlayerAction(
            Action::MEDIA_CLEARED, &ActionLog::on<Action::MEDIA_CLEARED>, this);
        connections += player->connectKaMediaPlayerAction(
            Action::MEDIA_END_REACHED, &ActionLog::on<Action::MEDIA_END_REACHED>, this);
        connections += player->connectKaMediaPlayerAction(
            Action::MEDIA_LENGTH_CHANGED, &ActionLog::on<Action::MEDIA_LENGTH_CHANGED>, this);
        connections += player->connectKaMediaPlayerAction(
            Action::MEDIA_LOADED, &ActionLog::on<Action::MEDIA_LOADED>, this);
        connections += player->connectKaMediaPlayerAction(
            Action::MEDIA_POSITION_CHANGED, &ActionLog::on<Action::MEDIA_POSITION_CHANGED>, this);
        connections += player->connectKaMediaPlayerAction(
            Action::MEDIA_PROVIDER_SET, &ActionLog::on<Action::MEDIA_PROVIDER_SET>, this);
        connections += player->connectKaMediaPlayerAction(
            Action::MEDIA_PROVIDER_CLEARED, &ActionLog::on<Action::MEDIA_PROVIDER_CLEARED>, this);
        connections += player->connectKaMediaPlayerAction(
            Action::STATE_CHANGED, &ActionLog::on<Action::STATE_CHANGED>, this);
    }
    int count(Action a) const {
        int n = 0;
        for (const Entry& e : entries)
            n += e.action == a ? 1 : 0;
        return n;
    }
    /// The actions in order, without the position reports.
    std::vector<Action> sequence() const {
        // Position reports depend on timing and can fall between other notifications, so leaving
        // them out gives a list that can be compared exactly.
        std::vector<Action> result;
        for (const Entry& e : entries)
            if (e.action != Action::MEDIA_POSITION_CHANGED)
                result.push_back(e.action);
        return result;
    }
    // Drops the recorded entries only; the connections stay and recording goes on.
    void clear() { entries.clear(); }

    // Declared last and so destroyed first, while entries and onAction still exist for a slot to
    // use.
    ScopedConnections connections;
};

using BoxAnswerer = katest::MessageBoxAnswerer;

/// A headless player component under a frame, a project with a text whose media is the 30 s
/// sine, the English texts and a fresh preference store.
class MediaPlayerTest : public katest::MediaProjectFixture {
public:
    // The base fixture comes first, then the frame, since it is the player's parent. The log is
    // connected right after creation so that it sees the first notification of the first load.
    void SetUp() override {
        MediaProjectFixture::SetUp();
        frame = new wxFrame(nullptr, wxID_ANY, "player", wxPoint(40, 40), wxSize(400, 300));
        frame->Show();
        ASSERT_TRUE(katest::showAndWait(frame));
        player = MediaPlayer::create(frame, "TestViewPlayer");
        log.connect(player);
    }
    // The player is deleted before its parent frame is told to go; the other way round the frame
    // would delete the player as its child and the pointer here would dangle. A test that has
    // already lost both sets them to null, which makes these steps do nothing.
    void TearDown() override {
        destroyPlayer();
        if (frame)
            frame->Destroy();
        MediaProjectFixture::TearDown();
    }
    // Disconnects the log first, so nothing the player sends while being destroyed is recorded.
    // Setting the pointer to null allows a second call, which happens when a test destroys the
    // player and TearDown follows.
    void destroyPlayer() {
        log.connections.clear();
        delete player;
        player = nullptr;
    }
    /// Asks for the text's media and waits for MEDIA_LOADED and the known length.
    bool load(const std::shared_ptr<Text>& t, long start = 0, PlaybackRange range = {},
              bool playAfter = false) {
        // Waiting for one more than the count so far lets load() be called repeatedly without
        // clearing the log: with 2 loads recorded it waits for the third. The length is a
        // condition of its own, because the tests clamp and compare against it.
        const int before = log.count(Action::MEDIA_LOADED);
        player->setData(KaMediaPlayerData(t, start, playAfter, range));
        return katest::waitFor([&] {
            return log.count(Action::MEDIA_LOADED) > before && player->getPlayer()->getLength() > 0;
        });
    }
    // Polls, since a seek takes effect some time after the call. The tolerance is inclusive:
    // target 10000 with 60 accepts 9940 to 10060.
    bool positionNear(long target, long tolerance = 150) {
        return katest::waitFor(
            [&] { return std::labs(player->getPlayer()->getPosition() - target) <= tolerance; });
    }
    // ProcessEvent runs the handlers before it returns, unlike a queued event, so a test can check
    // the outcome on the next line. mpv itself is not involved and keeps its own state.
    void postToPlayer(wxEventType type, int value) {
        wxThreadEvent event(type);
        event.SetInt(value);
        player->getPlayer()->getEvtHandler()->ProcessEvent(event);
    }

    katest::TempDir scratch;
    wxFrame* frame = nullptr;
    // A window child of the frame: either destroyPlayer() deletes it or the frame does, never
    // both.
    MediaPlayer* player = nullptr;
    ActionLog log;
};

TEST_F(MediaPlayerTest, LoadingThroughATextNotifiesInOrderAndStoresTheLength) {
    ASSERT_TRUE(load(text));
    // The length in the document is awaited separately, because load() looks only at the length
    // the player reports.
    ASSERT_TRUE(katest::waitFor([&] { return text->getMedia().getMediaLengthMillis() > 0; }));
    katest::processEvents();

    const std::vector<Action> seq = log.sequence();
    // At least three, not exactly three: the three indexed below must come first, but length and
    // state notifications may follow them.
    ASSERT_GE(seq.size(), 3u);
    EXPECT_EQ(seq[0], Action::MEDIA_PROVIDER_SET);
    EXPECT_EQ(seq[1], Action::STATE_CHANGED);
    EXPECT_EQ(seq[2], Action::MEDIA_LOADED);
    for (const ActionLog::Entry& e : log.entries)
        EXPECT_NE(e.shown, MEDIA_STATE_LOADED) << "state 5 is shown as 2";
    EXPECT_EQ(player->getGuiPlaybackState(), MEDIA_STATE_NOT_PLAYING);
    // Whether the raw state is still LOADED or has moved on depends on timing, so both are
    // accepted; the shown state above is the same for either.
    EXPECT_EQ(player->getState().playerState == MEDIA_STATE_LOADED ||
                  player->getState().playerState == MEDIA_STATE_NOT_PLAYING,
              true);
    EXPECT_NEAR(text->getMedia().getMediaLengthMillis(), 30000, 50);
    EXPECT_EQ(player->getMediaLengthMillis(), text->getMedia().getMediaLengthMillis());
    EXPECT_EQ(log.count(Action::MEDIA_LENGTH_CHANGED), 1);
    ASSERT_TRUE(player->getLoadedMedia().has_value());
    EXPECT_EQ(player->getLoadedMedia()->getMediaPath(), text->getMediaFile());
    ASSERT_NE(player->getVideoDlg(), nullptr);
    EXPECT_EQ(player->getVideoDlg()->GetTitle(), "sine-30s");
}

TEST_F(MediaPlayerTest, SeekTargetsAreClampedToTheRangeZeroAndAKnownLength) {
    // An empty range stands for no range; target and expected are in milliseconds.
    struct Case {
        const char* name;
        PlaybackRange range;
        long target;
        long expected;
    };
    // A target past the end lands 10 ms before it: 40000 in a 30000 ms file gives 30000 - 10 =
    // 29990. With a range its two ends are the limits, so 25000 in 10000 to 20000 gives 20000.
    const std::vector<Case> cases = {
        {"below 0", {}, -500, 0},
        {"beyond the length", {}, 40000, 29990},
        {"inside", {}, 7000, 7000},
        {"before the range", {10000, 20000}, 5000, 10000},
        {"after the range", {10000, 20000}, 25000, 20000},
        {"inside the range", {10000, 20000}, 15000, 15000},
    };
    ASSERT_TRUE(load(text));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is the same each time and stays loaded, so this call only swaps the range.
        ASSERT_TRUE(load(text, 0, c.range));
        player->setMediaPosition(c.target);
        EXPECT_TRUE(positionNear(c.expected, 60)) << player->getPlayer()->getPosition();
    }
}

TEST_F(MediaPlayerTest, WithTheLengthUnknownATargetBeyondItGoesToThePlayerUnchanged) {
    // Asked before the load finished: the length is 0, so 12,000 is no "beyond the end".
    player->setData(KaMediaPlayerData(text, 0, false, {}));
    // Holds because no events have been processed since setData. A wait placed before this line
    // could let the load finish and remove the condition under test.
    ASSERT_EQ(player->getPlayer()->getLength(), 0);
    player->setMediaPosition(12000);
    ASSERT_TRUE(katest::waitFor([&] { return log.count(Action::MEDIA_LOADED) == 1; }));
    // The seek went out before the load; the player applies none before it is loaded, and
    // above all none to 10 ms before the end.
    EXPECT_LT(player->getPlayer()->getPosition(), 29000);
}

TEST_F(MediaPlayerTest, AStartPositionIsAppliedOnceLoadedAndAStartOfZeroSeeksOnlyIntoARange) {
    // playAfter is left at false, so the player has to stand still at the requested position.
    ASSERT_TRUE(load(text, 12000));
    EXPECT_TRUE(positionNear(12000, 60)) << player->getPlayer()->getPosition();
    EXPECT_EQ(player->getGuiPlaybackState(), MEDIA_STATE_NOT_PLAYING);

    // Start 0 without range: the same file stays loaded and nothing seeks.
    ASSERT_TRUE(load(text, 0));
    // Gives a seek that should not have been sent the chance to run before the position is
    // checked.
    katest::processEvents();
    EXPECT_TRUE(positionNear(12000, 60)) << player->getPlayer()->getPosition();

    // Start 0 with a range: its start.
    ASSERT_TRUE(load(text, 0, {10000, 20000}));
    EXPECT_TRUE(positionNear(10000, 60)) << player->getPlayer()->getPosition();
}

TEST_F(MediaPlayerTest, PlaybackInARangeStopsAtTheFirstReportBeyondItsEndAndReturnsToItsStart) {
    // Starting 500 ms before the end of the range makes playback cross it quickly.
    ASSERT_TRUE(load(text, 19500, {10000, 20000}));
    ASSERT_TRUE(positionNear(19500, 60));
    // Collects the position as listeners get it, through getMediaPosMillis, while the wait below
    // reads mpv's own position.
    std::vector<long> reported;
    log.onAction = [&](Action a) {
        if (a == Action::MEDIA_POSITION_CHANGED)
            reported.push_back(player->getMediaPosMillis());
    };
    player->setActive(true);
    player->play();
    // The report beyond the end is seen only in passing (the next one may come with the same
    // round of events): what stays is a still player back at the range's start, where nothing
    // else takes it, after reports from within the range.
    ASSERT_TRUE(katest::waitFor(
        [&] {
            // The conditions belong together: the non-empty list shows that playback ran at all,
            // and stillness alone would also be true before it began.
            return !reported.empty() && !player->isPlaying() &&
                   std::labs(player->getPlayer()->getPosition() - 10000) <= 60;
        },
        5s))
        << player->getPlayer()->getPosition();
    for (long position : reported)
        EXPECT_LE(position, 20000) << "a report beyond the range end was passed on";
    EXPECT_FALSE(reported.empty());
}

TEST_F(MediaPlayerTest, PlayPauseRewindsAndPlaysWhenPausedAndOnlyPausesWhenPlaying) {
    // The jump back before playing comes from this preference: 10000 - 3000 = 7000.
    mainPrefs->ChangePref(PREFID_PLAYER_SEEK, 3000);
    ASSERT_TRUE(load(text, 10000));
    ASSERT_TRUE(positionNear(10000, 60));
    player->setActive(true);
    player->playPause();
    ASSERT_TRUE(katest::waitFor([&] { return player->isPlaying(); }));
    const int started = player->getPlayer()->getPosition();
    // The wide tolerance allows for what is played between the start and this reading.
    EXPECT_NEAR(started, 7000, 400) << "jumped back by PLAYER_SEEK";

    player->playPause();
    ASSERT_TRUE(katest::waitFor([&] { return !player->isPlaying(); }));
    const int paused = player->getPlayer()->getPosition();
    // A rewind on pausing would put this near 4000, well below the starting position.
    EXPECT_GE(paused, started) << "pausing does not rewind";
}

TEST_F(MediaPlayerTest, PlayStopAndPlayPauseDoNothingOnceTheLoadedFileHasGone) {
    // A private copy, because the test deletes it and the shared sine has to survive for the other
    // tests.
    const fs::path copy = scratch / "gone.wav";
    fs::copy_file(katest::sine30(), copy);
    auto gone = makeText(u"Gone", copy);
    ASSERT_TRUE(load(gone, 5000));
    ASSERT_TRUE(positionNear(5000, 60));
    fs::remove(copy);
    // True without processing events in between, so the check notices the vanished file at once
    // and does not wait for mpv to report something.
    EXPECT_FALSE(player->isMediaLoaded());
    player->setActive(true);
    // Read after the removal and compared exactly below: even the small jump back of playPause
    // would show.
    const int before = player->getPlayer()->getPosition();
    player->play();
    player->playPause();
    player->stop();
    katest::processEvents();
    EXPECT_EQ(player->getGuiPlaybackState(), MEDIA_STATE_NOT_PLAYING);
    EXPECT_EQ(player->getPlayer()->getPosition(), before);
}

TEST_F(MediaPlayerTest, AcceleratedSeekingGrowsAfterTwentyStepsAndCountsEachDirectionApart) {
    // The clock is a local variable captured by reference, so advancing it moves the player's time
    // without sleeping. It starts 10 s in, which keeps the first call far from a zero time point.
    auto time = MediaPlayer::Clock::time_point{} + 10s;
    player->setClock([&time] { return time; });
    KaMediaPlayerState::SeekState forward;
    KaMediaPlayerState::SeekState backward;
    std::vector<long> steps;
    // 22 calls at 100 ms intervals: the first 20 give the base step of 1000 ms, then each call
    // adds 50 ms, so the 21st gives 1050 and the 22nd 1100.
    for (int i = 0; i < 22; ++i) {
        time += 100ms;
        steps.push_back(player->calculateSeekInterval(forward));
    }
    const std::vector<long> expected = {1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000,
                                        1000, 1000, 1000, 1000, 1000, 1000, 1000, 1000,
                                        1000, 1000, 1000, 1000, 1050, 1100};
    EXPECT_EQ(steps, expected);

    // 10 ms after the last call: a step of 0 that does not count.
    time += 10ms;
    EXPECT_EQ(player->calculateSeekInterval(forward), 0);
    time += 100ms;
    // Continues with 1100 + 50 = 1150. Had the call with the step of 0 been counted, this would be
    // 1200.
    EXPECT_EQ(player->calculateSeekInterval(forward), 1150);

    // Backward has a run of its own.
    time += 100ms;
    EXPECT_EQ(player->calculateSeekInterval(backward), 1000);
    time += 100ms;
    // 200 ms after the previous forward call, because the backward one came in between. That gap
    // does not end the run, so the step goes on from 1150 to 1200.
    EXPECT_EQ(player->calculateSeekInterval(forward), 1200);

    // A pause of 400 ms starts again.
    time += 400ms;
    EXPECT_EQ(player->calculateSeekInterval(forward), 1000);
    time += 100ms;
    // The second step after the pause is 1000 as well, which shows that the count started over; a
    // kept count would go on growing here.
    EXPECT_EQ(player->calculateSeekInterval(forward), 1000);
}

TEST_F(MediaPlayerTest, AcceleratedSeeksMoveThePlayerByTheirStep) {
    // With the clock replaced, the real time spent in positionNear does not count as a pause
    // between two seeks; only the explicit advances do.
    auto time = MediaPlayer::Clock::time_point{} + 10s;
    player->setClock([&time] { return time; });
    ASSERT_TRUE(load(text, 10000));
    ASSERT_TRUE(positionNear(10000, 60));
    time += 100ms;
    player->forwardAccelerating();
    EXPECT_TRUE(positionNear(11000, 60));
    time += 100ms;
    player->rewindAccelerating();
    EXPECT_TRUE(positionNear(10000, 60));
    // Only 5 ms after the previous rewind, too soon to count as a step, so the position must hold.
    time += 5ms;
    player->rewindAccelerating(); // by 0
    katest::processEvents();
    EXPECT_TRUE(positionNear(10000, 60));
}

TEST_F(MediaPlayerTest, NewDataForTheLoadedFileDoesNotReload) {
    ASSERT_TRUE(load(text, 3000));
    ASSERT_TRUE(positionNear(3000, 60));
    // Lets the first load finish storing its length, so that its late notifications do not end up
    // in the cleared log.
    ASSERT_TRUE(katest::waitFor([&] { return text->getMedia().getMediaLengthMillis() > 0; }));
    log.clear();

    // The same provider and file: the start position again and MEDIA_LOADED, no reload.
    ASSERT_TRUE(load(text, 8000));
    EXPECT_TRUE(positionNear(8000, 60));
    katest::processEvents();
    EXPECT_EQ(log.count(Action::MEDIA_CLEARED), 0);
    EXPECT_EQ(log.count(Action::MEDIA_PROVIDER_SET), 0);
    EXPECT_NE(player->getPlayer()->getMediaState(), MEDIA_STATE_NONE);

    // Another text with the same file: its length is stored before MEDIA_LOADED.
    auto twin = makeText(u"Twin", katest::sine30());
    // -1 means that MEDIA_LOADED was never seen, which differs from a length of 0, the value for a
    // length not yet stored.
    long lengthAtLoaded = -1;
    log.onAction = [&](Action a) {
        if (a == Action::MEDIA_LOADED)
            lengthAtLoaded = twin->getMedia().getMediaLengthMillis();
    };
    log.clear();
    ASSERT_TRUE(load(twin, 4000));
    EXPECT_TRUE(positionNear(4000, 60));
    EXPECT_NEAR(lengthAtLoaded, 30000, 50);
    // Neither MEDIA_CLEARED nor STATE_CHANGED appears, so mpv kept the file. The length change is
    // there because the twin is a document of its own and receives the known length now.
    EXPECT_EQ((log.sequence()),
              (std::vector<Action>{Action::MEDIA_PROVIDER_SET, Action::MEDIA_LENGTH_CHANGED,
                                   Action::MEDIA_LOADED}));
}

TEST_F(MediaPlayerTest, DeletingTheTextClearsThePlayerAndANewMediaFileReloadsWithoutPlaying) {
    // Loaded with playAfter set and then moved to 6000, so that the checks for position 0 and for
    // no playback after the reload have something to reset.
    ASSERT_TRUE(load(text, 0, {}, true));
    player->setActive(true);
    player->setMediaPosition(6000);
    ASSERT_TRUE(positionNear(6000, 60));

    // A set-media command on the shown text: reloaded from 0, not playing.
    log.clear();
    // The player is not called here; it has to notice the change of the document by itself. That
    // is why load(), which would call setData, is not used for the wait.
    Command::execute(
        DocumentCommand::createSetMediaCommand(text, Converter::stdPath2kastr(sine10Mp3())));
    ASSERT_TRUE(katest::waitFor([&] { return log.count(Action::MEDIA_LOADED) == 1; }));
    ASSERT_TRUE(katest::waitFor([&] { return player->getPlayer()->getLength() > 0; }));
    EXPECT_NEAR(player->getPlayer()->getLength(), 10000, 100);
    katest::processEvents();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_LT(player->getPlayer()->getPosition(), 100);
    // The stored request is reset too, not just the playback, so a later reload from this data
    // would not start playing either.
    EXPECT_EQ(player->getData().startPosition, 0);
    EXPECT_FALSE(player->getData().playAfterLoad);

    log.clear();
    DocumentRegistry::remove(text);
    // Compared without processing events: both notifications are sent during the removal, the
    // provider's before the media's.
    EXPECT_EQ((log.sequence()),
              (std::vector<Action>{Action::MEDIA_PROVIDER_CLEARED, Action::MEDIA_CLEARED}));
    EXPECT_FALSE(player->getLoadedMedia().has_value());
    EXPECT_EQ(player->getPlayer()->getMediaState(), MEDIA_STATE_NONE);
}

TEST_F(MediaPlayerTest, PlayerErrorsShowTheirMessageOnce) {
    struct Case {
        const char* name;
        fs::path file;
        const char* key;
    };
    // A path that is missing and one that is a folder give the same message; the format error
    // needs a file that exists but cannot be played.
    const std::vector<Case> cases = {
        {"missing", scratch / "missing.wav", "MEDIA_NOT_FOUND"},
        {"a folder", scratch.path(), "MEDIA_NOT_FOUND"},
        {"not media", katest::mediaGuiMedia().textNamedMp3(), "MEDIA_FORMAT_ERROR"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto bad = makeText(Converter::str2kastr(c.name), c.file);
        // In place before the request, because the message box needs an answer for the test to go
        // on. A new one per case starts with no recorded texts.
        BoxAnswerer answerer;
        player->setData(KaMediaPlayerData(bad, 0, false, {}));
        ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
        ASSERT_TRUE(
            katest::waitFor([&] { return player->getGuiPlaybackState() == MEDIA_STATE_ERROR; }));
        // Leaves room for a second box to appear, so that comparing the whole list proves there
        // was exactly one.
        katest::processEvents();
        EXPECT_EQ(answerer.texts, std::vector<wxString>{uiText(c.key)});
        EXPECT_FALSE(player->getLoadedMedia().has_value());
    }
}

TEST_F(MediaPlayerTest, AnURLAsMediaIsRefusedAsNotFound) {
    auto remote = makeText(u"Remote", fs::path());
    // Set as a string on the document, since makeText takes a file system path. It reaches the
    // player unaltered.
    remote->setMediaFile(u"http://127.0.0.1:9/clip.mp3");
    BoxAnswerer answerer;
    player->setData(KaMediaPlayerData(remote, 0, false, {}));
    ASSERT_TRUE(
        katest::waitFor([&] { return player->getGuiPlaybackState() == MEDIA_STATE_ERROR; }));
    ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
    katest::processEvents();
    EXPECT_EQ(answerer.texts, std::vector<wxString>{uiText("MEDIA_NOT_FOUND")});
}

TEST_F(MediaPlayerTest, ErrorCodesMapToTheirMessagesAndARenderErrorMakesTheMediaAudioOnly) {
    struct Case {
        int code;
        const char* key;
    };
    ASSERT_TRUE(load(text));
    // Codes 0 and 9 both end in the general message, so a code without a message of its own falls
    // back to it. Code 4 is tested apart, because it also changes the document.
    for (const Case& c :
         {Case{0, "MEDIA_ERROR"}, Case{3, "MEDIA_PERMISSION_DENIED"}, Case{9, "MEDIA_ERROR"},
          Case{1, "MEDIA_FORMAT_ERROR"}, Case{2, "MEDIA_NOT_FOUND"}}) {
        SCOPED_TRACE(c.code);
        BoxAnswerer answerer;
        postToPlayer(PLAYBACK_ERROR, c.code);
        EXPECT_EQ(answerer.texts, std::vector<wxString>{uiText(c.key)});
    }
    // The codes so far only showed a message; the flag must still be set here for the change below
    // to mean something.
    EXPECT_TRUE(text->getMedia().isVideoEnabled());
    {
        BoxAnswerer answerer;
        postToPlayer(PLAYBACK_ERROR, 4);
        EXPECT_EQ(answerer.texts, std::vector<wxString>{uiText("MEDIA_RENDER_ERROR")});
    }
    EXPECT_FALSE(text->getMedia().isVideoEnabled());
    // The next load of the text asks for no video.
    mainPrefs->ChangePref(PREFID_VIDEO_PLAYBACK, true);
    // Without this the same file would count as loaded and be kept, and the video setting would
    // not be applied by a new load.
    player->clear();
    ASSERT_TRUE(load(text));
    EXPECT_FALSE(player->getPlayer()->isVideoEnabled());
}

// A box over a window on its way out would be deleted with that window inside its own loop.
TEST_F(MediaPlayerTest, AnErrorWhileItsWindowIsGoingIsLoggedWithoutABox) {
    ASSERT_TRUE(load(text));
    katest::WxLogCapture logs;
    BoxAnswerer answerer;
    // Destroy() on a frame only schedules the deletion for idle time, so the player still exists
    // and handles the event posted next.
    frame->Destroy();
    postToPlayer(PLAYBACK_ERROR, 2);
    katest::processEvents();
    EXPECT_TRUE(answerer.texts.empty());
    EXPECT_TRUE(logs.contains(uiText("MEDIA_NOT_FOUND").utf8_string()));
    // The idle pass deleted the frame and the player in it.
    log.connections.clear();
    // TearDown deletes the player and destroys the frame unless these are null, so without the
    // resets both would be freed twice.
    player = nullptr;
    frame = nullptr;
}

TEST_F(MediaPlayerTest, ARealRotatedVideoShowsTheRenderErrorOnceAndPlaysItsAudio) {
    auto rotated = makeText(u"Rotated", katest::mediaGuiMedia().rotatedVideo());
    BoxAnswerer answerer;
    ASSERT_TRUE(load(rotated));
    ASSERT_TRUE(katest::waitFor([&] { return !answerer.texts.empty(); }));
    // The audio plays on the next play, and the error stays the only one.
    player->getPlayer()->play();
    const int position = player->getPlayer()->getPosition();
    // More than 300 ms of progress from the position just read shows that playback is really
    // running.
    EXPECT_TRUE(
        katest::waitFor([&] { return player->getPlayer()->getPosition() > position + 300; }));
    EXPECT_EQ(answerer.texts, std::vector<wxString>{uiText("MEDIA_RENDER_ERROR")});
    EXPECT_FALSE(rotated->getMedia().isVideoEnabled());
    EXPECT_FALSE(player->getVideoDlg()->IsShown());
}

TEST_F(MediaPlayerTest, TheVideoWindowOpensWithTheRatioOfARealVideosResolution) {
    auto wide = makeText(u"Wide", katest::mediaGuiMedia().colourVideo("red", "128x72"));
    ASSERT_TRUE(load(wide));
    VideoDlg* dlg = player->getVideoDlg();
    ASSERT_TRUE(katest::waitFor([&] { return dlg->IsShown(); }));
    // An exact comparison of doubles works because both sides are the same division, 128.0 / 72.0,
    // without rounding in between.
    ASSERT_TRUE(katest::waitFor([&] { return dlg->getVideoRatio() == 128.0 / 72.0; }))
        << dlg->getVideoRatio();
    EXPECT_EQ(player->getPlayer()->getVideoWidth(), 128);
    EXPECT_EQ(player->getPlayer()->getVideoHeight(), 72);
    // The client keeps the ratio, and the frames are rendered at the client's size.
    ASSERT_TRUE(katest::waitFor([&] {
        const wxSize client = dlg->GetClientSize();
        // Window sizes are whole pixels, so the ratio is met only roughly. At a width of 320, a
        // height of 182 gives about 1.758 and passes against 1.778, while 183 gives about 1.749
        // and fails.
        return std::abs(static_cast<double>(client.x) / client.y - 16.0 / 9.0) < 0.02;
    })) << dlg->GetClientSize().x
        << "x" << dlg->GetClientSize().y;
    MPVPlayer* mpv = player->getPlayer();
    EXPECT_TRUE(katest::waitFor([&] {
        // Read anew at each poll, since the window may still be resized while the renderer catches
        // up.
        const wxSize client = dlg->GetClientSize();
        return mpv->getRenderSize() == RenderSize{client.x, client.y};
    }));
}

TEST_F(MediaPlayerTest, StateThreeIsShownAsTwoAndTheErrorStateAsItIs) {
    ASSERT_TRUE(load(text));
    postToPlayer(PLAYBACK_STATE_CHANGED, MEDIA_STATE_PLAYING);
    EXPECT_EQ(player->getGuiPlaybackState(), MEDIA_STATE_PLAYING);
    postToPlayer(PLAYBACK_STATE_CHANGED, MEDIA_STATE_STOPPED);
    EXPECT_EQ(player->getGuiPlaybackState(), MEDIA_STATE_NOT_PLAYING);
    // The raw state keeps the difference that the shown state hides, so code that needs to know
    // about a stop has to ask getState().
    EXPECT_EQ(player->getState().playerState, MEDIA_STATE_STOPPED);
    postToPlayer(PLAYBACK_STATE_CHANGED, MEDIA_STATE_ERROR);
    EXPECT_EQ(player->getGuiPlaybackState(), MEDIA_STATE_ERROR);
}

TEST_F(MediaPlayerTest, TheVideoWindowOpensClosesAndIsRebuiltKeepingItsLook) {
    // The window exists before a file has been loaded; it is merely hidden until video is enabled.
    VideoDlg* dlg = player->getVideoDlg();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->getPlayer(), player->getPlayer());
    EXPECT_EQ(player->getPlayer()->getVideoPanel(),
              static_cast<VideoSurface*>(dlg->getVideoPanel()));
    // Sent by hand, so the window can be opened and closed without a video file.
    player->getPlayer()->notifyPlayerEvent(PlayerEvent::VIDEO_ENABLED);
    ASSERT_TRUE(dlg->IsShown());
    // On screen before it goes: hidden before it was mapped, the toolkit may map it after all.
    ASSERT_TRUE(katest::showAndWait(dlg));
    player->getPlayer()->notifyPlayerEvent(PlayerEvent::VIDEO_DISABLED);
    ASSERT_TRUE(katest::waitFor([&] { return !dlg->IsShown(); }));
    // No resolution is known: the ratio stays.
    player->getPlayer()->notifyPlayerEvent(PlayerEvent::VIDEO_RESOLUTION_CHANGED);
    EXPECT_DOUBLE_EQ(dlg->getVideoRatio(), 4.0 / 3.0);
    EXPECT_NE(dlg->GetWindowStyleFlag() & wxSTAY_ON_TOP, 0) << "VIDEO_ON_TOP is on by default";

    // Values that differ from the defaults, so the checks on the rebuilt window can tell a copied
    // look from a fresh one.
    dlg->setVideoRatio(16.0 / 9.0);
    dlg->setTitle("clip");
    player->getPlayer()->notifyPlayerEvent(PlayerEvent::VIDEO_ENABLED);
    ASSERT_TRUE(katest::waitFor([&] { return dlg->IsShown(); }));
    dlg->setPosition(wxPoint(300, 200), false);
    ASSERT_TRUE(katest::waitFor([&] { return dlg->GetPosition() == wxPoint(300, 200); }));
    // Taken after the window has reached its position, as the size the new window must repeat.
    const wxSize client = dlg->GetClientSize();

    // Becomes null when the old window is deleted. The plain pointer is used from here on only to
    // compare addresses.
    wxWeakRef<VideoDlg> old = dlg;
    // The new window lacks the stay-on-top style, and the change replaces the dialog instead of
    // altering it. Pointers from getVideoDlg() are therefore stale after this preference changes.
    mainPrefs->ChangePref(PREFID_VIDEO_ON_TOP, false);
    katest::processEvents();
    VideoDlg* rebuilt = player->getVideoDlg();
    ASSERT_NE(rebuilt, nullptr);
    ASSERT_NE(rebuilt, dlg);
    EXPECT_EQ(rebuilt->GetWindowStyleFlag() & wxSTAY_ON_TOP, 0);
    EXPECT_TRUE(rebuilt->IsShown());
    EXPECT_EQ(rebuilt->GetTitle(), "clip");
    EXPECT_DOUBLE_EQ(rebuilt->getVideoRatio(), 16.0 / 9.0);
    EXPECT_TRUE(katest::waitFor([&] { return rebuilt->GetPosition() == wxPoint(300, 200); }))
        << rebuilt->GetPosition().x << "," << rebuilt->GetPosition().y;
    EXPECT_EQ(rebuilt->GetClientSize(), client);
    EXPECT_EQ(rebuilt->getPlayer(), player->getPlayer());
    // The player must draw into the new panel; still pointing at the old one, it would use a
    // window about to be deleted.
    EXPECT_EQ(player->getPlayer()->getVideoPanel(),
              static_cast<VideoSurface*>(rebuilt->getVideoPanel()));
    EXPECT_TRUE(katest::waitFor([&] { return old.get() == nullptr; }));
}

TEST_F(MediaPlayerTest, AVideoWindowOutlivingItsComponentHoldsNoPlayer) {
    // The weak reference shows whether the window is still there, so the checks below do not touch
    // freed memory.
    wxWeakRef<VideoDlg> dlg = player->getVideoDlg();
    destroyPlayer();
    ASSERT_TRUE(dlg.get() != nullptr); // it goes with the frame
    EXPECT_EQ(dlg->getPlayer(), nullptr);
    dlg->SetSize(wxSize(500, 400)); // a resize passes no render size to a player
    katest::processEvents();
}

TEST_F(MediaPlayerTest, VolumeAndRatePreferencesReachMpv) {
    ASSERT_TRUE(load(text));
    // The volume is passed on as it is, while the rate is a percentage: 150 becomes mpv's speed
    // 1.5.
    mainPrefs->ChangePref(PREFID_PLAYER_VOLUME, 70);
    mainPrefs->ChangePref(PREFID_PLAYER_RATE, 150);
    mpv_handle* client = player->getPlayer()->getMpvClient();
    ASSERT_NE(client, nullptr);
    auto property = [client](const char* name) {
        // Stays -1 if mpv cannot deliver the property, so a failed read never matches an expected
        // value.
        double value = -1;
        mpv_get_property(client, name, MPV_FORMAT_DOUBLE, &value);
        return value;
    };
    EXPECT_TRUE(katest::waitFor([&] { return property("volume") == 70.0; })) << property("volume");
    EXPECT_TRUE(katest::waitFor([&] { return property("speed") == 1.5; })) << property("speed");
    mainPrefs->ChangePref(PREFID_VIDEO_PLAYBACK, false);
    // No wait is needed: the preference reaches the player within ChangePref.
    EXPECT_FALSE(player->getPlayer()->isVideoEnabled());
}

TEST_F(MediaPlayerTest, AProviderGoneBeforeTheLoadLoadsNothing) {
    // A provider the registry does not list (so no deletion notice reaches the player).
    auto fleeting = DocumentRegistry::createText(u"Fleeting", u"content", {0}, project);
    fleeting->setMediaFile(Converter::stdPath2kastr(katest::sine30()));
    player->setData(KaMediaPlayerData(fleeting, 0, false, {}));
    // Drops the test's own reference before an event could run. The player's data refers to its
    // provider weakly, so it does not keep the text alive.
    fleeting.reset();
    // mpv still loads the file, and that is the point to wait for: only then would the component
    // announce it, if the provider were still there.
    ASSERT_TRUE(katest::waitFor([&] { return player->getPlayer()->isMediaLoaded(); }));
    katest::processEvents();
    EXPECT_EQ(log.count(Action::MEDIA_LOADED), 0);
    EXPECT_FALSE(player->getLoadedMedia().has_value());
}

TEST_F(MediaPlayerTest, AnEmptyMediaPathClearsThePlayer) {
    ASSERT_TRUE(load(text));
    auto empty = makeText(u"Empty", fs::path());
    // Only here to record that no box appears: a text without media is an ordinary case and not an
    // error.
    BoxAnswerer answerer;
    log.clear();
    player->setData(KaMediaPlayerData(empty, 0, false, {}));
    katest::processEvents();
    const std::vector<Action> seq = log.sequence();
    ASSERT_GE(seq.size(), 2u);
    // The new provider is accepted first and the old media cleared after it, so a listener at
    // MEDIA_CLEARED already finds the new provider set.
    EXPECT_EQ(seq[0], Action::MEDIA_PROVIDER_SET);
    EXPECT_EQ(seq[1], Action::MEDIA_CLEARED);
    EXPECT_EQ(player->getGuiPlaybackState(), MEDIA_STATE_NONE);
    EXPECT_TRUE(answerer.texts.empty());
    EXPECT_FALSE(player->getLoadedMedia().has_value());
}

TEST_F(MediaPlayerTest, ManyQuickRequestsEndWithTheLastFileLoadedAndNoStaleLoad) {
    // Differs from the other file in path and length, so both can show which one was loaded last.
    auto other = makeText(u"Other", sine10Mp3());
    // At every MEDIA_LOADED the announced file is the one asked for last and the one mpv holds.
    int announced = 0;
    log.onAction = [&](Action a) {
        if (a != Action::MEDIA_LOADED)
            return;
        ++announced;
        // An ASSERT inside the hook leaves only the hook; the failure is recorded, but the loop
        // below goes on.
        ASSERT_TRUE(player->getLoadedMedia().has_value());
        const kastr asked = player->getData().provider.lock()->getMedia().getMediaPath();
        EXPECT_EQ(player->getLoadedMedia()->getMediaPath(), asked);
        // The string belongs to the caller and has to be released with mpv_free.
        char* held = mpv_get_property_string(player->getPlayer()->getMpvClient(), "path");
        ASSERT_NE(held, nullptr);
        EXPECT_EQ(Converter::stdPath2kastr(fs::path(held)), asked) << "a stale load was announced";
        mpv_free(held);
    };
    // Even rounds ask for the 30 s file and odd ones for the 10 s file; the last round, 99, is
    // odd, so the 10 s file must win.
    for (int i = 0; i < 100; ++i) {
        player->setData(KaMediaPlayerData(i % 2 == 0 ? text : other, 0, false, {}));
        // The condition is never true, so this simply runs the event loop for 8 ms, time enough
        // for some loads to overlap with the next request.
        katest::waitFor([] { return false; }, 8ms); // the toolkit runs in between
    }
    ASSERT_TRUE(katest::waitFor([&] { return player->isMediaLoaded(); }));
    katest::waitFor([&] { return player->getPlayer()->getLength() > 0; });
    katest::processEvents();
    EXPECT_EQ(player->getLoadedMedia()->getMediaPath(), other->getMediaFile());
    EXPECT_NEAR(player->getPlayer()->getLength(), 10000, 100);
    // The exact number depends on how many loads finish before being overtaken; at least the last
    // one has to be announced.
    EXPECT_GE(announced, 1);
}

TEST_F(MediaPlayerTest, DestroyedWhileLoadingOrPlayingLeavesNoThread) {
    // Counted while the fixture's first player exists. Both players are gone at the end, so the
    // count must come back to this value or below.
    const int baseline = katest::threadCount();
    // No events run between the request and the deletion, so the player is destroyed with its load
    // still under way.
    player->setData(KaMediaPlayerData(text, 0, true, {}));
    destroyPlayer();
    katest::processEvents();

    player = MediaPlayer::create(frame, "SecondPlayer");
    log.connect(player);
    player->setActive(true);
    ASSERT_TRUE(load(text, 0, {}, true));
    ASSERT_TRUE(katest::waitFor([&] { return player->isPlaying(); }));
    destroyPlayer();
    katest::processEvents();
    EXPECT_TRUE(katest::threadsBackTo(baseline)) << katest::threadCount() << " > " << baseline;
    // The second player was active when it was deleted, so the controller has to have forgotten
    // it.
    EXPECT_EQ(PlayerSyncController::getInstance().getActiveMediaPlayer(), std::nullopt);
}

// ---------------------------------------------------------------------------------------------
// The tracker of the active player

class PlayerSyncTest : public MediaPlayerTest {
public:
    void SetUp() override {
        MediaPlayerTest::SetUp();
        // Not connected to the log, so the recorded notifications come from the first player
        // alone.
        second = MediaPlayer::create(frame, "SecondPlayer");
    }
    // Deleted before the base class destroys the frame, which is its parent as well.
    void TearDown() override {
        delete second;
        MediaPlayerTest::TearDown();
    }
    PlayerSyncController& sync() { return PlayerSyncController::getInstance(); }
    MediaPlayer* second = nullptr;
};

TEST_F(PlayerSyncTest, OnePlayerIsActiveAtATime) {
    // The functions receive the fixture and read its players when called. They must not capture
    // the pointers, because the players are replaced before each case.
    struct Case {
        const char* name;
        std::function<void(PlayerSyncTest&)> act;
        std::function<void(PlayerSyncTest&)> check;
    };
    const std::vector<Case> cases = {
        {"nothing active before an activation", [](PlayerSyncTest&) {},
         [](PlayerSyncTest& t) { EXPECT_EQ(t.sync().getActiveMediaPlayer(), std::nullopt); }},
        {"activating the second deactivates the first",
         [](PlayerSyncTest& t) {
             t.player->setActive(true);
             t.second->setActive(true);
         },
         [](PlayerSyncTest& t) {
             EXPECT_EQ(t.sync().getActiveMediaPlayer(), std::optional(t.second));
             EXPECT_FALSE(t.player->isActive());
             EXPECT_FALSE(t.player->getPlayer()->isActive());
             // The log is not cleared between the cases, so this total of 1 relies on no earlier
             // case deactivating the first player.
             EXPECT_EQ(t.log.count(Action::INACTIVE), 1);
         }},
        {"activating the active one again deactivates nothing",
         [](PlayerSyncTest& t) {
             t.second->setActive(true);
             t.second->setActive(true);
         },
         [](PlayerSyncTest& t) {
             EXPECT_EQ(t.sync().getActiveMediaPlayer(), std::optional(t.second));
             EXPECT_TRUE(t.second->isActive());
         }},
        {"removing a player that is not active keeps the active one",
         [](PlayerSyncTest& t) {
             t.second->setActive(true);
             t.sync().removeMediaPlayer(t.player);
         },
         [](PlayerSyncTest& t) {
             EXPECT_EQ(t.sync().getActiveMediaPlayer(), std::optional(t.second));
         }},
        {"a player registered twice goes with one removal",
         [](PlayerSyncTest& t) {
             // The player is already registered at this point, so this is its second registration;
             // the single removal must leave no entry behind.
             t.sync().addMediaPlayer(t.second);
             t.sync().removeMediaPlayer(t.second);
             t.second->setActive(true);
         },
         [](PlayerSyncTest& t) {
             EXPECT_EQ(t.sync().getActiveMediaPlayer(), std::nullopt);
             EXPECT_EQ(std::count(t.sync().getMediaPlayers().begin(),
                                  t.sync().getMediaPlayers().end(), t.second),
                       0);
             // The removal also disconnects the controller's slot, which is why the activation
             // above no longer reaches it.
             EXPECT_EQ(t.second->slotCount(Action::ACTIVE), 0u);
         }},
        {"deactivating the active player leaves none",
         [](PlayerSyncTest& t) {
             t.player->setActive(true);
             t.player->setActive(false);
         },
         [](PlayerSyncTest& t) { EXPECT_EQ(t.sync().getActiveMediaPlayer(), std::nullopt); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Fresh players for every case.
        destroyPlayer();
        delete second;
        player = MediaPlayer::create(frame, "TestViewPlayer");
        log.connect(player);
        second = MediaPlayer::create(frame, "SecondPlayer");
        // The check follows directly, without processing events, so the controller must do its
        // work within setActive and the add and remove calls.
        c.act(*this);
        c.check(*this);
    }
}

TEST_F(PlayerSyncTest, ADestroyedActivePlayerIsNoLongerReachable) {
    second->setActive(true);
    ASSERT_EQ(sync().getActiveMediaPlayer(), std::optional(second));
    // Compared relative to the current size, because the controller is shared by the whole process
    // and its list also holds the first player.
    const std::size_t listed = sync().getMediaPlayers().size();
    delete second;
    // Lets TearDown delete the pointer again without effect.
    second = nullptr;
    EXPECT_EQ(sync().getActiveMediaPlayer(), std::nullopt);
    EXPECT_EQ(sync().getMediaPlayers().size(), listed - 1);
    player->setActive(true); // would reach the destroyed one under AddressSanitizer
    EXPECT_EQ(sync().getActiveMediaPlayer(), std::optional(player));
}

} // namespace
