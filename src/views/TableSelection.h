#pragma once

#include "analysis/TableCell.h"
#include "entityrows/PaintedTableSelection.h"

/// The painted header of a pinned table cell: its row item beside its column's code (the pin
/// popup's theme with the flag, else the pin board's). The caller owns the result.
inline PaintedTableSelection* createTableSelection(const TableCell& cell, bool popup) {
    const auto row = cell.getRowItem();
    const auto col = cell.getColItem();
    return PaintedTableSelection::create(row ? row->getItem() : nullptr,
                                         col ? col->getCode() : nullptr, popup);
}
