/*
 * Reads spreadsheets back for tests through two outside programs. readXlsx runs a Python script
 * that dumps the workbook as JSON and copies that tree into plain structs, which the lookups of
 * XlsxSheet then serve. calcCsv lets LibreOffice write one CSV file per sheet and collects them
 * from the output folder. Neither reports failure by an exception of its own: the first leaves
 * loaded false and keeps the program's output, the second returns nothing.
 */
#include "xlsx_test_tools.h"

#include "common/test_paths.h"

#include <jansson.h>

#include <cstdio>

namespace katest {

namespace {

// A missing member (null pointer) and a value of another type both give "", so callers need not
// check what json_object_get found.
std::string str(json_t* value) {
    return json_is_string(value) ? json_string_value(value) : std::string();
}

// Fifteen significant digits hide binary rounding: 0.1 + 0.2 gives "0.3", and 42.0 gives "42"
// without a decimal point.
std::string shortNumber(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.15g", value);
    return buffer;
}

} // namespace

XlsxCell XlsxSheet::cell(const std::string& coordinate) const {
    const auto it = cells.find(coordinate);
    return it == cells.end() ? XlsxCell() : it->second;
}

std::string XlsxSheet::value(const std::string& coordinate) const {
    const XlsxCell c = cell(coordinate);
    // Tests whether a number is present, not its value, so a cell holding 0 gives "0" and not "".
    if (c.number)
        return shortNumber(*c.number);
    return c.text;
}

XlsxBook readXlsx(const std::filesystem::path& file) {
    XlsxBook book;
    // Standard error is merged into the output, so a Python traceback ends up in book.output. On
    // success the script must print the JSON and nothing else, or the parse below fails.
    const CommandResult result = runCommand("/usr/bin/python3 " + shellQuote(KA_XLSX_CHECK) +
                                            " dump " + shellQuote(file.string()) + " 2>&1");
    book.output = result.output;
    if (result.status != 0)
        return book;
    json_error_t error;
    json_t* root = json_loads(result.output.c_str(), 0, &error);
    if (!root)
        return book;
    // json_object_get lends its reference, so only root is released at the end. A missing member
    // is a null pointer, over which the loops run zero times.
    json_t* sheets = json_object_get(root, "sheets");
    std::size_t index;
    json_t* sheetJson;
    json_array_foreach(sheets, index, sheetJson) {
        XlsxSheet sheet;
        sheet.name = str(json_object_get(sheetJson, "name"));
        sheet.freeze = str(json_object_get(sheetJson, "freeze"));
        std::size_t i;
        json_t* item;
        json_array_foreach(json_object_get(sheetJson, "merged"), i, item) {
            sheet.merged.push_back(str(item));
        }
        const char* key;
        json_object_foreach(json_object_get(sheetJson, "rows"), key, item) {
            sheet.rowHeights[key] = json_number_value(item);
        }
        json_object_foreach(json_object_get(sheetJson, "cols"), key, item) {
            sheet.columnWidths[key] = json_number_value(item);
        }
        json_object_foreach(json_object_get(sheetJson, "comments"), key, item) {
            sheet.comments[key] = str(item);
        }
        json_object_foreach(json_object_get(sheetJson, "cells"), key, item) {
            XlsxCell cell;
            json_t* v = json_object_get(item, "v");
            // Null covers both a missing "v" and a JSON null; an empty string counts as a value.
            cell.isNull = !v || json_is_null(v);
            if (json_is_number(v))
                cell.number = json_number_value(v);
            else
                cell.text = str(v);
            cell.type = str(json_object_get(item, "t"));
            cell.numberFormat = str(json_object_get(item, "fmt"));
            cell.indent = static_cast<int>(json_integer_value(json_object_get(item, "indent")));
            cell.font = str(json_object_get(item, "font"));
            cell.fill = str(json_object_get(item, "fill"));
            cell.rotation = static_cast<int>(json_integer_value(json_object_get(item, "rot")));
            cell.horizontal = str(json_object_get(item, "h"));
            cell.vertical = str(json_object_get(item, "v_al"));
            cell.bold = json_is_true(json_object_get(item, "bold"));
            cell.size = json_number_value(json_object_get(item, "size"));
            cell.fontName = str(json_object_get(item, "fontname"));
            sheet.cells[key] = cell;
        }
        book.sheets.push_back(sheet);
    }
    json_array_foreach(json_object_get(root, "comment_fills"), index, sheetJson) {
        book.commentFills.push_back(str(sheetJson));
    }
    json_decref(root);
    // Set last, so that every early return above leaves it false.
    book.loaded = true;
    return book;
}

std::optional<std::map<std::string, std::string>> calcCsv(const std::filesystem::path& file,
                                                          const std::filesystem::path& outDir) {
    // Filter options: comma, double quote, UTF-8 (76), from line 1, ..., sheet -1 (all
    // sheets, each to "<name>-<sheet>.csv").
    const std::string filter = "csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,"
                               "false,false,-1";
    // The profile folder inside outDir keeps this run apart from the user's own LibreOffice
    // profile.
    const CommandResult result = runCommand(
        "soffice --headless --norestore -env:UserInstallation=file://" +
        (outDir / "profile").string() + " --convert-to " + shellQuote(filter) + " --outdir " +
        shellQuote(outDir.string()) + " " + shellQuote(file.string()) + " 2>&1");
    if (result.status != 0)
        return std::nullopt;
    // For "book.xlsx" the prefix is "book-", so "book-Data.csv" is stored under "Data". Matching
    // files already in outDir would be picked up as well.
    const std::string prefix = file.stem().string() + "-";
    std::map<std::string, std::string> texts;
    for (const auto& entry : std::filesystem::directory_iterator(outDir)) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".csv" && name.rfind(prefix, 0) == 0)
            texts[entry.path().stem().string().substr(prefix.size())] = readFile(entry.path());
    }
    // An exit status of 0 alone does not prove that a file was written.
    if (texts.empty())
        return std::nullopt;
    return texts;
}

} // namespace katest
