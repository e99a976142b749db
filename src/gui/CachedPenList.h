#pragma once

#include "gui/FastLRUCache.h"

#include <wx/colour.h>
#include <wx/pen.h>

#include <cstdint>

/// Key of a cached pen: colour (channels, alpha and validity), width and style.
struct PenKey {
    wxColour colour;
    int width;
    wxPenStyle style;

    bool operator==(const PenKey& other) const;
};

struct PenKeyHash {
    std::size_t operator()(const PenKey& key) const;
};

/// The process-wide cache of the 200 most recently used pens. GUI thread only; callers hand the
/// returned pen to a device context at once and keep no reference to it.
class CachedPenList {
public:
    static constexpr std::size_t CAPACITY = 200;

    static CachedPenList& getInstance();

    const wxPen& findOrCreatePen(const wxColour& colour, int width, wxPenStyle style);

    FastLRUCache<PenKey, wxPen, PenKeyHash>& cache() { return cache_; }

private:
    CachedPenList() : cache_(CAPACITY) {}
    FastLRUCache<PenKey, wxPen, PenKeyHash> cache_;
};

/// Equality of colours including alpha and validity (the toolkit's own comparison).
bool sameColour(const wxColour& a, const wxColour& b);
