/*
 * Checks the geometry a Block computes (line breaks, heights, caret rectangles, hit areas, quotes
 * and follow-up links) against pixel numbers worked out by hand. The usual path is to make a text,
 * link a block over it into the fixture's list, lay it out at a width, then query the block or
 * draw it into a recording painter whose call strings are compared. The layout has to come first,
 * because the queries answer from it. The numbers rest on a fake measurer giving 10 x 20 px per
 * character at zoom 1, kerned pairs aside; with two underline lanes of 2 px a text line takes 24
 * px.
 */
#include "editorcore/Block.h"

#include "EditorTestSupport.h"
#include "data/Memo.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editorcore/EditorColours.h"
#include "editorcore/QuotePolicy.h"
#include "utils/Markers.h"
#include "utils/Timestamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <random>
#include <string>
#include <vector>

using namespace corecolours;

namespace {

const kastr BLOCK_LAYOUT_TS = TS_STRING;
const kastr BLOCK_LAYOUT_PERSON = PERSON_STRING;
const kastr BLOCK_LAYOUT_PAR = PAR_SIGN;
const kastr EMOJI = u"\U0001F600"; // two code units

std::string blockLayoutShow(const CoreRect& r) {
    return "(" + std::to_string(r.x) + "," + std::to_string(r.y) + "," + std::to_string(r.width) +
           "," + std::to_string(r.height) + ")";
}

/// A quote policy answering from its fields.
class FakeQuotePolicy : public QuotePolicy {
public:
    // The tests change these fields between two layouts of the same block, so one block can be
    // measured with and without a quote, or with a short and then a long label, without being
    // rebuilt.
    bool quote = false;
    kastr label;
    Placement placement = INSIDE;
    QuoteMargins margins;
    bool followUp = false;
    kastr link;
    kastr leadIn;

    std::vector<Block*> determineAffectedBlocksAfterInsertBlock(Block*) override { return {}; }
    bool shouldShowQuote(const Block&) override { return quote; }
    kastr generateLabel(const Block&) override { return label; }
    Placement getQuotePlacement(const Block&) override { return placement; }
    QuoteStyles getQuoteStyles(const Block&) override { return QuoteStyles(0, margins); }
    bool shouldShowFollowUp(const Block&) override { return followUp; }
    kastr generateFollowUpLink(const Block&) override { return link; }
    kastr generateFollowUpText(const Block&) override { return leadIn; }
};

// Holds the project, the measurer and one linked list of blocks. Blocks made with append or whole
// belong to the list and are freed through its head; a test that creates a block on the stack
// keeps it out of the list.
class BlockLayoutTest : public ::testing::Test {
protected:
    void SetUp() override {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
    void TearDown() override {
        // The blocks go first, while their project is still active and registered; the project is
        // then taken down in the reverse order of its setup.
        Block::deleteAllBlock(first);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    std::shared_ptr<Text> makeText(const kastr& content) {
        auto text = std::make_shared<Text>(u"T", project);
        text->setContent(content, Document::computeParaStarts(content));
        // Gives every timestamp marker a time that tells its index: 5000 ms times (index + 1). A
        // marker at index 0 means 5 seconds, one at index 10 means 55000 ms, so a test can see
        // from the time which marker was found. The entries are added in ascending position.
        for (std::size_t i = 0; i < content.size(); ++i)
            if (content[i] == TS_CHAR)
                text->getTimestampsRef().emplace_back(int(i), Timestamp(5000 * long(i + 1)));
        return text;
    }
    /// A block linked at the end of the list: 2 underline lanes of 2 px (line space 4), quote
    /// space 4, memo document space 6.
    Block* append(const std::shared_ptr<Document>& doc, int start, int length,
                  int maxUnderlinings = 2) {
        // The block keeps a pointer to the fixture's measurer, which as a member outlives the
        // blocks freed in TearDown. The false and 0 make it proportional; fixed-width tests
        // construct their blocks themselves.
        Block* block = new Block(doc, start, length, maxUnderlinings, &measurer, false, 0, 2, 4, 6);
        if (!first)
            first = block;
        else
            Block::getLastBlock(first)->insert(block, false);
        return block;
    }
    Block* whole(const std::shared_ptr<Document>& doc) {
        return append(doc, 0, doc->getContentLength());
    }
    // Builds the styled text for the width and lays it out at that same width. The result is how
    // far into the block the layout came: 1000000 for a text of a million code units, 0 when
    // nothing could be laid out.
    static int layout(Block* block, int width) {
        return block->render(block->createStyledText(1.0, width), width);
    }
    // Each step needs the object made before it: the person, then its meta info, then the passage
    // tying that info to the range. Call it before the layout, because the marker in the range is
    // measured as the speaker's label.
    void addSpeaker(const std::shared_ptr<Text>& text, const kastr& name, const Range& range) {
        auto person = std::make_shared<Person>(name, text, project);
        PersonRegistry::insert(person, text, -1, false);
        auto info = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
        PassageRegistry::insert(PassageRegistry::createMetaInfoRange(text, range, info), false);
    }

    FakeMeasurer measurer;
    // Head of the list, null while there is none. The append method starts a new list only when
    // this is null, so whoever deletes the list in mid-test must also reset it.
    Block* first = nullptr;
    std::shared_ptr<Project> project;
};

// --- layout ------------------------------------------------------------------------------

TEST_F(BlockLayoutTest, AWidthBelowOneLaysOutNothing) {
    auto text = makeText(u"some words");
    Block* block = whole(text);
    // A real layout comes first, so that there is a size which the refused widths must leave as it
    // was. Refusing still counts as done: the dirty flag is cleared although no line was laid out.
    layout(block, 300);
    const CoreSize before = block->getSize();
    block->setDirty();
    for (int width : {0, -5}) {
        EXPECT_EQ(layout(block, width), 0);
        EXPECT_FALSE(block->isDirty());
        EXPECT_EQ(block->getSize(), before);
        EXPECT_EQ(block->getQouteRect(), NULL_RECT);
        EXPECT_EQ(block->getFollowUpRect(), NULL_RECT);
    }
}

TEST_F(BlockLayoutTest, EmptyBlockHeights) {
    // Character height 20, line space 4.
    auto text = makeText(u"abc");
    // The height of an empty block depends on its successor. Followed by another block of the same
    // document it takes half a character height, 20 / 2 = 10; the lone empty memo block below
    // takes a full line, 20 + 4 = 24.
    Block* empty = append(text, 0, 0);
    append(text, 0, 3);
    layout(empty, 300);
    EXPECT_EQ(empty->getLastRenderPos().height, 10); // half: the next block shows the document

    auto memo = std::make_shared<Memo>(std::weak_ptr<Memoable>{}, project);
    Block* memoBlock = append(memo, 0, 0);
    layout(memoBlock, 300);
    EXPECT_EQ(memoBlock->getLastRenderPos().height, 24);
    // The last block of a memo closes its surface below.
    EXPECT_EQ(memoBlock->getSpaceBelowSurface(), 4);
    EXPECT_EQ(memoBlock->getSize().height, 24 + 4);
}

TEST_F(BlockLayoutTest, TabsReachTheNextStop) {
    // "AVTo " is 45 px wide (kerned pairs AV and To); a blank is 10 px. A tab is its own token
    // after a delimiter.
    const struct {
        kastr content;
        int tabX;
        int tabWidth;
    } cases[] = {{u"\ty", 0, 60}, {u"AVTo \ty", 45, 15}, {u"ab \ty", 30, 30}};
    // All three tabs end at x 60, whatever stands before them: 0 + 60, 45 + 15 and 30 + 30. The 45
    // shows that the tab starts from the kerned width of the text, not from a sum of single
    // characters, which would be 50.
    for (const auto& c : cases) {
        auto text = makeText(c.content);
        Block* block = append(text, 0, text->getContentLength());
        layout(block, 500);
        RecordingPainter painter;
        block->draw(block->getCurrentStyledText(), 500, painter, {0, 0}, NO_POINT, NULL_RECT);
        EXPECT_EQ(painter.only("text 'y'"),
                  std::vector<std::string>{"text 'y' " + std::to_string(c.tabX + c.tabWidth) +
                                           ",0 #000000"})
            << c.tabX;
        // The last position lies between the tab and the 'y', so its caret must stand where the
        // painter drew the 'y'. This ties the caret query to the painted result.
        const CoreRect after = block->getCaretRectOn(text->getContentLength() - 1);
        EXPECT_EQ(after.x, c.tabX + c.tabWidth);
    }
}

TEST_F(BlockLayoutTest, OnlyTheShownUnderlineLanesAreDrawn) {
    const CoreColour red(255, 0, 0), green(0, 255, 0), blue(0, 0, 255);
    auto text = makeText(u"ab cd");
    Block* block = whole(text); // two lanes of 2 px
    StyledText styled = block->createStyledText(1.0, 300);
    // Underline colours added over the same characters stack up, one lane each, in the order they
    // are added. With a text height of 20 and lanes of 2 px, lane 0 is drawn at y 20 and lane 1 at
    // y 22.
    styled.addStyle(0, 2, 0, clrStyle{{}, {}, red});
    styled.addStyle(0, 2, 0, clrStyle{{}, {}, green});
    styled.addStyle(0, 2, 0, clrStyle{{}, {}, blue}); // lane 2: not shown
    // "cd": lane 0 left unset, lane 1 set.
    styled.addStyle(3, 2, 0, clrStyle{{}, {}, red});
    styled.addStyle(3, 2, 0, clrStyle{{}, {}, green});
    // Empties lane 0 of "cd" in place, hence the cast, and before the layout. The colour in lane 1
    // must then stay at y 22 instead of moving up into the gap.
    for (const auto& token : styled.getTokens())
        if (token->getText() == u"cd")
            const_cast<StyledToken&>(*token).addUlClr(0, CoreColour());
    block->render(styled, 300);
    RecordingPainter painter;
    block->draw(styled, 300, painter, {0, 0}, NO_POINT, NULL_RECT);
    EXPECT_EQ(painter.only("fill"), (std::vector<std::string>{
                                        "fill 0,20 20x2 #FF0000",  // "ab": lane 0 below the text
                                        "fill 0,22 20x2 #00FF00",  // lane 1
                                        "fill 30,22 20x2 #00FF00", // "cd": only lane 1
                                    }));
}

TEST_F(BlockLayoutTest, SpacingBetweenParagraphs) {
    // Line height 20 + line space 4.
    const struct {
        kastr content;
        Range firstRange;
        Range secondRange;
        int style;
        int height;
    } cases[] = {
        {u"aa" + BLOCK_LAYOUT_PAR + u"bb", {0, 2}, {3, 2}, 0, 24 + 10},
        {BLOCK_LAYOUT_PAR + u"bb", {0, 0}, {1, 2}, 0, 10 + 2}, // half a line, then 2
        {u"aa" + BLOCK_LAYOUT_PAR + u"bb", {0, 2}, {3, 2}, 4, 24},
        {u"aa bb", {0, 3}, {3, 2}, 0, 24}, // the same paragraph
    };
    // Only the first block is measured, but the second must be linked before the layout, because
    // the gap below a block depends on what follows it. A new paragraph adds half a character
    // height, 24 + 10 = 34; a block going on in the same paragraph adds nothing.
    for (const auto& c : cases) {
        Block::deleteAllBlock(first);
        first = nullptr;
        auto text = makeText(c.content);
        Block* a = append(text, c.firstRange.getStart(), c.firstRange.getLength());
        append(text, c.secondRange.getStart(), c.secondRange.getLength());
        // With style 4 the paragraph gap is left out: the same two paragraphs that gave 34 px in
        // the first case give 24 here.
        a->setStyle(c.style);
        layout(a, 300);
        EXPECT_EQ(a->getSize().height, c.height) << c.style << " " << c.firstRange.getLength();
    }
}

TEST_F(BlockLayoutTest, QuoteLabelsAlignByTheirLineCount) {
    FakeQuotePolicy policy;
    policy.quote = true;
    auto text = makeText(u"quoted words");
    Block* block = whole(text);
    block->setQuotePolicy(&policy);
    // Quote font: 10 px a character, 20 high: gap 5, pin 18; text line 24.
    policy.label = u"Source 1"; // 80 px: one line, right-aligned with its pin room
    // The label needs 80 px, and the gap of 5 and the pin of 18 make 103, so the quote starts at x
    // 597. Below the text line of 24 px it takes 2 + 4 + 3 + 20 = 29 px, which makes the block 53
    // px high.
    layout(block, 700);
    EXPECT_EQ(block->getQouteRect(), (CoreRect{700 - 103, 24, 103, 2 + 4 + 3 + 20}));
    EXPECT_EQ(block->getSize().height, 24 + 2 + 4 + 3 + 20);

    kastr longLabel;
    for (int i = 0; i < 16; ++i)
        longLabel += u"word ";
    // Sixteen words of 50 px make 800 px, more than the 670 px of room. Thirteen words (650 px)
    // fit on the first line, a fourteenth would reach 700, and three are left for the second.
    policy.label = longLabel; // 800 px: two lines, started at the left
    // The first margin moves the quote down from 24 to 27, and the third is added below it: 24 + 3
    // + 49 + 5 = 81 px for the block. The second has no part in the numbers checked here.
    policy.margins = QuoteMargins{3, 7, 5};
    layout(block, 700);
    const CoreRect two = block->getQouteRect();
    EXPECT_EQ(two.x, 0);
    EXPECT_EQ(two.y, 24 + 3);
    EXPECT_EQ(two.height, 2 + 4 + 3 + 40);
    EXPECT_EQ(block->getSize().height, 24 + 3 + 2 + 4 + 3 + 40 + 5);
    RecordingPainter painter;
    block->draw(block->getCurrentStyledText(), 700, painter, {0, 0}, NO_POINT, NULL_RECT);
    // Thirteen words on the first label line (670 px of room), three on the second, in the
    // quote colour below the mark height.
    const auto labelLines = painter.only("text 'word word");
    ASSERT_EQ(labelLines.size(), 2u);
    EXPECT_EQ(labelLines[0].substr(labelLines[0].rfind("' ")), "' 0,29 #83888B");
    EXPECT_EQ(labelLines[1], "text 'word word word ' 0,49 #83888B");
}

TEST_F(BlockLayoutTest, FollowUpLeadInNeedsTwelveCharacters) {
    FakeQuotePolicy policy;
    policy.followUp = true;
    policy.link = u"Ask more"; // 80 px
    policy.leadIn = u"Next: "; // 60 px
    auto text = makeText(u"answer");
    Block* block = whole(text);
    block->setQuotePolicy(&policy);
    const struct {
        int width;
        int linkX;
        bool leadIn;
    } cases[] = {
        {80 + 10 + 119, 0, false}, // 119 px of room: below 12 character widths
        {80 + 10 + 120, 70, true},
    };
    // The room for the lead-in is the width less the link's 80 px and a gap of 10. At 209 px that
    // leaves 119, one short of 12 x 10, so the lead-in is dropped and the link moves to x 0. At
    // 210 px the lead-in takes 60 px and the gap 10, which puts the link at x 70.
    for (const auto& c : cases) {
        layout(block, c.width);
        // Half a character height (10) above the line, another below it.
        EXPECT_EQ(block->getFollowUpRect(), (CoreRect{c.linkX, 24 + 20, 80, 20})) << c.width;
        RecordingPainter painter;
        block->draw(block->getCurrentStyledText(), c.width, painter, {0, 0}, NO_POINT, NULL_RECT);
        EXPECT_EQ(painter.only("text 'Next").size(), c.leadIn ? 1u : 0u);
        EXPECT_EQ(painter.only("line"),
                  std::vector<std::string>{"line 0,34 " + std::to_string(c.width) + ",34 #B3CBE4"});
    }
    // Uses the layout of the last case, where the link covers x 70 to 150 from y 44. The lead-in
    // before it, here at x 5, does not react.
    EXPECT_TRUE(block->isFollowUpOn({75, 50}));
    EXPECT_FALSE(block->isFollowUpOn({5, 50}));
}

TEST_F(BlockLayoutTest, ZoomForAWidthStaysInItsBounds) {
    // 10 cells of 10 px at zoom 1 (the fake's character width is the integer part of 10 × zoom).
    const struct {
        int width;
        double zoom;
        int rest;
    } cases[] = {
        {100, 1.0, 0},  // an exact fit
        {150, 1.4, 10}, // growing: the last zoom that still fits
        {95, 0.9, 5},   // shrinking: the first that fits
        {1000, 2.4, 1000 - 240},
        {10, 0.5, 10 - 50},
    };
    for (const auto& c : cases) {
        // Starts at a value that no case expects, so a rest that was never written would show. The
        // rest may be negative: 10 cells at the smallest zoom 0.5 need 50 px, which is 40 more
        // than a width of 10.
        int rest = -1;
        const double zoom = Block::getZoomForWidth(c.width, rest, measurer, TextFont{}, 10);
        EXPECT_NEAR(zoom, c.zoom, 1e-9) << c.width;
        EXPECT_EQ(rest, c.rest) << c.width;
        EXPECT_GE(zoom, 0.5 - 1e-9);
        EXPECT_LE(zoom, 2.4 + 1e-9);
    }
}

TEST_F(BlockLayoutTest, LineMapsOfAWrappedParagraph) {
    auto text = makeText(u"aaaa bbbb cccc");
    Block* block = whole(text);
    layout(block, 100);
    // Ten characters fill the 100 px, so the second line starts at position 10. The first line's
    // end is 9, at x 90, in front of its trailing blank: position 10 already belongs to the next
    // line, and no position may stand for two places.
    const std::map<int, CoreRect> starts{{0, {0, 0, 0, 20}}, {10, {0, 24, 0, 20}}};
    const std::map<int, CoreRect> ends{{9, {90, 0, 0, 20}}, {14, {40, 24, 0, 20}}};
    EXPECT_EQ(block->getLineStarts(), starts);
    EXPECT_EQ(block->getLineEnds(), ends);
    EXPECT_EQ(block->getSize(), (CoreSize{100, 48}));
    EXPECT_EQ(block->getLastRenderPos(), (CoreRect{40, 24, 0, 24}));
    EXPECT_EQ(block->getLastLineTop(), 24);
    EXPECT_EQ(block->getLineHeightOn(3), 24);
    // From inside a line the previous start is that line's own, 10 for position 12; from a line
    // start it is the one above, 0 for position 10. The end of the last line has no further end
    // and gives itself, 14.
    EXPECT_EQ(block->getPrevLineStart(12), 10);
    EXPECT_EQ(block->getPrevLineStart(10), 0);
    EXPECT_EQ(block->getNextLineEnd(3), 9);
    EXPECT_EQ(block->getNextLineEnd(14), 14);
    EXPECT_EQ(block->getRelativePosToLineStart(12), 2);
}

TEST_F(BlockLayoutTest, APaintDrawsOnlyTheLinesInItsClipAndKeepsTheLayout) {
    auto text = makeText(u"aaaa bbbb cccc dddd");
    Block* block = whole(text);
    layout(block, 100); // lines at 0, 24
    // Copies taken before the paint, which visits only a part of the lines. If such a paint wrote
    // its lines back into the block, later caret queries would lack the lines outside the clip.
    const auto starts = block->getLineStarts();
    const CoreSize size = block->getSize();
    RecordingPainter painter;
    // The block drawn at y 100; the clip holds only its second line.
    block->draw(block->getCurrentStyledText(), 100, painter, {5, 100}, NO_POINT,
                CoreRect{0, 124, 200, 24});
    EXPECT_EQ(painter.only("text"), (std::vector<std::string>{"text 'cccc ' 5,124 #000000",
                                                              "text 'dddd' 55,124 #000000"}));
    EXPECT_EQ(block->getLineStarts(), starts);
    EXPECT_EQ(block->getSize(), size);
    EXPECT_EQ(block->getPosition(), (CorePoint{-1, -1})); // the layout pass drew nowhere
}

TEST_F(BlockLayoutTest, OnlyPaintsMakeTokenImagesAndLaterPaintsShareThem) {
    auto text = makeText(u"aaaa bbbb");
    Block* block = whole(text);
    FakeRenderer renderer;
    block->setTokenRenderer(&renderer);
    layout(block, 100);
    EXPECT_EQ(renderer.renders, 0);
    RecordingPainter painter;
    // This paint gets a newly created styled text, and so does the next one. The render count
    // staying at 2, one for each of "aaaa " and "bbbb", shows that images are found again by equal
    // text and not tied to one styled text object.
    block->draw(block->createStyledText(1.0, 100), 100, painter, {0, 0}, NO_POINT, NULL_RECT);
    EXPECT_EQ(renderer.renders, 2);
    EXPECT_EQ(painter.only("image"), (std::vector<std::string>{"image 0,0", "image 50,0"}));
    EXPECT_TRUE(painter.only("text").empty());
    // The next paint of the same text reuses the images.
    painter.calls.clear();
    block->draw(block->createStyledText(1.0, 100), 100, painter, {0, 0}, NO_POINT, NULL_RECT);
    EXPECT_EQ(renderer.renders, 2);
    EXPECT_EQ(painter.only("image").size(), 2u);
    // Queries make none.
    CoreRect rect = NULL_RECT;
    // Asks for the rectangle of position 3 by a layout pass without a painter. Caret queries run
    // this way, so making images here would cost a rendering for each caret move.
    int pos = 3;
    block->render(block->createStyledText(1.0, 100), 100, nullptr, true, {0, 0}, NO_POINT,
                  NULL_RECT, &rect, &pos, nullptr);
    EXPECT_EQ(renderer.renders, 2);
}

TEST_F(BlockLayoutTest, BlocksSplitOffKeepTheTokenRenderer) {
    auto text = makeText(u"aaaa\u2029bbbb\ncccc");
    Block* block = whole(text);
    FakeRenderer renderer;
    block->setTokenRenderer(&renderer);
    // The renderer is set before the split, on the only block there is. Both the paragraph
    // separator and the line feed split, giving three blocks, and the two new ones can have the
    // renderer only from the block they were cut from.
    block->autoSplitBlock();
    int blocks = 0;
    for (Block* b = first; b; b = b->getNextBlock(), ++blocks)
        EXPECT_EQ(b->getTokenRenderer(), &renderer) << blocks;
    EXPECT_EQ(blocks, 3);
}

TEST_F(BlockLayoutTest, APaintRepaintsALineReachingIntoItsClip) {
    auto text = makeText(u"aaaa bbbb cccc dddd eeee");
    Block* block = whole(text);
    layout(block, 100); // lines at 0, 24, 48
    RecordingPainter painter;
    // The clip covers y 30 to 40, inside the second line, which runs from 24 to 48. The line is
    // drawn whole and from its own top 24, although that lies above the clip; the lines beside it
    // are left out.
    block->draw(block->getCurrentStyledText(), 100, painter, {0, 0}, NO_POINT,
                CoreRect{0, 30, 200, 10}); // the middle of the second line only
    EXPECT_EQ(painter.only("text"), (std::vector<std::string>{"text 'cccc ' 0,24 #000000",
                                                              "text 'dddd ' 50,24 #000000"}));
}

TEST_F(BlockLayoutTest, ALongUrlIsCutOverLinesWithinTheWidth) {
    const kastr url = u"https://example.org/" + kastr(280, u'x');
    auto text = makeText(url);
    Block* block = whole(text);
    layout(block, 700);
    // The address has 20 + 280 = 300 characters, 3000 px, and 700 px hold 70 of them, so at least
    // five lines are needed. Joining the tokens again must give the address, which shows that
    // cutting neither loses nor doubles a character.
    EXPECT_GE(block->getLineStarts().size(), 5u);
    RecordingPainter painter;
    block->draw(block->getCurrentStyledText(), 700, painter, {0, 0}, NO_POINT, NULL_RECT);
    kastr drawn;
    for (const auto& token : block->getStyledText().getTokens())
        drawn += token->getText();
    EXPECT_EQ(drawn, url);
    for (const auto& token : block->getStyledText().getTokens())
        EXPECT_LE(token->getWidth(), 700);
    for (int p = 0; p <= int(url.size()); ++p) {
        const CoreRect r = block->getCaretRectOn(p);
        EXPECT_GE(r.x, 0) << p;
        EXPECT_LE(r.x, 700) << p;
        EXPECT_GE(r.y, 0) << p;
    }
}

TEST_F(BlockLayoutTest, ASingleWideTokenKeepsItsCharactersWhole) {
    // Twenty emoji of 20 px each in one token at 50 px: two a line, never half a pair.
    kastr run;
    for (int i = 0; i < 20; ++i)
        run += EMOJI;
    auto text = makeText(run);
    Block* block = whole(text);
    layout(block, 50);
    // Two emoji take 40 of the 50 px, so twenty need ten lines. Each line holds four code units,
    // so each start is a multiple of 4; a cut inside a surrogate pair would leave an odd start.
    EXPECT_EQ(block->getLineStarts().size(), 10u);
    for (const auto& [key, rect] : block->getLineStarts())
        EXPECT_EQ(key % 4, 0) << key;
}

TEST_F(BlockLayoutTest, FixedWidthIndentCountsCellsAsTheLinesShowThem) {
    // Lines of 10 cells. A timestamp shows 10 cells ("#00:00:05#"), a speaker "Anna: " 6; a
    // word wider than a line fills whole lines.
    const struct {
        kastr content;
        int blockStart;
        int indentBefore;
        int indent;
    } cases[] = {
        {u"aaa bbb ccc", 4, 0, 4},
        {u"aaa bbbbbbb ccc", 12, 0, 8},              // "aaa " | "bbbbbbb "
        {BLOCK_LAYOUT_TS + u"aaa bb", 5, 0, 4},      // the marker fills the first line
        {kastr(25, u'x') + u" yy", 26, 0, 6},        // 10 | 10 | 5 and the blank
        {u"aa" + BLOCK_LAYOUT_PAR + u"bb", 3, 0, 0}, // a paragraph start stays unindented
        {u"aa" + BLOCK_LAYOUT_PAR + u"bb", 3, 3, 0}, // and loses an old indent
        {u"aa\nbbb cc", 7, 0, 4},                    // a line feed ends a line
    };
    // The indent is the number of cells already used on the line where the block begins, found
    // from the document's text in front of it. In "aaa bbbbbbb ccc" the second word needs 8 cells
    // and only 6 are left after "aaa ", so it wraps and the block at 12 starts behind 8 cells, not
    // 12.
    for (const auto& c : cases) {
        auto text = makeText(c.content);
        Block block(text, c.blockStart, text->getContentLength() - c.blockStart, 2, &measurer, true,
                    10, 2, 4, 6);
        block.setIndentChars(c.indentBefore);
        block.updateIndent();
        EXPECT_EQ(block.getIndentChars(), c.indent) << c.blockStart;
    }
    // Proportional blocks have no indent.
    auto text = makeText(u"aaa bbb");
    Block proportional(text, 4, 3, 2, &measurer, false, 0, 2, 4, 6);
    proportional.updateIndent();
    EXPECT_EQ(proportional.getIndentChars(), 0);
}

TEST_F(BlockLayoutTest, FixedWidthFillsTheWidthWithItsCells) {
    auto text = makeText(u"aaaa bbbb cccc dddd");
    Block* block = new Block(text, 0, 19, 2, &measurer, true, 10, 2, 4, 6);
    // The append method makes proportional blocks only, so this one is linked by hand; as the
    // list's head it is freed in TearDown.
    first = block;
    // 150 px: 10 cells fit at zoom 1.4 (14 px), 10 px are left over.
    const StyledText styled = block->createStyledText(1.0, 150);
    // The zoom asked for is 1.0, but a fixed-width block takes its zoom from the width. Heights
    // follow it: 20 x 1.4 = 28, and with the unzoomed line space of 4 the second line starts at y
    // 32.
    EXPECT_NEAR(styled.getZoom(), 1.4, 1e-9);
    EXPECT_EQ(block->getRestWidth(), 10);
    block->render(styled, 150);
    const std::map<int, CoreRect> starts{{0, {0, 0, 0, 28}}, {10, {0, 32, 0, 28}}};
    EXPECT_EQ(block->getLineStarts(), starts); // "aaaa bbbb " fills 140 px
}

// --- hit-testing ---------------------------------------------------------------------------

class BlockHitTest : public BlockLayoutTest {
protected:
    // Builds one text that has each kind of token on three lines. The base setup runs first,
    // because the text and the speaker need the project. The speaker and the indent of 2
    // characters (20 px) must be set before the layout, or the first line would be measured
    // without them.
    void SetUp() override {
        BlockLayoutTest::SetUp();
        // At 200 px with a first-line indent of 20 px:
        //   line 1 (top 0):  [Anna: ] 20..86, "Hi " ..116, "there " ..176      positions 0..9
        //   line 2 (top 28): [timestamp] 0..100, " ", "a ", tab 130..180, "b "  positions 10..16
        //   line 3 (top 52): "cd ", emoji and blank 30..60, "efgh " 60..110, "ijkl ", "mn"
        const kastr content = BLOCK_LAYOUT_PERSON + u"Hi there " + BLOCK_LAYOUT_TS + u" a \tb cd " +
                              EMOJI + u" efgh ijkl mn";
        text = makeText(content);
        addSpeaker(text, u"Anna", Range(0, 1));
        block = whole(text);
        block->setIndentChars(2);
        layout(block, 200);
    }
    std::shared_ptr<Text> text;
    Block* block = nullptr;
};

TEST_F(BlockHitTest, PointsToPositionsAndRectangles) {
    const std::map<int, CoreRect> ends{
        {9, {166, 0, 0, 20}}, {16, {190, 28, 0, 20}}, {35, {180, 52, 0, 20}}};
    ASSERT_EQ(block->getLineEnds(), ends);
    ASSERT_EQ(block->getSize().height, 76);
    // Handed in before each query to show whether the rectangle is written. For a point above or
    // below the block the position is 0 and the rectangle stays as it was, so callers must not
    // take it for a caret place.
    const CoreRect untouched{1, 2, 3, 4};
    const struct {
        const char* what;
        CorePoint point;
        int pos;
        CoreRect rect;
    } cases[] = {
        {"above the block", {5, -1}, 0, untouched},
        {"below its height", {5, 77}, 0, untouched},
        {"right of the first line's end", {190, 5}, 9, {166, 0, 0, 20}},
        {"right of the second line's end", {199, 40}, 16, {190, 28, 0, 20}},
        {"left of the first indent", {10, 5}, 0, {20, 0, 0, 20}},
        {"on the speaker label", {60, 10}, 0, {20, 0, 0, 20}},
        {"right after the speaker label", {87, 10}, 1, {86, 0, 0, 20}},
        {"left half of the timestamp", {30, 35}, 10, {0, 28, 0, 20}},
        {"middle of the timestamp", {50, 35}, 10, {0, 28, 0, 20}},
        {"right half of the timestamp", {70, 35}, 11, {100, 28, 0, 20}},
        {"left half of the tab", {150, 35}, 14, {130, 28, 0, 20}},
        {"right half of the tab", {170, 35}, 15, {180, 28, 0, 20}},
        {"nearer boundary in a word", {73, 60}, 24, {70, 52, 0, 20}},
        {"exact middle: the earlier", {75, 60}, 24, {70, 52, 0, 20}},
        {"nearer boundary to the right", {77, 60}, 25, {80, 52, 0, 20}},
        {"left part of the emoji", {35, 60}, 20, {30, 52, 0, 20}},
        {"middle of the emoji", {40, 60}, 20, {30, 52, 0, 20}},
        {"right part of the emoji", {45, 60}, 22, {50, 52, 0, 20}},
        {"in the last line's lanes", {101, 74}, 27, {100, 52, 0, 20}},
    };
    // Within a token the nearer character boundary wins, and the exact middle goes to the earlier
    // one. "efgh " starts at x 60 with position 23: x 73 and 75 give 24, x 77 gives 25. A marker,
    // a tab or an emoji counts as one piece, so the emoji gives 20 or 22 and never 21, which lies
    // inside its pair.
    for (const auto& c : cases) {
        CoreRect rect = untouched;
        EXPECT_EQ(block->getCaret(c.point, rect), c.pos) << c.what;
        EXPECT_EQ(rect, c.rect) << c.what << ": " << blockLayoutShow(rect);
    }
}

TEST_F(BlockHitTest, CaretRectanglesAndTokens) {
    // A wrapped line's start is its own start, not the end of the line before.
    EXPECT_EQ(block->getCaretRectOn(17), (CoreRect{0, 52, 0, 20}));
    EXPECT_EQ(block->getCaretRectOn(23), (CoreRect{60, 52, 0, 20}));
    EXPECT_EQ(block->getCaretRect(), NULL_RECT);
    // A point is turned into a position by the same hit test: x 73 in the last line gives 24, and
    // the caret then stands at the boundary x 70, not at the point.
    block->setCaret(CorePoint{73, 60});
    EXPECT_EQ(block->getCaretPos(), 24);
    EXPECT_EQ(block->getCaretRect(), (CoreRect{70, 52, 0, 20}));

    int pos = -1;
    CoreRect rect;
    auto token = block->getTokenOnPos({108, 60}, pos, rect);
    ASSERT_TRUE(token);
    EXPECT_EQ(token->getText(), u"efgh ");
    EXPECT_EQ(rect, (CoreRect{60, 52, 50, 20}));
    // The token's last pixel column belongs to no token.
    EXPECT_EQ(block->getTokenOnPos({109, 60}, pos, rect), nullptr);
    EXPECT_EQ(rect, NULL_RECT);
    token = block->getTokenOnPos({140, 35}, pos, rect);
    ASSERT_TRUE(token);
    EXPECT_TRUE(token->isTab());
    EXPECT_EQ(rect, (CoreRect{130, 28, 50, 20}));

    // The marker stands at index 10, so its time is 5000 x 11. A point on another token gives a
    // default timestamp.
    EXPECT_EQ(block->getTimestampOn({40, 35}).getMillis(), 5000 * 11);
    EXPECT_EQ(block->getTimestampOn({140, 35}).getMillis(), Timestamp().getMillis());

    EXPECT_FALSE(block->isFollowUpOn({0, 0}));
    EXPECT_FALSE(block->isFollowUpOn({100, 60}));
    EXPECT_FALSE(block->isPlayButtonOn({0, 0}));
}

TEST_F(BlockHitTest, SpeakersAndTimestampsReactWhileDrawn) {
    RecordingPainter painter;
    block->draw(block->getCurrentStyledText(), 200, painter, {0, 0}, CorePoint{40, 35}, NULL_RECT);
    EXPECT_EQ(painter.only("timestamp"), std::vector<std::string>{"timestamp 0,28 hovered"});
    EXPECT_EQ(painter.only("person"), std::vector<std::string>{"person 'Anna: ' 20,0"});
    // In the transcription mode a speaker under the mouse, or at the caret, is highlighted.
    painter.transcription = true;
    // The order matters: the first round has the mouse on the label and no caret set, the second
    // has no mouse but the caret at 0. Each round thus has only one cause for the highlight.
    for (const CorePoint mouse : {CorePoint{30, 5}, NO_POINT}) {
        painter.calls.clear();
        if (mouse == NO_POINT)
            block->setCaret(0, true);
        block->draw(block->getCurrentStyledText(), 200, painter, {0, 0}, mouse, NULL_RECT);
        EXPECT_EQ(painter.only("person"),
                  std::vector<std::string>{"person 'Anna: ' 20,0 highlighted"});
    }
}

// The hit test of the hover look answers as a paint with the pointer there draws: over every
// third pixel of the block, a point reacts exactly where the paint draws the timestamp hovered
// or the speaker highlighted; a block changed since its layout reacts everywhere.
TEST_F(BlockHitTest, ThePointerReactsWhereAPaintDrawsAHoverLook) {
    const struct {
        const char* what;
        CorePoint point;
        bool reacts;
    } cases[] = {
        {"on the speaker label", {60, 10}, true},
        {"the label's first column", {20, 0}, true},
        {"right after the label", {86, 10}, false},
        {"on the timestamp", {30, 35}, true},
        {"the timestamp's last column", {99, 47}, true},
        {"right of the timestamp", {100, 35}, false},
        {"on a word", {73, 60}, false},
        {"on the tab", {150, 35}, false},
        {"above the block", {30, -1}, false},
        {"below the block", {30, 76}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(block->reactsToPointerAt(c.point), c.reacts) << c.what;

    // The transcription mode is needed because otherwise the speaker is drawn without a highlight,
    // while the hit test answers for the label in any case. The scan begins and ends outside the
    // block, so points beyond its edges are compared too.
    RecordingPainter painter;
    painter.transcription = true;
    int reacting = 0;
    for (int y = -3; y < block->getSize().height + 3; y += 3)
        for (int x = -3; x < 203; x += 3) {
            painter.calls.clear();
            block->draw(block->getCurrentStyledText(), 200, painter, {0, 0}, CorePoint{x, y},
                        NULL_RECT);
            const bool drawnHovered =
                std::any_of(painter.calls.begin(), painter.calls.end(), [](const std::string& c) {
                    return c.find(" hovered") != std::string::npos ||
                           c.find(" highlighted") != std::string::npos;
                });
            EXPECT_EQ(block->reactsToPointerAt({x, y}), drawnHovered) << x << "," << y;
            reacting += drawnHovered ? 1 : 0;
        }
    // Without this count the comparison would also hold if nothing ever reacted. The timestamp
    // alone is met in 34 columns of the scan, x 0 to 99.
    EXPECT_GT(reacting, 100);

    // Setting a styled text without laying it out leaves the layout out of date. The answer is
    // then true even on the word that did not react above, so that a repaint is asked for rather
    // than missed.
    block->setStyledText(block->getCurrentStyledText());
    EXPECT_TRUE(block->reactsToPointerAt({73, 60}));
}

TEST_F(BlockLayoutTest, QuotesOutsideAMemoSurfaceWithAPlayButton) {
    FakeQuotePolicy policy;
    policy.quote = true;
    policy.label = u"Source";
    policy.placement = QuotePolicy::OUTSIDE;
    auto text = makeText(u"text");
    auto memo = std::make_shared<Memo>(std::weak_ptr<Memoable>{}, project);
    memo->setContent(u"memo", Document::computeParaStarts(u"memo"));
    Block* textBlock = whole(text);
    Block* memoBlock = whole(memo);
    memoBlock->setGroupLeader(textBlock);
    memoBlock->setQuotePolicy(&policy);
    memoBlock->setMemoBottomPadding(5);
    memoBlock->setStyle(8); // playable: the group leader's text allows playback
    layout(memoBlock, 400);
    // Quote font 10 x 20: play button 16 px and a gap of 10; the label 60 px, pin 18, gap 5.
    const CoreRect quote = memoBlock->getQouteRect();
    EXPECT_EQ(quote, (CoreRect{400 - 18 - 5 - 60, 24 + 5, 18 + 5 + 60, 2 + 4 + 3 + 20}));
    const CoreRect play = memoBlock->getPlayButtonRect();
    // The button stands left of the label by its own 16 px and the gap of 10: 317 - 26 = 291. Its
    // y is 31, counted from the quote's top at 29.
    EXPECT_EQ(play, (CoreRect{400 - 18 - 5 - 60 - 26, 24 + 5 + 2 + 2 - 2, 16, 16}));
    EXPECT_TRUE(memoBlock->isPlayButtonOn({play.x + 1, play.y + 1}));
    // The memo's end padding comes before an outside quote; the quote and the memo document
    // space lie outside the surface.
    EXPECT_EQ(memoBlock->getQuoteHeightOutsideSurface(), 2 + 4 + 3 + 20 + 6);
    EXPECT_EQ(memoBlock->getSpaceBelowSurface(), 0);
    // Adds up to 24 + 5 + 29 + 6 = 64. Without the quote, further down, the outside part and the
    // document space fall away and the surface closes with 4 px: 24 + 4 + 5 = 33.
    EXPECT_EQ(memoBlock->getSize().height, 24 + 5 + (2 + 4 + 3 + 20) + 6);
    RecordingPainter painter;
    memoBlock->draw(memoBlock->getCurrentStyledText(), 400, painter, {0, 0},
                    CorePoint{play.x + 1, play.y + 1}, NULL_RECT);
    EXPECT_EQ(painter.only("icon"),
              std::vector<std::string>{"icon 1 " + RecordingPainter::box(play)});
    // A memo without quote closes its surface with two mark heights and the padding.
    policy.quote = false;
    layout(memoBlock, 400);
    EXPECT_EQ(memoBlock->getSpaceBelowSurface(), 4);
    EXPECT_EQ(memoBlock->getSize().height, 24 + 4 + 5);
    // The text block in front of the memo leaves room for the memo surface's lanes.
    EXPECT_EQ(textBlock->getSpaceBeforeMemoSurface(), 0); // 2 lanes of 2 px, no padding
    // Five lanes of 2 px raise the line space to 10. The room before the memo is then 3 x 2 + 3 -
    // 10 = -1, which is held at 0; with a padding of 7 it is 3, and the block is 20 + 10 + 3 = 33
    // px high.
    textBlock->setMaxUnderlinings(5);
    textBlock->setMemoBottomPadding(3);
    // (5 - min(2, 2)) lanes x 2 px + 3 - line space 10.
    EXPECT_EQ(textBlock->getSpaceBeforeMemoSurface(), 0);
    textBlock->setMemoBottomPadding(7);
    EXPECT_EQ(textBlock->getSpaceBeforeMemoSurface(), 3);
    layout(textBlock, 400);
    EXPECT_EQ(textBlock->getSize().height, 20 + 10 + 3);
}

TEST_F(BlockLayoutTest, APlainQuoteIsNotClickable) {
    FakeQuotePolicy policy;
    policy.quote = true;
    policy.label = u"Source";
    auto text = makeText(u"quoted");
    Block* block = whole(text);
    block->setQuotePolicy(&policy);
    layout(block, 400);
    const CoreRect quote = block->getQouteRect();
    const CorePoint inside{quote.x + 1, quote.y + 1};
    EXPECT_TRUE(block->isQuoteOn(inside));
    // Changes only the mode, without a new layout: the quote keeps its rectangle, and the same
    // point stops counting as a hit.
    block->setQuoteLinkMode(Block::PLAIN_QUOTE);
    EXPECT_FALSE(block->isQuoteOn(inside));
}

TEST_F(BlockLayoutTest, BadInputNeverCrashes) {
    auto text = makeText(u"abc def");
    Block* block = whole(text);
    // Never laid out: nothing to hit.
    CoreRect rect = NULL_RECT;
    EXPECT_EQ(block->getCaret({5, 5}, rect), 0);
    layout(block, 100);
    // Positions outside the text still give a real rectangle, so a caret has a place to be drawn.
    // The direct query further down is stricter: for a negative position it leaves the rectangle
    // null.
    for (int pos : {-10, 1000})
        EXPECT_NE(block->getCaretRectOn(pos), NULL_RECT);
    EXPECT_EQ(block->getCaret({-50, 10}, rect), 0);
    EXPECT_EQ(block->getCaret({5000, 10}, rect), 7);
    CoreRect query = NULL_RECT;
    int negative = -3;
    block->renderForPosition(&query, &negative);
    EXPECT_EQ(query, NULL_RECT);

    // Without document or measurer.
    auto none = std::make_shared<Document>();
    Block* empty = append(none, 0, 0);
    EXPECT_EQ(layout(empty, 100), 0);
    EXPECT_EQ(empty->getCaret({5, 5}, rect), 0);
    // A block on the stack, outside the list, with a document but no measurer. It lays out nothing
    // and has no caret rectangle, but neither call may fail.
    Block orphan(text, 0, 7, 2, nullptr, false, 0, 2, 4, 6);
    EXPECT_EQ(orphan.render(StyledText(), 100), 0);
    EXPECT_EQ(orphan.getCaretRectOn(3), NULL_RECT);

    // A million code units in one token.
    auto huge = makeText(kastr(1000000, u'z'));
    Block* big = whole(huge);
    EXPECT_EQ(layout(big, 700), 1000000);
    // At 10 px a character, 70 fit on a line; adding 69 before dividing rounds up: 1000069 / 70 =
    // 14286 lines, the last holding 50 characters.
    EXPECT_EQ(big->getLineStarts().size(), (1000000u + 69) / 70);
    CoreRect last = block->getCaretRectOn(0);
    last = big->getCaretRectOn(999999);
    EXPECT_LE(last.x, 700);
    EXPECT_EQ(big->getCaret({last.x, last.y}, rect), 999999);
}

/// For random blocks and widths, the caret rectangle of every character boundary leads back to
/// it.
TEST_F(BlockLayoutTest, CaretRectanglesAndPositionsRoundTrip) {
    const kastr pieces[] = {u"ab",
                            u"xyz",
                            u"q",
                            u" ",
                            u" ",
                            u"\t",
                            BLOCK_LAYOUT_TS,
                            EMOJI,
                            u"mmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmmm",
                            u"., "};
    // The seed is random unless KA_SEED gives one. A failure prints its seed and round, so setting
    // KA_SEED to that number repeats the same texts and widths.
    const unsigned seed =
        getenv("KA_SEED") ? unsigned(atoi(getenv("KA_SEED"))) : std::random_device{}();
    std::mt19937 random(seed);
    for (int round = 0; round < 60; ++round) {
        kastr content;
        const int count = int(random() % 30) + 1;
        for (int i = 0; i < count; ++i)
            content += pieces[random() % std::size(pieces)];
        auto text = makeText(content);
        Block* block = append(text, 0, text->getContentLength());
        // Widths run from 40 to 439 px, so the long run of m must be cut on narrow blocks, while
        // short texts may stay on one line.
        const int width = 40 + int(random() % 400);
        layout(block, width);
        for (int p = 0; p <= int(content.size()); ++p) {
            if (p > 0 && p < int(content.size()) && content[std::size_t(p)] >= 0xDC00 &&
                content[std::size_t(p)] <= 0xDFFF)
                continue; // inside a pair
            // The top left corner of the caret rectangle is used as the point. It lies exactly on
            // a boundary, so the hit test must return that very position; at a wrap this holds
            // only if the position belongs to one line alone.
            const CoreRect r = block->getCaretRectOn(p);
            CoreRect back;
            // The details are printed before the assertion, because a failed assertion leaves the
            // test at once: the code units in hex, then the line starts, the line ends and the
            // tokens with their sizes.
            if (block->getCaret({r.x, r.y}, back) != p) {
                for (kachar ch : content)
                    printf("%04x ", unsigned(ch));
                printf("\n");
                for (auto& [k, rr] : block->getLineStarts())
                    printf("start %d %s\n", k, blockLayoutShow(rr).c_str());
                for (auto& [k, rr] : block->getLineEnds())
                    printf("end %d %s\n", k, blockLayoutShow(rr).c_str());
                for (auto& t : block->getStyledText().getTokens())
                    printf("tok len%d w%d h%d\n", t->getLength(), t->getWidth(), t->getHeight());
            }
            ASSERT_EQ(block->getCaret({r.x, r.y}, back), p)
                << "seed " << seed << ", round " << round << ", width " << width << ", rect "
                << blockLayoutShow(r);
        }
    }
}

} // namespace
