#pragma once

#include <algorithm>
#include <array>
#include <span>

/// Window-width breakpoints in pixels, ascending.
inline constexpr std::array<int, 13> HORIZONTAL_BREAKPOINTS{
    0, 960, 1200, 1500, 1800, 2100, 2400, 2700, 3000, 3600, 4200, 6000, 7200};
/// Window-height breakpoints in pixels, ascending.
inline constexpr std::array<int, 3> VERTICAL_BREAKPOINTS{0, 1080, 1440};

/// Maps a window extent to its breakpoint: the largest entry not greater than `extent`, or the
/// first entry when `extent` is below all of them. `breakpoints` must be ascending and not empty.
constexpr int breakpointFor(std::span<const int> breakpoints, int extent) {
    const auto above = std::upper_bound(breakpoints.begin(), breakpoints.end(), extent);
    return above == breakpoints.begin() ? breakpoints.front() : *(above - 1);
}
