/*
 * Builds a group with members and a memo in a second project, records in a mapping which item of
 * the active project stands for each member, runs the group copy and compares the new group's
 * members with the mapped items. The source project and the mapping are made afresh for each test,
 * while the active project comes from the base fixture. The mapping is filled before the command
 * runs, because the copy is made of the mapped items and not of the source members. The first test
 * follows the default copy through undo and redo, the second switches on the keeping of all
 * members.
 */
#include "CommandTestSupport.h"

#include "commands/CopyGroupCommand.h"
#include "commands/ProjectMapping.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/Text.h"

using namespace cmdtest;

namespace {

/// Copies a group of another project into the active one, as project merging does.
class CopyGroupCommandTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        // The base set-up runs first and the base tear-down last, so the source project lives
        // entirely inside the lifetime of what the base fixture prepares.
        source = ProjectRegistry::create();
        mapping = std::make_shared<ProjectMapping>();
    }
    void TearDown() override {
        ProjectRegistry::remove(source);
        CommandFixture::TearDown();
    }
    std::shared_ptr<Text> text(const std::shared_ptr<Project>& p, const kastr& title) {
        auto t = std::make_shared<Text>(title, p);
        DocumentRegistry::insert(t, -1, p, false);
        return t;
    }
    static std::vector<std::shared_ptr<Groupable>> members(const std::shared_ptr<Group>& g) {
        std::vector<std::shared_ptr<Groupable>> out;
        // Members are held weakly. One whose object is gone comes out as a null entry, so a
        // comparison fails instead of passing over it.
        for (const auto& m : g->getMember())
            out.push_back(m.lock());
        return out;
    }

    std::shared_ptr<Project> source;
    std::shared_ptr<ProjectMapping> mapping;
};

TEST_F(CopyGroupCommandTest, MergeCopiesMappedTextsDialogsAndCodes) {
    auto sourceGroup = GroupRegistry::create(u"Group", source, -1, false);
    auto s1 = text(source, u"One"), s2 = text(source, u"Two"), s3 = text(source, u"One");
    auto unmapped = text(source, u"Unmapped");
    auto dialog = AIDialogRegistry::create(u"Dialog", source, -1, false);
    auto code = CodeRegistry::create(source->getRootCode(), u"Code", -1, false);
    // The vector type is spelled out because the braces mix pointers to texts, a code and a
    // dialog, which have to be converted to one common type. The code stands between two texts, so
    // the order is checked across kinds too.
    for (const std::shared_ptr<Groupable>& m :
         std::vector<std::shared_ptr<Groupable>>{s1, code, s2, unmapped, s3, dialog})
        sourceGroup->add(m);
    auto memo = DocumentRegistry::createMemo(sourceGroup, u"group memo", {0});
    DocumentRegistry::insert(memo, -1, source, false);
    sourceGroup->insertMemo(memo, -1);

    // The targets of s1 and s3 differ in title, "One" and "One [x]", so s3 cannot be dropped for
    // having a target titled like t1.
    auto t1 = text(project, u"One"), t2 = text(project, u"Two"), t3 = text(project, u"One [x]");
    auto targetDialog = AIDialogRegistry::create(u"Dialog", project, -1, false);
    // The text "Unmapped" gets no entry here, and it is missing from the expected members below.
    mapping->addMapping(std::shared_ptr<Document>(s1), std::shared_ptr<Document>(t1));
    mapping->addMapping(std::shared_ptr<Document>(s2), std::shared_ptr<Document>(t2));
    mapping->addMapping(std::shared_ptr<Document>(s3), std::shared_ptr<Document>(t3));
    mapping->addMapping(dialog, targetDialog);
    auto targetCode = CodeRegistry::create(project->getRootCode(), u"Code", -1, false);
    mapping->addMapping(code, targetCode);
    GroupRegistry::create(u"Group", project, -1, false); // a group of that name exists

    Command::execute(CopyGroupCommand::createCopyGroupCommand(project, sourceGroup, mapping));
    const auto groups = GroupRegistry::getAllGroups(project);
    ASSERT_EQ(groups.size(), 2u);
    const auto copy = groups.back();
    EXPECT_EQ(copy->getName(), u"Group");
    // The test never mapped the group itself, so this entry was added by the command.
    EXPECT_EQ(mapping->getMapping(sourceGroup), copy);
    // s3 is left out: the group holds a text titled like it; the code goes to its mapped code.
    EXPECT_EQ(members(copy),
              (std::vector<std::shared_ptr<Groupable>>{t1, targetCode, t2, targetDialog}));
    ASSERT_EQ(copy->getMemos(Memoable::memosAndImpulses()).size(), 1u);
    EXPECT_EQ(copy->getMemos(Memoable::memosAndImpulses()).front()->getContent(), u"group memo");

    CommandRegistry::undo(project);
    EXPECT_EQ(GroupRegistry::getAllGroups(project).size(), 1u);
    CommandRegistry::redo(project);
    ASSERT_EQ(GroupRegistry::getAllGroups(project).size(), 2u);
    // Redo brings back the same group object and not a second copy, so a pointer taken before the
    // undo is still the right one.
    EXPECT_EQ(GroupRegistry::getAllGroups(project).back(), copy);
    EXPECT_EQ(members(copy),
              (std::vector<std::shared_ptr<Groupable>>{t1, targetCode, t2, targetDialog}));
    ASSERT_EQ(copy->getMemos(Memoable::memosAndImpulses()).size(), 1u);
    EXPECT_EQ(copy->getMemos(Memoable::memosAndImpulses()).front()->getContent(), u"group memo");
}

TEST_F(CopyGroupCommandTest, KeepAllMembersCarriesCodesAndSameTitledTexts) {
    auto sourceGroup = GroupRegistry::create(u"G", source, -1, false);
    auto s1 = text(source, u"Same"), s2 = text(source, u"Same");
    auto code = CodeRegistry::create(source->getRootCode(), u"Code", -1, false);
    sourceGroup->add(s1);
    sourceGroup->add(code);
    sourceGroup->add(s2);
    auto t1 = text(project, u"Same"), t2 = text(project, u"Same");
    auto targetCode = CodeRegistry::create(project->getRootCode(), u"Code", -1, false);
    mapping->addMapping(std::shared_ptr<Document>(s1), std::shared_ptr<Document>(t1));
    mapping->addMapping(std::shared_ptr<Document>(s2), std::shared_ptr<Document>(t2));
    mapping->addMapping(code, targetCode);

    auto ownedCommand = CopyGroupCommand::createCopyGroupCommand(project, sourceGroup, mapping);
    auto* command = ownedCommand.get();
    // The flag is set between creation and execution, while the test still owns the command; the
    // next line moves that ownership away.
    command->setKeepAllMembers(true);
    Command::execute(std::move(ownedCommand));
    // Both texts are titled "Same" and both arrive, with the code still between them. By default
    // the second one would be left out, as s3 is in the test above.
    EXPECT_EQ(members(GroupRegistry::getAllGroups(project).back()),
              (std::vector<std::shared_ptr<Groupable>>{t1, targetCode, t2}));
}

} // namespace
