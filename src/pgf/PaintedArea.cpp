/*
 * Registers the area's type bits on top of those of Painted and passes colour and size on to the
 * Styles; layout and drawing are inherited.
 */
#include "pgf/PaintedArea.h"

PaintedArea::PaintedArea() {
    initialise();
}

PaintedArea::PaintedArea(const wxColour& colour) {
    initialise();
    setBackgroundColour(colour);
}

PaintedArea::PaintedArea(const BaseSize<wxSize>& size, const wxColour& colour) {
    initialise();
    setScaledSize(size);
    setBackgroundColour(colour);
}

PaintedArea::PaintedArea(Styles* styles) : Painted(styles) {
    initialise();
}

PaintedArea::PaintedArea(const PaintedArea& other)
    : TypedObjectBase(other), ScalingSupport(), Painted(other) {
    // The Painted copy constructor has just registered the plain Painted mask, so the source's
    // mask is set again.
    initType(other.getTypeMask(), PGFItemType::PAINTED_AREA);
}

void PaintedArea::initialise() {
    initType(pgfMask(PGFItemType::PAINTED_AREA, getTypeMask()), PGFItemType::PAINTED_AREA);
}
