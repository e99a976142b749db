/*
 * Checks how passages are ranked and how items are listed for display. An order built from a list
 * of documents turns a passage into a key of item index, section and start, and the same object
 * then serves as the comparator of a sort. A second test compares the whole item sequence that
 * createDisplayOrder yields for a selection, a project and some codes. Both tests first build
 * their items in the fixture's project and then ask for the order.
 */
#include "data/PassageOrder.h"

#include "ModelFixture.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"

#include <gtest/gtest.h>

#include <algorithm>

class PassageOrderTest : public ProjectTest {
protected:
    std::shared_ptr<Text> newText(const kastr& title) {
        auto text = DocumentRegistry::createText(title, u"some content here", {0}, project);
        DocumentRegistry::insert(text, -1, project, false);
        return text;
    }
    // The length of 1 is arbitrary: the keys checked here hold the start but no length.
    static std::shared_ptr<Passage> at(const std::shared_ptr<Document>& doc, int start) {
        return std::make_shared<DocRange>(doc, Range(start, 1));
    }
};

TEST_F(PassageOrderTest, KeysFollowItemSectionAndPosition) {
    auto t1 = newText(u"T1");
    auto t2 = newText(u"T2");
    auto memo0 = DocumentRegistry::createMemo(t1, u"first memo", {0});
    auto memo1 = DocumentRegistry::createMemo(t1, u"second memo", {0});
    t1->insertMemo(memo0, -1);
    t1->insertMemo(memo1, -1);
    auto comment = PassageRegistry::create(t1, Range(0, 4));
    auto commentMemo = DocumentRegistry::createMemo(comment, u"on the comment", {0});
    comment->insertMemo(commentMemo, -1);
    // Built directly and left out of the order's list below, so its index is -1 and its passages
    // sort ahead of those of listed documents.
    auto stray = std::make_shared<Document>(project);

    // t2 is listed twice: the first index counts.
    PassageOrder order({t2, t1, t2});
    EXPECT_EQ(order.getIndex(t2), 0);
    EXPECT_EQ(order.getIndex(t1), 1);
    EXPECT_EQ(order.getIndex(stray.get()), -1);

    struct Case {
        const char* name;
        std::shared_ptr<Passage> passage;
        PassageIndex key;
    };
    // A key is {item index, section, start}. The text's own passages have section 1, its memos
    // count down from 0 (first 0, second -1), and a memo of one of its comments has 2. So offset 3
    // in memo1 gives {1, -1, 3}: t1 is item 1, and the second memo is section -1.
    const Case cases[] = {
        {"in a text", at(t1, 5), {1, 1, 5}},
        {"in the first memo of a text", at(memo0, 2), {1, 0, 2}},
        {"in the second memo of a text", at(memo1, 3), {1, -1, 3}},
        {"in a memo of a comment on a text", at(commentMemo, 1), {1, 2, 1}},
        {"in a document outside the order", at(stray, 7), {-1, 0, 7}},
        {"in the other text", at(t2, 0), {0, 1, 0}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(order.getPassageIndex(c.passage), c.key) << c.name;

    // Sorted: the stray document first, then t2, then t1's memos (last memo first), its own
    // passages by start (equal starts keep their order), then its comment memos.
    auto p1 = at(t1, 5);
    auto p2 = at(t1, 5);
    auto p3 = at(t1, 1);
    std::vector<std::shared_ptr<Passage>> list{p1,        at(commentMemo, 0), p2, at(memo0, 0),
                                               at(t2, 3), at(memo1, 9),       p3, at(stray, 0)};
    // p1 and p2 share the key {1, 1, 5}, so a stable sort is needed for the identity checks on
    // list[5] and list[6] to hold.
    std::stable_sort(list.begin(), list.end(), order);
    std::vector<PassageIndex> keys;
    for (const auto& p : list)
        keys.push_back(order.getPassageIndex(p));
    const std::vector<PassageIndex> expected{{-1, 0, 0}, {0, 1, 3}, {1, -1, 9}, {1, 0, 0},
                                             {1, 1, 1},  {1, 1, 5}, {1, 1, 5},  {1, 2, 0}};
    EXPECT_EQ(keys, expected);
    EXPECT_EQ(list[5], p1);
    EXPECT_EQ(list[6], p2);

    // The start comes from the sub-range, 9, and not from the enclosing passage, which starts at
    // 5.
    SubPassageOrder sub({t1});
    EXPECT_EQ(sub.getPassageIndex(SubPassageOrder::SubPassage(Range(9, 2), at(t1, 5))),
              (PassageIndex{0, 1, 9}));
}

TEST_F(PassageOrderTest, DisplayOrderOfSelectionProjectAndCodes) {
    auto t1 = newText(u"T1");
    auto t2 = newText(u"T2");
    auto t3 = newText(u"T3");
    auto group = GroupRegistry::create(kastr(u"G"), project, -1, false);
    group->add(t3);
    auto dialog = AIDialogRegistry::create(u"D", *t1, Range(0, 4), project, -1, false);
    auto code = CodeRegistry::create(project->getRootCode(), u"C", -1, false);
    auto child = CodeRegistry::create(code, u"C1", -1, false);

    // t3 is selected both directly and through its group, yet is expected once, ahead of the
    // group. The parent code is not passed but is expected right after its child, and the two memo
    // codes come out in the reverse of the order given.
    const auto order = PassageOrder::createDisplayOrder(
        {group, t3}, {child, project->getMemoCode(), project->getAIMemoCode()}, project);
    std::vector<DataItem*> expected{t3.get(),
                                    group.get(),
                                    t1.get(),
                                    t2.get(),
                                    dialog->getOriginal().get(),
                                    dialog->getDialogText().get(),
                                    dialog.get(),
                                    child.get(),
                                    code.get(),
                                    project->getAIMemoCode().get(),
                                    project->getMemoCode().get()};
    std::vector<DataItem*> got;
    for (const auto& item : order)
        got.push_back(item.get());
    EXPECT_EQ(got, expected);
}
