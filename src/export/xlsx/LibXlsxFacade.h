#pragma once

#include <xlsxwriter.h>

#include <exception>
#include <string>

class wxString;

/// A call into the workbook library that the library refused; holds the library's error code.
class LibXlsxException : public std::exception {
public:
    explicit LibXlsxException(lxw_error code) : code_(code) {}
    lxw_error getCode() const { return code_; }
    /// The library's text for the code.
    const char* what() const noexcept override { return lxw_strerror(code_); }

private:
    lxw_error code_;
};

/// Every call into the workbook library that can fail: each makes one call and raises
/// `LibXlsxException` unless the library reports no error. Rows and columns are zero-based; a
/// null format is the library's default. Strings are UTF-8.
class LibXlsxFacade {
public:
    static lxw_error writeNumber(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                                 double value, lxw_format* format);
    /// Always a string cell, never a formula, whatever the text begins with.
    static lxw_error writeString(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                                 const std::string& text, lxw_format* format);
    static lxw_error writeWxString(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                                   const wxString& text, lxw_format* format);
    static lxw_error setColumn(lxw_worksheet* sheet, lxw_col_t first, lxw_col_t last, double width,
                               lxw_format* format);
    /// Height in points.
    static lxw_error setRow(lxw_worksheet* sheet, lxw_row_t row, double height, lxw_format* format);
    /// Height in pixels, truncated to a whole number.
    static lxw_error setRowPxl(lxw_worksheet* sheet, lxw_row_t row, double height,
                               lxw_format* format);
    static lxw_error mergeCells(lxw_worksheet* sheet, lxw_row_t firstRow, lxw_col_t firstColumn,
                                lxw_row_t lastRow, lxw_col_t lastColumn, const std::string& text,
                                lxw_format* format);
    static lxw_error writeComment(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                                  const std::string& text, lxw_comment_options options);
    /// Writes the file and frees the workbook, also when it fails.
    static lxw_error closeWorkbook(lxw_workbook* workbook);

    /// Raises `LibXlsxException` for every code but `LXW_NO_ERROR`.
    static void evalResult(const lxw_error& result);
};
