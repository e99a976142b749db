/*
 * Turns SVG text into bitmaps in fixed steps: check the requested size, read the intrinsic size
 * from the root tag, derive the pixel size, rasterise through wxWidgets, then rewrite the pixels
 * for opacity or background. The text scan here serves the size alone; the drawing is left to
 * `wxBitmapBundle`. A failed step hands an invalid image or the null bitmap up to the caller. No
 * state is kept between calls, and the wxString overloads convert to UTF-8 and forward.
 */
#include "gui/KaImageUtils.h"

#include <wx/bmpbndl.h>
#include <wx/image.h>
#include <wx/log.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

namespace {

/// The text of the root element's start tag, or empty when the text holds no <svg element.
std::string rootTag(const std::string& svg) {
    size_t pos = 0;
    while ((pos = svg.find("<svg", pos)) != std::string::npos) {
        const size_t after = pos + 4;
        // The name must end right after `<svg`; a longer one such as `<svgfoo` is passed over and
        // the search goes on.
        if (after < svg.size() && (std::isspace(static_cast<unsigned char>(svg[after])) ||
                                   svg[after] == '>' || svg[after] == '/')) {
            const size_t end = svg.find('>', after);
            if (end == std::string::npos)
                return {};
            return svg.substr(after, end - after);
        }
        pos = after;
    }
    return {};
}

std::optional<std::string> attribute(const std::string& tag, const std::string& name) {
    size_t pos = 0;
    while ((pos = tag.find(name, pos)) != std::string::npos) {
        // Keeps `width` from matching inside `stroke-width`, where the character before it is a
        // hyphen and not a space.
        const bool startsWord = pos == 0 || std::isspace(static_cast<unsigned char>(tag[pos - 1]));
        size_t p = pos + name.size();
        while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
            ++p;
        if (startsWord && p < tag.size() && tag[p] == '=') {
            ++p;
            while (p < tag.size() && std::isspace(static_cast<unsigned char>(tag[p])))
                ++p;
            if (p < tag.size() && (tag[p] == '"' || tag[p] == '\'')) {
                const size_t close = tag.find(tag[p], p + 1);
                if (close != std::string::npos)
                    return tag.substr(p + 1, close - p - 1);
            }
            // The first whole-word match followed by `=` decides: if its value is unquoted or
            // unterminated, later matches are not tried.
            return std::nullopt;
        }
        pos += name.size();
    }
    return std::nullopt;
}

/// A length in pixels at 96 dots per inch; no value for percentages or unknown units.
std::optional<float> length(const std::string& text) {
    const char* begin = text.c_str();
    char* end = nullptr;
    const float value = std::strtof(begin, &end);
    // No number could be read, as with `auto`.
    if (end == begin)
        return std::nullopt;
    std::string unit(end);
    while (!unit.empty() && std::isspace(static_cast<unsigned char>(unit.back())))
        unit.pop_back();
    if (unit.empty() || unit == "px")
        return value;
    // 12pt gives 12 * 96 / 72 = 16 pixels.
    if (unit == "pt")
        return value * 96.0f / 72.0f;
    if (unit == "pc")
        return value * 16.0f;
    if (unit == "mm")
        return value * 96.0f / 25.4f;
    if (unit == "cm")
        return value * 96.0f / 2.54f;
    if (unit == "in")
        return value * 96.0f;
    // `100%` ends here, which makes `readSvgSize` turn to the viewBox.
    return std::nullopt;
}

bool parseViewBox(const std::string& text, float& width, float& height) {
    std::vector<float> numbers;
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        const float v = std::strtof(p, &end);
        // Whatever cannot start a number is skipped one character at a time, so commas and spaces
        // both separate: `0 0 64,32` yields four numbers, width 64 and height 32. The first two,
        // the origin, are not used.
        if (end == p) {
            ++p;
            continue;
        }
        numbers.push_back(v);
        p = end;
    }
    if (numbers.size() != 4)
        return false;
    width = numbers[2];
    height = numbers[3];
    return true;
}

/// The rasterised RGBA image of the SVG at the pixel size; an invalid image on failure.
wxImage rasterise(const std::string& svg, const wxSize& pixelSize) {
    wxBitmapBundle bundle = wxBitmapBundle::FromSVG(svg.c_str(), pixelSize);
    if (!bundle.IsOk())
        return wxImage();
    wxBitmap bitmap = bundle.GetBitmap(pixelSize);
    if (!bitmap.IsOk())
        return wxImage();
    wxImage image = bitmap.ConvertToImage();
    // The callers index the alpha plane without a check, and `GetAlpha` returns null for an image
    // that has none.
    if (image.IsOk() && !image.HasAlpha())
        image.InitAlpha();
    return image;
}

/// Parses and rasterises; an invalid image (and the log line) on failure.
wxImage render(const std::string& svg, const wxSize& size) {
    KaImageUtils::SvgSize intrinsic;
    if (!KaImageUtils::readSvgSize(svg, intrinsic)) {
        wxLogError("SVG parse failed");
        return wxImage();
    }
    const wxSize pixelSize = KaImageUtils::calculateRenderSize(intrinsic, size);
    // `validateRenderSize` rejects a size only when both sides are 0 or less, so (0, 32) gets as
    // far as this test.
    if (pixelSize.x < 1 || pixelSize.y < 1)
        return wxImage();
    wxImage image = rasterise(svg, pixelSize);
    if (!image.IsOk())
        wxLogError("SVG parse failed");
    return image;
}

wxBitmap toBitmap(const wxImage& image) {
    return image.IsOk() ? wxBitmap(image) : wxNullBitmap;
}

} // namespace

bool KaImageUtils::readSvgSize(const std::string& svg, SvgSize& size) {
    const std::string tag = rootTag(svg);
    if (tag.empty())
        return false;
    std::optional<float> width, height;
    if (auto w = attribute(tag, "width"))
        width = length(*w);
    if (auto h = attribute(tag, "height"))
        height = length(*h);
    // Each missing side is filled on its own: width 32 without a height and a viewBox of 64 x 64
    // give 32 x 64.
    if (!width || !height) {
        float vw = 0, vh = 0;
        if (auto box = attribute(tag, "viewBox"); box && parseViewBox(*box, vw, vh)) {
            if (!width)
                width = vw;
            if (!height)
                height = vh;
        }
    }
    // Only positive sides get through, so the aspect ratio can be formed without dividing by zero.
    // `size` is written on success only.
    if (!width || !height || *width <= 0 || *height <= 0)
        return false;
    size.width = *width;
    size.height = *height;
    return true;
}

bool KaImageUtils::validateRenderSize(const wxSize& size) {
    if (size.x <= 0 && size.y <= 0) {
        wxLogError("renderSize (%d,%d) not supported", size.x, size.y);
        return false;
    }
    return true;
}

wxSize KaImageUtils::calculateRenderSize(const SvgSize& image, const wxSize& size) {
    if (image.width <= 0 || image.height <= 0)
        return wxSize(0, 0);
    const float ratio = image.width / image.height;
    // A 10 x 30 image asked for at (-1, 16) has ratio 0.33, and 5.33 rounds up to 6 x 16. Rounding
    // up also keeps a very narrow image at least one pixel wide.
    if (size.x == -1 && size.y != -1)
        return wxSize(static_cast<int>(std::ceil(ratio * size.y)), size.y);
    if (size.y == -1 && size.x != -1)
        return wxSize(size.x, static_cast<int>(std::ceil(size.x / ratio)));
    // With both sides given the request is taken as it is, even if it distorts the image.
    return size;
}

wxBitmap KaImageUtils::renderBitmapWithAlpha(const wxString& svg, const wxSize& size, int opacity) {
    return renderBitmapWithAlpha(svg.utf8_string(), size, opacity);
}

wxBitmap KaImageUtils::renderBitmapWithAlpha(const std::string& svg, const wxSize& size,
                                             int opacity) {
    if (!validateRenderSize(size))
        return wxNullBitmap;
    wxImage image = render(svg, size);
    if (!image.IsOk())
        return wxNullBitmap;
    // Within 0 to 100 the scaled alpha still fits a byte: alpha 200 at opacity 50 becomes 100.
    opacity = std::clamp(opacity, 0, 100);
    unsigned char* alpha = image.GetAlpha();
    const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < count; ++i)
        alpha[i] = static_cast<unsigned char>(opacity * alpha[i] / 100);
    return toBitmap(image);
}

wxBitmap KaImageUtils::renderBitmapWithoutAlpha(const wxString& svg, const wxSize& size,
                                                int opacity, const wxColour& background) {
    return renderBitmapWithoutAlpha(svg.utf8_string(), size, opacity, background);
}

wxBitmap KaImageUtils::renderBitmapWithoutAlpha(const std::string& svg, const wxSize& size,
                                                int opacity, const wxColour& background) {
    if (!validateRenderSize(size))
        return wxNullBitmap;
    // Tested before the channels are read below and before any rendering work is done.
    if (!background.IsOk()) {
        wxLogWarning("bg color not set");
        return wxNullBitmap;
    }
    wxImage image = render(svg, size);
    if (!image.IsOk())
        return wxNullBitmap;
    opacity = std::clamp(opacity, 0, 100);
    const unsigned char* alpha = image.GetAlpha();
    unsigned char* rgb = image.GetData();
    const long count = static_cast<long>(image.GetWidth()) * image.GetHeight();
    const int bg[3] = {background.Red(), background.Green(), background.Blue()};
    for (long i = 0; i < count; ++i) {
        // The pixel's own alpha and the opacity multiply into one weight. An opaque black pixel at
        // opacity 50 on white has a = 0.5, so each channel is 255 * 0.5 = 127.5, cut to 127.
        const double a = (alpha[i] / 255.0) * (opacity / 100.0);
        for (int c = 0; c < 3; ++c)
            rgb[3 * i + c] = static_cast<unsigned char>(bg[c] * (1.0 - a) + rgb[3 * i + c] * a);
    }
    // The background is already mixed into the colours; keeping the alpha would blend the bitmap a
    // second time when it is drawn.
    image.ClearAlpha();
    return toBitmap(image);
}
