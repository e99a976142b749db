#pragma once

#include "pgf/PaintedSizer.h"

#include <optional>

/// Flows its items left to right without gaps and starts a new row when an item would cross
/// the right edge, or after a character that forces a line break. Items in a row share the
/// row's top edge; an item wider than the row at its start stays there and overflows. Every
/// item gets unlimited room, so its size does not depend on the row it lands in; a DirtyOnly
/// layout lays out again only dirty items and items without a usable size, and moves the rest.
class PaintedWrapSizer : public PaintedSizer {
public:
    explicit PaintedWrapSizer(int expectedItemCount = DEFAULT_EXPECTED_ITEM_COUNT);
    PaintedWrapSizer(const PaintedWrapSizer& other);
    static PaintedWrapSizer* create(int expectedItemCount);
    PaintedWrapSizer* clone() const override { return new PaintedWrapSizer(*this); }

    /// Position and outer size of the item at the index; nothing when the index is out of
    /// range or the item has no valid laid-out size.
    std::optional<wxRect> getItemRect(std::size_t index) const;
    /// A painted character that forces a line break.
    static bool isForceBreak(const LayoutSupport* element);
    static bool shouldReuseLayout(const PaintedSizerItem& item, const LayoutSupport* element,
                                  LayoutMode mode);

protected:
    LayoutResult useLayout(double scale, ElementStyle style, wxDC* dc, Boundaries& available,
                           Boundaries& minimum, LayoutMode mode) override;

private:
    LayoutResult layoutItems(double scale, ElementStyle style, wxDC* dc,
                             const Boundaries& available, const Boundaries& minimum,
                             LayoutMode mode);
};
