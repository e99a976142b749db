#pragma once

#include "utils/CoreColour.h"

#include <cstdint>
#include <string>

struct lxw_format;
struct lxw_workbook;

/// Collects the properties of one cell format; every setter returns the builder so calls chain.
/// Colours are 0xRRGGBB integers or core colours. Alignments and border styles are the
/// workbook library's values (1 left, 2 centre, 8 top, 10 vertical centre; border style 1 thin).
class CellFormatBuilder {
public:
    CellFormatBuilder& font(const std::string& name);
    CellFormatBuilder& fontSize(int size);
    CellFormatBuilder& fontColor(std::uint32_t colour);
    CellFormatBuilder& fontColor(const CoreColour& colour) { return fontColor(colour.toInt()); }
    CellFormatBuilder& bold(bool on = true);
    CellFormatBuilder& italic(bool on = true);
    CellFormatBuilder& wrapText(bool on = true);
    CellFormatBuilder& rotation(int degrees);
    CellFormatBuilder& bgColor(std::uint32_t colour);
    CellFormatBuilder& bgColor(const CoreColour& colour) { return bgColor(colour.toInt()); }
    CellFormatBuilder& alignVertical(int alignment);
    CellFormatBuilder& alignHorizontal(int alignment);
    CellFormatBuilder& bottomBorder(std::uint32_t colour, int style);
    CellFormatBuilder& rightBorder(std::uint32_t colour, int style);
    CellFormatBuilder& leftBorder(std::uint32_t colour, int style);
    CellFormatBuilder& topBorder(std::uint32_t colour, int style);
    CellFormatBuilder& border(std::uint32_t colour, int style);
    CellFormatBuilder& indent(int level);
    CellFormatBuilder& numFormat(const std::string& format);

    /// Adds a new format with the collected properties to the workbook, which owns it until it
    /// is closed. Every call makes a new format. A colour of 0 (black) is handed to the library
    /// as its black, since the library takes 0 for "no colour".
    lxw_format* build(lxw_workbook* workbook) const;

private:
    struct Border {
        bool set = false;
        int style = 0;
        std::uint32_t colour = 0;
    };

    std::string fontName_ = "Liberation Sans";
    std::string numFormat_;
    int fontSize_ = -1;
    bool fontColorSet_ = false;
    std::uint32_t fontColor_ = 0;
    bool bold_ = false;
    bool italic_ = false;
    bool wrap_ = false;
    int rotation_ = 0;
    bool bgSet_ = false;
    std::uint32_t bgColor_ = 0;
    int alignVertical_ = -1;
    int alignHorizontal_ = -1;
    Border bottom_, right_, top_, left_, all_;
    int indent_ = 0;
};
