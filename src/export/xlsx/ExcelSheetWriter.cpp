/*
 * Adds one worksheet to a workbook and lays out what the data sheets share: the two cells that
 * begin a code row, the widths of the first two columns and the height of the header row. The
 * constructor has to succeed first, since the other methods write to the worksheet it stores. Cell
 * and size calls go through LibXlsxFacade, so a refusal by the library reaches the caller as an
 * exception.
 */
#include "export/xlsx/ExcelSheetWriter.h"

#include "data/Code.h"
#include "export/xlsx/CellFormatBuilder.h"
#include "export/xlsx/ExportUtils.h"
#include "export/xlsx/LibXlsxFacade.h"
#include "utils/Converter.h"

#include <wx/log.h>
#include <wx/string.h>

#include <algorithm>

namespace {

constexpr std::uint32_t EXCEL_SHEET_WRITER_CODE_BACKGROUND = 0x5F5E5F;
constexpr std::uint32_t EXCEL_SHEET_WRITER_CODE_BORDER = 0x474747;
constexpr std::uint32_t EXCEL_SHEET_WRITER_WHITE = 0xFFFFFF;
constexpr int EXCEL_SHEET_WRITER_THIN = LXW_BORDER_THIN;

} // namespace

ExcelSheetWriter::ExcelSheetWriter(lxw_workbook* workbook_, const wxString& title)
    : workbook(workbook_), worksheet(nullptr) {
    // adaptSheetTile returns a pointer into this string, so the string has to stay alive until the
    // library call below is done.
    const std::string name = Converter::wxstr2str(title);
    worksheet = workbook_add_worksheet(workbook, adaptSheetTile(name));
    if (!worksheet)
        throw LibXlsxException(LXW_ERROR_MEMORY_MALLOC_FAILED);
}

const char* ExcelSheetWriter::adaptSheetTile(const std::string& title) const {
    if (workbook_validate_sheet_name(workbook, title.c_str()) == LXW_NO_ERROR)
        return title.c_str();
    wxLogWarning("WARN: ExcelSheetWriter: Invalid sheet title ('%s'). Falling back to default "
                 "name.",
                 wxString::FromUTF8(title));
    return nullptr;
}

lxw_format* ExcelSheetWriter::getCodeFormat(const Code& code) const {
    return CellFormatBuilder()
        .bottomBorder(EXCEL_SHEET_WRITER_CODE_BORDER, EXCEL_SHEET_WRITER_THIN)
        .bgColor(EXCEL_SHEET_WRITER_CODE_BACKGROUND)
        .indent(code.getDepth())
        .fontColor(EXCEL_SHEET_WRITER_WHITE)
        .alignVertical(LXW_ALIGN_VERTICAL_CENTER)
        .build(workbook);
}

lxw_format* ExcelSheetWriter::getCodeColorFormat(const Code& code) const {
    // Black, and a code without colour, are the library's black rather than no fill.
    return CellFormatBuilder()
        .bottomBorder(EXCEL_SHEET_WRITER_CODE_BORDER, EXCEL_SHEET_WRITER_THIN)
        .bgColor(code.getColour().toInt())
        .build(workbook);
}

// Both formats are requested again for each row because they depend on the code's colour and
// depth. The empty text still matters: with a format it becomes a blank cell that shows the fill.
void ExcelSheetWriter::writeCodeColumn(int row, int rowOffset, const Code& code) const {
    const auto r = static_cast<lxw_row_t>(row + rowOffset);
    LibXlsxFacade::writeString(worksheet, r, 0, "", getCodeColorFormat(code));
    LibXlsxFacade::writeString(worksheet, r, 1, ExportUtils::toUtf8(code.getName()),
                               getCodeFormat(code));
}

void ExcelSheetWriter::adjustCodeColumnDimensions(const Code* longestCode, int minimumWidth) const {
    LibXlsxFacade::setColumn(worksheet, 0, 0, 0.5, nullptr);
    // A name of 12 units at depth 2 needs 15; with a minimum of 20 the larger value wins and 24 is
    // set.
    int width = minimumWidth;
    if (longestCode)
        width = std::max(width, static_cast<int>(longestCode->getName().size()) +
                                    longestCode->getDepth() + 1);
    LibXlsxFacade::setColumn(worksheet, 1, 1, width + 4, nullptr);
}

// Only the share of a is capped: a = 80, b = 30 gives min(444, 270) = 270, a = 10 gives 166.5 from
// b, and b = 60 gives 333.
double ExcelSheetWriter::headerRowHeight(int a, int b) {
    return std::max(b * 5.55, std::min(a * 5.55, 270.0));
}

void ExcelSheetWriter::adjustHeaderRowDimensions(int a, int b) const {
    LibXlsxFacade::setRow(worksheet, 0, headerRowHeight(a, b), nullptr);
}
