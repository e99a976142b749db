#include "pgf/PaintedCell.h"

#include "gui/Fonts.h"
#include "gui/GuiColours.h"

#include <wx/dc.h>

const wxColour PaintedCell::HOVER_FILL(248, 220, 160);

PaintedCell::PaintedCell(Styles* styles, int column, int row,
                         TableCellLabelProvider** labelProvider,
                         TableCellToolTipProvider** toolTipProvider, Type type)
    : Painted(styles), type(type), row(row), column(column), labelProvider(labelProvider),
      toolTipProvider(toolTipProvider) {
    initType(pgfMask(PGFItemType::PAINTED_CELL, getTypeMask()), PGFItemType::PAINTED_CELL);
}

PaintedCell::PaintedCell(const PaintedCell& other)
    : TypedObjectBase(other), ScalingSupport(), Painted(other), type(other.type), row(other.row),
      column(other.column), labelProvider(other.labelProvider),
      toolTipProvider(other.toolTipProvider) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_CELL);
}

wxString PaintedCell::getLabel() const {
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
    if (!label.empty())
        drawText(label, FontName::TABLE_CELL, colour, rect);
}

void PaintedCell::useDraw(const InnerScope& scope) {
    Painted::useDraw(scope);
    const wxRect& r = scope.getRect();
    const bool hovered = isHovered(FULL_SCOPE_ID);
    switch (type) {
    case Type::CELL:
        if (hovered)
            drawRectangle(r, HOVER_FILL, KA_ORANGE);
        drawLabel(r, *wxBLACK);
        break;
    case Type::COLUMN_HEADER:
    case Type::ROW_HEADER:
    case Type::CORNER:
        if (hovered)
            drawRectangle(r, HOVER_FILL);
        break;
    case Type::MARGIN:
        drawLabel(r, *wxLIGHT_GREY);
        break;
    }
}
