#include "controllers/AutoPlayPauseController.h"
#include "controllers/EditorActionPauseController.h"
#include "controllers/PlaybackEditorController.h"
#include "editorcore/EditorModel.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include "TextViewTestSupport.h"

using katest::processEvents;
using katest::waitFor;

namespace {

class TextViewPlaybackTest : public katest::TextViewFixture {};

TEST_F(TextViewPlaybackTest, TypingPausesAndPlaybackResumesThroughTheViewsOwnControllers) {
    mainPrefs->ChangePref(PREFID_PLAYPAUSE_MODE, true);
    mainPrefs->ChangePref(PREFID_AUTO_PLAYPAUSE_STOPTIME, 300);
    mainPrefs->ChangePref(PREFID_PLAYER_SEEK, 1000);
    ASSERT_NE(view->getAutoPlayPauseController(), nullptr);
    ASSERT_NE(view->getEditorActionPauseController(), nullptr);
    EXPECT_TRUE(view->getAutoPlayPauseController()->isPlayPauseMode());
    EXPECT_FALSE(view->getEditorActionPauseController()->isEnabled()); // transcription mode

    show(text);
    ASSERT_EQ(page(), TextViewAreaPages::TRANSCRIPTION_TEXT);
    MediaPlayer* player = view->getMediaPlayer();
    ASSERT_TRUE(waitFor([&] { return player->isMediaLoaded(); }));
    editor()->SetFocus();
    ASSERT_TRUE(waitFor([&] { return editor()->hasEditorFocus(); }));
    editor()->setCaretPosition(0, text, false);
    player->setActive(true);
    player->setMediaPosition(6000);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));

    ASSERT_TRUE(editor()->typeText(u"x"));
    ASSERT_TRUE(waitFor([&] { return !player->isPlaying(); }, std::chrono::milliseconds(1000)));
    const long stoppedAt = player->getMediaPosMillis();
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));
    EXPECT_LT(player->getMediaPosMillis(), stoppedAt - 500);

    // In the analysis mode the other controller pauses on typing, and nothing resumes.
    katest::useMode(ANALYSIS);
    EXPECT_TRUE(view->getEditorActionPauseController()->isEnabled());
    EXPECT_FALSE(view->getAutoPlayPauseController()->isPlayPauseMode());
    processEvents();
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));
    ASSERT_TRUE(editor()->typeText(u"y"));
    ASSERT_TRUE(waitFor([&] { return !player->isPlaying(); }, std::chrono::milliseconds(1000)));
    EXPECT_FALSE(waitFor([&] { return player->isPlaying(); }, std::chrono::milliseconds(600)));
}

TEST_F(TextViewPlaybackTest, ATimestampAskedForInTheViewsEditorCarriesItsPlayersPosition) {
    ASSERT_NE(view->getPlaybackEditorController(), nullptr);
    show(text);
    MediaPlayer* player = view->getMediaPlayer();
    ASSERT_TRUE(waitFor([&] { return player->isMediaLoaded(); }));
    player->setMediaPosition(4200);
    ASSERT_TRUE(waitFor([&] { return std::labs(player->getMediaPosMillis() - 4200) < 50; }));
    // The editor's time follows the player through the view's controller.
    EXPECT_TRUE(waitFor(
        [&] { return editor()->getModel().getMediaTime() == player->getMediaPosMillis(); }));
    editor()->setCaretPosition(0, text, false);
    const std::size_t before = text->getTimestamps().size();
    editor()->getModel().insertCurrentTimestamp();
    ASSERT_EQ(text->getTimestamps().size(), before + 1);
    EXPECT_NEAR(editor()->getModel().getLastTimestamp().getMillis(), 4200, 50);
}

} // namespace
