/*
 * Draws labels and table cells into a bitmap and examines the pixels. The fixture ties bitmap,
 * device context and drawing target together; a test lays an element out with that context, draws
 * it, takes an image and searches it for ink, meaning pixels that differ from white and a given
 * background. Real fonts are measured here, so the checks use the label's own text size or
 * tolerances instead of fixed text widths.
 */
#include "gui/GuiColours.h"
#include "pgf/PaintedCell.h"
#include "pgf/PaintedLabel.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// Lays out and draws painted text elements into a white memory bitmap, the way the canvas does.
class PaintedTextDrawingTest : public ::testing::Test {
protected:
    // The bitmap is declared before the context constructed on it, so the context is also
    // destroyed first. Clearing to white matters because ink takes white as undrawn.
    PaintedTextDrawingTest() : bitmap(240, 120, 24), dc(bitmap) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        context.dc = &dc;
        target.setDrawingContext(&context);
    }
    wxImage image() {
        // A bitmap should not be read while it is selected into a context, so it is taken out for
        // the conversion and put back for further drawing.
        dc.SelectObject(wxNullBitmap);
        const wxImage result = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        return result;
    }
    static wxColour pixel(const wxImage& image, int x, int y) {
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }
    // The box of the pixels in the region that are neither white nor the given background.
    static wxRect ink(const wxImage& image, const wxColour& background,
                      wxRect region = wxRect(0, 0, 240, 120)) {
        // The starting values lie outside the image, so the first ink pixel sets all four sides,
        // and right still at -1 means that none was found. The sides are inclusive: a single pixel
        // at (5, 7) gives a box of 1 by 1 there.
        int left = image.GetWidth(), top = image.GetHeight(), right = -1, bottom = -1;
        for (int y = region.y; y <= region.GetBottom(); ++y)
            for (int x = region.x; x <= region.GetRight(); ++x) {
                const wxColour c = pixel(image, x, y);
                if (c == *wxWHITE || c == background)
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        return right < 0 ? wxRect() : wxRect(left, top, right - left + 1, bottom - top + 1);
    }
    void layout(LayoutSupport& element, wxSize size) {
        // Fixing the size gives the alignment spare room that the text does not fill.
        element.getStyles()->setAbsoluteSize(size);
        element.layout(1.0, ElementStyle::normal, &dc, LayoutMode::Force);
    }

    wxBitmap bitmap;
    wxMemoryDC dc;
    DrawingSupportContext context;
    DrawingSupport target;
};

TEST_F(PaintedTextDrawingTest, LabelTextSitsOnePixelInsideTheRightAndBottomEdges) {
    const wxColour background(230, 240, 250);
    PaintedLabel label("Label", "");
    label.getStyles()->setContentAlignment(wxALIGN_RIGHT | wxALIGN_BOTTOM);
    label.getStyles()->setForegroundColor(*wxBLACK).setBackgroundColor(background);
    layout(label, wxSize(200, 80));
    // Text wider than the label would start at its left edge, so the positions expected below hold
    // for narrower text only.
    ASSERT_GT(label.getTextSize().x, 0);
    ASSERT_LT(label.getTextSize().x, 200);
    label.draw(&target, wxPoint(20, 20), FULL_SCOPE_ID);

    const wxImage drawn = image();
    EXPECT_EQ(pixel(drawn, 25, 25), background);
    const wxRect text(
        wxPoint(20 + 200 - label.getTextSize().x - 1, 20 + 80 - label.getTextSize().y - 1),
        label.getTextSize());
    const wxRect box = ink(drawn, background, wxRect(21, 21, 198, 78)); // inside the border
    ASSERT_FALSE(box.IsEmpty()) << "the text is drawn";
    EXPECT_TRUE(text.Contains(box))
        << "ink " << box.x << "," << box.y << " " << box.width << "x" << box.height;
    EXPECT_GT(box.x, 20 + 100) << "the text stands at the right";
    // The last text column is 20 + 200 - 2 = 218; column 219, the label's last, stays free.
    EXPECT_LT(box.GetRight(), 20 + 200 - 1);
}

TEST_F(PaintedTextDrawingTest, LabelDrawsItsLayoutAndAClonesLayout) {
    PaintedLabel label("Some <em>words</em> to wrap onto more than one line", "");
    label.getStyles()->setContentAlignment(0).setForegroundColor(*wxBLACK);
    label.layout(1.0, ElementStyle::normal, &dc, Boundaries(0, 0, 90, -1),
                 Boundaries::NULL_BOUNDARIES, LayoutMode::Force);
    EXPECT_GT(label.getTokens().lineCount, 1);
    // Cloned after the layout and never laid out itself, so it can draw the same lines only if it
    // carries the source's result.
    std::unique_ptr<PaintedLabel> copy(label.clone());
    label.draw(&target, wxPoint(0, 0), FULL_SCOPE_ID);
    const wxRect first = ink(image(), *wxWHITE);

    // Wipes the source's drawing, which would otherwise count as ink of the clone.
    dc.Clear();
    copy->draw(&target, wxPoint(0, 0), FULL_SCOPE_ID);
    EXPECT_EQ(ink(image(), *wxWHITE), first) << "a clone draws like its source before a layout";
    // With two lines, half the text height is one line, so the ink has to reach beyond a single
    // line.
    EXPECT_GT(first.height, label.getTextSize().y / 2) << "more than one line is drawn";
}

// A provider answering one text for every cell.
struct PaintedTextDrawingLabels : TableCellLabelProvider {
    wxString text;
    wxString getLabel(int, int) override { return text; }
};

TEST_F(PaintedTextDrawingTest, CellsFillWhileHoveredAndShowTheirLabel) {
    PaintedTextDrawingLabels labels;
    TableCellLabelProvider* provider = &labels;
    struct Case {
        PaintedCell::Type type;
        bool hovered;
        const char* label;
        wxColour centre; // the fill away from the text
        wxColour edge;   // the outline
        bool text;
    };
    // Under the pointer a plain cell gets a fill and an outline in KA_ORANGE, while the two
    // headers are filled up to their edge. A margin ignores hovering but shows its text. Headers
    // and corner draw no label even though the provider offers one.
    const Case cases[] = {
        {PaintedCell::Type::CELL, true, "", PaintedCell::HOVER_FILL, KA_ORANGE, false},
        {PaintedCell::Type::CELL, false, "", *wxWHITE, *wxWHITE, false},
        {PaintedCell::Type::CELL, true, "888", PaintedCell::HOVER_FILL, KA_ORANGE, true},
        {PaintedCell::Type::COLUMN_HEADER, true, "888", PaintedCell::HOVER_FILL,
         PaintedCell::HOVER_FILL, false},
        {PaintedCell::Type::ROW_HEADER, true, "888", PaintedCell::HOVER_FILL,
         PaintedCell::HOVER_FILL, false},
        {PaintedCell::Type::CORNER, false, "888", *wxWHITE, *wxWHITE, false},
        {PaintedCell::Type::MARGIN, true, "888", *wxWHITE, *wxWHITE, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.type));
        dc.Clear();
        labels.text = c.label;
        PaintedCell cell(nullptr, 1, 1, &provider, nullptr, c.type);
        layout(cell, wxSize(80, 40));
        if (c.hovered)
            cell.setHovered(FULL_SCOPE_ID);
        cell.draw(&target, wxPoint(10, 10), FULL_SCOPE_ID);
        const wxImage drawn = image();
        // The cell covers x 10 to 89 and y 10 to 49, so (14, 14) lies in a corner away from
        // centred text and (10, 30) on the left outline.
        EXPECT_EQ(pixel(drawn, 14, 14), c.centre);
        EXPECT_EQ(pixel(drawn, 10, 30), c.edge);
        // Inside the outline.
        const wxRect box = ink(drawn, c.centre, wxRect(11, 11, 78, 38));
        if (!c.text) {
            EXPECT_TRUE(box.IsEmpty()) << "no text, only the fill";
            continue;
        }
        // Text centred in the cell, inside the outline.
        ASSERT_FALSE(box.IsEmpty());
        // The cell's centre is 10 + 80 / 2 = 50; the ink may be off by up to 3 pixels.
        EXPECT_LT(std::abs((box.x + box.GetRight()) / 2 - 50), 4);
        EXPECT_GT(box.x, 11);
        if (c.type == PaintedCell::Type::MARGIN) {
            const wxColour grey = pixel(drawn, box.x + box.width / 2, box.y + box.height / 2);
            EXPECT_EQ(grey.Red(), grey.Green()) << "light grey text";
        }
    }
}

} // namespace
