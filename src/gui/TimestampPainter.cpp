/*
 * Draws a timestamp's text or measures it into the timestamp, selecting the font first because the
 * text extent depends on it.
 */
#include "gui/TimestampPainter.h"

#include "gui/CachedBrushList.h"
#include "gui/CachedPenList.h"
#include "gui/GuiColours.h"
#include "utils/Timestamp.h"

#include <wx/dc.h>

void TimestampPainter::render(Timestamp& timestamp, wxDC& dc, bool measureOnly, const wxFont& font,
                              const wxPoint& position, bool withBackground) {
    dc.SetFont(font);
    const wxString text = timestamp.getRenderString();
    if (!measureOnly && !withBackground) {
        dc.DrawText(text, position);
        return;
    }
    // The plain drawing path has returned by now, so it leaves the timestamp's stored size as it
    // was.
    const wxSize extent = dc.GetTextExtent(text);
    timestamp.setSize(Timestamp::Size{extent.x, extent.y});
    // The rectangle is painted before the text, which it would otherwise cover.
    if (withBackground) {
        dc.SetBrush(
            CachedBrushList::getInstance().findOrCreateBrush(KA_ORANGE, wxBRUSHSTYLE_SOLID));
        dc.SetPen(CachedPenList::getInstance().findOrCreatePen(KA_ORANGE, 1, wxPENSTYLE_SOLID));
        dc.DrawRectangle(position, extent);
    }
    if (!measureOnly)
        dc.DrawText(text, position);
}
