#pragma once

#include "gui/scaling/ElementStyle.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

class wxDC;
enum class FontName;

/// How layout measures text. Layout code asks `forDC` for the measurer of its device context,
/// so that layout runs without a display wherever a measurer is installed (tests, benchmarks).
/// GUI thread only.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;

    /// The extent of one line of text in the named font, sized for the element style and
    /// density factor.
    virtual wxSize getTextExtent(const wxString& text, FontName font, ElementStyle style,
                                 double scale) = 0;

    /// The installed measurer when there is one; else a measurer on the device context through
    /// the text-size cache; without either, a fixed-width estimate (never a crash).
    static TextMeasurer& forDC(wxDC* dc);
    /// Installs a measurer for every layout (null restores the device-context measurer). The
    /// measurer is not owned.
    static void install(TextMeasurer* measurer);
    static TextMeasurer* installed();
};

/// Measures every UTF-16 code unit as the same width and every line as the same height,
/// both scaled by the density factor: the measurer of tests and benchmarks.
class FixedWidthTextMeasurer : public TextMeasurer {
public:
    explicit FixedWidthTextMeasurer(int charWidth = 7, int lineHeight = 14)
        : charWidth(charWidth), lineHeight(lineHeight) {}

    wxSize getTextExtent(const wxString& text, FontName font, ElementStyle style,
                         double scale) override;
    /// Number of measurements made.
    unsigned long getMeasureCount() const { return measureCount; }

private:
    int charWidth;
    int lineHeight;
    unsigned long measureCount = 0;
};

/// Installs a measurer while alive and restores the previous one afterwards.
class ScopedTextMeasurer {
public:
    explicit ScopedTextMeasurer(TextMeasurer* measurer) : previous(TextMeasurer::installed()) {
        TextMeasurer::install(measurer);
    }
    ~ScopedTextMeasurer() { TextMeasurer::install(previous); }
    ScopedTextMeasurer(const ScopedTextMeasurer&) = delete;
    ScopedTextMeasurer& operator=(const ScopedTextMeasurer&) = delete;

private:
    TextMeasurer* previous;
};
