/*
 * Draws single items into a small memory bitmap and reads pixels back to see which part was
 * painted in which colour. Most cases follow one path: set styles, lay out, draw one scope by its
 * id, compare pixels at places worked out from the layout. Which scope is drawn matters, since an
 * element may paint itself for its full scope or only for its event scope. The canvas keeps what
 * was drawn until dc.Clear(), so a case that expects white has to clear first.
 */
#include "gui/ImageResources.h"
#include "pgf/PaintedBitmap.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedHyperlink.h"
#include "pgf/PaintedImage.h"
#include "pgf/PaintedSwitch.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

// 4 x 3 pixels, two colours.
const char* const SMALL_XPM[] = {"4 3 2 1", "  c #FF0000", ". c #0000FF", "  ..", "  ..", "...."};
// 8 x 6 pixels, one colour.
const char* const LARGE_XPM[] = {"8 6 1 1",  "x c #00FF00", "xxxxxxxx", "xxxxxxxx",
                                 "xxxxxxxx", "xxxxxxxx",    "xxxxxxxx", "xxxxxxxx"};
// The first string does not hold the numbers that an XPM header starts with, so no size can be
// read from it.
const char* const BROKEN_XPM[] = {"this is", "no pixel map"};
const char* const TRUNCATED_XPM[] = {"4 3 2 1", "  c #FF0000"};

wxSize paintedItemsDrawingLaidOut(LayoutSupport& element, double factor) {
    return element.layout(factor, ElementStyle::normal, nullptr, LayoutMode::Force)
        .getOuterBoundaries()
        .GetSize();
}

class PaintedItemsDrawingTest : public ::testing::Test {
protected:
    PaintedItemsDrawingTest() : bitmap(80, 60, 24), dc(bitmap) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        context.dc = &dc;
        target.setDrawingContext(&context);
    }
    wxColour pixel(int x, int y) {
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    wxBitmap bitmap;
    wxMemoryDC dc;
    DrawingSupportContext context;
    DrawingSupport target;
};

TEST_F(PaintedItemsDrawingTest, PixelMapBitmapsGiveTheirSize) {
    PaintedBitmap small(SMALL_XPM, LARGE_XPM, nullptr);
    EXPECT_EQ(small.getTypeMask(), 23u);
    EXPECT_EQ(paintedItemsDrawingLaidOut(small, 1.0), wxSize(4, 3));
    small.draw(&target, wxPoint(10, 10), FULL_SCOPE_ID);
    // At (10, 10) the 4 by 3 bitmap covers x 10 to 13 and y 10 to 12. Checking the first and the
    // last pixel shows both the position and the size.
    EXPECT_EQ(pixel(10, 10), *wxRED);
    EXPECT_EQ(pixel(13, 12), *wxBLUE);

    // Once made at factor 2 the large bitmap is drawn from then on, sized by the normal one.
    EXPECT_EQ(paintedItemsDrawingLaidOut(small, 2.0), wxSize(8, 6));
    EXPECT_EQ(paintedItemsDrawingLaidOut(small, 1.0), wxSize(4, 3));
    // The red and blue of the first draw are wiped, so the pixel below can only come from the
    // second one.
    dc.Clear();
    small.draw(&target, wxPoint(10, 10), FULL_SCOPE_ID);
    EXPECT_EQ(pixel(10, 10), *wxGREEN);

    for (const char* const* bad : {BROKEN_XPM, TRUNCATED_XPM}) {
        PaintedBitmap broken(bad, nullptr, nullptr);
        EXPECT_EQ(paintedItemsDrawingLaidOut(broken, 1.0), wxSize(0, 0));
        EXPECT_EQ(paintedItemsDrawingLaidOut(broken, 2.0), wxSize(0, 0)) << "no large data";
        broken.draw(&target, wxPoint(0, 0), FULL_SCOPE_ID);
    }
}

TEST_F(PaintedItemsDrawingTest, HyperlinkShowsTheHandCursor) {
    PaintedHyperlink link("Link", "https://example.org", "");
    const std::optional<wxCursor> cursor = link.provideCursor(FULL_SCOPE_ID, wxPoint(1, 1));
    // An assertion and not an expectation, because the next line dereferences the optional.
    ASSERT_TRUE(cursor.has_value());
    ASSERT_TRUE(cursor->IsOk());
    // The toolkit keeps one native cursor per stock kind.
    EXPECT_EQ(cursor->GetCursor(), wxCursor(wxCURSOR_HAND).GetCursor());
    EXPECT_NE(cursor->GetCursor(), wxCursor(wxCURSOR_ARROW).GetCursor());
}

TEST_F(PaintedItemsDrawingTest, ImageIsDrawnCentredOrOnlyItsBackground) {
    PaintedImage image(ImageResources::STOP_DARK, BaseSize<wxSize>(wxSize(24, 24)), "", 5003);
    image.getStyles()->setAbsoluteSize(wxSize(40, 30)).setBackgroundColor(wxColour(0, 0, 200));
    paintedItemsDrawingLaidOut(image, 1.0);
    image.draw(&target, wxPoint(10, 5), FULL_SCOPE_ID);
    EXPECT_EQ(pixel(30, 20), wxColour(36, 36, 36)) << "the image in the middle";
    // The 24 by 24 image starts 8 right of and 3 below the corner, at (18, 8), so (12, 8) shows
    // only the background.
    EXPECT_EQ(pixel(12, 8), wxColour(0, 0, 200));

    // Both exposed: drawn once, for the full scope; the event scope draws nothing.
    dc.Clear();
    image.draw(&target, wxPoint(10, 5), 5003);
    EXPECT_EQ(pixel(30, 20), *wxWHITE);

    // Full scope off: only the event scope draws.
    image.setExposeFullScope(false);
    // No clearing is needed here, as the previous draw left the canvas white.
    image.draw(&target, wxPoint(10, 5), 5003);
    EXPECT_EQ(pixel(30, 20), wxColour(36, 36, 36));

    // No resource: the background only.
    image.setExposeFullScope(true);
    image.setImage(nullptr);
    dc.Clear();
    image.draw(&target, wxPoint(10, 5), FULL_SCOPE_ID);
    EXPECT_EQ(pixel(30, 20), wxColour(0, 0, 200));
}

} // namespace

namespace {

TEST_F(PaintedItemsDrawingTest, SwitchFillsTheSelectedHalf) {
    const wxColour track(200, 200, 200), half(220, 220, 220), chosen(0, 120, 0);
    PaintedSwitch s;
    s.getStyles()->setScaledSpace(BaseSize<int>(2));
    s.getStyles()->setBackgroundColor(track);
    for (Styles* h : {s.getLeftStyles(), s.getRightStyles()})
        h->setBackgroundColor(half).setBackgroundColorSelected(chosen);
    s.layout(1.0, ElementStyle::normal, &dc, Boundaries(0, 0, -1, -1), Boundaries(0, 0, -1, 30),
             LayoutMode::Force);
    // The height of 30 passed to the layout gives fully rounded ends, 30 / 2 = 15.
    ASSERT_EQ(s.getRadius(), 15);
    const auto drawAll = [&] {
        dc.Clear();
        // The full scope goes first because it paints the track, which would otherwise cover the
        // halves. findScope() is dereferenced unchecked, so the switch must have been laid out
        // before.
        for (ScopeId id : {FULL_SCOPE_ID, PaintedSwitch::LEFT_SCOPE, PaintedSwitch::RIGHT_SCOPE}) {
            const wxRect r = s.findScope(id)->getRect();
            s.draw(&target, r.GetTopLeft(), id);
        }
    };
    drawAll();
    EXPECT_EQ(pixel(15, 15), half) << "left half not selected";
    EXPECT_EQ(pixel(45, 15), chosen) << "a new switch selects the right half";
    // The space of 2 set above keeps the halves off the top two rows, so row 1 shows the track.
    EXPECT_EQ(pixel(30, 1), track) << "the track between the halves";

    // Disabled, without a disabled-and-selected colour: still the selected colour.
    s.setEnabled(false);
    // A disabled switch still takes a selection from code.
    s.setSelection(PaintedSwitch::Selection::LEFT);
    drawAll();
    EXPECT_EQ(pixel(15, 15), chosen);
    EXPECT_EQ(pixel(45, 15), half);
    // Once this colour is set it wins over the plain selected one. Colours are looked up while
    // drawing, so no new layout is needed.
    s.getLeftStyles()->setBackgroundColorDisabledAndSelected(*wxRED);
    drawAll();
    EXPECT_EQ(pixel(15, 15), *wxRED);
}

TEST_F(PaintedItemsDrawingTest, ButtonDrawsBackgroundImageAndLabel) {
    auto* styles = new Styles();
    styles->setBackgroundColor(wxColour(0, 0, 200)).setForegroundColor(*wxWHITE);
    styles->setScaledSpace(BaseSize<int>(4)).setContentAlignment(wxALIGN_CENTRE);
    PaintedButton button(styles, 5003, "Go", "");
    button.setImage(ImageResources::STOP_DARK, BaseSize<wxSize>(wxSize(16, 16)));
    button.getStyles()->setAbsoluteSize(wxSize(70, 30));
    button.layout(1.0, ElementStyle::normal, &dc, LayoutMode::Force);
    button.draw(&target, wxPoint(0, 0), FULL_SCOPE_ID);
    EXPECT_EQ(pixel(2, 2), *wxWHITE) << "the full scope is not drawn";
    button.draw(&target, wxPoint(0, 0), 5003);
    EXPECT_EQ(pixel(2, 2), wxColour(0, 0, 200));
    const wxRect image = button.getImageScope()->getRect();
    EXPECT_EQ(pixel(image.x + 8, image.y + 8), wxColour(36, 36, 36));
    const wxRect text = button.getTextScope()->getRect();
    // GetRight() is the last column inside the image, so + 1 steps past it and + 4 is the scaled
    // space. An image at x 10 ends at 25, and the text starts at 30.
    EXPECT_EQ(text.x, image.GetRight() + 1 + 4);
    // Glyph shapes depend on the font, so one pure white pixel anywhere in the middle row is
    // enough. The button's blue already covers the white canvas there, so a match can only come
    // from the label.
    bool white = false;
    for (int x = text.x; x < text.GetRight(); ++x)
        white = white || pixel(x, text.y + text.height / 2) == *wxWHITE;
    EXPECT_TRUE(white) << "the label is drawn in its colour";
}

} // namespace
