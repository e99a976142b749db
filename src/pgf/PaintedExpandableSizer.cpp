/*
 * Implements two sizers, one that stacks its items in one place and one that puts each at its own
 * coordinates. The stacking sizer works in two passes: the first finds the largest width and
 * height, the second lays the expanding items out again at that size. It remembers the input of
 * its last layout to reuse results of unchanged items. The absolute sizer needs one pass, but must
 * scale an element before reading its position. Both skip items without a displayed element and
 * store each new result in its item.
 */
#include "pgf/PaintedExpandableSizer.h"

#include "pgf/Painted.h"

#include <algorithm>

PaintedExpandableSizer::PaintedExpandableSizer(int expected) : PaintedSizer(expected) {
    initType(pgfMask(PGFItemType::PAINTED_EXPANDABLE_SIZER, getTypeMask()),
             PGFItemType::PAINTED_EXPANDABLE_SIZER);
}

// The remembered layout input is not copied, so the first layout of a copy reuses no cached
// result.
PaintedExpandableSizer::PaintedExpandableSizer(const PaintedExpandableSizer& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedSizer(other) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_EXPANDABLE_SIZER);
}

PaintedExpandableSizer* PaintedExpandableSizer::create(int expected) {
    return new PaintedExpandableSizer(expected);
}

LayoutResult PaintedExpandableSizer::useLayout(double scale, ElementStyle style, wxDC* dc,
                                               Boundaries& available, Boundaries& minimum,
                                               LayoutMode mode) {
    // Stays -1 until a displayed item reports a size, which makes an empty stack report -1 x -1.
    int maxWidth = -1;
    int maxHeight = -1;
    bool anyExpand = false;
    const LayoutInput input{scale, style, available, minimum};
    // The comparison has to come before lastInput is overwritten, or each DirtyOnly pass would
    // look like a repeat. The input holds its own copy of the boundaries, taken before any element
    // is laid out.
    const bool sameInput = mode == LayoutMode::DirtyOnly && lastInput == input;
    lastInput = input;
    for (PaintedSizerItem& item : items()) {
        LayoutSupport* element = item.getElement();
        if (!element || !element->isDisplayed())
            continue;
        const bool expands = element->getStyles()->isExpand();
        anyExpand = anyExpand || expands;
        // Nothing in a clean layer changed and it gets what it got: it would come out the
        // same. An expanding one holds its stretched result, so it is laid out again.
        const LayoutResult& cached = item.getLayoutResult();
        if (sameInput && !expands && !element->isDirty() &&
            cached.getOuterBoundaries().hasDimension()) {
            // A reused item still counts towards the maximum; without this the stack would shrink
            // to its newly laid out items.
            maxWidth = std::max(maxWidth, cached.getOuterBoundaries().width);
            maxHeight = std::max(maxHeight, cached.getOuterBoundaries().height);
            continue;
        }
        LayoutResult result = element->layout(scale, style, dc, available, minimum, mode);
        maxWidth = std::max(maxWidth, result.getOuterBoundaries().width);
        maxHeight = std::max(maxHeight, result.getOuterBoundaries().height);
        item.setLayoutResult(std::move(result));
    }
    // Width and height are maximised separately: items of 100 x 20 and 60 x 40 give 100 x 40,
    // which neither item has.
    const Boundaries all(available.x, available.y, maxWidth, maxHeight);
    if (anyExpand) {
        for (PaintedSizerItem& item : items()) {
            LayoutSupport* element = item.getElement();
            if (!element || !element->isDisplayed() || !element->getStyles()->isExpand())
                continue;
            // Passing the common size as both the available and the minimum boundaries is what
            // stretches the element. This result replaces the one from the first pass and no
            // longer affects the size of the stack.
            item.setLayoutResult(element->layout(scale, style, dc, all, all, mode));
        }
    }
    return LayoutResult(all);
}

PaintedAbsoluteSizer::PaintedAbsoluteSizer(int expected) : PaintedSizer(expected) {
    initType(pgfMask(PGFItemType::PAINTED_ABSOLUTE_SIZER, getTypeMask()),
             PGFItemType::PAINTED_ABSOLUTE_SIZER);
}

PaintedAbsoluteSizer::PaintedAbsoluteSizer(const PaintedAbsoluteSizer& other)
    : TypedObjectBase(other), ScalingSupport(), PaintedSizer(other) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_ABSOLUTE_SIZER);
}

PaintedAbsoluteSizer* PaintedAbsoluteSizer::create(int expected) {
    return new PaintedAbsoluteSizer(expected);
}

void PaintedAbsoluteSizer::addPainted(Painted* painted, const BaseSize<wxPoint>& position) {
    PaintedSizer::addPainted(painted);
    // The position lives in the element's own Styles, so painted must not be null, and changing
    // those Styles later moves the element.
    painted->getStyles()->setScaledLeftTop(position);
}

LayoutResult PaintedAbsoluteSizer::useLayout(double scale, ElementStyle style, wxDC* dc,
                                             Boundaries& available, Boundaries&, LayoutMode mode) {
    int right = -1;
    int bottom = -1;
    for (PaintedSizerItem& item : items()) {
        LayoutSupport* element = item.getElement();
        if (!element || !element->isDisplayed())
            continue;
        // The element's Styles are scaled by its own layout; bring them to this pass's factor
        // first so that the position is read at the right density.
        element->scale(scale, style);
        const Styles* s = element->getStyles();
        // Left and top count from the sizer's origin: an origin of 10 and a left of 25 place the
        // element at 35. The -1 values set no width or height, so the element takes the size it
        // wants.
        const Boundaries at(available.x + s->getLeft(), available.y + s->getTop(), -1, -1);
        LayoutResult result = element->layout(scale, style, dc, at, at, mode);
        right = std::max(right, result.getPosition().x + result.getOuterBoundaries().width);
        bottom = std::max(bottom, result.getPosition().y + result.getOuterBoundaries().height);
        item.setLayoutResult(std::move(result));
    }
    return LayoutResult(Boundaries(available.x, available.y, right, bottom));
}
