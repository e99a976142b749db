/*
 * Lays out and paints an image, optionally with an event scope that covers the same area. Layout
 * takes the larger of the style's size and the scaled image size and gives the result to the event
 * scope; drawing then centres the image in whichever scope is painted. One flag decides whether
 * replacing or destroying the element also deletes the image resource.
 */
#include "pgf/PaintedImage.h"

#include "gui/GuiSizes.h"
#include "gui/KaImageResource.h"
#include "pgf/Geometry.h"

#include <algorithm>

PaintedImage::PaintedImage(KaImageResource* image, const BaseSize<wxSize>& imageSize,
                           const wxString& toolTip, ScopeId eventScopeId)
    : EventScopeProvider(eventScopeId), image(image), imageSize(imageSize) {
    initialise(toolTip);
}

PaintedImage::PaintedImage(Styles* styles, KaImageResource* image,
                           const BaseSize<wxSize>& imageSize, const wxString& toolTip,
                           ScopeId eventScopeId)
    : Painted(styles), EventScopeProvider(eventScopeId), image(image), imageSize(imageSize) {
    initialise(toolTip);
}

PaintedImage::~PaintedImage() {
    deleteImageResource();
}

void PaintedImage::initialise(const wxString& toolTip) {
    initType(pgfMask(PGFItemType::PAINTED_IMAGE, getTypeMask()), PGFItemType::PAINTED_IMAGE);
    setToolTip(toolTip);
    setMaxExposedScopeCount(2);
}

void PaintedImage::setImage(KaImageResource* value) {
    // Without this return, setting an owned image again would delete it and then store the
    // dangling pointer.
    if (value == image)
        return;
    deleteImageResource();
    image = value;
}

void PaintedImage::deleteImageResource() {
    // The pointer is cleared with the delete, so that neither a later call, the destructor nor
    // a draw uses the freed resource.
    if (ownsImage && image) {
        delete image;
        image = nullptr;
    }
}

void PaintedImage::useDefineInnerScopes() {
    // The rectangle is empty until useLayout sets the real one, so the scope has no area before
    // the first layout.
    if (hasEventScopeId())
        eventScope = addScalableInnerScope(getEventScopeId(), ZERO_WX_BASE_RECT, true);
}

LayoutResult PaintedImage::useLayout(double scale, ElementStyle style, wxDC*, Boundaries& available,
                                     Boundaries& minimum, LayoutMode) {
    const wxSize fixed = getStyles()->getSize();
    const wxSize scaled = ::scale(imageSize.get(style), scale);
    // Each axis is decided separately: a style size of 30 x 20 and an image of 16 x 16 at factor
    // 1.5 (24 x 24) give 30 x 24.
    const wxSize preferred(std::max(fixed.x, scaled.x), std::max(fixed.y, scaled.y));
    const Boundaries bounds = geometry::calcBoundaries(available, minimum, preferred);
    if (eventScope)
        eventScope->setRect(bounds);
    return LayoutResult(bounds);
}

void PaintedImage::useDraw(const InnerScope& scope) {
    // The full scope passes. The event scope passes only while the full scope is not exposed, so
    // the image is not painted twice in one place.
    if (scope.getId() != FULL_SCOPE_ID &&
        (isExposeFullScope() || !eventScope || scope.getId() != eventScope->getId()))
        return;
    Painted::useDraw(scope);
    // The image keeps its own scaled size even when layout made the area larger; it is centred,
    // not stretched. In an area 40 wide starting at 100, an image 24 wide starts at 100 + 20 - 12
    // = 108.
    const wxSize s = ::scale(imageSize.get(getElementStyle()), getScaleFactor());
    const wxRect& r = scope.getRect();
    drawBitmap(image, s, determineOpacity(scope.getId()),
               wxPoint(r.x + r.width / 2 - s.x / 2, r.y + r.height / 2 - s.y / 2));
}
