#pragma once

#include "utils/kastr.h"

/// The font a text is measured in: the style bits that change the glyphs (1 bold, 2 italic,
/// 4 underlined, 8 strikethrough), the zoom of the editor and the face: 0 the block's own font,
/// otherwise the entry of the program's font table (`QUOTE_FACE` for quote lines and follow-up
/// links). The measurer owns the fonts; a point size at a zoom is the integer part of point
/// size × zoom.
struct TextFont {
    int style = 0;
    double zoom = 1.0;
    int face = 0;
    bool operator==(const TextFont&) const = default;
};

/// The font-table entry of the quote lines under blocks and of follow-up links.
inline constexpr int QUOTE_FACE = 25;

/// The size of a measured text in pixels.
struct TextExtent {
    int width = 0;
    int height = 0;
    bool operator==(const TextExtent&) const = default;
};

/// Measures texts for the editor's layout. It stands for the block's font and the device
/// context it is measured on: a styled text remembers the measurer its tokens were measured
/// with and measures everything anew for another one. The editor window installs one on the
/// toolkit's device context; tests install fakes. Never fails: a lone surrogate (half of a
/// character cut by a style layer) is measured like any other code unit. GUI thread.
class EditorTextMeasurer {
public:
    virtual ~EditorTextMeasurer() = default;

    /// The extent of the text drawn in the font.
    virtual TextExtent getTextExtent(const kastr& text, const TextFont& font) = 0;
    /// The average character width of the font, used for every character in fixed width.
    virtual int getAverageCharWidth(const TextFont& font) = 0;
    /// The character height of the font, the line height in fixed width.
    virtual int getCharHeight(const TextFont& font) = 0;
};
