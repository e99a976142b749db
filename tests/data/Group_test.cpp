/*
 * Checks the ordering and ownership rules of Group and the listing rules of GroupRegistry. Two
 * tables build a group of single-letter codes, move or insert one and read the order back as a
 * string. The codes are kept alive by a vector in the test, because a group holds its members
 * weakly. The registry test runs one long sequence in which each expectation depends on the calls
 * before it, and compares the recorded notices at the end.
 */
#include "data/Group.h"

#include "ModelFixture.h"
#include "data/Code.h"
#include "data/GroupRegistry.h"
#include "data/GroupRegistryObserver.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

class GroupTest : public ProjectTest {};

TEST_F(GroupTest, MoveMemberTable) {
    // One move and its outcome. A null log means that the call must log nothing; otherwise exactly
    // that one line is expected, and the order stays ABCD.
    struct Case {
        const char* name;
        int member;   // index into {A, B, C, D, X}; X is not in the group
        int other;    // -1: none
        int position; // 1 BEFORE, 2 AFTER, other: invalid
        const char* expected;
        const char* log;
    };
    // Moving A before C gives BACD and moving it after C gives BCAD. Without a neighbour, "before"
    // goes to the end and "after" to the front, while a neighbour that is not in the group leads
    // to the end in both cases.
    const Case cases[] = {
        {"before a later one", 0, 2, 1, "BACD", nullptr},
        {"before an earlier one", 3, 1, 1, "ADBC", nullptr},
        {"before nothing goes to the end", 1, -1, 1, "ACDB", nullptr},
        {"before an absent one goes to the end", 0, 4, 1, "BCDA", nullptr},
        {"after a later one", 0, 2, 2, "BCAD", nullptr},
        {"after nothing goes to the front", 2, -1, 2, "CABD", nullptr},
        {"after an absent one goes to the end", 1, 4, 2, "ACDB", nullptr},
        {"after the last", 0, 3, 2, "BCDA", nullptr},
        {"absent member before", 4, 0, 1, "ABCD", "Group::moveBefore: GroupMember not in group"},
        {"absent member after", 4, 0, 2, "ABCD",
         "Group::moveMemberAfter: GroupMember not in group"},
        {"invalid position", 0, 2, 7, "ABCD", "Group::moveMember: Invalid RelativePosition"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Owns the codes for the whole case; without it the group's weak pointers would expire and
        // lock() below would return null.
        std::vector<std::shared_ptr<Code>> codes;
        for (const char16_t* n : {u"A", u"B", u"C", u"D", u"X"})
            codes.push_back(std::make_shared<Code>(n, project));
        Group group(u"G", project);
        for (int i = 0; i < 4; ++i)
            ASSERT_TRUE(group.add(codes[i]));
        // Created after the members are added, so that only lines logged by moveMember are
        // captured.
        LogCapture capture;
        group.moveMember(codes[c.member].get(), c.other < 0 ? nullptr : codes[c.other].get(),
                         static_cast<RelativePosition>(c.position));
        std::string order;
        for (const auto& w : group.getMember())
            order += static_cast<char>(std::dynamic_pointer_cast<Code>(w.lock())->getName()[0]);
        EXPECT_EQ(order, c.expected);
        if (c.log) {
            ASSERT_EQ(capture.lines.size(), 1u);
            EXPECT_EQ(capture.lines[0], c.log);
        } else {
            EXPECT_TRUE(capture.lines.empty());
        }
    }
}

TEST_F(GroupTest, MembersAreWeakAndUnique) {
    auto a = std::make_shared<Code>(u"A", project);
    auto b = std::make_shared<Code>(u"B", project);
    Group group(u"G", project);
    EXPECT_TRUE(group.add(a));
    EXPECT_FALSE(group.add(a));
    EXPECT_TRUE(group.add(b));
    // The members are a and b in this order, so b follows a, and the last member has an expired
    // pointer as its successor.
    EXPECT_EQ(group.getSuccessor(a.get()).lock(), b);
    EXPECT_TRUE(group.getSuccessor(b.get()).expired());
    EXPECT_TRUE(group.remove(a.get()));
    EXPECT_FALSE(group.remove(a.get()));
    // Destroying the code does not remove its entry: the group still has size 1 with an expired
    // pointer, so code that walks the members must check what lock() returns.
    b.reset();
    ASSERT_EQ(group.getMember().size(), 1u);
    EXPECT_TRUE(group.getMember()[0].expired());
}

namespace {
struct GroupEvents : GroupRegistryObserver {
    std::vector<std::string> log;
    void afterCreateGroup(Group*) override { log.push_back("create"); }
    // Looks the group up during the notice, so the log shows whether it is still listed when the
    // deletion is announced.
    void beforeDeleteGroup(Group* g) override {
        log.push_back(GroupRegistry::getGroup(g) ? "before listed" : "before gone");
    }
    void afterDeleteGroup(const void*) override { log.push_back("after"); }
    void afterMoveGroup(Group*) override { log.push_back("move"); }
};
} // namespace

TEST_F(GroupTest, RegistryRules) {
    GroupEvents events;
    const ObserverRegistration eventsRegistration =
        GroupRegistry::enregisterObserver(&events, true);
    auto g1 = GroupRegistry::create(kastr(u"G"), project);
    // The std::string overload reads UTF-8: the bytes C3 A4 become the single character U+00E4.
    auto g2 = GroupRegistry::create(std::string("G \xC3\xA4"), project);
    auto g0 = GroupRegistry::create(kastr(u"G"), project, 0);
    EXPECT_EQ(g2->getName(), u"G \u00e4");
    EXPECT_EQ(GroupRegistry::getAllGroups(project),
              (std::vector<std::shared_ptr<Group>>{g0, g1, g2}));
    // The most recent group is the one created last, not the last in the list: g0 was created
    // third but stands at index 0.
    EXPECT_EQ(GroupRegistry::getRecent(project), g0);
    GroupRegistry::insert(g1); // listed: nothing, no notice
    EXPECT_EQ(GroupRegistry::getAllGroups(project).size(), 3u);
    EXPECT_EQ(GroupRegistry::getGroupIndex(g2), 2);
    // Null gives 0, which is also the index of the first group, so this result alone does not show
    // that a group is listed.
    EXPECT_EQ(GroupRegistry::getGroupIndex(nullptr), 0);
    EXPECT_EQ(GroupRegistry::getSuccessor(g1), g2);
    EXPECT_EQ(GroupRegistry::getSuccessor(g2), nullptr);
    EXPECT_EQ(GroupRegistry::testTitle(u"G", project), u"G_1");

    GroupRegistry::moveBefore(g2, g0);
    EXPECT_EQ(GroupRegistry::getAllGroups(project),
              (std::vector<std::shared_ptr<Group>>{g2, g0, g1}));
    GroupRegistry::remove(g0);
    GroupRegistry::remove(g0);                      // unlisted: nothing
    EXPECT_EQ(GroupRegistry::getGroupIndex(g0), 2); // absent: the list length
    {
        LogCapture capture;
        // The group was just removed, so the call logs a line and sends no move notice.
        GroupRegistry::moveBefore(g0, g1);
        ASSERT_EQ(capture.lines.size(), 1u);
        EXPECT_EQ(capture.lines[0], "GroupRegistry::moveBefore: Group not in registry");
    }
    const int id = g0->getId();
    // A removed group can be listed again. It keeps its id, takes the given index between g2 and
    // g1, and observers get the create notice.
    GroupRegistry::insert(g0, 1);
    EXPECT_EQ(GroupRegistry::getAllGroups(project)[1], g0);
    EXPECT_EQ(g0->getId(), id);
    GroupRegistry::deregisterObserver(&events);
    // The second removal of g0, the insertion of the listed g1 and the rejected move have left no
    // entry.
    EXPECT_EQ(events.log, (std::vector<std::string>{"create", "create", "create", "move",
                                                    "before listed", "after", "create"}));
}

TEST_F(GroupTest, InsertAtIndexTable) {
    struct Case {
        const char* name;
        int index;
        const char* expected;
    };
    // An index of -1, of exactly the length or beyond it appends; 0 to 2 put X in front of the
    // member now at that index.
    const Case cases[] = {
        {"front", 0, "XABC"},        {"middle", 2, "ABXC"},        {"end by -1", -1, "ABCX"},
        {"past the end", 9, "ABCX"}, {"at the length", 3, "ABCX"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<std::shared_ptr<Code>> codes;
        Group group(u"G", project);
        for (const char16_t* name : {u"A", u"B", u"C", u"X"})
            codes.push_back(std::make_shared<Code>(name, project));
        // Only A, B and C become members here; X is held back for the insertion under test.
        for (int i = 0; i < 3; ++i)
            group.add(codes[static_cast<size_t>(i)]);
        EXPECT_TRUE(group.insert(codes[3], c.index));
        EXPECT_FALSE(group.insert(codes[3], 0)); // already a member: unchanged
        std::string order;
        for (const auto& w : group.getMember())
            order += Converter::kastr2str(std::dynamic_pointer_cast<Code>(w.lock())->getName());
        EXPECT_EQ(order, c.expected);
        // Each name is one letter, so the place of X in the string equals its index in the group.
        EXPECT_EQ(group.indexOf(codes[3].get()), static_cast<int>(order.find('X')));
    }
}
