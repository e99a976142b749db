/*
 * Paints one table cell: the base drawing first, then a hover fill, then a centred label, so that
 * the text stays on top. Text and tool tip are fetched by column and row at each use and not
 * stored in the cell. Label sizes come from one cache shared by all cells; it has no lock, so
 * drawing has to stay on a single thread.
 */
#include "pgf/PaintedCell.h"

#include "gui/Fonts.h"
#include "gui/GuiColours.h"

#include <wx/dc.h>

#include <map>
#include <tuple>

namespace {

/// The extents of the labels drawn: a table shows few distinct short labels (numbers) in many
/// cells, and measuring costs as much as drawing. Keyed by the label and everything of the font
/// and the device that the extent depends on; fonts are resized in place, so their size counts.
using ExtentKey = std::tuple<wxString, const wxFont*, double, int, int, wxString, double, double>;

// The font argument only serves the key; the measuring uses the font selected in the DC. The
// caller must select that same font first, or a wrong size is cached under this key.
wxSize labelExtent(wxDC& dc, const wxFont& font, const wxString& label) {
    static std::map<ExtentKey, wxSize> extents;
    double userX = 1.0;
    double userY = 1.0;
    dc.GetUserScale(&userX, &userY);
    ExtentKey key{label,
                  &font,
                  font.GetFractionalPointSize(),
                  static_cast<int>(font.GetWeight()),
                  static_cast<int>(font.GetStyle()),
                  font.GetFaceName(),
                  dc.GetContentScaleFactor(),
                  userX * 1000.0 + userY};
    const auto found = extents.find(key);
    if (found != extents.end())
        return found->second;
    // Bounds the cache at 4097 entries: the next new label empties it and is stored alone. The
    // cost is measuring the visible labels again.
    if (extents.size() > 4096)
        extents.clear();
    const wxSize extent = dc.GetTextExtent(label);
    extents.emplace(std::move(key), extent);
    return extent;
}

} // namespace

const wxColour PaintedCell::HOVER_FILL(248, 220, 160);

PaintedCell::PaintedCell(Styles* styles, int column, int row,
                         TableCellLabelProvider** labelProvider,
                         TableCellToolTipProvider** toolTipProvider, Type type)
    : Painted(styles), type(type), row(row), column(column), labelProvider(labelProvider),
      toolTipProvider(toolTipProvider) {
    initType(pgfMask(PGFItemType::PAINTED_CELL, getTypeMask()), PGFItemType::PAINTED_CELL);
}

// The copy holds the same provider addresses, so it follows later provider changes too, and the
// pointers behind them must outlive it.
PaintedCell::PaintedCell(const PaintedCell& other)
    : TypedObjectBase(other), ScalingSupport(), Painted(other), type(other.type), row(other.row),
      column(other.column), labelProvider(other.labelProvider),
      toolTipProvider(other.toolTipProvider) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_CELL);
}

wxString PaintedCell::getLabel() const {
    // Either the address or the pointer stored there may be null.
    if (!labelProvider || !*labelProvider)
        return wxString();
    return (*labelProvider)->getLabel(column, row);
}

std::optional<wxString> PaintedCell::useProvideToolTip(ScopeId) {
    if (!toolTipProvider || !*toolTipProvider)
        return std::nullopt;
    return (*toolTipProvider)->getToolTip(column, row);
}

void PaintedCell::drawLabel(const wxRect& rect, const wxColour& colour) {
    const wxString label = getLabel();
    wxDC* dc = getDc();
    if (label.empty() || !dc)
        return;
    const wxFont* font = Fonts::getFont(FontName::TABLE_CELL);
    dc->SetFont(*font);
    dc->SetTextForeground(colour);
    const wxSize extent = labelExtent(*dc, *font, label);
    // Centres the label both ways: 20 wide in a 60 wide cell starts 20 in. A label 30 wide in a 20
    // wide cell starts at -5 and overhangs both sides equally.
    dc->DrawText(label, rect.x + (rect.width - extent.x) / 2,
                 rect.y + (rect.height - extent.y) / 2);
}

void PaintedCell::useDraw(const InnerScope& scope) {
    Painted::useDraw(scope);
    const wxRect& r = scope.getRect();
    // Hover is asked for the full scope, whichever scope is being drawn.
    const bool hovered = isHovered(FULL_SCOPE_ID);
    switch (type) {
    case Type::CELL:
        if (hovered)
            drawRectangle(r, HOVER_FILL, KA_ORANGE);
        drawLabel(r, *wxBLACK);
        break;
    // Headers and the corner draw no label here, and their hover fill is given no orange colour as
    // a cell's is.
    case Type::COLUMN_HEADER:
    case Type::ROW_HEADER:
    case Type::CORNER:
        if (hovered)
            drawRectangle(r, HOVER_FILL);
        break;
    // Margins show their label in light grey and get no hover fill.
    case Type::MARGIN:
        drawLabel(r, *wxLIGHT_GREY);
        break;
    }
}
