// The editor model's transcription keys without a window: Enter with the timestamp and speaker
// preferences, the next speaker's choice, timestamps at the caret, speakers detected on a colon
// and mnemonic expansion. Texts are written with
// '|' for the paragraph sign, '@' for a timestamp and '#' for a speaker marker. Every inserting
// case checks that one undo gives back the saved project and redo the state after.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/Mnemonics.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/EditorInputPolicy.h"
#include "editorcore/TimestampToken.h"
#include "export/KaProjectWriter.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

namespace {

// One character of notation becomes exactly one kachar, so positions counted in a test's string
// are positions in the content: in "#ab @|#" the timestamp is at 4 and the second speaker marker
// at 6. Other characters are converted as they are, a line feed included, so the notation is meant
// for plain ASCII.
kastr editorLineBreaksFromNotation(const std::string& notation) {
    kastr out;
    for (const char c : notation)
        out += c == '|' ? PAR_CHAR : c == '@' ? TS_CHAR : c == '#' ? PERSON_CHAR : kachar(c);
    return out;
}

// The inverse for texts written in that notation. Other characters are narrowed to char, so
// content outside ASCII would not survive; tests with a line feed still compare correctly because
// it passes through unchanged.
std::string editorLineBreaksToNotation(const kastr& content) {
    std::string out;
    for (const kachar c : content)
        out += c == PAR_CHAR ? '|' : c == TS_CHAR ? '@' : c == PERSON_CHAR ? '#' : char(c);
    return out;
}

/// Refuses every paragraph sign.
class NoParagraphs : public EditorInputPolicy {
public:
    // A default state, so that only constrainInsertion decides in this policy.
    EditorInputLimitState evaluate(const Document*) const override { return {}; }
    // The answer covers the whole inserted string: one paragraph sign in it refuses everything,
    // including a timestamp or marker that comes with it. A line feed is a different character and
    // passes.
    EditorInputConstraint constrainInsertion(const Document*, const Range&,
                                             const kastr& text) const override {
        EditorInputConstraint result;
        result.allowed = text.find(PAR_CHAR) == kastr::npos;
        result.blocked = !result.allowed;
        // The text goes back unaltered in both cases; the policy refuses but never shortens.
        result.text = text;
        return result;
    }
};

// Fixture with one project, one text and one model on a recording view. It replaces three pieces
// of global state, the preferences, the mode and the active project, and TearDown has to put them
// back for tests that follow. Table tests usually open a project for each case; as they close it
// again at the end of the pass, they call openProject once more after the loop, so that TearDown
// has a live project to close.
class EditorLineBreaksTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = std::make_unique<PreferenceManager>(wxString(std::getenv("HOME")) +
                                                    "/line-break-prefs.txt");
        // Kept so that TearDown can put the global pointer back before the fixture, and with it
        // the object behind `prefs`, is destroyed.
        previousPrefs = mainPrefs;
        mainPrefs = prefs.get();
        // The default for tests that set nothing themselves: a timestamp at the paragraph's end
        // and the next speaker, with correction mode off. Hence "#ab" becomes "#ab @|#" on Enter
        // once the text is the player's media provider.
        setEnterPrefs(PREFOPT_TIMESTAMP_ON_PARA_END, true);
        GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
        // Read before setMode below overwrites it.
        previousMode = globalSwitch->getMode();
        globalSwitch->enabledMode(TRANSCRIPTION);
        globalSwitch->enabledMode(ANALYSIS);
        globalSwitch->setMode(TRANSCRIPTION);
        openProject();
    }
    void TearDown() override {
        // The model goes first, while the test's preferences and mode are still in force; only
        // then are the globals restored.
        closeProject();
        // NO_MODE means that no mode was set before the test, and then the current one is left as
        // it is.
        if (previousMode != NO_MODE)
            GlobalSwitch::getInstance()->setMode(previousMode);
        mainPrefs = previousPrefs;
    }
    // Builds the project, its command stack and a new model, in this order: the stack is looked up
    // by the project. The view is shared by successive models, so its recorded actions are cleared
    // last and the counts of a case start at zero.
    void openProject() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        // The stack that checkOneUndoStep drives. It belongs to this project, so it has to be
        // fetched again whenever `project` changes.
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        view.actions.clear();
    }
    // Releases from the user down to the owner: the model, then the text it shows, then the active
    // project, then the registry entry. `project` and `stack` keep their old values until
    // openProject replaces them.
    void closeProject() {
        model.reset();
        text.reset();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    // A null type turns timestamps on Enter off; any other string turns them on, even one the
    // model does not know. Correction mode is switched off by each call, so a test that wants it
    // must set it afterwards.
    void setEnterPrefs(const char* type, bool person) {
        mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER, type != nullptr);
        mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE, type ? type : "");
        mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, person);
        mainPrefs->ChangePref(PREFID_CORRECTION_MODE, false);
    }
    /// Shows the text with persons named by `names` ("AB": A and B) and one speaker per marker
    /// from `speakers`, the caret at the position.
    std::shared_ptr<Text> show(const std::string& notation, const std::string& names,
                               const std::string& speakers, int caretPos) {
        // Can be called several times in a test. Each call adds one more text to the project and
        // points `text` and the model at it, while the command stack and the preferences stay as
        // they are. The media provider has to be set again, because it is named by text.
        const kastr content = editorLineBreaksFromNotation(notation);
        text = DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        // Increased before use, so the first timestamp gets 2000, the second 3000 and so on. The
        // distinct values make it visible if timestamps are swapped or lost.
        long millis = 1000;
        for (int p = 0; p < static_cast<int>(content.size()); ++p)
            if (content[static_cast<size_t>(p)] == TS_CHAR)
                text->insertTimestamp(p, millis += 1000);
        // Insertion order is the order of the persons, which the choice of the next speaker
        // depends on.
        for (const char name : names) {
            auto person = std::make_shared<Person>(kastr(1, kachar(name)), text, project);
            PersonRegistry::insert(person, text, -1, false);
        }
        const std::vector<int> markers = text->getPersonCharPositions();
        EXPECT_EQ(markers.size(), speakers.size()) << "one speaker per marker";
        // A turn runs from its marker up to the next marker or the text's end. For "#ab|#cd" the
        // markers are at 0 and 4, which gives the ranges (0, 4) and (4, 3); the paragraph sign
        // belongs to the turn before it. The second bound keeps the loop inside `speakers` when
        // the count check above has failed.
        for (size_t i = 0; i < markers.size() && i < speakers.size(); ++i) {
            const int end = i + 1 < markers.size() ? markers[i + 1] : text->getContentLength();
            // The speaker is looked up by name among the persons inserted above, so each letter in
            // `speakers` must also occur in `names`; otherwise person() gives null.
            auto info =
                MetaInfoRegistry::createAndInsertPersonMetaInfo(person(speakers[i]), project);
            PassageRegistry::insert(PassageRegistry::createMetaInfoRange(
                                        text, Range(markers[i], end - markers[i]), info),
                                    false);
        }
        model->setData({DocRange(text, Range(0, 0))});
        model->renderAll(false, kastr());
        model->setCaretPosition(caretPos, text.get(), false);
        return text;
    }
    // Searches the persons of the current text only and compares the full name with the one
    // letter. Null when there is none.
    std::shared_ptr<Person> person(char name) const {
        for (const auto& p : PersonRegistry::getPersons(text.get()))
            if (p->getName() == kastr(1, kachar(name)))
                return p;
        return nullptr;
    }
    /// The name of the speaker in force at the position; "-" when none.
    std::string nameAt(int position) const {
        // Asks for the person at a character position, which suits a marker's own position. For
        // the caret, speakerAt asks by another rule.
        auto p = PersonRegistry::getPerson(text.get(), position);
        return p ? editorLineBreaksToNotation(p->getName()) : "-";
    }
    /// The speaker whose turn takes text typed at the position: its name, or '-'.
    char speakerAt(int position) const {
        auto p = PersonRegistry::getActivePersonAtCaret(text.get(), position);
        // Only the first letter is compared, which is enough because the cases that use it name
        // their persons with one letter.
        return p ? char(p->getName()[0]) : '-';
    }
    // Gives -1 when the caret is in no document, a value that no expected position uses.
    int caret() const {
        const DocPos pos = model->getCaretPosition();
        return pos.getDocument() ? pos.getPos() : -1;
    }
    // The project as it would be written to a file, so a comparison covers timestamps, persons and
    // turns as well as the text. The modification times are cut out, since they may differ between
    // two otherwise equal states.
    std::string saved() const {
        static const std::regex modified(R"( modifiedUTC="[^"]*")");
        return std::regex_replace(KaProjectWriter::printProject(project), modified, "");
    }
    /// Runs the action; checks that one undo gives back the project as before and redo the
    /// project as after.
    void checkOneUndoStep(const std::function<void()>& action) {
        // Taken after the test's own setup, which therefore does not count as part of the step.
        const std::string before = saved();
        action();
        const std::string after = saved();
        // Nothing changed, so there is no step to take back, and an undo here would hit whatever
        // came earlier. Whether the action should have changed something is left to the caller's
        // own check of the content.
        if (after == before)
            return;
        // Exactly one undo: had the action left two steps on the stack, this would stop at the
        // state between them and the comparison would fail.
        stack->undo();
        EXPECT_EQ(saved(), before) << "undo";
        // Leaves the project in the state after the action, so the callers can check the content
        // afterwards as if no undo had happened.
        stack->redo();
        EXPECT_EQ(saved(), after) << "redo";
    }

    std::unique_ptr<PreferenceManager> prefs;
    PreferenceManager* previousPrefs = nullptr;
    GlobalMode previousMode = NO_MODE;
    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    std::shared_ptr<Text> text;
    // Declared before `model`, which is built on it, so it is destroyed after the model.
    FakeView view;
    std::unique_ptr<EditorModel> model;
};

// Runs Enter through combinations of mode, media, preferences and caret position. Each case
// compares the text, the caret and the speaker in force there, and with a timestamp expected also
// its time.
TEST_F(EditorLineBreaksTest, EnterCases) {
    struct Case {
        const char* name;
        std::string content, names, speakers;
        int caret;
        const char* type; // null: no timestamps on Enter
        // `media` makes the text the player's media provider; without it Enter has no time to
        // insert.
        bool personOnEnter, media;
        GlobalMode mode;
        std::string expected;
        int caretAfter;
        char speakerAfter; // at the caret after
    };
    const char* END = PREFOPT_TIMESTAMP_ON_PARA_END;
    const char* START = PREFOPT_TIMESTAMP_ON_PARA_START;
    const char* BOTH = PREFOPT_TIMESTAMP_ON_PARA_START_AND_END;
    // The expected strings show where blanks go. After "#ab" the end timestamp brings its own
    // blank, "#ab @|#", and the caret lands at 7 behind the new marker; after "#ab " the existing
    // blank serves and no second one is added. A start timestamp follows the marker and has a
    // blank behind it: with both, "#ab @|#@ " puts the caret at 9. In the middle of a word, "#a|#@
    // b" puts it at 6, just before the rest of the word.
    const std::vector<Case> cases = {
        {"analysis mode: the sign only", "#ab", "AB", "A", 2, BOTH, true, true, ANALYSIS, "#a|b", 3,
         'A'},
        {"no media of the text: no timestamp, still the speaker", "#ab", "AB", "A", 3, END, true,
         false, TRANSCRIPTION, "#ab|#", 5, 'B'},
        {"A is followed by B", "#ab", "AB", "A", 3, END, true, true, TRANSCRIPTION, "#ab @|#", 7,
         'B'},
        {"B is followed by A", "#ab|#cd", "AB", "AB", 7, END, true, true, TRANSCRIPTION,
         "#ab|#cd @|#", 11, 'A'},
        {"no persons: no marker", "ab", "", "", 2, END, true, true, TRANSCRIPTION, "ab @|", 5, '-'},
        {"one active person alone: no marker", "#ab", "A", "A", 3, END, true, true, TRANSCRIPTION,
         "#ab @|", 6, 'A'},
        {"a space before the caret is kept", "#ab ", "AB", "A", 4, END, true, true, TRANSCRIPTION,
         "#ab @|#", 7, 'B'},
        {"both timestamps", "#ab", "AB", "A", 3, BOTH, true, true, TRANSCRIPTION, "#ab @|#@ ", 9,
         'B'},
        {"start timestamp in the middle of a word", "#ab", "AB", "A", 2, START, true, true,
         TRANSCRIPTION, "#a|#@ b", 6, 'B'},
        {"neither preference: the sign only", "#ab", "AB", "A", 3, nullptr, false, true,
         TRANSCRIPTION, "#ab|", 4, 'A'},
        {"an unknown type adds no timestamp", "#ab", "AB", "A", 3, "para_end", true, true,
         TRANSCRIPTION, "#ab|#", 5, 'B'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openProject();
        setEnterPrefs(c.type, c.personOnEnter);
        // Set for each case, because the analysis case would otherwise carry its mode into the
        // next ones.
        GlobalSwitch::getInstance()->setMode(c.mode);
        show(c.content, c.names, c.speakers, c.caret);
        if (c.media)
            model->setLastPlayerMediaProvider(text);
        // A time that show() would not assign. As no case starts with a timestamp, the first one
        // in the text must be the one that Enter inserted.
        model->setMediaTime(61000);
        // The list names the modes in which Enter adds its extras. In the analysis case the
        // current mode is not in it, and the paragraph sign alone is expected although both
        // preferences are on.
        checkOneUndoStep([&] { model->insertLineBreak({TRANSCRIPTION}); });
        EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), c.expected);
        EXPECT_EQ(caret(), c.caretAfter);
        EXPECT_EQ(speakerAt(caret()), c.speakerAfter);
        if (c.expected.find('@') != std::string::npos) {
            // Stops here if there is no timestamp, since front() on an empty list is undefined.
            ASSERT_FALSE(text->getTimestamps().empty());
            EXPECT_EQ(text->getTimestamps().front().second.getMillis(), 61000);
            EXPECT_EQ(model->getLastTimestamp().getMillis(), 61000);
        }
        // Correction mode is off in these cases, so Enter must not start the player.
        EXPECT_EQ(view.count(EditorAction::PLAY_ON_POS), 0);
        closeProject();
    }
    // closeProject has removed the last case's project; TearDown needs one of its own.
    openProject();
}

TEST_F(EditorLineBreaksTest, CorrectionModePlaysFromTheNewLineOnAnAutomaticTranscriptOnly) {
    // Five timestamps over five words make an automatic transcript.
    for (const bool automatic : {true, false}) {
        SCOPED_TRACE(automatic);
        // Neither text has persons, so Enter adds no marker. The second is long enough in words
        // but has no timestamp at all, and so must not count as an automatic transcript.
        show(automatic ? "a @b @c @d @e @" : "a b c d e f g h i j k l m", "", "", 1);
        // Turned on after show() and within the loop; the type is changed directly because
        // setEnterPrefs would turn correction mode off again.
        mainPrefs->ChangePref(PREFID_CORRECTION_MODE, true);
        mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE,
                              PREFOPT_TIMESTAMP_ON_PARA_START_AND_END);
        model->setLastPlayerMediaProvider(text);
        // Both passes share one view, so actions from the first, or from showing the text, must
        // not be counted.
        view.actions.clear();
        model->insertLineBreak({TRANSCRIPTION});
        EXPECT_EQ(view.count(EditorAction::PLAY_ON_POS), automatic ? 2 : 0);
    }
}

TEST_F(EditorLineBreaksTest, RefusedParagraphSignInsertsNothing) {
    show("#ab", "AB", "A", 3);
    model->setLastPlayerMediaProvider(text);
    // Enter would insert "#ab @|#" here. The policy sees the paragraph sign and refuses, and no
    // part of the insertion may remain, neither the timestamp nor the marker.
    model->setInputPolicy(std::make_shared<NoParagraphs>());
    const std::string before = saved();
    model->insertLineBreak({TRANSCRIPTION});
    EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), "#ab");
    // Goes beyond the text: a new turn or a stray timestamp entry would show up in the saved
    // project.
    EXPECT_EQ(saved(), before);
}

// Enter followed by Backspace must cancel out for each timestamp type. The flags tell
// deleteCharacter which timestamps around the paragraph sign belong to it, so they have to match
// the type that Enter worked with.
TEST_F(EditorLineBreaksTest, BackspaceAtTheNewParagraphTakesWhatEnterAdded) {
    struct Case {
        const char* type;
        bool atEnd, atStart;
    };
    const std::vector<Case> cases = {
        {PREFOPT_TIMESTAMP_ON_PARA_END, true, false},
        {PREFOPT_TIMESTAMP_ON_PARA_START, false, true},
        {PREFOPT_TIMESTAMP_ON_PARA_START_AND_END, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        openProject();
        setEnterPrefs(c.type, true);
        show("#ab", "AB", "A", 3);
        model->setLastPlayerMediaProvider(text);
        // Taken before Enter, unlike the state inside checkOneUndoStep, which is taken between
        // Enter and Backspace.
        const std::string before = saved();
        model->insertLineBreak({TRANSCRIPTION});
        // Without this, an Enter that did nothing would let the comparisons with "#ab" below
        // succeed for the wrong reason.
        ASSERT_NE(editorLineBreaksToNotation(text->getContent()), "#ab");
        // Backspace right behind the paragraph sign.
        model->setCaretPosition(static_cast<int>(text->getParaStarts().back()), text.get(), false);
        // False deletes backwards. With the end timestamp the caret is at 6 in "#ab @|#": the sign
        // and the blank with the timestamp go before it, the marker behind it.
        checkOneUndoStep([&] { model->deleteCharacter(false, c.atEnd, c.atStart); });
        EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), "#ab");
        EXPECT_EQ(saved(), before) << "all that Enter added is gone";
        closeProject();
    }
    openProject();
}

// Checks the choice by itself, without an insertion. By index in the text's list of persons, an
// even one is followed by the second person and an odd one by the first, so with more than two
// persons the keys fall back to the first two.
TEST_F(EditorLineBreaksTest, NextPersonRule) {
    struct Case {
        const char* name;
        std::string content, names, speakers;
        int position;
        char expected;
    };
    // In "#a|#b|#c|#d" the positions 1, 4, 7 and 10 lie in the turns of A, B, C and D. C has index
    // 2, even, and gives B; D has index 3, odd, and gives A. A person alone has no second one, so
    // the result is null and no marker would follow.
    const std::vector<Case> cases = {
        {"no persons", "ab", "", "", 1, '-'},
        {"no active speaker: the first", "ab", "AB", "", 1, 'A'},
        {"the first: the second", "#a|#b|#c|#d", "ABCD", "ABCD", 1, 'B'},
        {"the second: the first", "#a|#b|#c|#d", "ABCD", "ABCD", 4, 'A'},
        {"a third (even index): the second", "#a|#b|#c|#d", "ABCD", "ABCD", 7, 'B'},
        {"a fourth (odd index): the first", "#a|#b|#c|#d", "ABCD", "ABCD", 10, 'A'},
        {"fewer persons than n", "#a", "A", "A", 1, '-'},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The caret stays at 0 because the function is given its position as an argument and does
        // not read the model's caret.
        show(c.content, c.names, c.speakers, 0);
        auto next = EditorModel::pickNextPersonForLineBreak(text, c.position);
        EXPECT_EQ(next ? char(next->getName()[0]) : '-', c.expected);
    }
    // A null text is accepted and means no next person.
    EXPECT_EQ(EditorModel::pickNextPersonForLineBreak(nullptr, 0), nullptr);
}

// Checks which blanks a timestamp brings and where the caret goes. A blank is put on either side
// unless one is there already, and none is added behind it at the end of a paragraph or of the
// text.
TEST_F(EditorLineBreaksTest, TimestampsAtTheCaret) {
    struct Case {
        const char* name;
        std::string content, names, speakers;
        int caret;
        std::string expected;
        int caretAfter;
    };
    // "ab cd" with the caret at 2 gets one new blank and uses the old one behind the timestamp;
    // the caret still passes it and ends at 5, as in "abcd". Before a first speaker the timestamp
    // must not slip into the turn, so it gets a paragraph of its own and the caret stays at 1, in
    // front of the sign.
    const std::vector<Case> cases = {
        {"in the middle of a word", "abcd", "", "", 2, "ab @ cd", 5},
        {"at a paragraph's end", "ab|cd", "", "", 2, "ab @|cd", 4},
        {"at the text's end", "ab", "", "", 2, "ab @", 4},
        {"before a space", "ab cd", "", "", 2, "ab @ cd", 5},
        {"at 0 before a first speaker", "#ab", "A", "A", 0, "@|#ab", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        show(c.content, c.names, c.speakers, c.caret);
        model->setMediaTime(4321);
        // The caret is checked before undo and redo, which place only an active editor's.
        checkOneUndoStep([&] {
            model->insertTimestamp(model->getMediaTime());
            EXPECT_EQ(caret(), c.caretAfter);
        });
        EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), c.expected);
        // The texts start without timestamps, so exactly one may be there after the redo.
        ASSERT_EQ(text->getTimestamps().size(), 1u);
        EXPECT_EQ(text->getTimestamps().front().second.getMillis(), 4321);
        EXPECT_EQ(model->getLastTimestamp().getMillis(), 4321);
    }
}

// Deleting the selection and inserting must form a single step. If they were two commands, one
// undo would bring back only a part.
TEST_F(EditorLineBreaksTest, EnterAndATimestampReplaceTheSelectedText) {
    show("#ab cd ef", "AB", "A", 0);
    model->setLastPlayerMediaProvider(text);
    model->setMediaTime(3000);
    // The caret then goes to 7, the selection's end, and the selection must outlast that call.
    // With "cd " gone the text is "#ab ef" and the caret at 4, so the blank in front is already
    // there and only "@ " is added.
    model->addSelection(text, Range(4, 3)); // "cd "
    model->setCaretPosition(7, text.get(), false);
    checkOneUndoStep([&] { model->insertTimestamp(model->getMediaTime()); });
    EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), "#ab @ ef");
    EXPECT_FALSE(model->hasSelections());

    show("#ab cd ef", "AB", "A", 0);
    model->setLastPlayerMediaProvider(text);
    // Here both blanks go too. What is left is "#abef" with the caret at 3; Enter brings the blank
    // before the timestamp itself, and "ef" passes to B.
    model->addSelection(text, Range(3, 4)); // " cd "
    model->setCaretPosition(7, text.get(), false);
    checkOneUndoStep([&] { model->insertLineBreak({TRANSCRIPTION}); });
    EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), "#ab @|#ef");
    EXPECT_EQ(speakerAt(caret()), 'B');
}

// insertCurrentTimestamp does not insert anything itself: it asks the view, and the time arrives
// later through insertTimestamp. The test checks when that request is made and which text is
// remembered for it.
TEST_F(EditorLineBreaksTest, TheTimestampRequestNeedsAnEditableTextAndRecordsItsMedia) {
    show("ab", "", "", 1);
    // No player media provider has been set yet, so no time can belong to this text.
    EXPECT_FALSE(model->isTimestampAvailable(text));
    model->insertCurrentTimestamp();
    EXPECT_EQ(view.count(EditorAction::INSERT_TIMESTAMP), 1);
    // The asking text is the editor's provider; the player's stays until it has loaded.
    EXPECT_EQ(model->getLastEditorMediaProvider().lock(), text);
    // The request alone does not change the answer: remembering the asking text is not the same as
    // having its media loaded.
    EXPECT_FALSE(model->isTimestampAvailable(text));
    EXPECT_FALSE(model->isTimestampAvailable(nullptr));

    // The successful request above is dropped so that the next count covers the read-only text
    // alone.
    view.actions.clear();
    text->setUserEditingAllowed(false);
    model->insertCurrentTimestamp();
    EXPECT_EQ(view.count(EditorAction::INSERT_TIMESTAMP), 0);

    // A memo is no media provider: F8 there asks for nothing, and a timestamp goes nowhere.
    auto comment = std::make_shared<Comment>(text, Range(0, 1));
    auto memo = DocumentRegistry::createMemo(comment, u"memo", {0});
    comment->addMemo(memo);
    model->setData({DocRange(memo, Range(0, 0))});
    model->renderAll(false, kastr());
    model->setCaretPosition(2, memo.get(), false);
    model->insertCurrentTimestamp();
    EXPECT_EQ(view.count(EditorAction::INSERT_TIMESTAMP), 0);
    // Calls the insertion directly, past the request, to show that it checks the document by
    // itself.
    model->insertTimestamp(1000);
    EXPECT_EQ(memo->getContent(), u"memo");
}

// Delete with the caret before a speaker marker. Whether the timestamp behind the marker goes as
// well depends on whether the flags count start timestamps as something Enter adds.
TEST_F(EditorLineBreaksTest, DeleteOnASpeakerMarkerTakesTheStartTimestampWithIt) {
    struct Case {
        const char* type;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {PREFOPT_TIMESTAMP_ON_PARA_START, "#ab|cd"},
        {PREFOPT_TIMESTAMP_ON_PARA_START_AND_END, "#ab|cd"},
        {PREFOPT_TIMESTAMP_ON_PARA_END, "#ab|@ cd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        openProject();
        setEnterPrefs(c.type, true);
        show("#ab|#@ cd", "AB", "AB", 3);
        // Position 4 is the second marker in "#ab|#@ cd". With start timestamps "#@ " is removed
        // and "cd" is left; with end timestamps alone only "#" goes and "@ cd" stays.
        model->setCaretPosition(4, text.get(), false);
        // std::string makes this a comparison of characters; comparing two const char pointers
        // would compare addresses.
        const bool atEnd = std::string(c.type) != PREFOPT_TIMESTAMP_ON_PARA_START;
        const bool atStart = std::string(c.type) != PREFOPT_TIMESTAMP_ON_PARA_END;
        // True deletes forwards, the opposite of the Backspace test.
        checkOneUndoStep([&] { model->deleteCharacter(true, atEnd, atStart); });
        EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), c.expected);
        closeProject();
    }
    openProject();
}

// The line break is a line feed, not a paragraph sign, so the text keeps its single paragraph
// start and the caret only moves on by one, from 2 to 3.
TEST_F(EditorLineBreaksTest, InsertNewLineBreaksInsideTheParagraph) {
    show("abcd", "", "", 2);
    checkOneUndoStep([&] { model->insertNewLine(nullptr, model->getBlockWithCaret()); });
    EXPECT_EQ(text->getContent(), u"ab\ncd");
    EXPECT_EQ(text->getParaStarts().size(), 1u);
    EXPECT_EQ(caret(), 3);

    // Selects "ab" in "ab\ncd"; a line feed takes its place in front of the existing one.
    model->addSelection(text, Range(0, 2));
    checkOneUndoStep([&] { model->insertNewLine(nullptr, model->getBlockWithCaret()); });
    EXPECT_EQ(text->getContent(), u"\n\ncd") << "the selection is replaced";

    // This policy refuses paragraph signs, and a line feed is none, so it is the read-only state
    // that has to stop the insertion.
    model->setInputPolicy(std::make_shared<NoParagraphs>());
    text->setUserEditingAllowed(false);
    model->insertNewLine(nullptr, model->getBlockWithCaret());
    EXPECT_EQ(text->getContent(), u"\n\ncd") << "a read-only text";
}

// The name is what stands between the start of the paragraph, after any marker and start
// timestamp, and the caret. On success it is cut from the text and becomes the speaker of the
// turn. The colon itself is never in the content: detection runs before it would be typed, and its
// result tells whether the key is used up.
TEST_F(EditorLineBreaksTest, SpeakerDetectionOnAColon) {
    struct Case {
        const char* name;
        std::string content, names, speakers;
        bool detected;
        std::string expected;
        int markerAt;        // where the new turn starts
        std::string speaker; // its speaker
        size_t persons;      // the text's persons after
    };
    // In "#ab|#@ Cy" the marker at 4, the timestamp and its blank stay, only "Cy" is removed, and
    // the turn changes from B to Cy, who is the third person. In "#ab|A" there is no marker yet,
    // so one is inserted at 4 although A is already speaking. A line feed or a marker inside the
    // name, or a fourth word, leaves the text untouched.
    const std::vector<Case> cases = {
        {"a new person", "ab|Anna", "", "", true, "ab|#", 3, "Anna", 1},
        {"the text's own person", "ab|B", "AB", "", true, "ab|#", 3, "B", 2},
        {"three words are a name", "Anna Lena Sue", "", "", true, "#", 0, "Anna Lena Sue", 1},
        {"four words stay text", "Anna Lena Marie Sue", "", "", false, "Anna Lena Marie Sue", -1,
         "", 0},
        {"a line feed in the name", "An\nna", "", "", false, "An\nna", -1, "", 0},
        {"right after an Enter with two persons", "#ab|#Cy", "AB", "AB", true, "#ab|#", 4, "Cy", 3},
        {"a start timestamp and blank stay", "#ab|#@ Cy", "AB", "AB", true, "#ab|#@ ", 4, "Cy", 3},
        {"the named speaker's turn already", "#ab|#B", "AB", "AB", true, "#ab|#", 4, "B", 2},
        {"a new turn of the same speaker", "#ab|A", "A", "A", true, "#ab|#", 4, "A", 1},
        {"only markers", "#@", "A", "A", false, "#@", -1, "", 1},
        {"a colon as the first character", "", "", "", false, "", -1, "", 0},
        {"a marker inside the name", "a@b", "", "", false, "a@b", -1, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openProject();
        show(c.content, c.names, c.speakers,
             static_cast<int>(editorLineBreaksFromNotation(c.content).size()));
        // Compared below to tell a new turn from one merely continued.
        const size_t rangesBefore = PersonRegistry::getPersonTextRanges(text.get()).size();
        bool detected = false;
        checkOneUndoStep([&] { detected = model->detectPersonOnColon(); });
        EXPECT_EQ(detected, c.detected);
        EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), c.expected);
        EXPECT_EQ(PersonRegistry::getPersons(text.get()).size(), c.persons);
        // Cases without detection have -1 and skip the checks of the turn.
        if (c.markerAt >= 0) {
            EXPECT_EQ(nameAt(c.markerAt), c.speaker);
            EXPECT_EQ(caret(), static_cast<int>(editorLineBreaksFromNotation(c.expected).size()));
            for (const auto& p : PersonRegistry::getPersons(text.get()))
                EXPECT_EQ(p->getName().find_first_of(kastr{TS_CHAR, PERSON_CHAR}), kastr::npos);
        }
        // Tied to the case by its name: if the case is renamed, this check silently no longer
        // runs. Speaker and text alone could not show that A has two turns now, since A would be
        // in force at the marker either way.
        if (std::string(c.name) == "a new turn of the same speaker") {
            EXPECT_EQ(PersonRegistry::getPersonTextRanges(text.get()).size(), rangesBefore + 1);
        }
        // A detection reports typing once; the undo and redo inside checkOneUndoStep must not add
        // to it, nor may a refused one.
        EXPECT_EQ(view.count(EditorAction::EDITOR_TYPING), detected ? 1 : 0);
        closeProject();
    }
    openProject();
}

TEST_F(EditorLineBreaksTest, SpeakerDetectionTakesNoPersonOfAnotherTextAndCanBeTurnedOff) {
    // A second text in the same project with its own Anna. Persons belong to a text, so detection
    // must create a new Anna and not reuse this one.
    auto other = DocumentRegistry::createText(u"O", u"x", {0}, project);
    DocumentRegistry::insert(other, -1, project, false);
    auto stranger = std::make_shared<Person>(u"Anna", other, project);
    PersonRegistry::insert(stranger, other, -1, false);
    show("Anna", "", "", 4);
    ASSERT_TRUE(model->detectPersonOnColon());
    ASSERT_EQ(PersonRegistry::getPersons(text.get()).size(), 1u);
    EXPECT_NE(PersonRegistry::getPerson(text.get(), 0), stranger);
    EXPECT_EQ(nameAt(0), "Anna");

    show("Ben", "", "", 3);
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_ON_COLON, false);
    EXPECT_FALSE(model->detectPersonOnColon());
    EXPECT_EQ(text->getContent(), u"Ben");
    // Turned on again so that the refusal below can come only from the mode; the text and the
    // caret are still those that would be detected.
    mainPrefs->ChangePref(PREFID_PERSON_DETECTION_ON_COLON, true);
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    EXPECT_FALSE(model->detectPersonOnColon()) << "only in transcription";
}

// The blank typed right after a detection is the new label's own, once, and only while the caret
// and the text stand as the detection left them; a blank with no detection before it types.
TEST_F(EditorLineBreaksTest, OnlyTheBlankRightAfterADetectionIsTheLabels) {
    // `between` runs after the detection and before the key, `typed` is the key, and `labels`
    // tells whether the key is swallowed as the label's blank.
    const struct {
        const char* name;
        std::function<void(EditorModel&)> between;
        char32_t typed;
        bool labels;
    } cases[] = {
        {"a blank at once", [](EditorModel&) {}, U' ', true},
        {"a letter at once", [](EditorModel&) {}, U'x', false},
        {"a blank after the caret moved",
         [this](EditorModel& m) { m.setCaretPosition(0, text.get(), false); }, U' ', false},
        {"a blank after a letter was buffered", [](EditorModel& m) { m.appendToBuffer(u"x"); },
         U' ', false},
        {"a blank after the text changed",
         [this](EditorModel&) {
             // Changes the text by a command of its own, past the model's typing, so the model
             // must notice that the content is no longer what the detection left.
             Command::execute(DocumentCommand::createInsertTextCommand(
                 text, text->getContentLength(), u"y", {}));
         },
         U' ', false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        show("Anna", "", "", 4);
        // The model is the same for all cases, so this also shows that nothing remains from the
        // case before.
        EXPECT_FALSE(model->takeBlankAfterDetectedLabel(U' ')) << "no detection yet";
        ASSERT_TRUE(model->detectPersonOnColon());
        c.between(*model);
        EXPECT_EQ(model->takeBlankAfterDetectedLabel(c.typed), c.labels);
        // The chance is used up by the first key, whether it was taken or not: after the letter
        // "x" a blank is ordinary text again.
        EXPECT_FALSE(model->takeBlankAfterDetectedLabel(U' ')) << "a second blank types";
    }
}

TEST_F(EditorLineBreaksTest, TheTranscriptionKeysWithTheCaretBeyondTheContent) {
    // The text shrank behind the editor's back: its block still ends, and its caret stands,
    // beyond the content. No key may insert there.
    struct Case {
        const char* name;
        std::function<void(EditorModel&)> key;
    };
    const std::vector<Case> cases = {
        {"Enter", [](EditorModel& m) { m.insertLineBreak({TRANSCRIPTION}); }},
        {"Enter in analysis", [](EditorModel& m) { m.insertLineBreak({}); }},
        {"the line break", [](EditorModel& m) { m.insertNewLine(nullptr, m.getBlockWithCaret()); }},
        {"a timestamp", [](EditorModel& m) { m.insertTimestamp(5000); }},
        {"a colon", [](EditorModel& m) { m.detectPersonOnColon(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openProject();
        setEnterPrefs(PREFOPT_TIMESTAMP_ON_PARA_START_AND_END, true);
        show("#ab cd", "AB", "A", 6);
        model->setLastPlayerMediaProvider(text);
        // Sets the content past the model and the command stack. The content is now 3 long, while
        // the block still has its caret at 6.
        text->setContent(editorLineBreaksFromNotation("#ab"), {0});
        // Confirms the stale caret; had the model followed the change, the keys would not be
        // tested beyond the end.
        ASSERT_EQ(model->getBlockWithCaret()->getCaretPos(), 6);
        // Taken after the text shrank, so only the key's own effect is compared.
        const std::string before = saved();
        c.key(*model);
        EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), "#ab");
        EXPECT_EQ(saved(), before);
        closeProject();
    }
    openProject();

    // A caret asked for beyond the end lands at the end, and Enter works there.
    setEnterPrefs(PREFOPT_TIMESTAMP_ON_PARA_END, true);
    show("#ab", "AB", "A", 0);
    model->setLastPlayerMediaProvider(text);
    model->setMediaTime(2000);
    // The caret is limited to the content, and the position returned is the one really taken: 3
    // for "#ab", not 99.
    EXPECT_EQ(model->setCaretPosition(99, text.get(), false), 3);
    checkOneUndoStep([&] { model->insertLineBreak({TRANSCRIPTION}); });
    EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), "#ab @|#");
}

TEST_F(EditorLineBreaksTest, PersonsWithEmptyNames) {
    // Two persons without names: Enter changes to the other one, a colon never takes a nameless
    // person for a name, and the labels lay out.
    const kastr content = editorLineBreaksFromNotation("#ab");
    // Built by hand because show() names each person with one letter and finds the speakers by
    // name, which cannot tell two nameless persons apart.
    text = DocumentRegistry::createText(u"T", content, {0}, project);
    DocumentRegistry::insert(text, -1, project, false);
    auto first = std::make_shared<Person>(kastr(), text, project);
    auto second = std::make_shared<Person>(kastr(), text, project);
    PersonRegistry::insert(first, text, -1, false);
    PersonRegistry::insert(second, text, -1, false);
    auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(first, project);
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(0, 3), info), false);
    model->setData({DocRange(text, Range(0, 0))});
    model->renderAll(false, kastr());
    model->setCaretPosition(3, text.get(), false);
    // No timestamps, so Enter adds just the sign and the marker and the test needs no media.
    setEnterPrefs(nullptr, true);

    checkOneUndoStep([&] { model->insertLineBreak({TRANSCRIPTION}); });
    EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), "#ab|#");
    // Position 4 is the new marker. The persons are compared by pointer, as their names are equal.
    EXPECT_EQ(PersonRegistry::getPerson(text.get(), 4), second) << "the other nameless person";
    // Lays the text out again with the new nameless label; a height above 0 shows that the layout
    // came through.
    model->renderAll(false, kastr());
    EXPECT_GT(model->getContentSize().height, 0);

    EXPECT_EQ(EditorModel::findPersonOfText(text, kastr()), first)
        << "a nameless person is found only by the empty name";
    EXPECT_FALSE(model->detectPersonOnColon()) << "nothing typed: no name";
    EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), "#ab|#");

    model->setCaretPosition(5, text.get(), false);
    // The buffered letters must be in the text before the detection reads it. Written here,
    // outside the checked action, they are not part of the detection's undo step.
    model->appendToBuffer(u"Cy");
    model->writeBuffer();
    checkOneUndoStep([&] { EXPECT_TRUE(model->detectPersonOnColon()); });
    EXPECT_EQ(nameAt(4), "Cy") << "a new person of that name, not a nameless one";
    // The two nameless persons and Cy: Enter chose among those present and created none.
    EXPECT_EQ(PersonRegistry::getPersons(text.get()).size(), 3u);
}

class EditorMnemonicsTest : public EditorLineBreaksTest {
protected:
    void TearDown() override {
        // The mnemonics are a singleton that outlives the fixture, so they are emptied before the
        // base class closes the project.
        Mnemonics::getInstance().clear();
        EditorLineBreaksTest::TearDown();
    }
    void define(const kastr& abbreviation, const kastr& expansion) {
        Mnemonics::getInstance().setMnemonics({Mnemonic(abbreviation, expansion)});
    }
};

// Expansion replaces the abbreviation before the caret, and the whole result, with paragraphs,
// timestamps and speaker changes, must be one undo step. The placeholders between percent signs
// act like the keys, while marker characters in the mnemonic's own text are dropped.
TEST_F(EditorMnemonicsTest, Expansion) {
    struct Case {
        const char* name;
        kastr abbreviation, expansion;
        std::string content, names, speakers;
        bool media;
        GlobalMode mode;
        std::string expected;
    };
    // Starts from a kastr so that + joins characters; a plain literal plus a character would be
    // pointer arithmetic.
    const kastr markers = kastr(u"x") + TS_CHAR + u"y" + PERSON_CHAR + u"z";
    // "ee" in "#ab ee" leaves "#ab " behind, so the first Enter uses that blank: "#ab @|#". Then
    // "hm" is added and the second Enter brings its own blank, which gives "#ab @|#hm @|#". %time%
    // inserts the bare timestamp without blanks, "x@y". An empty expansion counts as none and
    // keeps the abbreviation, but one that is only a comment removes it and inserts nothing, so "a
    // mm" becomes "a ".
    const std::vector<Case> cases = {
        {"the comment and its blank are cut", u"p", u"(...) <-- Pause", "ab p", "", "", false,
         TRANSCRIPTION, "ab (...)"},
        {"two Enters with timestamps and speakers", u"ee", u"%enter%hm%enter%", "#ab ee", "AB", "A",
         true, TRANSCRIPTION, "#ab @|#hm @|#"},
        {"a time without media inserts nothing", u"tt", u"x%time%y", "a tt", "", "", false,
         TRANSCRIPTION, "a xy"},
        {"a time with media", u"tt", u"x%time%y", "a tt", "", "", true, TRANSCRIPTION, "a x@y"},
        {"a line break and a plain paragraph", u"nn", u"a%new%b%para%c", "#q nn", "AB", "A", true,
         TRANSCRIPTION, "#q a\nb|c"},
        {"analysis mode keeps the abbreviation", u"p", u"(...)", "ab p", "", "", false, ANALYSIS,
         "ab p"},
        {"looked up without the comma", u"mm", u"MM", "a,mm", "", "", false, TRANSCRIPTION, "a,MM"},
        {"looked up with a full stop", u"etc.", u"et cetera", "a etc.", "", "", false,
         TRANSCRIPTION, "a et cetera"},
        {"case counts", u"mm", u"MM", "a MM", "", "", false, TRANSCRIPTION, "a MM"},
        {"markers of the mnemonic's text are dropped", u"mk", markers, "a mk", "", "", false,
         TRANSCRIPTION, "a xyz"},
        {"an empty text leaves the abbreviation", u"mm", u"", "a mm", "", "", false, TRANSCRIPTION,
         "a mm"},
        {"a text of only a comment", u"mm", u"<-- x", "a mm", "", "", false, TRANSCRIPTION, "a "},
        {"at a text's start", u"mm", u"MM", "mm", "", "", false, TRANSCRIPTION, "MM"},
        {"no abbreviation before the caret", u"mm", u"MM", "a ", "", "", false, TRANSCRIPTION,
         "a "},
        {"parentheses of the text stay", u"b", u"hm (bejahend)", "#ab b", "A", "A", true,
         TRANSCRIPTION, "#ab hm (bejahend)"},
        {"parentheses between two Enters stay", u"i",
         u"%enter% hm (bejahend) %enter% <-- kurzer Sprechereinwurf", "#ab i", "AB", "A", true,
         TRANSCRIPTION, "#ab @|# hm (bejahend) @|#"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        openProject();
        GlobalSwitch::getInstance()->setMode(c.mode);
        define(c.abbreviation, c.expansion);
        show(c.content, c.names, c.speakers,
             static_cast<int>(editorLineBreaksFromNotation(c.content).size()));
        if (c.media)
            model->setLastPlayerMediaProvider(text);
        model->setMediaTime(2500);
        checkOneUndoStep([&] { model->insertMnemonic(model->getBlockWithCaret()); });
        EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), c.expected);
        // The caret ends behind the expansion, and also stays at the end when nothing was
        // expanded.
        EXPECT_EQ(caret(), static_cast<int>(editorLineBreaksFromNotation(c.expected).size()));
        if (c.expected.find('@') != std::string::npos) {
            EXPECT_EQ(text->getTimestamps().front().second.getMillis(), 2500);
        }
        closeProject();
    }
    openProject();
}

// Undo must first take back the blank and then the expansion, so typing after an expansion may not
// be merged into its step.
TEST_F(EditorMnemonicsTest, TheTypedSpaceIsAStepOfItsOwn) {
    define(u"p", u"(...) <-- Pause");
    show("ab p", "", "", 4);
    const std::string before = saved();
    model->insertMnemonic(model->getBlockWithCaret());
    model->appendToBuffer(u" ");
    model->writeBuffer();
    EXPECT_EQ(text->getContent(), u"ab (...) ");
    stack->undo();
    EXPECT_EQ(text->getContent(), u"ab (...)");
    stack->undo();
    EXPECT_EQ(saved(), before);
}

TEST_F(EditorMnemonicsTest, ReadOnlyLongAndStyledTexts) {
    define(u"mm", u"MM");
    show("a mm", "", "", 4);
    text->setUserEditingAllowed(false);
    model->insertMnemonic(model->getBlockWithCaret());
    EXPECT_EQ(text->getContent(), u"a mm") << "read-only";

    // Far longer than typed input, to show that the expansion arrives whole.
    const kastr longText(10000, u'w');
    define(u"ll", longText);
    show("a ll", "", "", 4);
    model->insertMnemonic(model->getBlockWithCaret());
    EXPECT_EQ(text->getContent(), u"a " + longText);

    // The abbreviation is bold up to the text's end, where typed text would not be: the first
    // piece stays bold.
    define(u"bb", u"one%para%two");
    show("a bb", "", "", 4);
    // Covers "bb" at 2 and 3, which is the end of the text. The style has to be taken from the
    // abbreviation before it is removed.
    text->getStyles().addStyle(Range(2, 2), STYLE_BOLD);
    checkOneUndoStep([&] { model->insertMnemonic(model->getBlockWithCaret()); });
    EXPECT_EQ(editorLineBreaksToNotation(text->getContent()), "a one|two");
    // Positions 2 and 4 are the first and last letters of "one", the piece before the paragraph
    // sign.
    EXPECT_TRUE(text->getStyles().getStyle(2) & STYLE_BOLD);
    EXPECT_TRUE(text->getStyles().getStyle(4) & STYLE_BOLD);
}

// Reads the timestamps from the laid-out blocks, not from the text, so it catches tokens that are
// looked up at outdated positions after the text has moved.
TEST_F(EditorLineBreaksTest, ShownTimestampsFollowAnInsertionItsUndoAndRedo) {
    show("ab @ cd|ef @ gh|ij @ kl", "", "", 1);
    // Walks the blocks from first to last and collects the times in the order shown; for this text
    // that is 2000, 3000, 4000. The cast is valid only behind hasTimeStamp().
    const auto shown = [&] {
        std::vector<int> out;
        for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
            for (const auto& token : b->getStyledText().getTokens())
                if (token->hasTimeStamp())
                    out.push_back(
                        static_cast<const TimestampToken&>(*token).getTimestamp().getMillis());
        return out;
    };
    const auto before = shown();
    // Inserting three letters at 1 moves the timestamps from 3, 11 and 19 to 6, 14 and 22,
    // including those in paragraphs that were not edited. Their times must stay the same.
    Command::execute(DocumentCommand::createInsertTextCommand(text, 1, u"xyz", {}));
    model->renderAll(true, kastr());
    EXPECT_EQ(shown(), before);
    // Moves the positions back by three, and the redo forward again; each needs a new layout
    // before the blocks are read.
    stack->undo();
    model->renderAll(true, kastr());
    EXPECT_EQ(shown(), before);
    stack->redo();
    model->renderAll(true, kastr());
    EXPECT_EQ(shown(), before);
}

} // namespace
