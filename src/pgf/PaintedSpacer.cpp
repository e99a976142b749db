/*
 * Builds elements that take up room by a scaled size, by one scaled length used for both sides, or
 * by a proportion set in their Styles.
 */
#include "pgf/PaintedSpacer.h"

PaintedSpacer::PaintedSpacer() {
    initType(pgfMask(PGFItemType::PAINTED_SPACER, getTypeMask()), PGFItemType::PAINTED_SPACER);
}

PaintedSpacer::PaintedSpacer(const PaintedSpacer& other)
    : TypedObjectBase(other), ScalingSupport(), Painted(other) {
    // The source's mask already went through pgfMask in its own constructor, so it is taken over
    // unchanged.
    initType(other.getTypeMask(), PGFItemType::PAINTED_SPACER);
}

PaintedSpacer* PaintedSpacer::create(const BaseSize<wxSize>& size) {
    auto* spacer = new PaintedSpacer();
    spacer->setScaledSize(size);
    return spacer;
}

PaintedSpacer* PaintedSpacer::create(const BaseSize<int>& length) {
    auto* spacer = new PaintedSpacer();
    spacer->setScaledWidth(length);
    spacer->setScaledHeight(length);
    return spacer;
}

PaintedSpacer* PaintedSpacer::createStretchSpacer(int proportion) {
    auto* spacer = new PaintedSpacer();
    spacer->getStyles()->setProportion(proportion);
    return spacer;
}
