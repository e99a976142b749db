/*
 * Writes a code table to a worksheet with the axes swapped: the table's columns, which are codes,
 * become sheet rows, and its row items become sheet columns. TableDataSheetWriter::write() sets
 * the frame and the order and leaves the contents to writeCellData and writeAggregationCell of the
 * two subclasses: one writes values and totals, the other passages and memos. The subclass
 * constructors set labels that write() reads, so it needs a finished object. Cell positions are
 * table positions shifted by headerRows and by two columns. Texts that had to be cut leave an
 * entry in the warnings set.
 */
#include "export/xlsx/TableDataSheetWriter.h"

#include "analysis/TableData.h"
#include "data/Code.h"
#include "data/DataItem.h"
#include "data/DataItemType.h"
#include "data/Memo.h"
#include "data/Memoable.h"
#include "data/Project.h"
#include "export/xlsx/CellFormatBuilder.h"
#include "export/xlsx/ExportUtils.h"
#include "export/xlsx/LibXlsxFacade.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/Range.h"

#include <algorithm>
#include <array>
#include <utility>

namespace {

constexpr std::uint32_t WHITE = 0xFFFFFF;
constexpr std::uint32_t CODE_BACKGROUND = 0x5F5E5F;
constexpr std::uint32_t CODE_BORDER = 0x474747;
constexpr std::uint32_t GRID = 0xC0C0C0;
constexpr std::uint32_t TOTAL_BACKGROUND = 0xEEEEEE;
constexpr std::uint32_t TOTAL_FONT = 0x8C8C8C;
constexpr std::uint32_t PLACEHOLDER_BACKGROUND = 0xDDDDDD;
constexpr std::uint32_t OVERLENGTH_COMMENT = 0xFF6600;
/// The shared comment colour (red 255, green 255, blue 206).
constexpr std::uint32_t COMMENT_CLR = 0xFFFFCE;
constexpr int THIN = LXW_BORDER_THIN;
constexpr int CENTER = LXW_ALIGN_CENTER;
constexpr int VCENTER = LXW_ALIGN_VERTICAL_CENTER;
constexpr int TOP = LXW_ALIGN_VERTICAL_TOP;
constexpr int LEFT = LXW_ALIGN_LEFT;

/// UI text keys by calculation (index 1 to 5; 0 has none).
constexpr std::array<const char*, 6> CALC_PARAMETER_LABELS = {
    "",
    "CALCULATION_FREQUENCY_ABSOLUTE",
    "CALCULATION_PERCENTAGES_PER_TEXT",
    "CALCULATION_PERCENTAGES_PER_CODE",
    "CALCULATION_OCCURENCE_PER_TEXT",
    "CALCULATION_INTERSECTION",
};

/// The totals-column header key and the totals-row label key by calculation.
constexpr std::array<std::pair<const char*, const char*>, 6> CALC_AGGREGATION_LABELS = {{
    {"", ""},
    {"CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_ROW",
     "CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_COL"},
    {"CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_ROW",
     "CALCULATION_PERCENTAGES_PER_TEXT_AGGREGATION_COL"},
    {"CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_ROW",
     "CALCULATION_PERCENTAGES_PER_CODE_AGGREGATION_COL"},
    {"CALCULATION_OCCURENCE_AGG_ROW", "CALCULATION_OCCURENCE_AGG_COL"},
    {"CALCULATION_INTERSECTION_AGG", "CALCULATION_INTERSECTION_AGG"},
}};

// An empty key gives an empty text without a lookup, which index 0 of the label arrays relies on.
wxString textOfKey(const char* key) {
    return *key ? uiText(wxString::FromUTF8(key)) : wxString();
}

// Values beyond 5, and negative ones, which become huge in the unsigned cast, fall back to index 0
// with its empty keys. Both label arrays have six entries, so the result fits either.
std::size_t calcIndex(Calculation calculation) {
    const auto index = static_cast<std::size_t>(calculation);
    return index < CALC_PARAMETER_LABELS.size() ? index : 0;
}

bool isPercentage(Calculation calculation) {
    return calculation == Calculation::PERCENTAGES_PER_TEXT ||
           calculation == Calculation::PERCENTAGES_PER_CODE;
}

/// Whether XML 1.0 allows the character (bytes of UTF-8 text, one code point at a time).
std::string withoutXmlForbidden(const std::string& text) {
    // Copies the text without control bytes below 0x20, except tab, line feed and carriage return,
    // and without U+FFFE and U+FFFF: 'a', 0x01, 'b' gives "ab". Other bytes pass unchanged, so the
    // remaining multi-byte characters stay whole.
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte < 0x20 && byte != '\t' && byte != '\n' && byte != '\r')
            continue;
        // U+FFFE and U+FFFF: EF BF BE / EF BF BF.
        if (byte == 0xEF && i + 2 < text.size() &&
            static_cast<unsigned char>(text[i + 1]) == 0xBF &&
            (static_cast<unsigned char>(text[i + 2]) & 0xFE) == 0xBE) {
            // The mask above ignores the lowest bit, so BE and BF both match. Two bytes are
            // skipped here and the third by the loop's own step.
            i += 2;
            continue;
        }
        out += text[i];
    }
    return out;
}

} // namespace

bool TableDataSheetWriter::cutUtf8(std::string& text, std::size_t maxBytes) {
    if (text.size() <= maxBytes)
        return false;
    // The text is longer than maxBytes here, so text[end] exists. For 61 C3 A9 ("a" and a two-byte
    // character) and a limit of 2, byte 2 is a continuation byte, end moves back to 1 and "a"
    // remains.
    std::size_t end = maxBytes;
    // Back off continuation bytes so that the cut falls before a character's first byte.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    text.resize(end);
    return true;
}

// The table data is dereferenced in the initialiser list and must not be null; a null project is
// accepted and gives a sheet without code rows. The formats made here are shared by many cells,
// while those that depend on a code are requested per code.
TableDataSheetWriter::TableDataSheetWriter(const wxString& title, lxw_workbook* workbook_,
                                           TableData* tableData_, std::shared_ptr<Project> project_)
    : ExcelSheetWriter(workbook_, title), tableData(tableData_),
      calculation(tableData_->getCalculation()), project(std::move(project_)) {
    // An intersection sheet has a second header row for the colours of the codes above its
    // columns. The position of each row below the header is derived from this number.
    headerRows = isIntersection() ? 2 : 1;

    valueFormat =
        CellFormatBuilder().alignHorizontal(CENTER).alignVertical(VCENTER).wrapText().build(
            workbook);
    headerFormat = CellFormatBuilder().alignHorizontal(CENTER).rotation(90).bold().build(workbook);
    codeHeaderFormat = CellFormatBuilder()
                           .alignHorizontal(CENTER)
                           .rotation(90)
                           .fontColor(WHITE)
                           .bgColor(CODE_BACKGROUND)
                           .rightBorder(CODE_BORDER, THIN)
                           .build(workbook);
    passageFormat = CellFormatBuilder().fontSize(8).wrapText().alignVertical(TOP).build(workbook);
    commentLabelFormat = CellFormatBuilder()
                             .alignHorizontal(CENTER)
                             .alignVertical(VCENTER)
                             .wrapText()
                             .border(GRID, THIN)
                             .bgColor(COMMENT_CLR)
                             .build(workbook);
    commentFormat = CellFormatBuilder()
                        .fontSize(8)
                        .wrapText()
                        .alignVertical(TOP)
                        .border(GRID, THIN)
                        .bgColor(COMMENT_CLR)
                        .build(workbook);
    commentHeaderFormat = CellFormatBuilder()
                              .bgColor(COMMENT_CLR)
                              .alignHorizontal(CENTER)
                              .rotation(90)
                              .border(GRID, THIN)
                              .build(workbook);
    totalFormat = CellFormatBuilder()
                      .bgColor(TOTAL_BACKGROUND)
                      .border(GRID, THIN)
                      .alignHorizontal(CENTER)
                      .alignVertical(VCENTER)
                      .fontColor(TOTAL_FONT)
                      .build(workbook);
    totalLabelFormat = CellFormatBuilder()
                           .bgColor(TOTAL_BACKGROUND)
                           .border(GRID, THIN)
                           .alignVertical(VCENTER)
                           .build(workbook);
    totalHeaderFormat = CellFormatBuilder()
                            .alignHorizontal(CENTER)
                            .rotation(90)
                            .bgColor(TOTAL_BACKGROUND)
                            .border(GRID, THIN)
                            .build(workbook);
    percentFormat = CellFormatBuilder()
                        .fontSize(10)
                        .alignHorizontal(CENTER)
                        .alignVertical(VCENTER)
                        .numFormat("0.00%")
                        .build(workbook);
    percentTotalFormat = CellFormatBuilder()
                             .fontSize(10)
                             .fontColor(TOTAL_FONT)
                             .bgColor(TOTAL_BACKGROUND)
                             .border(GRID, THIN)
                             .alignHorizontal(CENTER)
                             .alignVertical(VCENTER)
                             .numFormat("0.00%")
                             .build(workbook);
    placeholderFormat = CellFormatBuilder()
                            .bgColor(PLACEHOLDER_BACKGROUND)
                            .alignHorizontal(LEFT)
                            .alignVertical(VCENTER)
                            .rotation(90)
                            .build(workbook);

    calculationLabel = textOfKey(CALC_PARAMETER_LABELS[calcIndex(calculation)]);
    const bool aggregation = tableData->isAggregationByCodes();
    aggregationLabel =
        uiText(aggregation ? "CALCULATION_AGGREGATION_ON" : "CALCULATION_AGGREGATION_OFF");
    aggregationDetails = uiText(aggregation ? "CALCULATION_AGGREGATION_ON_DETAILS"
                                            : "CALCULATION_AGGREGATION_OFF_DETAILS");
}

// Percentage cells hold fractions and need a number format that shows them as percentages. The
// choice follows the calculation, not the kind of the single entry.
lxw_format* TableDataSheetWriter::getCellFormat(bool aggregation) const {
    if (isPercentage(calculation))
        return aggregation ? percentTotalFormat : percentFormat;
    return aggregation ? totalFormat : valueFormat;
}

// The project may hold codes that have no column in this table; considerPlaceholderRow uses this
// to detect a missing parent.
bool TableDataSheetWriter::isColumn(const Code& code) const {
    return tableData->getItemsToCol().count(code.getId()) > 0;
}

// A null pointer stays null through the cast, and an item that is not a Memoable becomes null too,
// so callers have to test the result.
Memoable* TableDataSheetWriter::findMemoable(int itemId) {
    return dynamic_cast<Memoable*>(DataItem::findById(itemId));
}

// With n row items, sheet columns 0 and 1 hold the code, 2 to n + 1 the items, n + 2 is a gap and
// n + 3 takes the totals; for n = 3 these are columns 2 to 4, 5 and 6. A gap row likewise
// separates the last code row from the totals row. The counter i is the next free row below the
// header, placeholder rows included.
void TableDataSheetWriter::write() {
    const int n = tableData->getRowCount();
    const int H = headerRows;
    worksheet_freeze_panes(worksheet, static_cast<lxw_row_t>(H), 2);
    writeViewParamCell();

    // Lengths are counted in UTF-8 bytes. A row item that is not found still gets its column, with
    // an empty title, so the columns after it do not shift against the data.
    int longestTitle = 0;
    for (int k = 0; k < n; ++k) {
        Memoable* item = findMemoable(tableData->getRowItem(k));
        const std::string title = item ? ExportUtils::toUtf8(item->getTitle()) : std::string();
        longestTitle = std::max(longestTitle, static_cast<int>(title.size()));
        writeHeaderRow(title, k, dynamic_cast<const Code*>(item));
    }
    // The floor of 30 keeps the header at 30 × 5.55 = 166.5 points or more, even when there are no
    // titles.
    adjustHeaderRowDimensions(longestTitle,
                              std::max(30, static_cast<int>(totalColumnHeader.length())));

    const std::map<int, int>& itemsToCol = tableData->getItemsToCol();
    int i = 0;
    std::set<int> placeholderIds;
    const Code* longestCode = nullptr;
    // i is captured by reference and read at the call, so it must already be past a placeholder
    // row. In the column total, n + 1 only sets the sheet position; the value is found through the
    // table column.
    const auto writeCodeRow = [&](const Code& code, int column) {
        writeCodeColumn(i, H, code);
        LibXlsxFacade::setRowPxl(worksheet, static_cast<lxw_row_t>(i + H), getCellRowHeightPixels(),
                                 nullptr);
        writeCellData(column, i, n + 1, AggregationType::COL_AGGREGATION);
        for (int k = 0; k < n; ++k)
            writeCellData(column, i, k, AggregationType::NO_AGGREGATION);
    };
    // This local list keeps the codes alive for longestCode, a raw pointer that is still read
    // after the loop.
    const std::vector<std::shared_ptr<Code>> codes =
        project ? project->getCodes() : std::vector<std::shared_ptr<Code>>();
    // The project's order decides the order of the rows. The map only tells which table column
    // holds a code's data, and codes missing from it are skipped.
    for (const std::shared_ptr<Code>& code : codes) {
        const auto it = itemsToCol.find(code->getId());
        if (it == itemsToCol.end())
            continue;
        // This has to run before the code's own row is written: a placeholder takes row i and
        // moves the code to the next one.
        if (considerPlaceholderRow(placeholderIds, n, i, *code))
            ++i;
        if (!longestCode || code->getName().size() > longestCode->getName().size())
            longestCode = code.get();
        writeCodeRow(*code, it->second);
        ++i;
    }
    if (project) {
        // The two memo codes come after the project's codes, and only if the table has a column
        // for them. They get no placeholder row and do not take part in the search for the longest
        // name.
        for (const std::shared_ptr<Code>& special :
             {project->getMemoCode(), project->getAIMemoCode()}) {
            if (!special)
                continue;
            const auto it = itemsToCol.find(special->getId());
            if (it == itemsToCol.end())
                continue;
            writeCodeRow(*special, it->second);
            ++i;
        }
    }
    // i + 1 leaves the gap row. With n = 3, five rows used and one header row, the totals go to
    // sheet column 6 and sheet row 7.
    writeAggregationCell(n + 1, i + 1);

    // The first two labels stand in the merged cell over columns 0 and 1 and the third in column
    // 1, so the code column is sized for the longest of them even if all code names are short.
    const int minimumWidth = static_cast<int>(
        std::max({calculationLabel.length(), aggregationLabel.length(), totalRowLabel.length()}));
    adjustCodeColumnDimensions(longestCode, minimumWidth);
    // With n = 0 the range would run from column 2 back to column 1, which is the code column
    // sized just before.
    if (n > 0)
        LibXlsxFacade::setColumn(worksheet, 2, static_cast<lxw_col_t>(n + 1), getCellColumnWidth(),
                                 nullptr);
}

// The merged cell covers columns 0 and 1 of all header rows, which is two cells, or four for an
// intersection, so the range is never a single cell. The line feeds in the text need the wrapping
// that valueFormat switches on.
void TableDataSheetWriter::writeViewParamCell() {
    const wxString text = viewParamPrefix + calculationLabel + "\n\n" + aggregationLabel + "\n(" +
                          aggregationDetails + ")";
    LibXlsxFacade::mergeCells(worksheet, 0, 0, static_cast<lxw_row_t>(headerRows - 1), 1,
                              Converter::wxstr2str(text), valueFormat);
}

void TableDataSheetWriter::writeHeaderRow(const std::string& title, int rowItem, const Code* code) {
    const auto column = static_cast<lxw_col_t>(rowItem + 2);
    // Only this layout has row 1 as a header row; in the other one row 1 is already the first code
    // row and must not be touched. A null code, for an item that is not a code, leaves the colour
    // cell unwritten.
    if (isIntersection()) {
        LibXlsxFacade::writeString(worksheet, 0, column, " " + title, codeHeaderFormat);
        if (code)
            LibXlsxFacade::writeString(worksheet, 1, column, "", getCodeColorFormat(*code));
        // Each call sets the same height again; 5 points make the row a thin colour strip.
        LibXlsxFacade::setRow(worksheet, 1, 5, nullptr);
    } else {
        LibXlsxFacade::writeString(worksheet, 0, column, " " + title, headerFormat);
    }
}

// Marks a gap in the code tree: if a code's parent has no column in the table, a "..." row is
// written once for that parent, and the code's name cell gets the code's path as a comment. The
// result tells whether a row was used up, and the caller must then advance its row counter by one.
bool TableDataSheetWriter::considerPlaceholderRow(std::set<int>& placeholderIds, int rowItemCount,
                                                  int codeRow, const Code& code) {
    if (code.getDepth() <= 1)
        return false;
    const std::shared_ptr<Code> parent = code.getParent(0);
    if (!parent || isColumn(*parent))
        return false;
    // The insertion succeeds only for the first child of a missing parent, so later siblings get
    // the comment but no further "..." row.
    const bool written = placeholderIds.insert(parent->getId()).second;
    const auto row = static_cast<lxw_row_t>(codeRow + headerRows);
    if (written)
        LibXlsxFacade::mergeCells(worksheet, row, 0, row, static_cast<lxw_col_t>(rowItemCount + 3),
                                  "...", placeholderFormat);
    // The comment belongs to the code's own row. With codeRow 4 and one header row, the
    // placeholder is in sheet row 5 and the comment in row 6; a sibling at codeRow 6 gets its
    // comment directly in row 7.
    writeCellComment(row + (written ? 1 : 0), 1, ExportUtils::toUtf8(code.getPath()), WHITE);
    return written;
}

void TableDataSheetWriter::writeCellComment(lxw_row_t row, lxw_col_t column,
                                            const std::string& text, std::uint32_t colour) {
    lxw_comment_options options{};
    options.color = colour;
    // Forbidden characters go first and the cut comes second, so the limit applies to the bytes
    // that are really written.
    std::string clean = withoutXmlForbidden(text);
    cutUtf8(clean, MAX_CELL_BYTES);
    LibXlsxFacade::writeComment(worksheet, row, column, clean, options);
}

void TableDataSheetWriter::writeLimitedText(lxw_row_t row, lxw_col_t column, std::string text,
                                            lxw_format* format) {
    // The text is a copy, so it can be cut in place. The cut has to come before the write, because
    // a string the library refuses as too long would throw and end the sheet at this cell.
    const bool cut = cutUtf8(text, MAX_CELL_BYTES);
    LibXlsxFacade::writeString(worksheet, row, column, text, format);
    if (cut) {
        writeCellComment(row, column, Converter::wxstr2str(uiText("EXCEL_OVERLENGTH_COMMENT")),
                         OVERLENGTH_COMMENT);
        // The set keeps one copy of the message however many cells were cut; the cell comment
        // above marks each place.
        warnings.insert(Converter::wxstr2str(uiText("EXCEL_OVERLENGTH_WARN")));
    }
}

// --- number sheet --------------------------------------------------------------------------------

TableDataBasicSheetWriter::TableDataBasicSheetWriter(lxw_workbook* workbook, const wxString& title,
                                                     TableData* tableData,
                                                     std::shared_ptr<Project> project)
    : TableDataSheetWriter(title, workbook, tableData, std::move(project)) {
    // The base constructor has already set the calculation. A calculation that falls back to index
    // 0 gets a header of one blank and an empty row label.
    const auto& keys = CALC_AGGREGATION_LABELS[calcIndex(calculation)];
    totalColumnHeader = " " + textOfKey(keys.first);
    totalRowLabel = textOfKey(keys.second);
    viewParamPrefix = wxString();
}

namespace {

// Index -1 stands for the axis that is summed up: (4, -1) is the total of table column 4, (-1, 2)
// that of row item 2, and (-1, -1) the total over both.
std::pair<int, int> tableKey(int column, int rowItem, AggregationType type) {
    switch (type) {
    case AggregationType::NO_AGGREGATION:
        return {column, rowItem};
    case AggregationType::COL_AGGREGATION:
        return {column, -1};
    case AggregationType::ROW_AGGREGATION:
        return {-1, rowItem};
    case AggregationType::GLOBAL_AGGREGATION:
        break;
    }
    return {-1, -1};
}

} // namespace

// Table column 4 with codeRow 2, rowItem 3 and one header row reads key (4, 3) and writes sheet
// row 3, column 5. For totals, the index that tableKey replaces by -1 serves only to place the
// cell.
void TableDataBasicSheetWriter::writeCellData(int column, int codeRow, int rowItem,
                                              AggregationType type) {
    const auto row = static_cast<lxw_row_t>(codeRow + headerRows);
    const auto col = static_cast<lxw_col_t>(rowItem + 2);
    const bool aggregation = type != AggregationType::NO_AGGREGATION;
    const auto [c, r] = tableKey(column, rowItem, type);
    const BaseTypeDataEntry* entry = tableData->find(c, r);
    // A combination without an entry is shown as a dash, which keeps it distinct from a stored 0.
    if (!entry) {
        LibXlsxFacade::writeString(worksheet, row, col, "-",
                                   aggregation ? totalFormat : valueFormat);
        return;
    }
    lxw_format* format = getCellFormat(aggregation);
    switch (entry->kind) {
    // Percentages are stored on a scale of 0 to 100, while the "0.00%" format multiplies by 100
    // for display: 37.5 is written as 0.375 and appears as 37.50%.
    case BaseTypeDataEntry::FLOATING:
        LibXlsxFacade::writeNumber(
            worksheet, row, col,
            isPercentage(calculation) ? entry->doubleValue / 100.0 : entry->doubleValue, format);
        break;
    case BaseTypeDataEntry::INTEGER:
        LibXlsxFacade::writeNumber(worksheet, row, col, entry->intValue, format);
        break;
    case BaseTypeDataEntry::BOOLEAN:
        LibXlsxFacade::writeWxString(worksheet, row, col, uiText(entry->boolValue ? "YES" : "NO"),
                                     format);
        break;
    default:
        break;
    }
}

// count is the number of row items plus one, so count + 2 is the totals column behind the gap. The
// grand total uses the same column and lands in the corner where the totals row and column meet.
void TableDataBasicSheetWriter::writeAggregationCell(int count, int aggregationRow) {
    LibXlsxFacade::writeWxString(worksheet, 0, static_cast<lxw_col_t>(count + 2), totalColumnHeader,
                                 totalHeaderFormat);
    LibXlsxFacade::writeWxString(worksheet, static_cast<lxw_row_t>(aggregationRow + headerRows), 1,
                                 totalRowLabel, totalLabelFormat);
    writeCellData(-1, aggregationRow, count, AggregationType::GLOBAL_AGGREGATION);
    // count - 2 is the index of the last row item: three items give count 4 and k runs from 0 to
    // 2. Without items the loop does not run.
    for (int k = 0; k <= count - 2; ++k)
        writeCellData(-1, aggregationRow, k, AggregationType::ROW_AGGREGATION);
}

// --- text sheet ----------------------------------------------------------------------------------

TableDataPassageSheetWriter::TableDataPassageSheetWriter(lxw_workbook* workbook,
                                                         const wxString& title,
                                                         TableData* tableData,
                                                         std::shared_ptr<Project> project)
    : TableDataSheetWriter(title, workbook, tableData, std::move(project)) {
    // These labels do not depend on the calculation, because the last column and row of this sheet
    // hold memo texts instead of totals.
    totalColumnHeader = " " + uiText("CODE_COMMENT");
    totalRowLabel = uiText("TEXTCOMMENT_LABEL");
    viewParamPrefix = uiText("CALCULATION_FREQUENCY_ABSOLUTE_AGGREGATION_COL_SHORT") + ":\n";
}

// Joins the memos of a code or text with an empty line between them. Paragraphs inside a memo are
// separated by a single line feed, which keeps them apart from the border between two memos.
std::string TableDataPassageSheetWriter::buildEntityCommentText(const Memoable& entity) {
    std::string text;
    for (const std::shared_ptr<Memo>& memo :
         entity.getMemos(TypeFilter<DataItemType>::exact(DataItemType::Memo))) {
        if (!memo)
            continue;
        // Testing the collected text rather than the position avoids a leading separator: an empty
        // first memo followed by "A" and "B" gives "A", an empty line and "B".
        if (!text.empty())
            text += "\n\n";
        text +=
            ExportUtils::writtenOutContent(*memo, Range(0, memo->getContentLength()), "\n", false);
    }
    return text;
}

void TableDataPassageSheetWriter::writeCellData(int column, int codeRow, int rowItem,
                                                AggregationType type) {
    const auto row = static_cast<lxw_row_t>(codeRow + headerRows);
    const auto col = static_cast<lxw_col_t>(rowItem + 2);
    switch (type) {
    case AggregationType::NO_AGGREGATION:
        // The passages of one cell can add up to more than a cell may hold, so they go through
        // writeLimitedText, as the memos below do.
        writeLimitedText(row, col,
                         ExportUtils::combinePassages(tableData->getPassages(column, rowItem)),
                         passageFormat);
        break;
    // Here the item is the code of the table column, and its memos end its row. An item that is
    // not found gives an empty cell that still has the comment format.
    case AggregationType::COL_AGGREGATION: {
        const Memoable* item = findMemoable(tableData->getColItem(column));
        writeLimitedText(row, col, item ? buildEntityCommentText(*item) : std::string(),
                         commentFormat);
        break;
    }
    // The counterpart for the bottom row: the memos belong to the row item, and column is not
    // used, which is why callers may pass -1.
    case AggregationType::ROW_AGGREGATION: {
        const Memoable* item = findMemoable(tableData->getRowItem(rowItem));
        writeLimitedText(row, col, item ? buildEntityCommentText(*item) : std::string(),
                         commentFormat);
        break;
    }
    case AggregationType::GLOBAL_AGGREGATION:
        break;
    }
}

void TableDataPassageSheetWriter::writeAggregationCell(int count, int aggregationRow) {
    const auto column = static_cast<lxw_col_t>(count + 2);
    LibXlsxFacade::writeWxString(worksheet, 0, column, totalColumnHeader, commentHeaderFormat);
    // This column is n + 3, beyond the range 2 to n + 1 that write() sizes at the end, so the
    // width set here is not overwritten.
    LibXlsxFacade::setColumn(worksheet, column, column, 18, nullptr);
    // An intersection sheet gets the second header cell for this column but no comment row at the
    // bottom.
    if (isIntersection()) {
        LibXlsxFacade::writeString(worksheet, 1, column, "", commentHeaderFormat);
        return;
    }
    const auto row = static_cast<lxw_row_t>(aggregationRow + headerRows);
    LibXlsxFacade::writeWxString(worksheet, row, 1, totalRowLabel, commentLabelFormat);
    for (int k = 0; k <= count - 2; ++k)
        writeCellData(-1, aggregationRow, k, AggregationType::ROW_AGGREGATION);
    // This row is not one of the code rows that write() gives a height, so it gets its own fixed
    // height here.
    LibXlsxFacade::setRowPxl(worksheet, row, 50, nullptr);
}
