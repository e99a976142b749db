#pragma once

#include <wx/string.h>

/// Gives the label of a table cell by (column index, row index); -1 stands for the totals. The
/// table calculations implement it, the painted cells of the analysis table read it.
class TableCellLabelProvider {
public:
    virtual ~TableCellLabelProvider() = default;
    virtual wxString getLabel(int column, int row) = 0;
};

/// Gives the tool tip of a table cell by (column index, row index), as above.
class TableCellToolTipProvider {
public:
    virtual ~TableCellToolTipProvider() = default;
    virtual wxString getToolTip(int column, int row) = 0;
};
