#pragma once

// Sizes of the painted user interface written once as unscaled base values (the value at
// density factor 1.0) with optional overrides per element style, and the rounding rule that
// turns them into device pixels.

#include "gui/scaling/ElementStyle.h"

#include <wx/gdicmn.h>
#include <wx/string.h>

#include <map>
#include <set>

/// A base value of type T (int, wxSize, wxPoint, wxRect or wxString) with a standard value and
/// at most one override per element style. Cheap to copy; never scaled in place.
template <typename T> class BaseSize {
public:
    BaseSize() : standard_() {}
    BaseSize(const T& value) : standard_(value) {}

    void setStandard(const T& value) { standard_ = value; }
    const T& getStandard() const { return standard_; }

    /// Inserts or replaces the override of one style; returns *this so that constants are
    /// written as one chain, e.g. BaseSize<int>(22).xsmall(16).
    BaseSize& set(ElementStyle style, const T& value) {
        overrides_[style] = value;
        return *this;
    }
    BaseSize& xsmall(const T& value) { return set(ElementStyle::xsmall, value); }
    BaseSize& small(const T& value) { return set(ElementStyle::small, value); }
    BaseSize& normal(const T& value) { return set(ElementStyle::normal, value); }

    /// The override of the style, or the standard value when the style has none (never a
    /// neighbouring style's value).
    const T& get(ElementStyle style) const {
        auto it = overrides_.find(style);
        return it == overrides_.end() ? standard_ : it->second;
    }
    bool isStyled() const { return !overrides_.empty(); }
    std::set<ElementStyle> getStyles() const {
        std::set<ElementStyle> styles;
        for (const auto& [style, value] : overrides_)
            styles.insert(style);
        return styles;
    }

    bool operator==(const BaseSize& other) const {
        return standard_ == other.standard_ && overrides_ == other.overrides_;
    }

private:
    T standard_;
    std::map<ElementStyle, T> overrides_;
};

// Scaling: -1 (unset) stays -1; any other value becomes the nearest integer of value x
// factor, halves rounded away from zero. Texts are never changed.
int scale(int value, double factor);
wxSize scale(const wxSize& value, double factor);
wxPoint scale(const wxPoint& value, double factor);
wxRect scale(const wxRect& value, double factor);
wxString scale(const wxString& value, double factor);

/// The steps that have an override in any of the four bases.
std::set<ElementStyle> uniteStyles(const BaseSize<int>& a, const BaseSize<int>& b,
                                   const BaseSize<int>& c = BaseSize<int>(-1),
                                   const BaseSize<int>& d = BaseSize<int>(-1));

// Arithmetic: the standard values combine; every step that either operand overrides gets the
// combination of the operands' get() values. Division rounds to nearest, halves away from 0;
// the divisor must not be zero.
BaseSize<int> operator+(const BaseSize<int>& a, const BaseSize<int>& b);
BaseSize<int> operator-(const BaseSize<int>& a, const BaseSize<int>& b);
BaseSize<int> operator*(const BaseSize<int>& a, const BaseSize<int>& b);
BaseSize<int> operator/(const BaseSize<int>& a, const BaseSize<int>& b);
BaseSize<int> operator/(const BaseSize<int>& a, int n);

/// Concatenation (left first) of the standard texts and of every styled step's texts.
BaseSize<wxString> operator+(const BaseSize<wxString>& a, const BaseSize<wxString>& b);
/// Subtraction, multiplication and division of texts make no sense: an empty base.
BaseSize<wxString> operator-(const BaseSize<wxString>& a, const BaseSize<wxString>& b);
BaseSize<wxString> operator*(const BaseSize<wxString>& a, const BaseSize<wxString>& b);
BaseSize<wxString> operator/(const BaseSize<wxString>& a, const BaseSize<wxString>& b);

// Field-wise operations on rectangles (division truncates toward zero).
wxRect operator*(const wxRect& r, int n);
wxRect operator/(const wxRect& r, int n);
wxRect operator-(const wxRect& r, int n);
wxRect operator-(const wxRect& a, const wxRect& b);

BaseSize<int> getX(const BaseSize<wxSize>& size);
BaseSize<int> getY(const BaseSize<wxSize>& size);
BaseSize<int> getX(const BaseSize<wxPoint>& point);
BaseSize<int> getY(const BaseSize<wxPoint>& point);

BaseSize<wxSize> toWxBaseSize(const BaseSize<int>& width, const BaseSize<int>& height);
BaseSize<wxPoint> toWxBasePoint(const BaseSize<int>& x, const BaseSize<int>& y);
BaseSize<wxRect> toWxBaseRect(const BaseSize<int>& x, const BaseSize<int>& y,
                              const BaseSize<int>& width, const BaseSize<int>& height);
