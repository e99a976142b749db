/*
 * Looks a pen up by colour, width and style and builds it on a miss. It also defines sameColour,
 * on which the equality of both pen and brush keys rests.
 */
#include "gui/CachedPenList.h"

bool sameColour(const wxColour& a, const wxColour& b) {
    if (a.IsOk() != b.IsOk())
        return false;
    // Two invalid colours count as equal, so their channels are not read.
    if (!a.IsOk())
        return true;
    return a.Red() == b.Red() && a.Green() == b.Green() && a.Blue() == b.Blue() &&
           a.Alpha() == b.Alpha();
}

bool PenKey::operator==(const PenKey& other) const {
    return sameColour(colour, other.colour) && width == other.width && style == other.style;
}

std::size_t PenKeyHash::operator()(const PenKey& key) const {
    // Width and style are sign-extended to 64 bits before mixing.
    const std::uint64_t width = static_cast<std::uint64_t>(static_cast<std::int64_t>(key.width));
    const std::uint64_t style = static_cast<std::uint64_t>(static_cast<std::int64_t>(key.style));
    // Width 3 and style value 100 give 6 ^ 400 = 406; red 255 with no green or blue makes it 361.
    // Alpha is left out, so pens differing only in alpha collide and equality separates them.
    std::uint64_t h = (width * 2) ^ (style * 4);
    if (key.colour.IsOk())
        h ^= std::uint64_t(key.colour.Red()) ^ (std::uint64_t(key.colour.Green()) * 2) ^
             (std::uint64_t(key.colour.Blue()) * 4);
    return static_cast<std::size_t>(h);
}

CachedPenList& CachedPenList::getInstance() {
    static CachedPenList instance;
    return instance;
}

const wxPen& CachedPenList::findOrCreatePen(const wxColour& colour, int width, wxPenStyle style) {
    const PenKey key{colour, width, style};
    if (const wxPen* pen = cache_.lookup(key))
        return *pen;
    cache_.add(key, wxPen(colour, width, style));
    return *cache_.lookup(key);
}
