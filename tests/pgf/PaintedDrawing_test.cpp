/*
 * Checks how SVG drawings become bitmaps and how an element paints them. The ImageResourceTest
 * cases ask resources for bitmaps and read two counters, renders made and variants cached, so a
 * cache hit shows as a call that leaves the render count alone. The PaintedDrawingTest cases lay
 * an element out once, draw it through a DrawingSupport into a memory bitmap and compare single
 * pixels; later draws reuse that layout.
 */
#include "gui/ImageResources.h"
#include "gui/KaImageResource.h"
#include "pgf/Painted.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

namespace {

const char* const SQUARE = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
                           "viewBox=\"0 0 24 24\"><rect fill=\"#000000\" x=\"0\" y=\"0\" "
                           "width=\"24\" height=\"24\"/></svg>";

TEST(ImageResourceTest, RendersOncePerKey) {
    KaImageResource resource(SQUARE);
    const wxBitmap first = resource.getBitmapWithAlpha(wxSize(16, 16), 100);
    ASSERT_TRUE(first.IsOk());
    const wxBitmap second = resource.getBitmapWithAlpha(wxSize(16, 16), 100);
    EXPECT_EQ(resource.getRenderCount(), 1u);
    EXPECT_TRUE(first.IsSameAs(second));
    resource.getBitmapWithAlpha(wxSize(16, 16), 60);
    EXPECT_EQ(resource.getRenderCount(), 2u) << "another opacity is another variant";

    // Without alpha the background is part of the key; with alpha it is not.
    resource.getBitmapWithoutAlpha(wxSize(16, 16), 100, *wxWHITE);
    // Two variants with alpha (opacity 100 and 60) plus white and red without alpha make four. The
    // last call repeats white and is a hit, so both counters stop at 4.
    resource.getBitmapWithoutAlpha(wxSize(16, 16), 100, *wxRED);
    resource.getBitmapWithoutAlpha(wxSize(16, 16), 100, *wxWHITE);
    EXPECT_EQ(resource.getCacheCount(), 4u);
    EXPECT_EQ(resource.getRenderCount(), 4u);
    // The keys a and b differ only in background, which the true flag takes out of the comparison.
    // Their hashes must agree too, since a hash table could otherwise hold two entries for equal
    // keys.
    const KaImageResource::BitmapKey a{wxSize(8, 8), 100, *wxWHITE, true};
    const KaImageResource::BitmapKey b{wxSize(8, 8), 100, *wxRED, true};
    const KaImageResource::BitmapKey c{wxSize(8, 8), 100, *wxRED, false};
    EXPECT_TRUE(a == b);
    EXPECT_EQ(KaImageResource::BitmapKeyHash()(a), KaImageResource::BitmapKeyHash()(b));
    EXPECT_FALSE(b == c);
    // An invalid background falls back to the variant with alpha, cached under its own key.
    EXPECT_TRUE(resource.getBitmapWithoutAlpha(wxSize(16, 16), 100, wxNullColour).IsOk());
    EXPECT_EQ(resource.getCacheCount(), 5u);
}

TEST(ImageResourceTest, EvictsTheLeastRecentlyUsedVariant) {
    KaImageResource resource(SQUARE);
    // The cache keeps 50 variants by default, so storing size 51 drops size 1, and asking for size
    // 1 again below is the 52nd render.
    for (int size = 1; size <= 51; ++size)
        resource.getBitmapWithAlpha(wxSize(size, size), 100);
    EXPECT_EQ(resource.getCacheCount(), 50u);
    EXPECT_EQ(resource.getRenderCount(), 51u);
    resource.getBitmapWithAlpha(wxSize(1, 1), 100);
    EXPECT_EQ(resource.getRenderCount(), 52u) << "the first size was evicted";

    KaImageResource kept(SQUARE);
    for (int size = 1; size <= 50; ++size)
        kept.getBitmapWithAlpha(wxSize(size, size), 100);
    // This hit renders nothing but makes size 1 the most recently used, which leaves size 2 as the
    // oldest. Size 51 then pushes out size 2. A cache that evicted in order of insertion would
    // drop size 1 and fail here.
    kept.getBitmapWithAlpha(wxSize(1, 1), 100);
    EXPECT_EQ(kept.getRenderCount(), 50u) << "a hit keeps the first size";
    kept.getBitmapWithAlpha(wxSize(51, 51), 100);
    kept.getBitmapWithAlpha(wxSize(1, 1), 100);
    EXPECT_EQ(kept.getRenderCount(), 51u);
    kept.getBitmapWithAlpha(wxSize(2, 2), 100);
    EXPECT_EQ(kept.getRenderCount(), 52u) << "the second size went instead";
}

TEST(ImageResourceTest, BrokenImagesAreNeverCachedAndCountsFollowTheResources) {
    // The global count spans all resources in the process, and other tests may have left bitmaps
    // in it, so only the difference is checked.
    const std::size_t before = KaImageResource::getGlobalCacheCount();
    {
        KaImageResource broken("<svg this is not");
        EXPECT_FALSE(broken.getBitmapWithAlpha(wxSize(16, 16), 100).IsOk());
        EXPECT_FALSE(broken.getBitmapWithAlpha(wxSize(16, 16), 100).IsOk());
        EXPECT_EQ(broken.getCacheCount(), 0u);
        EXPECT_EQ(broken.getRenderCount(), 2u);

        // With a limit of 3, sizes 1 to 5 leave three bitmaps; the broken resource adds none,
        // hence before + 3.
        KaImageResource good(SQUARE, 3);
        for (int size = 1; size <= 5; ++size)
            good.getBitmapWithAlpha(wxSize(size, size), 100);
        EXPECT_EQ(good.getCacheCount(), 3u);
        EXPECT_EQ(KaImageResource::getGlobalCacheCount(), before + 3);
    }
    EXPECT_EQ(KaImageResource::getGlobalCacheCount(), before);
}

TEST(ImageResourceTest, EveryNamedIconRenders) {
    ASSERT_GE(ImageResources::all().size(), 70u);
    for (const auto& [name, icon] : ImageResources::all()) {
        const wxBitmap bitmap = icon->getBitmapWithAlpha(wxSize(16, 16), 100);
        EXPECT_TRUE(bitmap.IsOk()) << name;
        EXPECT_EQ(bitmap.GetSize(), wxSize(16, 16)) << name;
    }
}

TEST(ImageResourceTest, AnIconIsItsDrawingInItsColourMadeOnce) {
    // A named icon and the table's function give one resource, made on the first call.
    KaImageResource* const pause = ImageResources::icon(IconShape::PAUSE, IconColour::WHITE);
    EXPECT_EQ(pause, static_cast<KaImageResource*>(ImageResources::PAUSE_WHITE));
    EXPECT_EQ(pause, ImageResources::icon(IconShape::PAUSE, IconColour::WHITE));
    EXPECT_NE(pause, static_cast<KaImageResource*>(ImageResources::PAUSE_DARK));

    // The colour and the outline shorthand are filled in everywhere in the drawing.
    EXPECT_EQ(ImageResources::CHECKBOX_CHECKED_DARK->getSvg(),
              "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
              "viewBox=\"0 0 24 24\"><rect fill=\"none\" stroke=\"#242424\" "
              "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" x=\"4\" "
              "y=\"4\" width=\"16\" height=\"16\" rx=\"2\"/><polyline fill=\"none\" "
              "stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
              "stroke-linejoin=\"round\" points=\"8,12 11,15 16,9\"/></svg>");
    EXPECT_EQ(ImageResources::DOTS_WHITE->getSvg().find("%"), std::string::npos);
    EXPECT_NE(ImageResources::LOGO->getSvg().find("fill=\"#f76b32\""), std::string::npos)
        << "the logo keeps its own orange";
    for (const auto& [name, icon] : ImageResources::all())
        EXPECT_EQ(icon->getSvg().find('%'), std::string::npos) << name;
}

// Draws one element's full scope into a memory bitmap, the way the canvas does.
class PaintedDrawingTest : public ::testing::Test {
protected:
    PaintedDrawingTest() : bitmap(60, 40, 24), dc(bitmap) {
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        context.dc = &dc;
        target.setDrawingContext(&context);
    }
    // The bitmap is taken out of the device context while it is read, because wxWidgets does not
    // promise access to a bitmap that is still selected. It goes back in so that later draws reach
    // it.
    wxColour pixel(int x, int y) {
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        return wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
    }

    // The order matters: dc is built on bitmap, and as members are destroyed in reverse, it also
    // goes before bitmap does.
    wxBitmap bitmap;
    wxMemoryDC dc;
    DrawingSupportContext context;
    DrawingSupport target;
};

class IconCell : public Painted {
public:
    KaImageResource* icon = nullptr;

protected:
    // The base call comes first because it paints the background, which would otherwise cover the
    // icon.
    void useDraw(const InnerScope& scope) override {
        Painted::useDraw(scope);
        drawImage(scope, icon, wxSize(24, 24));
    }
};

TEST_F(PaintedDrawingTest, BackgroundBorderAndImage) {
    IconCell cell;
    cell.getStyles()->setAbsoluteSize(wxSize(40, 30));
    cell.getStyles()->setBackgroundColor(wxColour(0, 0, 200)).setBorderColor(wxColour(200, 0, 0));
    cell.layout(1.0, ElementStyle::normal, nullptr, LayoutMode::Force);

    cell.draw(&target, wxPoint(10, 5), -10);
    // The 40 by 30 scope at (10, 5) covers x 10 to 49 and y 5 to 34. So (30, 20) is its middle,
    // (10, 20) lies on the left edge and (5, 20) outside.
    EXPECT_EQ(pixel(30, 20), wxColour(0, 0, 200)) << "a null image draws only the background";
    EXPECT_EQ(pixel(10, 20), wxColour(200, 0, 0)) << "radius 0 draws a border";
    EXPECT_EQ(pixel(5, 20), *wxWHITE);
    EXPECT_EQ(cell.getDrawingContext(), nullptr) << "the context is let go after drawing";

    cell.icon = ImageResources::STOP_DARK;
    cell.draw(&target, wxPoint(10, 5), -10);
    // The 24 by 24 icon is inset by (40 - 24) / 2 = 8 and (30 - 24) / 2 = 3, so it spans x 18 to
    // 41 and y 8 to 31.
    EXPECT_EQ(pixel(30, 20), wxColour(36, 36, 36)) << "the icon is centred in the scope";

    cell.setSelected(true);
    cell.getStyles()->setBackgroundColorSelected(wxColour(0, 150, 0));
    cell.icon = nullptr;
    cell.draw(&target, wxPoint(10, 5), -10);
    EXPECT_EQ(pixel(30, 20), wxColour(0, 150, 0));

    cell.setVisible(false);
    // Nothing is cleared between the draws, so a hidden element that still drew would replace the
    // green with this new colour.
    cell.getStyles()->setBackgroundColorSelected(wxColour(9, 9, 9));
    cell.draw(&target, wxPoint(10, 5), -10);
    EXPECT_EQ(pixel(30, 20), wxColour(0, 150, 0)) << "an invisible element draws nothing";
}

} // namespace
