/*
 * Commands that create, move, recolour, rename, delete and merge codes are run against a small
 * project and then undone, and often redone. The tests build a tree of codes below the root,
 * attach codings, memos and groups directly through the registries, and then execute one command.
 * A textual dump of the project taken before the command serves as the reference: after undo it
 * must be equal again. Where identity matters, shared pointers held by the test show that the same
 * objects return, not copies.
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
#include <functional>

#include "commands/CodeCommand.h"
#include "commands/GroupRegistryUpdater.h"
#include "data/CodeRegistry.h"

using namespace cmdtest;

namespace {

class CodeCommandTest : public CommandFixture {
protected:
    // The base set-up comes first because it provides the project that the root code and the text
    // are taken from. The text is one paragraph of 36 characters, so the codings in the tests must
    // end at 36 or before.
    void SetUp() override {
        CommandFixture::SetUp();
        root = project->getRootCode();
        text = DocumentRegistry::createText(u"T", u"0123456789abcdefghijklmnopqrstuvwxyz", {0},
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
    }

    // Creates the code without a command, so it leaves no undo step and the command under test is
    // the first one on the stack. The index -1 appends, so codes stand in the order of the calls.
    std::shared_ptr<Code> code(const std::shared_ptr<Code>& parent, const kastr& name) {
        return CodeRegistry::create(parent, name, -1, false);
    }
    // The second number is a length, not an end: coding(c, 5, 5) covers positions 5 to 9.
    std::shared_ptr<Coding> coding(const std::shared_ptr<Code>& c, int start, int length) {
        auto result = PassageRegistry::create(text, Range(start, length), c);
        PassageRegistry::insert(result, false);
        return result;
    }
    // A memo needs both steps: it is registered as a document of the project and then attached to
    // the code that owns it.
    std::shared_ptr<Memo> memo(const std::shared_ptr<Code>& owner, const kastr& content) {
        auto m = DocumentRegistry::createMemo(owner, content, {0});
        DocumentRegistry::insert(m, -1, project, false);
        owner->insertMemo(m, -1);
        return m;
    }
    // Names in child order, so one comparison checks both which children there are and where they
    // stand.
    static std::vector<kastr> names(const std::shared_ptr<Code>& parent) {
        std::vector<kastr> out;
        for (const auto& c : parent->getChildren())
            out.push_back(c->getName());
        return out;
    }

    std::shared_ptr<Code> root;
    std::shared_ptr<Text> text;
};

TEST_F(CodeCommandTest, NewCodeGoesFirstAndComesBackAsTheSameObject) {
    code(root, u"a");
    code(root, u"b");
    Command::execute(CodeCommand::createNewCodeCommand(u"n", root));
    // Holding the pointer keeps the code alive while it is undone, which makes the identity check
    // after redo meaningful.
    const auto created = root->getChild(0);
    EXPECT_EQ(names(root), (std::vector<kastr>{u"n", u"a", u"b"}));
    EXPECT_TRUE(CodeRegistry::isRegistered(created.get()));
    CommandRegistry::undo(project);
    EXPECT_EQ(names(root), (std::vector<kastr>{u"a", u"b"}));
    EXPECT_FALSE(CodeRegistry::isRegistered(created.get()));
    CommandRegistry::redo(project);
    EXPECT_EQ(root->getChild(0), created);
    EXPECT_TRUE(CodeRegistry::isRegistered(created.get()));
    // Three codes are a, b and n; the root is not counted.
    EXPECT_EQ(CodeRegistry::getCodes(project).size(), 3u);
}

TEST_F(CodeCommandTest, MoveWithinOneParentIsUndoneToTheFormerPlace) {
    auto a = code(root, u"a");
    code(root, u"b");
    code(root, u"c");
    // The target index counts places after a has been taken out: b and c remain, and index 2 is
    // the end. Counted with a still in the list, it would give b, a, c.
    Command::execute(CodeCommand::createMoveCodeCommand(a, root, 2));
    EXPECT_EQ(names(root), (std::vector<kastr>{u"b", u"c", u"a"}));
    CommandRegistry::undo(project);
    EXPECT_EQ(names(root), (std::vector<kastr>{u"a", u"b", u"c"}));

    auto other = code(root, u"other");
    Command::execute(CodeCommand::createMoveCodeCommand(a, other, -1));
    EXPECT_EQ(a->getParent(), other);
    CommandRegistry::undo(project);
    EXPECT_EQ(a->getParent(), root);
    // The move went to another parent, so undo needs the former parent as well as the former
    // index; a must be first again, not appended after "other".
    EXPECT_EQ(root->getIndexOfChild(a.get()), 0);
}

TEST_F(CodeCommandTest, MoveIntoTheOwnBranchChangesNothing) {
    auto a = code(root, u"a"), child = code(a, u"child"), grandchild = code(child, u"grand");
    coding(grandchild, 2, 3);
    DumpOptions options;
    options.exactTimes = true;
    const auto before = dumpProject(project, options);
    // A code placed below itself or one of its descendants would cut the branch off from the root
    // and close a cycle. The three targets cover the code itself, a direct child and a deeper one.
    for (const auto& target : {a, child, grandchild}) {
        SCOPED_TRACE(Converter::kastr2str(target->getName()));
        Command::execute(CodeCommand::createMoveCodeCommand(a, target, -1));
        EXPECT_EQ(a->getParent(), root);
        EXPECT_EQ(child->getParent(), a);
        EXPECT_EQ(dumpProject(project, options), before);
        // Undo after a refused move must find nothing to reverse; a stored inverse that still
        // moved something would show in the dump.
        CommandRegistry::undo(project);
        EXPECT_EQ(dumpProject(project, options), before);
    }
}

TEST_F(CodeCommandTest, MovesPastTheDepthLimitAndMergesWithItselfChangeNothing) {
    // A chain as deep as the project allows, and a two-level branch to move under it.
    std::shared_ptr<Code> deepest = code(root, u"d1");
    // Ends with deepest at exactly the permitted depth, whatever the project's limit is.
    for (int depth = 2; depth <= project->getMaxCodeDepth(); ++depth)
        deepest = code(deepest, Converter::str2kastr("d" + std::to_string(depth)));
    auto branch = code(root, u"branch"), leaf = code(branch, u"leaf");
    coding(leaf, 2, 3);
    DumpOptions options;
    options.exactTimes = true;
    const auto before = dumpProject(project, options);
    struct Case {
        const char* label;
        // A factory rather than a finished command, because execution takes ownership. Each
        // command is thus created only when its turn comes.
        std::function<std::unique_ptr<CodeCommand>()> make;
    };
    // The depth that counts is that of the lowest code moved. With a limit of 5, for example, the
    // branch below the parent of the deepest code would stand at 5, which fits, but its leaf would
    // stand at 6.
    const Case cases[] = {
        {"the branch below the deepest code",
         [&] { return CodeCommand::createMoveCodeCommand(branch, deepest, -1); }},
        {"the branch one level too deep",
         [&] { return CodeCommand::createMoveCodeCommand(branch, deepest->getParent(), -1); }},
        {"a code merged with itself",
         [&] { return CodeCommand::createMergeCodesCommand(u"x", branch, branch); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        Command::execute(c.make());
        EXPECT_EQ(branch->getParent(), root);
        EXPECT_EQ(dumpProject(project, options), before);
        CommandRegistry::undo(project);
        EXPECT_EQ(dumpProject(project, options), before);
    }
    // The leaf alone fits at the deepest place.
    Command::execute(CodeCommand::createMoveCodeCommand(leaf, deepest->getParent(), -1));
    EXPECT_EQ(leaf->getParent(), deepest->getParent());
}

TEST_F(CodeCommandTest, ColourOfASubtreeIsUndoneCodeByCode) {
    auto a = code(root, u"a"), child = code(a, u"child"), grandchild = code(child, u"grand");
    // Three different colours, so that an undo which gave the whole subtree the colour of its top
    // code would be noticed.
    const CoreColour ca(1, 1, 1), cc(2, 2, 2), cg(3, 3, 3), red(255, 0, 0);
    a->setColour(ca);
    child->setColour(cc);
    grandchild->setColour(cg);
    Command::execute(CodeCommand::createChangeCodeColorCommand(a, red, true));
    EXPECT_EQ(a->getColour(), red);
    EXPECT_EQ(child->getColour(), red);
    EXPECT_EQ(grandchild->getColour(), red);
    CommandRegistry::undo(project);
    EXPECT_EQ(a->getColour(), ca);
    EXPECT_EQ(child->getColour(), cc);
    EXPECT_EQ(grandchild->getColour(), cg);

    // With false only the code itself is recoloured, so the child keeps its own colour.
    Command::execute(CodeCommand::createChangeCodeColorCommand(a, red, false));
    EXPECT_EQ(child->getColour(), cc);
    CommandRegistry::undo(project);

    // No colour: nothing changes and nothing is left to undo.
    Command::execute(CodeCommand::createChangeCodeColorCommand(a, CoreColour(), true));
    EXPECT_EQ(a->getColour(), ca);
    // Both earlier colour steps have been undone by now, so this call has no step of theirs to
    // reverse and the colour must stay.
    CommandRegistry::undo(project);
    EXPECT_EQ(a->getColour(), ca);
}

TEST_F(CodeCommandTest, RenameIsUndone) {
    auto a = code(root, u"a");
    Command::execute(CodeCommand::createRenameCodeCommand(a, u"b"));
    EXPECT_EQ(a->getName(), u"b");
    CommandRegistry::undo(project);
    EXPECT_EQ(a->getName(), u"a");
}

TEST_F(CodeCommandTest, DeleteWithSubCodesIsUndoneWithOrderCodingsAndMemos) {
    auto parent = code(root, u"parent");
    auto x = code(parent, u"x"), y = code(parent, u"y"), z = code(parent, u"z");
    code(y, u"deep");
    coding(parent, 0, 3);
    coding(x, 4, 2);
    coding(y, 10, 5);
    coding(z, 20, 1);
    memo(parent, u"parent memo");
    memo(y, u"y memo");
    memo(z, u"z memo");
    // Taken after all codings and memos are in place, so the comparison after undo covers them as
    // well as the tree.
    const std::string before = dumpProject(project, {.exactTimes = true});

    Command::execute(CodeCommand::createDeleteCodeCommand(parent));
    EXPECT_TRUE(root->getChildren().empty());
    EXPECT_TRUE(PassageRegistry::getCodings(text.get()).empty());
    // Five codes are gone: the parent, its three children and the one below y.
    EXPECT_EQ(CodeRegistry::getCodes(project).size(), 0u);

    CommandRegistry::undo(project);
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), before);
    EXPECT_EQ(names(parent), (std::vector<kastr>{u"x", u"y", u"z"}));
    // The same y object must be back in the middle, between its siblings.
    EXPECT_EQ(parent->getChild(1), y);

    // A second round shows that redo leaves the command able to restore everything again, not just
    // once.
    CommandRegistry::redo(project);
    EXPECT_TRUE(root->getChildren().empty());
    CommandRegistry::undo(project);
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), before);
}

TEST_F(CodeCommandTest, DeletionLeavesEveryGroupInTheSameStepAndUndoRestoresTheIndex) {
    // Called for its effect only; the return value is not used. It comes before the groups are
    // created and filled.
    GroupRegistryUpdater::getInstance();
    auto parent = code(root, u"parent"), child = code(parent, u"child"), other = code(root, u"o");
    auto g1 = GroupRegistry::create(u"G1", project, -1, false);
    auto g2 = GroupRegistry::create(u"G2", project, -1, false);
    // The element type is spelled out because the list mixes codes and a text, for which no common
    // type would be deduced. The members to be deleted stand at 1 and 3, so an undo that merely
    // appended them would give another order.
    for (const std::shared_ptr<Groupable>& m : std::vector<std::shared_ptr<Groupable>>{
             other, child, text, parent}) // the sub-code before its parent
        g1->add(m);
    g2->add(parent);
    g2->add(other);
    const std::string before = dumpProject(project, {.exactTimes = true});

    Command::execute(CodeCommand::createDeleteCodeCommand(parent));
    EXPECT_FALSE(g1->contains(parent.get()));
    EXPECT_FALSE(g1->contains(child.get()));
    EXPECT_FALSE(g2->contains(parent.get()));
    // The other code and the text remain.
    EXPECT_EQ(g1->getMember().size(), 2u);

    CommandRegistry::undo(project);
    // Leaving the groups belongs to the deletion's own step, so one undo uses up the whole
    // history.
    EXPECT_FALSE(CommandRegistry::canUndo(project));
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), before); // members in their former order
}

TEST_F(CodeCommandTest, MergeUnitesChildrenRecursivelyAtTheFirstCodesPlace) {
    code(root, u"before");
    auto a = code(root, u"A"), b = code(root, u"B");
    code(root, u"after");
    a->setColour(CoreColour(10, 20, 30));
    // The children cover each case of the merge: x exists only under A, z only under B, and y
    // under both, with a different sub-code on each side.
    auto x = code(a, u"x"), ya = code(a, u"y");
    auto yb = code(b, u"y"), z = code(b, u"z");
    code(ya, u"deepA");
    code(yb, u"deepB");
    coding(a, 0, 5);
    coding(b, 5, 5); // touches A's coding
    coding(ya, 12, 2);
    coding(yb, 20, 2);
    memo(a, u"memo A");
    memo(b, u"memo B");
    const std::string before = dumpProject(project, {.exactTimes = true});

    Command::execute(CodeCommand::createMergeCodesCommand(u"M", a, b));
    EXPECT_EQ(names(root), (std::vector<kastr>{u"before", u"M", u"after"}));
    const auto merged = root->getChild(1);
    // The merged code takes the colour of the first code given.
    EXPECT_EQ(merged->getColour(), CoreColour(10, 20, 30));
    EXPECT_EQ(names(merged), (std::vector<kastr>{u"x", u"y", u"z"}));
    // Children without a namesake are moved and stay the same objects. The two named y are
    // replaced by a new code that takes over the children of both.
    EXPECT_EQ(merged->getChild(0), x);
    EXPECT_EQ(merged->getChild(2), z);
    const auto y = merged->getChild(1);
    EXPECT_NE(y, ya);
    EXPECT_NE(y, yb);
    EXPECT_EQ(names(y), (std::vector<kastr>{u"deepA", u"deepB"}));
    // The codings of the two y codes, at 12 and 20, do not touch and stay separate. Those of A and
    // B, (0, 5) and (5, 5), meet at 5 and become one of length 10.
    EXPECT_EQ(PassageRegistry::getCodings(y.get()).size(), 2u);
    const auto mergedCodings = PassageRegistry::getCodings(merged.get());
    ASSERT_EQ(mergedCodings.size(), 1u);
    EXPECT_EQ(mergedCodings.front()->getRange(), Range(0, 10));
    EXPECT_TRUE(merged->hasMemos());
    EXPECT_FALSE(CodeRegistry::isRegistered(a.get()));
    EXPECT_FALSE(CodeRegistry::isRegistered(b.get()));

    CommandRegistry::undo(project);
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), before);
    EXPECT_EQ(root->getChild(1), a);
    EXPECT_EQ(root->getChild(2), b);

    CommandRegistry::redo(project);
    // Redo must bring back the merged code created the first time, since later steps could refer
    // to that object.
    EXPECT_EQ(root->getChild(1), merged);
    EXPECT_EQ(names(merged), (std::vector<kastr>{u"x", u"y", u"z"}));
    CommandRegistry::undo(project);
    EXPECT_EQ(dumpProject(project, {.exactTimes = true}), before);
}

} // namespace
