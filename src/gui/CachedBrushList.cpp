/*
 * Looks a brush up by colour and style and builds it on a miss. Equality uses sameColour from the
 * pen cache, so alpha separates keys there but not in the hash.
 */
#include "gui/CachedBrushList.h"

#include "gui/CachedPenList.h"

#include <cstdint>

bool BrushKey::operator==(const BrushKey& other) const {
    return sameColour(colour, other.colour) && style == other.style;
}

std::size_t BrushKeyHash::operator()(const BrushKey& key) const {
    const std::uint64_t style = static_cast<std::uint64_t>(static_cast<std::int64_t>(key.style));
    std::uint64_t h = style * 2;
    // Without a valid colour the hash comes from the style alone.
    if (key.colour.IsOk())
        h ^= std::uint64_t(key.colour.Red()) ^ (std::uint64_t(key.colour.Green()) * 2) ^
             (std::uint64_t(key.colour.Blue()) * 4);
    return static_cast<std::size_t>(h);
}

CachedBrushList& CachedBrushList::getInstance() {
    static CachedBrushList instance;
    return instance;
}

const wxBrush& CachedBrushList::findOrCreateBrush(const wxColour& colour, wxBrushStyle style) {
    const BrushKey key{colour, style};
    if (const wxBrush* brush = cache_.lookup(key))
        return *brush;
    cache_.add(key, wxBrush(colour, style));
    // Looked up again so that the reference is to the cache's entry, not the temporary.
    return *cache_.lookup(key);
}
