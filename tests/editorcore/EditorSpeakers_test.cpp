// The editor model's speakers without a window: when the speaker drop-down at the caret shows
// and where, the speaker its choice assigns (one undo step each, checked against the saved
// project), and the labels a renamed person marks. Texts are written with '|' for the
// paragraph sign and '#' for a speaker marker.
#include "editorcore/EditorModel.h"

#include "EditorTestSupport.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/PersonCommand.h"
#include "commands/UndoContexts.h"
#include "common/speaker_turns.h"
#include "data/DocumentRegistry.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/Block.h"
#include "editorcore/PersonToken.h"
#include "editorcore/StyledText.h"
#include "prefs/GlobalSwitch.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One notation character becomes one text character, so positions counted in the notation hold in
// the text as well: in "#hello|#world" the second '#' is at 7 in both. The two signs cannot stand
// for themselves, and the rest should be plain ASCII because a char is converted on its own,
// without decoding.
kastr fromNotation(const std::string& notation) {
    kastr out;
    for (const char c : notation)
        out += c == '|' ? PAR_CHAR : c == '#' ? PERSON_CHAR : kachar(c);
    return out;
}

// The way back, again character by character. The cast to char drops the upper bits, so a text or
// name with characters beyond ASCII would not come out readable in a failure message or
// comparison.
std::string toNotation(const kastr& content) {
    std::string out;
    for (const kachar c : content)
        out += c == PAR_CHAR ? '|' : c == PERSON_CHAR ? '#' : char(c);
    return out;
}

// Adds transcription mode and speaker helpers to the shared model fixture. The mode lives in a
// singleton that outlasts the test, so a test that switches to ANALYSIS has to return to
// TRANSCRIPTION before it expects speakers to be assignable.
class EditorSpeakersTest : public EditorModelFixture {
protected:
    void SetUp() override {
        GlobalSwitch* globalSwitch = GlobalSwitch::getInstance();
        // Read before the mode is changed below, otherwise TearDown would put back the test's own
        // mode.
        previousMode = globalSwitch->getMode();
        globalSwitch->enabledMode(TRANSCRIPTION);
        globalSwitch->enabledMode(ANALYSIS);
        // Set ahead of the base SetUp, so that what the base fixture builds starts out in
        // transcription mode.
        globalSwitch->setMode(TRANSCRIPTION);
        EditorModelFixture::SetUp();
    }
    void TearDown() override {
        // Reverse order of SetUp: the base fixture goes first, and the mode it was set up under
        // changes last.
        EditorModelFixture::TearDown();
        if (previousMode != NO_MODE)
            GlobalSwitch::getInstance()->setMode(previousMode);
    }
    /// A text with the persons named (registered in that order) and one speaker per marker,
    /// given by its index into the names.
    std::shared_ptr<Text> makeTranscript(const std::string& notation,
                                         const std::vector<std::u16string>& names,
                                         const std::vector<int>& speakers) {
        auto made = makeText(u"T", fromNotation(notation));
        // Speakers are indexes into the names, one per '#': {0, 1, 0} gives the first and third
        // turn to the first name. Names may repeat, which registers separate persons, and a person
        // may be left without a turn.
        katest::addSpeakerTurns(made, project, names, speakers);
        return made;
    }
    void show(const std::shared_ptr<Text>& shown) {
        // The empty range at 0 stands for the whole text, not for nothing: the rename test shows
        // its text this way and finds all four paragraphs as blocks.
        model->setData({DocRange(shown, Range(0, 0))});
        model->renderAll(false, kastr());
    }
    /// The speakers of the text's ranges in order, "name[start,end)" each.
    static std::string speakers(const std::shared_ptr<Text>& of) {
        // Ends are exclusive and entries follow each other without a separator, so a single turn
        // over 14 characters reads "A[0,14)". An unmerged neighbour would appear as a second entry
        // even if it had the same name.
        std::string out;
        for (const auto& [person, range] : PersonRegistry::getPersonTextRanges(of.get()))
            out += toNotation(person->getName()) + "[" + std::to_string(range.getStart()) + "," +
                   std::to_string(range.getEnd()) + ")";
        return out;
    }
    std::shared_ptr<Person> personAt(const std::shared_ptr<Text>& of, int position) const {
        // Looked up anew on every call, so the position must fit the text as it stands then.
        // Assigning a speaker can remove markers and paragraph signs and shift what follows.
        return PersonRegistry::getPerson(of.get(), position);
    }

    // NO_MODE tells TearDown that there is no earlier mode to restore.
    GlobalMode previousMode = NO_MODE;
};

// --- showing and placing the drop-down ---------------------------------------------------------

TEST_F(EditorSpeakersTest, TheDropDownShowsOnALabelTheUserMovedTheCaretOnto) {
    // "#Anna: hello|#Ben: world": markers at 0 and 7.
    auto text = makeTranscript("#hello|#world", {u"Anna", u"Ben"}, {0, 1});
    show(text);
    // Filled in by the decision and reused for all calls here; its fields are checked only after a
    // SHOW.
    EditorModel::PersonDropDownTarget target;
    using D = EditorModel::PersonDropDownDecision;

    // The last argument says whether the user moved the caret. The same position 7 gives HIDE with
    // false and SHOW with true, so the position alone does not decide.
    model->setCaretPosition(7, text.get(), false);
    EXPECT_EQ(model->decidePersonDropDown(false, target), D::HIDE) << "placed by program";
    model->setCaretPosition(7, text.get(), true);
    // Asserted rather than expected, because the checks below dereference the block that a SHOW
    // provides.
    ASSERT_EQ(model->decidePersonDropDown(false, target), D::SHOW);
    EXPECT_EQ(target.document, text);
    EXPECT_EQ(target.person, personAt(text, 7));
    EXPECT_EQ(target.block->getStart(), 7);
    EXPECT_EQ(target.labelCaretRect, target.caretRect) << "the caret stands at the label";
    // The label "Ben: " in bold at the editor's zoom.
    const TextFont bold{1, model->getZoom()};
    // The label has five characters, 'B', 'e', 'n', ':' and a space, although its marker takes up
    // one position in the text. Both sizes are measured with the bold font at the model's zoom, so
    // a plain or unzoomed font would give a wrong expectation.
    EXPECT_EQ(target.labelSize.width, 5 * FakeMeasurer::advance(bold));
    EXPECT_EQ(target.labelSize.height, FakeMeasurer::lineHeight(bold));
    EXPECT_EQ(model->decidePersonDropDown(true, target), D::KEEP) << "its list is open";

    model->setCaretPosition(9, text.get(), true);
    EXPECT_EQ(model->decidePersonDropDown(false, target), D::HIDE) << "inside the words";
    // Position 8 is directly after the marker at 7. The drop-down belongs to the position before
    // the label, so one step further already hides it.
    model->setCaretPosition(8, text.get(), true);
    EXPECT_EQ(model->decidePersonDropDown(false, target), D::HIDE) << "behind the label";

    model->setCaretPosition(0, text.get(), true);
    EXPECT_EQ(model->decidePersonDropDown(false, target), D::SHOW);
    // Added without moving the caret, which still stands at a label, so the selection is the sole
    // reason for HIDE. It also outranks the open list that gave KEEP above.
    model->addSelection(text, Range(2, 3));
    EXPECT_EQ(model->decidePersonDropDown(false, target), D::HIDE) << "with selections";
    EXPECT_EQ(model->decidePersonDropDown(true, target), D::HIDE) << "even with its list open";
    model->clearSelections();

    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    model->setCaretPosition(0, text.get(), true);
    EXPECT_EQ(model->decidePersonDropDown(false, target), D::HIDE) << "outside transcription";
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    // SHOW returns without the caret being placed again: the mode is read at the time of the
    // decision, and the caret still counts as moved by the user.
    EXPECT_EQ(model->decidePersonDropDown(false, target), D::SHOW);

    model->clear();
    EXPECT_EQ(model->decidePersonDropDown(false, target), D::HIDE) << "without a caret";
}

TEST_F(EditorSpeakersTest, PlacementBelowTheLabelWithinTheEditor) {
    EditorModel::PersonDropDownTarget target;
    // The caret is 20 to the right of the label here. Only this offset and the height of 24 enter
    // the expected values; the caret's position in the editor comes from each case, so a caret at
    // x 150 puts the label at 130.
    target.caretRect = {120, 40, 1, 24};
    target.labelCaretRect = {100, 40, 1, 24};
    struct Case {
        const char* name;
        CorePoint caret;
        CoreSize size;
        int width, height;
        CorePoint expected;
    };
    // The gap is 2. At the right edge, 780 - 20 = 760 would end at 850, so x becomes 800 - 90 =
    // 710; a width of 900 would give -100, which is raised to 0. Near the bottom, 560 + 24 + 2 +
    // 32 = 618 exceeds 600, so the list goes above, at 526. Ending at exactly 86 + 514 = 600 still
    // counts as fitting below.
    const Case cases[] = {
        {"below the label", {150, 60}, {90, 32}, 800, 600, {130, 60 + 24 + 2}},
        {"ends at the right edge", {780, 60}, {90, 32}, 800, 600, {710, 86}},
        {"never left of 0", {40, 60}, {900, 32}, 800, 600, {0, 86}},
        {"above the last line", {150, 560}, {90, 32}, 800, 600, {130, 560 - 32 - 2}},
        {"fits exactly", {150, 60}, {90, 514}, 800, 600, {130, 86}},
    };
    for (const Case& c : cases) {
        const CorePoint at =
            EditorModel::placePersonDropDown(target, c.caret, c.size, c.width, c.height, 2);
        EXPECT_EQ(at.x, c.expected.x) << c.name;
        EXPECT_EQ(at.y, c.expected.y) << c.name;
    }
}

// --- assigning the chosen speaker ----------------------------------------------------------------

TEST_F(EditorSpeakersTest, AChoiceAssignsAtTheCaretMergingOnBothSides) {
    // A, B, A: B's turn given to A merges all three turns into one.
    auto text = makeTranscript("#one|#two|#three", {u"A", u"B"}, {0, 1, 0});
    show(text);
    // Position 5 is the marker of B's turn, the middle one of the three.
    model->setCaretPosition(5, text.get(), true);
    expectOneUndoStep(*stack, project, [&] { EXPECT_TRUE(model->assignPersonByName(u"A")); });
    // Without a selection the step carries the change context, while the assignment to a selection
    // in the next test carries the assign context.
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_CHANGE_PERSON));
    // Each "|#" between two turns of the same speaker becomes one space, so the 16 characters
    // shrink to 14 and one marker is left.
    EXPECT_EQ(toNotation(text->getContent()), "#one two three");
    EXPECT_EQ(speakers(text), "A[0,14)");
}

TEST_F(EditorSpeakersTest, AChoiceAssignsToTheActiveSelection) {
    auto text = makeTranscript("#one two|#three", {u"A", u"B"}, {0, 1});
    show(text);
    // The caret is put in the same turn but outside the selected "two", so that the checks below
    // can tell an assignment to the selection from one to the caret's turn.
    model->setCaretPosition(2, text.get(), true);
    model->addSelection(text, Range(5, 3));
    // Adding a selection is kept apart from making it the active one; the assertion after this
    // confirms that there is one before the speaker is chosen.
    model->selectCurrentSelection();
    ASSERT_TRUE(model->getActiveSelection());
    expectOneUndoStep(*stack, project, [&] { EXPECT_TRUE(model->assignPersonByName(u"B")); });
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_ASSIGN_PERSON));
    EXPECT_EQ(personAt(text, 6)->getName(), u"B");
    EXPECT_EQ(personAt(text, 1)->getName(), u"A");
}

TEST_F(EditorSpeakersTest, TheFirstPersonOfTheNameAndNeverOneOfAnotherText) {
    // Both turns are Ben's, and the two persons called Anna have none. The choice therefore has to
    // find its person among those registered for the text, not among those already speaking.
    auto text = makeTranscript("#one|#two", {u"Anna", u"Ben", u"Anna"}, {1, 1});
    auto other = makeTranscript("#elsewhere", {u"Cleo"}, {0});
    const auto persons = PersonRegistry::getPersons(text.get());
    ASSERT_EQ(persons.size(), 3U);
    show(text);
    model->setCaretPosition(5, text.get(), true);
    EXPECT_TRUE(model->assignPersonByName(u"Anna"));
    EXPECT_EQ(personAt(text, 6), persons[0]) << "the first registered of the two";
    EXPECT_NE(personAt(text, 6), persons[2]);

    const std::string before = savedProject(project);
    const std::size_t undoable = stack->getUndoCount();
    // Names must match exactly: another text's person, different case, a trailing space and the
    // empty name are all refused.
    for (const std::u16string name : {u"Cleo", u"anna", u"Anna ", u""})
        EXPECT_FALSE(model->assignPersonByName(name)) << toNotation(name);
    EXPECT_EQ(savedProject(project), before);
    EXPECT_EQ(stack->getUndoCount(), undoable) << "no step at all";
    EXPECT_EQ(EditorModel::findPersonOfText(other, u"Cleo"),
              PersonRegistry::getPersons(other.get()).front());
    EXPECT_EQ(EditorModel::findPersonOfText(nullptr, u"Cleo"), nullptr);
}

TEST_F(EditorSpeakersTest, BadChoicesChangeNothing) {
    auto text = makeTranscript("#one|#two", {u"A", u"B"}, {0, 1});
    show(text);
    model->setCaretPosition(5, text.get(), true);
    // Deleted between the list's rebuild and the choice.
    PersonCommand::executeDeletePerson(personAt(text, 5), text);
    // Taken after the deletion, which itself changes the project, so the comparison at the end
    // covers the refused choices alone.
    const std::string before = savedProject(project);
    EXPECT_FALSE(model->assignPersonByName(u"B"));
    // Outside transcription.
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    EXPECT_FALSE(model->assignPersonByName(u"A"));
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    // An active selection where speakers cannot be assigned (the mode) counts, not the caret.
    model->addSelection(text, Range(1, 2));
    model->selectCurrentSelection();
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    EXPECT_FALSE(model->assignPersonByName(u"A"));
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    model->clearSelections();
    // Without a caret.
    model->clear();
    EXPECT_FALSE(model->assignPersonByName(u"A"));
    EXPECT_EQ(savedProject(project), before);
}

// --- renamed persons ---------------------------------------------------------------------------

TEST_F(EditorSpeakersTest, ARenameMarksTheFirstBlockOfEachRunAndRendersOnce) {
    // Blocks: A's turn over two paragraphs, B, then A again.
    auto text = makeTranscript("#one|two|#three|#four", {u"A", u"B"}, {0, 1, 0});
    auto other = makeTranscript("#elsewhere", {u"C"}, {0});
    show(text);
    std::vector<Block*> blocks;
    // Four paragraphs give four blocks: "#one", "two", "#three", "#four". The plain pointers
    // belong to the model and are valid only as long as it keeps these blocks.
    for (Block* b = model->getStartBlock(); b; b = b->getNextBlock())
        blocks.push_back(b);
    ASSERT_EQ(blocks.size(), 4U);

    // The marks as the editor's own slot left them, seen by a later slot of the same notice.
    struct Watcher {
        std::vector<Block*> blocks;
        std::vector<bool> dirtyAtNotice;
        SlotResult onModified(PersonActionData) {
            dirtyAtNotice.clear();
            for (Block* b : blocks)
                dirtyAtNotice.push_back(b->isDirty());
            // Lets the notice travel on to slots connected later.
            return SlotResult::NEXT_SLOT;
        }
    } watcher{blocks, {}};
    // Declared after the watcher and so destroyed before it, which ends the connection while its
    // target still exists.
    ScopedConnections watch;
    watch +=
        PersonRegistry::actions().connect(PersonAction::MODIFIED, &Watcher::onModified, &watcher);
    int renders = model->getRenderCount();
    PersonCommand::executeRenamePerson(personAt(text, 0), u"Anna");
    // Block 1 is A's too but carries no label, and block 2 is B's, so neither needs new tokens.
    // The marks are still set at this point, which shows that rendering waits until after the
    // notice.
    EXPECT_EQ(watcher.dirtyAtNotice, (std::vector<bool>{true, false, false, true}));
    // Two blocks were marked, yet one render covers both and leaves the model without dirty marks.
    EXPECT_EQ(model->getRenderCount(), renders + 1);
    EXPECT_FALSE(model->isDirty());
    EXPECT_EQ(
        toNotation(static_cast<const PersonToken&>(*blocks[3]->getStyledText().getTokens().front())
                       .getDisplayString()),
        "Anna: ")
        << "the label shows the new name";

    renders = model->getRenderCount();
    PersonCommand::executeRenamePerson(personAt(other, 0), u"Cleo");
    EXPECT_EQ(model->getRenderCount(), renders) << "a person not shown renders nothing";
    model->onPersonChanged(nullptr);
    EXPECT_EQ(model->getRenderCount(), renders);

    // A destroyed editor is never called (the watcher lets go of its blocks first).
    watch.clear();
    // The rename that follows would reach a slot of the destroyed model if its connection had
    // survived.
    model.reset();
    PersonCommand::executeRenamePerson(personAt(text, 0), u"Annabel");
}

} // namespace
