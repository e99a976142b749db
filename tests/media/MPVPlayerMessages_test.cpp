// The rules for mpv's error messages, fed directly without a load.
#include "media/MPVPlayer.h"

#include "PlayerTestSupport.h"
#include "common/wx_log_capture.h"

#include <mpv/client.h>

using namespace katest;

namespace {

// Feeds hand-made mpv log messages straight into the player's handleError and checks the
// reactions: recorded states and errors, the stored last error and the wx log. The player and the
// log come from PlayerFixture, and what a message changes in the player stays until clear() or
// until a new player replaces it.
class MessageRulesTest : public PlayerFixture {
protected:
    // The event points at a local message, so both must live through the call. Pumping before the
    // return puts queued reactions into the log for the caller to check. Any level but
    // MPV_LOG_LEVEL_ERROR gets the text "fatal", so the row with 30 is sent as "fatal" with
    // log_level 30.
    void feed(const char* prefix, const char* text, int level = MPV_LOG_LEVEL_ERROR) {
        mpv_event_log_message message{};
        message.prefix = prefix;
        message.level = level == MPV_LOG_LEVEL_ERROR ? "error" : "fatal";
        message.text = text;
        message.log_level = static_cast<mpv_log_level>(level);
        mpv_event event{};
        event.event_id = MPV_EVENT_LOG_MESSAGE;
        event.data = &message;
        player->handleError(&event);
        pumpPending();
    }
};

} // namespace

TEST_F(MessageRulesTest, EachRuleHasItsReaction) {
    struct Case {
        const char* what;
        const char* prefix;
        const char* text;
        int level;
        // An empty list means that nothing may be reported. State 6 is what the next test calls
        // MEDIA_STATE_ERROR, for the same "No such file" message.
        std::vector<int> states;
        std::vector<int> errors;
        bool lastError;
        bool audioLost;
    };
    const int E = MPV_LOG_LEVEL_ERROR;
    // The text alone does not decide. "Failed to recognize file format." leaves no trace at fatal
    // level but gives state 6 and error 1 at error level; "Permission denied" gives error 3 under
    // "file" but only a last error under "ffmpeg".
    const Case cases[] = {
        {"no playback devices",
         "ao",
         "There are no playback devices available\n",
         30,
         {},
         {},
         true,
         true},
        {"device invalidated",
         "ao/wasapi",
         "Error feeding audio: AUDCLNT_E_DEVICE_INVALIDATED",
         E,
         {},
         {},
         true,
         true},
        {"fatal level",
         "cplayer",
         "Failed to recognize file format.\n",
         MPV_LOG_LEVEL_FATAL,
         {},
         {},
         false,
         false},
        {"too many events", "main", "Too many events queued.\n", E, {}, {}, false, false},
        {"stream failed to open", "stream", "Failed to open x.\n", E, {6}, {2}, true, false},
        {"no such file",
         "file",
         "Cannot open file 'x': No such file or directory\n",
         E,
         {6},
         {2},
         true,
         false},
        {"cannot open file", "file", "Cannot open file 'x'\n", E, {6}, {2}, true, false},
        {"permission denied under file",
         "file",
         "Cannot open file 'x': Permission denied\n",
         E,
         {6},
         {3},
         true,
         false},
        {"permission denied elsewhere", "ffmpeg", "Permission denied\n", E, {}, {}, true, false},
        {"unknown format",
         "cplayer",
         "Failed to recognize file format.\n",
         E,
         {6},
         {1},
         true,
         false},
        {"other error", "demux", "Something else went wrong.\n", E, {}, {}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The row before may have left the player in the error state, where further errors are
        // ignored. Whatever the clear itself reports is pumped out and dropped before the message
        // is fed.
        player->clear();
        pumpPending();
        log.entries.clear();
        WxLogCapture logs;
        feed(c.prefix, c.text, c.level);
        EXPECT_EQ(log.states(), c.states);
        EXPECT_EQ(log.errors(), c.errors);
        EXPECT_EQ(player->getLastError().has_value(), c.lastError);
        EXPECT_EQ(player->isAudioOutputAvailable(), !c.audioLost);
        if (c.lastError) {
            EXPECT_NE(player->getLastError()->find(c.prefix), std::string::npos);
            // rfind from position 0 can only match at the start, so this is a prefix check.
            EXPECT_EQ(player->getLastError()->rfind("MPV EVENT {lastPath: n/a, level: ", 0), 0u);
        }
        if (std::string(c.prefix) == "main") { // logged verbatim, nothing kept
            EXPECT_TRUE(logs.contains("Too many events queued", wxLOG_Message));
        }
        // The audio output stays lost until a device list brings it back; tests start afresh.
        if (c.audioLost) {
            // The reset destroys the old player before the new one is made. Recording was tied to
            // the old player and has to be set up again.
            player.reset();
            player = MPVPlayer::createMPVPlayer(nullptr, "TestPlayer");
            record(*player);
        }
    }
}

TEST_F(MessageRulesTest, InErrorStateFurtherErrorsAreIgnoredAndNotFoundIsPostedOnce) {
    feed("file", "Cannot open file 'x': No such file or directory\n");
    feed("file", "Cannot open file 'x': No such file or directory\n");
    feed("cplayer", "Failed to recognize file format.\n");
    EXPECT_EQ(log.states(), std::vector<int>{MEDIA_STATE_ERROR});
    EXPECT_EQ(log.errors(), std::vector<int>{2});
    // The count stays at 1 after three messages: those ignored in the error state are not counted
    // either.
    EXPECT_EQ(player->getErrorCount(), 1);
    EXPECT_TRUE(player->isMediaNotFound());
}

TEST_F(MessageRulesTest, NineMessagesAreLoggedTheTenthOnlyKept) {
    WxLogCapture logs;
    for (int i = 1; i <= 10; ++i) {
        const std::string text = "error number " + std::to_string(i) + "\n";
        // A "demux" error does not lead to the error state, so all ten messages are counted.
        feed("demux", text.c_str());
    }
    EXPECT_EQ(logs.count("MPV EVENT {", wxLOG_Message), 9);
    EXPECT_FALSE(logs.contains("error number 10"));
    ASSERT_TRUE(player->getLastError().has_value());
    EXPECT_NE(player->getLastError()->find("error number 10"), std::string::npos);
    EXPECT_EQ(player->getErrorCount(), 10);
    // A clear starts the count again.
    player->clear();
    feed("demux", "error after clear\n");
    EXPECT_TRUE(logs.contains("error after clear", wxLOG_Message));
    EXPECT_EQ(player->getErrorCount(), 1);
}
