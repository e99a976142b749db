// The block list following a long run of random edits made by commands, as the editor follows
// the document's changes: after every step it must equal a list built anew from the document.
#include "editorcore/Block.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

namespace {

std::string describe(Block* first) {
    std::string out;
    for (Block* b = first; b; b = b->getNextBlock())
        out += "[" + std::to_string(b->getStart()) + "," + std::to_string(b->getEnd()) + ")";
    return out;
}

Block* freshList(const std::shared_ptr<Document>& doc) {
    auto* block = new Block(doc, 0, doc->getContentLength(), 10, nullptr, false, 0, 2, 0, 0);
    block->autoSplitBlock();
    return block;
}

/// The first block of the document that touches or overlaps a change at the position.
Block* blockAtChange(Block* first, int pos) {
    for (Block* b = first; b; b = b->getNextBlock())
        if (b->getEnd() >= pos)
            return b;
    return Block::getLastBlock(first);
}

class BlockFollowingTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
    void TearDown() override {
        Block::deleteAllBlock(head);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }

    void placeCaret(int pos) {
        Block* holder = Block::getBlockOnPos(pos, text.get(), head);
        ASSERT_NE(holder, nullptr) << "no block at " << pos;
        holder->setCaret(pos, true);
    }
    void followInsert(const Range& inserted) {
        Block::extendBlock(blockAtChange(head, inserted.getStart()), inserted);
    }
    void followRemove(const Range& removed) {
        Block::narrowBlock(blockAtChange(head, removed.getStart()), removed, head);
    }

    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    Block* head = nullptr;
};

struct Edit {
    bool insert;
    Range range;
};

TEST_F(BlockFollowingTest, RandomEditsKeepTheListAsIfBuiltAnew) {
    const unsigned seed = 20261217;
    std::mt19937 random(seed);
    kastr content;
    for (int p = 0; p < 12; ++p) {
        if (p > 0)
            content += PAR_CHAR;
        const int words = static_cast<int>(random() % 6);
        for (int w = 0; w < words; ++w)
            content += (w ? u" " : u"") + kastr(1 + random() % 6, u'a' + kachar(random() % 26));
    }
    text =
        DocumentRegistry::createText(u"T", content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    const auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
    ASSERT_TRUE(stack);
    head = freshList(text);
    std::vector<Edit> done;
    int checked = 0;
    int undone = 0;
    int mostBlocks = 0;

    for (int step = 0; step < 400; ++step) {
        const int length = text->getContentLength();
        const int kind = static_cast<int>(random() % 7);
        int caretAfter = 0;
        std::string what;
        if (kind <= 1 || length < 12) {
            // Typing one character, a blank now and then.
            const int pos = static_cast<int>(random() % unsigned(length + 1));
            const kastr typed(1, random() % 5 == 0 ? u' ' : u'a' + kachar(random() % 26));
            placeCaret(pos);
            Command::execute(DocumentCommand::createInsertTextCommand(text, pos, typed, {}));
            followInsert(Range(pos, 1));
            done.push_back({true, Range(pos, 1)});
            caretAfter = pos + 1;
            what = "type at " + std::to_string(pos);
        } else if (kind == 2) {
            const int pos = static_cast<int>(random() % unsigned(length + 1));
            placeCaret(pos);
            Command::execute(DocumentCommand::createInsertLineBreakCommand(text, pos));
            followInsert(Range(pos, 1));
            done.push_back({true, Range(pos, 1)});
            caretAfter = pos + 1;
            what = "enter at " + std::to_string(pos);
        } else if (kind <= 5) {
            Range removed;
            if (kind == 3) {
                // Across anything.
                const int start = static_cast<int>(random() % unsigned(length - 1));
                removed = Range(start, std::min(length - start, 1 + int(random() % 25)));
            } else if (kind == 4) {
                // At a block border: the separator with a character on one side or both.
                const auto starts = text->getParaStarts();
                if (starts.size() < 2)
                    continue;
                const int sep = starts[1 + random() % (starts.size() - 1)] - 1;
                const int before = sep > 0 ? static_cast<int>(random() % 2) : 0;
                const int after = sep + 1 < length ? static_cast<int>(random() % 2) : 0;
                removed = Range(sep - before, 1 + before + after);
            } else {
                // A whole paragraph with its separator.
                const int index = static_cast<int>(random() % unsigned(text->getParagraphCount()));
                removed = text->getParaRange(index);
                removed.setLength(std::min(removed.getLength(), length - removed.getStart()));
                if (removed.getLength() <= 0 || removed.getLength() >= length)
                    continue;
            }
            placeCaret(removed.getEnd());
            Command::execute(DocumentCommand::createDeleteContentCommand(text, removed));
            followRemove(removed);
            done.push_back({false, removed});
            caretAfter = removed.getStart();
            what = "remove " + removed.toString();
        } else {
            if (done.empty())
                continue;
            const Edit last = done.back();
            done.pop_back();
            if (last.insert) {
                placeCaret(last.range.getEnd());
                stack->undo();
                followRemove(last.range);
                caretAfter = last.range.getStart();
            } else {
                placeCaret(last.range.getStart());
                stack->undo();
                followInsert(last.range);
                caretAfter = last.range.getEnd();
            }
            what = "undo";
            ++undone;
        }
        Block* fresh = freshList(text);
        const std::string expected = describe(fresh);
        Block::deleteAllBlock(fresh);
        ASSERT_EQ(describe(head), expected) << "seed " << seed << " step " << step << ": " << what;
        int holders = 0;
        for (Block* b = head; b; b = b->getNextBlock())
            holders += b->hasCaret() ? 1 : 0;
        ASSERT_EQ(holders, 1) << "seed " << seed << " step " << step << ": " << what;
        ASSERT_EQ(Block::getBlockWithCaret(head)->getCaretPos(), caretAfter)
            << "seed " << seed << " step " << step << ": " << what;
        ++checked;
        mostBlocks = std::max(mostBlocks,
                              static_cast<int>(std::count(expected.begin(), expected.end(), '[')));
    }
    EXPECT_GT(checked, 350);
    EXPECT_GT(undone, 20);
    EXPECT_GT(mostBlocks, 8);
}

} // namespace
