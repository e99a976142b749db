#pragma once

#include "gui/FastLRUCache.h"

#include <wx/dynarray.h>
#include <wx/gdicmn.h>

#include <string>

class wxDC;
class wxFont;
class wxString;

/// Key of a measured text: the text, the font's attributes and the two scales of the device
/// context. isSample/sampleLength are set for the sample-width form (a "g" and n - 1 nines).
/// The text is kept as the wide characters the string holds, so a look-up copies it without
/// converting it.
struct TextCacheKey {
    std::wstring text;
    std::string faceName;
    int pointSize = 0;
    int style = 0;
    int weight = 0;
    bool underlined = false;
    double resolutionScale = 0.0;
    double contentScale = 0.0;
    bool isSample = false;
    unsigned int sampleLength = 0;

    bool operator==(const TextCacheKey& other) const = default;
};

struct TextCacheKeyHash {
    std::size_t operator()(const TextCacheKey& key) const;
};

/// The process-wide cache of text extents (least recently used entries evicted). A hit leaves
/// the device context untouched, so callers set their font before they draw. GUI thread only.
class TextSizeCache {
public:
    /// Texts kept measured: a list of a few thousand rows, each with a few labels, is laid out
    /// again without measuring anew.
    static constexpr std::size_t CACHE_LIMIT = 8000;
    /// Texts whose prefix widths are kept (only words wider than a wrapping label's line).
    static constexpr std::size_t PARTIAL_CACHE_LIMIT = 2000;

    static TextSizeCache& getInstance();

    /// Measures with the scales taken from the device context (pixels per inch / 96 and its
    /// content scale factor).
    wxSize getTextExtent(wxDC& dc, const wxFont& font, const wxString& text);
    wxSize getTextExtent(wxDC& dc, const wxFont& font, double resolutionScale, double contentScale,
                         const wxString& text);
    /// Extent of a sample text of n characters ("g" and n - 1 nines; empty for 0), used to
    /// reserve room for counters.
    wxSize getTextExtent(wxDC& dc, const wxFont& font, double resolutionScale, double contentScale,
                         unsigned int sampleLength);

    /// The key under which the text is measured in the font at the device context's scales: for
    /// callers that keep what they derive from measurements of it (texts that share a key
    /// measure alike).
    static TextCacheKey keyOf(wxDC& dc, const wxFont& font, const wxString& text);

    /// Widths of every prefix of the text in the device context's font (element i: the first
    /// i + 1 characters), measured once per text, font and scale; empty for an empty text. A
    /// word wider than a wrapping label's line is broken by these, again on every layout.
    wxArrayInt getPartialExtents(wxDC& dc, const wxString& text);

    /// The device context's horizontal pixels per inch / 96. A window's value is asked of the
    /// display once and then kept while the window's top-level window keeps its place (it
    /// changes only on another monitor).
    static double resolutionScaleOf(const wxDC& dc);

    /// Number of measurements made on device contexts (misses), for tests and diagnostics.
    unsigned long getMeasureCount() const { return measureCount_; }
    std::size_t size() const { return cache_.size(); }

private:
    TextSizeCache() : cache_(CACHE_LIMIT), partialCache_(PARTIAL_CACHE_LIMIT) {}
    wxSize measure(wxDC& dc, const wxFont& font, TextCacheKey key, const wxString& text);

    FastLRUCache<TextCacheKey, wxSize, TextCacheKeyHash> cache_;
    FastLRUCache<TextCacheKey, wxArrayInt, TextCacheKeyHash> partialCache_;
    unsigned long measureCount_ = 0;
};
