/*
 * Gathers formatting choices in plain members and turns them into a workbook format only in
 * build(). The setters touch no library object, so they can be called in any order, and a repeated
 * call replaces the earlier value. build() passes on just the properties that were set, judged by
 * a flag or by a value above zero, and leaves the rest at the library's defaults. It is const, so
 * one builder can be changed a little and built again for a related format.
 */
#include "export/xlsx/CellFormatBuilder.h"

#include <xlsxwriter.h>

namespace {

// The mask comes before the test so that bits above the 24 colour bits cannot hide a black:
// 0xFF000000 becomes 0 and then the library's black, while 0xFF336699 becomes 0x336699.
lxw_color_t libraryColour(std::uint32_t colour) {
    colour &= 0xFFFFFF;
    return colour == 0 ? static_cast<lxw_color_t>(LXW_COLOR_BLACK) : colour;
}

} // namespace

CellFormatBuilder& CellFormatBuilder::font(const std::string& name) {
    fontName_ = name;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::fontSize(int size) {
    fontSize_ = size;
    return *this;
}
// The flag is needed because 0 is a valid colour here (black) and cannot also mean "not set".
CellFormatBuilder& CellFormatBuilder::fontColor(std::uint32_t colour) {
    fontColorSet_ = true;
    fontColor_ = colour;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::bold(bool on) {
    bold_ = on;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::italic(bool on) {
    italic_ = on;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::wrapText(bool on) {
    wrap_ = on;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::rotation(int degrees) {
    rotation_ = degrees;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::bgColor(std::uint32_t colour) {
    bgSet_ = true;
    bgColor_ = colour;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::alignVertical(int alignment) {
    alignVertical_ = alignment;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::alignHorizontal(int alignment) {
    alignHorizontal_ = alignment;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::bottomBorder(std::uint32_t colour, int style) {
    bottom_ = {true, style, colour};
    return *this;
}
CellFormatBuilder& CellFormatBuilder::rightBorder(std::uint32_t colour, int style) {
    right_ = {true, style, colour};
    return *this;
}
CellFormatBuilder& CellFormatBuilder::leftBorder(std::uint32_t colour, int style) {
    left_ = {true, style, colour};
    return *this;
}
CellFormatBuilder& CellFormatBuilder::topBorder(std::uint32_t colour, int style) {
    top_ = {true, style, colour};
    return *this;
}
// Kept apart from the four single sides; which of them wins is decided in build(), not by the
// order of the calls.
CellFormatBuilder& CellFormatBuilder::border(std::uint32_t colour, int style) {
    all_ = {true, style, colour};
    return *this;
}
CellFormatBuilder& CellFormatBuilder::indent(int level) {
    indent_ = level;
    return *this;
}
CellFormatBuilder& CellFormatBuilder::numFormat(const std::string& format) {
    numFormat_ = format;
    return *this;
}

lxw_format* CellFormatBuilder::build(lxw_workbook* workbook) const {
    lxw_format* format = workbook_add_format(workbook);
    if (!format)
        return nullptr;
    format_set_font_name(format, fontName_.c_str());
    if (fontSize_ > 0)
        format_set_font_size(format, fontSize_);
    if (fontColorSet_)
        format_set_font_color(format, libraryColour(fontColor_));
    if (bold_)
        format_set_bold(format);
    if (italic_)
        format_set_italic(format);
    if (wrap_)
        format_set_text_wrap(format);
    if (rotation_ > 0)
        format_set_rotation(format, static_cast<int16_t>(rotation_));
    if (bgSet_)
        format_set_bg_color(format, libraryColour(bgColor_));
    // Both alignments go through the same library call, which tells the axis from the value, so
    // the second call does not undo the first. The default of -1 must not get there, as the cast
    // would make it 255.
    if (alignHorizontal_ > 0)
        format_set_align(format, static_cast<uint8_t>(alignHorizontal_));
    if (alignVertical_ > 0)
        format_set_align(format, static_cast<uint8_t>(alignVertical_));
    if (bottom_.set) {
        format_set_bottom(format, static_cast<uint8_t>(bottom_.style));
        format_set_bottom_color(format, libraryColour(bottom_.colour));
    }
    if (right_.set) {
        format_set_right(format, static_cast<uint8_t>(right_.style));
        format_set_right_color(format, libraryColour(right_.colour));
    }
    if (left_.set) {
        format_set_left(format, static_cast<uint8_t>(left_.style));
        format_set_left_color(format, libraryColour(left_.colour));
    }
    if (top_.set) {
        format_set_top(format, static_cast<uint8_t>(top_.style));
        format_set_top_color(format, libraryColour(top_.colour));
    }
    // Applied after the single sides and therefore overrides them: with bottomBorder(0xFF0000, 2)
    // and border(0x0000FF, 1) the bottom line ends up blue with style 1.
    if (all_.set) {
        format_set_border(format, static_cast<uint8_t>(all_.style));
        format_set_border_color(format, libraryColour(all_.colour));
    }
    // Negative levels are raised to 0 before the cast, which would otherwise turn -1 into 255.
    format_set_indent(format, static_cast<uint8_t>(indent_ < 0 ? 0 : indent_));
    if (!numFormat_.empty())
        format_set_num_format(format, numFormat_.c_str());
    return format;
}
