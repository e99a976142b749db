/*
 * Tests a colour picker that shows the code colours as rows of buttons and returns a result when
 * it closes. open() blocks until then, so what a test does to the open picker is queued beforehand
 * and runs inside the picker's event loop. Clicking a cell accepts its colour; Escape, or the
 * pointer moving too far away, cancels. For that reason the pointer's place matters in each test
 * that calls open().
 */
#include "EditDialogTestSupport.h"

#include "common/dialog_watchdog.h"
#include "common/screenshot.h"

#include "controls/KaButton.h"
#include "editdialogs/ColourDlg.h"
#include "gui/GuiConverter.h"
#include "gui/Styles.h"
#include "utils/CoreColour.h"

#include <wx/app.h>
#include <wx/display.h>

namespace {

/// The picker at an injected display density.
class ScaledColourDlg : public ColourDlg {
public:
    ScaledColourDlg(wxTopLevelWindow* parent, double density)
        : ColourDlg(parent, wxPoint(300, 200), wxNullColour), density(density) {
        // The base constructor cannot reach the override below, so the scale is worked out again
        // once `density` is set.
        updatePPI();
    }
    double determineScale() const override { return density; }
    double density;
};

const wxPoint ANCHOR(300, 200);

class ColourDlgTest : public edtest::EditDialogFixture {
protected:
    /// Opens the picker; the action runs once it is shown, then the result is returned.
    /// The pointer at the anchor, as the callers open it there.
    int openAndRun(ColourDlg& picker, std::function<void()> action) {
        // The picker is centred below the anchor, so a pointer four pixels under it lies inside.
        // Left elsewhere, it could be beyond the closing margin and cancel the picker before the
        // action has run.
        sim.MouseMove(ANCHOR + wxPoint(0, 4));
        EXPECT_TRUE(katest::waitFor([] { return wxGetMousePosition() == ANCHOR + wxPoint(0, 4); }));
        katest::DialogWatchdog watchdog;
        // Has to be queued before open(), which does not return while the picker is shown. The
        // action is copied into the queue; the picker is held by reference and outlives the call.
        wxTheApp->CallAfter([&picker, action] {
            ASSERT_TRUE(katest::showAndWait(&picker));
            action();
        });
        const int result = picker.open(wxDefaultPosition);
        EXPECT_FALSE(watchdog.fired);
        return result;
    }
};

TEST_F(ColourDlgTest, OpeningFocusClickAndCancel) {
    struct Case {
        const char* what;
        wxColour current;
        int focusedCell; // -1: none
        int clickedCell; // -1: Escape
        int result;
        wxColour selected;
    };
    const wxColour white(255, 255, 255, 255);
    const wxColour outside(1, 2, 3);
    // The default colour sits in cell 17 and white in cell 7. Cancelling keeps a current colour
    // that is in the palette, but one outside it is replaced by white and gets no focus. Without a
    // current colour nothing is focused, and a click still selects.
    const Case cases[] = {
        {"the default colour", GuiConverter::toWxColour(CODE_DEFAULT_CLR), 17, -1, wxID_CANCEL,
         GuiConverter::toWxColour(CODE_DEFAULT_CLR)},
        {"a colour outside the palette", outside, -1, -1, wxID_CANCEL, white},
        {"white clicked", GuiConverter::toWxColour(CODE_DEFAULT_CLR), 17, 7, wxID_OK, white},
        {"the current colour clicked", GuiConverter::toWxColour(CODE_CLRS[4]), 4, 4, wxID_OK,
         GuiConverter::toWxColour(CODE_CLRS[4])},
        {"no colour", wxNullColour, -1, 12, wxID_OK, GuiConverter::toWxColour(CODE_CLRS[12])},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ColourDlg picker(main, ANCHOR, c.current);
        EXPECT_EQ(picker.GetId(), 132);
        const int result = openAndRun(picker, [&] {
            KaButton* expected =
                c.focusedCell < 0 ? nullptr : picker.getPaletteButtons()[c.focusedCell];
            EXPECT_TRUE(katest::waitFor([&] { return picker.getFocusedButton() == expected; }));
            if (c.clickedCell < 0)
                sim.Char(WXK_ESCAPE);
            else
                katest::clickAt(sim, katest::centreOf(picker.getPaletteButtons()[c.clickedCell]));
        });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(picker.getSelectedClr(), c.selected);
    }
}

TEST_F(ColourDlgTest, ThePaletteIsTheCodeColoursInRows) {
    ColourDlg picker(main, ANCHOR, wxNullColour);
    ASSERT_EQ(picker.getPaletteButtons().size(), CODE_CLRS.size());
    picker.Show();
    ASSERT_TRUE(katest::showAndWait(&picker));
    for (std::size_t i = 0; i < CODE_CLRS.size(); ++i) {
        KaButton* cell = picker.getPaletteButtons()[i];
        EXPECT_EQ(cell->getStyles()->getBackgroundColor(), GuiConverter::toWxColour(CODE_CLRS[i]));
        const wxPoint at = cell->GetPosition();
        // Integer division finds the first cell of the row: for i = 19, 19 / 8 * 8 = 16. All cells
        // of a row must share its y.
        const wxPoint first = picker.getPaletteButtons()[(i / 8) * 8]->GetPosition();
        EXPECT_EQ(at.y, first.y) << "row " << i / 8;
    }
    picker.Hide();
}

TEST_F(ColourDlgTest, ThePointerLeavingByMoreThanTheMarginCancels) {
    ColourDlg picker(main, ANCHOR, wxNullColour);
    const int result = openAndRun(picker, [&] {
        const wxRect r = picker.GetScreenRect();
        const wxPoint inside = katest::centreOf(&picker);
        sim.MouseMove(inside);
        ASSERT_TRUE(katest::waitFor([inside] { return wxGetMousePosition() == inside; }));
        // Five pixels short of the margin the picker must stay, 20 pixels past it must close. The
        // height is kept at the centre, so the distance to the right edge alone decides.
        const wxPoint near(r.GetRight() + picker.getAutoCloseMargin() - 5, inside.y);
        sim.MouseMove(near);
        ASSERT_TRUE(katest::waitFor([near] { return wxGetMousePosition() == near; }));
        katest::processEvents();
        EXPECT_TRUE(picker.IsShown()) << "within the margin it stays";
        sim.MouseMove(wxPoint(r.GetRight() + picker.getAutoCloseMargin() + 20, inside.y));
    });
    EXPECT_EQ(result, wxID_CANCEL);
    EXPECT_EQ(picker.getAutoCloseMargin(), picker.FromDIP(40));
}

TEST_F(ColourDlgTest, CentredOnTheAnchorAndKeptInsideTheDisplay) {
    const wxRect display = wxDisplay(main).GetGeometry();
    {
        ColourDlg picker(main, ANCHOR, wxNullColour);
        openAndRun(picker, [&] {
            EXPECT_EQ(picker.GetPosition(), wxPoint(ANCHOR.x - picker.GetSize().x / 2, ANCHOR.y));
            sim.Char(WXK_ESCAPE);
        });
    }
    const wxPoint corner(display.GetRight() - 2, display.GetBottom() - 2);
    ColourDlg picker(main, corner, wxNullColour);
    // openAndRun() is not used here, as it would move the pointer to ANCHOR, far from this corner,
    // and the picker would cancel. Two pixels from the display's edges, the picker fits only if it
    // is shifted back inside.
    sim.MouseMove(corner);
    ASSERT_TRUE(katest::waitFor([corner] { return wxGetMousePosition() == corner; }));
    katest::DialogWatchdog watchdog;
    wxTheApp->CallAfter([&] {
        ASSERT_TRUE(katest::showAndWait(&picker));
        const wxRect r = picker.GetScreenRect();
        EXPECT_TRUE(display.Contains(r)) << r.x << "," << r.y;
        sim.Char(WXK_ESCAPE);
    });
    EXPECT_EQ(picker.open(wxDefaultPosition), wxID_CANCEL);
}

TEST_F(ColourDlgTest, SizesFollowTheDensity) {
    struct Case {
        double density;
        wxSize size;
        int cell;
        int gap;
    };
    // At density 1.0 a row of eight cells and seven gaps takes 8 * 32 + 7 * 3 = 277 of the 287
    // pixels, and three rows with two gaps take 102 of 112, which leaves 10 in both directions.
    // Density 2.0 doubles every number.
    for (const Case& c : {Case{1.0, wxSize(287, 112), 32, 3}, Case{2.0, wxSize(574, 224), 64, 6}}) {
        SCOPED_TRACE(c.density);
        ScaledColourDlg picker(main, c.density);
        EXPECT_EQ(picker.GetClientSize(), c.size);
        EXPECT_EQ(picker.calcWidth(), c.size.x);
        picker.Show();
        ASSERT_TRUE(katest::showAndWait(&picker));
        const auto& cells = picker.getPaletteButtons();
        EXPECT_EQ(cells[0]->GetSize(), wxSize(c.cell, c.cell));
        EXPECT_EQ(cells[1]->GetPosition().x - cells[0]->GetPosition().x, c.cell + c.gap);
        // Cell 8 is the first of the second row, so this is the vertical step; cell 1 above gives
        // the horizontal one.
        EXPECT_EQ(cells[8]->GetPosition().y - cells[0]->GetPosition().y, c.cell + c.gap);
        if (c.density == 1.0)
            edtest::saveShot(&picker, "colour_picker");
        picker.Hide();
    }
}

} // namespace
