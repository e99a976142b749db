#pragma once

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <string>

/// Renders SVG texts (the pictograms of the user interface) into bitmaps of a requested size,
/// with alpha or composed over a background, at an opacity in percent. Every failure gives the
/// null bitmap and a log line. Called on the GUI thread.
class KaImageUtils {
public:
    /// The intrinsic size of an SVG in pixels (96 dots per inch).
    struct SvgSize {
        float width = 0;
        float height = 0;
    };

    static wxBitmap renderBitmapWithAlpha(const wxString& svg, const wxSize& size, int opacity);
    static wxBitmap renderBitmapWithAlpha(const std::string& svg, const wxSize& size, int opacity);
    static wxBitmap renderBitmapWithoutAlpha(const wxString& svg, const wxSize& size, int opacity,
                                             const wxColour& background);
    static wxBitmap renderBitmapWithoutAlpha(const std::string& svg, const wxSize& size,
                                             int opacity, const wxColour& background);

    /// False (with a log line) when both dimensions are 0 or less.
    static bool validateRenderSize(const wxSize& size);
    /// The pixel size to render: a -1 dimension follows from the other and the aspect ratio
    /// (rounded up); (0, 0) for an image without size.
    static wxSize calculateRenderSize(const SvgSize& image, const wxSize& size);
    /// Reads width, height or viewBox of the root element; false when there is no usable size.
    static bool readSvgSize(const std::string& svg, SvgSize& size);
};
