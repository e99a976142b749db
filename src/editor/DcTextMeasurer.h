#pragma once

#include "editorcore/EditorTextMeasurer.h"

#include <wx/font.h>

#include <unordered_map>

class wxDC;

/// Measures the editor's texts on a device context: the block font (the editor font, or the
/// monospaced one) at the zoom with the style bits (bold, italic, underlined, struck through),
/// or a face of the font table (quote lines). Extents come through the process-wide text-size
/// cache. Fonts are made once per style, face and point size, and their character width and
/// height are measured once (the layout asks for them at every line). A point size at a zoom is the
/// integer part of point size × zoom, at least 1 (a font of size 0 measures as size 1).
/// Without a device context every text measures 0 × 0. GUI thread only.
class DcTextMeasurer : public EditorTextMeasurer {
public:
    DcTextMeasurer(wxDC* dc, const wxFont& base);

    /// The device context measured on (not owned; null: none).
    void setDc(wxDC* value);
    wxDC* getDc() const { return dc; }
    /// Replaces the block font; the made fonts are dropped.
    void setBaseFont(const wxFont& base);
    const wxFont& getBaseFont() const { return baseFont; }

    /// The font a text in the font description is drawn in.
    const wxFont& fontFor(const TextFont& font);
    /// The integer part of point size × zoom, at least 1.
    static int pointSizeAt(int pointSize, double zoom);
    /// The text as the toolkit's string: surrogate pairs joined, a lone surrogate (half of a
    /// character cut by a style layer) as U+FFFD, so it still takes the room of one glyph.
    static wxString toWxString(const kastr& text);

    TextExtent getTextExtent(const kastr& text, const TextFont& font) override;
    /// Texts measured so far (through the text-size cache), for diagnostics and benchmarks.
    unsigned long getExtentCalls() const { return extentCalls; }
    int getAverageCharWidth(const TextFont& font) override;
    int getCharHeight(const TextFont& font) override;

private:
    struct Key {
        int style;
        int face;
        int pointSize;
        bool operator==(const Key&) const = default;
    };
    struct KeyHash {
        std::size_t operator()(const Key& k) const {
            return std::hash<long long>()((static_cast<long long>(k.pointSize) << 16) ^
                                          (k.face << 4) ^ k.style);
        }
    };

    wxDC* dc = nullptr;
    wxFont baseFont;
    double resolutionScale = 1.0;
    double contentScale = 1.0;
    unsigned long extentCalls = 0;
    /// A made font with its character sizes, measured once (-1: not yet).
    struct Entry {
        wxFont font;
        int charWidth = -1;
        int charHeight = -1;
    };
    Entry& entryFor(const TextFont& font);

    std::unordered_map<Key, Entry, KeyHash> fonts;
};
