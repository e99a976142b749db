#pragma once

#include "pgf/Painted.h"
#include "utils/TableCellProviders.h"

#include <cstdint>

/// One cell of the analysis table's painted grid. It asks the table for its text and tool tip
/// through the addresses of the table's provider pointers (read at every use, so the table may
/// replace a provider; either address may be null) and highlights itself while hovered.
class PaintedCell : public Painted {
public:
    enum class Type : std::int32_t {
        CELL = 0,
        COLUMN_HEADER = 1,
        ROW_HEADER = 2,
        MARGIN = 3,
        CORNER = 4,
    };

    static const wxColour HOVER_FILL;

    PaintedCell(Styles* styles, int column, int row, TableCellLabelProvider** labelProvider,
                TableCellToolTipProvider** toolTipProvider, Type type);
    PaintedCell(const PaintedCell& other);
    PaintedCell* clone() const override { return new PaintedCell(*this); }

    int getRow() const { return row; }
    int getColumn() const { return column; }
    /// The cell kind (getType is the framework's family code).
    Type getCellType() const { return type; }
    /// Does not mark the cell dirty.
    void setCellType(Type value) { type = value; }
    /// The label provider's text; empty without a provider.
    wxString getLabel() const;

protected:
    void useDraw(const InnerScope& scope) override;
    std::optional<wxString> useProvideToolTip(ScopeId scopeId) override;

private:
    void drawLabel(const wxRect& rect, const wxColour& colour);

    Type type;
    int row;
    int column;
    TableCellLabelProvider** labelProvider;
    TableCellToolTipProvider** toolTipProvider;
};
