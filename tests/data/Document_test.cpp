/*
 * Checks that a Document's text, its paragraph starts and its numbering of non-empty paragraphs
 * stay in step through edits, appends and replacements. The starts a document keeps while it is
 * edited are compared with those computeParaStarts derives from the finished text, and the
 * paragraph numbers with a plain scan written here. The edit table builds a fresh document per
 * row, while the step list keeps changing a single one, so its steps depend on their order. Other
 * tests cover exceptions, change events, position queries and unique titles. Positions count
 * UTF-16 units, and a separator belongs to the paragraph it ends.
 */
#include "data/Document.h"

#include "ModelFixture.h"
#include "common/test_env.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentRegistry.h"
#include "data/DocumentRegistryObserver.h"
#include "data/Text.h"

#include <functional>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <utf8.h>

namespace {

// Gives paragraph starts in the form insertTextWithParStarts takes them: relative to the inserted
// text and without a leading 0, since the beginning of the text opens no new paragraph by itself.
// For "1", separator, "2", separator the result is {2, 4}; inserted at position 1, these become
// the starts 3 and 5.
std::vector<int> relativeStarts(const kastr& text) {
    std::vector<int> rel;
    for (size_t i = 0; i < text.size(); ++i)
        if (text[i] == u'\u2029')
            rel.push_back(static_cast<int>(i) + 1);
    return rel;
}

/// The index among the non-empty paragraphs of the last one starting at or before the
/// position, counted on the content alone (a paragraph is non-empty when it holds a character
/// besides its separator).
int nonemptyParagraphOf(const kastr& content, int pos) {
    // Stays -1 until a non-empty paragraph has been met. With two separators followed by "ab",
    // position 0 gives -1 and position 2 gives 0.
    int index = -1;
    size_t start = 0;
    for (;;) {
        // The cast keeps the comparison signed: pos can be -1, which would turn into a huge
        // unsigned value and never be exceeded.
        if (static_cast<int>(start) > pos)
            return index;
        const size_t sep = content.find(u'\u2029', start);
        const size_t end = sep == kastr::npos ? content.size() : sep;
        // An empty paragraph does not advance the index, so a position in it gets the number of
        // the non-empty one before it: in "ab", two separators, "cde", position 3 gives 0.
        if (end > start)
            ++index;
        // Without a further separator this was the last paragraph, so positions beyond the content
        // get its answer too.
        if (sep == kastr::npos)
            return index;
        start = sep + 1;
    }
}

/// Every position from before the content to after it answers as the content alone says.
void expectNonemptyParagraphsFollowTheContent(const Document& doc) {
    const kastr& content = doc.getContent();
    // size() is unsigned and is cast before the comparison; otherwise pos = -1 would compare as a
    // huge number and the loop would not run at all.
    for (int pos = -1; pos <= static_cast<int>(content.size()) + 1; ++pos)
        EXPECT_EQ(doc.getNonemptyParagraphByPosition(pos), nonemptyParagraphOf(content, pos))
            << "at " << pos;
}

// One row of the edit table. The insert flag selects the operation: an insertion uses text and
// ignores length, a removal uses length and ignores text, and pos applies to both.
struct Edit {
    const char* name;
    kastr initial;
    bool insert;
    int pos;
    kastr text; // inserted text
    int length; // removed length
    kastr expected;
};

class RecordingDocumentObserver : public DocumentRegistryObserver {
public:
    // Both vectors grow in the same call, so equal indexes in ranges and modes refer to the same
    // event.
    void afterUpdateDocument(const DocumentChangeEvent& e) override {
        ranges.push_back(e.getRange());
        modes.push_back(e.getMode());
    }
    std::vector<Range> ranges;
    std::vector<EditMode> modes;
};

} // namespace

class DocumentEditTest : public ProjectTest {};

TEST_F(DocumentEditTest, EditsKeepContentAndParagraphStarts) {
    const kastr P = u"\u2029";
    // Both markers are single UTF-16 units from the private use area, so each takes one position
    // and is inserted or removed like a letter.
    const kastr TS = u"\uF475";
    const kastr PER = u"\uF476";
    // The removal across paragraphs shows the arithmetic: positions 1 to 7 run from "b" to "f" and
    // include two of the three separators, so the starts 0, 3, 6, 9 shrink to 0 and 2.
    const std::vector<Edit> edits = {
        {"insert at start", u"abc", true, 0, u"xy", 0, u"xyabc"},
        {"insert in middle", u"abc", true, 1, u"xy", 0, u"axybc"},
        {"insert at end", u"abc", true, 3, u"xy", 0, u"abcxy"},
        {"insert paragraph sign", u"abcd", true, 2, P, 0, u"ab" + P + u"cd"},
        {"insert two paragraphs", u"ab" + P + u"cd", true, 1, u"1" + P + u"2" + P, 0,
         u"a1" + P + u"2" + P + u"b" + P + u"cd"},
        {"insert at a paragraph start", u"ab" + P + u"cd", true, 3, u"zz", 0, u"ab" + P + u"zzcd"},
        {"insert before a paragraph sign", u"ab" + P + u"cd", true, 2, u"zz", 0,
         u"abzz" + P + u"cd"},
        {"insert into empty", u"", true, 0, P + P, 0, P + P},
        {"insert markers", u"ab", true, 1, PER + u"A: " + TS, 0, u"a" + PER + u"A: " + TS + u"b"},
        {"remove at start", u"abcdef", false, 0, u"", 2, u"cdef"},
        {"remove in middle", u"abcdef", false, 2, u"", 2, u"abef"},
        {"remove at end", u"abcdef", false, 4, u"", 2, u"abcd"},
        {"remove to end with -1", u"abcdef", false, 2, u"", -1, u"ab"},
        {"remove clamps beyond the end", u"abcdef", false, 4, u"", 10, u"abcd"},
        {"remove a paragraph sign", u"ab" + P + u"cd", false, 2, u"", 1, u"abcd"},
        {"remove across paragraphs", u"ab" + P + u"cd" + P + u"ef" + P + u"gh", false, 1, u"", 7,
         u"a" + P + u"gh"},
        {"remove a paragraph's text", u"ab" + P + u"cd" + P + u"ef", false, 3, u"", 2,
         u"ab" + P + P + u"ef"},
        {"remove the last paragraph's text", u"ab" + P + u"cd", false, 3, u"", 2, u"ab" + P},
        {"remove a marker", u"a" + PER + u"b" + TS + u"c", false, 1, u"", 1, u"ab" + TS + u"c"},
        {"remove everything", u"ab" + P + u"cd", false, 0, u"", 5, u""},
    };
    for (const Edit& e : edits) {
        SCOPED_TRACE(e.name);
        auto doc = std::make_shared<Document>(project);
        doc->setContent(e.initial, Document::computeParaStarts(e.initial));
        if (e.insert)
            doc->insertTextWithParStarts(e.pos, e.text, relativeStarts(e.text));
        else {
            Range r(e.pos, 0);
            r.setLength(e.length); // the constructor would normalise a length of -1
            doc->removeContent(r);
        }
        EXPECT_EQ(doc->getContent(), e.expected);
        // The document adjusted its starts during the edit; recomputing them from the expected
        // text reveals one that was wrongly shifted, kept or lost. After "zz" goes in at position
        // 3, which is itself a paragraph start, 3 must remain a start and not move to 5.
        EXPECT_EQ(doc->getParaStarts(), Document::computeParaStarts(e.expected));
        expectNonemptyParagraphsFollowTheContent(*doc);
    }
}

TEST_F(DocumentEditTest, NonemptyParagraphNumbersFollowEveryKindOfEdit) {
    const kastr P = u"\u2029";
    auto doc = std::make_shared<Document>(project);
    // Begins and ends with an empty paragraph. When it is appended, the target also ends with an
    // empty one, so empty paragraphs meet at the join.
    Document other(project);
    other.setContent(P + u"x" + P, Document::computeParaStarts(P + u"x" + P));
    // Each step edits what the one before it left, so the positions hold only in this order. The
    // four paragraphs give "ab", three separators and "c"; position 4 is the empty third
    // paragraph, which takes "z". The separator inserted at 1 moves "z" to 5, where the next step
    // removes it, and the separators then removed are those at 3 and 4.
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"new", [] {}},
        {"paragraphs set",
         [&] {
             doc->setContent(std::vector<kastr>{u"ab", u"", u"", u"c"});
         }},
        {"text into an empty paragraph", [&] { doc->insertTextWithParStarts(4, u"z", {}); }},
        {"separator inserted", [&] { doc->insertTextWithParStarts(1, P, {1}); }},
        {"a paragraph's text removed", [&] { doc->removeContent(Range(5, 1)); }},
        {"separators removed", [&] { doc->removeContent(Range(3, 2)); }},
        {"empty paragraph appended", [&] { doc->appendParagraph(u""); }},
        {"text appended to it", [&] { doc->appendText(u"q"); }},
        {"another empty one", [&] { doc->appendParagraph(u""); }},
        {"a document appended", [&] { doc->appendDocument(other); }},
        {"content taken over",
         [&] { doc->setContent(P + P + u"ab", Document::computeParaStarts(P + P + u"ab")); }},
        {"content swapped",
         [&] {
             // The text and its starts are handed over as a pair and have to match: "a" with two
             // separators has the starts 0, 2 and 3, the last two belonging to empty paragraphs.
             kastr content = u"a" + P + P;
             std::vector<int> starts = Document::computeParaStarts(content);
             doc->swapContent(content, starts);
         }},
        {"everything removed", [&] { doc->removeContent(Range(0, doc->getContentLength())); }},
    };
    for (const auto& [name, step] : steps) {
        SCOPED_TRACE(name);
        step();
        // A fatal check, because a wrong state would make the positions of the following steps
        // meaningless.
        ASSERT_EQ(doc->getParaStarts(), Document::computeParaStarts(doc->getContent()));
        expectNonemptyParagraphsFollowTheContent(*doc);
    }
    // The last step emptied the document, so this range reaches beyond its content, and the copy
    // still has to give consistent paragraph numbers.
    const Document copy(*doc, Range(0, 2));
    expectNonemptyParagraphsFollowTheContent(copy);
}

TEST_F(DocumentEditTest, ParagraphStartAlreadyPresentIsNotAddedTwice) {
    // Undoing the removal of "X" at a paragraph start passes that start back.
    auto doc = std::make_shared<Document>(project);
    const kastr content = u"ab\u2029cd";
    doc->setContent(content, Document::computeParaStarts(content));
    // Relative start 0 at position 3 means 3, which {0, 3} already holds. A second entry would
    // describe a paragraph that has no separator in the text.
    doc->insertTextWithParStarts(3, u"X", {0});
    EXPECT_EQ(doc->getContent(), u"ab\u2029Xcd");
    EXPECT_EQ(doc->getParaStarts(), (std::vector<int>{0, 3}));
}

TEST_F(DocumentEditTest, BadPositionsThrowAndChangeNothing) {
    auto doc = std::make_shared<Document>(project);
    doc->setContent(u"abc", {0});
    // Position 3, just after the last character, is still valid for an insertion, as the edit
    // table shows; 4 is the first one that throws.
    EXPECT_THROW(doc->insertTextWithParStarts(4, u"x", {}), std::out_of_range);
    EXPECT_THROW(doc->insertTextWithParStarts(-1, u"x", {}), std::out_of_range);
    // The start of a removal must lie within the content, whereas an excessive length is merely
    // cut off, as the table row with length 10 shows.
    EXPECT_THROW(doc->removeContent(Range(4, 1)), std::out_of_range);
    EXPECT_EQ(doc->getContent(), u"abc");
}

TEST_F(DocumentEditTest, EditsSendEventsUnlessSwitchedOff) {
    auto doc = std::make_shared<Document>(project);
    DocumentRegistry::insert(doc, -1, project, false);
    RecordingDocumentObserver observer;
    const ObserverRegistration observerRegistration =
        DocumentRegistry::enregisterObserver(&observer, true);
    doc->appendText(u"abc");
    // The separator counts as part of the appended paragraph, so the event covers three positions
    // from 3 on: the separator and "de".
    doc->appendParagraph(u"de");
    doc->insertTextWithParStarts(1, u"XY", {});
    // The content is "aXYbc", separator, "de" here. Removing "aX" moves the second paragraph's
    // start from 6 to 4.
    doc->removeContent(Range(0, 2));
    // Only the notice is switched off: the next append still changes the content but adds no fifth
    // event.
    doc->setInfoOnUpdate(false);
    doc->appendText(u"silent");
    DocumentRegistry::deregisterObserver(&observer);

    // Must be fatal, since the checks below index the vectors up to 3.
    ASSERT_EQ(observer.ranges.size(), 4u);
    EXPECT_EQ(observer.ranges[0], Range(0, 3));
    EXPECT_EQ(observer.modes[0], EditMode::APPEND);
    EXPECT_EQ(observer.ranges[1], Range(3, 3));
    EXPECT_EQ(observer.modes[1], EditMode::APPEND);
    EXPECT_EQ(observer.ranges[2], Range(1, 2));
    EXPECT_EQ(observer.modes[2], EditMode::INSERT);
    EXPECT_EQ(observer.ranges[3], Range(0, 2));
    EXPECT_EQ(observer.modes[3], EditMode::DELETE);
    EXPECT_EQ(doc->getContent(), u"Ybc\u2029desilent");
    EXPECT_EQ(doc->getParaStarts(), (std::vector<int>{0, 4}));
}

TEST(DocumentTest, CharactersOutsideTheBasicPlaneCountTwo) {
    // Expected lengths were computed by python3 as len(s.encode('utf-16-le')) // 2.
    std::istringstream lines(
        katest::readFile(std::string(KA_TEST_DATA_DIR) + "/model/utf16_lengths.tsv"));
    std::string line;
    int checked = 0;
    while (std::getline(lines, line)) {
        // Blank lines and lines beginning with # are skipped, so a sample text in the table cannot
        // itself begin with #.
        if (line.empty() || line[0] == '#')
            continue;
        // The last tab separates the text from its expected length, so the text may contain tabs
        // of its own.
        const auto tab = line.rfind('\t');
        ASSERT_NE(tab, std::string::npos);
        const std::string utf8 = line.substr(0, tab);
        const int expected = std::stoi(line.substr(tab + 1));
        Document doc;
        kastr content = utf8::utf8to16(utf8);
        doc.setContent(content, Document::computeParaStarts(content));
        EXPECT_EQ(doc.getContentLength(), expected) << utf8;
        ++checked;
    }
    // Guards against a table with no usable lines, for which the loop would pass without checking
    // anything.
    EXPECT_GE(checked, 5);

    // Removing a surrogate pair takes two positions; paragraph starts after it move by two.
    Document doc;
    // The emoji takes positions 1 and 2, the separator 3 and "b" 4, hence the start at 4. Removing
    // both halves of the pair brings it down to 2.
    const kastr content = u"a\U0001F600\u2029b";
    doc.setContent(content, Document::computeParaStarts(content));
    EXPECT_EQ(doc.getParaStarts(), (std::vector<int>{0, 4}));
    doc.removeContent(Range(1, 2));
    EXPECT_EQ(doc.getContent(), u"a\u2029b");
    EXPECT_EQ(doc.getParaStarts(), (std::vector<int>{0, 2}));
}

TEST(DocumentTest, ParagraphQueries) {
    Document doc;
    doc.setContent(std::vector<kastr>{u"ab", u"", u"cde"});
    EXPECT_EQ(doc.getContent(), u"ab\u2029\u2029cde");
    EXPECT_EQ(doc.getParaStarts(), (std::vector<int>{0, 3, 4}));
    // Position 2 is the first separator, which still counts as paragraph 0; position 3 is the
    // separator that makes up the whole of empty paragraph 1.
    EXPECT_EQ(doc.getParagraphIndexByCharIndex(2), 0);
    EXPECT_EQ(doc.getParagraphIndexByCharIndex(3), 1);
    EXPECT_EQ(doc.getParagraphIndexByCharIndex(6), 2);
    EXPECT_EQ(doc.getParaStartForPosition(5), 4);
    // The argument is a paragraph index here, not a position: the paragraphs are 0 to 2, so 3 has
    // no start and gives -1.
    EXPECT_EQ(doc.getParaStartPosition(3), -1);
    // The range includes the closing separator, which getTextForParagraph leaves out. The last
    // paragraph has none, so its range is just the three letters.
    EXPECT_EQ(doc.getParaRange(0), Range(0, 3));
    EXPECT_EQ(doc.getParaRange(2), Range(4, 3));
    EXPECT_TRUE(doc.isLastPara(2));
    EXPECT_EQ(doc.getTextForParagraph(0), u"ab");
    EXPECT_EQ(doc.getTextForParagraph(1), u"");
    EXPECT_EQ(doc.getTextForParagraph(2), u"cde");
    // The end of the range counts as well: Range(3, 1) ends at 4, and the start at 4 is included.
    EXPECT_EQ(doc.getParaStartsInRange(Range(3, 1)), (std::vector<int>{3, 4}));
    // A length past the end is cut off, and a start exactly at the end, 7, gives an empty text.
    EXPECT_EQ(doc.getSubcontent(5, 10), u"de");
    EXPECT_EQ(doc.getSubcontent(7, 1), u"");
    EXPECT_TRUE(doc.isParSign(2));
    // The positions just outside the content, -1 and 7, count as separators, so both edges of the
    // text act as paragraph borders.
    EXPECT_TRUE(doc.isParSign(-1));
    EXPECT_TRUE(doc.isParSign(7));
    EXPECT_FALSE(doc.isParSign(0));
}

TEST(DocumentTest, MarkersAndInvisiblePositions) {
    Document doc;
    // The positions are: person marker 0, "A" 1, colon 2, blank 3, "x" 4, no-break space 5,
    // timestamp marker 6, separator 7, blank 8. The length is 9, which makes 9 the first position
    // outside.
    const kastr content = u"\uF476A: x\u00A0\uF475\u2029 ";
    doc.setContent(content, Document::computeParaStarts(content));
    EXPECT_TRUE(doc.isPersonCharAt(0));
    EXPECT_FALSE(doc.isPersonCharAt(-1));
    EXPECT_FALSE(doc.isPersonCharAt(100));
    EXPECT_EQ(doc.getPersonCharPositions(), (std::vector<int>{0}));
    EXPECT_FALSE(doc.isInvisiblePosition(0)); // markers are visible
    EXPECT_TRUE(doc.isInvisiblePosition(3));  // blank
    EXPECT_TRUE(doc.isInvisiblePosition(5));  // no-break space
    EXPECT_FALSE(doc.isInvisiblePosition(6)); // timestamp marker
    EXPECT_TRUE(doc.isInvisiblePosition(7));  // paragraph sign
    EXPECT_TRUE(doc.isInvisiblePosition(9));  // outside
    EXPECT_TRUE(doc.isUnicodePunctuation(2));
}

TEST_F(DocumentEditTest, AppendDocumentJoinsParagraphs) {
    auto a = std::make_shared<Document>(project);
    a->setContent(u"ab\u2029", {0, 3}); // empty last paragraph takes the first appended one
    Document b(project);
    b.setContent(u"cd\u2029ef", {0, 3});
    // The second document's starts move by the 3 positions already there: 0 becomes 3, which
    // exists already and is kept once, and 3 becomes 6.
    a->appendDocument(b);
    EXPECT_EQ(a->getContent(), u"ab\u2029cd\u2029ef");
    EXPECT_EQ(a->getParaStarts(), (std::vector<int>{0, 3, 6}));

    auto c = std::make_shared<Document>(project);
    c->setContent(u"xy", {0});
    // The last paragraph here has text, so a separator is put in between and "cd" begins a
    // paragraph of its own.
    c->appendDocument(b);
    EXPECT_EQ(c->getContent(), u"xy\u2029cd\u2029ef");
    EXPECT_EQ(c->getParaStarts(), Document::computeParaStarts(c->getContent()));

    c->appendDocument(*c); // nothing for the document itself
    EXPECT_EQ(c->getContent(), u"xy\u2029cd\u2029ef");
}

TEST_F(DocumentEditTest, TitlesAreMadeUniqueAtCreation) {
    // createText does not list the text; insert does. The first "T" has to be inserted before the
    // second is created, or its title would not count as taken.
    auto t = DocumentRegistry::createText(u"T", project);
    DocumentRegistry::insert(t, -1, project, false);
    auto t1 = DocumentRegistry::createText(u"T", project);
    EXPECT_EQ(t1->getTitle(), u"T_1");
    DocumentRegistry::insert(t1, -1, project, false);
    EXPECT_EQ(DocumentRegistry::testTitle(u"T", project), u"T_2");
    // A text titled "T_1" before "T" must not lead to a repeated title.
    auto other = ProjectRegistry::create();
    DocumentRegistry::insert(DocumentRegistry::createText(u"T_1", other), -1, other, false);
    DocumentRegistry::insert(DocumentRegistry::createText(u"T", other), -1, other, false);
    EXPECT_EQ(DocumentRegistry::testTitle(u"T", other), u"T_2");
    EXPECT_EQ(DocumentRegistry::testTitle(u"U", other), u"U");
    ProjectRegistry::remove(other);
}
