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
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

kastr editorSpeakerLayoutsFromNotation(const std::string& notation) {
    kastr out;
    for (const char c : notation)
        out += c == '|' ? PAR_CHAR : c == '~' ? TS_CHAR : c == '#' ? PERSON_CHAR : kachar(c);
    return out;
}

std::string editorSpeakerLayoutsToNotation(const kastr& content) {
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
        const kastr content = editorSpeakerLayoutsFromNotation(notation);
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
        pauseBetweenCommits();
    }

    /// A text's speakers as a fixture: enough to make the same text again.
    struct Fixture {
        kastr content;
        struct Turn {
            std::string person;
            int start;
            int length;
        };
        std::vector<Turn> turns;
        Text::TimestampList timestamps;

        std::string toString() const {
            std::string out = "\"" + editorSpeakerLayoutsToNotation(content) + "\"";
            for (const Turn& t : turns)
                out += " " + t.person + "[" + std::to_string(t.start) + "," +
                       std::to_string(t.length) + "]";
            return out;
        }
        /// The fixture without the unit at the position: turns and timestamps after it move one
        /// back, a turn over it is a unit shorter (and gone when nothing is left of it).
        Fixture without(int position) const {
            Fixture out{content, {}, {}};
            out.content.erase(static_cast<std::size_t>(position), 1);
            for (Turn t : turns) {
                if (t.start > position)
                    --t.start;
                else if (position < t.start + t.length)
                    --t.length;
                if (t.length > 0)
                    out.turns.push_back(t);
            }
            for (auto [at, time] : timestamps)
                if (at != position || content[static_cast<std::size_t>(position)] != TS_CHAR)
                    out.timestamps.emplace_back(at > position ? at - 1 : at, time);
            return out;
        }
    };

    Fixture capture() const {
        Fixture out{text->getContent(), {}, text->getTimestamps()};
        for (const auto& r :
             PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange)) {
            auto* info = dynamic_cast<PersonMetaInfo*>(r->getMetaInfo().get());
            out.turns.push_back({info && info->getPerson()
                                     ? Converter::kastr2str(info->getPerson()->getName())
                                     : std::string("?"),
                                 r->getStart(), r->getLength()});
        }
        return out;
    }

    /// A new project with the fixture's text shown in a fresh model.
    void load(const Fixture& f) {
        closeProject();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
        model = std::make_unique<EditorModel>(view);
        model->resetViewRect();
        caret.model = model.get();
        text = DocumentRegistry::createText(u"T", f.content, Document::computeParaStarts(f.content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        text->bulkInsertTimestamps(f.timestamps);
        // One meta information per person, which all of its turns share, as in a project file.
        std::map<std::string, std::shared_ptr<MetaInfo>> persons;
        for (const auto& turn : f.turns) {
            auto& info = persons[turn.person];
            if (!info)
                info = MetaInfoRegistry::createAndInsertPersonMetaInfo(
                    addPerson(Converter::str2kastr(turn.person)), project);
            PassageRegistry::insert(
                PassageRegistry::createMetaInfoRange(text, Range(turn.start, turn.length), info),
                false);
        }
        model->setData({DocRange(text, Range(0, 0))});
        model->renderAll(false, kastr());
        model->setLastPlayerMediaProvider(text);
        pauseBetweenCommits();
    }

    /// What undo and redo must give back exactly: the content, every speaker range with its
    /// id and person, the timestamps with their times, and the text's persons.
    std::string dump() const {
        std::string out = editorSpeakerLayoutsToNotation(text->getContent());
        for (const auto& r :
             PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange)) {
            auto* info = dynamic_cast<PersonMetaInfo*>(r->getMetaInfo().get());
            out += "\n  range " + std::to_string(r->getId()) + " " +
                   (info && info->getPerson() ? Converter::kastr2str(info->getPerson()->getName())
                                              : std::string("?")) +
                   " [" + std::to_string(r->getStart()) + "," + std::to_string(r->getLength()) +
                   "]";
        }
        for (const auto& [at, time] : text->getTimestamps())
            out += "\n  timestamp " + std::to_string(at) + " " + std::to_string(time.getMillis());
        out += "\n  persons:";
        for (const auto& person : PersonRegistry::getPersons(text.get()))
            out += " " + Converter::kastr2str(person->getName());
        return out;
    }
    /// Every typing commit comes two seconds after the last: each is an undo step of its
    /// own, as after a pause at a word's end, and undo and redo compare edit by edit.
    void pauseBetweenCommits() {
        model->setTypingClock([this] { return clock += std::chrono::seconds(2); });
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
        std::string out = "\"" + editorSpeakerLayoutsToNotation(text->getContent()) + "\"";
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
    std::chrono::steady_clock::time_point clock;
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

/// One edit of the random test, enough to replay it on a fixture.
struct EditorSpeakerLayoutsEdit {
    enum Kind { Type, Backspace, Delete, DeleteWord, DeleteRange, Paste, Enter, Undo, Redo };
    Kind kind = Type;
    int from = 0;
    int to = 0; ///< the end of a deleted or pasted-over range
    int copyFrom = 0;
    int copyTo = 0;
    kastr typed;
    bool forward = false;            ///< Ctrl+Delete rather than Ctrl+Backspace
    const char* stampType = nullptr; ///< where Enter puts the timestamp
    long mediaTime = 0;

    std::string toString() const {
        const std::string at = " at " + std::to_string(from);
        const auto span = [](int a, int b) { return std::to_string(a) + ".." + std::to_string(b); };
        switch (kind) {
        case Type:
            return "type '" + Converter::kastr2str(typed) + "'" + at;
        case Backspace:
            return "Backspace" + at;
        case Delete:
            return "Delete" + at;
        case DeleteWord:
            return std::string(forward ? "Ctrl+Delete" : "Ctrl+Backspace") + at;
        case DeleteRange:
            return "delete " + span(from, to);
        case Paste:
            return "paste " + span(copyFrom, copyTo) + " over " + span(from, to);
        case Enter:
            return std::string("Enter (") + stampType + ")" + at;
        case Undo:
            return "undo";
        case Redo:
            return "redo";
        }
        return "?";
    }
    /// The same edit on a text without the unit at the position.
    EditorSpeakerLayoutsEdit without(int position) const {
        EditorSpeakerLayoutsEdit out = *this;
        for (int* p : {&out.from, &out.to, &out.copyFrom, &out.copyTo})
            if (*p > position)
                --*p;
        return out;
    }
};

class EditorSpeakerEditsTest : public EditorSpeakerLayoutsTest {
protected:
    /// Applies the edit; the positions (before it) between which it changed the text.
    std::pair<int, int> apply(const EditorSpeakerLayoutsEdit& e) {
        const int length = text->getContentLength();
        // Text put in a paragraph's lead goes to the previous paragraph's end.
        const int insertAt = AssignPersonCommand::pastePosition(text, e.from);
        int from = e.from;
        int to = e.from;
        switch (e.kind) {
        case EditorSpeakerLayoutsEdit::Type:
            typeAt(e.from, e.typed);
            from = std::min(e.from, insertAt);
            break;
        case EditorSpeakerLayoutsEdit::Backspace:
            backspaceAt(e.from);
            from = std::max(0, e.from - 3);
            break;
        case EditorSpeakerLayoutsEdit::Delete:
            model->setCaretPosition(e.from, text.get(), false);
            model->deleteCharacter(true, false, false);
            to = e.from + 3;
            break;
        case EditorSpeakerLayoutsEdit::DeleteWord:
            model->setCaretPosition(e.from, text.get(), false);
            model->deleteWord(e.forward);
            // What went: from the caret back, or as much as the text lost forward.
            if (e.forward)
                to = e.from + length - text->getContentLength();
            else
                from = std::min(e.from, model->getCaretPosition().getPos());
            break;
        case EditorSpeakerLayoutsEdit::DeleteRange:
            to = e.to;
            model->addSelection(text, e.from, e.to);
            model->deleteTextInSelections();
            break;
        case EditorSpeakerLayoutsEdit::Paste: {
            to = e.to;
            backend->clear();
            const bool copied = clipboard->copy(
                {std::make_shared<Selection>(text, Range(e.copyFrom, e.copyTo - e.copyFrom))},
                Timestamp::getConfiguredFormat(), SelectionCopyType::WITHOUT_REFERENCE, u"\r\n");
            EXPECT_TRUE(copied) << e.toString();
            model->setCaretPosition(e.from, text.get(), false);
            if (e.to > e.from)
                model->addSelection(text, e.from, e.to);
            model->paste(*clipboard);
            from = std::min(e.from, insertAt);
            break;
        }
        case EditorSpeakerLayoutsEdit::Enter:
            mainPrefs->ChangePref(PREFID_TIMESTAMP_ON_ENTER_TYPE, e.stampType);
            model->setCaretPosition(e.from, text.get(), false);
            model->setMediaTime(e.mediaTime);
            model->insertLineBreak({TRANSCRIPTION});
            break;
        case EditorSpeakerLayoutsEdit::Undo:
            stack->undo();
            break;
        case EditorSpeakerLayoutsEdit::Redo:
            stack->redo();
            break;
        }
        model->clearSelections();
        return {from, to};
    }

    /// Applies the edit and checks what it must keep; what went wrong, or "" when nothing did.
    /// The speakers are consistent afterwards; every marker before the paragraph of the edit's
    /// first position and after the paragraph of its last stays where it was with its speaker,
    /// shifted by the length change; undo gives back exactly the state before and redo the
    /// state after.
    std::string check(const EditorSpeakerLayoutsEdit& e) {
        const std::string before = dump();
        const auto markersBefore = markers();
        const kastr contentBefore = text->getContent();
        const int length = text->getContentLength();
        const std::uint64_t stepBefore = stack->getCurrentStepId();
        const auto [from, to] = apply(e);
        const std::string after = dump();
        if (std::string problem = SpeakerLayout::check(*text); !problem.empty())
            return "inconsistent speakers: " + problem;
        if (e.kind == EditorSpeakerLayoutsEdit::Undo || e.kind == EditorSpeakerLayoutsEdit::Redo)
            return "";

        // One marker may come in at the start of the paragraph after the edit (where a speaker
        // change ends the turn of a speaker who goes on speaking there): it is part of the
        // shift and stands just before the markers shifted by it.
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
        if (actual != expected)
            return "a marker away from the edit moved or changed its speaker";
        keptAway += static_cast<int>(expected.size());

        // The edit's undo steps (none when it changed nothing), back and forth.
        const std::uint64_t stepAfter = stack->getCurrentStepId();
        if (stepAfter == stepBefore)
            return dump() == before ? "" : "the edit changed the text without an undo step";
        for (int n = 0; n < 8 && stack->getCurrentStepId() != stepBefore && stack->canUndo(); ++n)
            stack->undo();
        if (dump() != before)
            return "undo gives back\n" + dump() + "\ninstead of\n" + before;
        for (int n = 0; n < 8 && stack->getCurrentStepId() != stepAfter && stack->canRedo(); ++n)
            stack->redo();
        if (dump() != after)
            return "redo gives back\n" + dump() + "\ninstead of\n" + after;
        return "";
    }

    /// What the shrinking found: the smallest fixture, one unit taken away at a time, on which
    /// the edit still goes wrong, the edit there and what went wrong.
    struct Shrunk {
        Fixture fixture;
        EditorSpeakerLayoutsEdit edit;
        std::string problem;
        std::string toString() const {
            return "fixture: " + fixture.toString() + "\nedit: " + edit.toString() + "\n" + problem;
        }
    };
    /// Shrinks a fixture and an edit on which the probe (an edit applied to the loaded text,
    /// returning what went wrong) fails.
    Shrunk shrink(Fixture fixture, EditorSpeakerLayoutsEdit edit,
                  const std::function<std::string(const EditorSpeakerLayoutsEdit&)>& probe) {
        for (bool smaller = true; smaller;) {
            smaller = false;
            for (int p = static_cast<int>(fixture.content.size()) - 1; p >= 0; --p) {
                Fixture f = fixture.without(p);
                const EditorSpeakerLayoutsEdit e = edit.without(p);
                load(f);
                if (!SpeakerLayout::check(*text).empty() || probe(e).empty())
                    continue;
                fixture = std::move(f);
                edit = e;
                smaller = true;
            }
        }
        load(fixture);
        std::string problem = probe(edit);
        return {std::move(fixture), edit, std::move(problem)};
    }

    int keptAway = 0; ///< markers that the checks saw stay away from the edits
};

// Seeded random edits over texts of every layout, with turns of 1 to 12 characters: typing,
// Backspace and Delete at and around markers and timestamps, word deletion, deleting a range
// across paragraphs, pasting copied turns over a selection, Enter and timestamps in
// transcription, undo and redo. Every edit is checked as `check` says; undo and redo of the
// sequence land exactly on the state recorded for their position. A failure is shrunk to the
// smallest text on which the edit still goes wrong and printed as a fixture with the edit.
TEST_F(EditorSpeakerEditsTest, RandomEditsKeepTheSpeakersOfEveryLayout) {
    constexpr int kSeeds = 8;
    constexpr int kSteps = 30;
    int edits = 0;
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
            std::map<std::size_t, std::string> states{{position(), dump()}};
            std::string history;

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
                EditorSpeakerLayoutsEdit e;
                e.from = e.to = somewhere();
                switch (pick(0, 9)) {
                case 0:
                case 1:
                    e.kind = EditorSpeakerLayoutsEdit::Type;
                    e.typed = pick(0, 3) == 0 ? kastr(u"B: ") : kastr(u"xy ");
                    break;
                case 2:
                    e.kind = EditorSpeakerLayoutsEdit::Backspace;
                    break;
                case 3:
                    e.kind = EditorSpeakerLayoutsEdit::Delete;
                    break;
                case 4:
                    e.kind = EditorSpeakerLayoutsEdit::DeleteWord;
                    e.forward = pick(0, 1) == 1;
                    break;
                case 5:
                    e.kind = EditorSpeakerLayoutsEdit::DeleteRange;
                    e.to = std::min(length, e.from + pick(1, 15));
                    break;
                case 6:
                    e.kind = EditorSpeakerLayoutsEdit::Paste;
                    e.copyFrom = somewhere();
                    e.copyTo = std::min(length, e.copyFrom + pick(1, 12));
                    e.to = pick(0, 2) == 0 ? std::min(length, e.from + pick(1, 6)) : e.from;
                    break;
                case 7: {
                    const char* types[] = {PREFOPT_TIMESTAMP_ON_PARA_END,
                                           PREFOPT_TIMESTAMP_ON_PARA_START,
                                           PREFOPT_TIMESTAMP_ON_PARA_START_AND_END};
                    e.kind = EditorSpeakerLayoutsEdit::Enter;
                    e.stampType = types[pick(0, 2)];
                    e.mediaTime = 60000 + step;
                    break;
                }
                case 8:
                    e.kind = EditorSpeakerLayoutsEdit::Undo;
                    break;
                default:
                    e.kind = EditorSpeakerLayoutsEdit::Redo;
                    break;
                }
                const Fixture before = capture();
                const std::string failure = check(e);
                history += "  " + e.toString() + "\n";
                ++edits;
                if (!failure.empty()) {
                    const std::string found = "edits of the seed:\n" + history +
                                              "before: " + before.toString() +
                                              "\nedit: " + e.toString() + "\n" + failure;
                    // Undo and redo replay the history, which a fixture does not hold.
                    if (e.kind == EditorSpeakerLayoutsEdit::Undo ||
                        e.kind == EditorSpeakerLayoutsEdit::Redo)
                        FAIL() << found;
                    FAIL() << found << "\nshrunk to\n"
                           << shrink(before, e, [this](const EditorSpeakerLayoutsEdit& x) {
                                  return check(x);
                              }).toString();
                }
                if (e.kind == EditorSpeakerLayoutsEdit::Undo ||
                    e.kind == EditorSpeakerLayoutsEdit::Redo) {
                    const auto known = states.find(position());
                    if (known != states.end()) {
                        ASSERT_EQ(dump(), known->second) << e.toString();
                    }
                    continue;
                }
                // A new step forgets the states of the redo tail it discarded.
                states.erase(states.upper_bound(position()), states.end());
                states[position()] = dump();
            }
        }
    EXPECT_GE(edits, 1000);
    EXPECT_GT(keptAway, edits) << "the edits must leave markers away from them";
}

// The shrinking itself, on a made-up fault (any speaker marker after a typed letter in a later
// paragraph): a text of three turns comes down to the few units that still show it, and the
// edit follows the units taken away.
TEST_F(EditorSpeakerEditsTest, AFailingEditIsShrunkToASmallFixture) {
    show(Layout::StampThenMarker, {"one two", "three four", "five"});
    const Fixture start = capture();
    EditorSpeakerLayoutsEdit e;
    e.kind = EditorSpeakerLayoutsEdit::Type;
    e.from = static_cast<int>(text->getContent().find(u"four"));
    e.typed = u"q";
    const auto probe = [this](const EditorSpeakerLayoutsEdit& x) -> std::string {
        check(x);
        const kastr& content = text->getContent();
        const auto q = content.find(u'q', content.find(PAR_CHAR));
        return q != kastr::npos && content.find(PERSON_CHAR, q) != kastr::npos
                   ? "a marker after the typed letter"
                   : "";
    };
    load(start);
    ASSERT_NE(probe(e), "") << start.toString();

    const Shrunk shrunk = shrink(start, e, probe);
    EXPECT_EQ(shrunk.problem, "a marker after the typed letter");
    // Left: the first paragraph's lead, the second's lead with the place typed into, the third
    // paragraph's marker; every word is gone.
    EXPECT_LE(shrunk.fixture.content.size(), 8u) << shrunk.toString();
    EXPECT_EQ(editorSpeakerLayoutsToNotation(shrunk.fixture.content)
                  .find_first_of("abcdefghijklmnopqrstuvwxyz"),
              std::string::npos)
        << shrunk.toString();
    EXPECT_LT(shrunk.edit.from, static_cast<int>(shrunk.fixture.content.size()));
    load(shrunk.fixture);
    EXPECT_EQ(SpeakerLayout::check(*text), "") << shrunk.toString();
}

// Joining two turns of one speaker by deleting the paragraph break between them, with or without
// text around it: the marker that no longer opens a turn goes, and redo gives back that very
// state, the one range with its id, not a range reaching past the text.
TEST_F(EditorSpeakerEditsTest, RedoOfJoinedTurnsGivesBackTheSameRange) {
    for (const auto& [from, to] : {std::pair{2, 3}, {1, 3}, {2, 4}, {1, 4}}) {
        SCOPED_TRACE("delete " + std::to_string(from) + ".." + std::to_string(to));
        load(Fixture{editorSpeakerLayoutsFromNotation("#a|#b"), {{"A", 0, 2}, {"A", 3, 2}}, {}});
        EditorSpeakerLayoutsEdit e;
        e.kind = EditorSpeakerLayoutsEdit::DeleteRange;
        e.from = from;
        e.to = to;
        EXPECT_EQ(check(e), "");
        EXPECT_EQ(text->getPersonCharPositions().size(), 1u) << dump();
    }
}
