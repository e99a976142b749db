/*
 * Drives a media player through simulated pedal reports and checks what playback does in response.
 * The fixture tests connect a fake pedal, hand its address to the singleton controller and bring
 * the player to a known position; then they press, release and poll, and wait for the effect,
 * which does not come at once. The last test needs no player and checks how button bits map to
 * stored preferences. Controller and preference store are shared by the whole process, so tests
 * put back what they change there.
 */
#include "controllers/FootSwitchPlayerController.h"

#include "mediagui/PlayerSyncController.h"
#include "utils/HotkeyIds.h"

#include "ControllersFixture.h"
#include "FakePedal.h"

using katest::FakePedal;
using katest::processEvents;
using katest::waitFor;

namespace {

class FootSwitchPlayerTest : public katest::ControllersFixture {
public:
    void SetUp() override {
        ControllersFixture::SetUp();
        fake.poll(); // finds the pedal
        ASSERT_NE(fake.pedal.getHandle(), nullptr);
        FootSwitchPlayerController::getInstance().setFootSwitch(&fake.pedal);
    }
    // The controller holds only the pedal's address, so it lets go here, while the member it
    // points to still exists.
    void TearDown() override {
        FootSwitchPlayerController::getInstance().setFootSwitch(nullptr);
        ControllersFixture::TearDown();
    }
    // Loading finishes later, so the wait needs both a loaded medium and a position less than 50
    // ms off: for 10000, anything from 9951 to 10049 passes.
    bool loadPaused(long startMs) {
        player->setActive(true);
        player->setData(KaMediaPlayerData(text, startMs, false, PlaybackRange()));
        return waitFor([&] {
            return player->isMediaLoaded() && std::labs(player->getMediaPosMillis() - startMs) < 50;
        });
    }
    FakePedal fake;
};

TEST_F(FootSwitchPlayerTest, MiddlePlaysAfterRewindingWhileHeldAndPausesOnRelease) {
    ASSERT_TRUE(loadPaused(10000));
    fake.press(FakePedal::MIDDLE);
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));
    // Jumped back by the seek interval (1000 ms) before playing.
    EXPECT_LT(player->getMediaPosMillis(), 9600);
    // The jump from 10000 lands near 9000; 100 ms below allow for an inexact seek, and the bound
    // of 9600 above for playback running on before the check.
    EXPECT_GE(player->getMediaPosMillis(), 8900);
    fake.press(FakePedal::NONE);
    EXPECT_TRUE(paused());
}

TEST_F(FootSwitchPlayerTest, LeftHeldRewindsRepeatedlyAndReleaseDoesNotPause) {
    ASSERT_TRUE(playFrom(20000));
    const long before = player->getMediaPosMillis();
    fake.press(FakePedal::LEFT);
    ASSERT_TRUE(waitFor([&] { return player->getMediaPosMillis() <= before - 700; }));
    // Held: every poll without a new report repeats the rewind (steps of 1000 ms; polls closer
    // than 27 ms apart seek by 0).
    for (int i = 0; i < 3; ++i) {
        // The condition is never true, so this is merely a 60 ms pause, well over the 27 ms below
        // which a poll would seek by 0.
        waitFor([] { return false; }, std::chrono::milliseconds(60));
        fake.poll();
    }
    // Two steps give at most 2000 ms, so reaching 2500 proves that holding repeated the rewind.
    EXPECT_TRUE(waitFor([&] { return player->getMediaPosMillis() <= before - 2500; }))
        << player->getMediaPosMillis();
    fake.press(FakePedal::NONE);
    EXPECT_FALSE(waitFor([&] { return !player->isPlaying(); }, std::chrono::milliseconds(400)));
    // Released: continuous events are off, so polling moves nothing back.
    const long after = player->getMediaPosMillis();
    fake.poll();
    fake.poll();
    waitFor([] { return false; }, std::chrono::milliseconds(100));
    // Playback gains only about 100 ms here, so a single further step of 1000 ms would show.
    EXPECT_GE(player->getMediaPosMillis(), after);
}

TEST_F(FootSwitchPlayerTest, TwoButtonsUnknownFunctionsAndNoActivePlayerDoNothing) {
    ASSERT_TRUE(loadPaused(10000));
    fake.press(FakePedal::LEFT | FakePedal::RIGHT);
    processEvents();
    EXPECT_FALSE(player->isPlaying());
    EXPECT_NEAR(player->getMediaPosMillis(), 10000, 50);

    mainPrefs->ChangePref(PREFID_FS_MID_BUTTON, "FS_FUNCTION_UNHEARD_OF");
    fake.press(FakePedal::MIDDLE);
    processEvents();
    EXPECT_FALSE(player->isPlaying());
    fake.press(FakePedal::NONE);
    // Restored so that the next press can fail only for want of an active player, not because of
    // the unknown function.
    mainPrefs->ChangePref(PREFID_FS_MID_BUTTON, FS_FUNCTION_PLAY);

    player->setActive(false);
    ASSERT_FALSE(PlayerSyncController::getInstance().getActiveMediaPlayer());
    fake.press(FakePedal::MIDDLE);
    processEvents();
    EXPECT_FALSE(waitFor([&] { return player->isPlaying(); }, std::chrono::milliseconds(300)));
}

TEST_F(FootSwitchPlayerTest, APedalDestroyedFirstIsForgotten) {
    {
        FakePedal shortLived;
        shortLived.poll();
        FootSwitchPlayerController::getInstance().setFootSwitch(&shortLived.pedal);
        EXPECT_EQ(FootSwitchPlayerController::getInstance().getFootSwitch(), &shortLived.pedal);
    }
    EXPECT_EQ(FootSwitchPlayerController::getInstance().getFootSwitch(), nullptr);
}

TEST(FootSwitchFunctions, ButtonsMapToTheirPreferenceAndSeveralToNone) {
    katest::TempDir config;
    // A store of its own, so the defaults are read; the process's store comes back afterwards
    // (later tests in this process use it).
    PreferenceManager* const processPrefs = mainPrefs;
    // The old store is set aside, not deleted; only the temporary one is deleted below, before its
    // directory goes.
    mainPrefs = nullptr;
    Inits::setMainPrefs(wxString::FromUTF8(config.path().string()) + "/");
    EXPECT_EQ(FootSwitchPlayerController::functionOf(FootSwitch::LEFT), FS_FUNCTION_REWIND);
    EXPECT_EQ(FootSwitchPlayerController::functionOf(FootSwitch::RIGHT), FS_FUNCTION_FORWARD);
    EXPECT_EQ(FootSwitchPlayerController::functionOf(FootSwitch::MIDDLE), FS_FUNCTION_PLAY);
    EXPECT_EQ(FootSwitchPlayerController::functionOf(FootSwitch::FOURTH),
              FS_FUNCTION_INSERT_TIMESTAMP);
    EXPECT_EQ(FootSwitchPlayerController::functionOf(FootSwitch::LEFT | FootSwitch::MIDDLE), "");
    EXPECT_EQ(FootSwitchPlayerController::functionOf(FootSwitch::NONE), "");
    delete mainPrefs;
    mainPrefs = processPrefs;
}

} // namespace
