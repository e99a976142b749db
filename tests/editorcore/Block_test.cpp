/*
 * Builds small linked lists of Block objects by hand, each block covering a range of one document,
 * and checks navigation, caret placement, group leadership, splitting, merging and deletion on
 * them. A test creates documents through the BlockTest fixture, links blocks over them with
 * BlockList, runs a Block operation and compares block pointers, ranges or caret positions. Where
 * an operation may change the head of the list, the test stores the returned pointer in
 * BlockList::first, because the destructor frees from there. When text changes, the document is
 * edited first and the blocks are told afterwards, with the same range.
 */
#include "editorcore/Block.h"

#include "data/Code.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/QuotePolicy.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace {

/// Owns a block list for a test and deletes it afterwards.
struct BlockList {
    // Head of the list and the point the destructor frees from, so it has to follow whenever an
    // operation returns a new head. Null stands for an empty list.
    Block* first = nullptr;
    ~BlockList() { Block::deleteAllBlock(first); }

    // The new block is in no list yet. A test that never links it has to delete it itself; once
    // linked, it is freed with the list.
    static Block* make(const std::shared_ptr<Document>& doc, int start, int length) {
        return new Block(doc, start, length, 10, nullptr, false, 0, 2, 0, 0);
    }
    /// Links a new block at the end of the list (with the list's group rules).
    Block* append(const std::shared_ptr<Document>& doc, int start, int length) {
        // The first block merely becomes the head, as there is no predecessor to link it to. Later
        // ones go through insert, which is where blocks of consecutive paragraphs come to share a
        // group leader.
        Block* block = make(doc, start, length);
        if (!first)
            first = block;
        else
            Block::getLastBlock(first)->insert(block, false);
        return block;
    }
    // Gives the ranges in list order, of one document or, when doc is null, of the whole list. A
    // null filter therefore does not pick out the blocks that have no document.
    std::vector<Range> ranges(const Document* doc) const {
        std::vector<Range> out;
        for (Block* b = first; b; b = b->getNextBlock())
            if (!doc || b->getDocument().get() == doc)
                out.push_back(b->getRange());
        return out;
    }
    // Follows the next pointers from the head, so a block that was merged away or unlinked drops
    // out of the number.
    int count() const {
        int n = 0;
        for (Block* b = first; b; b = b->getNextBlock())
            ++n;
        return n;
    }
    // Counts instead of stopping at the first holder, so a caret left behind in a second block
    // shows up as 2.
    int caretHolders() const {
        int n = 0;
        for (Block* b = first; b; b = b->getNextBlock())
            n += b->hasCaret() ? 1 : 0;
        return n;
    }
};

// Prints half-open ranges with their end, while the Range constructor takes a length: Range(4, 3)
// becomes "[4,7)" and an empty block at 4 becomes "[4,4)".
std::string blockShow(const std::vector<Range>& ranges) {
    std::string out;
    for (const Range& r : ranges)
        out += "[" + std::to_string(r.getStart()) + "," + std::to_string(r.getEnd()) + ")";
    return out;
}

class BlockTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
    void TearDown() override {
        // The active project is cleared before the registry drops it, so a removed project is at
        // no time the active one.
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    // The paragraph starts are computed from the very string that is set, since setContent takes
    // both and they have to agree.
    std::shared_ptr<Text> makeText(const kastr& content) {
        auto text = std::make_shared<Text>(u"T", project);
        text->setContent(content, Document::computeParaStarts(content));
        return text;
    }
    // The owner matters for more than the memo's content: getInsertionBlock places the memo's
    // block by it, behind the end of a comment or among the memos at the end of the list.
    std::shared_ptr<Memo> makeMemo(const std::shared_ptr<Memoable>& owner, const kastr& content) {
        auto memo = std::make_shared<Memo>(owner);
        memo->setContent(content, Document::computeParaStarts(content));
        return memo;
    }
    std::shared_ptr<Project> project;
};

/// Text A in four blocks over three paragraphs (its second paragraph split by the memo of a
/// comment), text B and a code memo.
class NavigationTest : public BlockTest {
protected:
    void SetUp() override {
        // Has to come first, because the texts and the code below are created with the project it
        // sets up.
        BlockTest::SetUp();
        a = makeText(u"aaa\u2029bbbbbb\u2029ccc"); // [0,3) PAR [4,10) PAR [11,14)
        b = makeText(u"bbbbb");
        // Covers [5,7), so it ends exactly where A2a stops and A2b begins. That is why its memo
        // block M stands between the two.
        comment = std::make_shared<Comment>(a, Range(5, 2));
        memo = makeMemo(comment, u"memo");
        code = std::make_shared<Code>(u"code", project);
        codeMemo = makeMemo(code, u"cm");
        // The order of these calls is the order of the list: A1, A2a, M, A2b, A3, B, C. The map
        // itself sorts by name and says nothing about it.
        blocks["A1"] = list.append(a, 0, 3);
        blocks["A2a"] = list.append(a, 4, 3);
        blocks["M"] = list.append(memo, 0, 4);
        blocks["A2b"] = list.append(a, 7, 3);
        blocks["A3"] = list.append(a, 11, 3);
        blocks["B"] = list.append(b, 0, 5);
        blocks["C"] = list.append(codeMemo, 0, 2);
        for (const auto& [name, block] : blocks)
            names[block] = name;
    }
    // Turns a result into its name so that a failed check prints "A2a" and not an address. A block
    // outside the fixture's list, such as a probe, makes at() throw.
    std::string name(const Block* block) const {
        return block ? names.at(block) : std::string("null");
    }

    std::shared_ptr<Text> a, b;
    std::shared_ptr<Comment> comment;
    std::shared_ptr<Memo> memo, codeMemo;
    std::shared_ptr<Code> code;
    // Declared after the documents and so destroyed before them. As a fixture member it frees its
    // blocks after TearDown has run, whereas a list local to a test is gone before that.
    BlockList list;
    std::map<std::string, Block*> blocks;
    std::map<const Block*, std::string> names;
};

TEST_F(NavigationTest, NavigationOperations) {
    auto& k = blocks;
    // Covers [5,12): it begins inside A2a, runs across M and both remaining blocks of A, and ends
    // inside A3.
    auto passage = std::make_shared<Passage>(a, Range(5, 7));
    int passageEnd = -1;
    Block* ofPassage = Block::findLastBlockOfPassage(list.first, passage.get(), passageEnd);
    // The probes are positions to search for and are not linked. Start 8 falls into A2b [7,10).
    // Start 0 leads to A1 even when the search begins at A2a, so the search also goes backwards.
    Block* probeLate = BlockList::make(a, 8, 1);
    Block* probeEarly = BlockList::make(a, 0, 0);
    // The argument of getNextBlock and getPrevBlock selects a kind, 1 for text and 2 for memo. The
    // "stop" rows end at the first block of another document, so from A1 the last block of A is
    // A2a, before M. A position may touch a block's end: 7 is the end of A2a and the start of A2b,
    // and the earlier block wins; 10, a separator outside every block, still finds A2b.
    const struct {
        const char* what;
        const Block* got;
        const char* expected;
    } cases[] = {
        {"next memo", k["A1"]->getNextBlock(2), "M"},
        {"next text", k["A1"]->getNextBlock(1), "A2a"},
        {"next memo from A3", k["A3"]->getNextBlock(2), "C"},
        {"next text from C", k["C"]->getNextBlock(1), "null"},
        {"prev text from C", k["C"]->getPrevBlock(1), "B"},
        {"prev memo from A2a", k["A2a"]->getPrevBlock(2), "null"},
        {"next same doc over memo", k["A2a"]->getNextBlockForSameDoc(), "A2b"},
        {"prev same doc over memo", k["A2b"]->getPrevBlockForSameDoc(), "A2a"},
        {"next same doc at doc end", k["B"]->getNextBlockForSameDoc(), "null"},
        {"next same doc of memo", k["M"]->getNextBlockForSameDoc(), "null"},
        {"last block", Block::getLastBlock(k["A1"]), "C"},
        {"last block of last", Block::getLastBlock(k["C"]), "C"},
        {"last block of null", Block::getLastBlock(nullptr), "null"},
        {"first of B", Block::findFirstBlockForDoc(k["A1"], b.get()), "B"},
        {"first of A after it", Block::findFirstBlockForDoc(k["B"], a.get()), "null"},
        {"last of A", Block::findLastBlockForDoc(k["A1"], a.get(), false), "A3"},
        {"last of A, stop", Block::findLastBlockForDoc(k["A1"], a.get(), true), "A2a"},
        {"earliest of A", Block::findPreviousLastBlockForDoc(k["C"], a.get(), false), "A1"},
        {"earliest of A, stop", Block::findPreviousLastBlockForDoc(k["A3"], a.get(), true), "A2b"},
        {"pos 7, touching", Block::getBlockOnPos(7, a.get(), k["A1"]), "A2a"},
        {"pos 10", Block::getBlockOnPos(10, a.get(), k["A1"]), "A2b"},
        {"pos 3", Block::getBlockOnPos(3, a.get(), k["A1"]), "A1"},
        {"pos 11", Block::getBlockOnPos(11, a.get(), k["A1"]), "A3"},
        {"pos beyond", Block::getBlockOnPos(50, a.get(), k["A1"]), "null"},
        {"pos in B", Block::getBlockOnPos(2, b.get(), k["A1"]), "B"},
        {"pos in no doc", Block::getBlockOnPos(2, nullptr, k["A1"]), "null"},
        {"last of passage", ofPassage, "A3"},
        {"insert after", Block::findInsertBlockForSameDoc(list.first, probeLate), "A2b"},
        {"insert at start", Block::findInsertBlockForSameDoc(list.first, probeEarly), "A1"},
        {"insert before first", Block::findInsertBlockForSameDoc(k["A2a"], probeEarly), "A1"},
        {"last of paragraph", findLastBlockOfParagraph(k["A2a"], k["A2a"]->getParNum()), "A2b"},
        {"last of paragraph A1", findLastBlockOfParagraph(k["A1"], k["A1"]->getParNum()), "A1"},
        {"last of paragraph null", findLastBlockOfParagraph(nullptr, 0), "null"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name(c.got), c.expected) << c.what;
    // The end of the passage, 5 + 7, comes back through the reference parameter. It was preset to
    // -1, so a value left untouched would fail here.
    EXPECT_EQ(passageEnd, 12);
    EXPECT_TRUE(isMemoDocumentBlock(k["M"]));
    EXPECT_TRUE(isMemoDocumentBlock(k["C"]));
    EXPECT_FALSE(isMemoDocumentBlock(k["A1"]));
    EXPECT_FALSE(isMemoDocumentBlock(nullptr));
    // Neither probe was linked, so the list's destructor does not reach them.
    delete probeLate;
    delete probeEarly;
}

TEST_F(NavigationTest, GroupsJoinParagraphsAndTheMemoInside) {
    auto& k = blocks;
    // The three paragraphs of A follow one another and form one group led by A1, and M belongs to
    // it because it stands between two halves of a paragraph. B and C show other documents and
    // lead themselves.
    for (const char* n : {"A1", "A2a", "M", "A2b", "A3"})
        EXPECT_EQ(k[n]->getGroupLeader(), k["A1"]) << n;
    EXPECT_EQ(k["B"]->getGroupLeader(), k["B"]);
    EXPECT_EQ(k["C"]->getGroupLeader(), k["C"]);
    EXPECT_EQ(name(Block::getLastVisibleBlockOfGroup(k["A2a"])), "A3");
    EXPECT_TRUE(k["A3"]->isGroupEnder());
    EXPECT_FALSE(k["A2b"]->isGroupEnder());
    EXPECT_FALSE(k["A2a"]->isLastDocBlockOfGroup());
    EXPECT_TRUE(k["A3"]->isLastDocBlockOfGroup());

    // Cuts the group in two: A2b takes along A3, which follows it, while the blocks before it stay
    // with A1. The groups are now A1, A2a, M and A2b, A3, and the checks below depend on that.
    k["A2b"]->setAsGroupLeader();
    EXPECT_EQ(k["A2b"]->getGroupLeader(), k["A2b"]);
    EXPECT_EQ(k["A3"]->getGroupLeader(), k["A2b"]);
    EXPECT_EQ(k["M"]->getGroupLeader(), k["A1"]);
    // A text block followed in its group only by memo blocks is its document's last.
    EXPECT_TRUE(k["A2a"]->isLastDocBlockOfGroup());
    EXPECT_FALSE(k["A1"]->isLastDocBlockOfGroup());

    EXPECT_FALSE(k["A1"]->isGroupPlaying());
    // Playing is asked of the group, not of the single block: M makes A1's group play, while A3
    // has belonged to A2b's group since the cut above.
    k["M"]->setPlaying(true);
    EXPECT_TRUE(k["A1"]->isGroupPlaying());
    EXPECT_FALSE(k["A3"]->isGroupPlaying());
}

TEST_F(NavigationTest, ParagraphNavigation) {
    auto& k = blocks;
    // The arguments for going forward are a by-type flag, the type (1 text, 2 memo), a fallback
    // block and a document to look for; going back takes no fallback. With nothing further to go
    // to, the result is the fallback if one is given and otherwise the starting block itself, as
    // for C at the end and A1 at the start.
    const struct {
        const char* what;
        const Block* got;
        const char* expected;
    } cases[] = {
        {"next para", k["A1"]->getNextParaForNavigation(false, 0, nullptr, nullptr), "A2a"},
        {"next para is the memo", k["A2a"]->getNextParaForNavigation(false, 0, nullptr, nullptr),
         "M"},
        {"by type over the memo", k["A2a"]->getNextParaForNavigation(true, 1, nullptr, nullptr),
         "A2b"},
        {"into the next document", k["A3"]->getNextParaForNavigation(false, 0, nullptr, nullptr),
         "B"},
        {"by document", k["A1"]->getNextParaForNavigation(false, 0, nullptr, b), "B"},
        {"by type memo", k["A3"]->getNextParaForNavigation(true, 2, nullptr, nullptr), "C"},
        {"at the list end", k["C"]->getNextParaForNavigation(false, 0, nullptr, nullptr), "C"},
        {"fallback at the end", k["C"]->getNextParaForNavigation(false, 0, k["B"], nullptr), "B"},
        {"prev para", k["A3"]->getPrevParaForNavigation(false, 0, nullptr), "A2b"},
        {"prev para by document", k["B"]->getPrevParaForNavigation(false, 0, a), "A3"},
        {"prev para by type", k["B"]->getPrevParaForNavigation(true, 2, nullptr), "M"},
        {"prev at the start", k["A1"]->getPrevParaForNavigation(false, 0, nullptr), "A1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(name(c.got), c.expected) << c.what;

    // With the caret inside a paragraph, back goes to the paragraph's start first.
    k["A3"]->setCaret(12, true);
    EXPECT_EQ(name(k["A3"]->getPrevParaForNavigation(false, 0, nullptr)), "A3");
    // 11 is the start of A3, so there is nothing left to go back to inside the paragraph. The
    // answer is then the nearest block before it, A2b, although its paragraph begins in A2a.
    k["A3"]->setCaret(11, true);
    EXPECT_EQ(name(k["A3"]->getPrevParaForNavigation(false, 0, nullptr)), "A2b");
}

TEST_F(NavigationTest, CaretPlacement) {
    auto& k = blocks;
    // With exact set, a position lying in the neighbouring block of the same document is kept: A2b
    // with 5 gives A2a at 5. Without it the caret stops at the neighbour's near edge, A2a at 7.
    // Further off, exact stops at the near edge two blocks away: 5 set on A3 ends at 7 in A2a, and
    // 12 set on A1 ends at 7 in A2b. Past the document's first or last block the position is
    // clamped, 50 to 14 and -5 to 0.
    const struct {
        const char* on;
        int pos;
        bool exact;
        const char* holder;
        int caret;
    } cases[] = {
        {"A2a", 5, true, "A2a", 5},  {"A2b", 5, true, "A2a", 5}, {"A2b", 5, false, "A2a", 7},
        {"A2b", 8, false, "A2b", 8}, {"A3", 5, true, "A2a", 7},  {"A1", 12, true, "A2b", 7},
        {"A3", 50, true, "A3", 14},  {"A1", -5, true, "A1", 0},  {"A2a", 10, true, "A2b", 10},
        {"A1", 9, false, "A2a", 4},  {"B", 3, true, "B", 3},
    };
    for (const auto& c : cases) {
        // The cases share one list, so each call after the first also has to take the caret away
        // from the block that held it before.
        k[c.on]->setCaret(c.pos, c.exact);
        EXPECT_EQ(list.caretHolders(), 1) << c.on << " " << c.pos;
        Block* holder = Block::getBlockWithCaret(list.first);
        EXPECT_EQ(name(holder), c.holder) << c.on << " " << c.pos;
        // A missing holder has already failed the name check above; the guard keeps it from being
        // dereferenced as well.
        if (holder) {
            EXPECT_EQ(holder->getCaretPos(), c.caret) << c.on << " " << c.pos;
        }
    }
    // The last case left the caret in B, so resetting that one block leaves the list without a
    // caret.
    k["B"]->resetCaret();
    EXPECT_EQ(list.caretHolders(), 0);

    // A block without document keeps the caret at its start.
    Block* none = BlockList::make(nullptr, 3, 4);
    none->setCaret(5, true);
    // The requested 5 lies inside the block's range [3,7) and is ignored all the same. The
    // relative position counts from the block's start, 3 - 3 = 0.
    EXPECT_EQ(none->getCaretPos(), 3);
    EXPECT_EQ(none->getRelativeCaretPos(), 0);
    delete none;
}

TEST_F(NavigationTest, TextTypedBeforeTheCaretLeavesItBehind) {
    Block* a3 = blocks["A3"];
    a3->setCaret(13, true);
    // The text grows before the blocks hear of it. The paragraph starts are empty because "xy"
    // holds no separator.
    a->insertTextWithParStarts(12, u"xy", {});
    Block::extendBlock(blocks["A3"], Range(12, 2));
    // A3 was [11,14) and grows by the two characters to [11,16). The caret stood at 13, behind the
    // insertion point 12, and moves along to 15.
    EXPECT_EQ(a3->getRange(), Range(11, 5));
    EXPECT_EQ(a3->getCaretPos(), 15);
    EXPECT_EQ(list.caretHolders(), 1);
}

TEST_F(BlockTest, ParagraphsOfEmptyAndSplitBlocks) {
    auto x = makeText(u"xx\u2029yyyy");
    BlockList list;
    Block* x1 = list.append(x, 0, 2);
    // Starts at 3, just like x2, so both belong to the second paragraph and the empty block is the
    // first of it.
    Block* empty = list.append(x, 3, 0);
    Block* x2 = list.append(x, 3, 4);
    EXPECT_FALSE(empty->isEmptyPara()); // an empty block before text of its paragraph
    EXPECT_FALSE(x2->isEmptyPara());
    // The paragraph begins with its first block in the list, even if that block shows nothing.
    EXPECT_EQ(x2->getParaBegin(), empty);
    EXPECT_EQ(x1->getParaBegin(), x1);
    x1->setCaret(0, true);
    EXPECT_FALSE(x1->hasCaretInPara()); // at the very start of the paragraph
    EXPECT_FALSE(empty->hasCaretInPara());
    // Position 3 is where the empty block and x2 meet; the block it was set on is the one that
    // holds the caret.
    x2->setCaret(3, true);
    EXPECT_EQ(Block::getBlockWithCaret(list.first), x2);
    EXPECT_TRUE(empty->hasCaretInPara()); // in a later block of the paragraph
    x2->setCaret(5, true);
    EXPECT_TRUE(empty->hasCaretInPara());
    EXPECT_FALSE(x1->hasCaretInPara());
    // The last paragraph in two blocks: going down stays in it.
    EXPECT_EQ(empty->getNextParaForNavigation(false, 0, nullptr, nullptr), empty);

    // An empty paragraph is skipped.
    auto e = makeText(u"aa\u2029\u2029bb");
    BlockList other;
    Block* e1 = other.append(e, 0, 2);
    // The separators stand at 2 and 3, so the second paragraph consists of position 3 alone.
    // Unlike the empty block above, no text of its own paragraph follows, and that makes it an
    // empty paragraph.
    Block* e2 = other.append(e, 3, 0);
    Block* e3 = other.append(e, 4, 2);
    EXPECT_TRUE(e2->isEmptyPara());
    EXPECT_EQ(e1->getNextParaForNavigation(false, 0, nullptr, nullptr), e3);
    EXPECT_EQ(e3->getPrevParaForNavigation(false, 0, nullptr), e1);
}

TEST_F(BlockTest, PassagesOfAList) {
    auto t = makeText(u"0123456789\u2029abcdefghi");
    auto u = makeText(u"other");
    auto v = makeText(u"shown empty");
    BlockList list;
    list.append(t, 0, 10);
    list.append(u, 0, 5);
    list.append(t, 11, 9);
    list.append(v, 2, 0);
    // The blocks of a document are joined into one passage even when another document stands
    // between them, and the passages come in order of first appearance. The document v adds none,
    // since its one block is empty.
    const auto passages = Block::getPassagesFrom(list.first);
    ASSERT_EQ(passages.size(), 2u);
    EXPECT_EQ(passages[0].first, t);
    // [0,10) and [11,20) become one range from the lowest start to the highest end, so the
    // separator at 10 is included though no block shows it.
    EXPECT_EQ(passages[0].second, Range(0, 20));
    EXPECT_EQ(passages[1].first, u);
    EXPECT_EQ(passages[1].second, Range(0, 5));
    EXPECT_TRUE(Block::getPassagesFrom(nullptr).empty());
}

// --- editing -------------------------------------------------------------------------------

class CountingPolicy : public QuotePolicy {
public:
    // Handed out unchanged on every request, so a test decides which blocks count as affected by
    // an insertion.
    std::vector<Block*> affected;
    int calls = 0;
    // Ignores the inserted block and just records that it was asked.
    std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block*) override {
        ++calls;
        return affected;
    }
};

TEST_F(BlockTest, InsertionBlocksOfMemos) {
    auto t = makeText(u"first\u2029second paragraph");
    auto code = std::make_shared<Code>(u"c", project);
    // Both codes serve as owners in the table below, so the test stops here if the project does
    // not supply them.
    ASSERT_TRUE(project->getMemoCode());
    ASSERT_TRUE(project->getAIMemoCode());
    // The two comments end at 3, inside t1 [0,5), and at 12, inside t2 [6,22). That end decides
    // behind which text block their memos belong.
    auto early = std::make_shared<Comment>(t, Range(1, 2));
    auto late = std::make_shared<Comment>(t, Range(8, 4));
    BlockList list;
    Block* t1 = list.append(t, 0, 5);
    Block* t2 = list.append(t, 6, 16);
    Block* textMemo = list.append(makeMemo(t, u"tm"), 0, 2);
    Block* codeMemo = list.append(makeMemo(code, u"cm"), 0, 2);

    // The expected block is the one the memo would be placed behind. A memo of an ordinary code
    // goes in front of the code memos already at the end, hence behind textMemo, whereas memos of
    // the project's two own codes go behind codeMemo.
    const struct {
        const char* what;
        std::shared_ptr<Memoable> owner;
        const Block* expected;
    } cases[] = {
        {"memo of a text", t, codeMemo}, // behind the trailing memos of another kind
        {"memo of a code", code, textMemo},
        {"memo of the memo code", project->getMemoCode(), codeMemo},
        {"memo of the AI memo code", project->getAIMemoCode(), codeMemo},
        {"memo of a comment", late, t2},
        {"memo of an early comment", early, t1},
    };
    for (const auto& c : cases) {
        // The probe is asked about but not linked, so the list is the same for every row.
        Block* probe = BlockList::make(makeMemo(c.owner, u"m"), 0, 1);
        EXPECT_EQ(Block::getInsertionBlock(list.first, probe), c.expected) << c.what;
        delete probe;
    }
    // A block of a listed document follows its last block starting at or before it.
    Block* probe = BlockList::make(t, 3, 1);
    // t1 starts at 0 and t2 at 6, so a start of 3 selects t1.
    EXPECT_EQ(Block::getInsertionBlock(list.first, probe), t1);
    delete probe;
    EXPECT_EQ(Block::getInsertionBlock(list.first, nullptr), nullptr);
}

TEST_F(BlockTest, CommentMemosSplitBlocksAndJoinTheGroup) {
    auto t = makeText(u"one two three\u2029next");
    BlockList list;
    Block* whole = list.append(t, 0, 13);
    list.append(t, 14, 4);
    // The comment ends inside the block: the block splits at its end.
    auto comment = std::make_shared<Comment>(t, Range(4, 3));
    Block* memoBlock = BlockList::make(makeMemo(comment, u"note"), 0, 4);
    list.first = Block::addBlock(list.first, memoBlock);
    // Two blocks, the memo and the tail cut off at 7, the end of the comment [4,7). The first
    // block [0,13) became [0,7) and [7,13) with the memo in between.
    ASSERT_EQ(list.count(), 4);
    EXPECT_EQ(list.first, whole);
    EXPECT_EQ(whole->getRange(), Range(0, 7));
    EXPECT_EQ(whole->getNextBlock(), memoBlock);
    EXPECT_EQ(memoBlock->getNextBlock()->getRange(), Range(7, 6));
    // The memo and the cut-off tail keep the leader of the block that was split, so the paragraph
    // remains one group.
    EXPECT_EQ(memoBlock->getGroupLeader(), whole->getGroupLeader());
    EXPECT_EQ(memoBlock->getNextBlock()->getGroupLeader(), whole->getGroupLeader());

    // A comment ending where a block ends splits nothing.
    auto atEnd = std::make_shared<Comment>(t, Range(14, 4));
    Block* second = BlockList::make(makeMemo(atEnd, u"n2"), 0, 2);
    list.first = Block::addBlock(list.first, second);
    // The comment ends at 18, the end of the last block, so a single block is added and it becomes
    // the end of the list.
    EXPECT_EQ(list.count(), 5);
    EXPECT_EQ(Block::getLastBlock(list.first), second);
    EXPECT_EQ(second->getPrevBlock()->getRange(), Range(14, 4));
}

TEST_F(BlockTest, AddBlockMergesATouchingBlock) {
    auto t = makeText(u"0123456789abcdef");
    BlockList list;
    Block* first = list.append(t, 0, 5);
    CountingPolicy policy;
    policy.affected = {first};
    first->clearDirty();
    Block* touching = BlockList::make(t, 5, 3);
    // addBlock takes this pointer by reference and redirects it to the block that absorbed the new
    // one. After the merge `touching` still has the old address and must not be used.
    Block* added = touching;
    EXPECT_EQ(Block::addBlock(list.first, added), first);
    EXPECT_EQ(added, first);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(first->getRange(), Range(0, 8));

    Block* apart = BlockList::make(t, 10, 3);
    // [10,13) does not touch [0,8), so the block stays separate. Its policy is asked once, and the
    // blocks it names are marked dirty; clearing the flag first ties it to this call.
    apart->setQuotePolicy(&policy);
    first->clearDirty();
    Block::addBlock(list.first, apart);
    EXPECT_EQ(list.count(), 2);
    EXPECT_EQ(policy.calls, 1);
    EXPECT_TRUE(first->isDirty());

    // A block of a document not in the list goes in front of it.
    auto other = makeText(u"other");
    Block* b0 = BlockList::make(other, 0, 5);
    list.first = Block::addBlock(list.first, b0);
    EXPECT_EQ(list.first, b0);
    Block* later = BlockList::make(other, 0, 2);
    list.first = Block::addBlock(list.first, later); // merges into b0
    EXPECT_EQ(later, b0);
    // The block [0,2) lay inside b0 [0,5), so merging it left the range as it was; lengths are not
    // simply added up.
    EXPECT_EQ(blockShow(list.ranges(nullptr)), "[0,5)[0,8)[10,13)");

    // A block of a text starting at 0 with a predecessor still takes the block after it.
    BlockList second;
    second.append(makeText(u"before"), 0, 6);
    Block* t0 = second.append(t, 0, 4);
    Block* t1 = BlockList::make(t, 10, 2);
    second.first = Block::addBlock(second.first, t1);
    EXPECT_EQ(t0->getNextBlock(), t1);
}

TEST_F(BlockTest, AutoSplitAtEveryBlockSeparator) {
    auto t = makeText(u"a\u2029b\u2029\u2029c");
    BlockList list;
    Block* b = list.append(t, 0, 6);
    b->autoSplitBlock();
    // The separators at 1, 3 and 4 end up in no block. The two adjacent ones leave the empty block
    // [4,4), which stands for the empty paragraph.
    EXPECT_EQ(blockShow(list.ranges(t.get())), "[0,1)[2,3)[4,4)[5,6)");

    auto leading = makeText(u"\u2029x\ny\u2029");
    BlockList other;
    other.append(leading, 0, 5)->autoSplitBlock();
    // A newline splits just as a paragraph sign does. A separator at the very start or end leaves
    // an empty block on that side, [0,0) and [5,5).
    EXPECT_EQ(blockShow(other.ranges(nullptr)), "[0,0)[1,2)[3,4)[5,5)");
}

TEST_F(BlockTest, AParagraphEndBeforeACommentMemoMovesBehindIt) {
    {
        auto t = makeText(u"abc\u2029def");
        auto comment = std::make_shared<Comment>(t, Range(0, 3));
        BlockList list;
        Block* head = list.append(t, 0, 4); // holds the paragraph sign
        Block* memoBlock = list.append(makeMemo(comment, u"note"), 0, 4);
        Block* tail = list.append(t, 4, 3);
        // The case needs a memo whose comment ends where the head's visible text ends: at 3, right
        // before the paragraph sign that the head still holds.
        ASSERT_TRUE(memoBlock->isMemoStartAfterComment());
        // The next block of the text touches: it takes the separator over.
        EXPECT_EQ(head->autoSplitOneBlock(), tail);
        EXPECT_EQ(head->getRange(), Range(0, 3));
        // The tail grows forwards from [4,7) to [3,7). Here the separator stays in a block,
        // whereas autoSplitBlock leaves it out of them.
        EXPECT_EQ(tail->getRange(), Range(3, 4));
    }
    {
        auto t = makeText(u"abc\u2029");
        auto comment = std::make_shared<Comment>(t, Range(0, 3));
        BlockList list;
        Block* head = list.append(t, 0, 4);
        Block* memoBlock = list.append(makeMemo(comment, u"note"), 0, 4);
        Block* taker = head->autoSplitOneBlock();
        // Without one, a new block behind the memo holds just the separator.
        ASSERT_NE(taker, nullptr);
        EXPECT_EQ(head->getRange(), Range(0, 3));
        EXPECT_EQ(taker->getRange(), Range(3, 1));
        EXPECT_EQ(taker->getPrevBlock(), memoBlock);
        EXPECT_EQ(taker->getNextBlock(), nullptr);
    }
}

TEST_F(BlockTest, SplitMergeAndDelete) {
    auto t = makeText(u"0123456789abcdefghij");
    BlockList list;
    Block* b = list.append(t, 0, 10);
    b->setCaret(6, true);
    b->splitOn(6); // at the caret: the caret goes to the new block's start
    ASSERT_EQ(list.count(), 2);
    Block* right = b->getNextBlock();
    EXPECT_EQ(right->getRange(), Range(6, 4));
    EXPECT_EQ(Block::getBlockWithCaret(list.first), right);
    EXPECT_EQ(right->getCaretPos(), 6);
    EXPECT_EQ(right->getGroupLeader(), b->getGroupLeader());

    // Splits outside the block change nothing.
    b->splitOn(-3);
    // b is [0,6) by now, so 6 is its end and splitting there would give an empty right part. 9
    // lies in its neighbour and has no effect either.
    b->splitOn(6);
    b->splitOn(9);
    right->splitOn(2); // before its start
    EXPECT_EQ(blockShow(list.ranges(nullptr)), "[0,6)[6,10)");

    b->setCaret(2, true);
    // A successful merge takes `right` out of the list, so that pointer must not be used from here
    // on.
    EXPECT_TRUE(b->merge(right));
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(b->getRange(), Range(0, 10));
    EXPECT_EQ(b->getCaretPos(), 2);
    auto other = makeText(u"x");
    Block* foreign = BlockList::make(other, 0, 1);
    EXPECT_FALSE(b->merge(foreign));
    EXPECT_FALSE(b->merge(nullptr));
    // A refused merge leaves the other block alone, and it still belongs to the test.
    delete foreign;

    // Deleting the block between two touching blocks merges them.
    b->splitOn(4);
    Block* between = BlockList::make(other, 0, 1);
    b->insert(between, false);
    EXPECT_EQ(list.count(), 3);
    // With the block between them gone, [0,4) and [4,10) of the same text touch and become one.
    // The return value is the block that remains.
    Block* survivor = Block::deleteBlock(between);
    EXPECT_EQ(survivor, b);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(b->getRange(), Range(0, 10));
    EXPECT_EQ(Block::deleteBlock(nullptr), nullptr);

    // merge keeps the caret of the merged block and merges a successor that now touches.
    b->splitOn(3);
    // The list is now [0,2), [2,3), [3,10). Merging the middle block makes b [0,3), which touches
    // the last block, so that one call brings the list down to a single block.
    b->splitOn(2);
    Block* mid = b->getNextBlock();
    mid->setCaret(2, true);
    b->merge(mid);
    EXPECT_EQ(list.count(), 1);
    EXPECT_EQ(b->getCaretPos(), 2);
}

TEST_F(BlockTest, ADeletedLeaderHandsOnEveryFollowerAlsoBehindAnotherGroup) {
    // Lines of different texts, so that no deletion merges its neighbours.
    std::vector<std::shared_ptr<Text>> texts;
    BlockList list;
    std::vector<Block*> b;
    for (int i = 0; i < 6; ++i) {
        texts.push_back(makeText(u"line"));
        b.push_back(list.append(texts.back(), 0, 4));
    }
    // b0 leads b1 and, behind b2's own group of b2 and b3, also b4; b5 leads itself.
    b[1]->setGroupLeader(b[0]);
    // Leaders are set explicitly, since blocks of different texts do not join a group on being
    // appended.
    b[3]->setGroupLeader(b[2]);
    b[4]->setGroupLeader(b[0]);
    // The count leaves out the leader itself: b1 and b4 follow b0.
    EXPECT_EQ(b[0]->getFollowerCount(), 2);
    EXPECT_EQ(b[2]->getFollowerCount(), 1);

    // b1 directly follows the deleted leader and takes over as its own leader. b4 does not move to
    // b1, because the group of b2 and b3 stands between them.
    list.first = Block::deleteBlock(b[0]);
    ASSERT_EQ(list.first, b[1]);
    EXPECT_EQ(b[1]->getGroupLeader(), b[1]);
    EXPECT_EQ(b[3]->getGroupLeader(), b[2]) << "another leader's group stays as it was";
    EXPECT_EQ(b[4]->getGroupLeader(), b[4]) << "the follower behind another group leads itself";

    // A follower leaving its group is no longer counted by its leader, a deleted one neither.
    b[5]->setGroupLeader(b[4]);
    EXPECT_EQ(b[4]->getFollowerCount(), 1);
    b[3]->setAsGroupLeader();
    EXPECT_EQ(b[2]->getFollowerCount(), 0);
    // Neither this block nor b2 below is the head, so the list still starts at b[1] and the return
    // value can be ignored.
    Block::deleteBlock(b[5]);
    EXPECT_EQ(b[4]->getFollowerCount(), 0);
    Block::deleteBlock(b[2]);
    EXPECT_EQ(b[3]->getGroupLeader(), b[3]);
    EXPECT_EQ(list.count(), 3);
}

TEST_F(BlockTest, DeleteBlocksOfADocument) {
    auto t = makeText(u"aa\u2029bb\u2029cc");
    auto u = makeText(u"uuuu");
    BlockList list;
    Block* t1 = list.append(t, 0, 2);
    Block* u1 = list.append(u, 0, 4);
    Block* t2 = list.append(t, 3, 2);
    list.append(t, 6, 2);
    // u1 stands between t1 and t2, so t2 starts a group of its own, although both show the same
    // text.
    EXPECT_EQ(t2->getGroupLeader(), t2);
    // Naming t2 limits the deletion: t2 and the block [6,8) behind it go, while t1 remains
    // although it shows the same text. The later calls pass null and remove whatever is left of
    // the document.
    list.first = Block::deleteBlocksForDocument(list.first, t.get(), t2);
    EXPECT_EQ(blockShow(list.ranges(nullptr)), "[0,2)[0,4)");
    EXPECT_EQ(list.first, t1);
    list.first = Block::deleteBlocksForDocument(list.first, t.get(), nullptr);
    EXPECT_EQ(list.first, u1);
    EXPECT_EQ(list.count(), 1);
    list.first = Block::deleteBlocksForDocument(list.first, u.get(), nullptr);
    EXPECT_EQ(list.first, nullptr);
}

TEST_F(BlockTest, NarrowExtendAndMove) {
    // A removal covering exactly one block: an empty block that its predecessor absorbs.
    {
        auto t = makeText(u"012\u2029456\u2029abc");
        BlockList list;
        list.append(t, 0, 11)->autoSplitBlock();
        ASSERT_EQ(blockShow(list.ranges(nullptr)), "[0,3)[4,7)[8,11)");
        // Takes out the first separator and "456", the very range that is then passed to
        // narrowBlock. The middle block shrinks to nothing and is absorbed, and [8,11) moves back
        // by 4 to [4,7).
        t->removeContent(Range(3, 4));
        Block::narrowBlock(list.first, Range(3, 4), list.first);
        EXPECT_EQ(blockShow(list.ranges(nullptr)), "[0,3)[4,7)");
        EXPECT_EQ(list.count(), 2);
    }
    // An empty block inside the removed range is deleted.
    {
        auto t = makeText(u"ab\u2029\u2029cd\u2029ef");
        BlockList list;
        list.append(t, 0, 9)->autoSplitBlock();
        ASSERT_EQ(blockShow(list.ranges(nullptr)), "[0,2)[3,3)[4,6)[7,9)");
        t->removeContent(Range(1, 5)); // "a" + PAR + "ef"
        Block::narrowBlock(list.first, Range(1, 5), list.first);
        // "ab" loses its b, the blocks [3,3) and [4,6) lie wholly in the removed [1,6) and vanish,
        // and [7,9) moves back by 5.
        EXPECT_EQ(blockShow(list.ranges(nullptr)), "[0,1)[2,4)");
    }
    // Typing into an empty block marks its predecessor dirty.
    {
        auto t = makeText(u"ab\u2029\u2029cd");
        BlockList list;
        list.append(t, 0, 6)->autoSplitBlock();
        Block* first = list.first;
        Block* empty = first->getNextBlock();
        ASSERT_TRUE(empty->isEmpty());
        // Cleared so that a dirty flag found later can come from nothing but the insertion.
        first->clearDirty();
        t->insertTextWithParStarts(3, u"x", {});
        // The empty block grows to [3,4), and the block behind it shifts by one from [4,6) to
        // [5,7).
        Block::extendBlock(empty, Range(3, 1));
        EXPECT_TRUE(first->isDirty());
        EXPECT_EQ(blockShow(list.ranges(nullptr)), "[0,2)[3,4)[5,7)");
    }
    // Moving backwards merges with a touching predecessor.
    {
        auto t = makeText(u"0123456789");
        BlockList list;
        list.append(t, 0, 4);
        Block* m = list.append(makeText(u"m"), 0, 1);
        Block* later = list.append(t, 6, 2);
        Block* last = list.append(t, 8, 1);
        Block::deleteBlock(m);
        // `later` moves from [6,8) to [4,6), touches [0,4) and merges into it. `last` shifts along
        // to [6,7) and stays separate although it touches too.
        Block::moveBlocks(later, -2);
        EXPECT_EQ(blockShow(list.ranges(nullptr)), "[0,6)[6,7)");
        (void)last;
    }
}

TEST_F(BlockTest, BadInputChangesNothing) {
    // Null blocks and an empty list.
    Block* nothing = nullptr;
    EXPECT_EQ(Block::addBlock(nullptr, nothing), nullptr);
    Block::narrowBlock(nullptr, Range(0, 3), nothing);
    Block::extendBlock(nullptr, Range(0, 3));
    Block::moveBlocks(nullptr, 4);
    EXPECT_EQ(Block::deleteBlocksForDocument(nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(Block::getInsertionBlock(nullptr, nullptr), nullptr);
    EXPECT_EQ(Block::getBlockWithCaret(nullptr), nullptr);
    // The dereferenced temporary supplies the int that the reference parameter needs and lives
    // until the end of the statement.
    EXPECT_EQ(Block::findLastBlockOfPassage(nullptr, nullptr, *std::make_unique<int>(0)), nullptr);
    Block::deleteAllBlock(nullptr);

    auto t = makeText(u"abc\u2029def");
    BlockList list;
    Block* first = list.append(t, 0, 3);
    first->insert(nullptr, false);
    EXPECT_EQ(list.count(), 1);
    // A new block into an empty list becomes its first.
    BlockList other;
    Block* alone = BlockList::make(t, 4, 3);
    other.first = Block::addBlock(nullptr, alone);
    EXPECT_EQ(other.first, alone);
    // Positions outside every block.
    EXPECT_EQ(Block::getBlockOnPos(-4, t.get(), list.first), nullptr);
    Block* stray = BlockList::make(t, 9, 1);
    Block::insertBlockOn(50, stray, t.get(), list.first); // no block holds 50
    EXPECT_EQ(list.count(), 1);
    // The block stayed unlinked, so it still belongs to the test and is deleted by it.
    EXPECT_EQ(stray->getPrevBlock(), nullptr);
    delete stray;
    // Blocks without document.
    Block* none = list.append(nullptr, 0, 2);
    EXPECT_TRUE(none->hasNoDocument());
    EXPECT_EQ(none->autoSplitOneBlock(), nullptr);
    EXPECT_FALSE(none->isEndingWithSeparator());
    EXPECT_FALSE(first->merge(none));
    EXPECT_EQ(none->getParNum(), -1);
    EXPECT_FALSE(none->isEmptyPara());
    // A range beyond the content splits at the separators it holds and nothing more.
    Block* beyond = list.append(t, 2, 40);
    // The content is 7 characters long with its separator at 3, while the block claims [2,42). The
    // part behind the separator keeps the excessive end 42; the length is not cut to the content.
    beyond->autoSplitBlock();
    EXPECT_EQ(blockShow(list.ranges(t.get())), "[0,3)[2,3)[4,42)");
    StyledText shown(t.get(), Block::getLastBlock(list.first)->getRange(), nullptr, false, 1.0);
    // The range [4,42) yields just the existing characters 4 to 6, so an end beyond the content
    // does no harm when the text is read.
    EXPECT_EQ(shown.getText(), u"def");
    // A removal or insertion of nothing changes nothing.
    Block::narrowBlock(first, Range(1, 0), list.first);
    Block::extendBlock(first, Range(1, 0));
    EXPECT_EQ(first->getRange(), Range(0, 3));
}

} // namespace
