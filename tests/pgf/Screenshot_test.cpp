/*
 * Paints through the drawing helpers and reads pixels back. The first test shows a frame whose
 * panel draws text, shapes, a bitmap and a timestamp, waits for a paint, copies the panel's area
 * off the screen and saves it as a PNG, so it needs a display. The second draws a Timestamp into a
 * bitmap in memory and checks when render stores the measured size and when it fills the
 * background.
 */
#include "gui/CachedBrushList.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiUtils.h"
#include "gui/KaImageUtils.h"
#include "gui/TimestampPainter.h"
#include "gui/wxDrawingSupport.h"
#include "utils/Timestamp.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/panel.h>

namespace {

const std::string ICON = R"(<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24">
<circle cx="12" cy="12" r="10" fill="#F76B32"/><rect x="7" y="11" width="10" height="2" fill="#FFFFFF"/></svg>)";

/// A small window painted only with the foundation's drawing helpers.
class SamplePanel : public wxPanel, public wxDrawingSupport {
public:
    explicit SamplePanel(wxWindow* parent) : wxPanel(parent, wxID_ANY) { bindPainting(this); }
    // Raised by the last statement of draw, so a value above 0 means that a whole pass has run.
    int paints = 0;

protected:
    void draw() override {
        wxDC& dc = *getDc();
        const wxSize size = GetClientSize();
        drawRectangle(wxRect(size), WINDOW_BG_CLR);
        drawRectangle(wxRect(0, 0, size.x, 44), HEADER_BG_CLR);
        drawText("Foundation sample", FontName::HEADLINE, TEXT_CLR_ON_DARK_BG,
                 wxRect(0, 0, size.x, 44));
        drawBorder(wxRect(0, 0, size.x, 44), KA_ORANGE, wxBOTTOM, 2);

        // Wrapped text with emphasis and an ellipsis on the last allowed line.
        GuiUtils::drawBorderedRectangle(dc, wxRect(16, 60, 260, 90), EDITOR_BG_CLR, wxLEFT,
                                        KA_ORANGE, 4);
        // The font goes in first because tokenizeText is given the context but no font, and
        // wrapping depends on the text's measured width.
        dc.SetFont(*Fonts::getFont(FontName::TEXT));
        dc.SetTextForeground(EDITOR_TXT_CLR);
        // The text starts at x = 28 and may be 236 wide, so it ends at 264. That leaves 12 px to
        // both edges of the box, which spans 16 to 276.
        const auto info = DrawingSupport::tokenizeText(
            dc,
            "A transcript line with <em>emphasized words</em> that wraps over several lines "
            "and is cut with an ellipsis because it is far too long for three lines of text.",
            236, 3);
        DrawingSupport::drawText(dc, info, false, wxPoint(28, 66), wxALIGN_LEFT, AI_WORD_CLR);

        // Right-aligned, shortened and mono-spaced texts.
        const auto right = DrawingSupport::tokenizeText(dc, "right aligned", 236, 1);
        dc.SetTextForeground(TEXT_CLR_ON_DARK_BG);
        DrawingSupport::drawText(dc, right, false, wxPoint(28, 160), wxALIGN_RIGHT, wxNullColour);
        wxSize cutSize;
        dc.DrawText(
            GuiUtils::cutStringToLength(dc, "A code label that is much too long", 180, &cutSize),
            28, 184);
        dc.SetFont(*Fonts::getFont(FontName::EDITOR_MONO));
        GuiUtils::drawMonoSpaceTextPerChar(dc, "mono 12:34", wxPoint(28, 206));

        // Shapes and a timestamp token.
        drawRoundedRectangle(wxRect(300, 60, 140, 36), KA_ORANGE, 8, wxLEFT);
        drawText("Button", FontName::BUTTON, TEXT_CLR_ON_DARK_BG, wxRect(300, 60, 140, 36));
        drawCircle(wxPoint(320, 130), 14, CODE_CLRS_SAMPLE, TEXT_CLR_ON_DARK_BG);
        drawCircle(wxPoint(360, 130), 14, GuiUtils::getHoverClr(KA_ORANGE));
        drawLine(wxPoint(300, 160), wxPoint(440, 160), PAINTED_ENTITY_LIGHT_BG_CLR, 1);
        Timestamp stamp(9296700);
        dc.SetTextForeground(TEXT_CLR_ON_DARK_BG);
        TimestampPainter::render(stamp, dc, false, *Fonts::getFont(FontName::EDITOR),
                                 wxPoint(300, 176), true);
        timestampWidth = stamp.getSize().width;
        // The -1 leaves the width open, so only the height of 24 is prescribed.
        drawBitmap(wxPoint(400, 172),
                   KaImageUtils::renderBitmapWithAlpha(ICON, wxSize(-1, 24), 100));
        ++paints;
    }

public:
    int timestampWidth = 0;
    const wxColour CODE_CLRS_SAMPLE{4, 75, 155};
};

TEST(ScreenshotTest, SampleFrameIsSavedForReview) {
    // Frame and panel are heap objects that wxWidgets frees: the panel goes with its parent, and
    // the frame is released by Destroy, not by delete.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "sample", wxPoint(0, 0), wxSize(470, 250));
    auto* panel = new SamplePanel(frame);
    ASSERT_TRUE(katest::showAndWait(frame));
    panel->Refresh();
    // Refresh only requests a paint; draw runs when events are handled, so the test waits for the
    // counter before it looks at the screen.
    ASSERT_TRUE(katest::waitFor([panel] { return panel->paints > 0; }));
    katest::processEvents();
    EXPECT_GT(panel->timestampWidth, 0);

    // Copy what the display shows of the panel.
    const wxRect area = panel->GetScreenRect();
    wxBitmap shot(area.GetSize());
    {
        // The block ends both contexts before the image is made: the bitmap has to be released by
        // the memory context before it is converted.
        wxScreenDC screen;
        wxMemoryDC memory(shot);
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    wxImage image = shot.ConvertToImage();
    // The pixel read below, (2, 2), lies in the 44 px header, near its corner and clear of the
    // orange line along its bottom.
    ASSERT_TRUE(image.IsOk());
    // The header is painted dark, the body in the window colour: the copy shows the paint.
    EXPECT_EQ(wxColour(image.GetRed(2, 2), image.GetGreen(2, 2), image.GetBlue(2, 2)),
              HEADER_BG_CLR);
    const auto file = katest::artifactDir() / "gui-foundation-sample.png";
    EXPECT_TRUE(image.SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    // Destroy may put off the deletion of a top-level window, so events are handled once more to
    // let it finish within this test.
    frame->Destroy();
    katest::processEvents();
}

TEST(TimestampPainterTest, MeasuresDrawsAndFillsBackground) {
    wxBitmap bitmap(200, 40);
    wxMemoryDC dc(bitmap);
    // A known white ground, against which the last check can tell where the fill ends.
    dc.SetBackground(*wxWHITE_BRUSH);
    dc.Clear();
    const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    Timestamp stamp(9296700);
    stamp.setFormat("#hh:mm:ss#");
    const Timestamp::Size before = stamp.getSize();
    // With the third argument false the stamp keeps the size it had; with true, further down,
    // render stores the measured one.
    TimestampPainter::render(stamp, dc, false, font, wxPoint(0, 0), false); // draw only
    EXPECT_EQ(stamp.getSize(), before);

    TimestampPainter::render(stamp, dc, true, font, wxPoint(0, 0), false);
    // The same font is set again so that the extent is measured just as render should have
    // measured it.
    dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(stamp.getRenderString());
    EXPECT_EQ(stamp.getSize(), (Timestamp::Size{extent.x, extent.y}));

    TimestampPainter::render(stamp, dc, true, font, wxPoint(0, 0), true);
    dc.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    // One pixel inside the text's box has the fill colour, while 5 px to the right of it is still
    // white, so the fill keeps to the text. The second read needs extent.x + 5 to stay below the
    // bitmap's width of 200.
    EXPECT_EQ(wxColour(image.GetRed(1, 1), image.GetGreen(1, 1), image.GetBlue(1, 1)), KA_ORANGE);
    EXPECT_EQ(wxColour(image.GetRed(extent.x + 5, 5), image.GetGreen(extent.x + 5, 5),
                       image.GetBlue(extent.x + 5, 5)),
              *wxWHITE);
}

} // namespace
