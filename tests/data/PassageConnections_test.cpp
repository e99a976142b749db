// Queries across documents: connected codings, the items a passage belongs to, sub-passages,
// neighbours, reference and short-info lines, fixed-width lines, dialog previews and anchors.
#include "data/PassageRegistry.h"

#include "ModelFixture.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/ConnectedCodingGroups.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageOrder.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Text.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using SubPassage = PassageRegistry::SubPassage;

// Looks up a UI text in the current language, so expected strings do not hard-code a translation.
kastr ui(const char* key) {
    return Converter::wxstr2kastr(uiText(key));
}

// Creates a text with matching paragraph starts and appends it to the project without
// notification. Creating alone would not list it.
std::shared_ptr<Text> newText(const kastr& title, const kastr& content,
                              const std::shared_ptr<Project>& project) {
    auto text =
        DocumentRegistry::createText(title, content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    return text;
}

} // namespace

class PassageConnectionsTest : public ProjectTest {
protected:
    // The base class comes first because the codes are created below the root code of its project.
    void SetUp() override {
        ProjectTest::SetUp();
        registerUiTextTables();
        Inits::setLanguage();
        codeA = CodeRegistry::create(project->getRootCode(), u"A", -1, false);
        codeB = CodeRegistry::create(project->getRootCode(), u"B", -1, false);
    }

    // Creates a coding and registers it silently. The returned pointer is the registered object,
    // so results can be compared by identity.
    std::shared_ptr<Coding> code(const std::shared_ptr<Document>& doc, const Range& range,
                                 const std::shared_ptr<Code>& c) {
        auto coding = PassageRegistry::create(doc, range, c);
        PassageRegistry::insert(coding, false);
        return coding;
    }
    std::shared_ptr<Comment> comment(const std::shared_ptr<Document>& doc, const Range& range) {
        auto result = PassageRegistry::create(doc, range);
        PassageRegistry::insert(result, false);
        return result;
    }
    // Works for texts, dialogs, groups, codes and comments, since a pointer to each converts to a
    // weak pointer to Memoable. createMemo only makes the memo point to its owner; insertMemo puts
    // it at the end of the owner's memos, and the queries need that second link to find it.
    template <class Owner>
    std::shared_ptr<Memo> memo(const std::shared_ptr<Owner>& owner, const kastr& content) {
        auto m = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(owner), content,
                                              Document::computeParaStarts(content));
        owner->insertMemo(m, -1);
        return m;
    }

    std::shared_ptr<Code> codeA, codeB;
};

// The rule for a text is: its own codings by position, then those in the memos of its comments,
// then those in its own memos. Dialogs and groups are put together from such parts.
TEST_F(PassageConnectionsTest, ConnectedCodingsOfTextsDialogsAndGroups) {
    auto text = newText(u"T", u"one two three four", project);
    // Registered out of position order: each part comes back in passage order.
    auto inText2 = code(text, Range(8, 5), codeA);
    auto inText1 = code(text, Range(0, 3), codeA);
    auto inTextB = code(text, Range(4, 3), codeB);
    // The comment at 8 comes after the one at 0 in passage order, whatever the insert order.
    auto late = comment(text, Range(8, 5));
    auto early = comment(text, Range(0, 3));
    // Memos are added to the later comment first, so a result in order of creation would differ
    // from the expected one.
    auto lateMemo = memo(late, u"late memo");
    auto earlyMemo = memo(early, u"early memo");
    auto inLate = code(lateMemo, Range(0, 4), codeA);
    auto inEarly = code(earlyMemo, Range(0, 5), codeA);
    auto textMemo = memo(text, u"text memo");
    auto inTextMemo = code(textMemo, Range(0, 4), codeA);
    auto inTextMemoB = code(textMemo, Range(5, 4), codeB);

    using List = std::vector<std::shared_ptr<Coding>>;
    // By position the text has 0, 4 and 8. Then come the memo of the comment at 0, the memo of the
    // comment at 8, and last the memo of the text.
    EXPECT_EQ(PassageRegistry::getAllConnectedCodings(text),
              (List{inText1, inTextB, inText2, inEarly, inLate, inTextMemo, inTextMemoB}));
    // The code is matched by id: a different object with the same id selects the same codings.
    EXPECT_EQ(PassageRegistry::getAllConnectedCodings(text, codeA.get()),
              (List{inText1, inText2, inEarly, inLate, inTextMemo}));
    EXPECT_EQ(PassageRegistry::getAllConnectedCodings(text, codeB.get()),
              (List{inTextB, inTextMemoB}));
    EXPECT_TRUE(PassageRegistry::getAllConnectedCodings(std::shared_ptr<Text>()).empty());

    // getCodings over memos: memo by memo, only the code's codings.
    EXPECT_EQ(PassageRegistry::getCodings({textMemo, nullptr, earlyMemo}, codeA.get()),
              (List{inTextMemo, inEarly}));
    EXPECT_TRUE(PassageRegistry::getCodings({textMemo}, nullptr).empty());

    // A dialog: its original, then its dialog text, then its own memos.
    auto dialog = AIDialogRegistry::create(u"D", *text, Range(0, 7), project, -1, false);
    dialog->getDialogText()->setContent({u"question answer"});
    auto inDialogText = code(dialog->getDialogText(), Range(0, 8), codeA);
    auto inOriginal = code(dialog->getOriginal(), Range(4, 3), codeA);
    auto originalComment = comment(dialog->getOriginal(), Range(0, 3));
    auto inOriginalCommentMemo = code(memo(originalComment, u"x y"), Range(0, 1), codeA);
    auto inDialogMemo = code(memo(dialog, u"dialog memo"), Range(0, 6), codeA);
    // A comment in the original brings in its memo's codings directly after those of the original,
    // before the dialog text is reached.
    EXPECT_EQ(PassageRegistry::getAllConnectedCodings(dialog),
              (List{inOriginal, inOriginalCommentMemo, inDialogText, inDialogMemo}));
    EXPECT_EQ(PassageRegistry::getAllConnectedCodings(dialog, codeB.get()), List{});

    // A group: its member texts in member order; other members add nothing.
    auto other = newText(u"U", u"five six", project);
    auto inOther = code(other, Range(0, 4), codeA);
    auto group = GroupRegistry::create(u"G", project, -1, false);
    group->add(other);
    // A dialog as a member, placed between the two texts, must neither add its codings nor stop
    // the walk.
    group->add(dialog);
    group->add(text);
    EXPECT_EQ(PassageRegistry::getAllConnectedCodings(group, codeA.get()),
              (List{inOther, inText1, inText2, inEarly, inLate, inTextMemo}));
    EXPECT_TRUE(PassageRegistry::getAllConnectedCodings(std::shared_ptr<Group>()).empty());

    // The same codings reached document by document and grouped by code, for every code and
    // every kind of item; nothing for missing items.
    const auto grouped = [](const std::vector<const Document*>& documents, const Code* code) {
        List result;
        for (const Document* d : documents)
            ConnectedCodingGroups::forEachCode(
                d, [&](int id, const std::vector<std::shared_ptr<Passage>>& codings) {
                    if (id == code->getId())
                        for (const auto& c : codings)
                            result.push_back(std::static_pointer_cast<Coding>(c));
                });
        return result;
    };
    for (const Code* c : {codeA.get(), codeB.get()}) {
        EXPECT_EQ(grouped(ConnectedCodingGroups::documentsOf(text), c),
                  PassageRegistry::getAllConnectedCodings(text, c));
        EXPECT_EQ(grouped(ConnectedCodingGroups::documentsOf(dialog), c),
                  PassageRegistry::getAllConnectedCodings(dialog, c));
        EXPECT_EQ(grouped(ConnectedCodingGroups::documentsOf(group), c),
                  PassageRegistry::getAllConnectedCodings(group, c));
    }
    // Confirms that the comparisons above were not between empty lists: one coding from the first
    // text and five from the second.
    EXPECT_EQ(grouped(ConnectedCodingGroups::documentsOf(group), codeA.get()).size(), 6u);
    EXPECT_TRUE(ConnectedCodingGroups::documentsOf(std::shared_ptr<Group>()).empty());
    EXPECT_TRUE(ConnectedCodingGroups::documentsOf(std::shared_ptr<Text>()).empty());
    EXPECT_TRUE(ConnectedCodingGroups::documentsOf(std::shared_ptr<AIDialog>()).empty());
}

// Finds the items that a passage belongs to by following its document up to a text, dialog or
// group, and adds the groups that contain a text.
TEST_F(PassageConnectionsTest, ConnectedLeftItemsByWhereThePassageLies) {
    auto text = newText(u"T", u"one two three", project);
    auto lone = newText(u"L", u"alone", project);
    auto g1 = GroupRegistry::create(u"G1", project, -1, false);
    auto g2 = GroupRegistry::create(u"G2", project, -1, false);
    auto g3 = GroupRegistry::create(u"G3", project, -1, false);
    g1->add(text);
    g3->add(text);
    g2->add(lone);
    auto dialog = AIDialogRegistry::create(u"D", *text, Range(0, 7), project, -1, false);
    // The dialog is a member of G1 as well, yet the expected list for it holds the dialog alone:
    // groups are added for texts only.
    g1->add(dialog);

    // The text comes first, then its groups. G2 lies between them in the project and is absent
    // because it does not contain the text.
    const std::vector<int> textItems{text->getId(), g1->getId(), g3->getId()};
    const std::vector<int> dialogItems{dialog->getId()};
    auto onText = comment(text, Range(0, 3));
    auto onOriginal = comment(dialog->getOriginal(), Range(0, 3));
    // The weak pointer is empty, so there is no owner to follow and the result has to be empty.
    auto ownerless = DocumentRegistry::createMemo(std::weak_ptr<Memoable>(), u"m", {0});
    // A comment on a memo. The memo of such a comment is one level deeper than the search goes and
    // gives no items, though the chain ends at a text.
    auto onMemo = comment(memo(text, u"text memo"), Range(0, 4));

    struct Case {
        const char* where;
        std::shared_ptr<Document> document;
        std::vector<int> expected;
    };
    const std::vector<Case> cases = {
        {"text", text, textItems},
        {"text in one group", lone, {lone->getId(), g2->getId()}},
        {"dialog original", dialog->getOriginal(), dialogItems},
        {"dialog text", dialog->getDialogText(), dialogItems},
        {"memo of a comment on a text", memo(onText, u"c"), textItems},
        {"memo of a comment on a dialog original", memo(onOriginal, u"c"), dialogItems},
        {"memo of a text", memo(text, u"t"), textItems},
        {"memo of a group", memo(g2, u"g"), {g2->getId()}},
        {"memo of a dialog", memo(dialog, u"d"), dialogItems},
        {"memo of a code", memo(codeA, u"k"), {}},
        {"memo without owner", ownerless, {}},
        {"memo of a comment on a memo", memo(onMemo, u"c"), {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.where);
        // A local coding that is never registered: the query must work from its document and not
        // from a registry entry.
        const Coding coding(c.document, Range(0, 1), codeA);
        EXPECT_EQ(PassageRegistry::getConnectedLeftItems(&coding), c.expected);
    }
    EXPECT_TRUE(PassageRegistry::getConnectedLeftItems(nullptr).empty());

    // The groups are those of the active project.
    Project::setActiveProject(nullptr);
    const Coding coding(text, Range(0, 1), codeA);
    EXPECT_EQ(PassageRegistry::getConnectedLeftItems(&coding), std::vector<int>{text->getId()});
    // Restores the state that SetUp made, for TearDown.
    Project::setActiveProject(project);
}

// The operators work on pieces: a range of the first list is cut at the starts and ends of the
// second list's ranges in the same document, and each piece is then kept or dropped whole.
TEST_F(PassageConnectionsTest, CombineSubPassagesCutsAtTheOtherListsBoundaries) {
    auto d1 = newText(u"1", u"0123456789abcdefghij", project);
    auto d2 = newText(u"2", u"0123456789", project);
    auto p1 = std::make_shared<DocRange>(d1, Range(0, 10));
    auto p2 = std::make_shared<DocRange>(d2, Range(0, 10));
    // With q2 this cuts p1 at 3, 4, 5 and 8 into [0,3) [3,4) [4,5) [5,8) [8,10). AND keeps the
    // middle three and NAND the outer two. Neighbouring pieces are not joined again, so AND gives
    // three results and not one.
    auto q1 = std::make_shared<DocRange>(d1, Range(3, 2));
    auto q2 = std::make_shared<DocRange>(d1, Range(4, 4)); // overlaps q1
    auto wide = std::make_shared<DocRange>(d1, Range(0, 20));
    auto empty = std::make_shared<DocRange>(d1, Range(6, 0));
    // Pairs each passage with its full range. The cases further down pair passages with narrower
    // ranges by hand.
    const auto first = PassageRegistry::asSubPassage(std::vector{p1, p2});
    const auto second = PassageRegistry::asSubPassage(std::vector{q1, q2});
    using Op = CodeFilterOperator;

    struct Case {
        const char* name;
        std::vector<SubPassage> a, b;
        Op op;
        std::vector<SubPassage> expected;
    };
    // An empty range has no units to test, so its position decides: 6 lies inside [4,8), 3 counts
    // as inside because [3,5) starts there, and 9 is outside. The last case would come out empty
    // if the passage's own range [0,10) were used in place of the given [2,3).
    const std::vector<Case> cases = {
        {"OR appends",
         first,
         second,
         Op::OR,
         {{Range(0, 10), p1}, {Range(0, 10), p2}, {Range(3, 2), q1}, {Range(4, 4), q2}}},
        {"AND keeps the cut pieces inside, per document",
         first,
         second,
         Op::AND,
         {{Range(3, 1), p1}, {Range(4, 1), p1}, {Range(5, 3), p1}}},
        {"NAND keeps the pieces outside; another document stays whole",
         first,
         second,
         Op::NAND,
         {{Range(0, 3), p1}, {Range(8, 2), p1}, {Range(0, 10), p2}}},
        {"AND with an empty second list", first, {}, Op::AND, {}},
        {"NAND with an empty second list", first, {}, Op::NAND, first},
        {"AND inside a wider range",
         {{Range(2, 5), p1}},
         {{Range(0, 20), wide}},
         Op::AND,
         {{Range(2, 5), p1}}},
        {"NAND inside a wider range", {{Range(2, 5), p1}}, {{Range(0, 20), wide}}, Op::NAND, {}},
        {"an empty range inside", {{Range(6, 0), empty}}, second, Op::AND, {{Range(6, 0), empty}}},
        {"an empty range at a boundary",
         {{Range(3, 0), empty}},
         second,
         Op::AND,
         {{Range(3, 0), empty}}},
        {"an empty range outside",
         {{Range(9, 0), empty}},
         second,
         Op::NAND,
         {{Range(9, 0), empty}}},
        {"sub-ranges are used, not the passages' own ranges",
         {{Range(0, 4), p1}},
         {{Range(2, 1), p1}},
         Op::NAND,
         {{Range(0, 2), p1}, {Range(3, 1), p1}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PassageRegistry::combineSubPassages(c.a, c.b, c.op), c.expected);
    }
}

// Sorts by document first, with the last document of the order in front, and by start within a
// document.
TEST_F(PassageConnectionsTest, OrderSubPassagesRanksTheLastItemsOfTheOrderFirst) {
    auto t1 = newText(u"1", u"abcdefgh", project);
    auto t2 = newText(u"2", u"abcdefgh", project);
    auto c1 = code(t1, Range(0, 8), codeA);
    auto c2 = code(t2, Range(0, 8), codeA);
    // The ranges at 2 occur in both documents, so sorting by start alone would mix the two.
    const std::vector<SubPassage> pairs = {
        {Range(5, 1), c1}, {Range(2, 1), c1}, {Range(0, 1), c2}, {Range(2, 1), c2}};
    const std::vector<std::shared_ptr<DataItem>> order{t1, t2};
    const std::vector<SubPassage> expected = {
        {Range(0, 1), c2}, {Range(2, 1), c2}, {Range(2, 1), c1}, {Range(5, 1), c1}};
    EXPECT_EQ(PassageRegistry::orderSubPassages(pairs, order), expected);
    // The same start keeps the given order (stable).
    const std::vector<SubPassage> ties = {{Range(2, 3), c1}, {Range(2, 1), c1}};
    EXPECT_EQ(PassageRegistry::orderSubPassages(ties, order), ties);
}

TEST_F(PassageConnectionsTest, DirectNeighbours) {
    // a0 b1 sep2 sep3 c4 d5 blank6 e7 f8
    auto doc = newText(u"N", u"ab\u2029\u2029cd ef", project);
    auto otherDoc = newText(u"O", u"ab\u2029\u2029cd ef", project);
    // Builds passages without registering them; the neighbour test needs nothing but the two
    // objects and the document's content.
    auto coding = [&](int s, int l) { return std::make_shared<Coding>(doc, Range(s, l), codeA); };
    auto note = [&](int s, int l) { return std::make_shared<Comment>(doc, Range(s, l)); };
    struct Case {
        const char* name;
        std::shared_ptr<Passage> a, b;
        bool expected;
    };
    auto same = coding(0, 2);
    // Two passages are neighbours if they overlap, touch, or have nothing but paragraph separators
    // between them. From [0,2) to [4,6) there are just the separators at 2 and 3. A single other
    // unit is enough to part them, as the d at 5 does between the codings at 4 and 6.
    const std::vector<Case> cases = {
        {"the same object", same, same, true},
        {"overlapping codings", coding(0, 2), coding(1, 3), true},
        {"touching comment and coding", coding(0, 2), note(2, 2), true},
        {"only paragraph separators between", coding(0, 2), coding(4, 2), true},
        {"the same, the later one first", coding(4, 2), coding(0, 2), true},
        {"only separators between a comment and a coding", note(0, 2), coding(4, 1), true},
        {"text between", coding(0, 2), coding(7, 2), false},
        {"one letter between", coding(4, 1), coding(6, 1), false},
        {"a comment with text between", coding(0, 2), note(5, 1), false},
        {"another document", coding(0, 2), std::make_shared<Coding>(otherDoc, Range(0, 2), codeA),
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.a->isDirectNeighbour(*c.b), c.expected);
    }
}

TEST_F(PassageConnectionsTest, ReferenceOfCodingsInTextsAndMemos) {
    auto text = newText(u"Interview", u"first\u2029\u2029second\u2029third", project);
    EXPECT_EQ(code(text, Range(0, 3), codeA)->buildReference(), u"Interview, Paragraph 1");
    // Covers 7 to 16 and so reaches from "second" into "third". The empty paragraph between the
    // two separators at 5 and 6 is not counted, otherwise these would be 3 and 4.
    EXPECT_EQ(code(text, Range(7, 10), codeA)->buildReference(), u"Interview, Paragraph 2 - 3");

    auto note = comment(text, Range(7, 3));
    // Inside a memo the reference names the place of the comment, not the position of the coding
    // within the memo text.
    EXPECT_EQ(code(memo(note, u"a memo"), Range(0, 6), codeA)->buildReference(),
              ui("MEMO_FROM") + u": Interview, Paragraph 2");
    EXPECT_EQ(code(memo(codeB, u"on the code"), Range(0, 2), codeA)->buildReference(),
              ui("COMMENT_OF_CODE") + u": B");
    // A coding without a document must give an empty reference and not fail.
    const Coding detached(nullptr, Range(0, 1), codeA);
    EXPECT_TRUE(detached.buildReference().empty());
}

// Up to 60 characters are quoted in full; beyond that only the first and last word appear, joined
// by dots.
TEST_F(PassageConnectionsTest, CommentShortInfo) {
    // 62 characters; the last word is "omega." (a word is anything up to white space).
    const kastr longText = u"Alpha bravo charlie delta echo foxtrot golf hotel india omega.";
    ASSERT_EQ(longText.size(), 62u);
    auto text = newText(u"S", longText + u"\u2029\uF476Hi", project);
    auto anna = std::make_shared<Person>(u"Anna", text, project);
    PersonRegistry::insert(anna, text, -1, false);
    auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(anna, project);
    // Units 63 to 65 are the speaker marker and "Hi"; 62 is the paragraph separator.
    PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, Range(63, 3), info), false);
    auto empty = newText(u"E", u"", project);

    const kastr open = u"- " + ui("QUOTE_OPENSIGN");
    const kastr close = ui("QUOTE_CLOSESIGN") + u" -";
    struct Case {
        const char* name;
        std::shared_ptr<Document> document;
        Range range;
        kastr expected;
    };
    // Words are taken from the range and not from the document, so a cut word stays cut: 61 units
    // from 0 end before the full stop. The 61 units from 2 end on the separator at 62, which as
    // white space belongs to no word, so "omega." is the last one.
    const std::vector<Case> cases = {
        {"short", text, Range(6, 5), open + u"bravo" + close},
        {"exactly 60", text, Range(0, 60), open + longText.substr(0, 60) + close},
        {"61: first and last words", text, Range(0, 61), open + u"Alpha ... omega" + close},
        {"words cut by the range", text, Range(2, 61), open + u"pha ... omega." + close},
        {"a speaker is written by name", text, Range(63, 3), open + u"Anna: Hi" + close},
        {"beyond the end is clamped", text, Range(64, 10), open + u"Hi" + close},
        {"a document without content", empty, Range(0, 0), kastr()},
        {"the null document", DocumentRegistry::getNullDocument(), Range(0, 2), kastr()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const Comment comment(c.document, c.range);
        EXPECT_EQ(comment.getShortInfo(), c.expected);
    }
    // More than 60 characters without a single word: only the quote signs; one long word is
    // not repeated.
    auto blanks = newText(u"B", kastr(70, u' '), project);
    // With 70 blanks there is no first or last word to show, so the dots are left out as well.
    EXPECT_EQ(Comment(blanks, Range(0, 70)).getShortInfo(), open + close);
    auto word = newText(u"W", kastr(70, u'x') + u" y", project);
    // The 62 units exceed the limit but form one word, which is written once and in full.
    EXPECT_EQ(Comment(word, Range(5, 62)).getShortInfo(), open + kastr(62, u'x') + close);
}

// Collects a range of length 1 for each speaker marker inside the given range. No person is
// registered here, so the markers are found by the content alone.
TEST_F(PassageConnectionsTest, FindPersonsRanges) {
    auto doc = newText(u"P", u"\uF476ab\uF476\uF476c\u2029\uF476", project);
    struct Case {
        Range range;
        std::vector<Range> expected;
    };
    // Markers stand at 0, 3, 4 and 7. Range(1, 3) ends before 4 and finds just the one at 3;
    // Range(-5, 6) ends at 1 and finds just the one at 0.
    const std::vector<Case> cases = {
        {Range(0, 8), {Range(0, 1), Range(3, 1), Range(4, 1), Range(7, 1)}},
        {Range(1, 3), {Range(3, 1)}},   // the end is not inside
        {Range(4, 0), {}},              // nothing inside an empty range
        {Range(-5, 6), {Range(0, 1)}},  // clamped at the start
        {Range(5, 100), {Range(7, 1)}}, // and at the end
    };
    for (const auto& c : cases) {
        std::vector<Range> found{Range(99, 1)}; // appended to, not replaced
        PersonRegistry::findPersonsRanges(doc.get(), c.range, found);
        std::vector<Range> expected{Range(99, 1)};
        expected.insert(expected.end(), c.expected.begin(), c.expected.end());
        EXPECT_EQ(found, expected) << c.range.getStart() << "," << c.range.getLength();
    }
    std::vector<Range> none;
    // A missing document adds nothing to the list.
    PersonRegistry::findPersonsRanges(nullptr, Range(0, 5), none);
    EXPECT_TRUE(none.empty());
}

TEST_F(PassageConnectionsTest, LineStartOnFixedWidth) {
    // Paragraph 0 "aaaa bbbb cccc" breaks at the blanks into [0,5) [5,10) [10,14]; paragraph 1
    // "dd\nee" breaks after its line feed; paragraph 2 (from 21) fills its first line and
    // has an overhanging blank at 26, then no blank at all, so it is cut every 5 cells.
    auto doc = newText(u"F", u"aaaa bbbb cccc\u2029dd\nee\u2029abcde fghijklmnopq", project);
    struct Case {
        int pos, width, start, movedTo;
    };
    // Position 26 is the overhanging blank: it has no cell on its line, so the position itself
    // moves on to 27, the start of the next line. The separator at 14 still belongs to the line
    // from 10. 99 is clamped to the end at 39 and -3 to 0. Width 0 does not break lines at all and
    // acts like the width of 100.
    const std::vector<Case> cases = {
        {0, 5, 0, 0},     {4, 5, 0, 4},    {5, 5, 5, 5},    {9, 5, 5, 9},    {12, 5, 10, 12},
        {14, 5, 10, 14},  {16, 5, 15, 16}, {17, 5, 15, 17}, {18, 5, 18, 18}, {20, 5, 18, 20},
        {21, 5, 21, 21},  {25, 5, 21, 25}, {26, 5, 27, 27}, {27, 5, 27, 27}, {31, 5, 27, 31},
        {32, 5, 32, 32},  {36, 5, 32, 36}, {37, 5, 37, 37}, {39, 5, 37, 39}, {99, 5, 37, 39},
        {12, 100, 0, 12}, {12, 0, 0, 12},  {-3, 5, 0, 0},
    };
    for (const auto& c : cases) {
        // The position is passed by reference and may be changed, so each case works on a copy and
        // checks it along with the returned start.
        int pos = c.pos;
        const int start = doc->getLineStartForPosOnFixedWidth(pos, c.width);
        EXPECT_EQ(start, c.start) << "pos " << c.pos << " width " << c.width;
        EXPECT_EQ(pos, c.movedTo) << "pos " << c.pos << " width " << c.width;
    }
}

TEST_F(PassageConnectionsTest, DialogSourcePreview) {
    // Anna speaks over [0, 7), Ben over [7, 15).
    auto text = newText(u"T", u"\uF476Hi you\uF476Yes sir", project);
    // A speaker needs three steps: the person is listed in the text, gets a meta info in the
    // project, and that info is tied to a range of the text. The name is found through this range.
    auto addPerson = [&](const kastr& name, const Range& range) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
    };
    addPerson(u"Anna", Range(0, 7));
    addPerson(u"Ben", Range(7, 8));
    struct Case {
        Range range;
        kastr expected;
    };
    // The second speaker's marker is at 7. Range(1, 7) ends with it and would add a name without
    // any speech, so it is left out. Range(4, 11) goes on past it; the text has no blank before
    // the marker, hence "youBen". An empty range gives no prefix either.
    const std::vector<Case> cases = {
        {Range(1, 2), u"Anna: Hi"},               // widened over the marker before it
        {Range(4, 3), u"Anna: you"},              // inside a turn: the speaker as prefix
        {Range(1, 7), u"Anna: Hi you"},           // a marker at the end is dropped
        {Range(4, 11), u"Anna: youBen: Yes sir"}, // later markers are written by name
        {Range(0, 0), u""},
        {Range(5, 0), u""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AIDialog::buildOriginalPreviewPlainContent(text, c.range), c.expected)
            << c.range.getStart() << "," << c.range.getLength();
    EXPECT_TRUE(AIDialog::buildOriginalPreviewPlainContent(nullptr, Range(0, 3)).empty());
    // Without persons there is no prefix.
    auto plain = newText(u"P", u"plain words", project);
    EXPECT_EQ(AIDialog::buildOriginalPreviewPlainContent(plain, Range(6, 5)), u"words");
}

TEST_F(PassageConnectionsTest, AnchorFromDocumentRange) {
    auto text = newText(u"Interview", u"one\u2029two\u2029three", project);
    // Units 4 to 9 reach from "two" into "three", the second and third paragraph.
    auto anchor = MetaInfoRegistry::createAnchor(text.get(), Range(4, 6), project);
    EXPECT_EQ(anchor->getInitialRefString(), u"Interview, Paragraph 2 - 3");
    EXPECT_EQ(anchor->getProject(), project);
    EXPECT_TRUE(anchor->matchesExactType(MetaInfoType::AnchorMetaInfo));
    EXPECT_TRUE(MetaInfoRegistry::registeredItems(project).empty()); // not registered
    // Without a document or with the null range there is no place to name, so the reference stays
    // empty.
    EXPECT_TRUE(AnchorMetaInfo(nullptr, Range(0, 1), project).getInitialRefString().empty());
    EXPECT_TRUE(
        AnchorMetaInfo(text.get(), Range::NULL_RANGE, project).getInitialRefString().empty());
}

// The codings of one code are answered from a split of the document's list by code: after any
// change of the list (insertion, removal, a new code, a new range, a shift) they must equal the
// document's codings filtered by the code's id, in list order.
TEST_F(PassageConnectionsTest, CodingsOfOneCodeFollowEveryChangeOfTheList) {
    auto text = newText(u"T", kastr(400, u'x'), project);
    // A child of codeA. Its codings must not turn up among those of its parent, since the match is
    // by the code's own id.
    auto codeC = CodeRegistry::create(codeA, u"C", -1, false);
    const std::vector<std::shared_ptr<Code>> codes = {codeA, codeB, codeC};
    std::mt19937 random(47);
    // Gives a number from 0 to n - 1. n must be above 0, as it is used as a divisor.
    const auto pick = [&](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    std::vector<std::shared_ptr<Coding>> codings;
    for (int step = 0; step < 300; ++step) {
        // With no codings left, the only possible step is an insertion; the other actions index
        // into the list and would call pick(0).
        const int action = codings.empty() ? 0 : pick(5);
        if (action == 0) {
            codings.push_back(code(text, Range(pick(300), pick(20)), codes[pick(3)]));
        } else if (action == 1) {
            const auto it = codings.begin() + pick(static_cast<int>(codings.size()));
            // Removed from the registry first, while the iterator still refers to the coding;
            // erasing it makes the iterator invalid.
            PassageRegistry::remove(*it);
            codings.erase(it);
        } else if (action == 2) {
            // Changes the code in place. The document's list keeps its members, yet the coding has
            // to leave one code's share and join another's.
            codings[pick(static_cast<int>(codings.size()))]->setCode(codes[pick(3)]);
        } else if (action == 3) {
            // May change the coding's place in the list order, which the split by code has to
            // follow.
            codings[pick(static_cast<int>(codings.size()))]->setRange(Range(pick(300), pick(20)));
        } else {
            PassageRegistry::movePassages(text, pick(300), pick(2) == 0 ? 7 : -3);
        }
        // Read anew after each step. The expected lists are filtered from it in its own order, so
        // the comparison covers order as well as membership.
        const auto all = PassageRegistry::getCodings(text.get());
        for (const auto& c : codes) {
            std::vector<std::shared_ptr<Coding>> expected;
            for (const auto& coding : all)
                if (coding->getCode() && coding->getCode()->getId() == c->getId())
                    expected.push_back(coding);
            ASSERT_EQ(PassageRegistry::getCodings(text.get(), c.get()), expected)
                << "step " << step << ", code " << Converter::kastr2str(c->getName());
            // The query by code alone goes over all documents. The codings all lie in one text, so
            // it must agree with that text's list.
            std::vector<std::shared_ptr<Coding>> ofCode;
            for (const auto& coding : expected)
                if (coding->getCode() == c)
                    ofCode.push_back(coding);
            ASSERT_EQ(PassageRegistry::getCodings(c.get()), ofCode) << "step " << step;
        }
    }
    // A null code selects nothing; it does not mean "no filter".
    EXPECT_EQ(PassageRegistry::getCodings(text.get(), nullptr).size(), 0u);
}

// Compares the lookup by window with a plain filter over the full list, for windows at nearly
// every place and with several lengths.
TEST_F(PassageConnectionsTest, MetaInfoRangesMeetingARangeAgreeWithTheFullList) {
    // Turns of different lengths, one long turn over several short ones of another speaker.
    auto text = newText(u"Turns", kastr(40, u'x'), project);
    std::vector<std::shared_ptr<MetaInfo>> infos;
    for (const kastr name : {u"Anna", u"Ben"}) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, false);
        infos.push_back(MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project));
    }
    // The turn [4,29) contains the short ones at 6 and the empty one at 8. A window at 20 meets
    // only the long turn, though the two that start after it end well before 20. A search that
    // goes backwards and stops at the first turn ending before the window would miss it.
    for (const auto& [range, who] : std::vector<std::pair<Range, int>>{{Range(0, 3), 0},
                                                                       {Range(3, 1), 1},
                                                                       {Range(4, 25), 0},
                                                                       {Range(6, 2), 1},
                                                                       {Range(8, 0), 1},
                                                                       {Range(29, 11), 1}})
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, infos[who]),
                                false);
    const PassageRegistry::MetaInfoRangePredicate anna = [&](const MetaInfoRange& r) {
        return r.getMetaInfo() == infos[0];
    };
    // The default-constructed predicate stands for no filter. The second one must give the same
    // ranges as filtering, also where the long turn and the short ones belong to different
    // speakers.
    for (const auto& predicate : {PassageRegistry::MetaInfoRangePredicate{}, anna})
        for (int start = 0; start <= 41; ++start)
            for (int length : {0, 1, 2, 5, 30}) {
                // Starts run to 41, past the content's end at 40, and length 0 tests windows
                // without any unit.
                const Range window(start, length);
                std::vector<std::shared_ptr<MetaInfoRange>> expected;
                for (const auto& r : PassageRegistry::getMetaInfoRanges(text.get(), predicate))
                    if (r->getRange().intersects(window))
                        expected.push_back(r);
                EXPECT_EQ(PassageRegistry::getMetaInfoRanges(text.get(), window, predicate),
                          expected)
                    << start << "," << length;
            }
}
