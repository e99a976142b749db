#pragma once

#include "analysis/TableCell.h"
#include "analysis/TableData.h"

#include <memory>

/// Makes the table data of a calculation: a new, empty and inactive object of the calculation's
/// class, owned by the caller; null for a value that names no calculation.
class TableDataFactory {
public:
    static std::unique_ptr<TableData> create(Calculation calculation);
};
