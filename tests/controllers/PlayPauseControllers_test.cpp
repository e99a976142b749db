/*
 * Drives two controllers that pause a media player on what happens in an editor: the first also
 * resumes playback by a timer, the second is checked for pausing and for its connections to
 * editors. A test starts playback, types or announces an editor action, and then polls the player
 * with waitFor, because playback changes state with a delay. Where nothing may happen, the same
 * wait is expected to run out. The first controller acts in TRANSCRIPTION mode with its preference
 * on, the second in ANALYSIS mode.
 */
#include "controllers/AutoPlayPauseController.h"
#include "controllers/EditorActionPauseController.h"

#include "ControllersFixture.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

using katest::processEvents;
using katest::waitFor;

namespace {

class AutoPlayPauseTest : public katest::ControllersFixture {
public:
    void SetUp() override {
        ControllersFixture::SetUp();
        // Set before the controller is built, so that it starts with the mode on; the tests that
        // switch it off do so through the same preference.
        mainPrefs->ChangePref(PREFID_PLAYPAUSE_MODE, true);
        controller = std::make_unique<AutoPlayPauseController>();
        controller->setEditor(editor);
        controller->setMediaPlayer(player);
    }
    void TearDown() override {
        controller.reset();
        ControllersFixture::TearDown();
    }
    std::unique_ptr<AutoPlayPauseController> controller;
};

TEST_F(AutoPlayPauseTest, TypingPausesAtOnceAndPlaybackResumesABitBeforeWhereItStopped) {
    ASSERT_TRUE(focusEditor());
    ASSERT_TRUE(playFrom(8000));
    // Waiting for 8300 proves that playback is really moving before the keystroke, and leaves far
    // more than the 1000 ms the resume goes back.
    ASSERT_TRUE(waitFor([&] { return player->getMediaPosMillis() >= 8300; }));

    ASSERT_TRUE(editor->typeText(u"a"));
    EXPECT_TRUE(controller->isResumePending());
    ASSERT_TRUE(paused());
    const long stoppedAt = player->getMediaPosMillis();

    // Resumes after the stop time (300 ms), 1000 ms (the seek) before where it stopped.
    ASSERT_TRUE(waitFor([&] { return player->isPlaying(); }));
    EXPECT_FALSE(controller->isResumePending());
    const long resumedAt = player->getMediaPosMillis();
    // Stopped at 8350, playback should resume near 7350; accepted is anything between 6950 and
    // 7750. The 400 ms on either side allow for the time that passes between the resume and the
    // reading of the position.
    EXPECT_LT(resumedAt, stoppedAt - 600) << stoppedAt;
    EXPECT_GT(resumedAt, stoppedAt - 1400) << stoppedAt;
}

TEST_F(AutoPlayPauseTest, EveryKeystrokePostponesTheResume) {
    ASSERT_TRUE(focusEditor());
    ASSERT_TRUE(playFrom(4000));
    ASSERT_TRUE(editor->typeText(u"a"));
    ASSERT_TRUE(paused());
    // Typing again within the stop time: still paused, the timer runs anew.
    for (int i = 0; i < 3; ++i) {
        // A condition that is never true makes this a fixed wait of 150 ms, half the stop time. By
        // the third check about 450 ms have passed since the first keystroke, so a timer that was
        // not restarted by the later ones would have resumed playback already.
        waitFor([] { return false; }, std::chrono::milliseconds(150));
        EXPECT_FALSE(player->isPlaying()) << i;
        ASSERT_TRUE(editor->typeText(u"b"));
    }
    EXPECT_TRUE(waitFor([&] { return player->isPlaying(); }));
}

TEST_F(AutoPlayPauseTest, NoResumeWithoutTheFocusAndLosingItPauses) {
    ASSERT_TRUE(focusEditor());
    ASSERT_TRUE(playFrom(4000));
    other->SetFocus();
    ASSERT_TRUE(waitFor([&] { return !editor->hasEditorFocus(); }));
    ASSERT_TRUE(paused());
    EXPECT_FALSE(controller->isResumePending());

    // A click elsewhere: the editor action pauses, but without the focus nothing resumes.
    ASSERT_TRUE(playFrom(6000));
    editor->notifyEditorAction(EditorAction::EDITOR_CLICKED);
    ASSERT_TRUE(paused());
    // The result is ignored on purpose: whether a resume was pending at all does not matter here,
    // only that the player still stands once none is pending.
    waitFor([&] { return !controller->isResumePending(); });
    processEvents();
    EXPECT_FALSE(player->isPlaying());
}

TEST_F(AutoPlayPauseTest, OnlyInTheTranscriptionModeOfTheSwitch) {
    ASSERT_TRUE(focusEditor());
    setMode(ANALYSIS);
    EXPECT_FALSE(controller->isPlayPauseMode());
    ASSERT_TRUE(playFrom(3000));
    ASSERT_TRUE(editor->typeText(u"a"));
    EXPECT_FALSE(controller->isResumePending());
    // The wait has to run out: 400 ms without a stop show that the keystroke did not pause
    // playback.
    EXPECT_FALSE(waitFor([&] { return !player->isPlaying(); }, std::chrono::milliseconds(400)));

    // The stored mode rewritten (a preference reset) while the switch stays: nothing changes.
    setMode(TRANSCRIPTION);
    EXPECT_TRUE(controller->isPlayPauseMode());
    mainPrefs->ChangePref(PREFID_GLOBAL_MODE, 1);
    EXPECT_TRUE(controller->isPlayPauseMode());
    ASSERT_TRUE(editor->typeText(u"b"));
    EXPECT_TRUE(paused());
}

TEST_F(AutoPlayPauseTest, SwitchingPlayPauseOffWhilePlayingPauses) {
    ASSERT_TRUE(focusEditor());
    ASSERT_TRUE(playFrom(3000));
    mainPrefs->ChangePref(PREFID_PLAYPAUSE_MODE, false);
    EXPECT_FALSE(controller->isPlayPauseMode());
    ASSERT_TRUE(paused());
    // Off: typing leaves playback alone.
    ASSERT_TRUE(playFrom(5000));
    ASSERT_TRUE(editor->typeText(u"a"));
    EXPECT_FALSE(waitFor([&] { return !player->isPlaying(); }, std::chrono::milliseconds(400)));
    // On again with the focus: playback starts after the stop time.
    player->pause();
    ASSERT_TRUE(paused());
    mainPrefs->ChangePref(PREFID_PLAYPAUSE_MODE, true);
    EXPECT_TRUE(waitFor([&] { return player->isPlaying(); }));
}

TEST_F(AutoPlayPauseTest, StopTimeEditedBelowZeroCountsAsItsDefault) {
    struct Case {
        long stored;
        // Zero is the boundary: it is kept as a valid time, and only -5 falls back to 2000. The
        // static method follows each change of the preference without a new controller.
        long expected;
    } cases[] = {{-5, 2000}, {0, 0}, {750, 750}};
    for (const Case& c : cases) {
        mainPrefs->ChangePref(PREFID_AUTO_PLAYPAUSE_STOPTIME, c.stored);
        EXPECT_EQ(AutoPlayPauseController::stopTimeMillis(), c.expected) << c.stored;
    }
}

TEST_F(AutoPlayPauseTest, AnEditorOrPlayerDestroyedFirstIsForgotten) {
    ASSERT_TRUE(focusEditor());
    ASSERT_TRUE(playFrom(3000));
    ASSERT_TRUE(editor->typeText(u"a"));
    // Deleted while the resume after the keystroke may still be pending, so the timer has to cope
    // with a missing player. The pointer is cleared because it belongs to the fixture and would
    // dangle.
    delete player;
    player = nullptr;
    // The resume timer fires on a player that is gone; the editor's actions reach nothing.
    waitFor([&] { return !controller->isResumePending(); });
    editor->notifyEditorAction(EditorAction::EDITOR_TYPING);
    editor->Destroy();
    editor = nullptr;
    processEvents();
    // The preference changes once more with both editor and player gone, so the controller's
    // reaction to it must need neither.
    mainPrefs->ChangePref(PREFID_PLAYPAUSE_MODE, false);
    controller.reset();
}

// --- pausing on editor actions -----------------------------------------------------------------

class EditorActionPauseTest : public katest::ControllersFixture {
public:
    std::size_t typingSlots() const {
        return static_cast<EditorActionObserveable*>(editor)->slotCount(
            EditorAction::EDITOR_TYPING);
    }
};

TEST_F(EditorActionPauseTest, ActionsPauseInAnalysisExceptATimestampClickAndNeverInTranscription) {
    using A = EditorAction;
    struct Case {
        const char* name;
        std::vector<A> actions;
        bool pausesInAnalysis;
    };
    // Each case is a sequence, since a click consists of several actions. The two click cases
    // differ in TIMESTAMP_CLICKED alone: with it, neither the caret move before it nor the
    // EDITOR_CLICKED after it may pause playback.
    const std::vector<Case> cases = {
        {"typing", {A::EDITOR_TYPING}, true},
        {"caret moved by keys", {A::CARET_MOVED_BY_USR}, true},
        {"end of a click",
         {A::EDITOR_CLICK_STARTED, A::CARET_MOVED_BY_USR, A::EDITOR_CLICKED},
         true},
        {"focus loss", {A::FOCUS_KILL}, true},
        {"timestamp click",
         {A::EDITOR_CLICK_STARTED, A::CARET_MOVED_BY_USR, A::TIMESTAMP_CLICKED, A::EDITOR_CLICKED},
         false},
    };
    EditorActionPauseController controller;
    controller.setMediaPlayer(player);
    controller.addEditor(editor);
    for (GlobalMode mode : {ANALYSIS, TRANSCRIPTION}) {
        setMode(mode);
        EXPECT_EQ(controller.isEnabled(), mode == ANALYSIS);
        for (const Case& c : cases) {
            ASSERT_TRUE(playFrom(2000)) << c.name;
            for (A action : c.actions)
                editor->notifyEditorAction(action);
            // Of the ten combinations, four expect a pause: all cases but the timestamp click, in
            // ANALYSIS. The other six must keep playing for the whole 300 ms.
            const bool expected = mode == ANALYSIS && c.pausesInAnalysis;
            if (expected)
                EXPECT_TRUE(paused()) << c.name << " mode " << mode;
            else
                EXPECT_FALSE(
                    waitFor([&] { return !player->isPlaying(); }, std::chrono::milliseconds(300)))
                    << c.name << " mode " << mode;
        }
    }
}

TEST_F(EditorActionPauseTest, AddingAnEditorTwiceConnectsOnceAndADestroyedOneIsDropped) {
    EditorActionPauseController controller;
    // Other handlers may be connected to the editor already, so the test compares with this count
    // instead of expecting an absolute number.
    const std::size_t before = typingSlots();
    controller.addEditor(editor);
    controller.addEditor(editor);
    EXPECT_EQ(controller.editorCount(), 1u);
    EXPECT_EQ(typingSlots(), before + 1);
    // One removal undoes both additions, as the second one connected nothing.
    controller.removeEditor(editor);
    EXPECT_EQ(typingSlots(), before);

    controller.addEditor(editor);
    editor->Destroy();
    editor = nullptr;
    processEvents();
    EXPECT_EQ(controller.editorCount(), 0u);
}

} // namespace
