#pragma once

// The small geometry library of the layout hooks: turning a preferred size into one that
// respects minimum and available sizes (-1 = unlimited or not given), paddings that shrink to
// fit, alignment and aspect ratios. Pure functions on 32-bit ints.

#include "pgf/Boundaries.h"

#include <wx/defs.h>
#include <wx/gdicmn.h>

#include <initializer_list>
#include <vector>

namespace geometry {

/// Component-wise minimum that ignores -1; -1 only where every component was -1.
wxSize imin(std::initializer_list<wxSize> sizes);
/// Component-wise maximum starting at (-1, -1).
wxSize imax(std::initializer_list<wxSize> sizes);
wxSize imax(const std::vector<wxSize>& sizes);
/// Component-wise maximum starting at (0, 0), so never negative.
wxPoint imax(std::initializer_list<wxPoint> points);

/// The preferred size raised to the minimum, then lowered to the available size (available
/// wins over minimum; -1 limits nothing).
wxSize calcSize(const wxRect& available, const wxRect& minimum, const wxSize& preferred);
wxRect calcRect(const wxRect& available, const wxRect& minimum, const wxSize& preferred);
wxRect calcRect(const wxRect& available, const wxRect& minimum, const std::vector<wxSize>& sizes);
Boundaries calcBoundaries(const wxRect& available, const wxRect& minimum, const wxSize& preferred);
Boundaries calcBoundaries(const wxRect& available, const wxRect& minimum,
                          const std::vector<wxSize>& sizes);

bool isPointLeftOfRectMiddle(const wxPoint& point, const wxRect& rect);
bool isPointTopOfRectMiddle(const wxPoint& point, const wxRect& rect);
double calcDistance(const wxPoint& a, const wxPoint& b);

/// Paddings p and q of one axis that do not fit into the length a are scaled down in proportion
/// so that together they fill it; a negative length counts as 0.
void fitPaddings(int available, int& p, int& q);
/// The rectangle shrunk by four fitted paddings; never of negative size.
wxRect createInnerRect(const wxRect& rect, int left, int top, int right, int bottom);
wxRect createInnerRect(const wxRect& rect, int padding);
wxRect createOuterRect(const wxRect& rect, int margin);
/// Moves inner inside outer by the toolkit alignment flags; an inner rectangle larger than the
/// outer one is put at the outer one's near edge. The size is not changed.
wxRect alignRect(const wxRect& outer, wxRect inner, int alignment);

/// Width / height; 0.0 when either is not positive (unset, empty or negative).
double calcAspectRatio(const wxSize& size);
/// Keeps the area and reaches the ratio without exceeding it. A size or ratio that is not
/// positive is returned unchanged.
wxSize adjustSizeToAspectRatio(const wxSize& size, double ratio);
wxSize adjustSizeToAspectRatioWithMinimum(const wxSize& size, double ratio, const wxSize& minimum);
wxRect addRectSize(const wxRect& rect, const wxSize& size);

} // namespace geometry
