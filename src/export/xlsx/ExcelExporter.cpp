/*
 * Writes a workbook with two sheets, one from each sheet writer, either for the whole project or
 * for the table handed in. The workbook is built in a temporary file, which replaces the target
 * only after the sheets are written, the workbook is closed and no error has been collected.
 * Library failures end up as texts in the error set instead of leaving the export as exceptions.
 */
#include "export/xlsx/ExcelExporter.h"

#include "analysis/FilterData.h"
#include "analysis/FrequenceAbsoluteData.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "export/docx/ExportTempFile.h"
#include "export/xlsx/LibXlsxFacade.h"
#include "export/xlsx/TableDataSheetWriter.h"
#include "files/FileUtils.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/TempFolder.h"
#include "utils/WorkProgress.h"

#include <wx/log.h>

#include <optional>

ExcelExporter::ExcelExporter(std::shared_ptr<Project> project_, TableData* tableData_)
    : project(std::move(project_)), tableData(tableData_) {}

// The filter takes the project's codes and texts, and the table is calculated before it is
// returned, so the sheet writers get finished cells. Without a project the filter keeps its own
// defaults for both.
std::unique_ptr<TableData> ExcelExporter::createGlobalData() const {
    auto data = std::make_unique<FrequenceAbsoluteData>();
    data->setAggregationByCodes(false);
    TableFilterData filter;
    if (project) {
        filter.setCodes(project->getCodes());
        filter.setTexts(DocumentRegistry::getAllTexts(project));
    }
    filter.setConsiderMemosForComparison(false);
    filter.withSubcodes = true;
    data->calculateCells(filter);
    return data;
}

// Warnings are fetched after the sheet is written; if writing throws, the sheet adds its error
// text and no warnings.
void ExcelExporter::write(TableDataSheetWriter& writer) {
    try {
        writer.write();
        const std::set<std::string> sheetWarnings = writer.getWarnings();
        warnings.insert(sheetWarnings.begin(), sheetWarnings.end());
    } catch (const LibXlsxException& e) {
        errors.insert(lxw_strerror(e.getCode()));
    }
}

void ExcelExporter::doExport(const std::string& target, ExcelExportType type) {
    // Optional so that a failing construction can be caught below while the file object still
    // lives until the end of the export.
    std::optional<ExportTempFile> temp;
    std::string tempDir;
    try {
        temp.emplace(".xlsx");
        tempDir = TempFolder::get().string();
    } catch (const std::exception& e) {
        errors.insert(e.what());
        return;
    }
    lxw_workbook_options options{};
    // With constant memory off the library keeps the rows until the close, so cells may be written
    // in any order.
    options.constant_memory = LXW_FALSE;
    // The options hold a bare pointer, hence the directory is a named string outside the try
    // block.
    options.tmpdir = tempDir.data();
    options.use_zip64 = LXW_FALSE;
    lxw_workbook* workbook = workbook_new_opt(temp->path().c_str(), &options);
    if (!workbook) {
        errors.insert(lxw_strerror(LXW_ERROR_MEMORY_MALLOC_FAILED));
        return;
    }

    // Each sheet writer is made and run in its own step: a refused sheet leaves the others.
    const auto writeSheet = [&](auto makeWriter) {
        // Catches what making the writer throws; errors of the writing itself are already handled
        // in write().
        try {
            auto writer = makeWriter();
            write(*writer);
        } catch (const LibXlsxException& e) {
            errors.insert(lxw_strerror(e.getCode()));
        }
    };
    if (type == ExcelExportType::ALL_CODES_AND_TEXTS) {
        // Owned by this branch: the writers get a bare pointer and are both done before it goes.
        const std::unique_ptr<TableData> global = createGlobalData();
        writeSheet([&] {
            return std::make_unique<TableDataBasicSheetWriter>(workbook, uiText("EXCEL_DIST_SHEET"),
                                                               global.get(), project);
        });
        writeSheet([&] {
            return std::make_unique<TableDataPassageSheetWriter>(
                workbook, uiText("EXCEL_CODING_SHEET"), global.get(), project);
        });
    } else if (tableData && tableData->size() > 0 && tableData->getCalculationType() != 0) {
        writeSheet([&] {
            return std::make_unique<TableDataBasicSheetWriter>(
                workbook, uiText("EXCEL_CURRENT_VIEW_SHEET_NUMBER"), tableData, project);
        });
        writeSheet([&] {
            return std::make_unique<TableDataPassageSheetWriter>(
                workbook, uiText("EXCEL_CURRENT_VIEW_SHEET_TEXT"), tableData, project);
        });
    } else {
        // No return here, so the workbook is still closed below.
        errors.insert(Converter::wxstr2str(uiText("EXCEL_INVALID_TABLE")));
    }

    try {
        LibXlsxFacade::closeWorkbook(workbook);
    } catch (const LibXlsxException& e) {
        errors.insert(lxw_strerror(e.getCode()));
    }
    // One refused sheet is enough to keep the target as it was, even if the other sheet succeeded.
    if (!errors.empty())
        return;
    try {
        FileUtils::replaceFile(temp->path(), Converter::str2StdPath(target));
    } catch (const WorkProgress::Stopped&) {
        throw; // a stop is no error of the workbook: the caller tells it
    } catch (const std::exception& e) {
        errors.insert(e.what());
    }
}
