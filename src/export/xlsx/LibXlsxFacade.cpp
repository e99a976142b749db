/*
 * Wraps calls to the workbook library so that a returned error code becomes an exception. Each
 * wrapper passes the library's code to evalResult and returns it only if that did not throw, so a
 * value that reaches the caller is LXW_NO_ERROR. writeWxString converts its text to UTF-8 and
 * leaves the check to writeString.
 */
#include "export/xlsx/LibXlsxFacade.h"

#include "utils/Converter.h"

#include <wx/string.h>

lxw_error LibXlsxFacade::writeNumber(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                                     double value, lxw_format* format) {
    lxw_error result = worksheet_write_number(sheet, row, column, value, format);
    evalResult(result);
    return result;
}

lxw_error LibXlsxFacade::writeString(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                                     const std::string& text, lxw_format* format) {
    // The library refuses text beyond Excel's limit of 32,767 characters for a cell, so longer
    // text must be cut before this call. Empty text with a format becomes a formatted blank cell.
    lxw_error result = worksheet_write_string(sheet, row, column, text.c_str(), format);
    evalResult(result);
    return result;
}

lxw_error LibXlsxFacade::writeWxString(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                                       const wxString& text, lxw_format* format) {
    return writeString(sheet, row, column, Converter::wxstr2str(text), format);
}

lxw_error LibXlsxFacade::setColumn(lxw_worksheet* sheet, lxw_col_t first, lxw_col_t last,
                                   double width, lxw_format* format) {
    lxw_error result = worksheet_set_column(sheet, first, last, width, format);
    evalResult(result);
    return result;
}

lxw_error LibXlsxFacade::setRow(lxw_worksheet* sheet, lxw_row_t row, double height,
                                lxw_format* format) {
    lxw_error result = worksheet_set_row(sheet, row, height, format);
    evalResult(result);
    return result;
}

lxw_error LibXlsxFacade::setRowPxl(lxw_worksheet* sheet, lxw_row_t row, double height,
                                   lxw_format* format) {
    // Converting a negative double to an unsigned integer has no defined result, so it is replaced
    // by 0 first; 50.9 becomes 50.
    lxw_error result = worksheet_set_row_pixels(
        sheet, row, static_cast<uint32_t>(height < 0 ? 0 : height), format);
    evalResult(result);
    return result;
}

lxw_error LibXlsxFacade::mergeCells(lxw_worksheet* sheet, lxw_row_t firstRow, lxw_col_t firstColumn,
                                    lxw_row_t lastRow, lxw_col_t lastColumn,
                                    const std::string& text, lxw_format* format) {
    // The library refuses a range of one cell, so the corners must span at least two.
    lxw_error result = worksheet_merge_range(sheet, firstRow, firstColumn, lastRow, lastColumn,
                                             text.c_str(), format);
    evalResult(result);
    return result;
}

lxw_error LibXlsxFacade::writeComment(lxw_worksheet* sheet, lxw_row_t row, lxw_col_t column,
                                      const std::string& text, lxw_comment_options options) {
    lxw_error result = worksheet_write_comment_opt(sheet, row, column, text.c_str(), &options);
    evalResult(result);
    return result;
}

lxw_error LibXlsxFacade::closeWorkbook(lxw_workbook* workbook) {
    // The workbook pointer is invalid after this call even when evalResult throws, so the caller
    // must neither use nor close it again.
    lxw_error result = workbook_close(workbook);
    evalResult(result);
    return result;
}

void LibXlsxFacade::evalResult(const lxw_error& result) {
    if (result != LXW_NO_ERROR)
        throw LibXlsxException(result);
}
