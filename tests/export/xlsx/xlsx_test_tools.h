#pragma once

#include "common/test_env.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace katest {

/// One cell as openpyxl reads it.
struct XlsxCell {
    bool isNull = true;
    std::optional<double> number;
    std::string text;
    /// openpyxl's data type: "s" string, "n" number, "f" formula, ...
    std::string type;
    std::string numberFormat;
    int indent = 0;
    std::string font;
    std::string fill;
    int rotation = 0;
    std::string horizontal;
    std::string vertical;
    bool bold = false;
    double size = 0;
    std::string fontName;
};

struct XlsxSheet {
    std::string name;
    std::string freeze;
    std::vector<std::string> merged;
    std::map<std::string, double> rowHeights;
    std::map<std::string, double> columnWidths;
    std::map<std::string, XlsxCell> cells;
    std::map<std::string, std::string> comments;

    /// The cell, or an empty one when openpyxl reported none.
    XlsxCell cell(const std::string& coordinate) const;
    /// The text of a string cell, the number of a number cell in the shortest form, "" for none.
    std::string value(const std::string& coordinate) const;
};

struct XlsxBook {
    bool loaded = false;
    std::string output;
    std::vector<XlsxSheet> sheets;
    /// The fill colours of the comment boxes (six upper-case hexadecimal digits).
    std::vector<std::string> commentFills;
};

/// Loads the workbook with openpyxl under Debian's own Python (xlsx_check.py).
XlsxBook readXlsx(const std::filesystem::path& file);

/// Converts every sheet with LibreOffice Calc to CSV (UTF-8, comma, double quotes); the CSV
/// text of each sheet by sheet name, or nothing when the conversion failed.
std::optional<std::map<std::string, std::string>> calcCsv(const std::filesystem::path& file,
                                                          const std::filesystem::path& outDir);

} // namespace katest
