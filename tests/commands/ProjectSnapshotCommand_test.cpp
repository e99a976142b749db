/*
 * Checks that a snapshot of a project is a complete, independent copy that can be released again.
 * The fixture builds its project straight through the registries; the tests then compare dumps of
 * source and copy, look copies up in the mapping, edit the source and watch weak pointers after a
 * copy is removed. Two ways in are covered: takeSnapshot for a given project and
 * createProjectSnapshotForExport for the active one. Either way the copy has to be removed from
 * ProjectRegistry, by TearDown if the fixture holds it and otherwise by the test.
 */
#include "CommandTestSupport.h"
#include "ProjectDump.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/LifeCycle.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/Text.h"

#include "ProjectGenerator.h"
#include "commands/ProjectMapping.h"
#include "commands/ProjectSnapshotCommand.h"
#include "data/CodeRegistry.h"
#include "data/DataLock.h"
#include "data/DataLockRegistry.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"
#include "utils/Converter.h"

#include <chrono>

using namespace cmdtest;

namespace {

using Clock = LifeCycle::TimePoint;

Clock past(int days) {
    return LifeCycle::now() - std::chrono::hours(24 * days);
}

/// A project holding every kind of content a save must keep, including the cases that a
/// merge would fold together: two texts of one title, two sibling codes of one name, two
/// group members of one title, a code member of a group.
class SnapshotFixture : public CommandFixture {
protected:
    // The base SetUp comes first because build() needs the project. Cleaning the history and
    // clearing the dirty flag after build() gives each test an unchanged project with nothing to
    // undo, which CleanProjectStaysCleanAndKeepsItsHistory relies on.
    void SetUp() override {
        CommandFixture::SetUp();
        build();
        stack()->cleanUp();
        CommandRegistry::setDirty(project, false);
    }
    void TearDown() override {
        if (snapshot)
            ProjectRegistry::remove(snapshot);
        CommandFixture::TearDown();
    }

    std::shared_ptr<Memo> addMemo(const std::shared_ptr<Memoable>& owner, const kastr& content,
                                  bool impulse = false) {
        std::shared_ptr<Memo> memo;
        if (impulse)
            memo = DocumentRegistry::createImpuls(owner, content,
                                                  Document::computeParaStarts(content));
        else
            memo =
                DocumentRegistry::createMemo(owner, content, Document::computeParaStarts(content));
        DocumentRegistry::insert(memo, -1, project, false);
        owner->insertMemo(memo, -1);
        // An age of days makes a copy that was stamped at the time of copying differ from its
        // source when exact times are compared.
        memo->setCreationTime(past(3));
        return memo;
    }

    std::shared_ptr<Text> addText(const kastr& title, const kastr& content) {
        auto text = DocumentRegistry::createText(title, content,
                                                 Document::computeParaStarts(content), project);
        text->setTitle(title); // createText makes titles unique; a loaded project may not
        DocumentRegistry::insert(text, -1, project, false);
        text->setCreationTime(past(10));
        return text;
    }

    // Takes any Document, so it serves texts, memos, a dialog's text and its original. The info is
    // passed in, which lets two ranges share one MetaInfo.
    std::shared_ptr<MetaInfoRange> addRange(const std::shared_ptr<Document>& doc, Range r,
                                            const std::shared_ptr<MetaInfo>& info) {
        auto range = PassageRegistry::createMetaInfoRange(doc, r, info);
        PassageRegistry::insert(range, false);
        return range;
    }

    // Goes from what is referred to towards what refers to it: codes before codings, a text before
    // its persons, a meta information before its ranges. Some tests count what is made here, for
    // instance exactly three texts.
    void build() {
        auto root = project->getRootCode();
        codeA = CodeRegistry::create(root, u"A", -1, false);
        codeA->setColour(CoreColour(200, 10, 10));
        codeA->setCreationTime(past(30));
        codeA1 = CodeRegistry::create(codeA, u"A1", -1, false);
        codeA1->setColour(CoreColour(1, 2, 3));
        // The twins share parent and name, and each gets a coding of its own below. A copy that
        // looked codes up by name would put both codings on one of them.
        twin1 = CodeRegistry::create(root, u"Twin", -1, false);
        twin2 = CodeRegistry::create(root, u"Twin", -1, false);
        twin2->setColour(CoreColour(0, 0, 255));
        addMemo(codeA, u"about A");
        addMemo(codeA1, u"impulse on A1", true);
        addMemo(project->getMemoCode(), u"project memo");

        const kastr content = u"\uF476Hello world\u2029\uF476\uF475Second paragraph";
        text1 = addText(u"Interview", content);
        text1->setMediaFile(u"/media/interview.mp3");
        text1->setTimeOffset(-1500);
        text1->getTimestampsRef().push_back({14, Timestamp(61000)});
        text1->getStyles().addStyle(Range(1, 5), STYLE_BOLD);
        text1->getStyles().addStyle(Range(3, 10), STYLE_ITALIC);
        auto anna = std::make_shared<Person>(u"Anna", text1, project);
        PersonRegistry::insert(anna, text1, -1, false);
        addMemo(anna, u"about Anna");
        auto anna2 = std::make_shared<Person>(u"Anna", text1, project); // same name, other speaker
        PersonRegistry::insert(anna2, text1, -1, false);
        // The speaker ranges meet without gap or overlap: the first ends with the separator at 12,
        // the second starts at 13, and 13 + 18 = 31 is the length of the content. Both persons are
        // called Anna, so the name cannot tell whose range is whose.
        addRange(text1, Range(0, 13),
                 MetaInfoRegistry::createAndInsertPersonMetaInfo(anna, project));
        addRange(text1, Range(13, 18),
                 MetaInfoRegistry::createAndInsertPersonMetaInfo(anna2, project));
        auto coding = PassageRegistry::create(text1, Range(1, 5), codeA1);
        coding->setCreationTime(past(5));
        PassageRegistry::insert(coding, false);
        // Runs from 7 to 16 and so crosses the paragraph separator at 12. The next coding, 2 to 4,
        // lies inside the one of 1 to 5 and is inserted after this one, although it starts
        // earlier.
        PassageRegistry::insert(PassageRegistry::create(text1, Range(7, 10), twin2), false);
        PassageRegistry::insert(PassageRegistry::create(text1, Range(2, 3), twin1), false);
        auto comment = PassageRegistry::create(text1, Range(15, 6));
        PassageRegistry::insert(comment, false);
        addMemo(comment, u"A remark");
        auto aiComment = PassageRegistry::createAIComment(text1, Range(16, 3));
        PassageRegistry::insert(aiComment, false);
        addMemo(aiComment, u"Suggestion", true);
        auto userNote = addMemo(aiComment, u"My answer");
        auto llm = std::make_shared<LLM>(LLM{7, "Model", "m-1", "v2", "0.3"});
        auto aiInfo = MetaInfoRegistry::createAndInsertAIMetaInfo(llm, project);
        aiInfo->getPromptText()->setContent(u"Summarise", {0});
        addRange(userNote, Range(0, 2), aiInfo);
        addMemo(text1, u"text memo");

        text2 = addText(u"Interview", u"Another text with the same title");
        PassageRegistry::insert(PassageRegistry::create(text2, Range(0, 7), codeA), false);
        text3 = addText(u"Notes", u"");

        // Opened on Range(1, 11) of text1, the 11 characters of Hello world. The anchor below
        // marks the same length in the dialog's original as Range(0, 11), since indices there
        // start at 0 again.
        dialog = AIDialogRegistry::create(u"Dialog 1", *text1, Range(1, 11), project, -1, false);
        dialog->setSpeakerName(u"Ich");
        dialog->setDlgId("dlg-42");
        dialog->setLLMsToUse({7, 9});
        dialog->setCreationTime(past(2));
        auto dialogText = dialog->getDialogText();
        // The first turn fills 0 to 14 including its separator, so the second paragraph starts at
        // 15 and runs to 28. The paragraph starts and both ranges below must change with the
        // wording.
        dialogText->setContent(u"\uF476Ich: question\u2029\uF476Model: answer", {0, 15});
        auto me = std::make_shared<Person>(u"Ich", dialogText, project);
        PersonRegistry::insert(me, dialogText, -1, false);
        addRange(dialogText, Range(0, 15),
                 MetaInfoRegistry::createAndInsertPersonMetaInfo(me, project));
        addRange(dialogText, Range(15, 14), aiInfo);
        addMemo(dialog, u"dialog memo");
        // The anchor closes a cycle: two ranges in different documents point to it, and it points
        // back to both. The back references can be set only once the ranges exist, and a copy
        // needs them turned to its own ranges.
        auto anchor = MetaInfoRegistry::createAnchor(u"Interview, Paragraph 1", project);
        MetaInfoRegistry::insert(anchor, -1, false);
        auto src = addRange(dialog->getOriginal(), Range(0, 11), anchor);
        auto dst = addRange(text1, Range(1, 11), anchor);
        anchor->setSrcMetaInfoRange(src);
        anchor->setDstMetaInfoRange(dst);
        auto second = AIDialogRegistry::create(u"Dialog 2", project, -1, false);
        second->setSpeakerName(u"Du");

        group = GroupRegistry::create(u"Group", project, -1, false);
        group->setCreationTime(past(7));
        group->add(text1);
        group->add(codeA1);
        group->add(text2); // same title as text1
        group->add(second);
        group->add(twin2);
        addMemo(group, u"group memo");
        GroupRegistry::create(u"Group", project, -1, false)->add(text3);
    }

    // Keeps the copy in the fixture so that TearDown removes it. Call it once per test: a second
    // call would overwrite the pointer and leave the first copy in ProjectRegistry.
    void takeSnapshot() {
        auto command = ProjectSnapshotCommand::takeSnapshot(project);
        snapshot = command->getSnapShotProject();
        mapping = command->getMapping();
    }

    std::shared_ptr<Code> codeA, codeA1, twin1, twin2;
    std::shared_ptr<Text> text1, text2, text3;
    std::shared_ptr<AIDialog> dialog;
    std::shared_ptr<Group> group;
    std::shared_ptr<Project> snapshot;
    std::shared_ptr<ProjectMapping> mapping;
};

TEST_F(SnapshotFixture, SnapshotHasTheSourcesStructure) {
    // The source is dumped before the copy is made and compared with both projects afterwards, so
    // a snapshot that alters its source fails too.
    const std::string before = dumpProject(project, {.exactTimes = true});
    takeSnapshot();
    ASSERT_TRUE(snapshot);
    EXPECT_EQ(snapshot->getProjectType(), ProjectType::SNAPSHOT);
    EXPECT_NE(Project::getActiveProject(), snapshot);
    EXPECT_EQ(dumpProject(snapshot, {.exactTimes = true}), before);
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), before);
}

// Saving and autosaving write the snapshot: its file must be the one the project itself gives.
TEST_F(SnapshotFixture, SnapshotPrintsAsTheSourcePrints) {
    takeSnapshot();
    EXPECT_TRUE(KaProjectWriter::printProject(snapshot) == KaProjectWriter::printProject(project));
}

TEST_F(SnapshotFixture, MappingNamesTheCopyOfEverySourceObject) {
    takeSnapshot();
    for (const auto& code : project->getCodes()) {
        auto copy = mapping->getMapping(code);
        ASSERT_TRUE(copy) << Converter::kastr2str(code->getName());
        EXPECT_EQ(copy->getProject(), snapshot);
        EXPECT_EQ(copy->getName(), code->getName());
    }
    // The name check in the loop would also pass if both twins led to one copy, as their names are
    // equal; this line excludes that.
    EXPECT_NE(mapping->getMapping(twin1), mapping->getMapping(twin2));
    for (const auto& text : DocumentRegistry::getAllTexts(project)) {
        auto copy = mapping->getMapping(text);
        ASSERT_TRUE(copy);
        EXPECT_EQ(copy->getProject(), snapshot);
    }
    // text1 and text2 are both titled Interview, so a mapping keyed by title would have two
    // entries here.
    EXPECT_EQ(mapping->getTextMapping().size(), 3u);
    EXPECT_EQ(mapping->getMapping(dialog)->getDlgId(), "dlg-42");
    // The cast selects the lookup for documents. The result has to be the very original that the
    // copied dialog holds, not a further copy of it.
    EXPECT_EQ(mapping->getMapping(std::shared_ptr<Document>(dialog->getOriginal())),
              std::shared_ptr<Document>(mapping->getMapping(dialog)->getOriginal()));
    EXPECT_EQ(mapping->getMapping(group)->getProject(), snapshot);
    for (const auto& info : MetaInfoRegistry::registeredItems(project))
        EXPECT_EQ(mapping->getMapping(info)->getProject(), snapshot);
    for (const auto& memo : text1->getMemos(Memoable::memosAndImpulses()))
        EXPECT_TRUE(mapping->getMapping(std::shared_ptr<Document>(memo)));
}

TEST_F(SnapshotFixture, SnapshotSharesNothingWithTheSource) {
    takeSnapshot();
    // Follows the references out of the copied texts and groups: a passage or group in the
    // snapshot could look right and still point at a code, person or member of the source.
    for (const auto& text : DocumentRegistry::getAllTexts(snapshot)) {
        for (const auto& coding : PassageRegistry::getCodings(text.get()))
            EXPECT_EQ(coding->getCode()->getProject(), snapshot);
        for (const auto& range : PassageRegistry::getMetaInfoRanges(text.get())) {
            EXPECT_EQ(range->getMetaInfo()->getProject(), snapshot);
            if (auto speaker = std::dynamic_pointer_cast<PersonMetaInfo>(range->getMetaInfo())) {
                EXPECT_EQ(speaker->getPerson()->getProject(), snapshot);
            }
        }
    }
    for (const auto& g : GroupRegistry::getAllGroups(snapshot)) {
        for (const auto& m : g->getMember()) {
            // Members are weak references. For one that is gone, lock() gives null, the cast
            // passes the null on, and ASSERT_TRUE stops the test before item is used.
            auto item = std::dynamic_pointer_cast<DataItem>(m.lock());
            ASSERT_TRUE(item);
            EXPECT_EQ(item->getProject(), snapshot);
        }
    }
}

TEST_F(SnapshotFixture, EditingTheSourceLeavesTheSnapshotUnchanged) {
    takeSnapshot();
    // The reference is the snapshot's own dump, so whatever content it still shared with the
    // source would show up after the edits. The group, the dialog and text2 are removed last
    // because earlier lines still change or use them.
    const std::string taken = dumpProject(snapshot, {.exactTimes = true});

    text1->insertTextWithParStarts(3, u"XYZ", {});
    text1->getStyles().addStyle(Range(0, 20), STYLE_UNDERLINE);
    text1->setMediaFile(u"/other.mp3");
    text1->getTimestampsRef().clear();
    codeA->setName(u"Renamed");
    codeA->setColour(CoreColour(9, 9, 9));
    PassageRegistry::remove(PassageRegistry::getCodings(text1.get()).front());
    codeA->getMemos(Memoable::memosAndImpulses()).front()->setContent(u"changed", {0});
    PersonRegistry::getPersons(text1.get()).front()->setName(u"Bert");
    dialog->setSpeakerName(u"Other");
    group->remove(text1.get());
    GroupRegistry::remove(group);
    AIDialogRegistry::remove(dialog);
    DocumentRegistry::remove(text2);

    EXPECT_EQ(dumpProject(snapshot, {.exactTimes = true}), taken);
}

TEST_F(SnapshotFixture, CleanProjectStaysCleanAndKeepsItsHistory) {
    // text3 is empty, so the coding has length 0. Inserted straight through the registry it leaves
    // the project clean, which the next line confirms before the snapshot is taken.
    PassageRegistry::insert(PassageRegistry::create(text3, Range(0, 0), codeA), false);
    EXPECT_FALSE(project->isDirty());
    takeSnapshot();
    EXPECT_FALSE(project->isDirty());
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_FALSE(CommandRegistry::canRedo(project));

    // A project with changes stays changed.
    CommandRegistry::setDirty(project, true);
    auto again = ProjectSnapshotCommand::takeSnapshot(project);
    EXPECT_TRUE(project->isDirty());
    ProjectRegistry::remove(again->getSnapShotProject());
}

// Every save takes a snapshot; removing it must release its objects, also the prompt texts of
// its AI meta information and, through their codings, the snapshot's codes.
TEST_F(SnapshotFixture, RemovedSnapshotReleasesItsPromptTextsAndCodes) {
    std::shared_ptr<AIMetaInfo> ai;
    for (const auto& info : MetaInfoRegistry::registeredItems(project))
        if (auto found = std::dynamic_pointer_cast<AIMetaInfo>(info))
            ai = found;
    ASSERT_TRUE(ai && ai->getPromptText());
    // Summarise has 9 characters, so the coding spans the whole prompt. It is the one coding that
    // the size checks below expect, in the copy as well as in the source.
    PassageRegistry::insert(PassageRegistry::create(ai->getPromptText(), Range(0, 9), codeA1),
                            false);

    // Weak pointers watch the copies without keeping them alive. The strong references, command
    // and copy, live in the block below and have to end before the expiry checks.
    std::weak_ptr<Project> taken;
    std::weak_ptr<Document> prompt;
    std::vector<std::weak_ptr<Code>> codes;
    std::vector<std::weak_ptr<Passage>> promptCodings;
    {
        auto command = ProjectSnapshotCommand::takeSnapshot(project);
        auto copy = command->getSnapShotProject();
        taken = copy;
        for (const auto& info : MetaInfoRegistry::registeredItems(copy))
            if (auto found = std::dynamic_pointer_cast<AIMetaInfo>(info))
                prompt = found->getPromptText();
        // An empty weak pointer counts as expired, so without this check the later expectations
        // would pass even if no prompt had been found. The checks on promptCodings and codes guard
        // the same way, and the size of 1 makes front() valid.
        ASSERT_FALSE(prompt.expired());
        for (const auto& coding : PassageRegistry::getCodings(prompt.lock().get())) {
            EXPECT_EQ(coding->getCode()->getProject(), copy);
            promptCodings.push_back(coding);
        }
        ASSERT_EQ(promptCodings.size(), 1u);
        for (const auto& code : copy->getCodes())
            codes.push_back(code);
        ASSERT_FALSE(codes.empty());
        ProjectRegistry::remove(copy);
    }
    EXPECT_TRUE(taken.expired());
    EXPECT_TRUE(prompt.expired());
    EXPECT_TRUE(promptCodings.front().expired());
    for (const auto& code : codes)
        EXPECT_TRUE(code.expired());
    // The source keeps its own.
    EXPECT_EQ(PassageRegistry::getCodings(ai->getPromptText().get()).size(), 1u);
}

// What saves, the autosave and the exports call: the active project's snapshot.
TEST_F(SnapshotFixture, SnapshotForExportCopiesTheActiveProjectAndKeepsItsState) {
    Project::setActiveProject(project);
    const std::string before = dumpProject(project, {.exactTimes = true});
    const bool couldUndo = CommandRegistry::canUndo(project);
    const bool couldRedo = CommandRegistry::canRedo(project);

    for (const bool dirty : {false, true}) {
        SCOPED_TRACE(dirty ? "changed" : "clean");
        CommandRegistry::setDirty(project, dirty);
        auto [copy, copyMapping] = createProjectSnapshotForExport();
        ASSERT_TRUE(copy && copyMapping);
        EXPECT_EQ(project->isDirty(), dirty);
        EXPECT_EQ(CommandRegistry::canUndo(project), couldUndo);
        EXPECT_EQ(CommandRegistry::canRedo(project), couldRedo);
        EXPECT_NE(copy, project);
        EXPECT_EQ(Project::getActiveProject(), project);
        {
            // The snapshot is registered, which is why the caller has to remove it. The inner
            // block ends this list before the release checks, so the list cannot keep the copy
            // alive.
            const auto projects = ProjectRegistry::getProjects();
            EXPECT_NE(std::find(projects.begin(), projects.end(), copy), projects.end());
        }
        EXPECT_EQ(dumpProject(copy, {.exactTimes = true}), before);
        ASSERT_TRUE(copyMapping->getMapping(dialog));
        EXPECT_EQ(copyMapping->getMapping(dialog)->getProject(), copy);

        // Taken while the copy still lives. Afterwards the registry lets go through remove(), and
        // the local copy and copyMapping through reset(), as they would otherwise last until the
        // end of the iteration.
        std::weak_ptr<Project> gone = copy;
        std::weak_ptr<AIDialog> dialogCopy = copyMapping->getMapping(dialog);
        std::weak_ptr<Document> textCopy =
            copyMapping->getMapping(std::shared_ptr<Document>(text1));
        ProjectRegistry::remove(copy);
        copy.reset();
        copyMapping.reset();
        EXPECT_TRUE(gone.expired());
        EXPECT_TRUE(dialogCopy.expired());
        EXPECT_TRUE(textCopy.expired());
    }
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), before);
}

// An AI answer streaming into a text holds a lock on its range: the snapshot neither waits for
// it nor takes it away.
TEST_F(SnapshotFixture, SnapshotForExportWhileARangeIsLocked) {
    Project::setActiveProject(project);
    const RangeLock lock(text1->getId(), RangeLock::Kind::CODING, Range(0, 5));
    DataLockRegistry::getInstance().addLocks({&lock});
    auto [copy, copyMapping] = createProjectSnapshotForExport();
    EXPECT_TRUE(copy);
    EXPECT_TRUE(DataLockRegistry::getInstance().testLock(lock));
    // Released only after the snapshot and on the same thread, so a snapshot that waited for the
    // lock would hang the test. The release also keeps the lock from staying in the shared
    // registry.
    DataLockRegistry::getInstance().releaseLocksInConflict(lock);
    ProjectRegistry::remove(copy);
}

TEST(ProjectSnapshotForExport, EmptyAndMissingActiveProject) {
    const auto previous = Project::getActiveProject();
    // There is no fixture here, so the test saves the active project and restores it itself.
    // Without an active project both parts of the result must be null.
    Project::setActiveProject(nullptr);
    auto none = createProjectSnapshotForExport();
    EXPECT_FALSE(none.first);
    EXPECT_FALSE(none.second);

    auto empty = ProjectRegistry::create();
    Project::setActiveProject(empty);
    auto [copy, copyMapping] = createProjectSnapshotForExport();
    ASSERT_TRUE(copy);
    EXPECT_TRUE(copy->getCodes().empty());
    EXPECT_TRUE(DocumentRegistry::getAllTexts(copy).empty());
    EXPECT_FALSE(empty->isDirty());
    ProjectRegistry::remove(copy);
    // Switched back before empty is removed, so that a removed project is not left as the active
    // one.
    Project::setActiveProject(previous);
    ProjectRegistry::remove(empty);
}

TEST(ProjectSnapshotGenerated, GeneratedProjectSnapshotEqualsItsSource) {
    ProjectGeneratorOptions options;
    options.texts = 6;
    options.words = 300;
    options.codes = 12;
    options.codings = 80;
    auto project = generateProject(options);
    const std::string before = dumpProject(project, {.exactTimes = true});
    // Repeats the dump and print comparisons on generated content. The test removes both projects
    // itself, the copy before its source.
    auto command = ProjectSnapshotCommand::takeSnapshot(project);
    EXPECT_EQ(dumpProject(command->getSnapShotProject(), {.exactTimes = true}), before);
    EXPECT_TRUE(KaProjectWriter::printProject(command->getSnapShotProject()) ==
                KaProjectWriter::printProject(project));
    ProjectRegistry::remove(command->getSnapShotProject());
    ProjectRegistry::remove(project);
}

} // namespace
