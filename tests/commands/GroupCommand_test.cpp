/*
 * Runs the commands that create, delete, rename, move and merge groups or change their members,
 * and checks that undo and redo lead back to the same state. Many tests dump all groups of the
 * project as text before a command and compare the dump after the undo. The fixture supplies four
 * codes that the tests name by index, and an observer that logs notices. The last two tests remove
 * documents instead of groups: GroupRegistryUpdater, started in the fixture's setup, has to take
 * the removed text out of the groups of the active project.
 */
#include "CommandTestSupport.h"

#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/GroupRegistryUpdater.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/GroupRegistryObserver.h"
#include "data/Memo.h"
#include "data/Text.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <string>

using namespace cmdtest;

namespace {

std::string groupCommandUtf8(const kastr& s) {
    return Converter::kastr2str(s);
}

/// Every group of the project in list order with its members and its memos' contents, so that
/// a comparison shows any difference in order, membership or memos.
std::string dumpGroups(const std::shared_ptr<Project>& project) {
    // A group G1 with id 3, members with ids 7 and 9 and one plain memo x gives "G1#3(7 9 )[M:x|]
    // ". As ids are included, a rebuilt group with the same name but another id would not compare
    // equal.
    std::string out;
    for (const std::shared_ptr<Group>& group : GroupRegistry::getAllGroups(project)) {
        out += groupCommandUtf8(group->getName()) + "#" + std::to_string(group->getId()) + "(";
        for (const auto& weak : group->getMember()) {
            auto member = weak.lock();
            auto* item = dynamic_cast<DataItem*>(member.get());
            // A member that has expired or is no DataItem still shows as "?", so its place in the
            // order is not lost from the dump.
            out += item ? std::to_string(item->getId()) + " " : "? ";
        }
        out += ")[";
        for (const std::shared_ptr<Memo>& memo : group->getMemos(Memoable::memosAndImpulses()))
            out += (memo->matchesExactType(DataItemType::AIImpuls) ? "I:" : "M:") +
                   groupCommandUtf8(memo->getContent()) + "|";
        out += "] ";
    }
    return out;
}

// Logs the notices in order of arrival as short words, so a test can compare the whole sequence at
// once. A property other than NAME is logged as "members".
struct GroupNotices : GroupRegistryObserver {
    std::vector<std::string> log;
    void afterUpdateGroup(const std::weak_ptr<Group>&, Group::Property p) override {
        log.push_back(p == Group::NAME ? "name" : "members");
    }
    void afterAddMember(const std::weak_ptr<Group>&, const std::weak_ptr<Groupable>&) override {
        log.push_back("add");
    }
    void afterRemoveMember(const std::weak_ptr<Group>&, const std::weak_ptr<Groupable>&) override {
        log.push_back("remove");
    }
};

class GroupCommandTest : public CommandFixture {
protected:
    // The base setup has to come first, because the codes are created for its project. The
    // getInstance call is made for its effect: it brings the updater into being, so that it is
    // there to hear of removed documents.
    void SetUp() override {
        CommandFixture::SetUp();
        GroupRegistryUpdater::getInstance();
        for (const char16_t* name : {u"a", u"b", u"c", u"d"})
            codes.push_back(std::make_shared<Code>(name, project));
    }
    void TearDown() override {
        // The registry was given a raw pointer to a member of this fixture, so it must let go of
        // it before the fixture is destroyed. The call is also made after tests that never
        // registered the observer.
        GroupRegistry::deregisterObserver(&notices);
        CommandFixture::TearDown();
    }

    // Appends a group directly to the registry, without a command, so the undo stack holds just
    // what the test itself executes. The members take the order of the indexes: {2, 0} puts
    // codes[2] first.
    std::shared_ptr<Group> group(const kastr& name, std::initializer_list<int> members) {
        auto g = GroupRegistry::create(name, project, -1, false);
        for (int i : members)
            g->add(codes[static_cast<size_t>(i)]);
        return g;
    }
    std::shared_ptr<Memo> addMemo(const std::shared_ptr<Memoable>& owner, const kastr& content,
                                  bool impuls = false) {
        std::shared_ptr<Memo> memo = impuls ? DocumentRegistry::createImpuls(owner, content, {0})
                                            : DocumentRegistry::createMemo(owner, content, {0});
        owner->insertMemo(memo, -1);
        DocumentRegistry::insert(memo, -1, project, false);
        return memo;
    }
    // A member that has expired or is not a code becomes a null entry, so a comparison with
    // codesAt fails there instead of silently skipping it.
    std::vector<std::shared_ptr<Code>> membersOf(const std::shared_ptr<Group>& g) const {
        std::vector<std::shared_ptr<Code>> out;
        for (const auto& weak : g->getMember())
            out.push_back(std::dynamic_pointer_cast<Code>(weak.lock()));
        return out;
    }
    std::vector<std::shared_ptr<Code>> codesAt(std::initializer_list<int> indexes) const {
        std::vector<std::shared_ptr<Code>> out;
        for (int i : indexes)
            out.push_back(codes[static_cast<size_t>(i)]);
        return out;
    }
    std::vector<std::shared_ptr<Code>> codes;
    GroupNotices notices;
};

} // namespace

TEST_F(GroupCommandTest, NewGroupIsUndoneAndRedoneAsTheSameObject) {
    auto g0 = group(u"G0", {});
    auto g2 = group(u"G2", {});
    // Index 1 places the new group between G0 and G2, so a command that merely appended would fail
    // the comparison below.
    auto* create = Command::execute(GroupCommand::createNewGroupCommand(u"G1", project, 1));
    const std::shared_ptr<Group> made = create->getGroup();
    ASSERT_TRUE(made);
    EXPECT_EQ(GroupRegistry::getAllGroups(project),
              (std::vector<std::shared_ptr<Group>>{g0, made, g2}));
    // The run has switched the command to RESTORE. This goes with the redo below, which must bring
    // back the very object held in made and not a second group of the same name.
    EXPECT_EQ(create->getMode(), EditMode::RESTORE);

    CommandRegistry::undo(project);
    EXPECT_EQ(GroupRegistry::getAllGroups(project), (std::vector<std::shared_ptr<Group>>{g0, g2}));
    CommandRegistry::redo(project);
    EXPECT_EQ(GroupRegistry::getAllGroups(project),
              (std::vector<std::shared_ptr<Group>>{g0, made, g2}));
}

// Undoing a removal gives the member back its former place, wherever it stood.
TEST_F(GroupCommandTest, UndoOfMemberRemovalRestoresItsIndex) {
    // First, middle and last place are all tried, because an undo that simply appended the member
    // would pass for the last one alone.
    for (int removed = 0; removed < 3; ++removed) {
        SCOPED_TRACE(removed);
        auto g = group(u"G" + Converter::int2kastr(removed), {0, 1, 2});
        const std::string before = dumpGroups(project);
        Command::execute(
            GroupCommand::createRemoveFromGroupCommand(g, codes[static_cast<size_t>(removed)]));
        EXPECT_FALSE(g->contains(codes[static_cast<size_t>(removed)].get()));
        EXPECT_EQ(g->getMember().size(), 2u);
        CommandRegistry::undo(project);
        EXPECT_EQ(membersOf(g), codesAt({0, 1, 2}));
        EXPECT_EQ(dumpGroups(project), before);
        // The round ends in the redone state, so this group stays in the project with two members
        // and is part of the next round's dump.
        CommandRegistry::redo(project);
        EXPECT_EQ(g->getMember().size(), 2u);
    }
}

TEST_F(GroupCommandTest, MemberChangesSendNoticesOnlyWhenSomethingChanged) {
    auto g = group(u"G", {0});
    // Registered after the group was built, so adding codes[0] in the setup is not logged. The
    // registration object is kept in a variable for the rest of the test.
    const ObserverRegistration noticesRegistration =
        GroupRegistry::enregisterObserver(&notices, true);
    Command::execute(GroupCommand::createInsertToGroupCommand(g, codes[1]));
    Command::execute(GroupCommand::createInsertToGroupCommand(g, codes[1])); // already there
    Command::execute(GroupCommand::createRemoveFromGroupCommand(g, codes[0]));
    Command::execute(GroupCommand::createRemoveFromGroupCommand(g, codes[3])); // never there
    // Four commands run but two of them change something. Each of those sends the property notice
    // first and the notice about the member second.
    EXPECT_EQ(notices.log, (std::vector<std::string>{"members", "add", "members", "remove"}));
    EXPECT_EQ(membersOf(g), codesAt({1}));
}

TEST_F(GroupCommandTest, MemberMovesAreUndoneToTheFormerOrder) {
    // member is moved next to other, on the side given by position; after holds the code indexes
    // expected then, starting from 0, 1, 2.
    struct Case {
        const char* name;
        int member, other;
        RelativePosition position;
        std::initializer_list<int> after;
    };
    // Taking the member out shifts those behind it. In "first before last", removing 0 leaves 1, 2
    // with code 2 now at index 1, so 0 must go in at 1 to give 1, 0, 2; using the old index 2
    // would give 1, 2, 0.
    const Case cases[] = {
        {"first after third", 0, 2, RelativePosition::AFTER, {1, 2, 0}},
        {"last before first", 2, 0, RelativePosition::BEFORE, {2, 0, 1}},
        {"middle after last", 1, 2, RelativePosition::AFTER, {0, 2, 1}},
        {"first before last", 0, 2, RelativePosition::BEFORE, {1, 0, 2}},
    };
    auto g = group(u"G", {0, 1, 2});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Command::execute(
            GroupCommand::createMoveMemberCommand(g, codes[static_cast<size_t>(c.member)],
                                                  codes[static_cast<size_t>(c.other)], c.position));
        EXPECT_EQ(membersOf(g), codesAt(c.after));
        CommandRegistry::undo(project);
        EXPECT_EQ(membersOf(g), codesAt({0, 1, 2}));
        CommandRegistry::redo(project);
        EXPECT_EQ(membersOf(g), codesAt(c.after));
        // The group is shared by all cases, so it has to be back at 0, 1, 2 before the next one
        // starts.
        CommandRegistry::undo(project);
    }
}

TEST_F(GroupCommandTest, MovingTheOnlyMemberHasNothingToUndo) {
    auto g = group(u"G", {0});
    // The member is its own reference point here, so there is no other place it could go.
    auto ownedMove = GroupCommand::createMoveMemberCommand(g, codes[0], codes[0]);
    auto* move = ownedMove.get();
    // The inverse is asked for before the command is handed over to execute, which takes ownership
    // of it.
    std::unique_ptr<Command> inverse = move->getUndoCommand();
    // The inverse is an EmptyCommand and not null, so the undo below has something to run and
    // leaves the group as it was.
    EXPECT_NE(dynamic_cast<EmptyCommand*>(inverse.get()), nullptr);
    Command::execute(std::move(ownedMove));
    CommandRegistry::undo(project);
    EXPECT_EQ(membersOf(g), codesAt({0}));
}

TEST_F(GroupCommandTest, GroupMoveAndRenameAreUndone) {
    auto g0 = group(u"G0", {});
    auto g1 = group(u"G1", {});
    auto g2 = group(u"G2", {});
    const std::string before = dumpGroups(project);
    // The second group names the one to stand in front of: G0, G1, G2 becomes G2, G0, G1.
    Command::execute(GroupCommand::createMoveGroupCommand(g2, g0));
    EXPECT_EQ(GroupRegistry::getAllGroups(project),
              (std::vector<std::shared_ptr<Group>>{g2, g0, g1}));
    CommandRegistry::undo(project);
    EXPECT_EQ(dumpGroups(project), before);

    Command::execute(GroupCommand::createMoveGroupCommand(g0, nullptr)); // to the end
    EXPECT_EQ(GroupRegistry::getAllGroups(project).back(), g0);
    CommandRegistry::undo(project);
    EXPECT_EQ(dumpGroups(project), before);

    // Registered after the two moves, so that the log can hold nothing but what the renaming
    // sends.
    const ObserverRegistration noticesRegistration2 =
        GroupRegistry::enregisterObserver(&notices, true);
    Command::execute(GroupCommand::createRenameGroupCommand(g1, u"Renamed"));
    EXPECT_EQ(g1->getName(), u"Renamed");
    // The log is compared before the undo, because that changes the name once more.
    EXPECT_EQ(notices.log, std::vector<std::string>{"name"});
    CommandRegistry::undo(project);
    EXPECT_EQ(dumpGroups(project), before);
}

TEST_F(GroupCommandTest, DeletedGroupComesBackWithMembersAndMemos) {
    auto g0 = group(u"G0", {});
    // The members are deliberately out of code order and the group stands between two others, so a
    // restore that sorted the members or appended the group would change the dump.
    auto g1 = group(u"G1", {2, 0});
    addMemo(g1, u"first memo");
    addMemo(g1, u"an impulse", true);
    auto g2 = group(u"G2", {});
    const std::string before = dumpGroups(project);

    Command::execute(GroupCommand::createDeleteGroupCommand(g1));
    EXPECT_EQ(GroupRegistry::getAllGroups(project), (std::vector<std::shared_ptr<Group>>{g0, g2}));
    // The test still holds the deleted group, which shows that its memos were detached from it and
    // not merely hidden along with it.
    EXPECT_FALSE(g1->hasMemos());
    const std::string after = dumpGroups(project);

    CommandRegistry::undo(project);
    EXPECT_EQ(dumpGroups(project), before);
    // The dump reads the memos through their group, so it would not notice a memo that came back
    // without its registry entry.
    for (const std::shared_ptr<Memo>& memo : g1->getMemos(Memoable::memosAndImpulses()))
        EXPECT_GE(DocumentRegistry::getIndex(memo.get()), 0);
    CommandRegistry::redo(project);
    EXPECT_EQ(dumpGroups(project), after);
}

TEST_F(GroupCommandTest, MergeJoinsMembersAndMemosAtTheFirstGroupsPlace) {
    auto g0 = group(u"G0", {});
    // Code 1 belongs to both groups. The merged group must list it once, so 0, 1 and 1, 2 give 0,
    // 1, 2.
    auto g1 = group(u"G1", {0, 1});
    addMemo(g1, u"memo one");
    auto g2 = group(u"G2", {1, 2});
    addMemo(g2, u"memo two");
    addMemo(g2, u"impulse two", true);
    const std::string before = dumpGroups(project);

    auto* merge = Command::execute(GroupCommand::createMergeGroupsCommand(u"M", g1, g2));
    const std::shared_ptr<Group> merged = merge->getMergedGroup();
    ASSERT_TRUE(merged);
    // Both source groups leave the list, and the merged one stands at index 1, where g1 was.
    EXPECT_EQ(GroupRegistry::getAllGroups(project),
              (std::vector<std::shared_ptr<Group>>{g0, merged}));
    EXPECT_EQ(merged->getName(), u"M");
    EXPECT_EQ(membersOf(merged), codesAt({0, 1, 2}));
    // The plain memos pair up (the first group's first); the impulse has no partner.
    const std::vector<std::shared_ptr<Memo>> memos = merged->getMemos(Memoable::memosAndImpulses());
    ASSERT_EQ(memos.size(), 2u);
    EXPECT_EQ(memos[0]->getContent(),
              kastr(u"memo one") + PAR_SIGN + u"====" + PAR_SIGN + u"memo two");
    EXPECT_FALSE(memos[0]->matchesExactType(DataItemType::AIImpuls));
    // The impulse comes from the second group and stays alone, hence the leading PAR_SIGN without
    // a "====" line.
    EXPECT_EQ(memos[1]->getContent(), kastr(PAR_SIGN) + u"impulse two");
    EXPECT_TRUE(memos[1]->matchesExactType(DataItemType::AIImpuls));
    const std::string after = dumpGroups(project);

    CommandRegistry::undo(project);
    EXPECT_EQ(dumpGroups(project), before);
    // The undone group is emptied and its memos are unregistered. Anything left in it could turn
    // up twice when the redo fills it again.
    EXPECT_TRUE(merged->getMember().empty());
    EXPECT_EQ(DocumentRegistry::getIndex(memos[0].get()), -1);

    CommandRegistry::redo(project);
    EXPECT_EQ(GroupRegistry::getAllGroups(project),
              (std::vector<std::shared_ptr<Group>>{g0, merged}));
    EXPECT_EQ(membersOf(merged), codesAt({0, 1, 2}));
    ASSERT_EQ(merged->getMemos(Memoable::memosAndImpulses()).size(), 2u);
    // The contents are compared and not the pointers, so the test leaves open whether a redo
    // reuses the memo objects or makes new ones.
    EXPECT_EQ(merged->getMemos(Memoable::memosAndImpulses())[0]->getContent(),
              memos[0]->getContent());
    CommandRegistry::undo(project);
    EXPECT_EQ(dumpGroups(project), before);
}

// Deleting a text takes it out of every group within the deletion's own undo step.
TEST_F(GroupCommandTest, DeletingATextRemovesItFromEveryGroupInOneUndoStep) {
    auto text = DocumentRegistry::createText(u"T", project);
    DocumentRegistry::insert(text, -1, project, false);
    auto other = DocumentRegistry::createText(u"U", project);
    DocumentRegistry::insert(other, -1, project, false);
    // The text ends up in the middle of both G1 and G2, with a different neighbour on each side,
    // so an undo that appended it would be noticed. G3 never holds it and must stay untouched.
    auto g1 = group(u"G1", {0});
    g1->add(text);
    g1->add(other);
    auto g2 = group(u"G2", {});
    g2->add(other);
    g2->add(text);
    g2->add(codes[1]);
    auto g3 = group(u"G3", {2});
    const std::string before = dumpGroups(project);
    // The stack's size before the deletion is the measure for "one step": if the group removals
    // left entries of their own, a single undo would not bring the size back to this number.
    const size_t undoEntries = stack()->getUndoList().size();

    Command::execute(DocumentCommand::createDeleteDocumentCommand(text));
    EXPECT_FALSE(g1->contains(text.get()));
    EXPECT_FALSE(g2->contains(text.get()));
    EXPECT_EQ(g2->getMember().size(), 2u);
    EXPECT_EQ(g3->getMember().size(), 1u);

    CommandRegistry::undo(project);
    EXPECT_EQ(stack()->getUndoList().size(), undoEntries);
    EXPECT_GE(DocumentRegistry::getIndex(text.get()), 0);
    EXPECT_EQ(dumpGroups(project), before);
    ASSERT_EQ(g2->getMember().size(), 3u);
    // The same object has to be back at its former index 1, between other and codes[1]. G1 is
    // covered by the dump.
    EXPECT_EQ(g2->getMember()[1].lock(), text);

    CommandRegistry::redo(project);
    EXPECT_FALSE(g1->contains(text.get()));
    EXPECT_FALSE(g2->contains(text.get()));
}

// Only the active project's deletions reach the updater; a text of another project's group
// stays in its group (the updater's subscription filters by project state).
TEST_F(GroupCommandTest, UpdaterLeavesGroupsOfInactiveProjectsAlone) {
    // The second project is created but not made active here, which is the state this test depends
    // on.
    auto inactive = ProjectRegistry::create();
    auto text = DocumentRegistry::createText(u"T", inactive);
    DocumentRegistry::insert(text, -1, inactive, false);
    auto g = GroupRegistry::create(u"G", inactive, -1, false);
    g->add(text);
    // Removed directly from the registry, without a command, since the updater reacts to the
    // registry's own signal.
    DocumentRegistry::remove(text);
    EXPECT_TRUE(g->contains(text.get()));
    // The project registry outlives a single test, so the extra project is taken out again.
    ProjectRegistry::remove(inactive);
}
