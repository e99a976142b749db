/*
 * Drives a text view with a live media player and checks that playback, the editor and the media
 * bar stay in step. A test feeds a text to the view's filter through show(), waits until its
 * recording is loaded and then sets the position or plays. The player works on its own time, so
 * its states are awaited with waitFor() before the next step relies on them. Preferences, the
 * working mode and the project's undo history are shared state that the tests set or check before
 * they depend on it.
 */
#include "commands/CommandRegistry.h"
#include "controllers/AutoPlayPauseController.h"
#include "controllers/EditorActionPauseController.h"
#include "controllers/PlaybackEditorController.h"
#include "controls/KaButton.h"
#include "editorcore/EditorModel.h"
#include "mediagui/MediaBar.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"

#include "TextViewTestSupport.h"
#include "common/focused_window.h"
#include "common/message_box.h"

#include <filesystem>

using katest::processEvents;
using katest::waitFor;

namespace {

class TextViewPlaybackTest : public katest::TextViewFixture {};

TEST_F(TextViewPlaybackTest, TypingPausesAndPlaybackResumesThroughTheViewsOwnControllers) {
    mainPrefs->ChangePref(PREFID_PLAYPAUSE_MODE, true);
    mainPrefs->ChangePref(PREFID_AUTO_PLAYPAUSE_STOPTIME, 300);
    // Playback resumes after the 300 stop time and goes back by 1000. Stopped at 6200, it restarts
    // near 5200, below the limit of 5700 checked further down; the spare 500 covers what plays
    // before the position is read.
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
    // Far enough into the 30 s recording that seeking back by 1000 does not reach the start.
    player->setMediaPosition(6000);
    player->play();
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));

    ASSERT_TRUE(editor()->typeText(u"x"));
    // The pause lasts about 300 ms before playback resumes, so the wait must see it within that
    // time.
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
    // 600 ms is twice the stop time set above, so a controller that still resumed would be
    // noticed.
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
    // No time is passed: the model uses the media time it took over from the player, so the wait
    // above has to come first.
    editor()->getModel().insertCurrentTimestamp();
    ASSERT_EQ(text->getTimestamps().size(), before + 1);
    EXPECT_NEAR(editor()->getModel().getLastTimestamp().getMillis(), 4200, 50);
}

// The recording of the shown text was moved: the player says so in its box, the bar keeps the
// text, and its file button (the file dialog driven by keys) gives the moved file to that text,
// not to a new one, in one undo step; then it plays.
TEST_F(TextViewPlaybackTest, AMovedRecordingIsReportedAndTheBarsFileButtonAssignsItToTheText) {
    namespace fs = std::filesystem;
    const fs::path gone = katest::processHome() / "old place" / "interview 1.wav";
    const fs::path moved = katest::processHome() / "moved recordings" / "interview 1.wav";
    fs::create_directories(moved.parent_path());
    fs::copy_file(katest::sine30(), moved, fs::copy_options::overwrite_existing);
    auto interview = makeText(u"Interview 1", gone);
    const std::size_t textCount = DocumentRegistry::getAllTexts(project).size();
    // An empty history here lets the end of the test prove one step: after a single undo,
    // canUndo() must be false again.
    ASSERT_FALSE(CommandRegistry::canUndo(project));
    MediaPlayer* player = view->getMediaPlayer();
    MediaBar* bar = view->getMediaBar();

    // In place before show(), because the missing file makes the player open a message box that
    // needs an answer.
    katest::MessageBoxAnswerer answerer;
    show(interview);
    EXPECT_EQ(page(), TextViewAreaPages::TRANSCRIPTION_TEXT);
    EXPECT_EQ(shownDocuments(), std::vector<const Document*>{interview.get()});
    ASSERT_TRUE(waitFor([&] { return !answerer.texts.empty(); }));
    EXPECT_EQ(answerer.texts, std::vector<wxString>{uiText("MEDIA_NOT_FOUND")});
    ASSERT_TRUE(waitFor([&] { return bar->getData().playbackState == MEDIA_STATE_ERROR; }));
    EXPECT_EQ(bar->getData().provider.lock(), interview);
    EXPECT_FALSE(player->isMediaLoaded());
    EXPECT_TRUE(bar->getImageFileButton()->IsShown());

    {
        // The driver must exist before the press, since ProcessEvent() returns after the file
        // dialog has closed. Leaving the block ends the driver.
        katest::OpenDialogDriver driver("Load media", wxString::FromUTF8(moved.string()));
        wxCommandEvent press(wxEVT_BUTTON, MediaBar::FILE_ID);
        press.SetEventObject(bar->getImageFileButton());
        bar->GetEventHandler()->ProcessEvent(press);
        ASSERT_TRUE(driver.typed) << "the dialog was not answered";
    }
    EXPECT_EQ(interview->getMediaFile(), Converter::stdPath2kastr(moved));
    EXPECT_EQ(DocumentRegistry::getAllTexts(project).size(), textCount);
    // The bar holds its own record of the media state, so both are awaited.
    ASSERT_TRUE(waitFor([&] { return player->isMediaLoaded() && bar->getData().mediaLoaded; }));
    EXPECT_EQ(player->getLoadedMedia()->getMediaPath(), Converter::stdPath2kastr(moved));
    EXPECT_EQ(bar->getData().provider.lock(), interview);
    EXPECT_TRUE(bar->getPlayButton()->IsEnabled());

    player->setActive(true);
    player->play();
    ASSERT_TRUE(waitFor([&] { return bar->getData().playbackState == MEDIA_STATE_PLAYING; }));
    ASSERT_TRUE(waitFor([&] { return bar->getData().position > 300; }));
    player->pause();
    ASSERT_TRUE(waitFor([&] { return !player->isPlaying(); }));
    // Still the one message from the first load: the assigned file caused no new one.
    EXPECT_EQ(answerer.texts.size(), 1u);

    // One undo step takes the whole assignment back: the player reports the missing file again.
    ASSERT_TRUE(CommandRegistry::canUndo(project));
    CommandRegistry::undo(project);
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_EQ(interview->getMediaFile(), Converter::stdPath2kastr(gone));
    // The undo restores the missing path and the player tries it again, which brings the second
    // message.
    ASSERT_TRUE(waitFor([&] { return answerer.texts.size() == 2; }));
    EXPECT_EQ(answerer.texts.back(), uiText("MEDIA_NOT_FOUND"));
    EXPECT_FALSE(player->isMediaLoaded());
    CommandRegistry::redo(project);
    EXPECT_EQ(interview->getMediaFile(), Converter::stdPath2kastr(moved));
    EXPECT_TRUE(waitFor([&] { return player->isMediaLoaded() && bar->getData().mediaLoaded; }));
    EXPECT_EQ(DocumentRegistry::getAllTexts(project).size(), textCount);
}

} // namespace
