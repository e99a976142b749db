// Every kind of command on one generated project: undo gives back exactly the
// project before, redo exactly the project after, twice over, and no case
// leaves the project unchanged. The oracle is the project dump with exact
// times, plus the mnemonics (which live outside the project).
#include "ProjectDump.h"
#include "ProjectGenerator.h"

#include "commands/AIDialogCommand.h"
#include "commands/AssignPersonCommand.h"
#include "commands/BulkImportedPersonsCommand.h"
#include "commands/BulkTimestampReplacementCommand.h"
#include "commands/CodeCommand.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/MemoOwnershipCommand.h"
#include "commands/MetaInfoCommand.h"
#include "commands/MnemonicCommand.h"
#include "commands/PassageCommand.h"
#include "commands/PersonCommand.h"
#include "commands/StylingCommand.h"
#include "commands/TimestampCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/Mnemonic.h"
#include "data/Mnemonics.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "utils/Converter.h"
#include "utils/Timestamp.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <ostream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

// Builds one rich project and lets table-driven cases each run a command against it. SetUp fills
// the fixture's members with objects suited to the commands, and a case is a lambda that picks
// from them and makes exactly one undo step. The parameterised test takes a text snapshot through
// state(), runs the case, then walks undo and redo through CommandRegistry and compares snapshots.
// TearDown empties the process-wide mnemonics and unregisters the project, so that each test
// starts afresh. A last test on the same fixture checks object identity, which a text snapshot
// cannot show.
class UndoRedoTableTest : public ::testing::Test {
protected:
    // A failed ASSERT leaves SetUp at once, and GoogleTest then skips the test body but still
    // calls TearDown. The objects made here go in through the registries directly, except for the
    // group members, which are added by commands.
    void SetUp() override {
        // The cases depend on what these settings yield: three texts, two persons and a timestamp
        // in the first text, and a comment that carries a memo. The ASSERTs below check this, so a
        // change of seed or sizes shows up here and not as a puzzling failure inside a case.
        ProjectGeneratorOptions options;
        options.texts = 3;
        options.words = 120;
        options.codes = 8;
        options.codings = 40;
        options.seed = 11;
        project = generateProject(options);
        Project::setActiveProject(project);

        texts = DocumentRegistry::getAllTexts(project);
        ASSERT_GE(texts.size(), 3u);
        a = texts[0];
        b = texts[1];
        // Three codes of their own at the top of the tree, the middle one with a sub-code.
        for (const char16_t* name : {u"Alpha", u"Beta", u"Gamma"})
            codes.push_back(CodeRegistry::create(project->getRootCode(), name, -1, false));
        // Gives deleting or merging codes[1] a subtree to restore as well as codings.
        CodeRegistry::create(codes[1], u"Beta child", -1, false);
        // Codings of the middle code that neither overlap nor touch (a loaded project holds no
        // others: the reader merges them), in two texts.
        for (const auto& [text, start] : {std::pair{a, 2}, std::pair{a, 30}, std::pair{b, 5}}) {
            auto made = PassageRegistry::create(text, Range(start, 6), codes[1]);
            PassageRegistry::insert(made, false);
        }
        // Whichever coding of the second text comes first, so it may be a generated one and not
        // the one just made at 5. Cases that use it must not assume its code or range.
        coding = PassageRegistry::getCodings(b.get()).front();
        // Codings of the last code that overlap or touch, in the third text: the reader never
        // makes them, but they are there while a text is edited, and undo must give back each
        // one as it was.
        c = texts[2];
        // With exclusive ends the ranges are 1 to 9, 4 to 12 and 12 to 15: the first two share
        // positions 4 to 8, and the third begins exactly where the second ends.
        for (const auto& [start, length] : {std::pair{1, 8}, std::pair{4, 8}, std::pair{12, 3}})
            PassageRegistry::insert(PassageRegistry::create(c, Range(start, length), codes[2]),
                                    false);
        // Keeps the first match: once `comment` is set, the remaining passages are passed over.
        // The loop variable `c` hides the fixture's text of the same name here.
        for (const auto& t : texts)
            for (const auto& c : PassageRegistry::getComments(t.get()))
                if (!comment && !c->getMemos(Memoable::memosAndImpulses()).empty())
                    comment = c;
        ASSERT_TRUE(comment) << "the generated project has no comment with a memo";
        persons = PersonRegistry::getPersons(a.get());
        ASSERT_GE(persons.size(), 2u);
        // Two groups of their own: texts and a code in the first, a text in the second.
        for (const char16_t* name : {u"First group", u"Second group"})
            groups.push_back(GroupRegistry::create(name, project, -1, false));
        // These four run as real commands, so the project's history need not be empty when a case
        // starts. Anything that counts steps has to count from the number it finds. Text b goes
        // into both groups.
        Command::execute(GroupCommand::createInsertToGroupCommand(groups[0], a));
        Command::execute(GroupCommand::createInsertToGroupCommand(groups[0], b));
        Command::execute(GroupCommand::createInsertToGroupCommand(groups[0], codes[0]));
        Command::execute(GroupCommand::createInsertToGroupCommand(groups[1], b));
        ASSERT_FALSE(a->getTimestamps().empty());
        // The key of the first entry, which the timestamp cases pass back to name the timestamp
        // they change or delete.
        firstStamp = a->getTimestamps().begin()->first;

        // A bare imported text whose speaker labels are still written out.
        const kastr labelled = u"Ann: hello\u2029Bob: yes\u2029Ann: well";
        // Two speakers in three paragraphs: Ann speaks twice, so detection has to yield two
        // persons and not three. The text is made after `texts` was read and is therefore not in
        // that list.
        bare = DocumentRegistry::createText(u"Imported", labelled,
                                            Document::computeParaStarts(labelled), project);
        DocumentRegistry::insert(bare, -1, project, false);
        // A text with written timestamps.
        const kastr written = u"[00:00:01] one\u2029[00:00:02] two";
        // Each written stamp is 10 characters long. The first line takes 14 characters and its
        // separator one more, so the second stamp starts at 15; the bulk timestamp case relies on
        // these positions.
        stamped = DocumentRegistry::createText(u"Written", written,
                                               Document::computeParaStarts(written), project);
        DocumentRegistry::insert(stamped, -1, project, false);

        dialog = AIDialogRegistry::create(u"First dialog", project, -1, false);
        second = AIDialogRegistry::create(u"Second dialog", project, -1, false);

        // Cases address these by index 0 to 2, so the list must keep at least three entries in a
        // known order.
        Mnemonics::getInstance().setMnemonics(
            {Mnemonic(u"ab", u"about"), Mnemonic(u"cd", u"code"), Mnemonic(u"ef", u"effect")});
    }

    // The mnemonics belong to a singleton and would carry over into the next test. The active
    // project is reset before the project leaves the registry, so that it never names an
    // unregistered one.
    void TearDown() override {
        Mnemonics::getInstance().clear();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    // Two states count as equal exactly when these strings are equal, so a change that the dump
    // does not print is invisible to the table.
    std::string state() const {
        DumpOptions exact;
        exact.exactTimes = true;
        // Modification times are left out, so a difference in them alone does not count as a
        // changed state.
        exact.modificationTimes = false;
        std::string s = dumpProject(project, exact);
        // Written in list order, so moving a mnemonic changes the state even though no entry does.
        // Ids are not printed.
        for (const Mnemonic& m : Mnemonics::getInstance().getMnemonics())
            s += "mnemonic " + Converter::kastr2str(m.getAbbreviation()) + " " +
                 Converter::kastr2str(m.getText()) + "\n";
        return s;
    }

public:
    // Public because the cases are lambdas outside the class and reach the fixture through a
    // reference.
    std::shared_ptr<Project> project;
    std::vector<std::shared_ptr<Text>> texts;
    // The first three are also texts[0] to texts[2]; the other two are the hand-written imports.
    std::shared_ptr<Text> a, b, c, bare, stamped;
    // Alpha, Beta (with the sub-code and the separate codings) and Gamma (with the overlapping
    // ones), in that order.
    std::vector<std::shared_ptr<Code>> codes;
    std::shared_ptr<Coding> coding;
    std::shared_ptr<Comment> comment;
    std::vector<std::shared_ptr<Person>> persons;
    std::vector<std::shared_ptr<Group>> groups;
    std::shared_ptr<AIDialog> dialog, second;
    int firstStamp = 0;
};

// The name becomes part of the GoogleTest name, so it must be unique in the table and use only
// letters, digits and underscores.
struct Case {
    const char* name;
    std::function<void(UndoRedoTableTest&)> run;
};

// GoogleTest finds this by argument-dependent lookup and prints the case name in reports;
// otherwise it would fall back to dumping the bytes of the struct.
void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

// Adding the parameter here and not in the fixture itself keeps the fixture usable for plain
// TEST_F tests.
class UndoRedoTable : public UndoRedoTableTest, public ::testing::WithParamInterface<Case> {};

/// Where two dumps first differ: the line number, the line before and the two lines.
std::string firstDifference(const std::string& expected, const std::string& actual) {
    std::istringstream e(expected), a(actual);
    std::string previous;
    for (int line = 1;; ++line) {
        std::string le, la;
        const bool moreExpected = static_cast<bool>(std::getline(e, le));
        const bool moreActual = static_cast<bool>(std::getline(a, la));
        if (!moreExpected && !moreActual)
            return "no difference";
        if (le != la || moreExpected != moreActual)
            return "line " + std::to_string(line) + " after \"" + previous + "\": expected \"" +
                   le + "\", got \"" + la + "\"";
        previous = le;
    }
}

// The second round starts from a redone state, so it catches a redo that gives the right project
// but leaves the command unable to undo again.
TEST_P(UndoRedoTable, UndoGivesTheStateBeforeAndRedoTheStateAfter) {
    const std::string before = state();
    GetParam().run(*this);
    const std::string after = state();
    // A case without effect would pass every comparison below without testing anything.
    ASSERT_NE(after, before) << "the case changes nothing";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CommandRegistry::undo(project);
        const std::string undone = state();
        // Compares inside EXPECT_TRUE because EXPECT_EQ would print both whole dumps; the message
        // names just the first differing line. As it is not fatal, the redo is still tried after a
        // wrong undo.
        EXPECT_TRUE(undone == before) << "undo: " << firstDifference(before, undone);
        CommandRegistry::redo(project);
        const std::string redone = state();
        EXPECT_TRUE(redone == after) << "redo: " << firstDifference(after, redone);
    }
}

using T = UndoRedoTableTest;

/// Types the text one character per insertion, as the editor commits typing at a normal pace:
/// each insertion in the undo group of the first, joined into the step before where the history
/// allows it; `kept` is the number of steps the history then holds for the typing.
void typeJoined(T& t, const std::shared_ptr<Text>& text, int position, const kastr& typed,
                std::size_t kept) {
    const std::shared_ptr<CommandStack> stack = *CommandRegistry::findCommandStack(t.project);
    // Taken before typing, so that only the growth is checked and the steps from the setup do not
    // matter.
    const std::size_t steps = stack->getExecutedList().size();
    int group = Command::SOLITARY;
    for (const kachar c : typed) {
        // The anchor is never executed. It carries the group id from one character to the next: it
        // gets the group so far, shares it with the new insertion through the bundling, and is
        // read again after the execution.
        EmptyCommand anchor(t.project);
        anchor.setGroupId(group);
        // The position moves on with each character: "typed word" from 4 puts its ten characters
        // at 4 to 13.
        auto insert = DocumentCommand::createInsertTextCommand(text, position++, kastr(1, c), {});
        // Must come before the execution, which takes ownership of the insertion and leaves
        // `insert` empty.
        anchor.bundleWith(insert.get());
        Command::execute(std::move(insert));
        // The first character has no earlier step of this typing to join, and joining it would
        // reach for a step that was there before.
        if (group != Command::SOLITARY)
            stack->joinTypedInsertion();
        group = anchor.getGroupId();
    }
    EXPECT_EQ(stack->getExecutedList().size(), steps + kept);
}

// Each case is one undo step.
const Case cases[] = {
    // Codes
    {"new_code",
     [](T& t) { Command::execute(CodeCommand::createNewCodeCommand(u"New", t.codes[0])); }},
    {"rename_code",
     [](T& t) { Command::execute(CodeCommand::createRenameCodeCommand(t.codes[0], u"Renamed")); }},
    {"colour_of_a_subtree",
     [](T& t) {
         Command::execute(
             CodeCommand::createChangeCodeColorCommand(t.codes[0], CoreColour(1, 2, 3), true));
     }},
    {"move_code",
     [](T& t) { Command::execute(CodeCommand::createMoveCodeCommand(t.codes[2], t.codes[0], 0)); }},
    {"delete_code_with_codings",
     [](T& t) { Command::execute(CodeCommand::createDeleteCodeCommand(t.codes[1])); }},
    {"merge_codes",
     [](T& t) {
         // The second code brings codings in two texts and a sub-code, all of which the undo has
         // to hand back to it.
         Command::execute(CodeCommand::createMergeCodesCommand(u"Merged", t.codes[0], t.codes[1]));
     }},
    // Groups
    {"new_group",
     [](T& t) { Command::execute(GroupCommand::createNewGroupCommand(u"G", t.project, 0)); }},
    {"rename_group",
     [](T& t) {
         Command::execute(GroupCommand::createRenameGroupCommand(t.groups[0], u"Renamed"));
     }},
    {"delete_group",
     [](T& t) { Command::execute(GroupCommand::createDeleteGroupCommand(t.groups[0])); }},
    {"move_group",
     [](T& t) {
         Command::execute(GroupCommand::createMoveGroupCommand(t.groups[1], t.groups[0]));
     }},
    {"add_group_member",
     [](T& t) {
         Command::execute(GroupCommand::createInsertToGroupCommand(t.groups[0], t.dialog));
     }},
    {"remove_group_member",
     [](T& t) {
         // Members are held as weak pointers, hence the lock. The first group has three members
         // from the setup, so there is a front one.
         Command::execute(GroupCommand::createRemoveFromGroupCommand(
             t.groups[0], t.groups[0]->getMember().front().lock()));
     }},
    {"merge_groups",
     [](T& t) {
         // Text b is a member of both groups, so the merge meets a duplicate, and undo has to give
         // each group its own membership again.
         Command::execute(
             GroupCommand::createMergeGroupsCommand(u"Both", t.groups[0], t.groups[1]));
     }},
    // Persons
    {"new_person",
     [](T& t) { Command::execute(PersonCommand::createNewPersonCommand(u"Eve", t.a)); }},
    {"rename_person",
     [](T& t) {
         Command::execute(PersonCommand::createRenamePersonCommand(t.persons[0], u"Zed"));
     }},
    {"move_person",
     [](T& t) {
         Command::execute(PersonCommand::createMoveCommand(t.persons[1], t.persons[0],
                                                           RelativePosition::BEFORE));
     }},
    {"delete_person_with_ranges",
     [](T& t) { Command::execute(PersonCommand::createDeletePersonCommand(t.persons[0])); }},
    {"rename_person_into_another",
     [](T& t) { PersonCommand::executeRenamePerson(t.persons[0], t.persons[1]->getName()); }},
    {"bulk_imported_persons",
     [](T& t) {
         // The bulk command comes back as a pointer that may be null, so it is checked before it
         // is executed. A failed ASSERT leaves only this lambda; the test body goes on and then
         // also finds the state unchanged.
         auto bulk = BulkImportedPersonsCommand::create(
             t.bare, PersonRegistry::detectPersonDesignators(t.bare.get(), 3));
         ASSERT_NE(bulk, nullptr);
         Command::execute(std::move(bulk));
     }},
    // Speaker labels converted label by label: each new person's meta information is
    // registered inside the step and goes with its undo.
    {"detect_and_insert_persons",
     [](T& t) {
         PersonRegistry::detectAndInsertPersons(t.bare, 3, static_cast<Command*>(nullptr));
     }},
    // A paste that brings a new speaker: the person, its meta information and its turn are one
    // step.
    {"pasted_persons",
     [](T& t) {
         CommandChain chain(t.project, -1);
         // A shared slot for a person that does not exist until the chain runs. The steps hold
         // copies of the outer pointer, so the one that creates the person can fill the slot for
         // the one that follows.
         auto person = std::make_shared<std::shared_ptr<Person>>();
         chain.add([&t] {
             return DocumentCommand::createInsertTextCommand(t.a, 0, u"pasted words ", {});
         });
         // Bundles the new person with the chain's head command, so that one undo takes back both
         // the pasted words and the person.
         chain.addToBundle([&t, person](Command* head) {
             auto* made = static_cast<PersonCommand*>(
                 head->executeAndBundleWith(PersonCommand::createNewPersonCommand(u"Eve", t.a)));
             *person = made->getPerson();
         });
         // Reads the slot when the step runs, which has to be after the person was made. The range
         // 0 to 13 is the length of "pasted words " with its trailing space.
         chain.addDeferred([&t, person](CommandChain& sub) {
             AssignPersonCommand::chainPastedPersons(sub, t.a, Range(0, 13), {{0, *person}});
         });
         chain.execute();
     }},
    // Passages
    {"new_coding",
     [](T& t) {
         // Covers positions 1 to 3, while the fixture's coding of the same code starts at 5; the
         // free position 4 keeps the two from touching.
         Command::execute(PassageCommand::createInsertPassageCommand(
             PassageRegistry::create(t.b, Range(1, 3), t.codes[1])));
     }},
    {"delete_coding",
     [](T& t) { Command::execute(PassageCommand::createDeletePassageCommand(t.coding)); }},
    {"coding_range",
     [](T& t) {
         // Keeps the start and lengthens by one: a coding of length 6 gets length 7.
         Command::execute(PassageCommand::createSetRangeOnlyCommand(
             t.coding, Range(t.coding->getStart(), t.coding->getLength() + 1)));
     }},
    {"coding_code",
     [](T& t) {
         // Picks a code that differs from the present one whichever coding the setup found, since
         // setting the same code again would leave the state as it was.
         auto other = t.coding->getCode() == t.codes[2] ? t.codes[1] : t.codes[2];
         Command::execute(PassageCommand::createSetCodeOnlyCommand(t.coding, other));
     }},
    {"delete_comment_with_memo",
     [](T& t) { Command::execute(PassageCommand::createDeletePassageCommand(t.comment)); }},
    // Timestamps
    {"new_timestamp",
     [](T& t) {
         Command::execute(TimestampCommand::createNewTimestampCommand(t.b, 2, Timestamp(4200)));
     }},
    {"modify_timestamp",
     [](T& t) {
         Command::execute(
             TimestampCommand::createModifyTimestampCommand(t.a, t.firstStamp, Timestamp(99000)));
     }},
    {"delete_timestamp",
     [](T& t) {
         Command::execute(TimestampCommand::createDeleteTimestampCommand(t.a, t.firstStamp));
     }},
    {"bulk_timestamps",
     [](T& t) {
         // The ranges cover the two bracketed stamps, and the values 1000 and 2000 are their
         // written one and two seconds in milliseconds.
         auto bulk = BulkTimestampReplacementCommand::create(
             t.stamped, {{Range(0, 10), 1000}, {Range(15, 10), 2000}});
         ASSERT_NE(bulk, nullptr);
         Command::execute(std::move(bulk));
     }},
    // Styles
    {"bold",
     [](T& t) {
         Command::execute(StylingCommand::createAddCommand(t.b, Range(0, 6), STYLE_BOLD));
     }},
    {"unstyled",
     [](T& t) {
         // Relies on the generated text having some styling in its first 40 characters; without it
         // the check for a changed state fails.
         Command::execute(StylingCommand::createInsertUnstyledCommand(t.a, Range(0, 40)));
     }},
    // AI dialogs
    {"new_dialog",
     [](T& t) { Command::execute(AIDialogCommand::createNewAIDialogCommand(t.project, 0)); }},
    {"rename_dialog",
     [](T& t) {
         Command::execute(AIDialogCommand::createRenameAIDialogCommand(t.dialog, u"Renamed"));
     }},
    {"move_dialog",
     [](T& t) {
         Command::execute(AIDialogCommand::createMoveAIDialogCommand(t.second, t.dialog));
     }},
    {"delete_dialog",
     [](T& t) { Command::execute(AIDialogCommand::createDeleteAIDialogCommand(t.dialog)); }},
    // Mnemonics
    {"add_mnemonic",
     [](T& t) {
         Command::execute(MnemonicCommand::createAddMnemonicCommand(Mnemonic(u"gh", u"gist")));
     }},
    {"change_mnemonic",
     [](T& t) {
         // A copy, so its id does not depend on the list that the command is about to change.
         const Mnemonic old = Mnemonics::getInstance().getMnemonics()[1];
         Command::execute(
             MnemonicCommand::createChangeMnemonicCommand(old.getId(), u"xy", u"changed"));
     }},
    {"remove_mnemonic",
     [](T& t) {
         Command::execute(MnemonicCommand::createRemoveMnemonicCommand(
             Mnemonics::getInstance().getMnemonics()[0]));
     }},
    {"move_mnemonic",
     [](T& t) {
         // Moves the last entry to the front: ab, cd, ef becomes ef, ab, cd.
         const auto list = Mnemonics::getInstance().getMnemonics();
         Command::execute(MnemonicCommand::createMoveMnemonicCommand(
             list[2].getId(), list[0].getId(), RelativePosition::BEFORE));
     }},
    {"clear_mnemonics",
     [](T& t) { Command::execute(MnemonicCommand::createClearMnemonicsCommand()); }},
    // Documents
    {"new_text",
     [](T& t) { Command::execute(DocumentCommand::createNewTextCommand(u"Fresh", t.project)); }},
    {"delete_text_with_overlapping_codings",
     [](T& t) { Command::execute(DocumentCommand::createDeleteDocumentCommand(t.c)); }},
    {"move_text", [](T& t) { Command::execute(DocumentCommand::createMoveCommand(t.b, t.a)); }},
    {"title",
     [](T& t) { Command::execute(DocumentCommand::createSetTitleCommand(t.a, u"Other")); }},
    {"media",
     [](T& t) { Command::execute(DocumentCommand::createSetMediaCommand(t.a, u"/m/x.mp3")); }},
    {"time_offset",
     [](T& t) { Command::execute(DocumentCommand::createSetTimeOffsetCommand(t.b, 1500)); }},
    {"type_text",
     [](T& t) {
         // Position 3 lies inside the coding that covers 2 to 7, so the insertion affects a
         // passage as well as the text.
         Command::execute(DocumentCommand::createInsertPlainTextCommand(t.a, 3, u"xyz", {}));
     }},
    // Inside a coding, before others, the text's timestamps and person ranges behind.
    {"typing_joined_into_one_step", [](T& t) { typeJoined(t, t.a, 4, u"typed word", 1); }},
    // Among codings of one code that overlap and touch: the first character's widening merges
    // two of them, which no join takes over; the characters after it join the second step.
    {"typing_joined_among_overlapping_codings",
     [](T& t) { typeJoined(t, t.c, 6, u"typed word", 2); }},
    {"delete_text_content",
     [](T& t) {
         // Cuts positions 0 to 29: the coding at 2 to 7 lies wholly inside, and the one at 30
         // begins exactly at the edge of the cut.
         Command::execute(DocumentCommand::createDeleteContentCommand(t.a, Range(0, 30)));
     }},
    // Memos
    {"new_memo", [](T& t) { Command::execute(DocumentCommand::createNewMemoCommand(t.b, 0)); }},
    {"new_impulse",
     [](T& t) { Command::execute(DocumentCommand::createNewImpulsCommand(t.codes[0])); }},
    {"memo_to_another_owner",
     [](T& t) {
         // The setup picked this comment because it has a memo, so the list is not empty.
         auto memo = t.comment->getMemos(Memoable::memosAndImpulses()).front();
         Command::execute(MemoOwnershipCommand::createMoveMemoCommand(memo, t.b, 0));
     }},
    // Meta information
    {"new_anchor",
     [](T& t) {
         Command::execute(MetaInfoCommand::createInsertMetaInfoCmd(
             MetaInfoRegistry::createAnchor(u"A, 1", t.project)));
     }},
};

// Undo takes the person meta information that detection registered out of the registry;
// redo brings back the very objects, so ranges and references held elsewhere stay valid.
TEST_F(UndoRedoTableTest, RedoBringsBackTheSamePersonMetaInformation) {
    // Collects addresses, so comparing two results compares identity and order and not content. An
    // equal copy made by redo would fail the test.
    const auto personInfos = [this] {
        std::vector<const MetaInfo*> out;
        for (const auto& info : MetaInfoRegistry::registeredItems(project))
            if (dynamic_cast<const PersonMetaInfo*>(info.get()))
                out.push_back(info.get());
        return out;
    };
    const std::vector<const MetaInfo*> before = personInfos();
    PersonRegistry::detectAndInsertPersons(bare, 3, static_cast<Command*>(nullptr));
    const std::vector<const MetaInfo*> after = personInfos();
    // Checks that detection registered something new; otherwise the two comparisons that follow
    // would hold for an undo and redo that do nothing.
    ASSERT_EQ(after.size(), before.size() + 2); // Ann and Bob
    CommandRegistry::undo(project);
    EXPECT_EQ(personInfos(), before);
    CommandRegistry::redo(project);
    EXPECT_EQ(personInfos(), after);
}

INSTANTIATE_TEST_SUITE_P(AllCommandKinds, UndoRedoTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             // Names each test after its case instead of its index, so a single
                             // one can be filtered by name and keeps that name when cases are
                             // added before it.
                             return std::string(info.param.name);
                         });

} // namespace
