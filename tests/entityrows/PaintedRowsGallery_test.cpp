// The painted rows' gallery: the headers of pinned table cells drawn once per element style, one
// column per style, into one picture for review beside the painted framework's gallery. The
// framework's gallery cannot hold them: they are made of the model's rows, which the framework's
// tests do not link.
#include "entityrows/PaintedTableSelection.h"

#include "common/gui_test_app.h"
#include "common/painted_dispose.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "gui/DrawingSupport.h"
#include "pgf/Painted.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedScope.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>
#include <wx/image.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <vector>

namespace {

// Clears the picture and also marks untouched pixels: drewSomething counts a pixel of exactly this
// colour as not drawn.
const wxColour BACKGROUND(40, 44, 52);

// Keeps one picture for the whole test: place draws through target, which reaches the bitmap by
// way of context and dc. The pixel checks then read the bitmap back, so an element must be placed
// before its area is asked about.
class PaintedRowsGalleryTest : public ::testing::Test {
protected:
    // Elements are laid out 20 narrower than a column and start 10 in from its left, which leaves
    // 10 free on both sides: in the first column they span 10 to 350 of 360.
    static constexpr int COLUMN = 360;
    PaintedRowsGalleryTest() : bitmap(3 * COLUMN, 560, 24), dc(bitmap) {
        dc.SetBackground(wxBrush(BACKGROUND));
        dc.Clear();
        context.dc = &dc;
        target.setDrawingContext(&context);
        project = ProjectRegistry::create();
    }
    ~PaintedRowsGalleryTest() override { ProjectRegistry::remove(project); }

    // Lays the element out at the origin in a panel of its own and draws the panel's scopes;
    // returns its height.
    int place(PaintedTableSelection& element, ElementStyle style, wxPoint origin) {
        PaintedPanel panel;
        panel.setSizer(&element);
        const LayoutResult result = panel.layout(1.0, style, &dc, Boundaries(0, 0, COLUMN - 20, -1),
                                                 Boundaries::NULL_BOUNDARIES, LayoutMode::Force);
        // The tree is filled from the finished layout before its scopes are collected; the sort
        // then settles which of two overlapping scopes is painted on top.
        panel.fillTree(true, LayoutMode::Force);
        std::vector<PaintedScope> scopes = panel.getTreeScopes();
        std::sort(scopes.begin(), scopes.end(), &PaintedScope::compareByDrawingOrder);
        // Scope positions count from the panel, so the origin moves them to the element's place in
        // the picture. A scope whose reference gives no Painted is passed over. The qualified call
        // picks PaintedDrawingSupport's draw without virtual dispatch.
        for (const PaintedScope& scope : scopes)
            if (Painted* painted = scope.getReference().getPainted())
                painted->PaintedDrawingSupport::draw(&target, origin + scope.getRect().GetTopLeft(),
                                                     scope.getId());
        // The panel ends with this call but the element belongs to the caller, so it is taken out
        // before the panel is destroyed.
        panel.setSizer(nullptr);
        return result.getOuterBoundaries().height;
    }
    /// Whether a pixel of the area has the colour.
    bool shows(const wxRect& area, const wxColour& colour) {
        // The bitmap is taken out of the dc while its pixels are read and put back so that later
        // elements can still be drawn. The loop bounds are cut to the image, so an area running
        // past its edge reads no pixel outside it.
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        for (int y = area.y; y < std::min(area.GetBottom(), image.GetHeight() - 1); ++y)
            for (int x = area.x; x < std::min(area.GetRight(), image.GetWidth() - 1); ++x)
                if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) ==
                    colour)
                    return true;
        return false;
    }
    // Looks for a pixel that differs from BACKGROUND, which works because the constructor cleared
    // the whole picture with that colour.
    bool drewSomething(const wxRect& area) {
        dc.SelectObject(wxNullBitmap);
        const wxImage image = bitmap.ConvertToImage();
        dc.SelectObject(bitmap);
        for (int y = area.y; y < std::min(area.GetBottom(), image.GetHeight() - 1); ++y)
            for (int x = area.x; x < std::min(area.GetRight(), image.GetWidth() - 1); ++x)
                if (wxColour(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y)) !=
                    BACKGROUND)
                    return true;
        return false;
    }

    std::shared_ptr<Project> project;
    wxBitmap bitmap;
    // Declared after bitmap because the constructor builds it from that bitmap; it is also
    // destroyed first, while the bitmap still exists.
    wxMemoryDC dc;
    DrawingSupportContext context;
    DrawingSupport target;
};

using PaintedRowsGalleryElement = std::unique_ptr<PaintedTableSelection, katest::DisposeTree>;

} // namespace

TEST_F(PaintedRowsGalleryTest, PinnedCellHeadersInEveryElementStyle) {
    const auto text = std::make_shared<Text>(u"Interview with the <em>first</em> team", project);
    const auto group = std::make_shared<Group>(u"Cases", project);
    const auto dialog = std::make_shared<AIDialog>(u"Questions on the interviews", project);
    const auto rowCode = std::make_shared<Code>(u"Row code", project);
    const auto colCode = std::make_shared<Code>(u"A column code with a rather long name", project);
    colCode->setColour(CoreColour(30, 160, 90));
    struct Entry {
        const char* name;
        std::shared_ptr<Memoable> row;
        bool withColumn;
        bool popup;
        bool highlighted;
    };
    const std::vector<Entry> entries = {
        {"code x code, pin popup", rowCode, true, true, false},
        {"code x code, pin popup, highlighted", rowCode, true, true, true},
        {"text x code, pin board", text, true, false, false},
        {"group x code, pin board, highlighted", group, true, false, true},
        {"AI dialog x code, pin board", dialog, true, false, false},
        {"text without column code, pin board", text, false, false, false},
    };
    const ElementStyle styles[] = {ElementStyle::xsmall, ElementStyle::small, ElementStyle::normal};
    // The columns' elements start at x = 10, 370 and 730. The bitmap is 3 * COLUMN wide, so
    // another style needs a wider one as well as a new loop limit.
    for (int column = 0; column < 3; ++column) {
        SCOPED_TRACE(column);
        int y = 10;
        const int x = column * COLUMN + 10;
        for (const Entry& entry : entries) {
            SCOPED_TRACE(entry.name);
            PaintedRowsGalleryElement element(PaintedTableSelection::create(
                entry.row, entry.withColumn ? colCode : nullptr, entry.popup));
            element->useHighLight(entry.highlighted);
            const int height = place(*element, styles[column], wxPoint(x, y));
            EXPECT_GT(height, 0);
            // The EXPECT above does not stop the test, so a height of 0 still has to give an area
            // one pixel high.
            const wxRect area(x, y, COLUMN - 20, std::max(height, 1));
            EXPECT_TRUE(drewSomething(area));
            // A highlight set before the first layout is painted: the pin popup's selection
            // colour or the pin board's.
            const wxColour selection = entry.popup ? wxColour(36, 36, 36) : wxColour(255, 230, 30);
            // Checked both ways: a plain element must not show the selection colour either, so an
            // entity colour or icon pixel equal to it would fail here.
            EXPECT_EQ(shows(area, selection), entry.highlighted);
            y += height + 10;
        }
        // The picture's height is fixed at 560, so a further entry or taller rows may need a
        // larger bitmap to be drawn in full.
        EXPECT_LT(y, bitmap.GetHeight());
    }
    dc.SelectObject(wxNullBitmap);
    const auto file = katest::artifactDir() / "painted-rows-gallery.png";
    // Ends the test on failure, since file_size throws for a missing file.
    ASSERT_TRUE(bitmap.ConvertToImage().SaveFile(file.string(), wxBITMAP_TYPE_PNG));
    EXPECT_GT(std::filesystem::file_size(file), 1000u);
}
