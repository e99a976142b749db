#pragma once

#include <string>
#include <vector>

/// The names under which the XHTML export refers to one code: its anchor id, the style classes
/// of its colours (shared by the codes of one colour) and of its indentation level, and its
/// coordinate in the code tree ("1-4-2": one-based positions from the top level down).
class CodeStyle {
public:
    /// Coordinate "", "c_0", "bc0", "bgc0", "tc0", "indent-level0".
    CodeStyle();
    /// `colourNumber` counts the distinct colours from 1; `coordinate` must not be empty.
    CodeStyle(int colourNumber, const std::vector<int>& coordinate);

    std::string getCoordinate() const { return coordinate_; }
    std::string getCodeId() const { return codeId_; }
    std::string getBorderStyle() const { return borderStyle_; }
    std::string getBackgroundStyle() const { return backgroundStyle_; }
    std::string getTextStyle() const { return textStyle_; }
    std::string getIndentStyle() const { return indentStyle_; }

    /// By code id, as byte strings ("c_1_10" before "c_1_2").
    bool operator<(const CodeStyle& other) const { return codeId_ < other.codeId_; }

private:
    std::string coordinate_;
    std::string codeId_;
    std::string borderStyle_;
    std::string backgroundStyle_;
    std::string textStyle_;
    std::string indentStyle_;
};
