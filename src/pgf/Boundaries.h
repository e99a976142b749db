#pragma once

#include <wx/gdicmn.h>

/// A rectangle of the layout protocol: width or height -1 means that dimension is unlimited, x
/// or y -1 that the position is not given. The default is (0, 0, -1, -1): at the origin,
/// unlimited. A plain value.
class Boundaries : public wxRect {
public:
    static const Boundaries NULL_BOUNDARIES;

    Boundaries() : wxRect(0, 0, -1, -1) {}
    Boundaries(const wxRect& rect) : wxRect(rect) {}
    Boundaries(const wxPoint& position, const wxSize& size) : wxRect(position, size) {}
    Boundaries(int x, int y, int width, int height) : wxRect(x, y, width, height) {}

    bool isWidthLimited() const { return width != -1; }
    bool isHeightLimited() const { return height != -1; }
    /// None of x, y, width and height is -1.
    bool IsFullySpecified() const { return x != -1 && y != -1 && width != -1 && height != -1; }
    /// Position given and at least 1 x 1.
    bool hasDimension() const { return x != -1 && y != -1 && width >= 1 && height >= 1; }

    /// Moves the position and keeps the far edges: a limited width (height) shrinks by dx (dy),
    /// an unlimited one stays -1.
    void moveXY(int dx, int dy);
    void moveX(int dx) { moveXY(dx, 0); }
    void moveY(int dy) { moveXY(0, dy); }

    Boundaries& originate() {
        x = 0;
        y = 0;
        return *this;
    }
    bool isOriginAligned() const { return x == 0 && y == 0; }

    /// Plain additions; only for limited values.
    void increaseWidth(int delta) { width += delta; }
    void increaseHeight(int delta) { height += delta; }
};
