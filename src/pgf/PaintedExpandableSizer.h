#pragma once

#include "pgf/PaintedSizer.h"

#include <optional>

/// Lays all its items on top of each other at its origin, takes the size of the largest and
/// stretches the expanding items to it (layers that share one place). Reports -1 x -1 when no
/// element is displayed. A DirtyOnly layout given what the last layout was given keeps the
/// results of the clean items that do not expand instead of laying them out again.
class PaintedExpandableSizer : public PaintedSizer {
public:
    explicit PaintedExpandableSizer(int expectedItemCount = DEFAULT_EXPECTED_ITEM_COUNT);
    PaintedExpandableSizer(const PaintedExpandableSizer& other);
    static PaintedExpandableSizer* create(int expectedItemCount);
    PaintedExpandableSizer* clone() const override { return new PaintedExpandableSizer(*this); }

protected:
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;

private:
    struct LayoutInput {
        double scale = 0.0;
        ElementStyle style = ElementStyle::normal;
        Boundaries available;
        Boundaries minimum;
        bool operator==(const LayoutInput& other) const = default;
    };
    std::optional<LayoutInput> lastInput;
};

/// Places each item at the position given in the item's own Styles (getLeft, getTop) and
/// reports the extent of the placed elements from its origin (-1 x -1 when none is displayed).
class PaintedAbsoluteSizer : public PaintedSizer {
public:
    explicit PaintedAbsoluteSizer(int expectedItemCount = DEFAULT_EXPECTED_ITEM_COUNT);
    PaintedAbsoluteSizer(const PaintedAbsoluteSizer& other);
    static PaintedAbsoluteSizer* create(int expectedItemCount);
    PaintedAbsoluteSizer* clone() const override { return new PaintedAbsoluteSizer(*this); }

    using PaintedSizer::addPainted;
    /// Adds the element and gives it the scalable position, which follows the density.
    void addPainted(Painted* painted, const BaseSize<wxPoint>& position);

protected:
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;
};
