/*
 * Paints a long list of sample rows through a real canvas into an off-screen image. renderRows()
 * fills a vertical sizer with DemoRow items, forces one layout, then scrolls page by page, drawing
 * each page into a bitmap and pasting it at its offset in the result. The rows derive their text,
 * count, indent and colour from their index alone, so two runs get the same content.
 */
#include "CanvasDemo.h"

#include "gui/TextSizeCache.h"
#include "pgf/KaCanvas.h"
#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"

#include <wx/dcmemory.h>
#include <wx/font.h>

#include <algorithm>

namespace canvasdemo {
namespace {

const wxColour BAR_COLOURS[] = {wxColour(231, 76, 60), wxColour(46, 134, 193),
                                wxColour(39, 174, 96), wxColour(243, 156, 18),
                                wxColour(142, 68, 173)};

// Built on the first call, when wxWidgets is running, and then shared by measuring and drawing so
// both use the same font.
const wxFont& labelFont() {
    static const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    return font;
}

/// A row like the code system's: an indented colour bar, the label and a right-aligned count.
class DemoRow : public Painted {
public:
    DemoRow(int index)
        : label(wxString::Format("Code %d: %s", index + 1,
                                 index % 3 == 0   ? "interview passages"
                                 : index % 3 == 1 ? "memo"
                                                  : "themes of the second round")),
          count(wxString::Format("%d", (index * 37) % 500)), level(index % 4),
          bar(BAR_COLOURS[index % 5]) {
        getStyles()->setExpand(true);
        getStyles()->setBackgroundColor(index % 2 ? wxColour(245, 245, 245) : *wxWHITE);
    }
    DemoRow* clone() const override { return new DemoRow(*this); }

protected:
    LayoutResult useLayout(double, ElementStyle, wxDC* dc, Boundaries& available, Boundaries&,
                           LayoutMode) override {
        // With a DC the row asks for its label's width plus 60 pixels; without one only the indent
        // counts, so level 2 gives 16 * 2 + 12 = 44. A limited available width can widen the row
        // but not narrow it.
        int width = 16 * level + 12;
        if (dc)
            width += TextSizeCache::getInstance().getTextExtent(*dc, labelFont(), label).x + 60;
        if (available.isWidthLimited())
            width = std::max(width, available.width);
        return LayoutResult(Boundaries(0, 0, width, ROW_HEIGHT));
    }
    void useDraw(const InnerScope& scope) override {
        Painted::useDraw(scope);
        wxDC* dc = getDc();
        if (!dc)
            return;
        const wxRect rect = scope.getRect();
        drawRectangle(wxRect(rect.x + 16 * level + 4, rect.y + 4, 5, rect.height - 8), bar);
        dc->SetFont(labelFont());
        dc->SetTextForeground(wxColour(30, 30, 30));
        const wxSize extent = dc->GetTextExtent(label);
        dc->DrawText(label, rect.x + 16 * level + 16, rect.y + (rect.height - extent.y) / 2);
        const wxSize countExtent = dc->GetTextExtent(count);
        dc->SetTextForeground(wxColour(120, 120, 120));
        dc->DrawText(count, rect.GetRight() - 8 - countExtent.x,
                     rect.y + (rect.height - countExtent.y) / 2);
    }

private:
    wxString label;
    wxString count;
    int level;
    wxColour bar;
};

} // namespace

wxImage renderRows(wxWindow* parent) {
    auto* canvas = new KaCanvas(parent, wxID_ANY, 0, wxString(), true);
    canvas->SetBackgroundColour(*wxWHITE);
    canvas->SetSize(VIEW_WIDTH, VIEW_HEIGHT);
    canvas->setAutoLayout(false);
    canvas->setVirtualToClientWidth(true);
    PaintedBoxSizer* list = PaintedBoxSizer::create(ROW_COUNT, wxVERTICAL);
    for (int i = 0; i < ROW_COUNT; ++i)
        list->addPainted(new DemoRow(i));
    canvas->setSizer(list);
    canvas->setPrioMaxVirtualSize(wxSize(VIEW_WIDTH, VIEW_HEIGHT));
    canvas->layout(true, LayoutMode::Force);

    const int total = ROW_COUNT * ROW_HEIGHT;
    wxImage whole(VIEW_WIDTH, total);
    for (int top = 0; top < total; top += VIEW_HEIGHT) {
        // A last page that would run past the end moves up and overlaps the one before. With 200
        // rows of 28 pixels the total is 5600, exactly ten pages, so nothing moves.
        const int y = std::min(top, total - VIEW_HEIGHT);
        canvas->scroll(y);
        wxBitmap page(VIEW_WIDTH, VIEW_HEIGHT, 24);
        {
            // The inner block ends the memory DC's hold on the bitmap before ConvertToImage()
            // reads it, and the canvas drops its pointer to the local context before that goes
            // away.
            wxMemoryDC dc(page);
            DrawingSupportContext context;
            context.dc = &dc;
            canvas->setDrawingContext(&context);
            canvas->draw();
            canvas->setDrawingContext(nullptr);
        }
        whole.Paste(page.ConvertToImage(), 0, y);
    }
    canvas->Destroy();
    return whole;
}

} // namespace canvasdemo
