#pragma once

#include "gui/FastLRUCache.h"

#include <wx/brush.h>
#include <wx/colour.h>

/// Key of a cached brush: colour and style.
struct BrushKey {
    wxColour colour;
    wxBrushStyle style;

    bool operator==(const BrushKey& other) const;
};

struct BrushKeyHash {
    std::size_t operator()(const BrushKey& key) const;
};

/// The process-wide cache of the 200 most recently used brushes. GUI thread only.
class CachedBrushList {
public:
    static constexpr std::size_t CAPACITY = 200;

    static CachedBrushList& getInstance();

    const wxBrush& findOrCreateBrush(const wxColour& colour, wxBrushStyle style);

    FastLRUCache<BrushKey, wxBrush, BrushKeyHash>& cache() { return cache_; }

private:
    CachedBrushList() : cache_(CAPACITY) {}
    FastLRUCache<BrushKey, wxBrush, BrushKeyHash> cache_;
};
