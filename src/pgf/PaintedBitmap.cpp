/*
 * Makes a bitmap from pixel-map data during layout, takes its size as the element's natural size
 * and draws it at the scope's corner over the background. Drawing makes no bitmap itself, so it
 * depends on an earlier layout.
 */
#include "pgf/PaintedBitmap.h"

#include "pgf/Geometry.h"

#include <wx/image.h>
#include <wx/log.h>

namespace {

/// The bitmap of the pixel-map data; an invalid bitmap for missing or broken data (the
/// toolkit's complaint is not shown to the user).
wxBitmap fromPixmap(const char* const* data) {
    if (!data)
        return wxBitmap();
    wxLogNull quiet;
    const wxImage image(data);
    return image.IsOk() ? wxBitmap(image) : wxBitmap();
}

} // namespace

PaintedBitmap::PaintedBitmap(const char* const* pixmapData, const char* const* largePixmapData,
                             wxWindow* window)
    : pixmapData(pixmapData), largePixmapData(largePixmapData), window(window) {
    initType(pgfMask(PGFItemType::PAINTED_BITMAP, getTypeMask()), PGFItemType::PAINTED_BITMAP);
}

LayoutResult PaintedBitmap::useLayout(double scale, ElementStyle, wxDC*, Boundaries& available,
                                      Boundaries& minimum, LayoutMode) {
    wxBitmap* chosen = &bitmap;
    const char* const* data = pixmapData;
    // A factor of exactly 1.0 still uses the normal bitmap.
    if (scale > 1.0) {
        chosen = &largeBitmap;
        data = largePixmapData;
    }
    // A valid bitmap is kept for later layouts. Data that gave none is tried again on each layout,
    // as the bitmap stays invalid.
    if (!chosen->IsOk())
        *chosen = fromPixmap(data);
    const wxSize size = chosen->IsOk() ? chosen->GetSize() : wxSize(0, 0);
    return LayoutResult(geometry::calcBoundaries(available, minimum, size));
}

void PaintedBitmap::useDraw(const InnerScope& scope) {
    Painted::useDraw(scope);
    drawBitmap(scope.getRect().GetTopLeft(), bitmap, largeBitmap);
}
