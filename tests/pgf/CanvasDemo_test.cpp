// The canvas demo's picture: 200 entity-like rows laid out and painted by a real canvas,
// compared with the checked-in picture pixel by pixel (with a small tolerance for the text
// rasteriser).
#include "CanvasDemo.h"

#include "common/gui_test_app.h"
#include "common/test_paths.h"

#include <gtest/gtest.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <cstdlib>

namespace {

TEST(CanvasDemoTest, RowsMatchTheCheckedInPicture) {
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    auto* frame = new wxFrame(nullptr, wxID_ANY, "demo");
    const wxImage rendered = canvasdemo::renderRows(frame);
    frame->Destroy();
    ASSERT_TRUE(rendered.IsOk());
    rendered.SaveFile((katest::artifactDir() / "canvas_rows.png").string(), wxBITMAP_TYPE_PNG);

    const wxImage expected(KA_TEST_DATA_DIR + "/pgf/canvas_rows.png", wxBITMAP_TYPE_PNG);
    ASSERT_TRUE(expected.IsOk());
    ASSERT_EQ(rendered.GetSize(), expected.GetSize());
    ASSERT_EQ(rendered.GetHeight(), canvasdemo::ROW_COUNT * canvasdemo::ROW_HEIGHT);

    const unsigned char* a = rendered.GetData();
    const unsigned char* b = expected.GetData();
    const std::size_t bytes =
        static_cast<std::size_t>(rendered.GetWidth()) * rendered.GetHeight() * 3;
    int worst = 0;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < bytes; ++i) {
        const int diff = std::abs(int(a[i]) - int(b[i]));
        worst = std::max(worst, diff);
        differing += diff > 0 ? 1 : 0;
    }
    EXPECT_LE(worst, 24) << "largest difference of one colour channel";
    EXPECT_LE(differing, bytes / 100) << "at most 1 % of the channels differ at all";

    // Spot checks of the scene itself: the colour bar of the first row and the second row's
    // background.
    EXPECT_EQ(wxColour(rendered.GetRed(6, 14), rendered.GetGreen(6, 14), rendered.GetBlue(6, 14)),
              wxColour(231, 76, 60));
    EXPECT_EQ(
        wxColour(rendered.GetRed(250, 30), rendered.GetGreen(250, 30), rendered.GetBlue(250, 30)),
        wxColour(245, 245, 245));
}

} // namespace
