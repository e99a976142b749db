/*
 * Drives a player backed by an mpv core and checks the states, events and property values that
 * come out. Most tests follow one path: open a file, run pumpUntil() until a state or error has
 * been logged, let pumpPending() deliver what is left, then compare the log. Player getters give
 * the player's view, while the property helpers ask mpv itself, so a value that was stored but not
 * sent is noticed. The log adds up across loads, which is why tests that open several files empty
 * it in between. The last test checks computed thread counts and needs no player.
 */
#include "media/MPVPlayer.h"

#include "PlayerTestSupport.h"
#include "common/wx_log_capture.h"

#include <mpv/client.h>

#include <cmath>
#include <cstdlib>
#include <fstream>

#include <sys/stat.h>
#include <unistd.h>

namespace fs = std::filesystem;
using namespace katest;

namespace {

// A property of a handle as a double; NAN when mpv has none.
double doubleProperty(mpv_handle* handle, const char* name) {
    double value = NAN;
    if (mpv_get_property(handle, name, MPV_FORMAT_DOUBLE, &value) < 0)
        return NAN;
    return value;
}

bool flagProperty(mpv_handle* handle, const char* name) {
    // mpv writes a flag as an int, so a bool must not be passed here. A failed read also gives
    // false, so false can mean either "no" or "not available".
    int value = 0;
    return mpv_get_property(handle, name, MPV_FORMAT_FLAG, &value) >= 0 && value != 0;
}

// Waits until the property reads `expected` (within a hundredth).
::testing::AssertionResult propertyBecomes(mpv_handle* handle, const char* name, double expected) {
    // Kept outside the lambda so that the failure message can show the value read last.
    double last = NAN;
    if (pumpUntil([&] {
            last = doubleProperty(handle, name);
            // While mpv has no value, `last` is NAN and this comparison is false, so the wait goes
            // on instead of failing at once.
            return std::fabs(last - expected) < 0.01;
        }))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << name << " is " << last << ", expected " << expected;
}

class MPVPlayerTest : public PlayerFixture {};

} // namespace

TEST_F(MPVPlayerTest, PlaysASineToItsEndWithoutAnEndOfFileState) {
    openLoaded(media().sineWav());
    ASSERT_TRUE(pumpUntil([&] { return log.states().size() >= 2; }));
    EXPECT_EQ(log.states(), (std::vector<int>{MEDIA_STATE_LOADED, MEDIA_STATE_NOT_PLAYING}));
    EXPECT_NEAR(player->getLength(), 3000, 50);
    EXPECT_TRUE(player->isMediaLoaded());

    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->getMediaState() == MEDIA_STATE_PLAYING; }));
    ASSERT_TRUE(pumpUntil([&] { return log.count(PLAYBACK_END_REACHED) > 0; }, 10000));
    // The result is not asserted here because the state is compared below, where a mismatch prints
    // both values.
    pumpUntil([&] { return player->getMediaState() == MEDIA_STATE_NOT_PLAYING; });
    pumpPending();

    // An exact count, taken after the pending events are delivered, so a second end event would
    // fail the test.
    EXPECT_EQ(log.count(PLAYBACK_END_REACHED), 1);
    EXPECT_EQ(player->getMediaState(), MEDIA_STATE_NOT_PLAYING);
    // The end is announced by the PLAYBACK_END_REACHED event alone; the state goes back to not
    // playing and never passes through an end state.
    EXPECT_FALSE(log.hasState(MEDIA_STATE_END_REACHED));
    EXPECT_TRUE(log.errors().empty());
    // Positions advance while playing.
    int rising = 0;
    // Counts steps upward, not samples: positions 0, 100, 100, 250 would give 2. With fewer than
    // two samples the loop does not run and the check below fails.
    for (std::size_t i = 1; i < positions.size(); ++i)
        if (positions[i] > positions[i - 1])
            ++rising;
    EXPECT_GE(rising, 3);
    // The position stays near the end of the roughly 3000 long sine after playback; a jump back to
    // 0 would fail here.
    EXPECT_GE(player->getPosition(), 2900);
}

TEST_F(MPVPlayerTest, SecondOpenClearsFirstAndClearUnloadsTheFile) {
    openLoaded(media().sineWav());
    // Drops the states of the first load, so the first entry checked below belongs to the second
    // open().
    log.entries.clear();
    ASSERT_TRUE(player->open(media().sineMp3(), true));
    ASSERT_TRUE(pumpUntil([&] { return log.hasState(MEDIA_STATE_LOADED); }));
    const std::vector<int> states = log.states();
    ASSERT_GE(states.size(), 2u);
    // The second open() clears the first file before loading, which shows as a NONE state ahead of
    // LOADED.
    EXPECT_EQ(states[0], MEDIA_STATE_NONE);
    EXPECT_EQ(states[1], MEDIA_STATE_LOADED);
    EXPECT_FALSE(log.hasState(MEDIA_STATE_END_REACHED));
    EXPECT_TRUE(log.errors().empty());

    // Fetched before clear() because the client handle is null afterwards, while this one can
    // still be asked whether the core is idle.
    mpv_handle* core = player->getMpvInstance();
    EXPECT_FALSE(flagProperty(core, "idle-active"));
    player->clear();
    EXPECT_EQ(player->getMpvClient(), nullptr);
    EXPECT_EQ(player->getMediaState(), MEDIA_STATE_NONE);
    EXPECT_EQ(player->getLength(), 0);
    // The player's own values are reset as soon as clear() returns, but the core unloads in its
    // own time, so this has to be a wait.
    EXPECT_TRUE(pumpUntil([&] { return flagProperty(core, "idle-active"); }))
        << "the core still holds the file";
    pumpPending();
    EXPECT_EQ(log.states().back(), MEDIA_STATE_NONE);
}

TEST_F(MPVPlayerTest, ControlValuesReachMpvClampedAndInSeconds) {
    // Stored before a load, sent with it.
    player->setVolume(70);
    player->setPosition(1000);
    EXPECT_EQ(player->getMpvClient(), nullptr);
    openLoaded(media().sineWav());
    mpv_handle* client = player->getMpvClient();
    ASSERT_NE(client, nullptr);
    EXPECT_TRUE(propertyBecomes(client, "volume", 70));
    // The position of 1000 set before the load would read 1.0 here; the file starts at 0 instead,
    // unlike the volume, which is carried over.
    EXPECT_TRUE(propertyBecomes(client, "time-pos", 0));

    struct Case {
        const char* what;
        std::function<void()> action;
        const char* property;
        double expected;
    };
    // Volume is limited to 0 to 150. Speed is a percentage limited to factors 0.1 to 4.0: 5 would
    // be 0.05 and becomes 0.1, 1000 would be 10 and becomes 4.0. Positions are milliseconds, so
    // 1500 becomes 1.5 seconds, and negative ones become 0. The order matters, because the checks
    // after the loop read what the last volume and speed cases leave behind.
    const Case cases[] = {
        {"volume 200", [&] { player->setVolume(200); }, "volume", 150},
        {"volume -5", [&] { player->setVolume(-5); }, "volume", 0},
        {"speed 5", [&] { player->setSpeed(5); }, "speed", 0.1},
        {"speed 1000", [&] { player->setSpeed(1000); }, "speed", 4.0},
        {"speed 0", [&] { player->setSpeed(0); }, "speed", 0.1},
        {"speed -3", [&] { player->setSpeed(-3); }, "speed", 0.1},
        {"speed 100", [&] { player->setSpeed(100); }, "speed", 1.0},
        {"position 1500", [&] { player->setPosition(1500); }, "time-pos", 1.5},
        {"position -500", [&] { player->setPosition(-500); }, "time-pos", 0},
        {"position 2250", [&] { player->setPosition(2250); }, "time-pos", 2.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        c.action();
        EXPECT_TRUE(propertyBecomes(client, c.property, c.expected));
    }
    // The getter returns the limited value, 0, and not the -5 that was passed in.
    EXPECT_EQ(player->getVolume(), 0);
    EXPECT_EQ(player->getSpeed(), 100);

    // Stop: paused at 0 after playing.
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return player->getMediaState() == MEDIA_STATE_PLAYING; }));
    player->stop();
    EXPECT_TRUE(pumpUntil([&] { return flagProperty(client, "pause"); }));
    // The null output reports the position minus its buffer (0.2 s) right after a seek.
    EXPECT_TRUE(pumpUntil([&] { return std::fabs(doubleProperty(client, "time-pos")) < 0.25; }))
        << doubleProperty(client, "time-pos");
    EXPECT_TRUE(pumpUntil([&] { return player->getMediaState() == MEDIA_STATE_NOT_PLAYING; }));

    // Beyond the end while playing: the end is reached, no error.
    player->play();
    player->setPosition(60000);
    EXPECT_TRUE(pumpUntil([&] { return log.count(PLAYBACK_END_REACHED) == 1; }));
    pumpPending();
    EXPECT_TRUE(log.errors().empty());
    EXPECT_FALSE(log.hasState(MEDIA_STATE_ERROR));
}

TEST_F(MPVPlayerTest, EmptyPathIsRefusedWithoutEvents) {
    WxLogCapture logs;
    // Unlike the other refused paths, an empty one gives no error state and no error event, just
    // the return value and a warning.
    EXPECT_FALSE(player->open(fs::path(), true));
    EXPECT_FALSE(player->open(fs::path(), false));
    pumpPending();
    EXPECT_TRUE(log.entries.empty());
    EXPECT_TRUE(logs.contains("Path is empty", wxLOG_Warning));
}

TEST_F(MPVPlayerTest, PathsThatAreNoLocalRegularFileNeverReachMpv) {
    LoopbackListener listener;
    TempDir dir;
    const fs::path fifo = dir / "pipe.mp3";
    // Reading from a FIFO without a writer can block forever, so it has to be refused by its file
    // type.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    // The bytes ff and fe never occur in valid UTF-8. The content is a copy of the playable sine,
    // so the name is the sole reason for refusal.
    const fs::path notUtf8 = dir / std::string("bad-\xff\xfe-name.wav");
    fs::copy_file(media().sineWav(), notUtf8);

    struct Case {
        const char* what;
        fs::path path;
        const char* logged;
        int code;
    };
    const Case cases[] = {
        {"missing", dir / "missing.wav", "File does not exist", 2},
        {"folder", dir.path(), "Path is not a regular file", 2},
        {"fifo", fifo, "Path is not a regular file", 2},
        {"character device", "/dev/null", "Path is not a regular file", 2},
        {"url", listener.url("a.mp3"), "File does not exist", 2},
        {"not UTF-8", notUtf8, "Path is not valid UTF-8", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WxLogCapture logs;
        log.entries.clear();
        // Both ways of opening must refuse alike. The log is emptied after each pass, so one error
        // state and one code are expected per call, not per case.
        for (bool async : {true, false}) {
            EXPECT_FALSE(player->open(c.path, async));
            pumpPending();
            EXPECT_EQ(log.states(), std::vector<int>{MEDIA_STATE_ERROR});
            EXPECT_EQ(log.errors(), std::vector<int>{c.code});
            EXPECT_EQ(player->getMpvClient(), nullptr);
            EXPECT_TRUE(player->isMediaNotFound());
            log.entries.clear();
        }
        EXPECT_TRUE(logs.contains(c.logged, wxLOG_Warning));
    }
    // The URL case was looked up as a file name, so nothing may have connected to the listener.
    EXPECT_EQ(listener.connections(), 0);
}

TEST_F(MPVPlayerTest, FilesMpvCannotPlayGiveCodeOneOnce) {
    struct Case {
        const char* what;
        fs::path path;
    };
    const Case cases[] = {
        {"empty file", media().emptyMp3()},
        {"text named .mp3", media().textNamedMp3()},
        {"video without audio", media().videoWithoutAudio()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.entries.clear();
        // These are regular files, so open() accepts them and the failure arrives later as code 1,
        // where refused paths give code 2.
        ASSERT_TRUE(player->open(c.path, true));
        ASSERT_TRUE(pumpUntil([&] { return !log.errors().empty(); }));
        // The load is over once the core is idle again; nothing may follow.
        ASSERT_TRUE(
            pumpUntil([&] { return flagProperty(player->getMpvInstance(), "idle-active"); }));
        // The condition is never true, so this runs events for the whole time limit and gives a
        // late duplicate error the chance to show up.
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(log.errors(), std::vector<int>{1});
        EXPECT_EQ(player->getMediaState(), MEDIA_STATE_ERROR);
        EXPECT_TRUE(log.hasState(MEDIA_STATE_ERROR));
        EXPECT_FALSE(log.hasState(MEDIA_STATE_LOADED));
        EXPECT_FALSE(log.hasState(MEDIA_STATE_END_REACHED));
        player->clear();
    }
}

TEST_F(MPVPlayerTest, TruncatedMp3PlaysToItsEnd) {
    openLoaded(media().truncatedMp3());
    player->play();
    ASSERT_TRUE(pumpUntil([&] { return log.count(PLAYBACK_END_REACHED) == 1; }));
    EXPECT_TRUE(log.errors().empty());
    EXPECT_FALSE(log.hasState(MEDIA_STATE_ERROR));
}

TEST_F(MPVPlayerTest, OpenSyncOfATextFileFailsWithTheErrorNotTheTimeOut) {
    // A first load brings mpv's libraries in, so a busy machine does not eat the two seconds.
    ASSERT_TRUE(player->open(media().sineWav(), false));
    EXPECT_TRUE(player->isMediaLoaded());
    pumpPending();
    log.entries.clear();
    // The file is accepted at first, so false has to come from the load error that arrives during
    // the synchronous wait.
    EXPECT_FALSE(player->openSync(media().textNamedMp3().c_str()));
    // A time-out would have cleared the player (state 0).
    EXPECT_EQ(player->getMediaState(), MEDIA_STATE_ERROR);
    pumpPending();
    EXPECT_EQ(log.errors(), std::vector<int>{1});
}

TEST_F(MPVPlayerTest, PlaylistsAndReferencesOpenNothingElse) {
    LoopbackListener listener;
    TempDir dir;
    const std::string url = listener.url("a.mp3");
    struct Case {
        const char* what;
        std::string name;
        std::string content;
    };
    // Each file names the listener's URL as its entry, so following the reference would show up as
    // a connection in the check after the loop.
    const Case cases[] = {
        {"m3u playlist", "list.m3u", "#EXTM3U\n#EXTINF:3,a\n" + url + "\n"},
        {"hls playlist", "stream.m3u8",
         "#EXTM3U\n#EXT-X-VERSION:3\n#EXT-X-TARGETDURATION:3\n#EXT-X-MEDIA-SEQUENCE:0\n"
         "#EXTINF:3.0,\n" +
             url + "\n#EXT-X-ENDLIST\n"},
        {"edl file", "cut.edl", "# mpv EDL v0\n" + url + ",0,3\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        log.entries.clear();
        const fs::path file = dir / c.name;
        writeFile(file, c.content);
        ASSERT_TRUE(player->open(file, true));
        ASSERT_TRUE(pumpUntil([&] { return !log.errors().empty(); }));
        ASSERT_TRUE(
            pumpUntil([&] { return flagProperty(player->getMpvInstance(), "idle-active"); }));
        pumpUntil([] { return false; }, 100);
        EXPECT_EQ(log.errors(), std::vector<int>{1});
        EXPECT_EQ(player->getMediaState(), MEDIA_STATE_ERROR);
        player->clear();
    }
    EXPECT_EQ(listener.connections(), 0);
}

TEST_F(MPVPlayerTest, RelativeNameThatLooksLikeAUrlPlaysTheLocalFile) {
    LoopbackListener listener;
    TempDir dir;
    const std::string name = listener.url("a.wav"); // http://127.0.0.1:<port>/a.wav
    fs::create_directories((dir.path() / name).parent_path());
    fs::copy_file(media().sineWav(), dir.path() / name);
    const fs::path before = fs::current_path();
    fs::current_path(dir.path());
    ASSERT_TRUE(player->open(fs::path(name), true));
    // The working directory belongs to the whole process, so it is put back right after open().
    // The load may still be running then, so the relative name has to be resolved during that
    // call.
    fs::current_path(before);
    ASSERT_TRUE(pumpUntil([&] { return log.hasState(MEDIA_STATE_LOADED); }));
    EXPECT_TRUE(log.errors().empty());
    EXPECT_EQ(listener.connections(), 0);
}

TEST(MPVPlayerConfigTest, UserConfigurationAndScriptsAreNotRead) {
    const char* configHome = std::getenv("XDG_CONFIG_HOME");
    ASSERT_NE(configHome, nullptr);
    TempDir markers;
    const fs::path marker = markers / "script-ran";
    // Both places get the same files, and they must be written before the player is created, or a
    // core that does read them could miss them.
    for (const fs::path& folder : {fs::path(configHome) / "mpv", processHome() / ".mpv"}) {
        writeFile(folder / "mpv.conf", "volume=13\nspeed=2.5\n");
        // The script's one effect is to create the marker file, so the marker's existence tells
        // whether it ran.
        writeFile(folder / "scripts" / "mark.lua",
                  "local f = io.open('" + marker.string() + "', 'w')\nf:write('x')\nf:close()\n");
    }
    MPVPlayer::setHeadlessOutput(true);
    auto player = MPVPlayer::createMPVPlayer(nullptr, "ConfigPlayer");
    EventLog log;
    player->getEvtHandler()->Bind(PLAYBACK_STATE_CHANGED, [&](wxThreadEvent& e) {
        log.entries.push_back({e.GetEventType(), e.GetInt()});
    });
    ASSERT_TRUE(player->open(media().sineWav(), true));
    ASSERT_TRUE(pumpUntil([&] { return log.hasState(MEDIA_STATE_LOADED); }));
    // The expected 100 and 1 differ from the 13 and 2.5 in the written configuration, so reading
    // either folder would show here.
    EXPECT_DOUBLE_EQ(doubleProperty(player->getMpvClient(), "volume"), 100);
    EXPECT_DOUBLE_EQ(doubleProperty(player->getMpvClient(), "speed"), 1);
    // The handler holds a reference to `log`, which is declared after the player and would be
    // destroyed first, so the player is released by hand.
    player.reset();
    pumpPending();
    EXPECT_FALSE(fs::exists(marker));
    // Removed so that players created later in this process do not find these files.
    fs::remove_all(fs::path(configHome) / "mpv");
    fs::remove_all(processHome() / ".mpv");
}

TEST(MPVPlayerThreadsTest, ConfigurationFollowsTheCoreCount) {
    struct Case {
        unsigned cores;
        unsigned maxThreads;
        int decoder;
        int render;
    };
    // The totals fit two thirds of the cores, rounded down: 12 gives 8 and 16 gives 10. From 8
    // cores on, decoder and render threads add up to the total, as in 2 + 6 = 8. With 1 or 2 cores
    // both stay at least 1, even where the total is 0.
    const Case cases[] = {{1, 0, 1, 1}, {2, 1, 1, 1}, {8, 5, 1, 4}, {12, 8, 2, 6}, {16, 10, 3, 7}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.cores);
        const MpvThreadConfiguration config = MpvThreadConfiguration::forCores(c.cores);
        EXPECT_EQ(config.maxThreads, c.maxThreads);
        EXPECT_EQ(config.decoderThreads, c.decoder);
        EXPECT_EQ(config.maxRenderThreads, c.render);
    }
}
