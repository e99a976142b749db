/*
 * Renders small SVG texts to bitmaps through KaImageUtils and checks size, pixels and log lines,
 * then checks the sizes held by the icon bundle. One picture, half red and half transparent,
 * serves most tests, so a single pixel from each half is enough to judge opacity and background.
 * Failures are told apart by two signs: a bitmap that is not Ok, and the message captured in the
 * log, or its absence.
 */
#include "gui/KaIconBundle.h"
#include "gui/KaImageUtils.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/image.h>

namespace {

// 20 x 10 units: a solid red left half and a transparent right half.
const std::string HALF_RED = R"(<svg xmlns="http://www.w3.org/2000/svg" width="20" height="10">
<rect x="0" y="0" width="10" height="10" fill="#FF0000"/></svg>)";

TEST(KaImageUtilsTest, RenderSizesFromGivenDimensions) {
    // A dimension of -1 is derived from the other one by the picture's 2:1 ratio: height 16 gives
    // width 16 * 20 / 10 = 32, and width 15 gives height 7.5, which becomes 8.
    const struct {
        wxSize requested;
        wxSize expected;
    } cases[] = {
        {wxSize(-1, 16), wxSize(32, 16)},
        {wxSize(15, -1), wxSize(15, 8)}, // 7.5 rounded up
        {wxSize(40, 20), wxSize(40, 20)},
    };
    for (const auto& c : cases) {
        const wxBitmap bitmap = KaImageUtils::renderBitmapWithAlpha(HALF_RED, c.requested, 100);
        ASSERT_TRUE(bitmap.IsOk()) << c.requested.x << "," << c.requested.y;
        EXPECT_EQ(bitmap.GetSize(), c.expected);
    }
    // The size is also read from a viewBox alone.
    const std::string viewBoxOnly =
        R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 30 10"><rect width="30" height="10"/></svg>)";
    EXPECT_EQ(KaImageUtils::renderBitmapWithAlpha(viewBoxOnly, wxSize(-1, 5), 100).GetSize(),
              wxSize(15, 5));
    // A natural width of 0 leaves no ratio to scale by, and the result is an empty size.
    EXPECT_EQ(KaImageUtils::calculateRenderSize({0, 10}, wxSize(-1, 5)), wxSize(0, 0));
}

TEST(KaImageUtilsTest, UnsupportedSizesAndGarbageGiveNullBitmapsWithTheirLogLines) {
    katest::LogCapture log;
    EXPECT_FALSE(KaImageUtils::renderBitmapWithAlpha(HALF_RED, wxSize(-1, -1), 100).IsOk());
    EXPECT_TRUE(log.contains("renderSize (-1,-1) not supported", wxLOG_Error));
    EXPECT_FALSE(KaImageUtils::renderBitmapWithAlpha(HALF_RED, wxSize(0, 0), 100).IsOk());
    EXPECT_TRUE(log.contains("renderSize (0,0) not supported", wxLOG_Error));

    // Drops the two errors logged above, as the next check needs an empty log.
    log.clear();
    EXPECT_FALSE(KaImageUtils::renderBitmapWithAlpha(HALF_RED, wxSize(0, 16), 100).IsOk());
    EXPECT_TRUE(log.entries().empty()); // a zero dimension: no message

    for (const std::string& garbage :
         {std::string(), std::string("not an image"),
          std::string("<svg width=\"0\" height=\"4\"></svg>"), std::string("\x01\x02<svg")}) {
        // Clears in every round, or the message of an earlier input would satisfy the check for a
        // later one.
        log.clear();
        EXPECT_FALSE(KaImageUtils::renderBitmapWithAlpha(garbage, wxSize(16, 16), 100).IsOk());
        EXPECT_TRUE(log.contains("SVG parse failed", wxLOG_Error)) << garbage;
    }
    log.clear();
    // The variant without alpha needs a colour to compose on. With an unset one it gives no bitmap
    // and logs a warning, not an error.
    EXPECT_FALSE(
        KaImageUtils::renderBitmapWithoutAlpha(HALF_RED, wxSize(20, 10), 100, wxNullColour).IsOk());
    EXPECT_TRUE(log.contains("bg color not set", wxLOG_Warning));
}

TEST(KaImageUtilsTest, OpacityAndBackground) {
    const wxImage full =
        KaImageUtils::renderBitmapWithAlpha(HALF_RED, wxSize(20, 10), 100).ConvertToImage();
    const wxImage half =
        KaImageUtils::renderBitmapWithAlpha(HALF_RED, wxSize(20, 10), 50).ConvertToImage();
    ASSERT_TRUE(full.HasAlpha());
    // At 20 x 10 pixels the red half covers columns 0 to 9, so x = 2 is inside it and x = 17 is in
    // the transparent half, both well away from the blurred edge.
    EXPECT_EQ(full.GetAlpha(2, 5), 255);
    EXPECT_EQ(full.GetRed(2, 5), 255);
    EXPECT_EQ(full.GetAlpha(17, 5), 0);
    // 50 percent of 255 is 127.5, and the fraction is cut off.
    EXPECT_EQ(half.GetAlpha(2, 5), 127);

    const wxColour background(10, 200, 30);
    const wxImage composed =
        KaImageUtils::renderBitmapWithoutAlpha(HALF_RED, wxSize(20, 10), 100, background)
            .ConvertToImage();
    EXPECT_FALSE(composed.HasAlpha());
    EXPECT_EQ(wxColour(composed.GetRed(17, 5), composed.GetGreen(17, 5), composed.GetBlue(17, 5)),
              background); // transparent: exactly the background
    EXPECT_EQ(wxColour(composed.GetRed(2, 5), composed.GetGreen(2, 5), composed.GetBlue(2, 5)),
              wxColour(255, 0, 0)); // opaque at 100 %: exactly its own colour
    const wxImage faded =
        KaImageUtils::renderBitmapWithoutAlpha(HALF_RED, wxSize(20, 10), 50, background)
            .ConvertToImage();
    // The red channel mixes to 5 + 127.5 = 132.5; the tolerance of 1 allows for rounding in either
    // direction.
    EXPECT_NEAR(faded.GetRed(2, 5), 10 * 0.5 + 255 * 0.5, 1.0);
}

TEST(KaIconBundleTest, HoldsTheLogoAtSixSizes) {
    const wxIconBundle& icons = KaIconBundle::getInstance().getIcons();
    EXPECT_EQ(icons.GetIconCount(), 6u);
    // FALLBACK_NONE accepts only an exact match. With a fallback, a neighbouring size could be
    // returned and hide a missing one.
    for (int side : {16, 32, 48, 64, 128, 256})
        EXPECT_EQ(icons.GetIcon(wxSize(side, side), wxIconBundle::FALLBACK_NONE).GetWidth(), side);
}

} // namespace
