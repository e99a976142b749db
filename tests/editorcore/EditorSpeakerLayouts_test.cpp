// Speakers under the editor's edits in every layout that transcripts have: the speaker marker
// opening the paragraph (as typed in the program), a timestamp and then the marker (generated and
// imported transcripts, with or without a blank between), timestamps at both ends, and files of
// earlier versions whose ranges start at the timestamp (repaired as the reader repairs them).
// The model runs without a window; keys are the model's operations. Texts are written with '|'
// for the paragraph sign, '~' for a timestamp and '#' for a speaker marker.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "clipboard/ClipboardBackend.h"
#include "clipboard/KaClipboard.h"
#include "commands/AssignPersonCommand.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/PersonMarkerRepair.h"
#include "common/english_texts.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Selection.h"
#include "data/SpeakerLayout.h"
#include "data/Text.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/EditorCaret.h"
#include "uihooks/UiHook.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"
#include "utils/Timestamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

kastr fromNotation(const std::string& notation) {
    kastr out;
    for (const char c : notation)
        out += c == '|' ? PAR_CHAR : c == '~' ? TS_CHAR : c == '#' ? PERSON_CHAR : kachar(c);
    return out;
}

std::string toNotation(const kastr& content) {
    std::string out;
    for (const kachar c : content)
        out += c == PAR_CHAR      ? '|'
               : c == TS_CHAR     ? '~'
               : c == PERSON_CHAR ? '#'
               : c < 0x80         ? static_cast<char>(c)
                                  : '?';
    return out;
}

/// How a text's turns are laid out, and where its person ranges start and end.
enum class Layout {
    MarkerFirst,       ///< "#words ~": typed in the program, the timestamp closing the paragraph
    StampThenMarker,   ///< "~# words": generated, each range up to its paragraph's end
    StampBlankMarker,  ///< "~ #words": imported, each range up to the next marker
    StampsAtBothEnds,  ///< "~#words ~": timestamps on both ends of each paragraph
    RangeFromTheStamp, ///< "~# words" of an earlier version: each range starts at the timestamp
    /// The same, as the model held it before the reader repaired such files.
    UnrepairedRangeFromTheStamp,
};

const char* layoutName(Layout layout) {
    switch (layout) {
    case Layout::MarkerFirst:
        return "marker first";
    case Layout::StampThenMarker:
        return "timestamp then marker";
    case Layout::StampBlankMarker:
        return "timestamp, blank, marker";
    case Layout::StampsAtBothEnds:
        return "timestamps at both ends";
    case Layout::RangeFromTheStamp:
        return "range from the timestamp";
    case Layout::UnrepairedRangeFromTheStamp:
        return "range from the timestamp, not repaired";
    }
    return "?";
}

/// A turn's text: the words, the layout's markers, and its range's offsets within the
/// paragraph (from the marker, or the timestamp; up to the paragraph's end).
struct Turn {
    std::string paragraph;
    int rangeStart;
};

Turn turnOf(Layout layout, const std::string& words, bool last) {
    switch (layout) {
    case Layout::MarkerFirst:
        return {"#" + words + (last ? "" : " ~"), 0};
    case Layout::StampThenMarker:
        return {"~# " + words, 1};
    case Layout::StampBlankMarker:
        return {"~ #" + words, 2};
    case Layout::StampsAtBothEnds:
        return {"~#" + words + " ~", 1};
    case Layout::RangeFromTheStamp:
    case Layout::UnrepairedRangeFromTheStamp:
        return {"~# " + words, 0};
    }
    return {words, 0};
}

/// The caret commands reach the model under test, as they reach the active editor in the
/// program.
class ModelCaret : public EditorCaret {
public:
    EditorModel* model = nullptr;
    bool hasActiveEditor() const override { return model != nullptr; }
    std::optional<CaretLocation> getCaret() const override {
        const DocPos pos = model ? model->getCaretPosition() : DocPos();
        if (!pos.getDocument())
            return std::nullopt;
        return CaretLocation{pos.getDocument(), pos.getPos()};
    }
    void setCaretPosition(int position, const std::shared_ptr<Document>& document,
                          bool flag) override {
        if (model)
            model->setCaretPosition(position, document.get(), flag);
    }
    void setCaretPositionAndScroll(int position, const std::shared_ptr<Document>& document,
                                   int) override {
        setCaretPosition(position, document, false);
    }
};

class EditorSpeakerLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        prefs = std::make_unique<PreferenceManager>(wxString(std::getenv("HOME")) +
                                                    "/speaker-layout-prefs.txt");
        previousPrefs = mainPrefs;
        mainPrefs = prefs.get();
        mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER, true);
        mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE, PREFOPT_TIMESTAMP_ON_PARA_END);
        mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, true);
        mainPrefs->ChangePref(PREFID_CORRECTION_MODE, false);
        GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
        previousMode = globalSwitch->getMode();
        globalSwitch->enabledMode(TRANSCRIPTION);
        globalSwitch->enabledMode(ANALYSIS);
        globalSwitch->setMode(TRANSCRIPTION);
        backend = new MemoryClipboardBackend();
        clipboard = std::make_unique<KaClipboard>(std::unique_ptr<ClipboardBackend>(backend));
    }
    void TearDown() override {
        closeProject();
        if (previousMode != NO_MODE)
            GlobalSwitch::getInstance()->setMode(previousMode);
        mainPrefs = previousPrefs;
    }
    void closeProject() {
        caret.model = nullptr;
        model.reset();
        text.reset();
        if (project) {
            Project::setActiveProject(nullptr);
            ProjectRegistry::remove(project);
        }
        project.reset();
    }

    /// A new project with one text of the turns in the layout, spoken by A and B in turn, shown
    /// in a fresh model. A layout of an earlier version is repaired as the reader does.
    void show(Layout layout, const std::vector<std::string>& turns) {
        closeProject();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        caret.model = model.get();

        std::string notation;
        std::vector<int> starts;
        for (std::size_t i = 0; i < turns.size(); ++i) {
            if (i > 0)
                notation += "|";
            const Turn turn = turnOf(layout, turns[i], i + 1 == turns.size());
            starts.push_back(static_cast<int>(notation.size()) + turn.rangeStart);
            notation += turn.paragraph;
        }
        const kastr content = fromNotation(notation);
        text = DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        long millis = 0;
        for (int p = 0; p < text->getContentLength(); ++p)
            if (content[static_cast<std::size_t>(p)] == TS_CHAR)
                text->insertTimestamp(p, millis += 1000);
        const std::shared_ptr<Person> speakers[] = {addPerson(u"A"), addPerson(u"B")};
        const bool toTheNextMarker = layout == Layout::StampBlankMarker;
        for (std::size_t i = 0; i < starts.size(); ++i) {
            int end = text->getContentLength();
            if (i + 1 < starts.size())
                end = toTheNextMarker ? starts[i + 1]
                                      : text->getParaStartForPosition(starts[i + 1]) - 1;
            auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(speakers[i % 2], project);
            PassageRegistry::insert(
                PassageRegistry::createMetaInfoRange(text, Range(starts[i], end - starts[i]), info),
                false);
        }
        if (layout == Layout::RangeFromTheStamp)
            PersonMarkerRepair::moveRangeStartsToTheirMarkers(text);
        model->setData({DocRange(text, Range(0, 0))});
        model->renderAll(false, kastr());
        model->setLastPlayerMediaProvider(text);
    }
    std::shared_ptr<Person> addPerson(const kastr& name) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, false);
        return person;
    }

    /// The speaker markers with the name of the person each shows (of the range holding it;
    /// "?" for none), in text order.
    std::vector<std::pair<int, std::string>> markers() const {
        std::vector<std::pair<int, std::string>> out;
        for (int m : text->getPersonCharPositions()) {
            const std::shared_ptr<Person> person = PersonRegistry::getPerson(text.get(), m);
            out.emplace_back(m, person ? Converter::kastr2str(person->getName()) : "?");
        }
        return out;
    }
    /// The content and the speaker ranges, as a failure's fixture and to compare states.
    std::string fixture() const {
        std::string out = "\"" + toNotation(text->getContent()) + "\"";
        for (const auto& r :
             PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange)) {
            auto* info = dynamic_cast<PersonMetaInfo*>(r->getMetaInfo().get());
            out += " " +
                   (info && info->getPerson() ? Converter::kastr2str(info->getPerson()->getName())
                                              : std::string("?")) +
                   "[" + std::to_string(r->getStart()) + "," + std::to_string(r->getLength()) + "]";
        }
        return out;
    }
    /// Where undo and redo stand: the steps executed and not undone.
    std::size_t position() const { return stack->getExecutedList().size() - stack->getRedoCount(); }

    void backspaceAt(int position) {
        model->setCaretPosition(position, text.get(), false);
        model->deleteCharacter(false, false, false);
    }
    void typeAt(int position, const kastr& typed) {
        model->setCaretPosition(position, text.get(), false);
        model->appendToBuffer(typed);
        model->writeBuffer();
    }

    katest::EnglishTexts english;
    ModelCaret caret;
    ScopedUiHook<EditorCaret> caretHook{caret};
    std::unique_ptr<PreferenceManager> prefs;
    PreferenceManager* previousPrefs = nullptr;
    GlobalMode previousMode = NO_MODE;
    std::shared_ptr<Project> project;
    std::shared_ptr<CommandStack> stack;
    FakeView view;
    std::unique_ptr<EditorModel> model;
    MemoryClipboardBackend* backend = nullptr;
    std::unique_ptr<KaClipboard> clipboard;
    std::shared_ptr<Text> text;
};

const Layout allLayouts[] = {Layout::MarkerFirst, Layout::StampThenMarker, Layout::StampBlankMarker,
                             Layout::StampsAtBothEnds, Layout::RangeFromTheStamp};

} // namespace

// What a user did to a generated transcript: typed into the first paragraph's words and pressed
// Backspace once. Every turn keeps its marker and speaker, in every layout (also with ranges
// from the timestamps, as they were before the reader repaired them), and undo gives the text
// back as it was.
TEST_F(EditorSpeakerLayoutsTest, TypingAndOneBackspaceKeepEverySpeaker) {
    std::vector<Layout> layouts(std::begin(allLayouts), std::end(allLayouts));
    layouts.push_back(Layout::UnrepairedRangeFromTheStamp);
    for (const Layout layout : layouts) {
        SCOPED_TRACE(layoutName(layout));
        show(layout, {"one two", "three", "four five", "six"});
        const auto before = markers();
        const std::string start = fixture();
        ASSERT_EQ(before.size(), 4u);
        const bool repaired = layout != Layout::UnrepairedRangeFromTheStamp;
        if (repaired) {
            EXPECT_EQ(SpeakerLayout::check(*text), "") << start;
        }

        const int word = static_cast<int>(text->getContent().find(u"two"));
        typeAt(word, u"qrs");
        backspaceAt(word + 3);
        EXPECT_EQ(text->getPersonCharPositions().size(), before.size()) << fixture();
        if (repaired) {
            EXPECT_EQ(SpeakerLayout::check(*text), "") << fixture();
        }
        const auto after = markers();
        for (std::size_t i = 0; i < after.size() && i < before.size(); ++i) {
            EXPECT_EQ(after[i].first, before[i].first + (before[i].first > word ? 2 : 0));
            EXPECT_EQ(after[i].second, before[i].second);
        }
        while (stack->canUndo())
            stack->undo();
        EXPECT_EQ(fixture(), start);
    }
}

// Seeded random edits over texts of every layout, with turns of 1 to 12 characters: typing,
// Backspace and Delete at and around markers and timestamps, word deletion, deleting a range
// across paragraphs, pasting copied turns over a selection, Enter and timestamps in
// transcription, undo and redo. After every step the speakers are consistent and every marker
// outside the paragraphs the step touched is where it was, with its speaker; undo and redo land
// exactly on the state recorded for their position. A failure prints the fixture before the
// step and the step, which is all it takes to replay it.
TEST_F(EditorSpeakerLayoutsTest, RandomEditsKeepTheSpeakersOfEveryLayout) {
    constexpr int kSeeds = 8;
    constexpr int kSteps = 30;
    int edits = 0;
    int markersKeptAway = 0;
    for (const Layout layout : allLayouts)
        for (unsigned seed = 1; seed <= kSeeds; ++seed) {
            SCOPED_TRACE(std::string(layoutName(layout)) + ", seed " + std::to_string(seed));
            std::mt19937 rng(seed * 7919u + static_cast<unsigned>(layout));
            const auto pick = [&rng](int from, int to) {
                return std::uniform_int_distribution<int>(from, std::max(from, to))(rng);
            };
            std::vector<std::string> turns;
            for (int t = pick(2, 6); t > 0; --t) {
                std::string words;
                for (int n = pick(1, 12); n > 0; --n)
                    words += n % 4 == 0 && !words.empty() ? ' ' : "abcdefgh"[pick(0, 7)];
                turns.push_back(words);
            }
            show(layout, turns);
            ASSERT_EQ(SpeakerLayout::check(*text), "") << fixture();
            std::map<std::size_t, std::string> states{{position(), fixture()}};

            for (int step = 0; step < kSteps; ++step) {
                const int length = text->getContentLength();
                // Half of the positions at or next to a marker or a timestamp.
                const auto somewhere = [&] {
                    std::vector<int> special;
                    for (int p = 0; p < length; ++p)
                        if (text->getContent()[static_cast<std::size_t>(p)] == PERSON_CHAR ||
                            text->getContent()[static_cast<std::size_t>(p)] == TS_CHAR)
                            special.push_back(p);
                    if (special.empty() || pick(0, 1) == 0)
                        return pick(0, length);
                    return std::clamp(special[static_cast<std::size_t>(
                                          pick(0, static_cast<int>(special.size()) - 1))] +
                                          pick(-1, 2),
                                      0, length);
                };
                const std::string before = fixture();
                const auto markersBefore = markers();
                const kastr contentBefore = text->getContent();
                int from = somewhere();
                int to = from;
                // Text put in a paragraph's lead goes to the previous paragraph's end.
                const int insertAt = AssignPersonCommand::pastePosition(text, from);
                std::string what;
                const int kind = pick(0, 9);
                switch (kind) {
                case 0:
                case 1: {
                    const kastr typed = pick(0, 3) == 0 ? kastr(u"B: ") : kastr(u"xy ");
                    what = "type '" + Converter::kastr2str(typed) + "' at " + std::to_string(from);
                    typeAt(from, typed);
                    from = std::min(from, insertAt);
                    break;
                }
                case 2:
                    what = "Backspace at " + std::to_string(from);
                    backspaceAt(from);
                    from = std::max(0, from - 3);
                    break;
                case 3:
                    what = "Delete at " + std::to_string(from);
                    model->setCaretPosition(from, text.get(), false);
                    model->deleteCharacter(true, false, false);
                    to = from + 3;
                    break;
                case 4: {
                    const bool forward = pick(0, 1) == 1;
                    what = std::string(forward ? "Ctrl+Delete" : "Ctrl+Backspace") + " at " +
                           std::to_string(from);
                    model->setCaretPosition(from, text.get(), false);
                    model->deleteWord(forward);
                    // What went: from the caret back, or as much as the text lost forward.
                    if (forward)
                        to = from + length - text->getContentLength();
                    else
                        from = std::min(from, model->getCaretPosition().getPos());
                    break;
                }
                case 5: {
                    to = std::min(length, from + pick(1, 15));
                    what = "delete " + std::to_string(from) + ".." + std::to_string(to);
                    model->addSelection(text, from, to);
                    model->deleteTextInSelections();
                    break;
                }
                case 6: {
                    const int copyFrom = somewhere();
                    const int copyTo = std::min(length, copyFrom + pick(1, 12));
                    to = pick(0, 2) == 0 ? std::min(length, from + pick(1, 6)) : from;
                    what = "paste " + std::to_string(copyFrom) + ".." + std::to_string(copyTo) +
                           " over " + std::to_string(from) + ".." + std::to_string(to);
                    backend->clear();
                    ASSERT_TRUE(clipboard->copy(
                        {std::make_shared<Selection>(text, Range(copyFrom, copyTo - copyFrom))},
                        Timestamp::getConfiguredFormat(), SelectionCopyType::WITHOUT_REFERENCE,
                        u"\r\n"))
                        << what;
                    model->setCaretPosition(from, text.get(), false);
                    if (to > from)
                        model->addSelection(text, from, to);
                    model->paste(*clipboard);
                    from = std::min(from, insertAt);
                    break;
                }
                case 7: {
                    const char* types[] = {PREFOPT_TIMESTAMP_ON_PARA_END,
                                           PREFOPT_TIMESTAMP_ON_PARA_START,
                                           PREFOPT_TIMESTAMP_ON_PARA_START_AND_END};
                    const char* type = types[pick(0, 2)];
                    mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE, type);
                    what = std::string("Enter (") + type + ") at " + std::to_string(from);
                    model->setCaretPosition(from, text.get(), false);
                    model->setMediaTime(60000 + step);
                    model->insertLineBreak({TRANSCRIPTION});
                    break;
                }
                case 8:
                    what = "undo";
                    stack->undo();
                    break;
                default:
                    what = "redo";
                    stack->redo();
                    break;
                }
                model->clearSelections();
                ++edits;
                const std::string failure =
                    "before: " + before + "\nstep: " + what + "\nafter: " + fixture() + "\n";
                ASSERT_EQ(SpeakerLayout::check(*text), "") << failure;
                if (kind >= 8) {
                    const auto known = states.find(position());
                    if (known != states.end()) {
                        ASSERT_EQ(fixture(), known->second) << failure;
                    }
                    continue;
                }
                // A new step forgets the states of the redo tail it discarded.
                states.erase(states.upper_bound(position()), states.end());
                states[position()] = fixture();

                // The markers before the paragraph of the step's first position and after
                // the paragraph of its last stay as they were, shifted by the length change.
                // One may come in at the start of the paragraph after the step (where a
                // speaker change ends the turn of a speaker who goes on speaking there): it
                // is part of the shift and stands just before the markers shifted by it.
                int lo = std::clamp(from - 1, 0, length);
                while (lo > 0 && contentBefore[static_cast<std::size_t>(lo) - 1] != PAR_CHAR)
                    --lo;
                int hi = std::clamp(to + 1, 0, length);
                while (hi < length && contentBefore[static_cast<std::size_t>(hi)] != PAR_CHAR)
                    ++hi;
                const int shift = text->getContentLength() - length;
                std::vector<std::pair<int, std::string>> expected, actual;
                for (const auto& [m, name] : markersBefore)
                    if (m < lo || m > hi)
                        expected.emplace_back(m < lo ? m : m + shift, name);
                for (const auto& [m, name] : markers())
                    if (m < lo || m > hi + shift)
                        actual.emplace_back(m, name);
                ASSERT_EQ(actual, expected) << failure;
                markersKeptAway += static_cast<int>(expected.size());
            }
        }
    EXPECT_GE(edits, 1000);
    EXPECT_GT(markersKeptAway, edits) << "the steps must leave markers away from them";
}
