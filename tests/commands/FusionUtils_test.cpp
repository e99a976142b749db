/*
 * Builds codes with registered memos, runs one memo helper on them and reads the outcome back from
 * the owner's memo list and from DocumentRegistry. A live memo stands in both places, so several
 * tests check both; a registry index of -1 means the memo is not registered. Merging goes through
 * the undo stack, restoring works from a record of where a memo stood, and fusing hands its
 * records, content commands and mapping back to the caller.
 */
#include "CommandTestSupport.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/FusionUtils.h"
#include "commands/ProjectMapping.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "utils/Markers.h"

using namespace cmdtest;

namespace {

class FusionUtilsTest : public CommandFixture {
protected:
    // Enters the memo in the owner and in the registry without a command, so the setup leaves
    // nothing on the undo stack. The index -1 appends, and the tests rely on the memos keeping the
    // order of these calls.
    std::shared_ptr<Memo> addMemo(const std::shared_ptr<Memoable>& owner, const kastr& content,
                                  bool impuls = false) {
        std::shared_ptr<Memo> memo = impuls ? DocumentRegistry::createImpuls(owner, content, {0})
                                            : DocumentRegistry::createMemo(owner, content, {0});
        owner->insertMemo(memo, -1);
        DocumentRegistry::insert(memo, -1, project, false);
        return memo;
    }
    static bool impuls(const std::shared_ptr<Memo>& memo) {
        return memo->matchesExactType(DataItemType::AIImpuls);
    }
};

} // namespace

// Memos pair by kind and by position within their kind; what has no partner goes alone, the
// first list's memo always first.
TEST_F(FusionUtilsTest, MergeMemosPairsByKindInOrder) {
    auto left = std::make_shared<Code>(u"left", project);
    auto right = std::make_shared<Code>(u"right", project);
    auto owner = std::make_shared<Code>(u"owner", project);
    auto p1 = addMemo(left, u"p1");
    auto i1 = addMemo(left, u"i1", true);
    auto q1 = addMemo(right, u"q1");
    auto q2 = addMemo(right, u"q2");

    // Here p1 and q1 pair up as plain memos, i1 finds no impulse in the second list, and q2 finds
    // no plain memo left in the first. The results follow the first list, and the second list's
    // leftovers come after it.
    FusionUtils::mergeMemos(owner, {p1, i1}, {q1, q2});

    const std::vector<std::shared_ptr<Memo>> made = owner->getMemos(Memoable::memosAndImpulses());
    ASSERT_EQ(made.size(), 3u);
    EXPECT_EQ(made[0]->getContent(), kastr(u"p1") + PAR_SIGN + u"====" + PAR_SIGN + u"q1");
    EXPECT_FALSE(impuls(made[0]));
    EXPECT_EQ(made[1]->getContent(), u"i1");
    EXPECT_TRUE(impuls(made[1]));
    // A memo from the second list that stays alone keeps the leading PAR_SIGN but has no "===="
    // line, while i1 from the first list is taken over unchanged.
    EXPECT_EQ(made[2]->getContent(), kastr(PAR_SIGN) + u"q2");
    EXPECT_FALSE(impuls(made[2]));
    // The sources stay as they were.
    EXPECT_EQ(left->getMemos(Memoable::memosAndImpulses()),
              (std::vector<std::shared_ptr<Memo>>{p1, i1}));
    EXPECT_EQ(right->getMemos(Memoable::memosAndImpulses()),
              (std::vector<std::shared_ptr<Memo>>{q1, q2}));

    // One undo is made for each of the three created memos, after which the owner must be empty.
    for (int i = 0; i < 3; ++i)
        CommandRegistry::undo(project);
    EXPECT_FALSE(owner->hasMemos());
    // The shared pointers in made keep the memos alive, so the registry can still be asked about
    // them after the undo.
    for (const auto& memo : made)
        EXPECT_EQ(DocumentRegistry::getIndex(memo.get()), -1);
}

TEST_F(FusionUtilsTest, MergeOfTwoEmptyListsExecutesNothing) {
    auto owner = std::make_shared<Code>(u"owner", project);
    FusionUtils::mergeMemos(owner, {}, {});
    EXPECT_FALSE(owner->hasMemos());
    // No step may remain on the stack, or the next undo would appear to do nothing.
    EXPECT_FALSE(CommandRegistry::canUndo(project));
}

TEST_F(FusionUtilsTest, RestoreCreatedMemoPutsTheMemoBackInPlace) {
    auto owner = std::make_shared<Code>(u"owner", project);
    auto m0 = addMemo(owner, u"m0");
    auto m1 = addMemo(owner, u"m1");
    auto x = addMemo(owner, u"x");

    // Still registered: only moved back to its recorded place in the owner.
    FusionUtils::CreatedMemo record{x, DocumentRegistry::getIndex(x.get()), owner, 0};
    const int registered = DocumentRegistry::getIndex(x.get());
    // The record says position 0 while x stands at 2, so m0, m1, x becomes x, m0, m1. The registry
    // index must not move, because x never left the registry.
    FusionUtils::restoreCreatedMemo(record, project);
    EXPECT_EQ(owner->getMemos(Memoable::memosAndImpulses()),
              (std::vector<std::shared_ptr<Memo>>{x, m0, m1}));
    EXPECT_EQ(DocumentRegistry::getIndex(x.get()), registered);

    // Gone from the registry and from the owner: both come back.
    record.position = 1;
    // x was added after m0 and m1, so finding it at index 0 later shows that the index came from
    // the record.
    record.registryIndex = 0;
    owner->removeMemo(x);
    DocumentRegistry::remove(x);
    FusionUtils::restoreCreatedMemo(record, project);
    EXPECT_EQ(DocumentRegistry::getIndex(x.get()), 0);
    EXPECT_EQ(owner->getMemos(Memoable::memosAndImpulses()),
              (std::vector<std::shared_ptr<Memo>>{m0, x, m1}));

    // A record without memo does nothing.
    FusionUtils::restoreCreatedMemo(FusionUtils::CreatedMemo{}, project);
    EXPECT_EQ(owner->getMemos(Memoable::memosAndImpulses()).size(), 3u);
}

// Each target memo takes at most one source memo; a source without a free target of its kind
// gets a new memo of the owner.
TEST_F(FusionUtilsTest, FusionMemosReusesThenCreatesTargets) {
    auto source = std::make_shared<Code>(u"source", project);
    auto target = std::make_shared<Code>(u"target", project);
    auto s1 = addMemo(source, u"s1");
    auto s2 = addMemo(source, u"s2");
    auto t1 = addMemo(target, u"t1");
    auto mapping = std::make_shared<ProjectMapping>();

    std::vector<FusionUtils::CreatedMemo> created;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> commands;
    // s1 takes t1, the one plain memo the target has. s2 then finds no free target, so a new memo
    // is appended to the target at position 1.
    FusionUtils::fusionMemos(target, source->getMemos(Memoable::memosAndImpulses()),
                             target->getMemos(Memoable::memosAndImpulses()), mapping, u"label",
                             created, commands);

    // The list holds a record for the reused t1 as well as for the new memo, despite its name.
    ASSERT_EQ(created.size(), 2u);
    EXPECT_EQ(created[0].memo, t1);
    EXPECT_EQ(created[0].owner, target);
    EXPECT_EQ(created[0].position, 0);
    ASSERT_TRUE(created[1].memo);
    EXPECT_NE(created[1].memo, t1);
    EXPECT_EQ(created[1].position, 1);
    EXPECT_EQ(created[1].registryIndex, DocumentRegistry::getIndex(created[1].memo.get()));
    EXPECT_EQ(commands.size(), 2u);
    EXPECT_EQ(target->getMemos(Memoable::memosAndImpulses()).size(), 2u);
    // Each pair is recorded for the content copy.
    EXPECT_EQ(mapping->getMapping(std::static_pointer_cast<Document>(s1)), t1);
    EXPECT_EQ(mapping->getMapping(std::static_pointer_cast<Document>(s2)), created[1].memo);
}
