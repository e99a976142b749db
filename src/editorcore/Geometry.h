#pragma once

/// Points, sizes and rectangles of the editor's layout in pixels, without the toolkit. A value
/// of -1 everywhere stands for "not set" (`NULL_RECT`).
struct CorePoint {
    int x = 0;
    int y = 0;
    bool operator==(const CorePoint&) const = default;
};

struct CoreSize {
    int width = 0;
    int height = 0;
    bool operator==(const CoreSize&) const = default;
};

struct CoreRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    int getRight() const { return x + width - 1; }
    int getBottom() const { return y + height - 1; }
    bool contains(const CorePoint& p) const {
        return p.x >= x && p.y >= y && p.x < x + width && p.y < y + height;
    }
    /// Both have a positive area and share at least one pixel.
    bool intersects(const CoreRect& o) const {
        return width > 0 && height > 0 && o.width > 0 && o.height > 0 && x < o.x + o.width &&
               o.x < x + width && y < o.y + o.height && o.y < y + height;
    }
    bool operator==(const CoreRect&) const = default;
};

/// The rectangle that stands for "not set".
inline constexpr CoreRect NULL_RECT{-1, -1, -1, -1};

/// The point that stands for "none" (no mouse, nothing drawn).
inline constexpr CorePoint NO_POINT{-1, -1};
