#include "controllers/HotkeyPlayerController.h"

#include "gui/GlobalEventManager.h"
#include "input/HotkeyManager.h"
#include "mediagui/PlayerSyncController.h"
#include "utils/Markers.h"

#include "inputgui/WindowHotkeyTarget.h"
#include "uitexts/UiTexts.h"

#include "ControllersFixture.h"
#include "common/message_box.h"
#include "platform/x11_test_client.h"

#include <wx/event.h>
#include <wx/process.h>
#include <wx/utils.h>

#include <cstdlib>
#include <memory>
#include <optional>

using katest::processEvents;
using katest::waitFor;

namespace {

class HotkeyPlayerTest : public katest::ControllersFixture {
public:
    void SetUp() override {
        ControllersFixture::SetUp();
        HotkeyManager::getInstance()->init(wxString::FromUTF8(config.path().string()) + "/");
        controller = std::make_unique<HotkeyPlayerController>(nullptr);
    }
    void TearDown() override {
        controller.reset();
        ControllersFixture::TearDown();
    }
    /// A key press as the application's event filter hands it to the catchers; true when it
    /// went on to the focused window.
    static bool pressKey(int keyCode, unsigned long rawKey = 0) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = keyCode;
        event.m_rawCode = static_cast<wxUint32>(rawKey);
        return GlobalEventManager::handleEvent(event);
    }
    std::unique_ptr<HotkeyPlayerController> controller;
};

TEST_F(HotkeyPlayerTest, F4TogglesTheActivePlayerAndIsConsumed) {
    ASSERT_TRUE(playFrom(6000));
    EXPECT_FALSE(pressKey(WXK_F4));
    ASSERT_TRUE(paused());
    const long pausedAt = player->getMediaPosMillis();
    EXPECT_FALSE(pressKey(WXK_F4));
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));
    // Play after pause jumps back by the seek interval (1000 ms).
    EXPECT_LT(player->getMediaPosMillis(), pausedAt - 500);
}

TEST_F(HotkeyPlayerTest, WithoutAnActivePlayerTheKeyReachesTheFocusedWindow) {
    ASSERT_FALSE(PlayerSyncController::getInstance().getActiveMediaPlayer());
    EXPECT_TRUE(pressKey(WXK_F4));
    EXPECT_FALSE(HotkeyPlayerController::applyAction(HotkeyPlayerAction::PLAY));
    // Keys that are no playback hotkey go on as well.
    ASSERT_TRUE(playFrom(3000));
    EXPECT_TRUE(pressKey('Q'));
}

TEST_F(HotkeyPlayerTest, MediaKeysMapToPlayerActions) {
    struct Case {
        unsigned long keySymbol;
        std::optional<HotkeyPlayerAction> action;
    } cases[] = {
        {0x1008FF14, HotkeyPlayerAction::PLAY_PAUSE},   // XF86AudioPlay
        {0x1008FF31, HotkeyPlayerAction::PLAY_PAUSE},   // XF86AudioPause
        {0x1008FF17, HotkeyPlayerAction::FORWARD_STEP}, // XF86AudioNext
        {0x1008FF16, HotkeyPlayerAction::REWIND_STEP},  // XF86AudioPrev
        {0x1008FF15, HotkeyPlayerAction::STOP},         // XF86AudioStop
        {0x1008FF97, HotkeyPlayerAction::FORWARD},      // XF86AudioForward
        {0x1008FF3E, HotkeyPlayerAction::REWIND},       // XF86AudioRewind
        {0x0071, std::nullopt},                         // q
    };
    for (const Case& c : cases)
        EXPECT_EQ(HotkeyPlayerController::mediaKeyAction(c.keySymbol), c.action) << c.keySymbol;
}

TEST_F(HotkeyPlayerTest, TheNextTrackKeyJumpsForwardByTheSeekIntervalAfterTheEvent) {
    player->setActive(true);
    player->setData(KaMediaPlayerData(text, 5000, false, PlaybackRange()));
    ASSERT_TRUE(waitFor([&] {
        return player->isMediaLoaded() && std::labs(player->getMediaPosMillis() - 5000) < 50;
    }));
    EXPECT_FALSE(pressKey(0, 0x1008FF17));
    EXPECT_TRUE(waitFor([&] { return std::labs(player->getMediaPosMillis() - 6000) < 50; }));
}

} // namespace

namespace {

TEST_F(HotkeyPlayerTest, TheCaretsTimeIsInterpolatedByWordsBetweenItsTimestamps) {
    // "one two |10s| a b c d |20s| |30s| tail words"
    kastr content = u"one two ";
    Text::TimestampList stamps;
    const auto stamp = [&](long millis) {
        stamps.emplace_back(int(content.size()), Timestamp(millis));
        content += TS_CHAR;
    };
    stamp(10000);
    const int a = int(content.size());
    content += u"a b c d ";
    stamp(20000);
    const int gap = int(content.size());
    content += u" ";
    stamp(30000);
    const int tail = int(content.size());
    content += u"tail words";
    text->setContent(content, {0});
    text->getTimestampsRef() = stamps;

    struct Case {
        const char* name;
        int caret;
        long expected;
    };
    const Case cases[] = {
        {"halfway between 10 s and 20 s", a + 4, 15000},
        {"at the segment's first word", a, 10000},
        {"before the first timestamp, from 0", 4, 5000},
        {"at the text's start", 0, 0},
        {"after the last timestamp", tail + 5, 0},
        {"between two timestamps without words", gap, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(HotkeyPlayerController::caretMediaTime(*text, c.caret), c.expected);
    }
}

} // namespace

namespace {

/// The controller of the fixture's frame with its system-wide hotkeys, as the main window makes
/// it; the keyboard is pressed by xdotool while another X client has the focus.
class SystemWideHotkeyTest : public HotkeyPlayerTest {
public:
    void SetUp() override {
        HotkeyPlayerTest::SetUp();
        controller.reset();
        if (std::getenv("WAYLAND_DISPLAY") || !WindowHotkeyTarget::isAvailable())
            GTEST_SKIP() << "system-wide hotkeys need an X11 display (not Wayland)";
        ASSERT_TRUE(other.ok());
    }
    void TearDown() override {
        frameController.reset();
        HotkeyPlayerTest::TearDown();
    }
    void makeController() { frameController = std::make_unique<HotkeyPlayerController>(frame); }
    /// Presses and releases the key on the X server's keyboard, as the user would, and returns
    /// once xdotool has ended with success: the next press never overtakes this one's release,
    /// which would find the key still down. The end is awaited in the event loop, which reaps
    /// the process; the program reads its grab connection in the same loop.
    static bool xdotoolKey(const char* key) {
        struct Ended : wxProcess {
            std::shared_ptr<std::optional<int>> status = std::make_shared<std::optional<int>>();
            void OnTerminate(int, int code) override {
                *status = code;
                delete this;
            }
        };
        auto* process = new Ended;
        const auto status = process->status;
        if (wxExecute(wxString::Format("xdotool key %s", key), wxEXEC_ASYNC, process) <= 0) {
            delete process;
            return false;
        }
        if (!waitFor([&status] { return status->has_value(); })) {
            // Deletes itself once the process ends.
            process->Detach();
            return false;
        }
        return **status == 0;
    }
    /// Whether playback has come to the state.
    bool playingBecomes(bool playing) {
        return waitFor([&] { return player->isPlaying() == playing; });
    }
    katest::OtherXClient other;
    std::unique_ptr<HotkeyPlayerController> frameController;
};

TEST_F(SystemWideHotkeyTest, PlayPauseReachesTheProgramWhileAnotherClientHasTheFocus) {
    mainPrefs->ChangePref(PREFID_MEDIA_GLOBAL_HOTKEYS, true);
    makeController();
    ASSERT_TRUE(frameController->areGlobalHotkeysDefined());
    ASSERT_TRUE(playFrom(6000));
    other.focus();
    ASSERT_TRUE(waitFor([&] { return other.hasFocus(); }));

    ASSERT_TRUE(xdotoolKey("F4"));
    ASSERT_TRUE(playingBecomes(false));
    EXPECT_EQ(other.keyPressesReceived(), 0) << "the grabbed key went to the focused client";
    ASSERT_TRUE(xdotoolKey("F4"));
    EXPECT_TRUE(playingBecomes(true));

    // Switched off, the key goes to the focused client and playback goes on; on again, the
    // hotkeys are registered anew and act again.
    mainPrefs->ChangePref(PREFID_MEDIA_GLOBAL_HOTKEYS, false);
    EXPECT_FALSE(frameController->areGlobalHotkeysDefined());
    ASSERT_TRUE(xdotoolKey("F4"));
    int received = 0;
    EXPECT_TRUE(waitFor([&] { return (received += other.keyPressesReceived()) > 0; }));
    EXPECT_TRUE(player->isPlaying());

    mainPrefs->ChangePref(PREFID_MEDIA_GLOBAL_HOTKEYS, true);
    EXPECT_TRUE(frameController->areGlobalHotkeysDefined());
    ASSERT_TRUE(xdotoolKey("F4"));
    EXPECT_TRUE(playingBecomes(false));
}

TEST_F(SystemWideHotkeyTest, ACombinationHeldByAnotherClientGivesTheMessageOncePerAttempt) {
    // Two of the six combinations are taken: still one message for the attempt.
    ASSERT_TRUE(other.grab("F4", 0));
    ASSERT_TRUE(other.grab("F9", 0));
    katest::MessageBoxAnswerer answerer;
    mainPrefs->ChangePref(PREFID_MEDIA_GLOBAL_HOTKEYS, true);
    makeController();
    // Attempted, and marked so: the message does not come back until the next attempt.
    EXPECT_TRUE(frameController->areGlobalHotkeysDefined());
    const wxString message = uiText("GLOBAL_HOTKEY_PLAYER_REGISTRATION_FAILED");
    ASSERT_FALSE(message.empty());
    ASSERT_TRUE(waitFor([&] { return answerer.texts.size() == 1; }));
    ASSERT_FALSE(answerer.texts[0].empty());
    EXPECT_TRUE(message.StartsWith(answerer.texts[0])) << answerer.texts[0];

    frameController->defineGlobalHotkeys(); // defined already: no new attempt
    processEvents();
    EXPECT_EQ(answerer.texts.size(), 1u);

    mainPrefs->ChangePref(PREFID_MEDIA_GLOBAL_HOTKEYS, false);
    mainPrefs->ChangePref(PREFID_MEDIA_GLOBAL_HOTKEYS, true);
    ASSERT_TRUE(waitFor([&] { return answerer.texts.size() == 2; }));
    processEvents();
    EXPECT_EQ(answerer.texts.size(), 2u);
}

} // namespace
