#pragma once

#include "analysis/TableCell.h"
#include "export/xlsx/ExcelSheetWriter.h"

#include <wx/string.h>

#include <memory>
#include <set>
#include <string>

class Code;
class Memoable;
class Project;
class TableData;

/// Which cell of the table a sheet cell shows (columns of the table are codes, rows are row
/// items).
enum class AggregationType {
    ROW_AGGREGATION = 0,    ///< (all columns, row r): a row item's total over the codes
    COL_AGGREGATION = 1,    ///< (column c, all rows): a code's total over the row items
    GLOBAL_AGGREGATION = 2, ///< (all, all): the grand total
    NO_AGGREGATION = 3,     ///< (column c, row r): one value
};

/// Lays one code table out on one worksheet, transposed: every code of the table becomes a
/// sheet row (in the order of the project's code tree, with a "..." row for a missing parent),
/// every row item a sheet column. Column 0 holds the code colours, column 1 the code names,
/// columns 2 to n+1 the row items, column n+3 the totals. The two subclasses fill the cells:
/// numbers or the coded passages. Any calculation of the table is written by the value kind of
/// its cells (integer, floating, yes/no), so new calculations need no change here.
///
/// The table and the project are read, never changed; both outlive the writer. Library refusals
/// raise `LibXlsxException` and end `write` at that point.
class TableDataSheetWriter : public ExcelSheetWriter {
public:
    /// The largest number of UTF-8 bytes written into one cell (one below the cell's limit).
    static constexpr std::size_t MAX_CELL_BYTES = 32766;

    TableDataSheetWriter(const wxString& title, lxw_workbook* workbook, TableData* tableData,
                         std::shared_ptr<Project> project);

    /// Writes the whole sheet; call once.
    virtual void write();
    std::set<std::string> getWarnings() const { return warnings; }

    /// The percentage formats for calculations 2 and 3, the value and total formats otherwise.
    lxw_format* getCellFormat(bool aggregation) const;
    bool isIntersection() const { return calculation == Calculation::INTERSECTIONS; }
    int getHeaderRows() const { return headerRows; }

    /// The longest beginning of the text of at most `maxBytes` bytes that ends with a whole
    /// UTF-8 character; whether the text was cut.
    static bool cutUtf8(std::string& text, std::size_t maxBytes);

protected:
    virtual int getCellRowHeightPixels() const = 0;
    virtual double getCellColumnWidth() const = 0;
    /// Writes the sheet cell (codeRow + H, rowItem + 2) for the table cell the aggregation
    /// names (column, rowItem).
    virtual void writeCellData(int column, int codeRow, int rowItem, AggregationType type) = 0;
    /// The totals column header and the totals row at `aggregationRow` + H.
    virtual void writeAggregationCell(int count, int aggregationRow) = 0;

    void writeViewParamCell();
    void writeHeaderRow(const std::string& title, int rowItem, const Code* code);
    /// Writes one "..." row before the first code of a parent that is not in the table and
    /// gives every such code its path as a comment; whether a row was written.
    bool considerPlaceholderRow(std::set<int>& placeholderIds, int rowItemCount, int codeRow,
                                const Code& code);
    /// Writes the text (cut to `MAX_CELL_BYTES`, with the overlength comment and warning when
    /// longer) into the sheet cell.
    void writeLimitedText(lxw_row_t row, lxw_col_t column, std::string text, lxw_format* format);
    /// A cell comment; characters that XML forbids are left out.
    void writeCellComment(lxw_row_t row, lxw_col_t column, const std::string& text,
                          std::uint32_t colour);
    bool isColumn(const Code& code) const;
    /// The memoable item of a table item id, or null.
    static Memoable* findMemoable(int itemId);

    wxString totalRowLabel;
    wxString totalColumnHeader;
    wxString viewParamPrefix;
    TableData* tableData;
    int headerRows;
    Calculation calculation;
    std::set<std::string> warnings;
    lxw_format* totalFormat;
    lxw_format* totalLabelFormat;
    lxw_format* totalHeaderFormat;
    lxw_format* valueFormat;
    lxw_format* headerFormat;
    lxw_format* passageFormat;
    lxw_format* commentLabelFormat;
    lxw_format* commentFormat;
    lxw_format* commentHeaderFormat;
    wxString calculationLabel;
    wxString aggregationLabel;
    wxString aggregationDetails;
    lxw_format* codeHeaderFormat;
    lxw_format* percentFormat;
    lxw_format* percentTotalFormat;
    lxw_format* placeholderFormat;
    std::shared_ptr<Project> project;
};

/// The number sheet: counts, percentages (stored as 25, written as 0.25 with "0.00%") or
/// "Yes"/"No"; "-" where the table holds no value.
class TableDataBasicSheetWriter : public TableDataSheetWriter {
public:
    TableDataBasicSheetWriter(lxw_workbook* workbook, const wxString& title, TableData* tableData,
                              std::shared_ptr<Project> project);

protected:
    int getCellRowHeightPixels() const override { return 25; }
    double getCellColumnWidth() const override { return 8; }
    void writeCellData(int column, int codeRow, int rowItem, AggregationType type) override;
    void writeAggregationCell(int count, int aggregationRow) override;
};

/// The text sheet: the coded passages of each cell, the code comments in the totals column and
/// the row items' comments in the totals row.
class TableDataPassageSheetWriter : public TableDataSheetWriter {
public:
    TableDataPassageSheetWriter(lxw_workbook* workbook, const wxString& title, TableData* tableData,
                                std::shared_ptr<Project> project);

    /// The entity's plain memos (no AI impulses) in order, an empty line between two, with
    /// speakers written out, markers without a person left out and paragraph separators as
    /// line feeds.
    static std::string buildEntityCommentText(const Memoable& entity);

protected:
    int getCellRowHeightPixels() const override { return 50; }
    double getCellColumnWidth() const override { return 18; }
    void writeCellData(int column, int codeRow, int rowItem, AggregationType type) override;
    void writeAggregationCell(int count, int aggregationRow) override;
};
