#include "controllers/HotkeyPlayerController.h"

#include "gui/GlobalEventManager.h"
#include "input/HotkeyManager.h"
#include "mediagui/PlayerSyncController.h"
#include "utils/Markers.h"

#include "ControllersFixture.h"

#include <wx/event.h>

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
