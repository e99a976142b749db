/*
 * Checks how a painted label breaks, measures and aligns its text, and how a painted table cell
 * fetches its label and tool tip. The label tests use fixed character sizes, so expected sizes are
 * plain arithmetic: a layout splits the text into tokens and lines, and getTokens and getTextSize
 * then report that result. The cell tests need no layout; they change the provider pointers behind
 * a cell and ask again.
 */
#include "gui/TextMeasurer.h"
#include "pgf/PaintedCell.h"
#include "pgf/PaintedLabel.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// Every character 7 pixels wide, every line 14 high.
class PaintedLabelTest : public ::testing::Test {
protected:
    FixedWidthTextMeasurer measurer{7, 14};
    ScopedTextMeasurer installed{&measurer};

    // The height is left open with -1, and no device context is needed because the widths come
    // from the installed measurer.
    static LayoutResult layout(PaintedLabel& label, int width) {
        return label.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, width, -1),
                            Boundaries::NULL_BOUNDARIES, LayoutMode::Force);
    }
    // Puts a blank between words but none at the end: three times "word" gives 14 characters, not
    // 15.
    static wxString words(int count, const wxString& word) {
        wxString text;
        for (int i = 0; i < count; ++i)
            text += (i ? " " : "") + word;
        return text;
    }
};

TEST_F(PaintedLabelTest, AlignsInsideItsArea) {
    const wxRect area(10, 20, 100, 50);
    struct Case {
        const char* what;
        wxSize text;
        int alignment;
        wxPoint origin;
    };
    // Right and bottom leave one pixel free, so x is 10 + 100 - 40 - 1 = 69. Centring truncates:
    // (100 - 41) / 2 = 29 and (50 - 21) / 2 = 14. Text larger than the area in one direction
    // starts at the area's edge there instead of getting a negative shift, while the other
    // direction still aligns.
    const Case cases[] = {
        {"right and bottom: one pixel inside", wxSize(40, 20), wxALIGN_RIGHT | wxALIGN_BOTTOM,
         wxPoint(10 + 100 - 40 - 1, 20 + 50 - 20 - 1)},
        {"centred, truncated halves", wxSize(41, 21), wxALIGN_CENTRE, wxPoint(10 + 29, 20 + 14)},
        {"left and top", wxSize(40, 20), 0, wxPoint(10, 20)},
        {"centre wins over right", wxSize(40, 20), wxALIGN_CENTER_HORIZONTAL | wxALIGN_RIGHT,
         wxPoint(40, 20)},
        {"wider than the area: from the left edge", wxSize(120, 20), wxALIGN_RIGHT | wxALIGN_BOTTOM,
         wxPoint(10, 20 + 50 - 20 - 1)},
        {"exactly as wide and high: no shift", wxSize(100, 50), wxALIGN_CENTRE, wxPoint(10, 20)},
        {"higher than the area: from the top", wxSize(40, 60), wxALIGN_RIGHT | wxALIGN_BOTTOM,
         wxPoint(10 + 59, 20)},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PaintedLabel::alignText(area, c.text, c.alignment), c.origin) << c.what;
}

TEST_F(PaintedLabelTest, BreaksIntoAtMostTwentyLines) {
    // A line holds ten characters, which is two words with their blanks. Sixty words would need 30
    // lines, so the limit of 20 takes effect.
    PaintedLabel label(words(60, "word"), "");
    const LayoutResult result = layout(label, 70);
    EXPECT_EQ(label.getTokens().lineCount, PaintedLabel::MAX_LINES);
    EXPECT_TRUE(label.getTokens().ellipsized);
    EXPECT_EQ(label.getTextSize().y, 20 * 14);
    EXPECT_LE(label.getTextSize().x, 70);
    EXPECT_EQ(result.getOuterBoundaries().GetSize(), label.getTextSize());

    PaintedLabel few(words(3, "word"), "");
    layout(few, 70);
    EXPECT_EQ(few.getTokens().lineCount, 2) << "two words fit a line of 70 pixels";
    EXPECT_FALSE(few.getTokens().ellipsized);
    EXPECT_EQ(few.getTextSize(), wxSize(10 * 7, 28)) << "the first line keeps its blank";
}

TEST_F(PaintedLabelTest, AnUnlimitedWidthBreaksAtFiveThousandPixels) {
    // 150 words of five characters and a blank: 6,300 pixels in one line.
    PaintedLabel label(words(150, "abcde"), "");
    // A word with its blank takes 42 pixels, so 119 words (4,998 pixels) fit below the cap and the
    // other 31 go to a second line. The width thus lies less than one word below MAX_WIDTH.
    layout(label, -1);
    EXPECT_EQ(label.getTokens().lineCount, 2);
    EXPECT_LE(label.getTextSize().x, PaintedLabel::MAX_WIDTH);
    EXPECT_GT(label.getTextSize().x, PaintedLabel::MAX_WIDTH - 6 * 7);

    layout(label, 8000);
    EXPECT_EQ(label.getTokens().lineCount, 2) << "a wider area is capped as well";
    // Below the cap the given width decides: 71 words take 2,982 pixels, so 150 words fill two
    // lines and start a third.
    layout(label, 3000);
    EXPECT_EQ(label.getTokens().lineCount, 3);
}

TEST_F(PaintedLabelTest, LaysOutInsideItsPadding) {
    PaintedLabel label(words(4, "word"), "");
    label.getStyles()
        ->setScaledPaddingLeftRight(BaseSize<int>(5))
        .setScaledPaddingTopBottom(BaseSize<int>(3));
    // Padding counts on both sides: 80 - 2 * 5 leaves 70 pixels to break at, and the outer size
    // gets 2 * 5 and 2 * 3 added back.
    const LayoutResult result = layout(label, 80);
    EXPECT_LE(label.getTextSize().x, 70) << "the padding narrows the width to break at";
    EXPECT_EQ(label.getTokens().lineCount, 2);
    EXPECT_EQ(result.getOuterBoundaries().GetSize(), label.getTextSize() + wxSize(10, 6));
}

TEST_F(PaintedLabelTest, EmptyTextHasNoSize) {
    PaintedLabel label("", "");
    const LayoutResult result = layout(label, 100);
    EXPECT_EQ(label.getTextSize(), wxSize(0, 0));
    EXPECT_TRUE(label.getTokens().tokens.empty());
    EXPECT_EQ(result.getOuterBoundaries().GetSize(), wxSize(0, 0));
}

TEST_F(PaintedLabelTest, EmphasisMarksTakeNoRoom) {
    // Without the marks this is "a bc d", six characters; counting the marks would give 15.
    PaintedLabel label("a <em>bc</em> d", "");
    layout(label, 500);
    EXPECT_EQ(label.getTextSize(), wxSize(6 * 7, 14));
}

TEST_F(PaintedLabelTest, ConstructionAndClone) {
    PaintedLabel plain("text", "second");
    EXPECT_EQ(plain.getTypeMask(), 0x80007u);
    EXPECT_EQ(plain.getStyles()->getForegroundColor(), *wxWHITE);
    EXPECT_TRUE(plain.isUsePadding());
    EXPECT_EQ(plain.getTextSize(), wxSize(0, 0));

    plain.setFont(FontName::HYPERLINK);
    EXPECT_EQ(plain.getStyles()->getFont(), FontName::HYPERLINK);
    plain.setTextClrHovered(*wxRED);
    EXPECT_EQ(plain.getStyles()->getForegroundColorHovered(), *wxRED);

    PaintedLabel label(words(12, "<em>ab</em>"), "kept");
    label.setToolTip("tip");
    // The copy is taken after this layout, so the tokens and lines compared below are measured
    // ones. Twelve words are far wider than 60 pixels, which gives more than one line to compare.
    layout(label, 60);
    std::unique_ptr<PaintedLabel> copy(label.clone());
    EXPECT_EQ(copy->getTypeMask(), 0x80007u);
    EXPECT_EQ(copy->getText(), label.getText());
    EXPECT_EQ(copy->getSecondText(), "kept");
    EXPECT_EQ(copy->getToolTip(), "tip");
    EXPECT_EQ(copy->getMaxLines(), PaintedLabel::MAX_LINES);
    EXPECT_EQ(copy->getTextSize(), label.getTextSize());
    // ASSERT ends the test on a mismatch, so the loop never indexes the copy beyond its end.
    ASSERT_EQ(copy->getTokens().tokens.size(), label.getTokens().tokens.size());
    for (std::size_t i = 0; i < label.getTokens().tokens.size(); ++i) {
        EXPECT_EQ(copy->getTokens().tokens[i].text, label.getTokens().tokens[i].text);
        EXPECT_EQ(copy->getTokens().tokens[i].width, label.getTokens().tokens[i].width);
        EXPECT_TRUE(copy->getTokens().tokens[i].emphasized ==
                    label.getTokens().tokens[i].emphasized);
    }
    ASSERT_EQ(copy->getTokens().lineCount, label.getTokens().lineCount);
    EXPECT_GT(copy->getTokens().lineCount, 1);
    for (std::size_t i = 0; i < label.getTokens().lines.size(); ++i) {
        EXPECT_EQ(copy->getTokens().lines[i].width, label.getTokens().lines[i].width);
        EXPECT_EQ(copy->getTokens().lines[i].endToken, label.getTokens().lines[i].endToken);
    }

    copy->setText("other");
    EXPECT_TRUE(copy->isDirty());
    EXPECT_EQ(label.getText(), words(12, "<em>ab</em>")) << "the source keeps its text";
}

// A table whose providers count their calls and answer what they were told.
struct Table : TableCellLabelProvider, TableCellToolTipProvider {
    wxString label = "label";
    wxString tip = "tip";
    int asked = 0;
    wxString getLabel(int column, int row) override {
        ++asked;
        return wxString::Format("%s %d/%d", label, column, row);
    }
    wxString getToolTip(int, int) override { return tip; }
};

TEST(PaintedCellTest, AsksTheCurrentProviders) {
    Table first;
    Table second;
    second.label = "second";
    // The cell gets the addresses of these two pointers, so it sees a later assignment here
    // without being told. Both variables must live as long as the cell and its clone.
    TableCellLabelProvider* labels = &first;
    TableCellToolTipProvider* tips = &first;
    PaintedCell cell(nullptr, 3, 7, &labels, &tips, PaintedCell::Type::CELL);
    EXPECT_EQ(cell.getTypeMask(), 0x47u);
    EXPECT_EQ(cell.getColumn(), 3);
    EXPECT_EQ(cell.getRow(), 7);
    EXPECT_EQ(cell.getLabel(), "label 3/7");
    EXPECT_EQ(cell.provideToolTip(FULL_SCOPE_ID, wxPoint(0, 0)), std::optional<wxString>("tip"));

    labels = &second;
    EXPECT_EQ(cell.getLabel(), "second 3/7") << "the table replaced its provider";
    first.tip = "";
    EXPECT_EQ(cell.provideToolTip(FULL_SCOPE_ID, wxPoint(0, 0)), std::optional<wxString>(""))
        << "an empty tool tip is still an answer";
    // A null provider gives no answer at all, unlike the empty answer above; a label becomes empty
    // text instead.
    tips = nullptr;
    EXPECT_EQ(cell.provideToolTip(FULL_SCOPE_ID, wxPoint(0, 0)), std::nullopt);
    labels = nullptr;
    EXPECT_EQ(cell.getLabel(), "");

    // Null in place of the pointer addresses is accepted too and gives the same results as a null
    // provider.
    PaintedCell header(nullptr, 2, -1, nullptr, nullptr, PaintedCell::Type::COLUMN_HEADER);
    EXPECT_EQ(header.getLabel(), "");
    EXPECT_EQ(header.provideToolTip(FULL_SCOPE_ID, wxPoint(0, 0)), std::nullopt);
    header.clearDirty();
    header.setCellType(PaintedCell::Type::CORNER);
    EXPECT_EQ(header.getCellType(), PaintedCell::Type::CORNER);
    EXPECT_FALSE(header.isDirty()) << "the type setter does not mark dirty";

    // Cloned while labels is null. The copy answers once labels is set again, since it looks
    // through the same pointer variable.
    std::unique_ptr<PaintedCell> copy(cell.clone());
    labels = &first;
    EXPECT_EQ(copy->getLabel(), "label 3/7");
    EXPECT_EQ(copy->getTypeMask(), 0x47u);
}

} // namespace
