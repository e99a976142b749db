#pragma once

#include "gui/FastLRUCache.h"

#include <wx/bitmap.h>
#include <wx/colour.h>
#include <wx/gdicmn.h>

#include <cstddef>
#include <string>
#include <vector>

/// An icon: the text of an SVG image and a small cache of the bitmaps rendered from it, by size,
/// opacity and background. Each variant is rendered once while it stays among the capacity most
/// recently used ones; an image that cannot be rendered gives an invalid bitmap, which is never
/// cached. Every live resource is listed so that the total of cached bitmaps can be reported.
/// GUI thread only.
class KaImageResource {
public:
    static constexpr long DEFAULT_CAPACITY = 50;

    /// size (-1 on one side follows the aspect ratio), opacity in percent, the background of
    /// variants without alpha (ignored for variants with alpha).
    struct BitmapKey {
        wxSize size;
        int opacity = 100;
        wxColour background;
        bool withAlpha = true;
        bool operator==(const BitmapKey& other) const;
    };
    struct BitmapKeyHash {
        std::size_t operator()(const BitmapKey& key) const;
    };

    KaImageResource();
    /// The capacity must be at least 1 (a smaller one is taken as 1).
    explicit KaImageResource(std::string svg, long capacity = DEFAULT_CAPACITY);
    KaImageResource(const KaImageResource&) = delete;
    KaImageResource& operator=(const KaImageResource&) = delete;
    ~KaImageResource();

    const std::string& getSvg() const { return svg; }
    wxBitmap getBitmapWithAlpha(const wxSize& size, int opacity);
    /// Composed onto the background; when that cannot be rendered (an invalid colour), the
    /// variant with alpha is cached under the same key instead.
    wxBitmap getBitmapWithoutAlpha(const wxSize& size, int opacity, const wxColour& background);

    std::size_t getCacheCount() const { return cache.size(); }
    static std::size_t getGlobalCacheCount();
    /// How many bitmaps this resource rendered (for tests and diagnostics).
    unsigned long getRenderCount() const { return renderCount; }

private:
    static std::vector<KaImageResource*>& allInstances();

    std::string svg;
    FastLRUCache<BitmapKey, wxBitmap, BitmapKeyHash> cache;
    unsigned long renderCount = 0;
};
