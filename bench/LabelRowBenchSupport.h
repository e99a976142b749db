#pragma once

// What the canvas benchmarks share: a painted row like an entity row, whose label is measured
// through the text size cache and drawn after a colour bar.

#include "gui/TextSizeCache.h"
#include "pgf/Painted.h"

#include <wx/dc.h>
#include <wx/font.h>

#include <algorithm>

inline const wxFont& benchLabelFont() {
    static const wxFont font(wxFontInfo(10).FaceName("DejaVu Sans"));
    return font;
}

/// A row 28 pixels high, at least as wide as its label and as the width it is given.
class LabelRow : public Painted {
public:
    explicit LabelRow(wxString text) : label(std::move(text)) {
        getStyles()->setExpand(true);
        getStyles()->setBackgroundColor(*wxWHITE);
    }
    LabelRow* clone() const override { return new LabelRow(*this); }
    void setLabel(const wxString& text) {
        label = text;
        markDirty();
    }

protected:
    LayoutResult useLayout(double, ElementStyle, wxDC* dc, Boundaries& available, Boundaries&,
                           LayoutMode) override {
        int width = 40;
        if (dc)
            width += TextSizeCache::getInstance().getTextExtent(*dc, benchLabelFont(), label).x;
        if (available.isWidthLimited())
            width = std::max(width, available.width);
        return LayoutResult(Boundaries(0, 0, width, 28));
    }
    void useDraw(const InnerScope& scope) override {
        Painted::useDraw(scope);
        wxDC* dc = getDc();
        if (!dc)
            return;
        const wxRect rect = scope.getRect();
        drawRectangle(wxRect(rect.x + 4, rect.y + 4, 5, rect.height - 8), wxColour(46, 134, 193));
        dc->SetFont(benchLabelFont());
        dc->DrawText(label, rect.x + 16, rect.y + 6);
    }

private:
    wxString label;
};
