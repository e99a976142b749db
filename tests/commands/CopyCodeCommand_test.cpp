/*
 * Copies code trees from one project into another with CopyCodeCommand and checks the target by
 * direct queries and by text dumps. The target is the active project of the base fixture, the
 * source is a second project, and the mapping handed to the command is read afterwards to see
 * which target code each source code ended up as. The trees are built directly through the
 * registries, outside the command stack, so one undo takes back the copy alone.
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
#include "utils/Converter.h"

#include "commands/CopyCodeCommand.h"
#include "commands/ProjectMapping.h"
#include "data/CodeRegistry.h"

using namespace cmdtest;

namespace {

class CopyCodeCommandTest : public CommandFixture {
protected:
    void SetUp() override {
        CommandFixture::SetUp();
        source = ProjectRegistry::create();
        mapping = std::make_shared<ProjectMapping>();
    }
    void TearDown() override {
        ProjectRegistry::remove(source);
        CommandFixture::TearDown();
    }
    static std::shared_ptr<Code> code(const std::shared_ptr<Code>& parent, const kastr& name) {
        return CodeRegistry::create(parent, name, -1, false);
    }

    std::shared_ptr<Project> source;
    // Made anew for each test, so a lookup can only find what that test's command entered.
    std::shared_ptr<ProjectMapping> mapping;
};

TEST_F(CopyCodeCommandTest, SameNamesMergeOtherCodesAreAppendedAndRedoBringsTheSameBack) {
    auto root = project->getRootCode();
    auto existing = code(root, u"Shared");
    code(existing, u"kept");
    // Differs from the source's "Shared" only in case. It must stay a separate second child, which
    // is why "Fresh" is later expected at index 2.
    code(root, u"shared");

    auto sourceRoot = source->getRootCode();
    auto shared = code(sourceRoot, u"Shared");
    auto inner = code(shared, u"inner");
    auto fresh = code(sourceRoot, u"Fresh");
    fresh->setColour(CoreColour(4, 5, 6));
    auto memo = DocumentRegistry::createMemo(fresh, u"about fresh", {0});
    DocumentRegistry::insert(memo, -1, source, false);
    fresh->insertMemo(memo, -1);
    const std::string before = dumpProject(project, {.exactTimes = true});

    Command::execute(CopyCodeCommand::createCopyCodeCommand(root, sourceRoot, mapping, kastr()));
    EXPECT_EQ(mapping->getMapping(shared), existing);
    // "kept" was already at index 0, so the merged "inner" lands behind it at index 1.
    ASSERT_EQ(existing->getChildCount(), 2);
    EXPECT_EQ(existing->getChild(1)->getName(), u"inner");
    EXPECT_EQ(mapping->getMapping(inner), existing->getChild(1));
    ASSERT_EQ(root->getChildCount(), 3);
    const auto copied = root->getChild(2);
    EXPECT_EQ(copied->getName(), u"Fresh");
    EXPECT_EQ(copied->getColour(), CoreColour(4, 5, 6));
    ASSERT_EQ(copied->getMemos(Memoable::memosAndImpulses()).size(), 1u);
    EXPECT_EQ(copied->getMemos(Memoable::memosAndImpulses()).front()->getContent(), u"about fresh");
    const std::string after = dumpProject(project, {.exactTimes = true});

    CommandRegistry::undo(project);
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), before);
    CommandRegistry::redo(project);
    // Compares pointers: redo must put back the same object, not an equal copy. `copied` keeps
    // that object alive through the undo, so a new code cannot turn up at its address.
    EXPECT_EQ(root->getChild(2), copied);
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), after);
}

TEST_F(CopyCodeCommandTest, WithoutCreateMissingEveryCodeIsNew) {
    auto root = project->getRootCode();
    auto existing = code(root, u"A");
    code(source->getRootCode(), u"A");
    auto ownedCommand =
        CopyCodeCommand::createCopyCodeCommand(root, source->getRootCode(), mapping, kastr());
    auto* command = ownedCommand.get();
    // Must be set before the command is moved into execute, which runs it at once.
    command->setCreateMissing(false);
    Command::execute(std::move(ownedCommand));
    ASSERT_EQ(root->getChildCount(), 2);
    // Both codes are named "A", so only the pointers can tell a new code from a merged one.
    EXPECT_NE(root->getChild(1), existing);
    EXPECT_EQ(root->getChild(1)->getName(), u"A");
}

} // namespace
