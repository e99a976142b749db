#pragma once

#include "pgf/Boundaries.h"
#include "pgf/PaintedScope.h"

#include <optional>
#include <vector>

/// What laying out one element yields: where it was placed in its container, its whole box
/// (outer Boundaries, margins included) and content box (inner Boundaries) at the origin, the
/// scopes it exposes relative to its position, and whether it fitted where it was put.
class LayoutResult {
public:
    /// The empty result (all initial values, valid).
    LayoutResult() = default;
    /// A result whose inner Boundaries are the given ones: what a layout hook returns.
    explicit LayoutResult(const Boundaries& inner) : innerBoundaries(inner) {}

    const wxPoint& getPosition() const { return position; }
    void setPosition(const wxPoint& value) { position = value; }

    const Boundaries& getOuterBoundaries() const { return outerBoundaries; }
    Boundaries& getOuterBoundaries() { return outerBoundaries; }
    void setOuterBoundaries(const Boundaries& value) { outerBoundaries = value; }
    const Boundaries& getInnerBoundaries() const { return innerBoundaries; }
    Boundaries& getInnerBoundaries() { return innerBoundaries; }
    void setInnerBoundaries(const Boundaries& value) { innerBoundaries = value; }

    /// The element's box in its container's coordinates: at the position, outer size.
    Boundaries getClientBoundaries() const {
        return Boundaries(position.x, position.y, outerBoundaries.width, outerBoundaries.height);
    }

    bool isValid() const { return valid; }
    void setValid(bool value) { valid = value; }

    /// No scopes (the boundaries are not looked at).
    bool isEmpty() const { return scopes.empty(); }
    bool hasScopes() const { return !scopes.empty(); }
    int getScopeCount() const { return static_cast<int>(scopes.size()); }
    void reserveScopes(std::size_t count) { scopes.reserve(count); }

    template <typename Target>
    LayoutResult& addScope(Target* target, const wxRect& rect, ScopeId id) {
        scopes.emplace_back(target, rect, id);
        return *this;
    }
    LayoutResult& addScope(const PaintedScope& scope) {
        scopes.push_back(scope);
        return *this;
    }
    const std::vector<PaintedScope>& getScopes() const { return scopes; }
    std::vector<PaintedScope>& getScopes() { return scopes; }
    void setScopes(std::vector<PaintedScope> value) { scopes = std::move(value); }
    std::vector<PaintedScope> copyScopes() const { return scopes; }

    /// The first scope of ScopeId -10, if any.
    std::optional<PaintedScope> getFullScope() const {
        for (const PaintedScope& scope : scopes)
            if (scope.getId() == FULL_SCOPE_ID)
                return scope;
        return std::nullopt;
    }

private:
    wxPoint position{0, 0};
    Boundaries outerBoundaries;
    Boundaries innerBoundaries;
    std::vector<PaintedScope> scopes;
    bool valid = true;
};
