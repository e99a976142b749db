/*
 * Turns ranges of a document into painted characters and checks that items, caret rectangles and
 * hit positions follow the text. The fixture's makeBlock builds and populates a block, layout runs
 * it against a memory DC, and item and itemRect look into the block's text sizer by index. A block
 * with characters has to be laid out before its rectangles or hit positions are asked for, while
 * its character list needs populate() alone. In the sync test the text is edited first and the
 * block told afterwards, since the call passes a position and no character. The last test puts
 * blocks into a group and counts layout calls to see what was skipped.
 */
#include "editor/BlockGroupPanel.h"
#include "editor/PaintedBlock.h"

#include "EditorFixture.h"
#include "pgf/EditorFontContext.h"
#include "pgf/PGFItemType.h"
#include "pgf/PaintedChar.h"
#include "pgf/PaintedSizer.h"
#include "pgf/PaintedWrapSizer.h"
#include "utils/Markers.h"

#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/settings.h>

#include <memory>
#include <vector>

namespace {

using katest::EditorFixture;

class PaintedBlockTest : public EditorFixture {
protected:
    void SetUp() override {
        EditorFixture::SetUp();
        // A wxMemoryDC can measure and draw only while a bitmap is selected into it, so this has
        // to come before the first layout.
        bitmap.Create(400, 400);
        dc.SelectObject(bitmap);
        font = EditorFontContextCache::get(wxSystemSettings::GetFont(wxSYS_DEFAULT_GUI_FONT), 12);
    }
    void TearDown() override {
        // Takes the bitmap out of the DC again, as wxWidgets wants a bitmap deselected before it
        // is destroyed.
        dc.SelectObject(wxNullBitmap);
        EditorFixture::TearDown();
    }

    std::unique_ptr<PaintedBlock> makeBlock(const std::shared_ptr<Document>& document,
                                            const Range& range) {
        // The constructor builds no characters; populate() does. CloneIsAnEmptyBlockOfTheSameRange
        // relies on the same split.
        auto block = std::make_unique<PaintedBlock>(document, range, font, styles);
        block->populate();
        return block;
    }
    // Gives the element a fixed width and passes -1 as the height. Force is the default mode; the
    // group test passes DirtyOnly to see which elements are left alone.
    LayoutResult layout(LayoutSupport& element, int width, LayoutMode mode = LayoutMode::Force) {
        return element.layout(1.0, ElementStyle::normal, &dc, Boundaries(0, 0, width, -1),
                              Boundaries::NULL_BOUNDARIES, mode);
    }
    static PaintedChar* item(const PaintedBlock& block, std::size_t index) {
        // The cast gives nullptr when the element at this index is no PaintedChar, which is why
        // the table test checks the result before using it.
        return dynamic_cast<PaintedChar*>(
            block.getTextSizer()->getSizerItems().at(index).getElement());
    }
    static wxRect itemRect(const PaintedBlock& block, std::size_t index) {
        const std::optional<wxRect> rect = block.getTextSizer()->getItemRect(index);
        // ASSERT_TRUE cannot be used in a function that returns a value. A missing rectangle is
        // therefore recorded as a failure and an empty one returned, so the test runs on.
        EXPECT_TRUE(rect.has_value());
        return rect.value_or(wxRect());
    }

    // Declared before dc so that dc, destroyed in reverse order, goes first.
    wxBitmap bitmap;
    wxMemoryDC dc;
    std::shared_ptr<EditorFontContext> font;
    EditorPaintedCharAdapter::StyleSet styles;
};

TEST_F(PaintedBlockTest, CharactersMirrorTheRangeWithTheirKindsAndDisplayTexts) {
    kastr content = u"ab";
    content += PAR_CHAR;
    content += TS_STRING;
    content += u"x\t ";
    content += PERSON_STRING;
    content += u"y";
    auto text = makeText(u"T", content);
    text->setTimeOffset(1000);
    // The expected display text adds the text's offset to the stamp: 1000 + 61000 = 62000. The
    // stamp belongs to the marker at index 3.
    text->insertTimestamp(3, 61000);
    auto block = makeBlock(text, Range(0, static_cast<int>(content.size())));
    // The cases index the items directly, so a wrong count has to end the test here. The nine
    // items also show that both marker strings are one character long.
    ASSERT_EQ(block->getCharCount(), content.size());

    struct Case {
        std::size_t index;
        char16_t character;
        PaintedCharType type;
        wxString displayText;
    };
    // An empty display text means the item brings no text of its own. Only the timestamp and the
    // speaker do here, the speaker as "?: " because no name was set for it.
    const Case cases[] = {
        {0, u'a', PaintedCharType::NORMAL, wxString()},
        {1, u'b', PaintedCharType::NORMAL, wxString()},
        {2, PAR_CHAR, PaintedCharType::LINE_BREAK, wxString()},
        {3, TS_CHAR, PaintedCharType::TIMESTAMP, Timestamp(62000).getRenderString()},
        {4, u'x', PaintedCharType::NORMAL, wxString()},
        {5, u'\t', PaintedCharType::TAB, wxString()},
        {6, u' ', PaintedCharType::SPACE, wxString()},
        {7, PERSON_CHAR, PaintedCharType::SPEAKER, wxString(wxS("?: "))},
        {8, u'y', PaintedCharType::NORMAL, wxString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        PaintedChar* painted = item(*block, c.index);
        ASSERT_NE(painted, nullptr);
        EXPECT_EQ(painted->getCharacter(), c.character);
        EXPECT_EQ(painted->getCharType(), c.type);
        EXPECT_EQ(painted->getDisplayText(), c.displayText);
        EXPECT_EQ(block->getDocumentPosition(painted), static_cast<int>(c.index));
    }
    // Guards case 3: two empty strings would compare equal there and prove nothing.
    EXPECT_FALSE(Timestamp(62000).getRenderString().empty());
    // The mask holds the block's own type together with the more general types it also counts as,
    // so one extra or missing bit fails the comparison.
    const std::uint64_t blockMask =
        pgfBits(PGFItemType::PAINTED_BLOCK) | pgfBits(PGFItemType::PAINTED_PANEL) |
        pgfBits(PGFItemType::LAYOUT_SUPPORT) | pgfBits(PGFItemType::PGF_ITEM);
    EXPECT_EQ(block->getTypeMask(), blockMask);
    EXPECT_TRUE(block->matchesExactType(PGFItemType::PAINTED_BLOCK));
}

TEST_F(PaintedBlockTest, TheFirstParagraphOfTwoLettersGivesThreeItems) {
    auto text = makeText(u"T", katest::paragraphs({u"ab", u"cd"}));
    // The content is "ab", a paragraph sign, "cd". Range(0, 3) takes the sign with its paragraph,
    // while the last paragraph, from 3 on, has no sign and gives two items.
    auto block = makeBlock(text, Range(0, 3));
    ASSERT_EQ(block->getCharCount(), 3u);
    EXPECT_EQ(item(*block, 2)->getCharType(), PaintedCharType::LINE_BREAK);
    auto second = makeBlock(text, Range(3, 2));
    ASSERT_EQ(second->getCharCount(), 2u);
    EXPECT_EQ(item(*second, 0)->getCharacter(), u'c');
}

TEST_F(PaintedBlockTest, StyledCharactersTakeTheSlotOfTheirStyle) {
    auto text = makeText(u"T", u"abc");
    // The slot is the numeric value of the style bits, so bold and italic together give the slot
    // STYLE_BOLD | STYLE_ITALIC, and slot 0 is the unstyled one.
    text->getStyles().addStyle(Range(1, 1), STYLE_BOLD | STYLE_ITALIC);
    text->getStyles().addStyle(Range(2, 1), STYLE_EMPHASIS);
    auto block = makeBlock(text, Range(0, 3));
    EXPECT_EQ(item(*block, 0)->getStyleSlot(), 0);
    EXPECT_EQ(item(*block, 1)->getStyleSlot(), STYLE_BOLD | STYLE_ITALIC);
    // Emphasis lies outside the four text style bits.
    EXPECT_EQ(item(*block, 2)->getStyleSlot(), 0);
}

TEST_F(PaintedBlockTest, ARangeOutsideTheContentBuildsNothing) {
    auto text = makeText(u"T", u"abc");
    // The constructor clips a negative start; the setters keep it.
    Range beforeStart;
    beforeStart.setStart(-1);
    beforeStart.setLength(2);
    // Three ways to build nothing from "abc": 2 + 5 = 7 reaches past the length of 3, the second
    // range starts at -1, and the third is empty. The first is not cut down to the one character
    // that does exist.
    for (const Range& range : {Range(2, 5), beforeStart, Range(1, 0)}) {
        SCOPED_TRACE(range.getStart());
        auto block = makeBlock(text, range);
        EXPECT_EQ(block->getCharCount(), 0u);
        EXPECT_TRUE(block->isDirty());
    }
}

TEST_F(PaintedBlockTest, SyncOperationsMirrorOneCharacterOrRefuse) {
    auto text = makeText(u"T", katest::paragraphs({u"ab", u"cd"}));
    auto block = makeBlock(text, Range(0, 2));
    // Laid out before the edits, so that the dirty check further down looks at a block that has
    // been through a layout and not at a fresh one.
    layout(*block, 300);

    // A paragraph sign at the range's end needs a new block.
    text->insertTextWithParStarts(2, PAR_SIGN, {1});
    EXPECT_FALSE(block->syncInsertedCharAt(2));
    EXPECT_EQ(block->getRange(), Range(0, 2));
    // Takes the sign out again; the steps below count on "ab" being followed by a single paragraph
    // sign.
    text->removeContent(Range(2, 1));

    // A letter at the range's end is taken and the range grows by one.
    text->insertTextWithParStarts(2, u"z", {});
    EXPECT_TRUE(block->syncInsertedCharAt(2));
    EXPECT_EQ(block->getRange(), Range(0, 3));
    ASSERT_EQ(block->getCharCount(), 3u);
    EXPECT_EQ(item(*block, 2)->getCharacter(), u'z');
    EXPECT_TRUE(block->isDirty());

    // A letter in the middle lands at its index.
    text->insertTextWithParStarts(1, u"m", {});
    EXPECT_TRUE(block->syncInsertedCharAt(1));
    EXPECT_EQ(item(*block, 1)->getCharacter(), u'm');
    EXPECT_EQ(item(*block, 2)->getCharacter(), u'b');

    // Positions of the next paragraph or beyond the content are refused.
    EXPECT_FALSE(block->syncInsertedCharAt(5));
    EXPECT_FALSE(block->syncInsertedCharAt(100));
    EXPECT_FALSE(block->syncInsertedCharAt(-1));

    // Deleting outside [start, end) is refused, inside removes exactly that item.
    EXPECT_FALSE(block->syncDeletedCharAt(4));
    EXPECT_FALSE(block->syncDeletedCharAt(-1));
    // The text loses its "m" first and the block follows. The range shrinks from four to three,
    // leaving "abz".
    text->removeContent(Range(1, 1));
    EXPECT_TRUE(block->syncDeletedCharAt(1));
    EXPECT_EQ(block->getRange(), Range(0, 3));
    ASSERT_EQ(block->getCharCount(), 3u);
    EXPECT_EQ(item(*block, 1)->getCharacter(), u'b');
    EXPECT_EQ(text->getContent().substr(0, 3), kastr(u"abz"));

    layout(*block, 300);
    // The left edge of an item belongs to its own position, so the rectangle of "z" leads back to
    // 2.
    EXPECT_EQ(block->getDocPosAt(itemRect(*block, 2).GetTopLeft()), 2);
}

TEST_F(PaintedBlockTest, CaretRectanglesAndHitPositions) {
    auto text = makeText(u"T", u"abc");
    auto block = makeBlock(text, Range(0, 3));
    layout(*block, 300);
    const wxRect a = itemRect(*block, 0);
    const wxRect c = itemRect(*block, 2);
    // The probe at c.x + 1 lies inside the character only if it is wider than one pixel.
    ASSERT_GT(c.width, 1);

    EXPECT_EQ(block->getCaretRect(0), a);
    // Position 3 is the range's end and has no character. The caret there is a bar two pixels
    // wide, right behind the last one and of its height.
    EXPECT_EQ(block->getCaretRect(3), wxRect(c.x + c.width, c.y, 2, c.height));
    EXPECT_FALSE(block->getCaretRect(4).has_value());
    EXPECT_FALSE(block->getCaretRect(-1).has_value());

    const int midY = c.y + c.height / 2;
    // A hit near the left edge gives the position before the character, one near the right edge
    // the position behind it: 2 and 3 for "c".
    EXPECT_EQ(block->getDocPosAt(wxPoint(c.x + 1, midY)), 2);
    EXPECT_EQ(block->getDocPosAt(wxPoint(c.x + c.width - 1, midY)), 3);
    // Beside every character: the nearest one.
    EXPECT_EQ(block->getDocPosAt(wxPoint(c.x + c.width + 200, midY)), 2);
    EXPECT_EQ(block->getDocPosAt(wxPoint(a.x, a.y + 200)), 0);

    auto empty = makeBlock(text, Range(1, 0));
    // An empty block still offers a caret at its start, with a fixed size as there is no character
    // to measure, but no hit position.
    EXPECT_EQ(empty->getCaretRect(1), wxRect(0, 0, 2, 20));
    EXPECT_FALSE(empty->getCaretRect(2).has_value());
    EXPECT_EQ(empty->getDocPosAt(wxPoint(0, 0)), -1);
}

TEST_F(PaintedBlockTest, CloneIsAnEmptyBlockOfTheSameRange) {
    auto text = makeText(u"T", u"abc");
    auto block = makeBlock(text, Range(1, 2));
    std::unique_ptr<PaintedBlock> copy(block->clone());
    EXPECT_EQ(copy->getDocument(), text);
    EXPECT_EQ(copy->getRange(), Range(1, 2));
    EXPECT_EQ(copy->getCharCount(), 0u);
    copy->populate();
    EXPECT_EQ(copy->getCharCount(), 2u);
}

TEST_F(PaintedBlockTest, AGroupLaidOutTwiceDirtyOnlyLaysOutItsBlocksOnce) {
    auto text = makeText(u"T", katest::paragraphs({u"ab", u"cd", u"ef"}));
    auto* group = new BlockGroupPanel(3);
    EXPECT_EQ(group->getExpectedBlockCount(), 3u);
    EXPECT_EQ(group->getTypeMask(),
              pgfBits(PGFItemType::BLOCK_GROUP_PANEL) | pgfBits(PGFItemType::PAINTED_PANEL) |
                  pgfBits(PGFItemType::LAYOUT_SUPPORT) | pgfBits(PGFItemType::PGF_ITEM));
    std::vector<PaintedBlock*> blocks;
    for (int start : {0, 3, 6}) {
        // The group takes the pointer through addPanel; the vector merely refers to the blocks.
        // The last paragraph has no sign, hence length 2 instead of 3.
        auto* block = new PaintedBlock(text, Range(start, start == 6 ? 2 : 3), font, styles);
        block->populate();
        group->getSizer()->addPanel(block);
        blocks.push_back(block);
    }
    const LayoutResult first = layout(*group, 300, LayoutMode::DirtyOnly);
    ASSERT_TRUE(first.isValid());

    LayoutSupport::resetLayoutCallCount();
    const LayoutResult second = layout(*group, 300, LayoutMode::DirtyOnly);
    // Only the group itself was laid out.
    EXPECT_EQ(LayoutSupport::getLayoutCallCount(), 1u);
    EXPECT_EQ(second.getOuterBoundaries(), first.getOuterBoundaries());

    // A changed block makes the group lay out again.
    text->insertTextWithParStarts(4, u"q", {});
    // Position 4 lies within the second block's range [3, 6), so this one block becomes dirty and
    // the group has to notice it.
    ASSERT_TRUE(blocks[1]->syncInsertedCharAt(4));
    LayoutSupport::resetLayoutCallCount();
    layout(*group, 300, LayoutMode::DirtyOnly);
    EXPECT_GT(LayoutSupport::getLayoutCallCount(), 1u);

    // So does another width.
    LayoutSupport::resetLayoutCallCount();
    layout(*group, 200, LayoutMode::DirtyOnly);
    EXPECT_GT(LayoutSupport::getLayoutCallCount(), 1u);

    std::unique_ptr<BlockGroupPanel> copy(group->clone());
    EXPECT_EQ(copy->getExpectedBlockCount(), 3u);
    EXPECT_TRUE(copy->getSizer()->isEmpty());

    std::vector<LayoutSupport*> garbage;
    group->dispose(garbage);
    // dispose() hands the elements over instead of deleting them: the group, three blocks and one
    // item for each of the 9 characters, "q" included, make 13. The caller deletes them.
    EXPECT_EQ(garbage.size(), 4u + text->getContent().size());
    for (LayoutSupport* element : garbage)
        delete element;
}

} // namespace
