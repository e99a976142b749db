/*
 * Checks how an editor and a media player are kept in step: timestamps take their time from the
 * player or from the word at the caret, passages and timestamp clicks start playback, and the
 * player's position flows back into the editor's model. Requests enter through the model or as
 * editor actions, and the controller turns them into player data or inserted timestamps. Loading
 * and seeking finish later, so tests wait for the player but read its requested data at once. The
 * last part sends the button presses of a fake pedal to the editor that was active last, through a
 * controller shared as a single instance.
 */
#include "controllers/FootSwitchEditorController.h"
#include "controllers/PlaybackEditorController.h"

#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/HotkeyIds.h"
#include "utils/Markers.h"

#include "ControllersFixture.h"
#include "FakePedal.h"

#include <memory>
#include <string>
#include <utility>
#include <vector>

using katest::FakePedal;
using katest::processEvents;
using katest::waitFor;

namespace {

/// A text that never allows playback (as a read-only view copy may not).
class SilentText : public Text {
public:
    using Text::Text;
    bool allowsPlayback() const override { return false; }
};

/// Answers every question with "No" and counts them.
class DecliningMessages : public UserMessages {
public:
    int ask(const UserMessage&) override {
        ++asked;
        return wxID_NO;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        // No answer is stored, so a question is not settled without being asked and counted.
        return std::nullopt;
    }
    int asked = 0;
};

class PlaybackEditorTest : public katest::ControllersFixture {
public:
    void SetUp() override {
        ControllersFixture::SetUp();
        controller = std::make_unique<PlaybackEditorController>();
        controller->setMediaPlayer(player);
        controller->setEditor(editor);
    }
    void TearDown() override {
        controller.reset();
        ControllersFixture::TearDown();
    }
    /// Segments of words, each after a timestamp of the given time: "<ts>alpha beta <ts>gamma".
    void setTimedContent(const std::vector<std::pair<long, kastr>>& segments) {
        kastr content;
        Text::TimestampList stamps;
        for (const auto& [millis, words] : segments) {
            // The offset is taken before the marker is appended, so each timestamp points at its
            // own TS_CHAR. The segments "aa bb ", "cc dd " and "ee ff" give the offsets 0, 7 and
            // 14, as each marker adds one character to the six of the words.
            stamps.emplace_back(int(content.size()), Timestamp(millis));
            content += TS_CHAR;
            content += words;
        }
        text->setContent(content, {0});
        text->getTimestampsRef() = stamps;
        // The text is taken out and added again, so that the editor shows the new content and
        // timestamps instead of blocks made from the old ones.
        editor->clear();
        editor->addText(text);
        editor->renderAll(false, kastr());
    }
    /// Nine words and one timestamp: not an automatic transcript.
    void setManualContent() {
        setTimedContent({{1000, u"one two three four five six seven eight nine "}});
    }
    /// Two words per timestamp; the words after the last one carry exactly its time.
    void setAutomaticContent() {
        setTimedContent({{1000, u"aa bb "}, {4000, u"cc dd "}, {12000, u"ee ff"}});
    }
    int caretAt(const kastr& word) {
        const int pos = int(text->getContent().find(word));
        // One character behind the start, so that the caret stands inside the word and not on the
        // border to the one before.
        editor->setCaretPosition(pos + 1, text, false);
        return pos;
    }
    Range rangeOf(const kastr& from, const kastr& to) {
        const int start = int(text->getContent().find(from));
        // The range runs to the end of the second word, not to its start; the same word given
        // twice yields just that word, as "gamma" gives a length of 5.
        const int end = int(text->getContent().find(to)) + int(to.size());
        return Range(start, end - start);
    }
    bool loadPaused(long startMs) {
        player->setActive(true);
        player->setData(KaMediaPlayerData(text, startMs, false, PlaybackRange()));
        // Loaded media alone is not enough, as the seek to the start position may still be under
        // way; a position within 50 ms counts as reached.
        return waitFor([&] {
            return player->isMediaLoaded() && std::labs(player->getMediaPosMillis() - startMs) < 50;
        });
    }
    std::unique_ptr<PlaybackEditorController> controller;
};

TEST_F(PlaybackEditorTest, ATimestampCarriesThePlayerPositionOrTheWordTimeInCorrection) {
    struct Case {
        const char* name;
        bool automatic;
        bool correction;
        long expected; // the player's position is 7000, the caret word's time 12000
    };
    // Only the last case expects the word's time: it takes both an automatic transcript and
    // correction mode. The times 7000 and 12000 lie far enough apart that the tolerance of 60 ms
    // cannot confuse them.
    const Case cases[] = {
        {"manual text", false, false, 7000},
        {"manual text, correction on", false, true, 7000},
        {"automatic transcript", true, false, 7000},
        {"automatic transcript, correction on", true, true, 12000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.automatic ? setAutomaticContent() : setManualContent();
        ASSERT_EQ(text->isAutomaticTranscript(), c.automatic);
        mainPrefs->ChangePref(PREFID_CORRECTION_MODE, c.correction);
        caretAt(c.automatic ? u"ff" : u"nine");
        ASSERT_TRUE(loadPaused(7000));
        const std::size_t before = text->getTimestamps().size();

        editor->getModel().insertCurrentTimestamp();
        EXPECT_FALSE(controller->isInsertionPending());
        ASSERT_EQ(text->getTimestamps().size(), before + 1);
        EXPECT_NEAR(editor->getModel().getLastTimestamp().getMillis(), c.expected, 60);
    }
}

TEST_F(PlaybackEditorTest, WithoutTheTextsMediaLoadedExactlyOneTimestampFollowsTheLoad) {
    struct Case {
        const char* name;
        bool correction;
        long loadedAt;
    };
    const Case cases[] = {{"at 0", false, 0}, {"at the caret word's time", true, 12000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->clear();
        ASSERT_TRUE(waitFor([&] { return !player->isMediaLoaded(); }));
        setAutomaticContent();
        mainPrefs->ChangePref(PREFID_CORRECTION_MODE, c.correction);
        caretAt(u"ff");
        const std::size_t before = text->getTimestamps().size();

        editor->getModel().insertCurrentTimestamp();
        // The request is kept until the media is there, and the text stays unchanged until then.
        // The load starts at 0, or in correction mode at the caret word's 12000, and the timestamp
        // takes that position.
        EXPECT_TRUE(controller->isInsertionPending());
        EXPECT_EQ(text->getTimestamps().size(), before);
        ASSERT_TRUE(waitFor([&] { return text->getTimestamps().size() == before + 1; }));
        EXPECT_FALSE(player->isPlaying());
        EXPECT_NEAR(editor->getModel().getLastTimestamp().getMillis(), c.loadedAt, 60);
        EXPECT_TRUE(editor->getModel().isTimestampAvailable(text));

        // Later loads (another media, then this one again) insert nothing.
        auto other = makeText(
            u"Other", katest::mediaGuiMedia().make(
                          "sine-5s.wav", {"sox", "-n", "-r", "32000", "-c", "1", "-b", "16", "-t",
                                          "wav", "{out}", "synth", "5", "sine", "330"}));
        player->setData(KaMediaPlayerData(other, 0, false, PlaybackRange()));
        ASSERT_TRUE(waitFor([&] { return player->getLoadedMedia() == other->getMedia(); }));
        ASSERT_TRUE(loadPaused(3000));
        processEvents();
        EXPECT_EQ(text->getTimestamps().size(), before + 1);
    }
}

TEST_F(PlaybackEditorTest, APassagePlaysWithMarginsNeverBelowZero) {
    setTimedContent({{1500, u"alpha beta "}, {6000, u"gamma delta"}});
    struct Case {
        const char* name;
        Range range;
        long start;
        long end;
    };
    // The margin is 2000 ms on both sides of the word times. From "alpha" to "gamma" 1500 - 2000
    // is cut to 0 and 6000 + 2000 gives 8000; "gamma" alone gives 4000 to 8000. The last range is
    // the space after "beta": without a word both times count as 0, which leaves 0 to 2000.
    const Case cases[] = {
        {"first word at 1500 ms", rangeOf(u"alpha", u"gamma"), 0, 8000},
        {"inside the second segment", rangeOf(u"gamma", u"gamma"), 4000, 8000},
        {"no words", Range(int(text->getContent().find(u"beta")) + 4, 1), 0, 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        player->pause();
        editor->getModel().setPlayRange(DocRange(text, c.range));
        const KaMediaPlayerData data = player->getData();
        EXPECT_TRUE(player->isActive());
        EXPECT_TRUE(data.playAfterLoad);
        EXPECT_EQ(data.startPosition, c.start);
        EXPECT_EQ(data.playbackRange, PlaybackRange(c.start, c.end));
        EXPECT_EQ(data.provider.lock(), text);
    }
    EXPECT_TRUE(waitFor([&] { return player->isPlaying(); }));
}

TEST_F(PlaybackEditorTest, ClearedSelectionsLiftThePassageRangeAndKeepThePosition) {
    setTimedContent({{1500, u"alpha beta "}, {6000, u"gamma delta"}});
    editor->getModel().setPlayRange(DocRange(text, rangeOf(u"gamma", u"delta")));
    // The passage starts at 6000 - 2000 = 4000, so 4200 shows that playback has moved on inside it
    // and the position kept later is not simply its start.
    ASSERT_TRUE(
        waitFor([&] { return player->isPlaying() && player->getMediaPosMillis() >= 4200; }));
    player->pause();
    ASSERT_TRUE(waitFor([&] { return !player->isPlaying(); }));
    const long position = player->getMediaPosMillis();

    editor->notifyEditorAction(EditorAction::SELECTIONS_CLEARED);
    EXPECT_FALSE(player->getData().playbackRange.isOk());
    EXPECT_EQ(player->getData().provider.lock(), text);
    // Gives a seek or reload caused by lifting the range the chance to run before the position is
    // compared.
    processEvents();
    EXPECT_NEAR(player->getMediaPosMillis(), position, 50);

    // Without a range nothing changes.
    const KaMediaPlayerData before = player->getData();
    editor->notifyEditorAction(EditorAction::SELECTIONS_CLEARED);
    EXPECT_TRUE(player->getData() == before);
}

TEST_F(PlaybackEditorTest, ATimestampClickPlaysFromItsTimeUnlessPlaybackIsNotAllowed) {
    auto silent = std::make_shared<SilentText>(u"Silent", project);
    // Both texts share one media file, so the refusal can only come from allowsPlayback.
    silent->setMediaFile(text->getMediaFile());
    EditorModel& model = editor->getModel();
    model.getState().lastTimestamp = Timestamp(5000);

    model.setLastEditorMediaProvider(silent);
    editor->notifyEditorAction(EditorAction::TIMESTAMP_CLICKED);
    EXPECT_FALSE(player->isActive());
    EXPECT_TRUE(player->getData().provider.expired());

    model.setLastEditorMediaProvider(text);
    editor->notifyEditorAction(EditorAction::TIMESTAMP_CLICKED);
    EXPECT_TRUE(player->isActive());
    EXPECT_TRUE(
        waitFor([&] { return player->isPlaying() && player->getMediaPosMillis() >= 5000; }));
    EXPECT_LT(player->getMediaPosMillis(), 6500);
}

TEST_F(PlaybackEditorTest, AMissingMediaFileTheUserDoesNotLocateChangesNothing) {
    DecliningMessages messages;
    // Declared after the messages it points to, so the hook is taken away before they are
    // destroyed.
    ScopedUiHook<UserMessages> hook(messages);
    auto lost = makeText(u"Lost", katest::processHome() / "media" / "gone.wav");
    lost->setContent(u"some words here", {0});
    EditorModel& model = editor->getModel();
    model.getState().lastTimestamp = Timestamp(2000);
    model.setLastEditorMediaProvider(lost);
    editor->notifyEditorAction(EditorAction::TIMESTAMP_CLICKED);
    EXPECT_EQ(messages.asked, 1);
    EXPECT_FALSE(player->isActive());

    editor->addText(lost);
    model.setPlayRange(DocRange(lost, Range(0, 4)));
    // The question comes again for the second request: a "No" is not remembered. As the player
    // received no data from either request, its provider is still expired.
    EXPECT_EQ(messages.asked, 2);
    EXPECT_TRUE(player->getData().provider.expired());
    EXPECT_FALSE(player->getData().playbackRange.isOk());
    EXPECT_EQ(lost->getMediaFile(),
              Converter::stdPath2kastr(katest::processHome() / "media" / "gone.wav"));
}

TEST_F(PlaybackEditorTest, ThePlayerPositionAndItsClearingReachTheEditor) {
    ASSERT_TRUE(playFrom(3000));
    ASSERT_TRUE(waitFor([&] { return editor->getModel().getMediaTime() >= 3000; }));
    EXPECT_EQ(editor->getModel().getLastPlayerMediaProvider().lock(), text);
    EXPECT_EQ(editor->getState().mediaState, int(MEDIA_STATE_PLAYING));
    player->clear();
    ASSERT_TRUE(waitFor([&] { return editor->getModel().getMediaTime() == 0; }));
    EXPECT_TRUE(editor->getModel().getLastPlayerMediaProvider().expired());
}

TEST_F(PlaybackEditorTest, TheCaretsWordTimeIsWherePlayFromTheCaretSeeks) {
    setAutomaticContent();
    ASSERT_TRUE(loadPaused(1000));
    caretAt(u"ff");
    editor->notifyEditorAction(EditorAction::PLAY_ON_POS);
    // The model has the time as soon as the action returns, while the player needs a wait to get
    // there. "ff" has no timestamp of its own and takes the 12000 of the last one before it.
    EXPECT_EQ(editor->getModel().getMediaTime(), 12000);
    EXPECT_TRUE(waitFor([&] { return std::labs(player->getMediaPosMillis() - 12000) < 50; }));
}

class FootSwitchEditorTest : public PlaybackEditorTest {
public:
    void SetUp() override {
        PlaybackEditorTest::SetUp();
        fake.poll();
        ASSERT_NE(fake.pedal.getHandle(), nullptr);
        // The controller is a single instance that outlives the test, so it holds a pointer to
        // this pedal until TearDown sets it back to null.
        FootSwitchEditorController::getInstance().setFootSwitch(&fake.pedal);
        mainPrefs->ChangePref(PREFID_FS_MID_BUTTON, FS_FUNCTION_INSERT_TIMESTAMP);
        requests = std::make_unique<ScopedConnections>();
        *requests += editor->connectEditorAction(EditorAction::INSERT_TIMESTAMP,
                                                 &FootSwitchEditorTest::onRequest, this);
    }
    SlotResult onRequest(EditorActionSlotData) {
        ++asked;
        // Passes the request on to the handlers after this one, so that counting it does not keep
        // the timestamp from being inserted.
        return SlotResult::NEXT_SLOT;
    }
    void TearDown() override {
        // The counting handler is disconnected while the editor still exists. The pedal is
        // withdrawn before the fixture is torn down and before the member it points to is
        // destroyed.
        requests.reset();
        FootSwitchEditorController::getInstance().setFootSwitch(nullptr);
        PlaybackEditorTest::TearDown();
    }
    FakePedal fake;
    std::unique_ptr<ScopedConnections> requests;
    int asked = 0;
};

TEST_F(FootSwitchEditorTest, TheTimestampButtonInsertsIntoTheEditorActiveLast) {
    FootSwitchEditorController& pedalEditor = FootSwitchEditorController::getInstance();
    setManualContent();
    caretAt(u"nine");
    ASSERT_TRUE(loadPaused(7000));
    editor->activate(false);
    // Deactivating an editor does not make it the one active last, so the press that follows has
    // no target and no request is counted.
    ASSERT_EQ(pedalEditor.getLastActiveEditor(), nullptr);
    fake.press(FakePedal::MIDDLE);
    fake.press(FakePedal::NONE);
    EXPECT_EQ(asked, 0);

    editor->activate(true);
    editor->activate(false); // stays the editor active last
    EXPECT_EQ(pedalEditor.getLastActiveEditor(), editor);
    const std::size_t before = text->getTimestamps().size();
    fake.press(FakePedal::MIDDLE);
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(text->getTimestamps().size(), before + 1);
    EXPECT_NEAR(editor->getModel().getLastTimestamp().getMillis(), 7000, 60);
    fake.press(FakePedal::NONE);
    fake.press(FakePedal::LEFT); // rewinds, no timestamp
    EXPECT_EQ(asked, 1);

    // A destroyed editor is forgotten.
    auto* second = new Editor(frame, wxID_ANY);
    second->activate(true);
    EXPECT_EQ(pedalEditor.getLastActiveEditor(), second);
    second->Destroy();
    processEvents();
    // The first editor still exists, but the controller does not fall back to it: after the
    // destruction no editor counts as active last until one is activated again.
    EXPECT_EQ(pedalEditor.getLastActiveEditor(), nullptr);
}

} // namespace
