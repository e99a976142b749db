// Speaker assignment: persons given to selections and positions, pasted speaker changes, edits
// next to speaker markers. The texts of the cases are written with visible stand-ins: "¶" for the
// paragraph separator, "@" for the speaker marker and "§" for the timestamp marker. Each "@" of a
// starting text begins a person range up to the next one (or the end), spoken by the person of
// the same place in the case's speaker list.
#include "CommandTestSupport.h"

#include "commands/AssignPersonCommand.h"
#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/PassageHandlerCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageHandler.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/EditorCaret.h"
#include "uihooks/UiHook.h"
#include "utils/Converter.h"
#include "utils/Markers.h"
#include "utils/PrefIds.h"

#include <gtest/gtest.h>
#include <wx/utils.h>

#include <map>
#include <optional>
#include <ostream>
#include <random>
#include <regex>
#include <string>
#include <vector>

using namespace cmdtest;

namespace {

kastr fromNotation(const std::string& notation) {
    kastr out;
    for (char16_t c : Converter::str2kastr(notation))
        out += c == u'¶' ? PAR_CHAR : c == u'@' ? PERSON_CHAR : c == u'§' ? TS_CHAR : c;
    return out;
}

// Inverse of fromNotation, used for comparisons and messages. Expected texts can thus be written
// in the notation, and a failure shows the markers as visible signs.
std::string toNotation(const kastr& content) {
    kastr out;
    for (char16_t c : content)
        out += c == PAR_CHAR ? u'¶' : c == PERSON_CHAR ? u'@' : c == TS_CHAR ? u'§' : c;
    return Converter::kastr2str(out);
}

/// The caret of a pretend editor.
class AssignPersonCommandFakeEditor : public EditorCaret {
public:
    bool hasActiveEditor() const override { return true; }
    // Stays empty until a command has set a caret, because only the two setters below fill in the
    // document.
    std::optional<CaretLocation> getCaret() const override {
        if (!document)
            return std::nullopt;
        return CaretLocation{document, position};
    }
    void setCaretPosition(int p, const std::shared_ptr<Document>& d, bool) override {
        position = p;
        document = d;
    }
    void setCaretPositionAndScroll(int p, const std::shared_ptr<Document>& d, int) override {
        position = p;
        document = d;
    }
    std::shared_ptr<Document> document;
    // -1 is also the default of a case's expected caret. A case that names no caret therefore
    // checks that no command moved it.
    int position = -1;
};

/// A project with one text (and a second text for persons and positions of another document),
/// persons A, B and C of the text (C speaks nowhere), preferences of its own.
class SpeakerProject : public CommandFixture {
protected:
    // The base fixture runs first because the texts and persons made here are put into its
    // project. The global preferences are replaced before any text exists, so the commands of a
    // test read the values set by setStampPreferences.
    void SetUp() override {
        CommandFixture::SetUp();
        savedPrefs = mainPrefs;
        // Never saved: the values are only added.
        prefs = std::make_unique<PreferenceManager>(wxGetHomeDir() + "/speaker-test.pref");
        mainPrefs = prefs.get();
        // The hook is held in an optional so that TearDown can end it at a chosen moment. The
        // editor is a member declared before it and outlives it.
        install.emplace(editor);
        other = DocumentRegistry::createText(u"Other", u"elsewhere", {0}, project);
        DocumentRegistry::insert(other, -1, project, false);
        stranger = std::make_shared<Person>(u"X", other, project);
        PersonRegistry::insert(stranger, other, -1, false);
    }
    // Takes things down in reverse: the hook goes while the project still exists, and the global
    // pointer gets its old value back before the fixture's own preferences are destroyed. Without
    // that, mainPrefs would dangle in the next test.
    void TearDown() override {
        install.reset();
        mainPrefs = savedPrefs;
        CommandFixture::TearDown();
    }

    // The first preference switches the stamps on or off, the second says where they go. An empty
    // string switches them off and leaves the type at start and end, the same type that "both"
    // gets.
    void setStampPreferences(const std::string& where) {
        prefs->Add(PREFID_TIMESTAMP_ON_ENTER, !where.empty(), false);
        prefs->Add(PREFID_TIMESTAMP_ON_ENTER_TYPE,
                   where == "end"     ? PREFOPT_TIMESTAMP_ON_PARA_END
                   : where == "start" ? PREFOPT_TIMESTAMP_ON_PARA_START
                                      : PREFOPT_TIMESTAMP_ON_PARA_START_AND_END,
                   false);
    }

    /// The text from the notation, with a timestamp entry for each "§" and the person ranges the
    /// markers begin.
    void makeText(const std::string& notation, const std::string& speakers) {
        const kastr content = fromNotation(notation);
        text = DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        // Timestamps count up in text order: the first "§" gets 1000 ms, the second 2000 ms. Each
        // entry belongs to the position of its character, so the text has to be complete before
        // this loop.
        long millis = 1000;
        for (int p = 0; p < static_cast<int>(content.size()); ++p)
            if (content[static_cast<size_t>(p)] == TS_CHAR) {
                text->insertTimestamp(p, millis);
                millis += 1000;
            }
        // All three persons are made for every text, whether they speak or not. A second call
        // replaces the map's entries, so person('A') means the person of the latest text.
        for (const char16_t* name : {u"A", u"B", u"C"}) {
            auto person = std::make_shared<Person>(name, text, project);
            PersonRegistry::insert(person, text, -1, false);
            persons[static_cast<char>(name[0])] = person;
        }
        std::vector<int> markers = text->getPersonCharPositions();
        // The assertion leaves only makeText. A caller that must not go on with a half-made text
        // wraps the call in ASSERT_NO_FATAL_FAILURE.
        ASSERT_EQ(markers.size(), speakers.size()) << "one speaker per marker";
        for (size_t i = 0; i < markers.size(); ++i) {
            // A range runs up to the next marker and so includes the paragraph sign before it.
            // "@one two¶@three" with "AB" gives A[0,9] and B[9,6]. Characters before the first
            // marker belong to nobody.
            const int end = i + 1 < markers.size() ? markers[i + 1] : text->getContentLength();
            // Every marker gets a meta info of its own, even when the same person speaks twice.
            // Two turns of A are therefore two ranges with two infos, not one shared info.
            auto info =
                MetaInfoRegistry::createAndInsertPersonMetaInfo(persons[speakers[i]], project);
            PassageRegistry::insert(PassageRegistry::createMetaInfoRange(
                                        text, Range(markers[i], end - markers[i]), info),
                                    false);
        }
    }

    // '-' gives null and 'X' the person of the other document, the two kinds of speaker a command
    // has to turn down. An unknown letter throws from at() and does not quietly add a null entry
    // to the map.
    std::shared_ptr<Person> person(char name) {
        if (name == '-')
            return nullptr;
        if (name == 'X')
            return stranger;
        return persons.at(name);
    }

    /// Person ranges as "A[start,length]" in text order.
    std::string ranges() const {
        std::string out;
        for (const auto& r :
             PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange)) {
            // A range whose info is not a person's, or has no person, is printed as "?". It then
            // shows up in the comparison and does not crash the test.
            auto* info = dynamic_cast<PersonMetaInfo*>(r->getMetaInfo().get());
            out += (info && info->getPerson() ? Converter::kastr2str(info->getPerson()->getName())
                                              : "?") +
                   "[" + std::to_string(r->getStart()) + "," + std::to_string(r->getLength()) + "]";
        }
        return out;
    }

    /// What is wrong with the speaker markers and person ranges; empty when nothing is.
    std::string invariantViolations() const {
        // Checks four rules: a marker stands at 0 or right after a paragraph sign, a range begins
        // on a marker, it holds no second marker, and ranges do not overlap. Text without a
        // speaker breaks none of them. All problems are collected, so one failure shows the whole
        // picture.
        std::string problems;
        const kastr& content = text->getContent();
        for (int m : text->getPersonCharPositions())
            if (m > 0 && content[static_cast<size_t>(m - 1)] != PAR_CHAR)
                problems += "marker at " + std::to_string(m) + " inside a paragraph; ";
        int previousEnd = 0;
        for (const auto& r :
             PassageRegistry::getMetaInfoRanges(text.get(), PassageRegistry::isPersonRange)) {
            if (!text->isPersonCharAt(r->getStart()))
                problems += "range at " + std::to_string(r->getStart()) + " without marker; ";
            // Starts one past the range's start, since the marker there is the one the range is
            // meant to have.
            for (int p = r->getStart() + 1; p < r->getEnd(); ++p)
                if (text->isPersonCharAt(p))
                    problems += "second marker at " + std::to_string(p) + "; ";
            if (r->getStart() < previousEnd)
                problems += "overlap at " + std::to_string(r->getStart()) + "; ";
            previousEnd = r->getEnd();
        }
        return problems;
    }

    std::size_t undoCount() const { return stack()->getUndoCount(); }
    // The saved file without modification times: undo and redo stamp the time of the step on
    // what they touch, and a step can fall into the next second on a busy machine.
    std::string saved() const {
        // Static, so the expression is compiled once for the many files compared in the random
        // tests. The leading blank belongs to the match, which removes the attribute without
        // leaving a gap.
        static const std::regex modified(R"( modifiedUTC="[^"]*")");
        return std::regex_replace(KaProjectWriter::printProject(project), modified, "");
    }

    // Borrowed pointer to the preferences in use before the test. The fixture only puts it back
    // and never deletes it.
    PreferenceManager* savedPrefs = nullptr;
    std::unique_ptr<PreferenceManager> prefs;
    AssignPersonCommandFakeEditor editor;
    std::optional<ScopedUiHook<EditorCaret>> install;
    std::shared_ptr<Text> text, other;
    std::shared_ptr<Person> stranger;
    std::map<char, std::shared_ptr<Person>> persons;
};

// The kind of call a row makes. Assign, Change, Paste and BreakBefore record undo steps themselves
// or through a chain. AssignPassage, Split, InsertMarker and DeleteMarkers work on a head command
// that the test executes first. PastePosition and ExtendEnter only compute a value.
enum class Op {
    Assign,        ///< the selections, with the caret at `position`
    AssignPassage, ///< one passage on a step of its own, with the intent
    Change,        ///< person change at `position` with the intent
    Split,         ///< splitPersonRangeAt(position)
    InsertMarker,  ///< the first selection given to the person, then insertPersonMarkerFor
    DeleteMarkers, ///< deletePersonMarkersInRange(first selection)
    Paste,         ///< chainPastedPersons over the first selection (the pasted range)
    PastePosition, ///< pastePosition(position)
    BreakBefore,   ///< createParagraphBreakBeforeMarkerCommand(position), executed
    ExtendEnter,   ///< extendDeletionForEnterReturn(first selection), switches from `stamps`
};

// One row of the table. Rows use designated initializers, which must follow the order of
// declaration, so a new field has to go where existing rows still name their fields in order.
// Fields left out take the defaults given here.
struct SpeakerCase {
    const char* name;
    const char* text;
    const char* speakers;
    Op op;
    // Pairs of start and length, not start and end: {7, 5} covers positions 7 to 11.
    std::vector<std::pair<int, int>> selections = {};
    int position = 0;
    char person = 'B';
    // The second number decides about the following turn. Giving B the text from position 2 of
    // "@one¶@two" with {1, 1} joins B's next turn into "@o¶@ne two", while {1, 2} keeps it apart
    // as "@o¶@ne¶@two".
    MergeIntent intent = {1, 1};
    std::string stamps = ""; ///< Enter preferences: "", "end", "start", "both"
    bool automatic = false;  ///< the text is an automatic transcript
    // Position in the text and speaker for each pasted change, in no required order. The positions
    // count from the start of the text, not from the start of the paste.
    std::vector<std::pair<int, char>> pasted = {};
    // Expected
    const char* after = nullptr; ///< null: the text stays as it was
    // Null means the ranges are expected to stay as makeText left them.
    const char* ranges = nullptr;
    int caret = -1;  ///< where the caret ends (-1: never set)
    int result = 0;  ///< the operation's returned value (the range start for ExtendEnter)
    int result2 = 0; ///< ExtendEnter: the range end
};

// GoogleTest finds this by argument-dependent lookup and shows the row's name. Otherwise it would
// print the bytes of the struct.
void PrintTo(const SpeakerCase& c, std::ostream* out) {
    *out << c.name;
}

class SpeakerTable : public SpeakerProject, public ::testing::WithParamInterface<SpeakerCase> {};

// Runs one row in four stages: build the text and snapshot it, make the one call, compare text,
// ranges, caret and return values, then undo and redo against the saved file.
TEST_P(SpeakerTable, ChangesTextRangesAndCaretAndUndoesExactly) {
    const SpeakerCase& c = GetParam();
    setStampPreferences(c.stamps);
    ASSERT_NO_FATAL_FAILURE(makeText(c.text, c.speakers));
    // makeText sets no such property. The row states what the text itself answers from its content
    // and timestamps, and a mismatch stops here before the stamps of an operation are judged on a
    // wrong premise.
    ASSERT_EQ(text->isAutomaticTranscript(), c.automatic);
    const std::string startRanges = ranges();
    // Taken after makeText, so building the text is part of neither the saved state nor the step
    // count that the checks below start from.
    const std::string before = saved();
    const std::size_t undoBefore = undoCount();

    int result = 0, result2 = 0;
    const auto selection = [&](size_t i) {
        return std::make_shared<Selection>(text,
                                           Range(c.selections[i].first, c.selections[i].second));
    };
    switch (c.op) {
    case Op::Assign: {
        std::vector<std::shared_ptr<Selection>> list;
        // The selections go in exactly as the row lists them. One row gives {16, 0} before {5, 0}
        // and still expects both splits in the right places, so the caller need not sort.
        for (size_t i = 0; i < c.selections.size(); ++i)
            list.push_back(selection(i));
        AssignPersonCommand::executeAssignPerson(text, list, DocPos(text, c.position),
                                                 person(c.person));
        break;
    }
    case Op::AssignPassage: {
        // The operation bundles its changes onto this empty command. One undo of the head later
        // takes back everything the operation did.
        Command* head = Command::execute(std::make_unique<EmptyCommand>(project));
        int end = 0;
        result = AssignPersonCommand::executeAssignPerson(head, selection(0), person(c.person), end,
                                                          c.intent);
        result2 = end;
        break;
    }
    case Op::Change:
        // Returns where the caret goes, or -1 when nothing changes. Position 2 of "@one¶@two"
        // gives 4: the paragraph sign and the marker go in at 2 and 3, and the caret lands behind
        // them. At position 7 B speaks already, so the result is -1.
        result = AssignPersonCommand::executePersonChange(text, DocPos(text, c.position),
                                                          person(c.person), c.intent);
        break;
    case Op::Split: {
        Command* head = Command::execute(std::make_unique<EmptyCommand>(project));
        // Changes ranges only, never the text. A[0,8] split at 7 becomes A[0,7] and A[7,1], while
        // 0 and 8 are its borders already and split nothing.
        AssignPersonCommand::splitPersonRangeAt(head, text, c.position);
        break;
    }
    case Op::InsertMarker: {
        // The selection goes to the person without a marker, then gets one.
        Command* head = Command::execute(std::make_unique<EmptyCommand>(project));
        CommandChain chain(head);
        // Done in a chain that is executed before the next call, because getPersonRange below has
        // to find the finished range at the selection's start.
        PassageCommand::chainInsertPersonRange(chain, person(c.person), text,
                                               Range(c.selections[0].first, c.selections[0].second),
                                               {1, 1});
        chain.execute();
        // The returned value is the number of characters added. With both stamps, "@§ one two¶@§
        // three" grows from 19 to 25 characters: a blank and a timestamp before the new paragraph
        // sign, the sign, the marker, a timestamp and a blank. The result is 6.
        result = AssignPersonCommand::insertPersonMarkerFor(
            head, PersonRegistry::getPersonRange(text.get(), c.selections[0].first));
        break;
    }
    case Op::DeleteMarkers: {
        Command* head = Command::execute(std::make_unique<EmptyCommand>(project));
        // The rows start their range at 1, so the marker at 0 stays and only the later one goes.
        // Where a paragraph sign went with it, one blank joins the words, as in "@one two". A lone
        // marker inside a paragraph leaves "@onetwo".
        result = AssignPersonCommand::deletePersonMarkersInRange(
            head, text, Range(c.selections[0].first, c.selections[0].second));
        break;
    }
    case Op::Paste: {
        std::vector<AssignPersonCommand::PastedPersonMarker> markers;
        // The name '-' becomes a marker without a person, which the operation has to pass over.
        for (const auto& [position, name] : c.pasted)
            markers.push_back({position, person(name)});
        CommandChain chain(project, -1);
        // The pasted characters are in the text already, so only markers and ranges change. For
        // "XY" pasted at 5 with B and C both at 5, the first one, B, wins. A, who spoke around the
        // paste, gets a marker for the rest: "@one ¶@XY¶@ two¶@three".
        AssignPersonCommand::chainPastedPersons(
            chain, text, Range(c.selections[0].first, c.selections[0].second), markers);
        chain.execute();
        break;
    }
    case Op::PastePosition:
        result = AssignPersonCommand::pastePosition(text, c.position);
        break;
    case Op::BreakBefore: {
        // A null command is the answer for a position that needs no break. The result of 1 or 0
        // records which answer came.
        auto command =
            AssignPersonCommand::createParagraphBreakBeforeMarkerCommand(text, c.position);
        result = command ? 1 : 0;
        if (command)
            Command::execute(std::move(command));
        break;
    }
    case Op::ExtendEnter: {
        const bool both = c.stamps == "both";
        // Computes a wider range and deletes nothing. Deleting the sign at 4 of "@one¶@two" gives
        // 4 to 6, so the marker goes with it. With both switches on "@one §¶@§ two", the sign at 6
        // gives 4 to 10, taking blanks and timestamps on either side. The sign of an empty
        // paragraph, or a selection of two characters, stays as it is.
        const Range r = AssignPersonCommand::extendDeletionForEnterReturn(
            text, Range(c.selections[0].first, c.selections[0].second), both || c.stamps == "end",
            both || c.stamps == "start");
        result = r.getStart();
        result2 = r.getEnd();
        break;
    }
    }

    EXPECT_EQ(toNotation(text->getContent()), c.after ? c.after : c.text);
    EXPECT_EQ(ranges(), c.ranges ? c.ranges : startRanges);
    // Compared for every operation, also those that should leave the caret alone and so expect -1.
    EXPECT_EQ(editor.position, c.caret);
    EXPECT_EQ(result, c.result);
    if (c.op == Op::ExtendEnter || c.op == Op::AssignPassage) {
        EXPECT_EQ(result2, c.result2);
    }
    // Only these three promise a finished state. The others are building blocks and may leave
    // something between: a split at 7 of "@one two" leaves a range that begins on no marker.
    if (c.op == Op::Assign || c.op == Op::Change || c.op == Op::Paste) {
        EXPECT_EQ(invariantViolations(), "");
    }

    const std::string after = saved();
    // An unchanged file ends the test here. Undo would otherwise take back a step that has nothing
    // to do with the operation, or find none at all.
    if (after == before) {
        // Nothing changed: nothing may be recorded either (a bare head of the test aside).
        if (c.op != Op::AssignPassage && c.op != Op::Split && c.op != Op::InsertMarker &&
            c.op != Op::DeleteMarkers) {
            EXPECT_EQ(undoCount(), undoBefore) << "a change of nothing left an undo step";
        }
        return;
    }
    // A single undo has to give back the whole start, which also proves that the operation
    // recorded its changes as one step, however many parts it had.
    CommandRegistry::undo(project);
    EXPECT_TRUE(saved() == before) << "undo does not give back the saved file";
    CommandRegistry::redo(project);
    EXPECT_TRUE(saved() == after) << "redo does not give back the saved file";
}

// The first row, traced: an empty selection at 5 of "@one two¶@three" gives C the rest of that
// paragraph. A paragraph sign and a marker go in at 5 and 6, A shrinks from nine characters to
// six, C gets "@two¶" as [6,5], and B moves from 9 to 11. The caret ends at 7, behind the new
// marker.
const SpeakerCase speakerCases[] = {
    // --- assigning to selections ---
    {.name = "empty_selection_mid_paragraph_splits_it",
     .text = "@one two¶@three",
     .speakers = "AB",
     .op = Op::Assign,
     .selections = {{5, 0}},
     .position = 5,
     .person = 'C',
     .after = "@one ¶@two¶@three",
     .ranges = "A[0,6]C[6,5]B[11,6]",
     .caret = 7},
    {.name = "selection_at_a_paragraph_start_gets_only_a_marker",
     .text = "@one¶two¶@three",
     .speakers = "AB",
     .op = Op::Assign,
     .selections = {{5, 3}},
     .position = 5,
     .person = 'C',
     .after = "@one¶@two¶@three",
     .ranges = "A[0,5]C[5,5]B[10,6]",
     .caret = 9},
    {.name = "selected_marker_stands_for_its_turn",
     .text = "@one¶@two¶@three",
     .speakers = "ABA",
     .op = Op::Assign,
     .selections = {{5, 1}},
     .position = 5,
     .person = 'C',
     .ranges = "A[0,5]C[5,5]A[10,6]",
     .caret = 10},
    {.name = "person_who_already_speaks_records_nothing",
     .text = "@one¶@two three¶@four",
     .speakers = "ABA",
     .op = Op::Assign,
     .selections = {{7, 5}},
     .position = 7,
     .person = 'B'},
    {.name = "two_turns_of_one_person_join",
     .text = "@one¶@two¶@three",
     .speakers = "ABA",
     .op = Op::Assign,
     .selections = {{6, 3}},
     .position = 6,
     .person = 'A',
     .after = "@one two three",
     .ranges = "A[0,14]",
     .caret = 8},
    {.name = "two_selections_of_one_step",
     .text = "@one two¶@three four",
     .speakers = "AB",
     .op = Op::Assign,
     .selections = {{16, 0}, {5, 0}},
     .position = 0,
     .person = 'C',
     .after = "@one ¶@two¶@three ¶@four",
     .ranges = "A[0,6]C[6,5]B[11,8]C[19,5]",
     .caret = 20},
    // --- a marker of its own paragraph, with the Enter timestamps ---
    {.name = "marker_with_both_timestamps_on_an_automatic_transcript",
     .text = "@§ one two¶@§ three",
     .speakers = "AB",
     .op = Op::InsertMarker,
     .selections = {{7, 4}},
     .person = 'C',
     .stamps = "both",
     .automatic = true,
     .after = "@§ one  §¶@§ two¶@§ three",
     .ranges = "A[0,10]C[10,7]B[17,8]",
     .result = 6},
    {.name = "marker_with_both_timestamps_on_a_manual_transcript",
     .text = "@§ one two three four five six seven eight nine ten eleven",
     .speakers = "A",
     .op = Op::InsertMarker,
     .selections = {{7, 52}},
     .person = 'C',
     .stamps = "both",
     .after = "@§ one ¶@two three four five six seven eight nine ten eleven",
     .ranges = "A[0,8]C[8,53]",
     .result = 2},
    {.name = "marker_with_the_end_timestamp_only",
     .text = "@§ one two¶@§ three",
     .speakers = "AB",
     .op = Op::InsertMarker,
     .selections = {{7, 4}},
     .person = 'C',
     .stamps = "end",
     .automatic = true,
     .after = "@§ one  §¶@two¶@§ three",
     .ranges = "A[0,10]C[10,5]B[15,8]",
     .result = 4},
    // --- person change at a position, the Enter key's intent ---
    {.name = "change_mid_paragraph_merges_with_the_following_turn",
     .text = "@one¶@two",
     .speakers = "AB",
     .op = Op::Change,
     .position = 2,
     .intent = {1, 1},
     .after = "@o¶@ne two",
     .ranges = "A[0,3]B[3,7]",
     .caret = 4,
     .result = 4},
    {.name = "enter_intent_keeps_the_following_turn_apart",
     .text = "@one¶@two",
     .speakers = "AB",
     .op = Op::Change,
     .position = 2,
     .intent = {1, 2},
     .after = "@o¶@ne¶@two",
     .ranges = "A[0,3]B[3,4]B[7,4]",
     .caret = 4,
     .result = 4},
    {.name = "change_of_an_empty_last_turn_joins_the_turn_before_and_the_caret_stays",
     .text = "@one¶@two¶@",
     .speakers = "ABA",
     .op = Op::Change,
     .position = 11,
     .intent = {1, 1},
     .after = "@one¶@two ",
     .ranges = "A[0,5]B[5,5]",
     .caret = 10,
     .result = 10},
    {.name = "change_on_a_label_that_joins_the_turn_before_puts_the_caret_before_its_words",
     .text = "@one¶@two¶@three",
     .speakers = "ABA",
     .op = Op::Change,
     .position = 10,
     .intent = {1, 1},
     .after = "@one¶@two three",
     .ranges = "A[0,5]B[5,10]",
     .caret = 10,
     .result = 10},
    {.name = "change_to_the_person_who_speaks_adds_nothing",
     .text = "@one¶@two",
     .speakers = "AB",
     .op = Op::Change,
     .position = 7,
     .result = -1},
    // --- splitting a person range ---
    {.name = "split_at_the_start_does_nothing",
     .text = "@one two",
     .speakers = "A",
     .op = Op::Split,
     .position = 0},
    {.name = "split_at_the_end_does_nothing",
     .text = "@one two",
     .speakers = "A",
     .op = Op::Split,
     .position = 8},
    {.name = "split_one_before_the_end",
     .text = "@one two",
     .speakers = "A",
     .op = Op::Split,
     .position = 7,
     .ranges = "A[0,7]A[7,1]"},
    // --- removing markers ---
    {.name = "marker_removal_takes_timestamps_and_blanks",
     .text = "@one §¶@§ two",
     .speakers = "AA",
     .op = Op::DeleteMarkers,
     .selections = {{1, 12}},
     .automatic = true,
     .after = "@one two",
     .ranges = "A[0,8]",
     .result = -9},
    {.name = "marker_removal_after_a_blank_and_timestamp",
     .text = "@one § ¶@two",
     .speakers = "AA",
     .op = Op::DeleteMarkers,
     .selections = {{1, 11}},
     .automatic = true,
     .after = "@one two",
     .ranges = "A[0,8]",
     .result = -7},
    {.name = "lone_marker_removal",
     .text = "@one@two",
     .speakers = "AB",
     .op = Op::DeleteMarkers,
     .selections = {{1, 7}},
     .after = "@onetwo",
     .ranges = "A[0,7]",
     .result = -1},
    // --- pasted speaker changes ---
    {.name = "paste_mid_paragraph_keeps_the_follower",
     .text = "@one XY two¶@three",
     .speakers = "AB",
     .op = Op::Paste,
     .selections = {{5, 2}},
     .pasted = {{5, 'B'}, {5, 'C'}},
     .after = "@one ¶@XY¶@ two¶@three",
     .ranges = "A[0,6]B[6,4]A[10,6]B[16,6]"},
    {.name = "paste_at_the_text_end",
     .text = "@one¶@twoXY",
     .speakers = "AB",
     .op = Op::Paste,
     .selections = {{9, 2}},
     .pasted = {{9, 'A'}},
     .after = "@one¶@two¶@XY",
     .ranges = "A[0,5]B[5,5]A[10,3]"},
    {.name = "paste_before_a_marker",
     .text = "@oneXY¶@two",
     .speakers = "AB",
     .op = Op::Paste,
     .selections = {{4, 2}},
     .pasted = {{4, 'B'}},
     .after = "@one¶@XY¶@two",
     .ranges = "A[0,5]B[5,4]B[9,4]"},
    {.name = "paste_reuses_a_marker",
     .text = "@one¶@XY¶@two",
     .speakers = "AAB",
     .op = Op::Paste,
     .selections = {{5, 4}},
     .pasted = {{6, 'C'}, {1, 'B'}, {7, '-'}},
     .ranges = "A[0,5]C[5,4]B[9,4]"},
    // --- edits next to markers ---
    {.name = "paste_position_before_a_paragraphs_marker",
     .text = "@one¶@two",
     .speakers = "AB",
     .op = Op::PastePosition,
     .position = 5,
     .result = 4},
    {.name = "paste_position_elsewhere",
     .text = "@one¶@two",
     .speakers = "AB",
     .op = Op::PastePosition,
     .position = 6,
     .result = 6},
    {.name = "paragraph_break_before_a_marker_inside_a_paragraph",
     .text = "@oneXY@two",
     .speakers = "AB",
     .op = Op::BreakBefore,
     .position = 6,
     .after = "@oneXY¶@two",
     .ranges = "A[0,7]B[7,4]",
     .result = 1},
    {.name = "no_paragraph_break_elsewhere",
     .text = "@oneXY@two",
     .speakers = "AB",
     .op = Op::BreakBefore,
     .position = 5},
    {.name = "deleting_a_sign_takes_the_next_marker",
     .text = "@one¶@two",
     .speakers = "AB",
     .op = Op::ExtendEnter,
     .selections = {{4, 1}},
     .result = 4,
     .result2 = 6},
    {.name = "deleting_a_sign_with_both_switches_takes_timestamps",
     .text = "@one §¶@§ two",
     .speakers = "AB",
     .op = Op::ExtendEnter,
     .selections = {{6, 1}},
     .stamps = "both",
     .automatic = true,
     .result = 4,
     .result2 = 10},
    {.name = "deleting_a_marker_with_the_start_switch",
     .text = "@one¶@§ two",
     .speakers = "AB",
     .op = Op::ExtendEnter,
     .selections = {{5, 1}},
     .stamps = "start",
     .automatic = true,
     .result = 5,
     .result2 = 8},
    {.name = "deleting_the_sign_of_an_empty_paragraph",
     .text = "@one¶¶@two",
     .speakers = "AB",
     .op = Op::ExtendEnter,
     .selections = {{5, 1}},
     .result = 5,
     .result2 = 6},
    {.name = "deleting_two_characters_is_never_widened",
     .text = "@one¶@two",
     .speakers = "AB",
     .op = Op::ExtendEnter,
     .selections = {{4, 2}},
     .result = 4,
     .result2 = 6},
};

INSTANTIATE_TEST_SUITE_P(Cases, SpeakerTable, ::testing::ValuesIn(speakerCases),
                         [](const ::testing::TestParamInfo<SpeakerCase>& info) {
                             // The name becomes part of the test's name, so GoogleTest needs it
                             // unique in the table and made of letters, digits and underscores
                             // only.
                             return std::string(info.param.name);
                         });

// Bad input: nothing changes and no step is recorded.
TEST_F(SpeakerProject, BadInputChangesNothingAndRecordsNothing) {
    makeText("@one two¶@three four", "AB");
    // Creating a memo adds a document that is not the text but hangs on it. It is executed before
    // the snapshots, so its own step does not count as a change.
    auto memo = DocumentCommand::createNewMemoCommand(text, 0);
    Command::execute(std::move(memo));
    const std::string before = saved();
    const std::size_t undoBefore = undoCount();
    const auto sel = [&](const std::shared_ptr<Document>& d, int start, int length) {
        return std::make_shared<Selection>(d, Range(start, length));
    };
    const std::shared_ptr<Document> memoDocument =
        text->getMemos(Memoable::memosAndImpulses()).front();
    const auto B = person('B');
    // Each call has one fault: a selection of another document, one of the memo, a length past the
    // end, a start past the end of the 20 characters, no selection, no person, and a person of
    // another document. The last call repeats the foreign selection with the overload that takes a
    // single one.
    AssignPersonCommand::executeAssignPerson(text, {sel(other, 0, 3)}, DocPos(), B);
    AssignPersonCommand::executeAssignPerson(text, {sel(memoDocument, 0, 0)}, DocPos(), B);
    AssignPersonCommand::executeAssignPerson(text, {sel(text, 2, 100)}, DocPos(), B);
    AssignPersonCommand::executeAssignPerson(text, {sel(text, 25, 0)}, DocPos(), B);
    AssignPersonCommand::executeAssignPerson(text, {}, DocPos(), B);
    AssignPersonCommand::executeAssignPerson(text, {sel(text, 2, 3)}, DocPos(), nullptr);
    AssignPersonCommand::executeAssignPerson(text, {sel(text, 2, 3)}, DocPos(), stranger);
    AssignPersonCommand::executeAssignPerson(text, sel(other, 0, 3), B);
    // A position of another document, one past the end, an empty one and a missing person all give
    // -1, the same value as a change that turns out to be unnecessary.
    EXPECT_EQ(AssignPersonCommand::executePersonChange(text, DocPos(other, 2), B, {1, 1}), -1);
    EXPECT_EQ(AssignPersonCommand::executePersonChange(text, DocPos(text, 200), B, {1, 1}), -1);
    EXPECT_EQ(AssignPersonCommand::executePersonChange(text, DocPos(), B, {1, 1}), -1);
    EXPECT_EQ(AssignPersonCommand::executePersonChange(text, DocPos(text, 2), nullptr, {1, 1}), -1);
    AssignPersonCommand::executePersonChange(text, DocPos(text, 2), stranger);
    // None of the three markers is usable: one has no person, 5 lies past the range 0 to 3, and -1
    // lies before it.
    CommandChain chain(project, -1);
    AssignPersonCommand::chainPastedPersons(chain, text, Range(0, 3),
                                            {{1, nullptr}, {5, B}, {-1, B}});
    Command* head = Command::execute(std::make_unique<EmptyCommand>(project));
    int end = 0;
    // This overload needs a head to work on. For a refused selection it returns 0 and sets the end
    // to -1, so a caller can tell a refusal from an end at position 0.
    EXPECT_EQ(
        AssignPersonCommand::executeAssignPerson(head, sel(memoDocument, 0, 0), B, end, {1, 1}), 0);
    EXPECT_EQ(end, -1);
    CommandRegistry::undo(project); // the head above
    EXPECT_EQ(undoCount(), undoBefore);
    EXPECT_TRUE(saved() == before);
}

TEST_F(SpeakerProject, FilteringKeepsTheTextsSelectionsSorted) {
    makeText("@one two¶@three four", "AB");
    auto late = std::make_shared<Selection>(text, Range(9, 2));
    auto longer = std::make_shared<Selection>(text, Range(1, 5));
    auto shorter = std::make_shared<Selection>(text, Range(1, 2));
    auto foreign = std::make_shared<Selection>(other, Range(0, 1));
    const auto kept = PersonAssignmentPlanner::filterSelectionsForText(
        text, {late, foreign, longer, nullptr, shorter});
    // The foreign and the null selection drop out. The rest is ordered by start, then by length:
    // (1,2), (1,5), (9,2). Shared pointers compare by address, so the very objects passed in must
    // come back.
    EXPECT_EQ(kept, (std::vector<std::shared_ptr<Selection>>{shorter, longer, late}));
}

// Seeded random edits as the editor runs them: after each step the markers and ranges are in
// order, and undoing every step gives back the first saved file.
TEST_F(SpeakerProject, RandomAssignmentsAndPastesKeepTheInvariantsAndUndoCompletely) {
    // The seeds are fixed so that a failing sequence can be run again. Each seed gets a fresh text
    // and takes it away at the end.
    for (unsigned seed : {1u, 2u, 3u, 4u, 5u}) {
        SCOPED_TRACE(seed);
        makeText("@one two three¶@four five six¶@seven eight¶@nine ten eleven", "ABAB");
        ASSERT_EQ(invariantViolations(), "");
        const std::string first = saved();
        const std::size_t undoFirst = undoCount();
        std::mt19937 rng(seed);
        // Both bounds are included, so pick(length) can give the position behind the last
        // character. The max keeps the upper bound from falling below 0, which the distribution
        // does not allow.
        const auto pick = [&rng](int n) {
            return std::uniform_int_distribution<int>(0, std::max(0, n))(rng);
        };
        const char names[] = {'A', 'B', 'C'};
        std::string log; // what the steps did, for a failure's message
        for (int step = 0; step < 25; ++step) {
            const int length = text->getContentLength();
            const char name = names[pick(2)];
            const auto who = person(name);
            switch (pick(2)) {
            case 0: {
                const int start = pick(length);
                // Limited by what is left after the start, so the selection never passes the end
                // of the text. Both an empty one and one up to the end can come up.
                const int selected = pick(length - start);
                log += std::string("assign ") + name + " " + std::to_string(start) + "+" +
                       std::to_string(selected);
                const auto selection = std::make_shared<Selection>(text, Range(start, selected));
                AssignPersonCommand::executeAssignPerson(text, {selection}, DocPos(text, start),
                                                         who);
                break;
            }
            case 1: {
                const int at = pick(length);
                log += std::string("change ") + name + " " + std::to_string(at);
                AssignPersonCommand::executePersonChange(text, DocPos(text, at), who, {1, 1});
                break;
            }
            default: {
                // A position right before a paragraph's marker is moved back before the paragraph
                // sign, as 5 becomes 4 in "@one¶@two". Text pasted between sign and marker would
                // leave the marker inside a paragraph.
                const int at = AssignPersonCommand::pastePosition(text, pick(length));
                log += std::string("paste ") + name + " " + std::to_string(at);
                const kastr pasted = fromNotation("xy¶z");
                CommandChain chain(project, -1);
                chain.add([&] {
                    // The {3} is the paragraph start within the pasted text: in "xy¶z" the "z" at
                    // offset 3 begins a paragraph. It counts from the start of the paste, not of
                    // the text.
                    return DocumentCommand::createInsertTextCommand(text, at, pasted, {3});
                });
                // The positions hold for the text once the insertion above has run, so this must
                // follow it in the chain. The second speaker starts at offset 3, the paragraph
                // start of "z".
                AssignPersonCommand::chainPastedPersons(
                    chain, text, Range(at, static_cast<int>(pasted.size())),
                    {{at, who}, {at + 3, person(names[pick(2)])}});
                chain.execute();
                const int end = at + static_cast<int>(pasted.size());
                // If a marker follows the paste directly inside a paragraph, it needs a sign
                // before it. This is executed apart from the chain and can be an undo step of its
                // own.
                if (auto brk =
                        AssignPersonCommand::createParagraphBreakBeforeMarkerCommand(text, end))
                    Command::execute(std::move(brk));
                break;
            }
            }
            log += " -> " + toNotation(text->getContent()) + " " + ranges() + "\n";
            ASSERT_EQ(invariantViolations(), "") << log;
        }
        // Counting down to the starting number is needed because a step of the loop may record
        // nothing, when the person speaks already, or more than one command.
        while (undoCount() > undoFirst)
            CommandRegistry::undo(project);
        EXPECT_TRUE(saved() == first) << "undoing every step does not give the first file back";
        DocumentRegistry::remove(text);
    }
}

/// The pasted speakers as they were placed before all markers went in with one insertion: each
/// marker (and the follower's marker, or the break before the text after the paste) by its own
/// insertion, from the last to the first. The reference the one insertion must match.
void chainPastedPersonsOneByOne(CommandChain& chain, const std::shared_ptr<Text>& text,
                                Range pasted,
                                std::vector<AssignPersonCommand::PastedPersonMarker> markers) {
    using Marker = AssignPersonCommand::PastedPersonMarker;
    // Drops markers without a person and those outside the paste. The end is exclusive: a marker
    // exactly there would belong to the text after the paste.
    markers.erase(std::remove_if(markers.begin(), markers.end(),
                                 [&pasted](const Marker& m) {
                                     return !m.person || m.position < pasted.getStart() ||
                                            m.position >= pasted.getEnd();
                                 }),
                  markers.end());
    // The stable sort keeps the given order among equal positions, and unique then keeps the first
    // of them. From B and C, both at 5, B stays.
    std::stable_sort(markers.begin(), markers.end(),
                     [](const Marker& a, const Marker& b) { return a.position < b.position; });
    markers.erase(
        std::unique(markers.begin(), markers.end(),
                    [](const Marker& a, const Marker& b) { return a.position == b.position; }),
        markers.end());
    if (!text || markers.empty())
        return;
    // Everything is captured by value because the work is done when the chain gets here, with the
    // text as the earlier commands left it. At that time the parameters of this function are gone.
    chain.addToBundle([text, pasted, markers](Command* h) {
        const auto personRanges = [&text] {
            return PassageRegistry::getMetaInfoRanges(text.get(), [](const MetaInfoRange& r) {
                return r.getMetaInfo() &&
                       r.getMetaInfo()->matchesExactType(MetaInfoType::PersonMetaInfo);
            });
        };
        const int e = pasted.getEnd();
        // The paste is expected to be in the text by now. If the text is shorter than that, the
        // positions mean nothing and no marker is placed.
        if (e > text->getContentLength())
            return;
        // Paragraph signs right after the paste belong to no new turn, so the search for the
        // person who goes on speaking starts at the first other character.
        int i = e;
        while (i < text->getContentLength() && text->getContent()[i] == PAR_CHAR)
            ++i;
        // The person whose words go on after the paste. It is read before any range changes, since
        // afterwards the last pasted speaker could cover that place. It stays null at the end of
        // the text and before an existing marker, where no turn has to be resumed.
        std::shared_ptr<Person> follower;
        if (i < text->getContentLength() && text->getContent()[i] != PERSON_CHAR)
            follower = PersonRegistry::getPerson(text.get(), i);
        int c = 0;
        int inserted = 0;
        if (follower) {
            // The rearmost marker goes in first, so the positions of the pasted markers before it
            // stay valid. From here on, c is where the last pasted turn ends.
            c = placePastedPersonMarker(h, text, i, inserted);
        } else {
            // Without a follower, the last pasted turn reaches to the nearest range that starts at
            // or after the paste, or to the end of the text.
            c = text->getContentLength();
            for (const auto& r : personRanges())
                if (r->getStart() >= e)
                    c = std::min(c, r->getStart());
            // The next turn begins directly at the end of the paste with no sign before it. It
            // gets a line break, and c moves on by one to stay on that turn's start.
            if (c == e && c > 0 && c < text->getContentLength() &&
                text->getContent()[c - 1] != PAR_CHAR) {
                h->executeAndBundleWith(DocumentCommand::createInsertLineBreakCommand(text, c));
                ++c;
            }
        }
        std::vector<int> placed(markers.size(), 0);
        std::vector<int> insertedAt(markers.size(), 0);
        // From last to first: an insertion shifts only what lies behind it, so the positions still
        // to come need no correction. The end c lies behind all of them and moves with each one.
        for (size_t j = markers.size(); j-- > 0;) {
            placed[j] = placePastedPersonMarker(h, text, markers[j].position, inserted);
            insertedAt[j] = inserted;
            c += inserted;
        }
        // Each place was noted before the markers in front of it went in, so it is moved by the
        // sum of their insertions. If two markers add two characters each, the first place stands,
        // the second moves by 2, and c has moved by 4 already.
        int before = 0;
        for (size_t k = 0; k < markers.size(); ++k) {
            placed[k] += before;
            before += insertedAt[k];
        }
        // With a follower, one range can run across c and has to be cut there, or the follower's
        // words would be taken along. Otherwise c is a range's start or the end of the text.
        if (follower)
            AssignPersonCommand::splitPersonRangeAt(h, text, c);
        for (size_t j = markers.size(); j-- > 0;)
            AssignPersonCommand::splitPersonRangeAt(h, text, placed[j]);
        for (size_t j = markers.size(); j-- > 0;) {
            const int from = placed[j];
            // A turn ends where the next pasted one begins, the last one at c. Turns without
            // length are skipped.
            const int to = j + 1 < markers.size() ? placed[j + 1] : c;
            if (to <= from)
                continue;
            // The plan is made anew for every turn, after the operations of the turn before it
            // have changed the ranges. Each operation runs in a chain of its own on the same head,
            // so all of them stay within one undo step.
            for (const PassageCommand::PersonRangeOp& op : PassageCommand::planInsertPersonRange(
                     markers[j].person, text, Range(from, to - from), false)) {
                CommandChain sub(h);
                std::shared_ptr<MetaInfoRange> out;
                PassageCommand::chainPersonRangeOp(sub, op, out, MergeIntent{0, 0});
                sub.execute();
            }
        }
    });
}

// Seeded random pastes of several turns into texts with speakers, timestamps, styles, a coding
// and a comment: placing all pasted markers with one insertion gives exactly what placing them
// one by one gave, and one undo gives the text, its ranges and passages back exactly.
TEST_F(SpeakerProject, RandomPastesPlaceTheMarkersAsOneByOneAndUndoExactly) {
    // Everything the two ways of pasting must agree on, as readable text: content, paragraph
    // starts, styles, timestamps, passages and speakers. Unlike the bare comparison of saved
    // files, a mismatch shows what differs and where.
    const auto state = [this] {
        std::string out = toNotation(text->getContent()) + "\nstarts:";
        for (int s : text->getParaStarts())
            out += " " + std::to_string(s);
        out += "\nstyles:";
        for (int style : StyleList::styleTypes)
            for (const Range& r : text->getStyles().getStyleRanges(style))
                out += " " + std::to_string(style) + "@" + std::to_string(r.getStart()) + "+" +
                       std::to_string(r.getLength());
        out += "\ntimestamps:";
        for (const auto& [pos, stamp] : text->getTimestampsRef())
            out += " " + std::to_string(pos) + "=" + std::to_string(stamp.getMillis());
        out += "\npassages:";
        for (const auto& p : PassageRegistry::getPassages(text.get()))
            out += " " +
                   std::string(std::dynamic_pointer_cast<Coding>(p)    ? "coding"
                               : std::dynamic_pointer_cast<Comment>(p) ? "comment"
                                                                       : "range") +
                   "[" + std::to_string(p->getStart()) + "," + std::to_string(p->getLength()) + "]";
        return out + "\nspeakers: " + ranges();
    };
    int markersInserted = 0;
    for (unsigned seed = 1; seed <= 40; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        std::mt19937 rng(seed);
        const auto pick = [&rng](int from, int to) {
            return std::uniform_int_distribution<int>(from, to)(rng);
        };
        // Blank-separated words of one to four equal letters, about one in five with a timestamp
        // marker in front. The count is at least one, so the result is never empty.
        const auto words = [&](int count) {
            std::string out;
            for (int w = 0; w < count; ++w)
                out += std::string(w ? " " : "") + (pick(0, 4) == 0 ? "§" : "") +
                       std::string(static_cast<size_t>(pick(1, 4)), "abcd"[pick(0, 3)]);
            return out;
        };
        std::string notation, speakers;
        // Adds exactly one speaker for each marker, as makeText demands.
        for (int t = pick(1, 4); t > 0; --t) {
            notation += std::string(notation.empty() ? "" : "¶") + "@" + words(pick(1, 4));
            speakers += "AB"[pick(0, 1)];
        }
        ASSERT_NO_FATAL_FAILURE(makeText(notation, speakers));
        const int length = text->getContentLength();
        // Start and length are each at most half of the text, so the style cannot pass its end.
        text->getStyles().addStyle(Range(pick(0, length / 2), pick(0, length / 2)), STYLE_BOLD);
        auto code = CodeRegistry::create(project->getRootCode(), u"K", -1, false);
        const int codingStart = pick(0, length);
        PassageRegistry::insert(
            PassageRegistry::create(text, Range(codingStart, pick(0, length - codingStart)), code),
            false);
        const int commentStart = pick(0, length);
        // Created without a code, which makes the passage a comment and not a coding. Like the
        // coding, it may be empty or overlap a speaker's turn, so the insertions have to move such
        // passages correctly too.
        PassageRegistry::insert(
            PassageRegistry::create(text, Range(commentStart, pick(0, length - commentStart))),
            false);

        // The pasted text: one to four paragraphs, a speaker change at most paragraph starts
        // and now and then inside a paragraph.
        kastr pasted;
        std::vector<int> starts;
        std::vector<std::pair<int, char>> changes;
        for (int t = pick(1, 4); t > 0; --t) {
            // The sign goes between paragraphs only, so the paste neither begins nor ends with
            // one. The noted start is the offset just behind the sign.
            if (!pasted.empty()) {
                pasted += PAR_CHAR;
                starts.push_back(static_cast<int>(pasted.size()));
            }
            const int start = static_cast<int>(pasted.size());
            pasted += fromNotation(words(pick(1, 3)));
            if (pick(0, 4) > 0)
                changes.emplace_back(start, "ABC"[pick(0, 2)]);
            // May fall on the paragraph's start again and then gives a second change at the same
            // position, which covers the rule that the first one counts. The upper bound is valid
            // because the paragraph has at least one character.
            if (pick(0, 5) == 0)
                changes.emplace_back(pick(start, static_cast<int>(pasted.size()) - 1),
                                     "ABC"[pick(0, 2)]);
        }
        const int at = AssignPersonCommand::pastePosition(text, pick(0, length));
        const Range range(at, static_cast<int>(pasted.size()));
        std::vector<AssignPersonCommand::PastedPersonMarker> markers;
        for (const auto& [offset, name] : changes)
            markers.push_back({at + offset, person(name)});

        const std::string before = saved();
        const std::string stateBefore = state();
        // Runs the same paste with either way of placing the markers. Inserting the text and
        // placing the markers share one chain, so a single undo takes back both.
        const auto paste = [&](bool oneByOne) {
            CommandChain chain(project, -1);
            chain.add(
                [&] { return DocumentCommand::createInsertTextCommand(text, at, pasted, starts); });
            if (oneByOne)
                chainPastedPersonsOneByOne(chain, text, range, markers);
            else
                AssignPersonCommand::chainPastedPersons(chain, text, range, markers);
            chain.execute();
        };
        // The one insertion comes first and is undone, then the reference runs on the same
        // starting text. The comparison is fair only because the checks in between show that the
        // undo was complete.
        paste(false);
        const std::string batched = state();
        // Growth beyond the pasted characters means that markers or breaks went in. This adds at
        // most one per seed, so it counts pastes and not markers.
        markersInserted += text->getContentLength() - length - range.getLength() > 0 ? 1 : 0;
        CommandRegistry::undo(project);
        EXPECT_EQ(state(), stateBefore);
        EXPECT_TRUE(saved() == before) << "undo does not give the saved file back";

        paste(true);
        EXPECT_EQ(batched, state()) << "pasted at " << at << " into " << stateBefore;
        CommandRegistry::undo(project);
        EXPECT_TRUE(saved() == before);

        // Passages and persons refer to the text, so they go before it does. The next seed then
        // starts without them.
        PassageRegistry::removeAll(text.get());
        PersonRegistry::removeAll(text.get());
        DocumentRegistry::remove(text);
    }
    // More than half of the 40 pastes must have placed something. Otherwise the comparisons could
    // pass without ever testing a marker.
    EXPECT_GT(markersInserted, 20);
}

// --- the passage handler ---------------------------------------------------------------------

class FakeHandler : public PassageHandler {
public:
    // Takes the handler's weak pointer as it comes: a passage that no longer exists leaves null.
    // The count tells a call with the same passage from no call at all.
    void setPassage(const std::weak_ptr<Passage>& passage) override {
        current = passage.lock();
        ++calls;
    }
    std::shared_ptr<Passage> current;
    int calls = 0;
};

// One row: which passage the command names, whether it is still registered, what other passage
// there is, and where the handles should end up. expectOther matters only when expectMoved is
// true.
struct HandlerCase {
    const char* name;
    bool comment;     ///< a comment's command, else a coding's
    bool keep;        ///< the commanded passage stays registered
    int otherStart;   ///< the other passage's start (-1: none)
    bool sameCode;    ///< the other coding has the commanded coding's code
    bool expectOther; ///< the handles go to the other passage
    bool expectMoved; ///< the handles move at all
};

void PrintTo(const HandlerCase& c, std::ostream* out) {
    *out << c.name;
}

class PassageHandlerTable : public SpeakerProject,
                            public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(PassageHandlerTable, AttachesTheHandlesToThePassageOrItsReplacement) {
    const HandlerCase& c = GetParam();
    makeText("@one two three four", "A");
    auto code = CodeRegistry::create(project->getRootCode(), u"K", -1, false);
    auto otherCode = CodeRegistry::create(project->getRootCode(), u"L", -1, false);
    // The local name hides the fixture's second text within this test.
    std::shared_ptr<Passage> commanded, other;
    if (c.comment) {
        // The commanded passage covers 5 to 9, the other one has eight characters. From 3 it
        // covers 3 to 11 and so all of the commanded one; from 6 it begins too late.
        commanded = PassageRegistry::create(text, Range(5, 4));
        if (c.otherStart >= 0)
            other = PassageRegistry::create(text, Range(c.otherStart, 8));
    } else {
        commanded = PassageRegistry::create(text, Range(5, 4), code);
        if (c.otherStart >= 0)
            other = PassageRegistry::create(text, Range(c.otherStart, 8),
                                            c.sameCode ? code : otherCode);
    }
    // A passage that is created but not inserted stands for one that was merged away or deleted
    // before the handles are set.
    if (c.keep)
        PassageRegistry::insert(commanded, false);
    if (other)
        PassageRegistry::insert(other, false);
    auto handler = std::make_shared<FakeHandler>();
    auto resting = std::make_shared<Selection>(text, Range(0, 1));
    // Set directly, past setPassage, as a known value. If it is still there afterwards, the
    // command left the handles alone.
    handler->current = resting;

    Command::execute(PassageHandlerCommand::createSetPassageCommand(handler, commanded));
    const auto expected = !c.expectMoved  ? std::shared_ptr<Passage>(resting)
                          : c.expectOther ? other
                                          : commanded;
    EXPECT_EQ(handler->current, expected);
    // Undo and redo attach the handles again by the same rule.
    handler->current = resting;
    // Undo does not bring back the passage the handles had before. It looks for the commanded
    // passage or its replacement again, which is why the same expectation holds for execution,
    // undo and redo.
    CommandRegistry::undo(project);
    EXPECT_EQ(handler->current, expected);
    handler->current = resting;
    CommandRegistry::redo(project);
    EXPECT_EQ(handler->current, expected);
}

// A gone coding at 5 to 9 is replaced by one from 3 with the same code, but not by one with
// another code, nor by one from 6 that starts after it. A comment has no code to compare, so any
// comment covering the old place will do.
const HandlerCase handlerCases[] = {
    {"registered_coding", false, true, -1, false, false, true},
    {"gone_coding_without_replacement", false, false, -1, false, false, false},
    {"gone_coding_merged_into_one_of_its_code", false, false, 3, true, true, true},
    {"gone_coding_covered_by_another_code", false, false, 3, false, false, false},
    {"gone_coding_replacement_after_its_start", false, false, 6, true, false, false},
    {"registered_comment", true, true, -1, false, false, true},
    {"gone_comment_covered_by_another", true, false, 2, false, true, true},
    {"gone_comment_without_replacement", true, false, 10, false, false, false},
};

INSTANTIATE_TEST_SUITE_P(Cases, PassageHandlerTable, ::testing::ValuesIn(handlerCases),
                         [](const ::testing::TestParamInfo<HandlerCase>& info) {
                             return std::string(info.param.name);
                         });

TEST_F(SpeakerProject, SetPassageAfterTheHandlerIsGoneChangesNothing) {
    makeText("@one two", "A");
    auto code = CodeRegistry::create(project->getRootCode(), u"K", -1, false);
    auto coding = PassageRegistry::create(text, Range(1, 3), code);
    PassageRegistry::insert(coding, false);
    auto handler = std::make_shared<FakeHandler>();
    // Made while the handler lives but executed only after it is gone. The second command,
    // executed at once, shows by its one call that the handler does get calls while it exists.
    auto command = PassageHandlerCommand::createSetPassageCommand(handler, coding);
    EXPECT_EQ(command->getProject(), project);
    std::weak_ptr<FakeHandler> watch = handler;
    Command::execute(PassageHandlerCommand::createSetPassageCommand(handler, coding));
    EXPECT_EQ(handler->calls, 1);
    handler.reset();
    // The test held the only owning pointer. That it is expired proves that neither the waiting
    // command nor the one on the undo stack keeps the handler alive.
    ASSERT_TRUE(watch.expired());
    const std::string before = saved();
    Command::execute(std::move(command));
    // The first undo takes back the late command, the second the one executed while the handler
    // lived, and redo runs that one again. Each has to cope with the missing handler.
    CommandRegistry::undo(project);
    CommandRegistry::undo(project);
    CommandRegistry::redo(project);
    EXPECT_TRUE(saved() == before);
}

} // namespace
