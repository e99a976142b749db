#include "controllers/AutoPlayPauseController.h"
#include "controllers/CorrectionHighlight.h"

#include "analysis/SingleFilter.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/UndoContexts.h"
#include "editorcore/EditorModel.h"
#include "managers/AutomaticFunctionsManager.h"
#include "pgf/PaintedSwitch.h"
#include "uihooks/UiHook.h"
#include "uihooks/UserMessages.h"
#include "utils/Markers.h"

#include "ControllersFixture.h"
#include "common/message_box.h"
#include "common/screenshot.h"
#include "dialogs/MessageDlg.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

using katest::processEvents;
using katest::waitFor;

namespace {

/// Words "w0 w1 ..." with a timestamp before each word whose index is listed, the i-th word's
/// time i * 1000 ms in the list handed to the highlight.
struct TimedWords {
    std::shared_ptr<Text> text;
    std::vector<Text::WordTime> words;
};

TimedWords makeWords(const std::shared_ptr<Text>& text, int count,
                     const std::vector<int>& stamped) {
    kastr content;
    Text::TimestampList stamps;
    std::vector<Text::WordTime> words;
    for (int i = 0; i < count; ++i) {
        if (std::find(stamped.begin(), stamped.end(), i) != stamped.end()) {
            stamps.emplace_back(int(content.size()), Timestamp(long(i) * 1000));
            content += TS_CHAR;
        }
        const kastr word = u"w" + Converter::wxstr2kastr(wxString::Format("%d", i));
        words.push_back(Text::WordTime{i * 1000, Range(int(content.size()), int(word.size()))});
        content += word + u" ";
    }
    text->setContent(content, {0});
    text->getTimestampsRef() = stamps;
    return {text, words};
}

class CorrectionSpansTest : public katest::MediaProjectFixture {};

TEST_F(CorrectionSpansTest, TheSpansGrowWithTheSegment) {
    struct Case {
        const char* name;
        int count;
        std::vector<int> stamps;
        int current;
        int outerFrom, outerTo; // word indexes
        int coreFrom, coreTo;
    };
    const Case cases[] = {
        // Segment w1 w2 w3, current w2: one word before and after (size 4).
        {"size 4", 5, {1, 4}, 2, 1, 3, 2, 2},
        // Segment w1..w4, current w2 (size 5 takes the long span; two steps reach past w1).
        {"size 5", 6, {1, 5}, 2, 0, 4, 1, 3},
        // Segment w1..w7, current w4 (size 8): two words each side, the core one.
        {"size 8", 9, {1, 8}, 4, 2, 6, 3, 5},
        {"ten words each side", 30, {1}, 15, 5, 25, 6, 24},
        {"the first word", 5, {1}, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TimedWords timed = makeWords(text, c.count, c.stamps);
        const auto& w = timed.words;
        const CorrectionHighlight::Spans spans =
            CorrectionHighlight::compute(w, c.current * 1000 + 1, *text, 10);
        EXPECT_EQ(spans.word, c.current);
        EXPECT_EQ(spans.outer.getStart(), w[c.outerFrom].range.getStart());
        EXPECT_EQ(spans.outer.getEnd(), w[c.outerTo].range.getEnd());
        EXPECT_EQ(spans.core.getStart(), w[c.coreFrom].range.getStart());
        EXPECT_EQ(spans.core.getEnd(), w[c.coreTo].range.getEnd());
    }
    EXPECT_EQ(CorrectionHighlight::compute({}, 5000, *text, 10).word, -1);
}

/// Records questions and messages; questions are answered with `answer`.
class RecordedMessages : public UserMessages {
public:
    int ask(const UserMessage& message) override {
        hintKeys.push_back(message.hintKey.utf8_string());
        return answer;
    }
    std::optional<int> getSuppressedAnswer(const wxString&, MessageButtons) override {
        return std::nullopt;
    }
    std::vector<std::string> hintKeys;
    int answer = wxID_NO;
};

class CorrectionModeTest : public katest::ControllersFixture {
public:
    void SetUp() override {
        ControllersFixture::SetUp();
        CommandRegistry::createCommandStack(project);
        mainPrefs->ChangePref(PREFID_CORRECTION_MODE, true);
        // Two words per timestamp, every two seconds: an automatic transcript.
        std::vector<int> stamped;
        for (int i = 0; i < 40; i += 2)
            stamped.push_back(i);
        makeWords(text, 40, stamped);
        ASSERT_TRUE(text->isAutomaticTranscript());
        editor->clear();
        editor->addText(text);
        editor->renderAll(false, kastr());
        controller = std::make_unique<AutoPlayPauseController>();
        controller->setEditor(editor);
        controller->setMediaPlayer(player);
        controller->setFilter(&filter);
    }
    void TearDown() override {
        controller.reset();
        // No word-time worker outlives the test: each ends and is joined, as at the program's
        // end (a worker that ended but was never joined is a thread leak).
        AutoPlayPauseController::joinWorkers(std::chrono::steady_clock::now() +
                                             std::chrono::seconds(60));
        EXPECT_EQ(AutoPlayPauseController::getRunningWorkerCount(), 0);
        ControllersFixture::TearDown();
    }
    void showInFilter(const std::shared_ptr<Text>& shown) {
        FilterData data;
        data.setTexts(std::vector<std::shared_ptr<Text>>{shown});
        filter.setData(data);
    }
    bool computed(int count) {
        return waitFor([&] {
            return controller->getComputationCount() == count && !controller->isComputing() &&
                   !controller->getWordTimes().empty();
        });
    }
    SingleFilter filter;
    std::unique_ptr<AutoPlayPauseController> controller;
};

TEST_F(CorrectionModeTest, PlayingHighlightsTheSpokenWordsAndTheCaretFollowsUntilMoved) {
    RecordedMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    showInFilter(text);
    EXPECT_TRUE(messages.hintKeys.empty()) << "correction is on already";
    ASSERT_TRUE(computed(1));
    ASSERT_TRUE(playFrom(9000));
    ASSERT_TRUE(waitFor([&] { return editor->getState().highlightRange.getDocument() == text; }));
    EXPECT_EQ(editor->getState().coreHighlightRange.getDocument(), text);
    const int followed = editor->getModel().getCaretPosition().getPos();
    EXPECT_GT(followed, text->getContent().find(u"w8"));
    EXPECT_TRUE(controller->isFollowingCaret());
    // For review: the outer and the core highlight while the transcript plays.
    katest::saveScreenshot(frame, "correction-mode-playing");

    // The user moves the caret: playback pauses and the caret stays.
    const int w3 = int(text->getContent().find(u"w3"));
    editor->setCaretPosition(w3, text, true);
    ASSERT_TRUE(paused());
    EXPECT_FALSE(controller->isFollowingCaret());
    // The next start plays from the caret's word and follows again.
    player->play();
    ASSERT_TRUE(waitFor([&] { return controller->isFollowingCaret(); }));
    EXPECT_TRUE(waitFor([&] {
        return player->isPlaying() && player->getMediaPosMillis() >= 2000 &&
               player->getMediaPosMillis() < 6000;
    })) << player->getMediaPosMillis();
}

TEST_F(CorrectionModeTest, EditsOfOneCommandContextGiveOneComputation) {
    showInFilter(text);
    ASSERT_TRUE(computed(1));
    CommandChain paste(project, UNDO_CONTEXT_REPLACE_SELECTIONS);
    for (int i = 0; i < 5; ++i)
        paste.add(
            [&] { return DocumentCommand::createInsertPlainTextCommand(text, 0, u"new ", {}); });
    paste.execute();
    ASSERT_TRUE(computed(2));
    EXPECT_FALSE(waitFor([&] { return controller->getComputationCount() > 2; },
                         std::chrono::milliseconds(400)));
    EXPECT_EQ(controller->getWordTimes().front().range, Range(0, 3));
}

TEST_F(CorrectionModeTest, TheQuestionForAnAutomaticTranscriptAndTheMessageForOtherTexts) {
    RecordedMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    mainPrefs->ChangePref(PREFID_CORRECTION_MODE, false);
    messages.answer = wxID_YES;
    showInFilter(text);
    ASSERT_EQ(messages.hintKeys,
              std::vector<std::string>{PREFID_SHOW_ENABLE_CORRECTIONMODE_QUESTION});
    EXPECT_TRUE(mainPrefs->GetPrefBool(PREFID_CORRECTION_MODE));
    EXPECT_TRUE(controller->isCorrectionMode());

    // A text that is no automatic transcript: the message, and the highlight goes.
    editor->getModel().highlightTextRange(DocRange(text, Range(0, 2)));
    auto manual = makeText(u"Manual", katest::sine30());
    manual->setContent(u"a text typed by hand without any timestamps", {0});
    showInFilter(manual);
    ASSERT_EQ(messages.hintKeys.size(), 2u);
    EXPECT_EQ(messages.hintKeys.back(), PREFID_SHOW_CORRECTION_MODE_DISABLED_MESSAGE);
    EXPECT_NE(editor->getState().highlightRange.getDocument(), text);
    EXPECT_EQ(editor->getState().highlightRange, DocRange());

    // Analysis mode: neither.
    setMode(ANALYSIS);
    mainPrefs->ChangePref(PREFID_CORRECTION_MODE, false);
    showInFilter(text);
    EXPECT_EQ(messages.hintKeys.size(), 2u);
}

// The question's box takes the keyboard while it shows; once it closes, the keyboard is in the
// editor again, where the user types on (the focus was in another control before).
TEST_F(CorrectionModeTest, TheKeyboardIsInTheEditorAfterTheQuestion) {
    MessageDlgUserMessages boxes;
    ScopedUiHook<UserMessages> hook(boxes);
    mainPrefs->ChangePref(PREFID_CORRECTION_MODE, false);
    other->SetFocus();
    ASSERT_TRUE(waitFor([&] { return wxWindow::FindFocus() == other; }));
    bool asked = false;
    katest::whenMessageBoxShown([&asked](MessageDlg* box) {
        asked = true;
        box->close(MessageDlg::ID_NO);
    });
    showInFilter(text);
    ASSERT_TRUE(asked);
    EXPECT_FALSE(mainPrefs->GetPrefBool(PREFID_CORRECTION_MODE));
    EXPECT_TRUE(waitFor([&] {
        wxWindow* focus = wxWindow::FindFocus();
        return focus && (focus == editor || editor->IsDescendant(focus));
    })) << "the focus is in "
        << (wxWindow::FindFocus() ? wxWindow::FindFocus()->GetName() : "none");
}

TEST_F(CorrectionModeTest, TheCorrectionRowIsEnabledExactlyForAnAutomaticTranscript) {
    RecordedMessages messages;
    ScopedUiHook<UserMessages> hook(messages);
    auto* panel = AutomaticFunctionsManager::create(frame);
    const auto rowEnabled = [&] {
        return panel->getSwitch(AutomaticFunctionsManager::CORRECTION_MODE_ID)->isEnabled();
    };
    showInFilter(text);
    ASSERT_FALSE(rowEnabled()) << "the panel starts disabled";
    controller->setAutomaticManager(panel);
    EXPECT_TRUE(rowEnabled()) << "told the shown text's state at once";

    auto manual = makeText(u"Manual", katest::sine30());
    manual->setContent(u"a text typed by hand without any timestamps", {0});
    showInFilter(manual);
    EXPECT_FALSE(rowEnabled());
    showInFilter(text);
    EXPECT_TRUE(rowEnabled());

    // A panel destroyed first is forgotten.
    panel->Destroy();
    processEvents();
    showInFilter(manual);
    controller->setAutomaticManager(nullptr);
}

/// Gives the fixture's text a long transcript, so that a word-time worker is still busy for a
/// while after it started.
void correctionModeGiveLongTranscript(const std::shared_ptr<Text>& text) {
    kastr content;
    Text::TimestampList stamps;
    for (int i = 0; i < 200000; ++i) {
        if (i % 2 == 0) {
            stamps.emplace_back(int(content.size()), Timestamp(long(i) * 500));
            content += TS_CHAR;
        }
        content += u"word ";
    }
    text->setContent(content, {0});
    text->getTimestampsRef() = stamps;
}

TEST_F(CorrectionModeTest, AControllerDestroyedWhileItComputesIsNeverTouchedAgain) {
    correctionModeGiveLongTranscript(text);
    showInFilter(text);
    ASSERT_TRUE(waitFor([&] { return controller->isComputing(); }));
    controller.reset();
    // The worker ends on its own and its result comes back to nobody; under AddressSanitizer
    // any touch of the freed controller fails the test.
    ASSERT_TRUE(waitFor([] { return AutoPlayPauseController::getRunningWorkerCount() == 0; },
                        std::chrono::seconds(60)));
    processEvents();
}

TEST_F(CorrectionModeTest, TheProgramsEndJoinsAWorkerStillComputing) {
    correctionModeGiveLongTranscript(text);
    showInFilter(text);
    ASSERT_TRUE(waitFor([&] { return controller->isComputing(); }));
    // The end waits for the worker instead of leaving it running into the static destruction:
    // when the join returns the worker has ended and its result waits on the GUI thread.
    AutoPlayPauseController::joinWorkers();
    EXPECT_EQ(AutoPlayPauseController::getRunningWorkerCount(), 0);
    processEvents();
    EXPECT_FALSE(controller->isComputing());
    EXPECT_EQ(controller->getWordTimes().size(), 200000u);
}

} // namespace
