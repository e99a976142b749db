/*
 * Checks how a mnemonic's list row splits its width between two texts, and when it takes over
 * changes from the mnemonic table. A test adds a mnemonic to the process-wide table, builds a row
 * from its id, lays it out, then compares scope rectangles and measured text sizes. The row holds
 * its own texts, so a table change shows after resetValues and new text sizes after the next
 * layout. The fixture saves the table before a test and puts it back afterwards, since the tests
 * add, change and remove entries.
 */
#include "entityrows/PaintedMnemonic.h"

#include "data/Mnemonics.h"
#include "gui/GuiSizes.h"
#include "gui/TextMeasurer.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

/// Rows over mnemonics of the process-wide table, laid out with the fixed-width measurer
/// (7 x 14 per character) on the list's shared styles.
class MnemonicRowTest : public ::testing::Test {
protected:
    void SetUp() override {
        saved = Mnemonics::getInstance().getMnemonics();
        styles.setShared(true)
            .setScaledHeight(MNEMONIC_BASE_HEIGHT)
            .setScaledPaddingLeftRight(8)
            .setScaledSpace(4);
    }
    // Runs even when an ASSERT has ended the test early, so added entries do not leak into later
    // tests.
    void TearDown() override { Mnemonics::getInstance().setMnemonics(saved); }
    int add(const kastr& abbreviation, const kastr& text) {
        const Mnemonic mnemonic(abbreviation, text);
        EXPECT_TRUE(Mnemonics::getInstance().addNewMnemonic(mnemonic));
        return mnemonic.getId();
    }
    // No drawing context is passed, so text sizes come from the installed measurer. The height of
    // -1 sets no limit; the row's height comes from the styles.
    LayoutResult lay(PaintedMnemonic& row, int width) {
        return row.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, width, -1),
                          Boundaries(), LayoutMode::Force);
    }
    // A missing scope gives a rectangle of -1s, which equals none of the expected ones, so a
    // comparison fails instead of a null pointer being read.
    static wxRect rect(const PaintedMnemonic& row, ScopeId id) {
        const InnerScope* scope = row.findScope(id);
        return scope ? scope->getRect() : wxRect(-1, -1, -1, -1);
    }

    FixedWidthTextMeasurer measurer{7, 14};
    // Holds a pointer to measurer, so it is declared after it and destroyed before it.
    ScopedTextMeasurer installed{&measurer};
    std::vector<Mnemonic> saved;
    Styles styles;
};

TEST_F(MnemonicRowTest, ColumnsShareTheTextWidth) {
    const int id = add(u"mfg", u"mit freundlichen Grüßen");
    PaintedMnemonic row(&styles, id);
    EXPECT_EQ(row.getMnemonicId(), id);
    EXPECT_EQ(row.getAbbreviation(), "mfg");
    EXPECT_EQ(row.getReplacement(), wxString::FromUTF8("mit freundlichen Grüßen"));
    EXPECT_EQ(row.getTypeMask(), 0x400007u);

    // The right column starts at 8 + A + 4 - 1 and takes T - A. For 400 that is x = 106, width
    // 285; for 101 it is x = 31, width 61. For 10, T would be -10 and is held at 0, so x = 11 with
    // no width.
    const struct {
        int available;
        wxRect abbreviation;
        wxRect replacement;
    } cases[] = {
        // T = 400 - (8 + 4 + 8) = 380, A = 95; the right column starts one pixel early.
        {400, wxRect(8, 0, 95, 44), wxRect(106, 0, 285, 44)},
        // T = 81, A = (int)20.25 = 20.
        {101, wxRect(8, 0, 20, 44), wxRect(31, 0, 61, 44)},
        // Narrower than the paddings and the space: empty columns, nothing negative.
        {10, wxRect(8, 0, 0, 44), wxRect(11, 0, 0, 44)},
    };
    for (const auto& c : cases) {
        const LayoutResult result = lay(row, c.available);
        EXPECT_EQ(rect(row, PaintedMnemonic::ABBREVIATION_SCOPE), c.abbreviation) << c.available;
        EXPECT_EQ(rect(row, PaintedMnemonic::REPLACEMENT_SCOPE), c.replacement) << c.available;
        EXPECT_EQ(result.getInnerBoundaries().GetSize(), wxSize(c.available, 44)) << c.available;
        // Each text on one line, cut to its column.
        EXPECT_LE(row.getAbbreviationSize().x, c.abbreviation.width);
        EXPECT_LE(row.getReplacementSize().x, c.replacement.width);
        EXPECT_GE(row.getReplacementSize().x, 0);
    }
    // The loop ended at width 10, so the sizes must be renewed first. At 400 both texts fit: 3
    // characters give 21 of 95 pixels, 23 give 161 of 285. The ü and ß count as one character
    // each, not as their two UTF-8 bytes.
    lay(row, 400);
    EXPECT_EQ(row.getAbbreviationSize(), wxSize(21, 14));
    EXPECT_EQ(row.getReplacementSize(), wxSize(23 * 7, 14));

    // A smaller minimum width wins over the available one.
    const LayoutResult narrow =
        row.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, 400, -1),
                   Boundaries(0, 0, 300, -1), LayoutMode::Force);
    EXPECT_EQ(narrow.getInnerBoundaries().width, 300);
}

TEST_F(MnemonicRowTest, LongTextsUnlimitedWidthAndToolTips) {
    const kastr longText(200, u'r');
    const int id = add(u"abbreviation", longText);
    PaintedMnemonic row(&styles, id);
    lay(row, 400);
    EXPECT_EQ(row.getReplacementSize(), wxSize(285, 14)) << "one line of the column's width";
    EXPECT_EQ(row.getAbbreviationSize(), wxSize(84, 14));

    // The tool tip carries all 200 characters, although the painted line is cut from 1400 pixels
    // to 285.
    EXPECT_EQ(*row.provideToolTip(PaintedMnemonic::REPLACEMENT_SCOPE, wxPoint()),
              wxString(wxUniChar('r'), 200));
    EXPECT_EQ(*row.provideToolTip(PaintedMnemonic::ABBREVIATION_SCOPE, wxPoint()), "abbreviation");
    const auto other = row.provideToolTip(FULL_SCOPE_ID, wxPoint());
    ASSERT_TRUE(other.has_value()) << "present, so no other tool tip is looked for";
    EXPECT_TRUE(other->empty());

    for (ScopeId id :
         {PaintedMnemonic::ABBREVIATION_SCOPE, PaintedMnemonic::REPLACEMENT_SCOPE, FULL_SCOPE_ID}) {
        ASSERT_NE(row.findScope(id), nullptr) << id;
        EXPECT_EQ(row.findScope(id)->getDragHandleType(), ScopeDragHandleType::MOVE_HANDLE) << id;
    }
    EXPECT_TRUE(row.isExposedScope(PaintedMnemonic::ABBREVIATION_SCOPE));
    EXPECT_TRUE(row.isExposedScope(PaintedMnemonic::REPLACEMENT_SCOPE));

    // Its list always gives a limited width; an unlimited one lays out without negative sizes.
    const LayoutResult unlimited = lay(row, -1);
    EXPECT_GE(unlimited.getInnerBoundaries().width, 0);
    EXPECT_EQ(unlimited.getInnerBoundaries().height, 44);
    EXPECT_GE(rect(row, PaintedMnemonic::ABBREVIATION_SCOPE).width, 0);
    EXPECT_GE(rect(row, PaintedMnemonic::REPLACEMENT_SCOPE).width, 0);
    // GetRight is the last pixel inside a rectangle, x + width - 1, so the check also suits empty
    // columns: 11 against 7 in the layout for width 10.
    EXPECT_GE(rect(row, PaintedMnemonic::REPLACEMENT_SCOPE).x,
              rect(row, PaintedMnemonic::ABBREVIATION_SCOPE).GetRight());
}

TEST_F(MnemonicRowTest, ResetCloneAndEmptyRows) {
    const int id = add(u"a", u"first");
    PaintedMnemonic row(&styles, id);
    lay(row, 400);
    ASSERT_TRUE(Mnemonics::getInstance().changeMnemonic(id, u"bb", u"second text"));
    EXPECT_EQ(row.getReplacement(), "first");
    row.resetValues();
    EXPECT_EQ(row.getAbbreviation(), "bb");
    EXPECT_EQ(row.getReplacement(), "second text");
    // Still 5 characters, 35 pixels: resetValues swaps the text but not its size. The layout below
    // brings 11 characters, 77 pixels.
    EXPECT_EQ(row.getReplacementSize(), wxSize(5 * 7, 14)) << "measured at the next layout";
    lay(row, 400);
    EXPECT_EQ(row.getReplacementSize(), wxSize(11 * 7, 14));

    std::unique_ptr<PaintedMnemonic> copy(row.clone());
    EXPECT_EQ(copy->getMnemonicId(), id);
    EXPECT_EQ(copy->getReplacement(), "second text");
    // The clone takes over the id and texts but no measured sizes, so it needs a layout of its own
    // before its sizes can be used.
    EXPECT_EQ(copy->getReplacementSize(), wxSize(0, 0));
    lay(*copy, 400);
    EXPECT_EQ(copy->getReplacementSize(), wxSize(11 * 7, 14));
    EXPECT_EQ(rect(*copy, PaintedMnemonic::REPLACEMENT_SCOPE), wxRect(106, 0, 285, 44));
    EXPECT_EQ(rect(row, PaintedMnemonic::REPLACEMENT_SCOPE), wxRect(106, 0, 285, 44));

    // A removed mnemonic and a row without id show empty texts.
    Mnemonics::getInstance().removeMnemonic(id);
    // The id now matches no table entry, which must clear the old texts rather than keep them.
    row.resetValues();
    EXPECT_EQ(row.getAbbreviation(), "");
    PaintedMnemonic blank;
    EXPECT_EQ(blank.getMnemonicId(), -1);
    EXPECT_EQ(blank.getReplacement(), "");
    // This row is not built on the fixture's styles, so its height has to be set here for the 44
    // below.
    blank.getStyles()->setScaledHeight(MNEMONIC_BASE_HEIGHT);
    EXPECT_EQ(lay(blank, 200).getInnerBoundaries().GetSize(), wxSize(200, 44));
}

} // namespace
