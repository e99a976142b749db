#pragma once

#include "gui/InnerScope.h"
#include "pgf/LayoutReference.h"

#include <wx/gdicmn.h>

/// A scope as the scene sees it: which object, which ScopeId and which rectangle. The rectangle
/// is relative to the element's position inside a layout result, in panel coordinates inside a
/// panel's tree and in the caller's coordinates in query results.
class PaintedScope {
public:
    /// The empty scope: no reference, ScopeId -100, rectangle (0, 0, 0, 0).
    PaintedScope() = default;
    PaintedScope(Painted* painted, const wxRect& rect, ScopeId id)
        : reference(painted), id(id), rect(rect) {}
    PaintedScope(PaintedPanel* panel, const wxRect& rect, ScopeId id)
        : reference(panel), id(id), rect(rect) {}
    PaintedScope(PaintedSizer* sizer, const wxRect& rect, ScopeId id)
        : reference(sizer), id(id), rect(rect) {}
    PaintedScope(const LayoutReference& reference, const wxRect& rect, ScopeId id)
        : reference(reference), id(id), rect(rect) {}

    const LayoutReference& getReference() const { return reference; }
    const wxRect& getRect() const { return rect; }
    wxRect& getRect() { return rect; }
    void setRect(const wxRect& value) { rect = value; }
    void setWidth(int width) { rect.width = width; }
    void setHeight(int height) { rect.height = height; }
    ScopeId getId() const { return id; }
    void addOffset(const wxPoint& offset) { rect.Offset(offset); }
    bool isEmpty() const { return reference.isEmpty() && id == EMPTY_SCOPE_ID; }

    /// Same ScopeId and same referenced object; the rectangle does not count.
    bool operator==(const PaintedScope& other) const {
        return id == other.id && reference == other.reference;
    }
    /// The reference is set, the position given and the size at least 1 x 1.
    bool isFullySpecified() const {
        return !reference.isEmpty() && rect.x != -1 && rect.y != -1 && rect.width > 0 &&
               rect.height > 0;
    }

    /// The referenced object's isEnabled for this scope's id; false for an empty reference.
    bool isEnabled() const;

    // Orders, strict comes-before tests for sorting. Hover and click: scopes of painted
    // elements first, the higher z-index, then the higher ScopeId first; then panel scopes; then
    // the rest. Drawing: the same with the elements' comparison reversed (topmost drawn last).
    static bool compareByHoverOrder(const PaintedScope& a, const PaintedScope& b);
    static bool compareByClickOrder(const PaintedScope& a, const PaintedScope& b);
    static bool compareByDrawingOrder(const PaintedScope& a, const PaintedScope& b);
    static bool compareByY(const PaintedScope& a, const PaintedScope& b);

private:
    LayoutReference reference;
    ScopeId id = EMPTY_SCOPE_ID;
    wxRect rect{0, 0, 0, 0};
};
