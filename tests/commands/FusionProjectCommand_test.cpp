/*
 * Checks the merge of one project into another, from the plan to the details. Some tests create
 * the command and read which texts and dialogs it would merge, copy or rename. Others run it on
 * small or generated projects, compare the target before the merge, after it and after undo and
 * redo, and cover a discarded and a failing command. The last ones merge single texts through the
 * content command and look at how comments, memos and speakers are matched.
 */
#include "CommandTestSupport.h"
#include "ProjectDump.h"
#include "ProjectGenerator.h"
#include "commands/FusionDocumentContentCommand.h"
#include "commands/FusionMemoCommand.h"
#include "commands/FusionProjectCommand.h"
#include "commands/ProjectMapping.h"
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
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <algorithm>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

using namespace cmdtest;

namespace {

/// '|' stands for the paragraph sign.
kastr para(const std::string& notation) {
    kastr out;
    for (char16_t c : Converter::str2kastr(notation))
        out += c == u'|' ? PAR_CHAR : c;
    return out;
}

std::shared_ptr<Text> addText(const std::shared_ptr<Project>& project, const kastr& title,
                              const std::string& content) {
    // The paragraph starts have to be computed from the converted text, since '|' is no paragraph
    // sign to the document.
    const kastr text = para(content);
    auto made =
        DocumentRegistry::createText(title, text, Document::computeParaStarts(text), project);
    DocumentRegistry::insert(made, -1, project, false);
    return made;
}

// A memo has to be entered twice, in its owner's list and in the project's documents. The -1
// appends, so memos stand in the order of the calls, which the tests of memo order below depend
// on.
std::shared_ptr<Memo> addMemo(const std::shared_ptr<Memoable>& owner,
                              const std::shared_ptr<Project>& project, const kastr& content,
                              bool impulse = false) {
    std::shared_ptr<Memo> memo =
        impulse ? std::shared_ptr<Memo>(DocumentRegistry::createImpuls(owner, content, {0}))
                : DocumentRegistry::createMemo(owner, content, {0});
    owner->insertMemo(memo, -1);
    DocumentRegistry::insert(memo, -1, project, false);
    return memo;
}

std::vector<kastr> contents(const std::vector<std::shared_ptr<Memo>>& memos) {
    std::vector<kastr> out;
    for (const auto& memo : memos)
        out.push_back(memo->getContent());
    return out;
}

/// A dump for comparing two states of one project in memory.
std::string exactDump(const std::shared_ptr<Project>& project) {
    return dumpProject(project, {.exactTimes = true, .modificationTimes = false});
}

/// A dump without any creation or modification time, with the list of meta information
/// sorted (its order carries nothing).
std::string timelessDump(const std::shared_ptr<Project>& project) {
    // Removes entries such as "created": 1700, including the comma, and marks such as " @1700";
    // copies made at another moment would differ in them.
    static const std::regex times(R"re("(created|modified)":\s*-?[0-9]+,?)re");
    static const std::regex stamps(R"re( @[0-9]+)re");
    std::string dump =
        std::regex_replace(std::regex_replace(dumpProject(project), times, ""), stamps, "");
    const std::string key = "\"metaInfos\": [";
    const std::size_t from = dump.find(key);
    if (from == std::string::npos)
        return dump;
    const std::size_t begin = from + key.size();
    // The list ends at the first closing bracket after the key, so its entries must not contain
    // one.
    const std::size_t end = dump.find(']', begin);
    std::vector<std::string> items;
    std::string item;
    for (char c : dump.substr(begin, end - begin)) {
        if (c == '\n') {
            // The last entry of a JSON list has no comma, so commas are stripped; otherwise an
            // entry would compare unequal merely for standing elsewhere in the list.
            while (!item.empty() && (item.back() == ',' || item.back() == ' '))
                item.pop_back();
            if (!item.empty())
                items.push_back(item);
            item.clear();
        } else {
            item += c;
        }
    }
    std::sort(items.begin(), items.end());
    std::string sorted;
    for (const auto& line : items)
        sorted += line + "\n";
    // Whatever follows the last line break in the list, such as the indentation of the bracket,
    // has not been pushed as an item and is dropped in both dumps alike.
    return dump.substr(0, begin) + sorted + dump.substr(end);
}

/// Empty when the two texts are equal, else the first differing line of each with the lines
/// before it.
std::string difference(const std::string& a, const std::string& b) {
    // Tests compare the result with "", so a failure prints a short excerpt instead of two whole
    // project dumps.
    if (a == b)
        return {};
    std::size_t at = 0;
    while (at < a.size() && at < b.size() && a[at] == b[at])
        ++at;
    std::size_t from = at;
    // Walks back to the sixth line break before the difference, which shows up to five full lines
    // ahead of the differing one. Both texts are equal up to at, so one start serves both; up to
    // 120 more characters follow.
    for (int lines = 0; from > 0 && lines < 6; --from)
        if (a[from - 1] == '\n')
            ++lines;
    return "\n--- first\n" + a.substr(from, at - from + 120) + "\n--- second\n" +
           b.substr(from, at - from + 120);
}

class FusionProjectTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // Expected messages such as "From paragraph 3" are UI texts, so tables and language must
        // be in place before a command builds them.
        registerUiTextTables();
        Inits::setLanguage();
    }
    void TearDown() override {
        // Runs before the base class tears down. A test that has removed a project itself must
        // take it out of extras first.
        for (const auto& extra : extras)
            if (extra)
                ProjectRegistry::remove(extra);
        CommandFixture::TearDown();
    }
    std::shared_ptr<Project> keep(const std::shared_ptr<Project>& extra) {
        extras.push_back(extra);
        return extra;
    }
    // Equal seeds must give equal projects: the test that merges a project into its copy relies on
    // two calls with the default seed. Another seed, such as 11, gives a project with other texts.
    std::shared_ptr<Project> generated(unsigned seed = 7) {
        ProjectGeneratorOptions options;
        options.texts = 4;
        options.words = 120;
        options.codes = 8;
        options.codings = 30;
        options.aiDialogs = 2;
        options.dialogTurns = 4;
        options.aiComments = 3;
        options.seed = seed;
        auto made = keep(generateProject(options));
        // The generator leaves its project active; the tests' target stays the active one.
        Project::setActiveProject(project);
        return made;
    }
    // The project as the writer puts it out. Tests take it as the state before a merge, which undo
    // must restore to the byte, whereas states after a merge are compared by dumps that leave out
    // modification times.
    static std::string printed(const std::shared_ptr<Project>& p) {
        return KaProjectWriter::printProject(p);
    }
    static Command* merge(const std::shared_ptr<Project>& target,
                          const std::shared_ptr<Project>& source, const kastr& ident = u"B") {
        return Command::execute(
            FusionProjectCommand::createFusionProjectCommand(target, source, ident));
    }

    std::vector<std::shared_ptr<Project>> extras;
};

// --- the differences -----------------------------------------------------------------------

TEST_F(FusionProjectTest, TextMissmatchCountsTheTargetsNonEmptyParagraphs) {
    // The expected value is -1 for equal contents, otherwise the number of the target paragraph in
    // which the first difference lies, counted from 1 over the non-empty ones. In "|p1||p2|yy" the
    // difference is in the fifth paragraph, but p1, p2 and yy are the non-empty ones, so the
    // result is 3.
    struct Case {
        const char* source;
        const char* target;
        int expected;
    } const cases[] = {
        {"same|text", "same|text", -1},
        {"", "", -1},
        {"p1|p2|p3x", "p1|p2|p3y", 3},
        {"|p1||p2|xx", "|p1||p2|yy", 3}, // empty paragraphs are not counted
        {"abc", "abd", 1},
        {"p1", "p1|p2", 1},       // the source ends in the target's first paragraph
        {"p1|p2|p3", "p1|p2", 2}, // the target ends: its last non-empty paragraph
        {"x", "", 0},             // no paragraph of the target at all
        {"Abc", "abc", 1},        // letter case counts
    };
    for (const auto& c : cases) {
        auto a = addText(project, u"a", c.source);
        auto b = addText(project, u"b", c.target);
        EXPECT_EQ(FusionProjectCommand::findTextMissmatch(a, b), c.expected)
            << c.source << " / " << c.target;
    }
}

// A source text with the same title and content as the target's is merged; one with a title
// unknown to the target is copied; one with a known title but other content is copied and renamed
// too. The list of renames is therefore part of the list of copies.
TEST_F(FusionProjectTest, TextsAreMergedCopiedOrRenamedByTitleAndContent) {
    auto source = keep(ProjectRegistry::create(ProjectType::FUSION_SOURCE));
    addText(project, u"Same", "one|two");
    addText(project, u"Clash", "one|two|three");
    addText(project, u"Shared", "first");
    addText(project, u"Shared", "second");

    auto same = addText(source, u"Same", "one|two");
    auto clash = addText(source, u"Clash", "one|two|four");
    auto fresh1 = addText(source, u"Fresh", "a");
    auto fresh2 = addText(source, u"Fresh", "b");
    auto shared = addText(source, u"Shared", "second"); // compared with the first only

    // The plan is ready once the command is created; nothing is executed here.
    auto command = FusionProjectCommand::createFusionProjectCommand(project, source, u"B");
    using Texts = std::vector<std::shared_ptr<Text>>;
    EXPECT_EQ(command->getTextsToMerge(), (Texts{same}));
    EXPECT_EQ(command->getTextsToCopy(), (Texts{clash, fresh1, fresh2, shared}));
    EXPECT_EQ(command->getTextsToRename(), (Texts{clash, shared}));
    const auto differences = command->getTextDifferences();
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_EQ(differences[0].first, clash);
    EXPECT_EQ(differences[0].second, "From paragraph 3");
    EXPECT_EQ(differences[1].first, shared);
    EXPECT_EQ(differences[1].second, "From paragraph 1");
}

// Dialogs are paired when name, dialog id and chat agree. A match in name without the rest leads
// to a copy with a new name, and an unknown name to a plain copy.
TEST_F(FusionProjectTest, DialogsArePairedCopiedOrRenamed) {
    auto source = keep(ProjectRegistry::create(ProjectType::FUSION_SOURCE));
    const auto dialog = [](const std::shared_ptr<Project>& p, const kastr& name,
                           const std::string& id, const std::string& chat) {
        auto made = AIDialogRegistry::create(name, p, -1, false);
        made->setDlgId(id);
        made->getOriginal()->insertTextWithParStarts(0, u"initial", {0});
        const kastr text = para(chat);
        made->getDialogText()->insertTextWithParStarts(0, text, Document::computeParaStarts(text));
        return made;
    };
    auto twin = dialog(project, u"Equal", "d1", "q|a");
    dialog(project, u"OtherId", "d2", "q|a");
    dialog(project, u"Chat", "d3", "q|a|b");

    auto equal = dialog(source, u"Equal", "d1", "q|a");
    auto otherId = dialog(source, u"OtherId", "dX", "q|a");
    auto chat = dialog(source, u"Chat", "d3", "q|a|c");
    auto fresh = dialog(source, u"Fresh", "d4", "anything");

    auto command = FusionProjectCommand::createFusionProjectCommand(project, source, u"B");
    using Dialogs = std::vector<std::shared_ptr<AIDialog>>;
    ASSERT_EQ(command->getDialogPairs().size(), 1u);
    EXPECT_EQ(command->getDialogPairs()[0].first, equal);
    EXPECT_EQ(command->getDialogPairs()[0].second, twin);
    EXPECT_EQ(command->getDialogsToCopy(), (Dialogs{otherId, chat, fresh}));
    EXPECT_EQ(command->getDialogsToRename(), (Dialogs{otherId, chat}));
    const auto differences = command->getDialogDifferences();
    ASSERT_EQ(differences.size(), 2u);
    EXPECT_EQ(differences[0].first, otherId);
    EXPECT_EQ(differences[0].second, ""); // differs only in its dialog id
    EXPECT_EQ(differences[1].first, chat);
    EXPECT_EQ(differences[1].second, "Chat: From paragraph 3");
}

// --- the whole merge -----------------------------------------------------------------------

TEST_F(FusionProjectTest, MergeIntoAnEmptyProjectBringsEverythingAndUndoesAsOneStep) {
    auto source = generated();
    const std::string sourceDump = timelessDump(source);
    const std::string before = printed(project);

    ASSERT_NE(merge(project, source, kastr()), nullptr);
    EXPECT_EQ(difference(timelessDump(project), sourceDump), "");
    const std::string after = exactDump(project);
    const auto texts = DocumentRegistry::getAllTexts(project);
    const auto dialogs = AIDialogRegistry::registeredItems(project);
    const auto groups = GroupRegistry::getAllGroups(project);
    // Two empty lists would compare equal below and prove nothing.
    ASSERT_FALSE(texts.empty());
    ASSERT_FALSE(dialogs.empty());

    for (int round = 0; round < 3; ++round) {
        // The last round shows that undo and redo work from what the command itself holds, without
        // the source being registered.
        if (round == 2) {
            // The main window removes the source right after the merge.
            ProjectRegistry::remove(source);
            // Keeps TearDown from removing the source a second time.
            extras.clear();
        }
        CommandRegistry::undo(project);
        EXPECT_EQ(difference(printed(project), before), "") << "round " << round;
        EXPECT_FALSE(CommandRegistry::canUndo(project));
        CommandRegistry::redo(project);
        EXPECT_EQ(difference(exactDump(project), after), "") << "round " << round;
        // The very objects of the first run come back.
        EXPECT_EQ(DocumentRegistry::getAllTexts(project), texts);
        EXPECT_EQ(AIDialogRegistry::registeredItems(project), dialogs);
        EXPECT_EQ(GroupRegistry::getAllGroups(project), groups);
    }
}

TEST_F(FusionProjectTest, MergingAProjectIntoACopyOfItselfAddsNothing) {
    auto target = generated();
    auto source = generated();
    // Two projects from one seed may differ in times, so the merge and the redo are checked
    // without them, the undo by exact print.
    const std::string before = timelessDump(target);
    const std::string printedBefore = printed(target);

    ASSERT_NE(merge(target, source), nullptr);
    EXPECT_EQ(difference(timelessDump(target), before), "");

    CommandRegistry::undo(target);
    EXPECT_EQ(difference(printed(target), printedBefore), "");
    CommandRegistry::redo(target);
    EXPECT_EQ(difference(timelessDump(target), before), "");
}

TEST_F(FusionProjectTest, MergeOfADifferentProjectIsUndoneByteForByte) {
    auto target = generated(7);
    auto source = generated(11);
    const std::string before = printed(target);
    const auto textCount = DocumentRegistry::getAllTexts(target).size();

    ASSERT_NE(merge(target, source), nullptr);
    const std::string after = exactDump(target);
    EXPECT_GT(DocumentRegistry::getAllTexts(target).size(), textCount);

    for (int round = 0; round < 2; ++round) {
        CommandRegistry::undo(target);
        EXPECT_EQ(difference(printed(target), before), "") << "round " << round;
        CommandRegistry::redo(target);
        EXPECT_EQ(difference(exactDump(target), after), "") << "round " << round;
    }
}

TEST_F(FusionProjectTest, ACommandDiscardedUnexecutedChangesNothing) {
    auto target = generated();
    auto source = generated(11);
    const std::string before = printed(target);
    // Recorded, not assumed false, so the check holds whatever steps the generated project already
    // has.
    const bool couldUndo = CommandRegistry::canUndo(target);
    {
        // Creating the command works out the differences without touching the target. It goes out
        // of scope unexecuted before the comparison.
        auto command = FusionProjectCommand::createFusionProjectCommand(target, source, u"B");
        EXPECT_FALSE(command->getTextDifferences().empty());
    }
    EXPECT_EQ(difference(printed(target), before), "");
    EXPECT_EQ(CommandRegistry::canUndo(target), couldUndo);
}

TEST_F(FusionProjectTest, AMergeThatFailsMidwayLeavesTheTargetAsBefore) {
    auto target = generated();
    auto source = generated(11);
    const std::string before = printed(target);
    const bool couldUndo = CommandRegistry::canUndo(target);
    // Throws at the step named "dialogs", in the middle of the merge, so whatever the earlier
    // steps did has to be rolled back.
    FusionProjectCommand::setStepHookForTests([](const char* step) {
        if (std::string(step) == "dialogs")
            throw std::runtime_error("failed on purpose");
    });
    EXPECT_THROW(merge(target, source), std::runtime_error);
    // The hook is static and would break later merges if left set. EXPECT_THROW, unlike
    // ASSERT_THROW, goes on after a failure, so this line is reached.
    FusionProjectCommand::setStepHookForTests(nullptr);
    EXPECT_EQ(difference(printed(target), before), "");
    EXPECT_EQ(CommandRegistry::canUndo(target), couldUndo);
}

TEST_F(FusionProjectTest, AnEmptySourceOnlyCleansUpTimestamps) {
    auto source = keep(ProjectRegistry::create(ProjectType::FUSION_SOURCE));
    auto text = addText(project, u"T", "one two");
    // Two timestamps share position 3: the merge keeps one of them, even with nothing to bring in,
    // and undo gives back both.
    text->getTimestampsRef().push_back({3, Timestamp(1000)});
    text->getTimestampsRef().push_back({3, Timestamp(2000)});
    const auto codes = CodeRegistry::getCodes(project).size();

    ASSERT_NE(merge(project, source), nullptr);
    EXPECT_EQ(DocumentRegistry::getAllTexts(project).size(), 1u);
    EXPECT_EQ(CodeRegistry::getCodes(project).size(), codes);
    EXPECT_EQ(GroupRegistry::getAllGroups(project).size(), 0u);
    EXPECT_EQ(text->getTimestamps().size(), 1u);
    CommandRegistry::undo(project);
    EXPECT_EQ(text->getTimestamps().size(), 2u);
}

// --- comments and memos --------------------------------------------------------------------

class FusionMemoTest : public FusionProjectTest {
protected:
    void SetUp() override {
        FusionProjectTest::SetUp();
        source = keep(ProjectRegistry::create(ProjectType::FUSION_SOURCE));
        mapping = std::make_shared<ProjectMapping>();
    }
    std::shared_ptr<Comment> comment(const std::shared_ptr<Text>& text, const Range& range,
                                     bool ai = false) {
        auto made = ai ? PassageRegistry::createAIComment(text, range)
                       : PassageRegistry::create(text, range);
        PassageRegistry::insert(made, false);
        return made;
    }
    // Merges a single text without a project merge around it. The shared mapping is filled on the
    // way, so a test can ask which target memo a source memo became.
    void mergeText(const std::shared_ptr<Text>& into, const std::shared_ptr<Text>& from) {
        Command::execute(FusionDocumentContentCommand::createFusionDocumentContentCommand(
            into, from, mapping, kastr()));
    }

    std::shared_ptr<Project> source;
    std::shared_ptr<ProjectMapping> mapping;
};

TEST_F(FusionMemoTest, IdenticalMemosAreReusedButNoTargetMemoTwice) {
    auto into = addText(project, u"T", "hello world");
    auto own = comment(into, Range(0, 5));
    addMemo(own, project, u"A");
    addMemo(own, project, u"B");
    auto from = addText(source, u"T", "hello world");
    auto theirs = comment(from, Range(2, 6));
    auto a1 = addMemo(theirs, source, u"A");
    auto a2 = addMemo(theirs, source, u"A");
    addMemo(theirs, source, u"C");
    const std::string before = exactDump(project);

    mergeText(into, from);
    const auto comments = PassageRegistry::getComments(into.get());
    ASSERT_EQ(comments.size(), 1u);
    // Characters 0 to 5 in the target and 2 to 8 in the source overlap, so the two comments become
    // one over 0 to 8.
    EXPECT_EQ(comments[0]->getRange(), Range(0, 8));
    const auto memos = comments[0]->getMemos(Memoable::memosAndImpulses());
    // The first source A is matched with the target's A, which is then used up; the second A is
    // therefore added as a new memo, followed by C.
    EXPECT_EQ(contents(memos), (std::vector<kastr>{u"A", u"B", u"A", u"C"}));
    ASSERT_EQ(memos.size(), 4u);
    EXPECT_EQ(mapping->getMapping(std::shared_ptr<Document>(a1)), memos[0]);
    EXPECT_EQ(mapping->getMapping(std::shared_ptr<Document>(a2)), memos[2]);
    const std::string after = exactDump(project);

    CommandRegistry::undo(project);
    EXPECT_EQ(difference(exactDump(project), before), "");
    CommandRegistry::redo(project);
    EXPECT_EQ(difference(exactDump(project), after), "");
    // Compares pointers: redo brings back the memo objects of the first run, not copies with the
    // same content.
    EXPECT_EQ(PassageRegistry::getComments(into.get())[0]->getMemos(Memoable::memosAndImpulses()),
              memos);
}

// A unit is an impulse and the memos after it up to the next impulse. Here x is new in the unit of
// q1 and goes to its end, after r1 and before q2. The source's r1 under q2 finds no r1 in that
// unit, so it is added after r2 although q1 has one.
TEST_F(FusionMemoTest, AIMemosAreMatchedAndPlacedWithinTheUnitOfTheirImpulse) {
    auto into = addText(project, u"T", "hello world");
    auto own = comment(into, Range(0, 5), true);
    addMemo(own, project, u"q1", true);
    addMemo(own, project, u"r1");
    addMemo(own, project, u"q2", true);
    addMemo(own, project, u"r2");
    auto from = addText(source, u"T", "hello world");
    auto theirs = comment(from, Range(0, 5), true);
    addMemo(theirs, source, u"q1", true);
    addMemo(theirs, source, u"x");
    addMemo(theirs, source, u"q2", true);
    addMemo(theirs, source, u"r1"); // r1 is in the unit of q1, not of q2

    mergeText(into, from);
    const auto comments = PassageRegistry::getComments(into.get());
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(contents(comments[0]->getMemos(Memoable::memosAndImpulses())),
              (std::vector<kastr>{u"q1", u"r1", u"x", u"q2", u"r2", u"r1"}));
}

// With a null impulse the result is the memos before the first impulse; with an impulse, those
// after it, without the impulse itself. An empty list gives an empty result even for an impulse it
// does not contain.
TEST_F(FusionMemoTest, DocumentsInUnit) {
    auto owner = addText(project, u"T", "x");
    auto c = comment(owner, Range(0, 1), true);
    auto a = addMemo(c, project, u"a");
    auto i = addMemo(c, project, u"i", true);
    auto b = addMemo(c, project, u"b");
    using Memos = std::vector<std::shared_ptr<Memo>>;
    EXPECT_EQ(FusionMemoCommand::documentsInUnit({a, i, b}, nullptr), (Memos{a}));
    EXPECT_EQ(FusionMemoCommand::documentsInUnit({a, i, b}, i), (Memos{b}));
    EXPECT_EQ(FusionMemoCommand::documentsInUnit({}, i), Memos{});
}

// The source comment over "world" has no counterpart in the target, so a new one is created there,
// and it gets a memo with empty content instead of staying without any.
TEST_F(FusionMemoTest, ASourceCommentWithoutMemosLeavesOneEmptyMemo) {
    auto into = addText(project, u"T", "hello world");
    auto from = addText(source, u"T", "hello world");
    comment(from, Range(6, 5));
    mergeText(into, from);
    const auto comments = PassageRegistry::getComments(into.get());
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_EQ(comments[0]->getRange(), Range(6, 5));
    EXPECT_EQ(contents(comments[0]->getMemos(Memoable::memosAndImpulses())),
              (std::vector<kastr>{u""}));
}

// A comment merged into a text that did not hold the source lands on the same words as the
// codings of that text.
TEST_F(FusionMemoTest, AnAppendedCommentIsMovedLikeTheCodings) {
    auto into = addText(project, u"T", "old");
    into->setMediaFile(u"/kept.mp3");
    auto from = addText(source, u"S", "new words");
    auto theirs = comment(from, Range(4, 5));
    addMemo(theirs, source, u"note");
    mergeText(into, from);
    const auto comments = PassageRegistry::getComments(into.get());
    ASSERT_EQ(comments.size(), 1u);
    // The words are read back from the merged text: "old" and the paragraph sign shift the comment
    // from 4 to 8, where "words" begins.
    EXPECT_EQ(into->getContent().substr(comments[0]->getRange().getStart(), 5), u"words");
    // A source without media file keeps the target's.
    EXPECT_EQ(into->getMediaFile(), u"/kept.mp3");
}

// Names are compared with letter case: the source's "Ann" falls together with the target's own
// object, while "ann" is added as a second speaker.
TEST_F(FusionMemoTest, ASpeakerOfTheSameNameIsReused) {
    auto into = addText(project, u"T", "hello world");
    auto from = addText(source, u"T", "hello world");
    auto mine = std::make_shared<Person>(u"Ann", into, project);
    PersonRegistry::insert(mine, into, -1, false);
    auto theirs = std::make_shared<Person>(u"Ann", from, source);
    PersonRegistry::insert(theirs, from, -1, false);
    auto other = std::make_shared<Person>(u"ann", from, source);
    PersonRegistry::insert(other, from, -1, false);
    mergeText(into, from);
    const auto persons = PersonRegistry::getPersons(into.get());
    ASSERT_EQ(persons.size(), 2u);
    EXPECT_EQ(persons[0], mine);
    EXPECT_EQ(persons[1]->getName(), u"ann");
}

} // namespace
