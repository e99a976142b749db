/*
 * Checks that a document's style ranges, kept as a separate list for each flag, stay correct while
 * text and styling change. Small tables state the rules for single edits and for normalising a
 * list, and a random run then compares the same operations with a simple per-character model. Text
 * and styles are changed by separate calls, so an edit needs the matching style call with the same
 * range to keep positions aligned. The last tests follow styles through copies, appended
 * documents, styled runs and start/end events.
 */
#include "data/Document.h"

#include "data/DocumentUtils.h"
#include "data/StyledPassage.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::shared_ptr<Document> documentStylesDocWith(const kastr& content) {
    auto doc = std::make_shared<Document>();
    doc->setContent(content, Document::computeParaStarts(content));
    return doc;
}

/// Every flag's list sorted, with positive lengths, neither overlapping nor touching.
::testing::AssertionResult inNormalForm(const StyleList& styles) {
    // Flags are checked independently: a bold range may overlap an italic one, but two ranges of
    // the same flag may not meet.
    for (int flag : StyleList::styleTypes) {
        const auto list = styles.getStyleRanges(flag);
        for (size_t i = 0; i < list.size(); ++i) {
            if (list[i].getLength() <= 0)
                return ::testing::AssertionFailure() << "empty range of flag " << flag;
            // The end is exclusive, so (0,2) followed by (2,3) compares 2 <= 2 and is rejected as
            // touching. The same comparison catches lists that are out of order.
            if (i > 0 && list[i].getStart() <= list[i - 1].getEnd())
                return ::testing::AssertionFailure() << "flag " << flag << ": ranges " << i - 1
                                                     << " and " << i << " overlap or touch";
        }
    }
    return ::testing::AssertionSuccess();
}

// Writes ranges as start and length, for example (2,1)(5,2), so that one string comparison covers
// their number, order and extent and a failure prints both lists readably.
std::string documentStylesDescribe(const std::vector<Range>& ranges) {
    std::string s;
    for (const Range& r : ranges)
        s += "(" + std::to_string(r.getStart()) + "," + std::to_string(r.getLength()) + ")";
    return s;
}

} // namespace

// Position decides the outcome. For a bold range (2,3), an insertion at 2 moves it, one at 3 or 4
// falls inside, and one at 5 is at its end. Expanding grows the range inside and at the end,
// whereas unstyled text splits it inside and leaves it alone at the end.
TEST(DocumentStyles, EditsFollowTheExpandInsertUnstyledAndNarrowRules) {
    enum Op { EXPAND, UNSTYLED, NARROW };
    struct Case {
        const char* name;
        std::vector<Range> bold;
        Op op;
        Range range;
        const char* expected;
    };
    // The joining case in numbers: bold covers 2 to 4 and 7 to 8, and positions 4 to 7 are
    // removed. The first range keeps 2 and 3, the second keeps only 8, which moves back by four to
    // 4, so the two now touch and must become one range, (2,3).
    const Case cases[] = {
        {"expand before the range moves it", {{2, 3}}, EXPAND, {1, 2}, "(4,3)"},
        {"expand at the start moves it (typed before stays plain)",
         {{2, 3}},
         EXPAND,
         {2, 2},
         "(4,3)"},
        {"expand inside grows it", {{2, 3}}, EXPAND, {3, 2}, "(2,5)"},
        {"expand at the end grows it (typed at the end takes the style)",
         {{2, 3}},
         EXPAND,
         {5, 2},
         "(2,5)"},
        {"expand after the range leaves it", {{2, 3}}, EXPAND, {6, 2}, "(2,3)"},
        {"expand grows one range and moves the next",
         {{0, 2}, {4, 2}},
         EXPAND,
         {2, 2},
         "(0,4)(6,2)"},
        {"unstyled inside splits", {{2, 3}}, UNSTYLED, {3, 2}, "(2,1)(5,2)"},
        {"unstyled at the start moves", {{2, 3}}, UNSTYLED, {2, 2}, "(4,3)"},
        {"unstyled at the end leaves it", {{2, 3}}, UNSTYLED, {5, 2}, "(2,3)"},
        {"narrow joins ranges that come to touch", {{2, 3}, {7, 2}}, NARROW, {4, 4}, "(2,3)"},
        {"narrow over the start cuts the front", {{2, 3}}, NARROW, {0, 3}, "(0,2)"},
        {"narrow of the whole range removes it", {{2, 3}}, NARROW, {2, 3}, ""},
        {"narrow before moves back", {{5, 3}}, NARROW, {0, 2}, "(3,3)"},
        {"narrow inside shrinks", {{2, 6}}, NARROW, {3, 2}, "(2,4)"},
    };
    for (const Case& c : cases) {
        // Each case gets a fresh document, so no styling carries over. Only the style calls run
        // here; the ten characters of text stay as they are.
        auto doc = documentStylesDocWith(u"0123456789");
        for (const Range& r : c.bold)
            doc->getStyles().addStyle(r, STYLE_BOLD);
        switch (c.op) {
        case EXPAND:
            doc->expandStyling(c.range);
            break;
        case UNSTYLED:
            doc->insertUnstyled(c.range);
            break;
        case NARROW:
            doc->narrowStyling(c.range);
            break;
        }
        EXPECT_EQ(documentStylesDescribe(doc->getStyles().getStyleRanges(STYLE_BOLD)), c.expected)
            << c.name;
        // The expected string covers bold alone, while this check goes through the lists of all
        // the style types.
        EXPECT_TRUE(inNormalForm(doc->getStyles())) << c.name;
    }
}

// Joining has to keep the larger of the two ends: (0,10) followed by (2,3) stays (0,10) and is not
// shortened to end at 5. Empty ranges must not act as a bridge either: (2,0) between (0,2) and
// (3,1) leaves position 2 uncovered, so the neighbours stay apart.
TEST(DocumentStyles, NormaliseSortsJoinsAndDropsEmptyRanges) {
    struct Case {
        const char* name;
        std::vector<Range> in;
        std::vector<Range> out;
    };
    const std::vector<Case> cases = {
        {"empty", {}, {}},
        {"in order and apart",
         {Range(0, 2), Range(3, 1), Range(9, 4)},
         {Range(0, 2), Range(3, 1), Range(9, 4)}},
        {"out of order",
         {Range(9, 4), Range(0, 2), Range(3, 1)},
         {Range(0, 2), Range(3, 1), Range(9, 4)}},
        {"touching in order", {Range(0, 2), Range(2, 3)}, {Range(0, 5)}},
        {"overlapping out of order",
         {Range(4, 6), Range(0, 5), Range(20, 1)},
         {Range(0, 10), Range(20, 1)}},
        {"one inside another", {Range(0, 10), Range(2, 3)}, {Range(0, 10)}},
        {"same start", {Range(5, 3), Range(5, 1)}, {Range(5, 3)}},
        {"empty ones dropped", {Range(0, 0), Range(4, 2), Range(6, 0), Range(1, 0)}, {Range(4, 2)}},
        {"empty one between", {Range(0, 2), Range(2, 0), Range(3, 1)}, {Range(0, 2), Range(3, 1)}},
    };
    for (const Case& c : cases) {
        // normalise changes the vector it is given, so it works on a copy of the constant case.
        std::vector<Range> ranges = c.in;
        StyleList::normalise(ranges);
        EXPECT_EQ(documentStylesDescribe(ranges), documentStylesDescribe(c.out)) << c.name;
    }
}

TEST(DocumentStyles, ToggleAddRemoveAndOverride) {
    auto doc = documentStylesDocWith(u"0123456789");
    doc->addStyling(Range(2, 5), STYLE_BOLD);
    // Contained in exactly one bold range: the toggle takes bold off.
    doc->insertStyling(Range(3, 2), STYLE_BOLD);
    EXPECT_EQ(documentStylesDescribe(doc->getStyles().getStyleRanges(STYLE_BOLD)), "(2,1)(5,2)");
    // Meets two ranges: the toggle adds, joining everything.
    doc->insertStyling(Range(0, 7), STYLE_BOLD);
    EXPECT_EQ(documentStylesDescribe(doc->getStyles().getStyleRanges(STYLE_BOLD)), "(0,7)");
    doc->addStyling(Range(7, 1), STYLE_BOLD); // touching joins
    EXPECT_EQ(documentStylesDescribe(doc->getStyles().getStyleRanges(STYLE_BOLD)), "(0,8)");
    doc->addStyling(Range(1, 2), STYLE_ITALIC | STYLE_UNDERLINE);
    EXPECT_EQ(doc->getStyles().getStyle(1), STYLE_BOLD | STYLE_ITALIC | STYLE_UNDERLINE);
    // Without a flag argument the call clears all flags in the range. Removing positions 2 to 5
    // cuts bold (0,8) into (0,2) and (6,2), and italic (1,2) loses position 2.
    doc->removeStylings(Range(2, 4));
    EXPECT_EQ(documentStylesDescribe(doc->getStyles().getStyleRanges(STYLE_BOLD)), "(0,2)(6,2)");
    EXPECT_EQ(documentStylesDescribe(doc->getStyles().getStyleRanges(STYLE_ITALIC)), "(1,1)");

    // Override replaces each flag only within the span the list covers.
    auto other = documentStylesDocWith(u"0123456789");
    other->getStyles().addStyle(Range(0, 10), STYLE_BOLD);
    other->getStyles().addStyle(Range(1, 2), STYLE_ITALIC);
    StyleList list;
    list.addStyle(Range(3, 2), STYLE_BOLD);
    list.addStyle(Range(6, 1), STYLE_ITALIC);
    other->overrideStylings(list);
    // The span is that of the whole list, 3 to 6, not of each flag's own ranges. Bold is therefore
    // cleared at 5 and 6 although the list's bold range ends at 4, leaving 0 to 4 and 7 to 9.
    // Italic at 1 and 2 lies outside the span and survives.
    EXPECT_EQ(documentStylesDescribe(other->getStyles().getStyleRanges(STYLE_BOLD)), "(0,5)(7,3)");
    EXPECT_EQ(documentStylesDescribe(other->getStyles().getStyleRanges(STYLE_ITALIC)),
              "(1,2)(6,1)");
    EXPECT_TRUE(inNormalForm(other->getStyles()));
    // An empty list changes nothing.
    const StyleList before = other->getStyles();
    other->overrideStylings(StyleList());
    EXPECT_EQ(other->getStyles(), before);
    // The clipped view keeps document positions.
    EXPECT_EQ(
        documentStylesDescribe(other->getStylingsInRange(Range(4, 4)).getStyleRanges(STYLE_BOLD)),
        "(4,1)(7,1)");
}

// A random sequence of edits against a model that keeps one set of flags per character: the
// style list must always describe the same flags and stay in normal form.
TEST(DocumentStyles, RandomEditsAgreeWithAPerCharacterModel) {
    // The fixed seed, with plain remainders instead of library distributions, repeats the same
    // sequence of edits, so a reported round and step can be reproduced.
    std::mt19937 rng(12345);
    for (int round = 0; round < 40; ++round) {
        auto doc = documentStylesDocWith(kastr(30, u'x'));
        // One entry per character, holding its combined flags; the vector's size also serves as
        // the current text length.
        std::vector<int> model(30, 0);
        for (int step = 0; step < 60; ++step) {
            const int size = static_cast<int>(model.size());
            const int op = static_cast<int>(rng() % 5);
            const int flag = StyleList::styleTypes[rng() % 5];
            // The position may equal the size, which means inserting at the end. For styling and
            // removal the clipped length is then 0 and the step is skipped.
            const int p = size == 0 ? 0 : static_cast<int>(rng() % (size + 1));
            const int n = 1 + static_cast<int>(rng() % 4);
            if (op == 0 || op == 1) {
                const int len = std::min(n, size - p);
                if (len <= 0)
                    continue;
                if (op == 0) {
                    doc->addStyling(Range(p, len), flag);
                    for (int i = p; i < p + len; ++i)
                        model[i] |= flag;
                } else {
                    doc->removeStyling(Range(p, len), flag);
                    for (int i = p; i < p + len; ++i)
                        model[i] &= ~flag;
                }
            } else if (op == 2 || op == 3) {
                // Text inserted at p: expanded text takes the flags of the character before.
                doc->insertTextWithParStarts(p, kastr(n, u'y'), {});
                // This is read before the model grows, while p - 1 is still the character left of
                // the insertion. It restates the expand rule: a range grows exactly when it covers
                // that character, so text expanded at position 0 stays plain.
                const int inherited = (op == 2 && p > 0) ? model[p - 1] : 0;
                if (op == 2)
                    doc->expandStyling(Range(p, n));
                else
                    doc->insertUnstyled(Range(p, n));
                model.insert(model.begin() + p, n, inherited);
            } else {
                const int len = std::min(n, size - p);
                if (len <= 0)
                    continue;
                // The text goes first and the styles are then narrowed by the same range; the
                // model drops the same entries, so positions agree again in all three.
                doc->removeContent(Range(p, len));
                doc->narrowStyling(Range(p, len));
                model.erase(model.begin() + p, model.begin() + p + len);
            }
            // A fatal check ends the test at the first difference, since later steps would only
            // build on a state that is already wrong.
            ASSERT_TRUE(inNormalForm(doc->getStyles())) << "round " << round << " step " << step;
            for (size_t i = 0; i < model.size(); ++i)
                ASSERT_EQ(doc->getStyles().getStyle(static_cast<int>(i)), model[i])
                    << "round " << round << " step " << step << " position " << i;
        }
    }
}

TEST(DocumentStyles, CopiesAndAppendsCarryTheStyles) {
    auto source = documentStylesDocWith(u"abc\u2029defgh");
    source->getStyles().addStyle(Range(1, 4), STYLE_BOLD);
    // The copy takes positions 2 to 6, and everything is rebased by two: the paragraph start at 4
    // becomes 2, and bold 1 to 4 is clipped to 2 to 4 and becomes (0,3).
    Document copy(*source, Range(2, 5));
    EXPECT_EQ(copy.getContent(), u"c\u2029def");
    EXPECT_EQ(copy.getParaStarts(), (std::vector<int>{0, 2}));
    EXPECT_EQ(documentStylesDescribe(copy.getStyles().getStyleRanges(STYLE_BOLD)), "(0,3)");

    auto target = documentStylesDocWith(u"xy");
    target->getStyles().addStyle(Range(0, 1), STYLE_ITALIC);
    // Appending to a non-empty document adds a separator first, so the source text begins at 2 + 1
    // = 3 and its bold range (1,4) arrives as (4,4).
    target->appendDocument(*source);
    EXPECT_EQ(target->getContent(), u"xy\u2029abc\u2029defgh");
    EXPECT_EQ(documentStylesDescribe(target->getStyles().getStyleRanges(STYLE_BOLD)), "(4,4)");
    EXPECT_EQ(documentStylesDescribe(target->getStyles().getStyleRanges(STYLE_ITALIC)), "(0,1)");

    target->setContent(std::vector<kastr>{u"one", u"two"});
    EXPECT_TRUE(target->getStyles().isEmpty());
}

TEST(DocumentStyles, StyledPassagesAndStyleEvents) {
    auto doc = documentStylesDocWith(u"abcd\u2029efgh");
    doc->getStyles().addStyle(Range(0, 5), STYLE_BOLD);
    doc->getStyles().addStyle(Range(2, 5), STYLE_ITALIC);
    // A new run starts wherever the set of flags changes: bold alone on 0 to 1, both on 2 to 4,
    // italic alone on 5 to 6. The unstyled characters 7 and 8 produce no run.
    const auto runs = StyledPassage::createStyledPassages(doc);
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[0]->getRange(), Range(0, 2));
    EXPECT_EQ(runs[0]->getStyle(), STYLE_BOLD);
    // A run ending in a paragraph separator is cut before it.
    EXPECT_EQ(runs[1]->getRange(), Range(2, 2));
    EXPECT_EQ(runs[1]->getStyle(), STYLE_BOLD | STYLE_ITALIC);
    EXPECT_EQ(runs[2]->getRange(), Range(5, 2));
    EXPECT_EQ(runs[2]->getStyle(), STYLE_ITALIC);

    auto events_doc = documentStylesDocWith(u"0123456789");
    events_doc->getStyles().addStyle(Range(0, 5), STYLE_BOLD);
    events_doc->getStyles().addStyle(Range(5, 3), STYLE_ITALIC);
    const auto events = DocumentUtils::buildStyleEventList(*events_doc, Range(0, 10));
    // Each event holds a position, a flag and whether the style starts there. Ends use the
    // exclusive position, so italic (5,3) ends at 8. At 5, where bold stops and italic begins, the
    // end event comes before the start event.
    const std::vector<PositionStyleEvent> expected{
        {0, 1, true}, {5, 1, false}, {5, 2, true}, {8, 2, false}};
    EXPECT_EQ(events, expected);
}
