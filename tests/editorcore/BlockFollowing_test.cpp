// The block list following a long run of random edits made by commands, as the editor follows
// the document's changes: after every step it must equal a list built anew from the document.
#include "editorcore/Block.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <optional>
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

/// Follows the content changes of the documents as the editor does, from the registry's
/// notices: the first block of the changed document that overlaps or touches the change takes
/// it (narrowed after a removal, extended after an insertion, the caret then at the
/// insertion's end or the removal's start); when the change lies before a block without
/// touching it, that block and the later ones of the document move.
class ListFollower : public DocumentRegistryObserver {
public:
    explicit ListFollower(Block*& head) : head_(head) {
        registration_ = DocumentRegistry::enregisterObserver(this, false);
    }
    ~ListFollower() override { DocumentRegistry::deregisterObserver(this); }
    ListFollower(const ListFollower&) = delete;
    ListFollower& operator=(const ListFollower&) = delete;

    void afterUpdateDocument(const DocumentChangeEvent& event) override {
        if (event.getProperty() != DocumentProperty::CONTENT)
            return;
        const EditMode mode = event.getMode();
        const bool removal = mode == EditMode::DELETE;
        if (!removal && mode != EditMode::INSERT && mode != EditMode::INSERT_UNSTYLED &&
            mode != EditMode::APPEND) {
            ++unfollowed;
            return;
        }
        const Document* document = event.getDocument();
        const Range changed = event.getRange();
        for (Block* b = Block::findFirstBlockForDoc(head_, document); b;
             b = b->getNextBlockForSameDoc()) {
            if (b->getRange().mergeable(changed)) {
                ++absorbed;
                const int caret = removal ? changed.getStart() : changed.getEnd();
                if (removal)
                    Block::narrowBlock(b, changed, head_);
                else
                    Block::extendBlock(b, changed);
                if (Block* holder = Block::getBlockOnPos(caret, document, head_))
                    holder->setCaret(caret, true);
                return;
            }
            if (b->getStart() >= changed.getEnd()) {
                ++moved;
                Block::moveBlocks(b, removal ? -changed.getLength() : changed.getLength());
                return;
            }
        }
    }

    int absorbed = 0;
    int moved = 0;
    int unfollowed = 0;

private:
    Block*& head_;
    ObserverRegistration registration_;
};

/// The list's blocks with their documents' letters.
std::string describeAll(Block* first, const std::map<const Document*, char>& letters) {
    std::string out;
    for (Block* b = first; b; b = b->getNextBlock())
        out += letters.at(b->getDocument().get()) + std::string("[") +
               std::to_string(b->getStart()) + "," + std::to_string(b->getEnd()) + ")";
    return out;
}

/// A shown range after a change of its document, as the list's editing keeps it: an insertion
/// inside or at the edge of the first range that reaches it grows that range and moves the later
/// ones; a removal cuts what it covers out of every range and moves what lies behind it.
struct ShownRanges {
    std::vector<Range> ranges;

    void insert(const Range& inserted) {
        const int s = inserted.getStart();
        bool grown = false;
        for (Range& r : ranges) {
            if (!grown && r.getStart() <= s && s <= r.getEnd()) {
                r.setLength(r.getLength() + inserted.getLength());
                grown = true;
            } else if (r.getStart() >= s) {
                r = Range(r.getStart() + inserted.getLength(), r.getLength());
            }
        }
    }
    /// `content` is the document's content after the removal.
    void remove(const Range& removed, const kastr& content) {
        const int s = removed.getStart();
        auto map = [&](int pos) {
            if (pos <= s)
                return pos;
            return pos >= removed.getEnd() ? pos - removed.getLength() : s;
        };
        std::vector<Range> kept;
        for (const Range& r : ranges) {
            int end = map(r.getEnd());
            // A removal from inside a range to beyond its end takes the range's blocks behind
            // the removal's start; when a separator ends the block before it, the range ends in
            // front of that separator (separators lie between blocks).
            if (r.getStart() < s && s < r.getEnd() && r.getEnd() < removed.getEnd() &&
                (content[std::size_t(s) - 1] == PAR_CHAR || content[std::size_t(s) - 1] == u'\n'))
                end = s - 1;
            const Range mapped(map(r.getStart()), end - map(r.getStart()));
            if (!kept.empty() && kept.back().getEnd() >= mapped.getStart())
                kept.back() = Range::merge(kept.back(), mapped);
            else
                kept.push_back(mapped);
        }
        ranges = kept;
    }
    /// Whether the removal would take a whole range (that range's blocks go, and with them a
    /// caret they may hold: the run leaves such removals out).
    bool swallows(const Range& removed) const {
        for (const Range& r : ranges)
            if (removed.getStart() <= r.getStart() && r.getEnd() <= removed.getEnd())
                return true;
        return false;
    }
    bool reaches(int pos) const {
        for (const Range& r : ranges)
            if (r.getStart() <= pos && pos <= r.getEnd())
                return true;
        return false;
    }
};

// Random edits in three documents shown in one list: a text shown whole, a memo of it shown
// whole, and a second text of which only two passages are shown (edits between and before them
// move the later blocks without touching them). The commands' notices drive the list; after
// every step it equals a list built anew (the whole documents split at their separators, the
// passages mapped through the edits and split), and the caret is where the last edit put it.
TEST_F(BlockFollowingTest, RandomEditsInSeveralDocumentsFollowTheRegistryNotices) {
    const unsigned seed = 20261218;
    std::mt19937 random(seed);
    auto paragraphs = [&](int count) {
        kastr content;
        for (int p = 0; p < count; ++p) {
            if (p > 0)
                content += PAR_CHAR;
            const int words = 1 + static_cast<int>(random() % 5);
            for (int w = 0; w < words; ++w)
                content += (w ? u" " : u"") + kastr(1 + random() % 6, u'a' + kachar(random() % 26));
        }
        return content;
    };
    const kastr contentA = paragraphs(8);
    text = DocumentRegistry::createText(u"A", contentA, Document::computeParaStarts(contentA),
                                        project);
    DocumentRegistry::insert(text, -1, project, false);
    const kastr memoContent = paragraphs(4);
    auto memo =
        DocumentRegistry::createMemo(text, memoContent, Document::computeParaStarts(memoContent));
    text->addMemo(memo);
    const kastr contentB = paragraphs(10);
    auto other = DocumentRegistry::createText(u"B", contentB, Document::computeParaStarts(contentB),
                                              project);
    DocumentRegistry::insert(other, -1, project, false);
    const auto stack = CommandRegistry::findCommandStack(project).value_or(nullptr);
    ASSERT_TRUE(stack);
    const std::map<const Document*, char> letters{
        {text.get(), 'A'}, {memo.get(), 'M'}, {other.get(), 'B'}};

    // Two passages of B, in the fifth paragraph and from the eighth into the ninth, both
    // ending inside their paragraphs: much of B lies before and between them.
    const auto startsB = other->getParaStarts();
    ShownRanges shownB{{Range(startsB[4] + 1, startsB[5] - startsB[4] - 2),
                        Range(startsB[7], startsB[9] - startsB[7] - 2)}};
    // The list anew: A whole, the memo whole, the passages of B, each block split at its
    // separators.
    auto buildList = [&](const ShownRanges& shown) {
        Block* first = freshList(text);
        auto append = [&](const std::shared_ptr<Document>& doc, const Range& range) {
            auto* block =
                new Block(doc, range.getStart(), range.getLength(), 10, nullptr, false, 0, 2, 0, 0);
            Block::getLastBlock(first)->insert(block, false);
            block->autoSplitBlock();
        };
        append(memo, Range(0, memo->getContentLength()));
        for (const Range& r : shown.ranges)
            append(other, r);
        return first;
    };
    head = buildList(shownB);
    ListFollower follower(head);

    struct Done {
        std::shared_ptr<Document> document;
        bool insert;
        Range range;
    };
    std::vector<Done> done;
    int checked = 0, undone = 0, betweenB = 0, caretsPlaced = 0;

    for (int step = 0; step < 1000; ++step) {
        const int pick = static_cast<int>(random() % 10);
        std::shared_ptr<Document> doc = pick < 4   ? std::shared_ptr<Document>(text)
                                        : pick < 6 ? std::shared_ptr<Document>(memo)
                                                   : std::shared_ptr<Document>(other);
        const int length = doc->getContentLength();
        const int kind = static_cast<int>(random() % 7);
        std::optional<Range> inserted, removed;
        std::string what;
        if (kind <= 1 || length < 12) {
            // Typing one character, a blank now and then.
            const int pos = static_cast<int>(random() % unsigned(length + 1));
            const kastr typed(1, random() % 5 == 0 ? u' ' : u'a' + kachar(random() % 26));
            Command::execute(DocumentCommand::createInsertTextCommand(doc, pos, typed, {}));
            inserted = Range(pos, 1);
            what = "type at " + std::to_string(pos);
        } else if (kind == 2) {
            const int pos = static_cast<int>(random() % unsigned(length + 1));
            Command::execute(DocumentCommand::createInsertLineBreakCommand(doc, pos));
            inserted = Range(pos, 1);
            what = "enter at " + std::to_string(pos);
        } else if (kind <= 5) {
            Range cut;
            if (kind == 3) {
                // Across anything.
                const int start = static_cast<int>(random() % unsigned(length - 1));
                cut = Range(start, std::min(length - start, 1 + int(random() % 25)));
            } else if (kind == 4) {
                // At a block border: the separator with a character on one side or both.
                const auto starts = doc->getParaStarts();
                if (starts.size() < 2)
                    continue;
                const int sep = starts[1 + random() % (starts.size() - 1)] - 1;
                const int before = sep > 0 ? static_cast<int>(random() % 2) : 0;
                const int after = sep + 1 < length ? static_cast<int>(random() % 2) : 0;
                cut = Range(sep - before, 1 + before + after);
            } else {
                // A whole paragraph with its separator.
                const int index = static_cast<int>(random() % unsigned(doc->getParagraphCount()));
                cut = doc->getParaRange(index);
                cut.setLength(std::min(cut.getLength(), length - cut.getStart()));
                if (cut.getLength() <= 0 || cut.getLength() >= length)
                    continue;
            }
            if (doc == other && shownB.swallows(cut))
                continue;
            Command::execute(DocumentCommand::createDeleteContentCommand(doc, cut));
            removed = cut;
            what = "remove " + cut.toString();
        } else {
            // Undo of the last edit, in whichever document it was made.
            if (done.empty())
                continue;
            const Done last = done.back();
            if (last.insert && last.document == other && shownB.swallows(last.range))
                continue;
            done.pop_back();
            stack->undo();
            doc = last.document;
            (last.insert ? removed : inserted) = last.range;
            what = "undo";
            ++undone;
        }
        if (what != "undo")
            done.push_back({doc, inserted.has_value(), inserted ? *inserted : *removed});
        what = std::string(1, letters.at(doc.get())) + ": " + what;

        // Where the follower puts the caret: behind the insertion or at the removal's start,
        // when a block then holds that position (always, for a document shown whole).
        const int caretPos = inserted ? inserted->getEnd() : removed->getStart();
        bool caretPlaced = true;
        if (doc == other) {
            bool touched = false;
            const Range changed = inserted ? *inserted : *removed;
            for (const Range& r : shownB.ranges)
                touched = touched || r.mergeable(changed);
            betweenB += touched ? 0 : 1;
            if (inserted)
                shownB.insert(*inserted);
            else
                shownB.remove(*removed, other->getContent());
            caretPlaced = shownB.reaches(caretPos);
        }
        std::pair<const Document*, int> caret(doc.get(), caretPos);
        if (!caretPlaced) {
            // No block took the caret: put it at the start of A, as a click would.
            Block::getBlockOnPos(0, text.get(), head)->setCaret(0, true);
            caret = {text.get(), 0};
        }
        caretsPlaced += caretPlaced ? 1 : 0;

        Block* fresh = buildList(shownB);
        const std::string expected = describeAll(fresh, letters);
        Block::deleteAllBlock(fresh);
        ASSERT_EQ(describeAll(head, letters), expected)
            << "seed " << seed << " step " << step << ": " << what;
        int holders = 0;
        for (Block* b = head; b; b = b->getNextBlock())
            holders += b->hasCaret() ? 1 : 0;
        ASSERT_EQ(holders, 1) << "seed " << seed << " step " << step << ": " << what;
        const Block* holder = Block::getBlockWithCaret(head);
        ASSERT_EQ(holder->getDocument().get(), caret.first)
            << "seed " << seed << " step " << step << ": " << what;
        ASSERT_EQ(holder->getCaretPos(), caret.second)
            << "seed " << seed << " step " << step << ": " << what;
        ++checked;
    }
    EXPECT_GT(checked, 800) << "steps checked";
    EXPECT_GT(undone, 50) << "undo steps";
    EXPECT_GT(caretsPlaced, 600) << "carets placed by the follower";
    EXPECT_GT(betweenB, 10) << "edits of B between or before its passages";
    EXPECT_GT(follower.moved, 10) << "changes before blocks that moved them";
    EXPECT_GT(follower.absorbed, 600) << "changes taken by a block";
    EXPECT_EQ(follower.unfollowed, 0);
}

} // namespace
