// Every kind of command on one generated project: undo gives back exactly the
// project before, redo exactly the project after, twice over, and no case
// leaves the project unchanged. The oracle is the project dump with exact
// times, plus the mnemonics (which live outside the project).
#include "ProjectDump.h"
#include "ProjectGenerator.h"

#include "commands/AIDialogCommand.h"
#include "commands/BulkTimestampReplacementCommand.h"
#include "commands/CodeCommand.h"
#include "commands/CommandRegistry.h"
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

class UndoRedoTableTest : public ::testing::Test {
protected:
    void SetUp() override {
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
        CodeRegistry::create(codes[1], u"Beta child", -1, false);
        // Codings of the middle code that neither overlap nor touch (a loaded project holds no
        // others: the reader merges them), in two texts.
        for (const auto& [text, start] : {std::pair{a, 2}, std::pair{a, 30}, std::pair{b, 5}}) {
            auto made = PassageRegistry::create(text, Range(start, 6), codes[1]);
            PassageRegistry::insert(made, false);
        }
        coding = PassageRegistry::getCodings(b.get()).front();
        for (const auto& t : texts)
            for (const auto& c : PassageRegistry::getComments(t.get()))
                if (!comment && !c->getMemos().empty())
                    comment = c;
        ASSERT_TRUE(comment) << "the generated project has no comment with a memo";
        persons = PersonRegistry::getPersons(a.get());
        ASSERT_GE(persons.size(), 2u);
        // Two groups of their own: texts and a code in the first, a text in the second.
        for (const char16_t* name : {u"First group", u"Second group"})
            groups.push_back(GroupRegistry::create(name, project, -1, false));
        GroupCommand::createInsertToGroupCommand(groups[0], a)->execute();
        GroupCommand::createInsertToGroupCommand(groups[0], b)->execute();
        GroupCommand::createInsertToGroupCommand(groups[0], codes[0])->execute();
        GroupCommand::createInsertToGroupCommand(groups[1], b)->execute();
        ASSERT_FALSE(a->getTimestamps().empty());
        firstStamp = a->getTimestamps().begin()->first;

        // A bare imported text whose speaker labels are still written out.
        const kastr labelled = u"Ann: hello\u2029Bob: yes\u2029Ann: well";
        bare = DocumentRegistry::createText(u"Imported", labelled,
                                            Document::computeParaStarts(labelled), project);
        DocumentRegistry::insert(bare, -1, project, false);
        // A text with written timestamps.
        const kastr written = u"[00:00:01] one\u2029[00:00:02] two";
        stamped = DocumentRegistry::createText(u"Written", written,
                                               Document::computeParaStarts(written), project);
        DocumentRegistry::insert(stamped, -1, project, false);

        dialog = AIDialogRegistry::create(u"First dialog", project, -1, false);
        second = AIDialogRegistry::create(u"Second dialog", project, -1, false);

        Mnemonics::getInstance().setMnemonics(
            {Mnemonic(u"ab", u"about"), Mnemonic(u"cd", u"code"), Mnemonic(u"ef", u"effect")});
    }

    void TearDown() override {
        Mnemonics::getInstance().clear();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    std::string state() const {
        DumpOptions exact;
        exact.exactTimes = true;
        exact.modificationTimes = false;
        std::string s = dumpProject(project, exact);
        for (const Mnemonic& m : Mnemonics::getInstance().getMnemonics())
            s += "mnemonic " + Converter::kastr2str(m.getAbbreviation()) + " " +
                 Converter::kastr2str(m.getText()) + "\n";
        return s;
    }

public:
    std::shared_ptr<Project> project;
    std::vector<std::shared_ptr<Text>> texts;
    std::shared_ptr<Text> a, b, bare, stamped;
    std::vector<std::shared_ptr<Code>> codes;
    std::shared_ptr<Coding> coding;
    std::shared_ptr<Comment> comment;
    std::vector<std::shared_ptr<Person>> persons;
    std::vector<std::shared_ptr<Group>> groups;
    std::shared_ptr<AIDialog> dialog, second;
    int firstStamp = 0;
};

struct Case {
    const char* name;
    std::function<void(UndoRedoTableTest&)> run;
};

void PrintTo(const Case& c, std::ostream* out) {
    *out << c.name;
}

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

TEST_P(UndoRedoTable, UndoGivesTheStateBeforeAndRedoTheStateAfter) {
    const std::string before = state();
    GetParam().run(*this);
    const std::string after = state();
    ASSERT_NE(after, before) << "the case changes nothing";
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        CommandRegistry::undo(project);
        const std::string undone = state();
        EXPECT_TRUE(undone == before) << "undo: " << firstDifference(before, undone);
        CommandRegistry::redo(project);
        const std::string redone = state();
        EXPECT_TRUE(redone == after) << "redo: " << firstDifference(after, redone);
    }
}

using T = UndoRedoTableTest;

// Each case is one undo step.
const Case cases[] = {
    // Codes
    {"new_code", [](T& t) { CodeCommand::createNewCodeCommand(u"New", t.codes[0])->execute(); }},
    {"rename_code",
     [](T& t) { CodeCommand::createRenameCodeCommand(t.codes[0], u"Renamed")->execute(); }},
    {"colour_of_a_subtree",
     [](T& t) {
         CodeCommand::createChangeCodeColorCommand(t.codes[0], CoreColour(1, 2, 3), true)
             ->execute();
     }},
    {"move_code",
     [](T& t) { CodeCommand::createMoveCodeCommand(t.codes[2], t.codes[0], 0)->execute(); }},
    {"delete_code_with_codings",
     [](T& t) { CodeCommand::createDeleteCodeCommand(t.codes[1])->execute(); }},
    {"merge_codes",
     [](T& t) {
         CodeCommand::createMergeCodesCommand(u"Merged", t.codes[0], t.codes[1])->execute();
     }},
    // Groups
    {"new_group", [](T& t) { GroupCommand::createNewGroupCommand(u"G", t.project, 0)->execute(); }},
    {"rename_group",
     [](T& t) { GroupCommand::createRenameGroupCommand(t.groups[0], u"Renamed")->execute(); }},
    {"delete_group", [](T& t) { GroupCommand::createDeleteGroupCommand(t.groups[0])->execute(); }},
    {"move_group",
     [](T& t) { GroupCommand::createMoveGroupCommand(t.groups[1], t.groups[0])->execute(); }},
    {"add_group_member",
     [](T& t) { GroupCommand::createInsertToGroupCommand(t.groups[0], t.dialog)->execute(); }},
    {"remove_group_member",
     [](T& t) {
         GroupCommand::createRemoveFromGroupCommand(t.groups[0],
                                                    t.groups[0]->getMember().front().lock())
             ->execute();
     }},
    {"merge_groups",
     [](T& t) {
         GroupCommand::createMergeGroupsCommand(u"Both", t.groups[0], t.groups[1])->execute();
     }},
    // Persons
    {"new_person", [](T& t) { PersonCommand::createNewPersonCommand(u"Eve", t.a)->execute(); }},
    {"rename_person",
     [](T& t) { PersonCommand::createRenamePersonCommand(t.persons[0], u"Zed")->execute(); }},
    {"move_person",
     [](T& t) {
         PersonCommand::createMoveCommand(t.persons[1], t.persons[0], RelativePosition::BEFORE)
             ->execute();
     }},
    {"delete_person_with_ranges",
     [](T& t) { PersonCommand::createDeletePersonCommand(t.persons[0])->execute(); }},
    // Passages
    {"new_coding",
     [](T& t) {
         PassageCommand::createInsertPassageCommand(
             PassageRegistry::create(t.b, Range(1, 3), t.codes[1]))
             ->execute();
     }},
    {"delete_coding",
     [](T& t) { PassageCommand::createDeletePassageCommand(t.coding)->execute(); }},
    {"coding_range",
     [](T& t) {
         PassageCommand::createSetRangeOnlyCommand(
             t.coding, Range(t.coding->getStart(), t.coding->getLength() + 1))
             ->execute();
     }},
    {"coding_code",
     [](T& t) {
         auto other = t.coding->getCode() == t.codes[2] ? t.codes[1] : t.codes[2];
         PassageCommand::createSetCodeOnlyCommand(t.coding, other)->execute();
     }},
    {"delete_comment_with_memo",
     [](T& t) { PassageCommand::createDeletePassageCommand(t.comment)->execute(); }},
    // Timestamps
    {"new_timestamp",
     [](T& t) { TimestampCommand::createNewTimestampCommand(t.b, 2, Timestamp(4200))->execute(); }},
    {"modify_timestamp",
     [](T& t) {
         TimestampCommand::createModifyTimestampCommand(t.a, t.firstStamp, Timestamp(99000))
             ->execute();
     }},
    {"delete_timestamp",
     [](T& t) { TimestampCommand::createDeleteTimestampCommand(t.a, t.firstStamp)->execute(); }},
    {"bulk_timestamps",
     [](T& t) {
         Command* bulk = BulkTimestampReplacementCommand::create(
             t.stamped, {{Range(0, 10), 1000}, {Range(15, 10), 2000}});
         ASSERT_NE(bulk, nullptr);
         bulk->execute();
     }},
    // Styles
    {"bold",
     [](T& t) { StylingCommand::createAddCommand(t.b, Range(0, 6), STYLE_BOLD)->execute(); }},
    {"unstyled",
     [](T& t) { StylingCommand::createInsertUnstyledCommand(t.a, Range(0, 40))->execute(); }},
    // AI dialogs
    {"new_dialog",
     [](T& t) { AIDialogCommand::createNewAIDialogCommand(t.project, 0)->execute(); }},
    {"rename_dialog",
     [](T& t) { AIDialogCommand::createRenameAIDialogCommand(t.dialog, u"Renamed")->execute(); }},
    {"move_dialog",
     [](T& t) { AIDialogCommand::createMoveAIDialogCommand(t.second, t.dialog)->execute(); }},
    {"delete_dialog",
     [](T& t) { AIDialogCommand::createDeleteAIDialogCommand(t.dialog)->execute(); }},
    // Mnemonics
    {"add_mnemonic",
     [](T& t) { MnemonicCommand::createAddMnemonicCommand(Mnemonic(u"gh", u"gist"))->execute(); }},
    {"change_mnemonic",
     [](T& t) {
         const Mnemonic old = Mnemonics::getInstance().getMnemonics()[1];
         MnemonicCommand::createChangeMnemonicCommand(old.getId(), u"xy", u"changed")->execute();
     }},
    {"remove_mnemonic",
     [](T& t) {
         MnemonicCommand::createRemoveMnemonicCommand(Mnemonics::getInstance().getMnemonics()[0])
             ->execute();
     }},
    {"move_mnemonic",
     [](T& t) {
         const auto list = Mnemonics::getInstance().getMnemonics();
         MnemonicCommand::createMoveMnemonicCommand(list[2].getId(), list[0].getId(),
                                                    RelativePosition::BEFORE)
             ->execute();
     }},
    {"clear_mnemonics", [](T& t) { MnemonicCommand::createClearMnemonicsCommand()->execute(); }},
    // Documents
    {"new_text",
     [](T& t) { DocumentCommand::createNewTextCommand(u"Fresh", t.project)->execute(); }},
    {"move_text", [](T& t) { DocumentCommand::createMoveCommand(t.b, t.a)->execute(); }},
    {"title", [](T& t) { DocumentCommand::createSetTitleCommand(t.a, u"Other")->execute(); }},
    {"media", [](T& t) { DocumentCommand::createSetMediaCommand(t.a, u"/m/x.mp3")->execute(); }},
    {"time_offset",
     [](T& t) { DocumentCommand::createSetTimeOffsetCommand(t.b, 1500)->execute(); }},
    {"type_text",
     [](T& t) { DocumentCommand::createInsertPlainTextCommand(t.a, 3, u"xyz", {})->execute(); }},
    {"delete_text_content",
     [](T& t) { DocumentCommand::createDeleteContentCommand(t.a, Range(0, 30))->execute(); }},
    // Memos
    {"new_memo", [](T& t) { DocumentCommand::createNewMemoCommand(t.b, 0)->execute(); }},
    {"new_impulse", [](T& t) { DocumentCommand::createNewImpulsCommand(t.codes[0])->execute(); }},
    {"memo_to_another_owner",
     [](T& t) {
         auto memo = t.comment->getMemos().front();
         MemoOwnershipCommand::createMoveMemoCommand(memo, t.b, 0)->execute();
     }},
    // Meta information
    {"new_anchor",
     [](T& t) {
         MetaInfoCommand::createInsertMetaInfoCmd(
             MetaInfoRegistry::createAnchor(u"A, 1", t.project))
             ->execute();
     }},
};

INSTANTIATE_TEST_SUITE_P(AllCommandKinds, UndoRedoTable, ::testing::ValuesIn(cases),
                         [](const ::testing::TestParamInfo<Case>& info) {
                             return std::string(info.param.name);
                         });

} // namespace
