/*
 * Paints the drop line as one filled inner scope. The scope is added in useDefineInnerScopes, is
 * given the inner boundaries at each layout and is filled with the background when drawn; the base
 * class's layout has to run first, since its result supplies those boundaries.
 */
#include "dnd/PaintedLineDropIndicator.h"

#include "pgf/LayoutResult.h"
#include "pgf/PGFItemType.h"

PaintedLineDropIndicator::PaintedLineDropIndicator() {
    initType(pgfMask(PGFItemType::PAINTED_LINE_DROP_INDICATOR, getTypeMask()),
             PGFItemType::PAINTED_LINE_DROP_INDICATOR);
    setMaxExposedScopeCount(2);
}

PaintedLineDropIndicator::PaintedLineDropIndicator(const PaintedLineDropIndicator& other)
    : TypedObjectBase(other), ScalingSupport(), Painted(other) {
    initType(other.getTypeMask(), PGFItemType::PAINTED_LINE_DROP_INDICATOR);
    // Looked up in the copy itself, not taken over from other.
    lineScope = findScope(LINE_SCOPE);
}

void PaintedLineDropIndicator::useDefineInnerScopes() {
    lineScope = addInnerScope(LINE_SCOPE, true);
}

LayoutResult PaintedLineDropIndicator::useLayout(double scale, ElementStyle style, wxDC* dc,
                                                 Boundaries& available, Boundaries& minimum,
                                                 LayoutMode mode) {
    LayoutResult result = Painted::useLayout(scale, style, dc, available, minimum, mode);
    // Covers a layout that starts without a known line scope.
    if (!lineScope)
        lineScope = findScope(LINE_SCOPE);
    if (lineScope)
        lineScope->setRect(result.getInnerBoundaries());
    return result;
}

void PaintedLineDropIndicator::useDraw(const InnerScope& scope) {
    if (scope.getId() == LINE_SCOPE)
        drawBackground(scope.getRect(), FULL_SCOPE_ID, 0);
}
