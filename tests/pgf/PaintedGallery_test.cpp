/*
 * Builds a picture of the painted items and saves it as a PNG. For each style the test walks down
 * one column: place() lays an item out, draws its scopes and returns its height, then the check
 * lambda scans that strip for pixels that differ from the background and moves y below it. One
 * bitmap and one device context serve all three columns, so an item must stay within its own strip
 * for the scan to mean anything. The file is written only after the last column.
 */
#include "common/gui_test_app.h"
#include "gui/DropDownOption.h"
#include "gui/ImageResources.h"
#include "pgf/PaintedArea.h"
#include "pgf/PaintedBitmap.h"
#include "pgf/PaintedButton.h"
#include "pgf/PaintedCell.h"
#include "pgf/PaintedHyperlink.h"
#include "pgf/PaintedImage.h"
#include "pgf/PaintedLabel.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedSwitch.h"
#include "pgf/PaintedToolBar.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <vector>

namespace {

const char* const CHECKER_XPM[] = {"8 8 2 1",  "a c #F76B32", "b c #FFFFFF", "aaaabbbb",
                                   "aaaabbbb", "aaaabbbb",    "aaaabbbb",    "bbbbaaaa",
                                   "bbbbaaaa", "bbbbaaaa",    "bbbbaaaa"};

struct Labels : TableCellLabelProvider {
    wxString getLabel(int column, int row) override {
        return wxString::Format("%d", column * 10 + row);
    }
};

// Draws every painted item of this family once per element style, one column per style, into
// one picture for review; checks that each item put something on the picture.
class PaintedGalleryTest : public ::testing::Test {
protected:
    static constexpr int COLUMN = 260;
    PaintedGalleryTest() : bitmap(3 * COLUMN, 720, 24), dc(bitmap) {
        // drewSomething() compares against this same colour, so the two have to change together;
        // otherwise the bare background would count as drawn.
        dc.SetBackground(wxBrush(wxColour(40, 44, 52)));
        dc.Clear();
        context.dc = &dc;
        target.setDrawingContext(&context);
    }

    // Lays the element out at the origin and draws its exposed scopes; returns its height.
    int place(Painted& item, ElementStyle style, wxPoint origin) {
        const LayoutResult result = item.layout(1.0, style, &dc, Boundaries(0, 0, COLUMN - 20, -1),
                                                Boundaries::NULL_BOUNDARIES, LayoutMode::Force);
        // Scope rectangles are relative to the element, while draw() takes the position on the
        // canvas, hence the sum of origin and corner.
        item.forEachExposedScope([&](InnerScope* scope) {
            item.draw(&target, origin + scope->getRect().GetTopLeft(), scope->getId());
        });
        return result.getOuterBoundaries().height;
    }
    int place(PaintedPanel& panel, ElementStyle style, wxPoint origin) {
        const LayoutResult result = panel.layout(1.0, style, &dc, Boundaries(0, 0, COLUMN - 20, -1),
                                                 Boundaries::NULL_BOUNDARIES, LayoutMode::Force);
        // The scopes of a panel's descendants are gathered from the tree, which is filled only
        // after the layout has given them their places.
        panel.fillTree(true, LayoutMode::Force);
        std::vector<PaintedScope> scopes = panel.getTreeScopes();
        // Later scopes paint over earlier ones, so in an unsorted list the panel's background
        // could cover its own children.
        std::sort(scopes.begin(), scopes.end(), &PaintedScope::compareByDrawingOrder);
        // Scopes without a painted element behind them are skipped. The qualified call runs the
        // draw() of PaintedDrawingSupport itself, without virtual dispatch.
        for (const PaintedScope& scope : scopes)
            if (Painted* painted = scope.getReference().getPainted())
                painted->PaintedDrawingSupport::draw(&target, origin + scope.getRect().GetTopLeft(),
                                                     scope.getId());
        return result.getOuterBoundaries().height;
    }
    // The scan stops at the first pixel that is not background. The limits taken from the image
    // keep the reads inside it when an item reaches past the bottom of the picture.
    bool drewSomething(const wxRect& area) {
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        for (int y = area.y; y < std::min(area.GetBottom(), image.GetHeight() - 1); ++y)
            for (int x = area.x; x < std::min(area.GetRight(), image.GetWidth() - 1); ++x)
                if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) !=
                    wxColour(40, 44, 52))
                    return true;
        return false;
    }

    wxBitmap bitmap;
    wxMemoryDC dc;
    DrawingSupportContext context;
    DrawingSupport target;
};

TEST_F(PaintedGalleryTest, EveryItemInEveryElementStyle) {
    Labels labels;
    // The cells receive the address of this pointer rather than of labels, so both are declared
    // outside the loop and outlive every cell.
    TableCellLabelProvider* provider = &labels;
    DropDownOption plain("Option <em>one</em>");
    DropDownOption detailed("A second option with a rather long title", "Details below the title");
    const ElementStyle styles[] = {ElementStyle::xsmall, ElementStyle::small, ElementStyle::normal};
    for (int column = 0; column < 3; ++column) {
        const ElementStyle style = styles[column];
        SCOPED_TRACE(column);
        int y = 10;
        const int x = column * COLUMN + 10;
        // The height argument is worked out before the body runs, so place() and the scan both see
        // the item's top in y, and only then does y move on. With y at 10 and a height of 24, the
        // next item starts at 10 + 24 + 8 = 42.
        const auto check = [&](const char* what, int height) {
            EXPECT_GT(height, 0) << what;
            EXPECT_TRUE(drewSomething(wxRect(x, y, COLUMN - 20, std::max(height, 1)))) << what;
            y += height + 8;
        };

        PaintedLabel label("A label that wraps onto a <em>second</em> line in the column", "");
        label.getStyles()->setContentAlignment(0);
        check("label", place(label, style, wxPoint(x, y)));
        PaintedHyperlink link("A hyperlink", "https://example.org", "");
        link.getStyles()->setContentAlignment(0);
        check("hyperlink", place(link, style, wxPoint(x, y)));
        PaintedHyperlink hovered("A hovered hyperlink", "https://example.org", "");
        hovered.getStyles()->setContentAlignment(0);
        hovered.setHovered(FULL_SCOPE_ID);
        check("hovered hyperlink", place(hovered, style, wxPoint(x, y)));

        // Three types, each plain and hovered, give six cells side by side. A step of 40 leaves a
        // gap of 4 after each 36 wide cell, and 6 * 40 = 240 just fills the usable width. Only
        // cellX moves, so the row is checked once, with the height of the last cell.
        int cellX = x;
        int cellHeight = 0;
        for (const auto type : {PaintedCell::Type::CELL, PaintedCell::Type::COLUMN_HEADER,
                                PaintedCell::Type::MARGIN}) {
            for (bool hover : {false, true}) {
                auto* cellStyles = new Styles();
                cellStyles->setAbsoluteSize(wxSize(36, 24)).setBackgroundColor(*wxWHITE);
                PaintedCell cell(cellStyles, 1, 2, &provider, nullptr, type);
                if (hover)
                    cell.setHovered(FULL_SCOPE_ID);
                cellHeight = place(cell, style, wxPoint(cellX, y));
                cellX += 40;
            }
        }
        check("cells", cellHeight);

        PaintedArea area(BaseSize<wxSize>(wxSize(120, 6)), wxColour(150, 192, 232));
        check("area", place(area, style, wxPoint(x, y)));
        PaintedBitmap pixmap(CHECKER_XPM, CHECKER_XPM, nullptr);
        check("bitmap", place(pixmap, style, wxPoint(x, y)));
        PaintedImage image(ImageResources::STOP_DARK,
                           BaseSize<wxSize>(wxSize(24, 24)).xsmall(wxSize(16, 16)), "",
                           EMPTY_SCOPE_ID);
        image.setBackgroundColour(*wxWHITE);
        check("image", place(image, style, wxPoint(x, y)));

        PaintedButton text(5003, "Take over", "", Theme::PILL);
        check("text button", place(text, style, wxPoint(x, y)));
        PaintedButton both(5003, "With image", "", Theme::AREA_SELECTOR);
        both.setImage(ImageResources::STOP_DARK, BaseSize<wxSize>(wxSize(14, 14)));
        check("image and label button", place(both, style, wxPoint(x, y)));

        PaintedToolBar bar(nullptr, new Styles(), new Styles());
        bar.getBackground()->setBackgroundColour(wxColour(70, 74, 82));
        bar.addToolBarButton(5001, ImageResources::STOP_DARK, "", new Styles());
        bar.addToolBarButton(5002, "Merge", "", Theme::PILL);
        bar.setEnabled(true);
        check("tool bar", place(bar, style, wxPoint(x, y)));
        // The bar lives on the stack but its buttons are on the heap. The list may name the bar as
        // well, and deleting that would free a stack object, so it is passed over.
        std::vector<LayoutSupport*> garbage;
        bar.clearAndDispose(garbage);
        for (LayoutSupport* item : garbage)
            if (item != &bar)
                delete item;

        PaintedSwitch toggle(Theme::SWITCH);
        toggle.setLeftText("Off");
        toggle.setRightText("On");
        check("switch", place(toggle, style, wxPoint(x, y)));

        PaintedOption first(&plain, Theme::DROPDOWN_OPTION);
        first.setSelected(true);
        check("selected option", place(first, style, wxPoint(x, y)));
        PaintedOption second(&detailed, Theme::DROPDOWN_OPTION);
        second.setImage(ImageResources::STOP_DARK, BaseSize<wxSize>(wxSize(16, 16)));
        check("option with image and details", place(second, style, wxPoint(x, y)));
        // A column that outgrew the picture would lose its last items in the saved file.
        EXPECT_LT(y, bitmap.GetHeight());
    }
    dc.SelectObject(wxNullBitmap);
    const auto file = katest::artifactDir() / "painted-items-gallery.png";
    // SaveFile() needs the PNG handler of wxWidgets to be registered and returns false without it.
    // The assertion then ends the test before file_size(), which throws when the file does not
    // exist.
    ASSERT_TRUE(bitmap.ConvertToImage().SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}

} // namespace
