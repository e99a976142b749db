#include "gui/TextSizeCache.h"

#include <wx/dc.h>
#include <wx/font.h>
#include <wx/toplevel.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

std::size_t hashFactor(double v) {
    return v == 0.0 ? 0 : std::hash<double>()(v);
}

void setFont(TextCacheKey& key, const wxFont& font) {
    if (!font.IsOk())
        return;
    // A font's attributes are read from its native description, its face name converted on
    // every call, and long lists measure their labels in one font: the attributes of the last
    // font are kept with a copy of it. While the copy shares the font's data, that data cannot
    // change (a font that shares its data copies it before any change).
    struct Last {
        wxFont font;
        TextCacheKey attributes;
    };
    static Last* last = new Last();
    if (!last->font.IsOk() || last->font.GetRefData() != font.GetRefData()) {
        last->font = font;
        last->attributes.faceName = font.GetFaceName().utf8_string();
        last->attributes.pointSize = font.GetPointSize();
        last->attributes.style = static_cast<int>(font.GetStyle());
        last->attributes.weight = font.GetNumericWeight();
        last->attributes.underlined = font.GetUnderlined();
    }
    key.faceName = last->attributes.faceName;
    key.pointSize = last->attributes.pointSize;
    key.style = last->attributes.style;
    key.weight = last->attributes.weight;
    key.underlined = last->attributes.underlined;
}

} // namespace

std::size_t TextCacheKeyHash::operator()(const TextCacheKey& k) const {
    const std::size_t fontBits = std::size_t(k.pointSize ^ (k.style << 4) ^ (k.weight << 8)) << 2;
    return (std::size_t(k.sampleLength) << 5) ^ fontBits ^ std::hash<std::wstring>()(k.text) ^
           (std::hash<std::string>()(k.faceName) << 1) ^
           ((std::size_t(k.underlined) ^ hashFactor(k.resolutionScale)) << 3) ^
           ((std::size_t(k.isSample) ^ hashFactor(k.contentScale)) << 4);
}

TextSizeCache& TextSizeCache::getInstance() {
    static TextSizeCache instance;
    return instance;
}

double TextSizeCache::resolutionScaleOf(const wxDC& dc) {
    wxWindow* window = dc.GetWindow();
    if (!window)
        return dc.GetPPI().x / 96.0;
    // A window's device context asks the display server which monitor the window is on, and
    // waits for the answer, each time: with every label of a long list measured on every
    // layout and paint, those round trips took most of the time. The answer changes only when
    // the window goes to another monitor: it is kept per top-level window while that stays in
    // place, so that the labels of one window measured in turn (all of them, on every step of
    // a live resize) ask once between them.
    struct Known {
        wxWeakRef<wxWindow> top;
        wxRect placement;
        double scale = 0.0;
    };
    static std::vector<Known> known;
    wxWindow* top = wxGetTopLevelParent(window);
    if (!top)
        top = window;
    std::erase_if(known, [](const Known& entry) { return !entry.top; });
    const wxRect placement = top->GetRect();
    auto it = std::find_if(known.begin(), known.end(),
                           [top](const Known& entry) { return entry.top.get() == top; });
    if (it == known.end()) {
        known.push_back({wxWeakRef<wxWindow>(top), placement, dc.GetPPI().x / 96.0});
        return known.back().scale;
    }
    if (it->placement != placement) {
        it->placement = placement;
        it->scale = dc.GetPPI().x / 96.0;
    }
    return it->scale;
}

wxSize TextSizeCache::getTextExtent(wxDC& dc, const wxFont& font, const wxString& text) {
    return getTextExtent(dc, font, resolutionScaleOf(dc), dc.GetContentScaleFactor(), text);
}

wxSize TextSizeCache::getTextExtent(wxDC& dc, const wxFont& font, double resolutionScale,
                                    double contentScale, const wxString& text) {
    TextCacheKey key;
    key.text = text.ToStdWstring();
    key.resolutionScale = resolutionScale;
    key.contentScale = contentScale;
    return measure(dc, font, std::move(key), text);
}

TextCacheKey TextSizeCache::keyOf(wxDC& dc, const wxFont& font, const wxString& text) {
    TextCacheKey key;
    key.text = text.ToStdWstring();
    key.resolutionScale = resolutionScaleOf(dc);
    key.contentScale = dc.GetContentScaleFactor();
    setFont(key, font);
    return key;
}

wxSize TextSizeCache::getTextExtent(wxDC& dc, const wxFont& font, double resolutionScale,
                                    double contentScale, unsigned int sampleLength) {
    TextCacheKey key;
    key.resolutionScale = resolutionScale;
    key.contentScale = contentScale;
    key.isSample = true;
    key.sampleLength = sampleLength;
    wxString sample;
    if (sampleLength > 0)
        sample = "g" + wxString('9', sampleLength - 1);
    return measure(dc, font, std::move(key), sample);
}

wxSize TextSizeCache::measure(wxDC& dc, const wxFont& font, TextCacheKey key,
                              const wxString& text) {
    setFont(key, font);
    if (const wxSize* hit = cache_.lookup(key))
        return *hit;
    if (font.IsOk())
        dc.SetFont(font);
    const wxSize extent = dc.GetTextExtent(text);
    ++measureCount_;
    cache_.add(key, extent);
    return extent;
}

wxArrayInt TextSizeCache::getPartialExtents(wxDC& dc, const wxString& text) {
    wxArrayInt widths;
    if (text.empty())
        return widths;
    TextCacheKey key;
    key.text = text.ToStdWstring();
    key.resolutionScale = resolutionScaleOf(dc);
    key.contentScale = dc.GetContentScaleFactor();
    setFont(key, dc.GetFont());
    if (const wxArrayInt* hit = partialCache_.lookup(key))
        return *hit;
    dc.GetPartialTextExtents(text, widths);
    ++measureCount_;
    partialCache_.add(key, widths);
    return widths;
}
