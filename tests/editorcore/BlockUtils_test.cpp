/*
 * Checks the BlockUtils helpers that group chained blocks by leader, turn block lists into
 * document passages, and derive quotable ranges and reference strings from them. The fixture sets
 * up an active project for each test, builds texts in it and links new blocks into a single chain,
 * whatever document they belong to. Expected ranges are written as start and length, so they
 * depend on the exact character offsets in the sample strings, where U+2029 takes one position as
 * the paragraph separator.
 */
#include "editorcore/BlockUtils.h"

#include "data/DocRange.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/Block.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

class BlockUtilsTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
    void TearDown() override {
        // The fixture owns the blocks through raw pointers, so a test must not delete one itself.
        for (Block* b : owned)
            delete b;
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Text> makeText(const kastr& content, const kastr& name = u"T") {
        auto text = std::make_shared<Text>(name, project);
        // The paragraph starts are computed from the same string, so they match the content that
        // paragraph numbers in references are checked against.
        text->setContent(content, Document::computeParaStarts(content));
        return text;
    }
    /// A block chained behind the previous one made (no merging: the helpers only read the
    /// chain).
    Block* chain(const std::shared_ptr<Document>& doc, int start, int length,
                 Block* leader = nullptr) {
        Block* block = new Block(doc, start, length, 10, nullptr, false, 0, 2, 0, 0);
        if (!owned.empty()) {
            owned.back()->setNextBlock(block);
            block->setPrevBlock(owned.back());
        }
        // Without an explicit leader a block leads itself and so opens a group of its own.
        block->setGroupLeader(leader ? leader : block);
        owned.push_back(block);
        return block;
    }
    std::shared_ptr<Project> project;
    std::vector<Block*> owned;
};

TEST_F(BlockUtilsTest, GroupsByLeader) {
    auto t = makeText(u"aaaa bbbb cccc dddd");
    Block* l1 = chain(t, 0, 4);
    chain(t, 5, 4, l1);
    Block* l2 = chain(t, 10, 4);
    chain(t, 15, 4, l1);
    (void)l2;
    // This has to run before the blocks of the second text are made, since those join the same
    // chain and would add groups.
    const auto groups = BlockUtils::buildBlockLists(l1, &BlockUtils::sameLeader);
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(groups[0], (BlockUtils::BlockList{owned[0], owned[1]}));
    EXPECT_EQ(groups[1], (BlockUtils::BlockList{owned[2]}));
    // The last block shares l1 with the first two but stands behind l2's block, so it forms a new
    // group: only consecutive blocks are joined.
    EXPECT_EQ(groups[2], (BlockUtils::BlockList{owned[3]}));
    EXPECT_TRUE(BlockUtils::buildBlockLists(nullptr, &BlockUtils::sameLeader).empty());
    // Adjoining blocks: only separators between them.
    auto p = makeText(u"aa\u2029bb cc");
    Block* a = chain(p, 0, 2);
    Block* b = chain(p, 3, 2);
    Block* c = chain(p, 6, 2);
    EXPECT_TRUE(BlockUtils::adjecting(a, b));
    // The space at offset 5 is ordinary text, unlike the U+2029 at offset 2 between a and b.
    EXPECT_FALSE(BlockUtils::adjecting(b, c));
    EXPECT_FALSE(BlockUtils::adjecting(a, nullptr));
}

TEST_F(BlockUtilsTest, PassagesOfNeighbouringBlocks) {
    auto t = makeText(u"aaa\u2029bbb ccc");
    Block* a = chain(t, 0, 3);
    Block* b = chain(t, 4, 3);
    Block* c = chain(t, 8, 3);
    const auto passages = BlockUtils::buildBlockPassages({a, b, nullptr, c});
    ASSERT_EQ(passages.size(), 2u);
    EXPECT_EQ(passages[0]->getDocument(), t);
    // The first passage runs from 0 to the end of b at 4 + 3 = 7, taking in the separator at 3;
    // the null entry yields no passage.
    EXPECT_EQ(passages[0]->getRange(), Range(0, 7));
    EXPECT_EQ(passages[1]->getRange(), Range(8, 3));
    EXPECT_TRUE(BlockUtils::buildBlockPassages({}).empty());

    // A block of another document (a memo shown in the text's group) between two runs, and
    // one that starts before the end of the block in front of it: each its own passage.
    auto other = makeText(u"xxxxxxxxxxx");
    Block* d = chain(t, 0, 3);
    Block* e = chain(other, 0, 11);
    Block* f = chain(t, 4, 3);
    // d and f would adjoin if e were not between them in the list.
    const auto mixed = BlockUtils::buildBlockPassages({d, e, f});
    ASSERT_EQ(mixed.size(), 3u);
    EXPECT_EQ(mixed[0]->getDocument(), t);
    EXPECT_EQ(mixed[0]->getRange(), Range(0, 3));
    EXPECT_EQ(mixed[1]->getDocument(), other);
    EXPECT_EQ(mixed[1]->getRange(), Range(0, 11));
    EXPECT_EQ(mixed[2]->getRange(), Range(4, 3));
    EXPECT_FALSE(BlockUtils::adjecting(d, e));
}

TEST_F(BlockUtilsTest, QuotableRangesAndReferences) {
    auto d = makeText(u"p1\u2029p2\u2029p3\u2029p4\u2029p5\u2029p6", u"D");
    auto e = makeText(u"other", u"E");
    // Blocks over paragraphs 3 to 5 with a block of another document between them.
    Block* third = chain(d, 6, 2);
    Block* between = chain(e, 0, 5);
    Block* fourth = chain(d, 9, 2);
    Block* fifth = chain(d, 12, 2);
    // The range follows the first block's document: from 6 to the end of fifth at 12 + 2 = 14,
    // hence length 8, covering paragraph 4 although its block is not listed.
    EXPECT_EQ(BlockUtils::getQuotableRange({third, between, fifth}), Range(6, 8));
    EXPECT_EQ(BlockUtils::getQuotableRange({third, between}), Range(6, 2));
    const kastr reference = BlockUtils::buildReferenceString({third, between, fourth, fifth});
    EXPECT_EQ(reference, d->getReferenceString(Range(6, 8)));
    EXPECT_NE(reference.find(u"D, "), kastr::npos);
    EXPECT_NE(reference.find(u"3 - 5"), kastr::npos);
    EXPECT_EQ(BlockUtils::getQuotableRange({}), Range::NULL_RANGE);
    EXPECT_TRUE(BlockUtils::buildReferenceString({}).empty());
    testing::internal::CaptureStdout();
    BlockUtils::printBlockList({third, nullptr});
    // A null entry keeps its index and prints as empty text.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "Block No.0: 'p3'\nBlock No.1: ''\n");
}

} // namespace
