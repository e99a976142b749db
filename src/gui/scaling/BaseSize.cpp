/*
 * Implements scaling, arithmetic and composition for base values that carry overrides per element
 * style. The operations on bases share one pattern: compute the standard value, then visit each
 * style overridden in an operand and compute again from get(), which falls back to the standard
 * value. Results are new objects, so operands stay unchanged. Only the int overload of scale
 * treats -1 as unset; the arithmetic handles it as an ordinary number, so -1 + 4 gives 3.
 */
#include "gui/scaling/BaseSize.h"

#include <cmath>

namespace {

// Halves move away from zero: 2.5 becomes 3 and -2.5 becomes -3. A plain cast would cut both to 2
// and -2.
int roundHalfAway(double v) {
    return static_cast<int>(std::lround(v));
}

template <typename Op>
BaseSize<int> combine(const BaseSize<int>& a, const BaseSize<int>& b, Op op) {
    // Adding 22 with xsmall 16 to 4 with small 6 gives standard 26, xsmall 16 + 4 = 20 and small
    // 22 + 6 = 28.
    BaseSize<int> result(op(a.getStandard(), b.getStandard()));
    for (ElementStyle style : uniteStyles(a, b))
        result.set(style, op(a.get(style), b.get(style)));
    return result;
}

} // namespace

int scale(int value, double factor) {
    // Tested before multiplying, since -1 at factor 1.5 would become -2 and no longer read as
    // unset.
    if (value == -1)
        return -1;
    return roundHalfAway(value * factor);
}

wxSize scale(const wxSize& value, double factor) {
    return wxSize(scale(value.x, factor), scale(value.y, factor));
}

wxPoint scale(const wxPoint& value, double factor) {
    return wxPoint(scale(value.x, factor), scale(value.y, factor));
}

wxRect scale(const wxRect& value, double factor) {
    // Position and size are rounded separately, so the right edge can differ from a scaled edge: x
    // 1 and width 1 at factor 1.5 give 2 + 2 = 4, while scaling the edge 2 gives 3.
    return wxRect(scale(value.GetPosition(), factor), scale(value.GetSize(), factor));
}

wxString scale(const wxString& value, double) {
    return value;
}

std::set<ElementStyle> uniteStyles(const BaseSize<int>& a, const BaseSize<int>& b,
                                   const BaseSize<int>& c, const BaseSize<int>& d) {
    // The default arguments for c and d have no overrides and so add no style.
    std::set<ElementStyle> styles = a.getStyles();
    for (const BaseSize<int>* base : {&b, &c, &d})
        for (ElementStyle style : base->getStyles())
            styles.insert(style);
    return styles;
}

BaseSize<int> operator+(const BaseSize<int>& a, const BaseSize<int>& b) {
    return combine(a, b, [](int x, int y) { return x + y; });
}

BaseSize<int> operator-(const BaseSize<int>& a, const BaseSize<int>& b) {
    return combine(a, b, [](int x, int y) { return x - y; });
}

BaseSize<int> operator*(const BaseSize<int>& a, const BaseSize<int>& b) {
    return combine(a, b, [](int x, int y) { return x * y; });
}

BaseSize<int> operator/(const BaseSize<int>& a, const BaseSize<int>& b) {
    // Converting to double first keeps the fraction for rounding: 7 / 2 gives 4, not 3. Each
    // override of b is a divisor too, so it must be nonzero like the standard value.
    return combine(a, b, [](int x, int y) { return roundHalfAway(double(x) / double(y)); });
}

BaseSize<int> operator/(const BaseSize<int>& a, int n) {
    BaseSize<int> result(roundHalfAway(double(a.getStandard()) / n));
    for (ElementStyle style : a.getStyles())
        result.set(style, roundHalfAway(double(a.get(style)) / n));
    return result;
}

BaseSize<wxString> operator+(const BaseSize<wxString>& a, const BaseSize<wxString>& b) {
    // Operand order matters for texts, so a stays on the left here and in the overrides.
    BaseSize<wxString> result(a.getStandard() + b.getStandard());
    std::set<ElementStyle> styles = a.getStyles();
    for (ElementStyle style : b.getStyles())
        styles.insert(style);
    for (ElementStyle style : styles)
        result.set(style, a.get(style) + b.get(style));
    return result;
}

BaseSize<wxString> operator-(const BaseSize<wxString>&, const BaseSize<wxString>&) {
    // The result has no overrides either, even when the operands do.
    return BaseSize<wxString>(wxString());
}
BaseSize<wxString> operator*(const BaseSize<wxString>&, const BaseSize<wxString>&) {
    return BaseSize<wxString>(wxString());
}
BaseSize<wxString> operator/(const BaseSize<wxString>&, const BaseSize<wxString>&) {
    return BaseSize<wxString>(wxString());
}

wxRect operator*(const wxRect& r, int n) {
    return wxRect(r.x * n, r.y * n, r.width * n, r.height * n);
}
wxRect operator/(const wxRect& r, int n) {
    // Integer division drops the fraction, so -3 / 2 gives -1, unlike the rounding division of
    // bases.
    return wxRect(r.x / n, r.y / n, r.width / n, r.height / n);
}
wxRect operator-(const wxRect& r, int n) {
    // n also comes off width and height: (10, 10, 50, 20) - 4 gives (6, 6, 46, 16), which moves
    // the right edge from 60 to 52.
    return wxRect(r.x - n, r.y - n, r.width - n, r.height - n);
}
wxRect operator-(const wxRect& a, const wxRect& b) {
    return wxRect(a.x - b.x, a.y - b.y, a.width - b.width, a.height - b.height);
}

namespace {

template <typename T, typename F> BaseSize<int> component(const BaseSize<T>& base, F f) {
    // Applies f to the standard value and each override, so the result has the same styles as its
    // source.
    BaseSize<int> result(f(base.getStandard()));
    for (ElementStyle style : base.getStyles())
        result.set(style, f(base.get(style)));
    return result;
}

} // namespace

BaseSize<int> getX(const BaseSize<wxSize>& size) {
    return component(size, [](const wxSize& s) { return s.x; });
}
BaseSize<int> getY(const BaseSize<wxSize>& size) {
    return component(size, [](const wxSize& s) { return s.y; });
}
BaseSize<int> getX(const BaseSize<wxPoint>& point) {
    return component(point, [](const wxPoint& p) { return p.x; });
}
BaseSize<int> getY(const BaseSize<wxPoint>& point) {
    return component(point, [](const wxPoint& p) { return p.y; });
}

BaseSize<wxSize> toWxBaseSize(const BaseSize<int>& width, const BaseSize<int>& height) {
    BaseSize<wxSize> result(wxSize(width.getStandard(), height.getStandard()));
    // A style set on one side only still needs an entry: width 20 with xsmall 16 and height 10
    // give xsmall (16, 10).
    for (ElementStyle style : uniteStyles(width, height))
        result.set(style, wxSize(width.get(style), height.get(style)));
    return result;
}

BaseSize<wxPoint> toWxBasePoint(const BaseSize<int>& x, const BaseSize<int>& y) {
    BaseSize<wxPoint> result(wxPoint(x.getStandard(), y.getStandard()));
    for (ElementStyle style : uniteStyles(x, y))
        result.set(style, wxPoint(x.get(style), y.get(style)));
    return result;
}

BaseSize<wxRect> toWxBaseRect(const BaseSize<int>& x, const BaseSize<int>& y,
                              const BaseSize<int>& width, const BaseSize<int>& height) {
    BaseSize<wxRect> result(
        wxRect(x.getStandard(), y.getStandard(), width.getStandard(), height.getStandard()));
    // One override among the four inputs is enough to create a whole rectangle for that style; the
    // other fields take their standard values.
    for (ElementStyle style : uniteStyles(x, y, width, height))
        result.set(style, wxRect(x.get(style), y.get(style), width.get(style), height.get(style)));
    return result;
}
