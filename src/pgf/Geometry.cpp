/*
 * Turns preferred, minimum and available sizes into final rectangles, fits paddings, aligns
 * rectangles and reshapes sizes to an aspect ratio. calcSize combines imin and imax; calcRect adds
 * the position, and calcBoundaries wraps its result. The inner rectangle functions go through
 * fitPaddings, and both aspect ratio functions rest on adjustSizeToAspectRatio. Nothing is kept
 * between calls, so their order does not matter.
 */
#include "pgf/Geometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>

namespace geometry {

namespace {

// Each axis is handled on its own, and -1 in the result means that no value was seen yet: (-1, 50)
// and (80, 30) give (80, 30).
template <typename Range> wxSize iminOf(const Range& sizes) {
    wxSize result(-1, -1);
    for (const wxSize& s : sizes) {
        if (s.x != -1 && (result.x == -1 || s.x < result.x))
            result.x = s.x;
        if (s.y != -1 && (result.y == -1 || s.y < result.y))
            result.y = s.y;
    }
    return result;
}

template <typename Range> wxSize imaxOf(const Range& sizes) {
    wxSize result(-1, -1);
    for (const wxSize& s : sizes) {
        result.x = std::max(result.x, s.x);
        result.y = std::max(result.y, s.y);
    }
    return result;
}

// Rounds half away from zero and keeps the value inside the int range.
int roundToInt(double value) {
    // Only NaN differs from itself; it becomes 0 here because both range checks below would let it
    // through to the cast.
    if (!(value == value))
        return 0;
    const double rounded = std::round(value);
    // The limits are tested on the double, because casting a value outside the int range is
    // undefined.
    if (rounded >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (rounded <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(rounded);
}

int floorToInt(double value) {
    return roundToInt(std::floor(value));
}

} // namespace

wxSize imin(std::initializer_list<wxSize> sizes) {
    return iminOf(sizes);
}

wxSize imax(std::initializer_list<wxSize> sizes) {
    return imaxOf(sizes);
}

wxSize imax(const std::vector<wxSize>& sizes) {
    return imaxOf(sizes);
}

wxPoint imax(std::initializer_list<wxPoint> points) {
    wxPoint result(0, 0);
    for (const wxPoint& p : points) {
        result.x = std::max(result.x, p.x);
        result.y = std::max(result.y, p.y);
    }
    return result;
}

wxSize calcSize(const wxRect& available, const wxRect& minimum, const wxSize& preferred) {
    // With available width 100, minimum 120 and preferred 80, imax gives 120 and imin then 100.
    return imin({available.GetSize(), imax({preferred, minimum.GetSize()})});
}

wxRect calcRect(const wxRect& available, const wxRect& minimum, const wxSize& preferred) {
    return wxRect(imax({available.GetPosition(), minimum.GetPosition()}),
                  calcSize(available, minimum, preferred));
}

wxRect calcRect(const wxRect& available, const wxRect& minimum, const std::vector<wxSize>& sizes) {
    return calcRect(available, minimum, imax(sizes));
}

Boundaries calcBoundaries(const wxRect& available, const wxRect& minimum, const wxSize& preferred) {
    return Boundaries(calcRect(available, minimum, preferred));
}

Boundaries calcBoundaries(const wxRect& available, const wxRect& minimum,
                          const std::vector<wxSize>& sizes) {
    return Boundaries(calcRect(available, minimum, sizes));
}

bool isPointLeftOfRectMiddle(const wxPoint& point, const wxRect& rect) {
    return point.x < rect.x + rect.width / 2;
}

bool isPointTopOfRectMiddle(const wxPoint& point, const wxRect& rect) {
    return point.y < rect.y + rect.height / 2;
}

double calcDistance(const wxPoint& a, const wxPoint& b) {
    const double dx = static_cast<double>(a.x - b.x);
    const double dy = static_cast<double>(a.y - b.y);
    return std::sqrt(dx * dx + dy * dy);
}

void fitPaddings(int available, int& p, int& q) {
    const std::int64_t a = std::max(available, 0);
    // 64 bits keep this sum, and the product below, from overflowing for large paddings.
    const std::int64_t sum = static_cast<std::int64_t>(p) + q;
    if (available < 0) {
        if (sum <= 0)
            return;
        p = 0;
        q = 0;
        return;
    }
    if (a >= sum)
        return;
    // Past the check above, sum is greater than a and hence positive, so the division is defined.
    // Paddings 30 and 10 in a length of 20 give 30 * 20 / 40 = 15 for p and the remaining 5 for q.
    const std::int64_t share = static_cast<std::int64_t>(p) * a / sum;
    // A negative padding can push the share out of range: 30 and -10 in a length of 10 give 15,
    // which is capped at 10 and leaves 0 for q.
    std::int64_t first = std::min(share, a);
    if (first <= 0)
        first = 0;
    p = static_cast<int>(first);
    q = static_cast<int>(a - first);
}

wxRect createInnerRect(const wxRect& rect, int left, int top, int right, int bottom) {
    // The paddings are copies of the arguments, so the caller's values stay as they are. A width
    // of 10 with paddings 8 and 8 gets 5 and 5, and the inner width is 0.
    fitPaddings(rect.width, left, right);
    fitPaddings(rect.height, top, bottom);
    return wxRect(rect.x + left, rect.y + top, std::max(rect.width, 0) - left - right,
                  std::max(rect.height, 0) - top - bottom);
}

wxRect createInnerRect(const wxRect& rect, int padding) {
    return createInnerRect(rect, padding, padding, padding, padding);
}

wxRect createOuterRect(const wxRect& rect, int margin) {
    return wxRect(rect.x - margin, rect.y - margin, rect.width + 2 * margin,
                  rect.height + 2 * margin);
}

wxRect alignRect(const wxRect& outer, wxRect inner, int alignment) {
    inner.x = outer.x;
    if (inner.width <= outer.width) {
        // The mask leaves only the horizontal flags, so vertical ones set in the same value do not
        // disturb the comparison.
        if ((alignment & 0x300) == wxALIGN_CENTRE_HORIZONTAL)
            inner.x = outer.x + (outer.width - inner.width) / 2;
        else if ((alignment & 0x300) == wxALIGN_RIGHT)
            inner.x = outer.x + outer.width - inner.width;
    }
    inner.y = outer.y;
    if (inner.height <= outer.height) {
        if ((alignment & 0xC00) == wxALIGN_CENTRE_VERTICAL)
            inner.y = outer.y + (outer.height - inner.height) / 2;
        else if ((alignment & 0xC00) == wxALIGN_BOTTOM)
            inner.y = outer.y + outer.height - inner.height;
    }
    return inner;
}

double calcAspectRatio(const wxSize& size) {
    if (size.x <= 0 || size.y <= 0)
        return 0.0;
    return static_cast<double>(size.x) / static_cast<double>(size.y);
}

wxSize adjustSizeToAspectRatio(const wxSize& size, double ratio) {
    if (size.x <= 0 || size.y <= 0 || !(ratio > 0.0) || !std::isfinite(ratio))
        return size;
    const double w = size.x;
    const double h = size.y;
    if (w / h == ratio)
        return size;
    // Multiplying the width and dividing the height by the same k keeps the area, and k * k = h *
    // ratio / w yields the ratio: 100 x 100 at ratio 4 gives k = 2 and 200 x 50.
    const double k = std::sqrt(h * ratio / w);
    int W = roundToInt(w * k);
    int H = roundToInt(h / k);
    // A side rounded to 0 gives an infinite or undefined ratio; both compare safely below.
    const double reached = H == 0 ? (W == 0 ? 0.0 : HUGE_VAL) : static_cast<double>(W) / H;
    if (reached > ratio)
        W = floorToInt(H * ratio);
    else if (reached < ratio)
        H = floorToInt(W / ratio);
    return wxSize(W, H);
}

wxSize adjustSizeToAspectRatioWithMinimum(const wxSize& size, double ratio, const wxSize& minimum) {
    wxSize s = adjustSizeToAspectRatio(size, ratio);
    if (s.x < minimum.x || s.y < minimum.y) {
        const wxSize t = adjustSizeToAspectRatio(minimum, ratio);
        s = wxSize(std::max(s.x, t.x), std::max(s.y, t.y));
        s = adjustSizeToAspectRatio(s, ratio);
    }
    return s;
}

wxRect addRectSize(const wxRect& rect, const wxSize& size) {
    return wxRect(rect.x, rect.y, rect.width + size.x, rect.height + size.y);
}

} // namespace geometry
