#pragma once

#include "pgf/Painted.h"

#include <wx/bitmap.h>

/// A bitmap from built-in pixel-map (XPM) data, with a large variant for density factors above
/// 1. Each bitmap is made on the first layout that needs it and kept; data that gives no valid
/// bitmap lays out at 0 x 0 and draws only the background. The data is not owned and must
/// outlive the element. GUI thread only.
class PaintedBitmap : public Painted {
public:
    PaintedBitmap(const char* const* pixmapData, const char* const* largePixmapData,
                  wxWindow* window);

    const wxBitmap& getBitmap() const { return bitmap; }
    const wxBitmap& getLargeBitmap() const { return largeBitmap; }

protected:
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
    void useDraw(const InnerScope& scope) override;

private:
    const char* const* pixmapData;
    const char* const* largePixmapData;
    wxBitmap bitmap;
    wxBitmap largeBitmap;
    wxWindow* window;
};
