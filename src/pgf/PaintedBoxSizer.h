#pragma once

#include "pgf/PaintedSizer.h"

#include <wx/defs.h>

#include <cstdint>

/// Stacks its items along one axis with a fixed gap (the scaled space of its Styles), stretches
/// expanding items across, shares spare room by proportion, aligns narrower items across the
/// axis, and lets positioned items sit on the flow without taking room. A DirtyOnly layout of a
/// sizer whose shown items are all in flow and not proportional re-lays only the dirty items
/// (and those without a laid-out size) and moves the others.
class PaintedBoxSizer : public PaintedSizer {
public:
    /// The first argument is the expected item count.
    PaintedBoxSizer(int expectedItemCount, wxOrientation orientation);
    PaintedBoxSizer(Styles* sharedStyles, int expectedItemCount, wxOrientation orientation);
    PaintedBoxSizer(const PaintedBoxSizer& other);

    static PaintedBoxSizer* create(int expectedItemCount, wxOrientation orientation);
    static PaintedBoxSizer* create(Styles* sharedStyles, int expectedItemCount,
                                   wxOrientation orientation, bool exposeFullScope);

    PaintedBoxSizer* clone() const override { return new PaintedBoxSizer(*this); }
    wxOrientation getOrientation() const { return orientation; }

    /// Every displayed item holds an in-flow, non-proportional element. Decided again only when
    /// the items or the flow revision of the Styles moved since the last decision (a recount
    /// of rows walks none of them).
    bool supportsDirtyOnlyFastPath() const;
    /// How many times the items were walked to decide the fast path (for tests).
    std::uint64_t getFlowCheckCount() const { return flowCheckCount; }
    /// Places the moved items within the last layout when it was laid out without a limit
    /// along its axis (so no item's size depends on where it sits), is still clean, every item
    /// from the first to the last one that changes place is shown, clean, not proportional and
    /// placed, and what follows them keeps its place: those items then fill the same stretch
    /// in the new order, layers where the flow now puts them; the others keep their places.
    bool moveRangeInPlace(std::size_t first, std::size_t count, std::size_t dest) override;

protected:
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;

private:
    LayoutResult layoutFull(double scale, ElementStyle style, wxDC* dc, const Boundaries& available,
                            LayoutMode mode);
    LayoutResult layoutDirtyOnly(double scale, ElementStyle style, wxDC* dc,
                                 const Boundaries& available);
    void applyCrossAxisAlignment(int largestCross, const Boundaries& available);

    wxOrientation orientation;
    /// The room along the axis in the last layout (-1: unlimited).
    int laidOutMain = 0;
    // The last decision of supportsDirtyOnlyFastPath and the revisions it was made at.
    mutable bool flowDecided = false;
    mutable bool allInFlow = false;
    mutable std::uint64_t decidedItemsRevision = 0;
    mutable std::uint64_t decidedFlowRevision = 0;
    mutable std::uint64_t flowCheckCount = 0;
};
