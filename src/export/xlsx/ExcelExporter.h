#pragma once

#include <memory>
#include <set>
#include <string>

class Project;
class TableData;
class TableDataSheetWriter;

/// What a workbook export writes.
enum class ExcelExportType {
    /// The absolute frequencies of all codes of the project in all its texts.
    ALL_CODES_AND_TEXTS = 0,
    /// The table of the current table view with its current calculation.
    CURRENT_VIEW = 1,
};

/// One workbook export run: a number sheet and a text sheet of a code table in an XLSX file.
/// The workbook is written to a unique file in the program's private temporary folder and
/// replaces the target only after a run without errors, so a failed run leaves an existing
/// target as it was. Errors and warnings are collected (each distinct text once) rather than
/// thrown; a copy of the exporter has its own sets.
///
/// Runs on the thread that owns the project data or on a worker that thread waits for; reads
/// the project and the table, which nothing changes meanwhile.
class ExcelExporter {
public:
    /// The table data is not owned and may be null (no table view).
    ExcelExporter(std::shared_ptr<Project> project, TableData* tableData);

    /// Writes the workbook to the target path (UTF-8). Never throws for a failure of the
    /// library or the file system; those end up in the errors.
    void doExport(const std::string& target, ExcelExportType type);

    std::set<std::string> getErrors() const { return errors; }
    std::set<std::string> getWarnings() const { return warnings; }

    /// Runs one sheet writer: its warnings are taken over after a complete sheet; a refusal of
    /// the library becomes an error and the sheet stays as far as it was written.
    void write(TableDataSheetWriter& writer);

    /// The absolute frequencies of all codes (depth first) in all texts of the project, each
    /// code counting only its own codings.
    std::unique_ptr<TableData> createGlobalData() const;

private:
    std::shared_ptr<Project> project;
    TableData* tableData;
    std::set<std::string> warnings;
    std::set<std::string> errors;
};
