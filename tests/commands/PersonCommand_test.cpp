/*
 * Exercises the person commands against small in-memory texts and compares compact string forms of
 * persons, ranges and content before a command, after it, and after undo and redo. In the
 * notation, '#' is a speaker marker, '|' a paragraph break and '~' a timestamp, and each takes one
 * unit of the offsets used for ranges. The fixture builds a text with three persons without
 * leaving anything to undo, so what a test undoes is its own command. Deleting, merging or
 * renaming onto an existing name changes person ranges and then drops markers that no longer start
 * a range, which shortens the text and shifts whatever lies behind.
 */
#include "ProjectDump.h"
#include "SpeakerTestSupport.h"

#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/PersonCommand.h"
#include "commands/UndoContexts.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/SpeakerLayout.h"

using namespace cmdtest;

namespace {

/// The project dump for comparisons across undo and redo (every change stamps the time of change).
std::string state(const std::shared_ptr<Project>& project) {
    return dumpProject(project, {.exactTimes = true, .modificationTimes = false});
}

/// Anna speaks the first and the third paragraph, Ben the second; Carl has no ranges.
class PersonCommandTest : public SpeakerFixture {
protected:
    // The base set-up runs first because the helpers below build on what it prepares. The ranges
    // cover the text without gaps: 10 units for "#anna one|" including its break, then 9 for "#ben
    // one|", then 9 for "#anna two", 28 in total.
    void SetUp() override {
        SpeakerFixture::SetUp();
        text = makeText("#anna one|#ben one|#anna two");
        anna = addPerson(text, u"Anna");
        ben = addPerson(text, u"Ben");
        carl = addPerson(text, u"Carl");
        addRange(text, anna, 0, 10);
        addRange(text, ben, 10, 9);
        addRange(text, anna, 19, 9);
    }

    std::shared_ptr<Text> text;
    std::shared_ptr<Person> anna, ben, carl;
};

} // namespace

TEST_F(PersonCommandTest, RenamingOntoAnExistingNameMergesAndOneUndoRestores) {
    const std::string before = dump(text);
    PersonCommand::executeRenamePerson(anna, u"Ben");

    EXPECT_EQ(persons(text), "Ben Carl ");
    // Compares object identity, not just the name: the person who already had the name survives,
    // and the renamed one leaves the list.
    EXPECT_EQ(PersonRegistry::getPersons(text.get())[0], ben);
    EXPECT_EQ(notation(text->getContent()), "#anna one|ben one|anna two");
    // The three adjoining ranges now belong to one person and become one. The markers at 10 and 19
    // sit inside it and go, so 28 units shrink to 26.
    EXPECT_EQ(ranges(text), "Ben[0,26]");
    EXPECT_EQ(anna->getName(), u"Ben"); // the removed object carries the new name

    CommandRegistry::undo(project);
    EXPECT_EQ(dump(text), before);
    EXPECT_EQ(anna->getName(), u"Anna");
    // Undo must put the person back at the old list position, not at the end; the dump comparison
    // above covers the text, this one the registry lookup by pointer.
    EXPECT_EQ(PersonRegistry::getPersonPosition(anna.get()), 0);

    // The second round shows that redo leaves a state from which undo works again, with the
    // removed person, the ranges and the markers all brought back a second time.
    CommandRegistry::redo(project);
    EXPECT_EQ(ranges(text), "Ben[0,26]");
    CommandRegistry::undo(project);
    EXPECT_EQ(dump(text), before);
}

// Names are compared with regard to case, so "ben" next to "Ben" is no clash and must not trigger
// a merge. Each case ends with an undo, since the next one starts again from "Anna".
TEST_F(PersonCommandTest, RenameWithoutClashOnlyRenames) {
    struct Case {
        const char* name;
        const char16_t* newName;
        const char* persons;
    };
    const Case cases[] = {
        {"other case is another name", u"ben", "ben Ben Carl "},
        {"free name", u"Dora", "Dora Ben Carl "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Command::execute(PersonCommand::createRenamePersonCommand(anna, c.newName));
        EXPECT_EQ(persons(text), c.persons);
        const std::string name = Converter::kastr2str(c.newName);
        // Both ranges of the renamed person show the new name while offsets stay the same, because
        // no marker is removed when the speakers remain distinct.
        EXPECT_EQ(ranges(text), name + "[0,10]Ben[10,9]" + name + "[19,9]");
        CommandRegistry::undo(project);
        EXPECT_EQ(persons(text), "Anna Ben Carl ");
    }
}

// The person's own entry must not count as a clash with the requested name; otherwise the person
// would be merged with itself.
TEST_F(PersonCommandTest, RenameToTheCurrentNameRecordsOnlyTheChainFrame) {
    const std::string before = dump(text);
    const size_t entries = stack()->getUndoList().size();
    PersonCommand::executeRenamePerson(anna, u"Anna");
    EXPECT_EQ(stack()->getUndoList().size(), entries + 3); // head, context start, context end
    EXPECT_EQ(dump(text), before);
}

// Unlike a rename onto an existing name, which keeps the person already bearing it, a merge keeps
// the first argument. The combined name puts the second person's name first: Anna and Ben give
// "Ben/Anna".
TEST_F(PersonCommandTest, MergePersonsKeepsTheFirstUnderTheCombinedName) {
    const std::string before = dump(text);
    const std::shared_ptr<Person> merged = PersonCommand::executeMergePersons(anna, ben);
    EXPECT_EQ(merged, anna);
    EXPECT_EQ(anna->getName(), u"Ben/Anna");
    EXPECT_EQ(persons(text), "Ben/Anna Carl ");
    EXPECT_EQ(ranges(text), "Ben/Anna[0,26]");
    EXPECT_EQ(notation(text->getContent()), "#anna one|ben one|anna two");
    CommandRegistry::undo(project);
    EXPECT_EQ(dump(text), before);
    EXPECT_EQ(ben->getName(), u"Ben");
}

TEST_F(PersonCommandTest, MergeRefusalsRecordNothing) {
    auto other = makeText("#x");
    auto stranger = addPerson(other, u"Dora");
    // A second person with the same name in the same text, so that the "equal names" case differs
    // from "itself" by object and from "other document" by text.
    auto twin = addPerson(text, u"Anna");
    struct Case {
        const char* name;
        std::shared_ptr<Person> first, second;
    };
    const Case cases[] = {
        {"null", nullptr, ben},
        {"itself", anna, anna},
        {"other document", anna, stranger},
        {"equal names", anna, twin},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PersonCommand::executeMergePersons(c.first, c.second), nullptr);
        // Holds only because the set-up helpers leave nothing to undo; a refusal must not even
        // leave an empty step behind.
        EXPECT_FALSE(CommandRegistry::canUndo(project));
    }
}

TEST_F(PersonCommandTest, DeletingAPersonHandsItsTextToThePrecedingSpeaker) {
    const std::string before = dump(text);
    PersonCommand::executeDeletePerson(ben, text);
    EXPECT_EQ(persons(text), "Anna Carl ");
    EXPECT_EQ(notation(text->getContent()), "#anna one|ben one|#anna two");
    // Ben's 9 units lose their marker and join Anna's first range: 10 + 8 = 18. The next range is
    // Anna's too but stays separate, so its marker, now at 18, still starts a range and is kept.
    EXPECT_EQ(ranges(text), "Anna[0,18]Anna[18,9]");
    // No registered meta info may still point to the deleted person. The cast gives null for other
    // kinds of item, which the check then passes over.
    for (const auto& info : MetaInfoRegistry::registeredItems(project)) {
        auto* pmi = dynamic_cast<PersonMetaInfo*>(info.get());
        EXPECT_FALSE(pmi && pmi->getPerson() == ben);
    }
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_PERSON_DELETE));
    CommandRegistry::undo(project);
    EXPECT_EQ(dump(text), before);
}

// The markers that no longer begin a turn go in one bulk deletion; everything in the text
// follows as it follows the deletion of each marker alone: codings shrink and move, two codings
// of one code that only a marker kept apart merge, a comment on nothing but a marker goes with
// its memo, styles and timestamps move. One undo gives back exactly the project before (times
// of change apart), redo the project after.
TEST_F(PersonCommandTest, DeletingAPersonInABusyTextIsOneStep) {
    // #0 "aa one" |7 #8 "bb two" |15 #16 "aa three" |25 #26 "bb four" (34 units)
    auto busy = makeText("#aa one|#bb two|#aa three|#bb four");
    auto a = addPerson(busy, u"A");
    auto b = addPerson(busy, u"B");
    addRange(busy, a, 0, 8);
    addRange(busy, b, 8, 8);
    addRange(busy, a, 16, 10);
    addRange(busy, b, 26, 8);
    auto c1 = CodeRegistry::create(project->getRootCode(), u"c1", -1, false);
    auto c2 = CodeRegistry::create(project->getRootCode(), u"c2", -1, false);
    PassageRegistry::insert(PassageRegistry::create(busy, Range(4, 4), c1), false); // "one|"
    // Ends up touching the c1 coding before it: once the marker at 8 is gone, 4 to 8 and 9 to 11
    // become 4 to 8 and 8 to 10, which merge into Range(4, 6).
    PassageRegistry::insert(PassageRegistry::create(busy, Range(9, 2), c1), false); // "bb"
    // Spans the marker at 8, so it keeps its start and loses one unit, giving Range(6, 5).
    PassageRegistry::insert(PassageRegistry::create(busy, Range(6, 6), c2), false);
    // Covers exactly the marker at 26 and has no code, which makes it a comment. Its range becomes
    // empty when the marker goes.
    auto onMarker = PassageRegistry::create(busy, Range(26, 1));
    PassageRegistry::insert(onMarker, false);
    auto memo = DocumentRegistry::createMemo(onMarker, u"note", {0});
    onMarker->addMemo(memo);
    // Lies behind the marker at 8 and spans the one at 26, so it both moves and shrinks: Range(20,
    // 10) becomes Range(19, 9).
    PassageRegistry::insert(PassageRegistry::create(busy, Range(20, 10)), false);
    busy->getStyles().addStyle(Range(5, 6), STYLE_BOLD);
    busy->getTimestampsRef().push_back({30, Timestamp(5000)});
    const std::string before = state(project);

    PersonCommand::executeDeletePerson(b, busy);
    EXPECT_EQ(notation(busy->getContent()), "#aa one|bb two|#aa three|bb four");
    EXPECT_EQ(busy->getParaStarts(), (std::vector<int>{0, 8, 15, 25}));
    // The markers at 8 and 26 are removed. A's first range takes in 8 + 7 = 15 units and the
    // second 10 + 7 = 17; the two touch at 15 but are not joined, as the marker there still opens
    // a turn.
    EXPECT_EQ(ranges(busy), "A[0,15]A[15,17]");
    std::vector<std::pair<kastr, Range>> codings;
    for (const auto& c : PassageRegistry::getCodings(busy.get()))
        codings.emplace_back(c->getCode()->getName(), c->getRange());
    EXPECT_EQ(codings,
              (std::vector<std::pair<kastr, Range>>{{u"c1", Range(4, 6)}, {u"c2", Range(6, 5)}}));
    const auto comments = PassageRegistry::getComments(busy.get());
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0]->getRange(), Range(19, 9));
    EXPECT_FALSE(PassageRegistry::isPassageRegisteredAndRelevant(onMarker.get()));
    EXPECT_EQ(busy->getStyles().getStyleRanges(STYLE_BOLD), std::vector<Range>{Range(5, 5)});
    ASSERT_EQ(busy->getTimestampsRef().size(), 1u);
    // Two markers stood before position 30, so the timestamp moves back by two.
    EXPECT_EQ(busy->getTimestampsRef()[0].first, 28);
    const std::string after = state(project);

    CommandRegistry::undo(project);
    EXPECT_EQ(state(project), before);
    // Shows that the range changes, the marker removal and their effects on codings, styles and
    // timestamps formed a single step.
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    CommandRegistry::redo(project);
    EXPECT_EQ(state(project), after);
    CommandRegistry::undo(project);
    EXPECT_EQ(state(project), before);
}

TEST_F(PersonCommandTest, DeletingAPersonWithoutRangesKeepsOtherMarkers) {
    const std::string before = dump(text);
    PersonCommand::executeDeletePerson(carl, text);
    EXPECT_EQ(persons(text), "Anna Ben ");
    EXPECT_EQ(notation(text->getContent()), "#anna one|#ben one|#anna two");
    CommandRegistry::undo(project);
    EXPECT_EQ(dump(text), before);
}

// Exactly the markers at the start of a person range survive.
TEST_F(PersonCommandTest, MarkerCleanUpKeepsOnlyMarkersAtRangeStarts) {
    auto t = makeText("x#aa|#bb|#cc|dd#e|#ff");
    auto a = addPerson(t, u"A");
    auto b = addPerson(t, u"B");
    addRange(t, a, 5, 8);
    addRange(t, b, 18, 3);
    const std::string before = dump(t);
    CommandChain chain(project, -1);
    PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, t);
    chain.execute();
    EXPECT_EQ(notation(t->getContent()), "xaa|#bb|cc|dde|#ff");
    for (const auto& r : personRanges(t))
        EXPECT_TRUE(t->isPersonCharAt(r->getStart()));
    // With each range start on a marker, equal counts mean that no marker is left anywhere else.
    EXPECT_EQ(t->getPersonCharPositions().size(), personRanges(t).size());
    CommandRegistry::undo(project);
    EXPECT_EQ(dump(t), before);

    // Without person ranges no marker starts one, so every marker is removed.
    auto bare = makeText("#one|#two");
    CommandChain all(project, -1);
    PersonCommand::chainDeleteUnnecessaryPersonMarkers(all, bare);
    all.execute();
    EXPECT_EQ(notation(bare->getContent()), "one|two");
}

// A deletion as the editor makes it (the content removal, then the marker clean-up in the same
// step) in the speaker layouts that texts have: the program's own (the marker opens the
// paragraph, the timestamp closes it), the generated and older files' (the range starts at the
// timestamp that opens the paragraph, the marker follows), and imported transcripts' (the
// timestamp and a blank open the paragraph, the range starts at the marker). A deletion away
// from the markers keeps every marker; one undo gives everything back.
TEST_F(PersonCommandTest, DeletionsKeepTheMarkersOfEveryLayout) {
    struct Case {
        const char* name;
        const char* text;
        // The ranges may leave the paragraph break uncovered, as {0, 7} and {8, 7} do with the
        // break at 7.
        std::vector<std::pair<int, int>> ranges; ///< A, B, A, ... as start and length
        Range deleted;
        const char* after;
    };
    const Case cases[] = {
        {"marker first, typed in the program",
         "#aa bb ~|#cc dd ~|#ee",
         {{0, 9}, {9, 9}, {18, 3}},
         Range(1, 1),
         "#a bb ~|#cc dd ~|#ee"},
        {"timestamp then marker, range from the timestamp",
         "~#aa bb|~#cc dd|~#ee",
         {{0, 7}, {8, 7}, {16, 4}},
         Range(2, 1),
         "~#a bb|~#cc dd|~#ee"},
        {"the same, deleting in the last turn",
         "~#aa bb|~#cc dd|~#ee",
         {{0, 7}, {8, 7}, {16, 4}},
         Range(18, 1),
         "~#aa bb|~#cc dd|~#e"},
        {"timestamp, blank, marker, range from the marker",
         "~ #aa|~ #bb|~ #cc",
         {{2, 4}, {8, 4}, {14, 3}},
         Range(3, 1),
         "~ #a|~ #bb|~ #cc"},
        {"the blank between timestamp and marker",
         "~ #aa|~ #bb|~ #cc",
         {{2, 4}, {8, 4}, {14, 3}},
         Range(7, 1),
         "~ #aa|~#bb|~ #cc"},
        {"the timestamp before the marker", "~#aa|~#bb", {{0, 4}, {5, 4}}, Range(5, 1), "~#aa|#bb"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = makeText(c.text);
        const std::shared_ptr<Person> speakers[] = {addPerson(t, u"A"), addPerson(t, u"B")};
        for (std::size_t i = 0; i < c.ranges.size(); ++i)
            addRange(t, speakers[i % 2], c.ranges[i].first, c.ranges[i].second);
        const std::string before = dump(t);
        CommandChain chain(project, -1);
        // The lambda refers to t and c by reference, so the chain has to be executed while both
        // are in scope, as happens within this iteration.
        chain.add([&] { return DocumentCommand::createDeleteContentCommand(t, c.deleted); });
        PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, t);
        chain.execute();
        EXPECT_EQ(notation(t->getContent()), c.after);
        EXPECT_EQ(personRanges(t).size(), c.ranges.size());
        // Asks whether a turn opens here rather than whether a marker stands here, since in some
        // layouts the range starts at the timestamp and the marker comes one unit later.
        for (const auto& r : personRanges(t))
            EXPECT_TRUE(SpeakerLayout::opensTurn(*t, r->getStart())) << ranges(t);
        CommandRegistry::undo(project);
        EXPECT_EQ(dump(t), before);
    }
}

TEST_F(PersonCommandTest, MovesAreUndoneNextToTheFormerNeighbour) {
    Command::execute(PersonCommand::createMoveCommand(carl, anna, RelativePosition::BEFORE));
    EXPECT_EQ(persons(text), "Carl Anna Ben ");
    CommandRegistry::undo(project);
    EXPECT_EQ(persons(text), "Anna Ben Carl ");
    CommandRegistry::redo(project);
    EXPECT_EQ(persons(text), "Carl Anna Ben ");
    CommandRegistry::undo(project);

    Command::execute(PersonCommand::createMoveCommand(anna, carl, RelativePosition::AFTER));
    EXPECT_EQ(persons(text), "Ben Carl Anna ");
    CommandRegistry::undo(project);
    EXPECT_EQ(persons(text), "Anna Ben Carl ");

    // Here the person is its own reference and has no neighbour, so undo and redo must cope
    // without another person to place it next to.
    auto single = makeText("#solo");
    auto only = addPerson(single, u"Solo");
    Command::execute(PersonCommand::createMoveCommand(only, only, RelativePosition::AFTER));
    CommandRegistry::undo(project);
    CommandRegistry::redo(project);
    EXPECT_EQ(persons(single), "Solo ");
}

TEST_F(PersonCommandTest, NewPersonComesBackAsTheSameObject) {
    auto* create = Command::execute(PersonCommand::createNewPersonCommand(u"Dora", text));
    // Keeps a shared reference to the person, so the object can be compared after undo has taken
    // it off the list.
    const std::shared_ptr<Person> dora = create->getPerson();
    ASSERT_TRUE(dora);
    EXPECT_EQ(persons(text), "Anna Ben Carl Dora ");
    CommandRegistry::undo(project);
    EXPECT_EQ(persons(text), "Anna Ben Carl ");
    CommandRegistry::redo(project);
    // Redo must insert the same object rather than an equal copy, because later commands, such as
    // the renaming below, refer to the person by pointer.
    EXPECT_EQ(PersonRegistry::getPersons(text.get()).back(), dora);

    Command::execute(PersonCommand::createChangePersonNameCommand(dora, u"Dorothea"));
    EXPECT_EQ(dora->getName(), u"Dorothea");
    CommandRegistry::undo(project);
    EXPECT_EQ(dora->getName(), u"Dora");
}

// Inserting a person who is already listed changes nothing, not even the position although 0 is
// asked for. Undo must therefore leave Ben in place instead of removing a person this command did
// not add.
TEST_F(PersonCommandTest, RestoringAListedPersonDoesNotRemoveItOnUndo) {
    Command::execute(PersonCommand::createInsertPersonCommand(ben, text, 0));
    EXPECT_EQ(persons(text), "Anna Ben Carl ");
    CommandRegistry::undo(project);
    EXPECT_EQ(persons(text), "Anna Ben Carl ");
}
