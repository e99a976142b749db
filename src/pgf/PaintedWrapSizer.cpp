/*
 * Places items with a pen that moves right by each item's width and returns to the left edge one
 * row height lower when a row ends. A layout pass stores size, position and a valid flag in each
 * displayed item's layout result, and getItemRect later reads them from there. In DirtyOnly mode
 * the sizes of unchanged items are reused, but their positions are computed anew, since an earlier
 * item may have grown or vanished.
 */
#include "pgf/PaintedWrapSizer.h"

#include "pgf/PaintedChar.h"

#include <algorithm>

PaintedWrapSizer::PaintedWrapSizer(int expectedItemCount) : PaintedSizer(expectedItemCount) {
    initType(pgfMask(PGFItemType::PAINTED_WRAP_SIZER, getTypeMask()),
             PGFItemType::PAINTED_WRAP_SIZER);
}

// TypedObjectBase and ScalingSupport are virtual bases, which the most derived class must
// initialise itself. Without its entry here, TypedObjectBase would be default-constructed instead
// of copied.
PaintedWrapSizer::PaintedWrapSizer(const PaintedWrapSizer& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedSizer(other) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_WRAP_SIZER);
}

PaintedWrapSizer* PaintedWrapSizer::create(int expectedItemCount) {
    return new PaintedWrapSizer(expectedItemCount);
}

std::optional<wxRect> PaintedWrapSizer::getItemRect(std::size_t index) const {
    if (index >= size())
        return std::nullopt;
    const LayoutResult& result = getSizerItems()[index].getLayoutResult();
    if (!result.isValid() || !result.getOuterBoundaries().hasDimension())
        return std::nullopt;
    const Boundaries& outer = result.getOuterBoundaries();
    return wxRect(result.getPosition(), wxSize(outer.width, outer.height));
}

bool PaintedWrapSizer::isForceBreak(const LayoutSupport* element) {
    if (!element || element->getType() != TYPE_PAINTED)
        return false;
    const auto* character = dynamic_cast<const PaintedChar*>(element);
    return character && character->isForceBreak();
}

// The size decides, not the valid flag, so an item marked invalid while hidden can still be reused
// once it is displayed again.
bool PaintedWrapSizer::shouldReuseLayout(const PaintedSizerItem& item, const LayoutSupport* element,
                                         LayoutMode mode) {
    return mode == LayoutMode::DirtyOnly && !element->isDirty() &&
           item.getLayoutResult().getOuterBoundaries().hasDimension();
}

LayoutResult PaintedWrapSizer::useLayout(double scale, ElementStyle style, wxDC* dc,
                                         Boundaries& available, Boundaries& minimum,
                                         LayoutMode mode) {
    return layoutItems(scale, style, dc, available, minimum, mode);
}

// Example with origin (0, 0), limit 100, no minimum and items of 40x10, 50x20 and 30x10: the first
// two stand at x 0 and 40, the third would end at 120 and goes to (0, 20). The result is 90 wide
// and 30 high.
LayoutResult PaintedWrapSizer::layoutItems(double scale, ElementStyle style, wxDC* dc,
                                           const Boundaries& available, const Boundaries& minimum,
                                           LayoutMode mode) {
    const int limit = available.width;
    // A width of -1 means no limit; then only forced breaks start a new row.
    const bool limited = limit != -1;
    const wxPoint origin = available.GetPosition();
    wxPoint pen = origin;
    int rowHeight = 0;
    int usedWidth = 0;
    int usedHeight = 0;
    const Boundaries natural(0, 0, -1, -1);
    for (PaintedSizerItem& item : items()) {
        LayoutSupport* element = item.getElement();
        if (!element)
            continue;
        // A hidden item takes no room. Marking its result invalid makes getItemRect return nothing
        // for it instead of its old place.
        if (!element->isDisplayed()) {
            item.getLayoutResult().setValid(false);
            element->clearDirty();
            continue;
        }
        if (!shouldReuseLayout(item, element, mode)) {
            // The item was found in need of layout, so a painted element is forced; other elements
            // get the caller's mode passed on.
            const LayoutMode own = element->getType() == TYPE_PAINTED ? LayoutMode::Force : mode;
            item.setLayoutResult(element->layout(scale, style, dc, natural, natural, own));
        }
        // A reference into the item, so the position set below also reaches items whose size was
        // reused.
        LayoutResult& result = item.getLayoutResult();
        const int w = result.getOuterBoundaries().width;
        const int h = result.getOuterBoundaries().height;
        // Handled ahead of the wrap test, so a break character stays at the end of its row even
        // when it crosses the limit. Its own height counts too: a break alone in a row, 12 high,
        // moves the pen down by 12 and so leaves an empty line.
        if (isForceBreak(element)) {
            result.setPosition(pen);
            result.setValid(true);
            usedWidth = std::max(usedWidth, pen.x - origin.x + w);
            pen.y += std::max(rowHeight, h);
            usedHeight = pen.y - origin.y;
            pen.x = origin.x;
            rowHeight = 0;
            continue;
        }
        // An item that ends exactly at the limit still fits.
        if (limited && pen.x > origin.x && pen.x - origin.x + w > limit) {
            usedWidth = std::max(usedWidth, pen.x - origin.x);
            pen.y += rowHeight;
            pen.x = origin.x;
            rowHeight = 0;
        }
        result.setPosition(pen);
        result.setValid(w >= 0 && h >= 0);
        pen.x += w;
        rowHeight = std::max(rowHeight, h);
        usedWidth = std::max(usedWidth, pen.x - origin.x);
        usedHeight = std::max(usedHeight, pen.y - origin.y + rowHeight);
    }
    int width = std::max(usedWidth, minimum.width == -1 ? 0 : minimum.width);
    // The limit wins over both the content and the minimum: with limit 100 and a minimum of 120
    // the width is 100. The height has no such cap.
    if (limited && limit < width)
        width = limit;
    const int height = std::max(usedHeight, minimum.height == -1 ? 0 : minimum.height);
    return LayoutResult(Boundaries(origin.x, origin.y, width, height));
}
