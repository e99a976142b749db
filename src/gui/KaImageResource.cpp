/*
 * Hands out bitmaps of one SVG text from a cache held by each object and goes to `KaImageUtils`
 * only on a miss. Both getters follow the same path: build a key, look it up, count a render,
 * store the result if it is valid. The constructors and the destructor keep a process-wide list of
 * live objects, which the global count walks.
 */
#include "gui/KaImageResource.h"

#include "gui/KaImageUtils.h"

#include <algorithm>
#include <cstdint>

namespace {
// Channels of a background; an unset colour counts as all zero.
void channels(const wxColour& colour, int& red, int& green, int& blue, int& alpha) {
    if (!colour.IsOk()) {
        red = green = blue = alpha = 0;
        return;
    }
    red = colour.Red();
    green = colour.Green();
    blue = colour.Blue();
    alpha = colour.Alpha();
}
} // namespace

bool KaImageResource::BitmapKey::operator==(const BitmapKey& other) const {
    if (withAlpha != other.withAlpha || opacity != other.opacity || size != other.size)
        return false;
    // The hash leaves the background out here too: keys that compare equal must hash equal.
    if (withAlpha)
        return true;
    // `channels` reads an unset colour and transparent black alike as four zeros, so validity is
    // compared first to keep them apart.
    if (background.IsOk() != other.background.IsOk())
        return false;
    int r1, g1, b1, a1, r2, g2, b2, a2;
    channels(background, r1, g1, b1, a1);
    channels(other.background, r2, g2, b2, a2);
    return r1 == r2 && g1 == g2 && b1 == b2 && a1 == a2;
}

std::size_t KaImageResource::BitmapKeyHash::operator()(const BitmapKey& key) const {
    const std::int64_t w = key.size.x;
    const std::int64_t h = key.size.y;
    const std::int64_t o = key.opacity;
    const std::int64_t a = key.withAlpha ? 1 : 0;
    // 16 x 16 at opacity 100 with alpha: (100 ^ 16) * 2 = 232, ^ 16 = 248, ^ 4 = 252.
    std::int64_t x = ((o ^ h) * 2) ^ w ^ (a * 4);
    if (!key.withAlpha) {
        int red, green, blue, alpha;
        channels(key.background, red, green, blue, alpha);
        x ^=
            ((static_cast<std::int64_t>(green) * 2) ^ (static_cast<std::int64_t>(blue) * 4) ^ red) *
            8;
    }
    return static_cast<std::size_t>(static_cast<std::uint64_t>(x));
}

std::vector<KaImageResource*>& KaImageResource::allInstances() {
    // Never deleted, so a resource with static lifetime can still take itself off the list while
    // the process ends.
    static auto* instances = new std::vector<KaImageResource*>();
    return *instances;
}

KaImageResource::KaImageResource() : KaImageResource(std::string()) {}

// The clamp comes before the cast, which would turn a negative capacity into a huge one.
KaImageResource::KaImageResource(std::string text, long capacity)
    : svg(std::move(text)), cache(static_cast<std::size_t>(std::max(capacity, 1L))) {
    allInstances().push_back(this);
}

KaImageResource::~KaImageResource() {
    std::erase(allInstances(), this);
}

wxBitmap KaImageResource::getBitmapWithAlpha(const wxSize& size, int opacity) {
    const BitmapKey key{size, opacity, wxNullColour, true};
    if (const wxBitmap* cached = cache.lookup(key))
        return *cached;
    ++renderCount;
    wxBitmap bitmap = KaImageUtils::renderBitmapWithAlpha(svg, size, opacity);
    // A failed render is not stored, so the next request for this key tries again.
    if (bitmap.IsOk())
        cache.add(key, bitmap);
    return bitmap;
}

wxBitmap KaImageResource::getBitmapWithoutAlpha(const wxSize& size, int opacity,
                                                const wxColour& background) {
    const BitmapKey key{size, opacity, background, false};
    if (const wxBitmap* cached = cache.lookup(key))
        return *cached;
    ++renderCount;
    wxBitmap bitmap = background.IsOk()
                          ? KaImageUtils::renderBitmapWithoutAlpha(svg, size, opacity, background)
                          : wxBitmap();
    // Reached with an unset background or after a failed composition; `renderCount` rises by one
    // even if both renderers ran.
    if (!bitmap.IsOk())
        bitmap = KaImageUtils::renderBitmapWithAlpha(svg, size, opacity);
    if (bitmap.IsOk())
        cache.add(key, bitmap);
    return bitmap;
}

std::size_t KaImageResource::getGlobalCacheCount() {
    std::size_t total = 0;
    for (const KaImageResource* resource : allInstances())
        total += resource->getCacheCount();
    return total;
}
