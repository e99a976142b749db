#pragma once

#include <string>

#include <xlsxwriter.h>

class Code;
class wxString;

/// One worksheet of a workbook: adds it (with a fallback name when the library refuses the
/// title), writes the two cells of a code row and sizes the first two columns and the first row.
/// The workbook owns the worksheet and every format made here.
class ExcelSheetWriter {
public:
    ExcelSheetWriter(lxw_workbook* workbook, const wxString& title);
    virtual ~ExcelSheetWriter() = default;
    ExcelSheetWriter(const ExcelSheetWriter&) = delete;
    ExcelSheetWriter& operator=(const ExcelSheetWriter&) = delete;

    lxw_worksheet* getWorksheet() const { return worksheet; }

    /// The title when the library accepts it as a sheet name, else null (logged); a null name
    /// makes the library name the sheet "Sheet" and its position.
    const char* adaptSheetTile(const std::string& title) const;

    lxw_format* getCodeFormat(const Code& code) const;
    lxw_format* getCodeColorFormat(const Code& code) const;
    /// The colour strip in column 0 and the name in column 1 of row `row + rowOffset`.
    void writeCodeColumn(int row, int rowOffset, const Code& code) const;
    /// Column 0 gets width 0.5; column 1 the larger of the minimum width and the longest name's
    /// length plus its depth plus 1, plus 4.
    void adjustCodeColumnDimensions(const Code* longestCode, int minimumWidth) const;
    /// Row 0 gets max(b × 5.55, min(a × 5.55, 270)) points.
    void adjustHeaderRowDimensions(int a, int b) const;
    static double headerRowHeight(int a, int b);

protected:
    lxw_workbook* workbook;
    lxw_worksheet* worksheet;
};
