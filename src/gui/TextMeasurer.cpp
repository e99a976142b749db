/*
 * Chooses the measurer for layout code: an installed one wins over the device context, and a
 * fixed-width estimate serves when there is neither.
 */
#include "gui/TextMeasurer.h"

#include "gui/Fonts.h"
#include "gui/TextSizeCache.h"
#include "gui/scaling/BaseSize.h"

#include <wx/dc.h>

namespace {

TextMeasurer* installedMeasurer = nullptr;

// Measures on a device context through the process-wide text-size cache.
class DCTextMeasurer : public TextMeasurer {
public:
    wxDC* dc = nullptr;

    wxSize getTextExtent(const wxString& text, FontName font, ElementStyle, double) override {
        wxFont* f = Fonts::getFont(font);
        // Without a font the context's current one applies, and the cache is bypassed.
        if (!f)
            return dc->GetTextExtent(text);
        return TextSizeCache::getInstance().getTextExtent(*dc, *f, text);
    }
};

} // namespace

TextMeasurer& TextMeasurer::forDC(wxDC* dc) {
    if (installedMeasurer)
        return *installedMeasurer;
    if (dc) {
        static DCTextMeasurer measurer;
        // The single static measurer is re-pointed here, so a reference kept from an earlier call
        // measures on the newest context.
        measurer.dc = dc;
        return measurer;
    }
    static FixedWidthTextMeasurer estimate;
    return estimate;
}

void TextMeasurer::install(TextMeasurer* measurer) {
    installedMeasurer = measurer;
}

TextMeasurer* TextMeasurer::installed() {
    return installedMeasurer;
}

wxSize FixedWidthTextMeasurer::getTextExtent(const wxString& text, FontName, ElementStyle,
                                             double factor) {
    ++measureCount;
    int units = 0;
    // A character above 0xFFFF counts twice: with one "a" it makes 3 units, 21 wide at the default
    // charWidth before scaling.
    for (wxUniChar c : text)
        units += c.GetValue() > 0xFFFF ? 2 : 1;
    return wxSize(::scale(units * charWidth, factor), ::scale(lineHeight, factor));
}
