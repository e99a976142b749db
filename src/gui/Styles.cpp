/*
 * Holds the style values of an element and manages who owns them. Plain values are simple members,
 * while lengths are pointers to integers registered with the scaling base, null as long as they
 * are not set. The combined setters break a size, point or pair of sides down into single lengths.
 * StylesSupport holds one Styles object, either its own or a shared one, and the shared flag
 * together with ownsSharedClone decides on deletion and scaling.
 */
#include "gui/Styles.h"

namespace {
// The static object lets the padding getters return a reference that stays valid when no padding
// is set.
const BaseSize<int>& zeroBase() {
    static const BaseSize<int> zero(0);
    return zero;
}
} // namespace

Styles::Styles() {
    // The same number as the lengths in the copy constructor's table. A length added to the class
    // also belongs in that table, or copies will not carry it.
    reserve(16);
}

// The scaling bases start empty and the length pointers are left out of this list: copied pointers
// would refer to integers registered with the source, and would change or vanish with it.
Styles::Styles(const Styles& other)
    : ScalingSupport(), ScalingSizes<int>(), Themeable(other), Cloneable(other),
      BackgroundColor_(other.BackgroundColor_),
      BackgroundColorHovered_(other.BackgroundColorHovered_),
      BackgroundColorSelected_(other.BackgroundColorSelected_),
      BackgroundColorFocused_(other.BackgroundColorFocused_),
      BackgroundColorDisabled_(other.BackgroundColorDisabled_),
      BackgroundColorDisabledAndSelected_(other.BackgroundColorDisabledAndSelected_),
      BackgroundColorDragging_(other.BackgroundColorDragging_),
      BackgroundColorHighlighted_(other.BackgroundColorHighlighted_),
      ForegroundColor_(other.ForegroundColor_),
      ForegroundColorHovered_(other.ForegroundColorHovered_),
      ForegroundColorSelected_(other.ForegroundColorSelected_),
      ForegroundColorFocused_(other.ForegroundColorFocused_),
      ForegroundColorDisabled_(other.ForegroundColorDisabled_),
      ForegroundColorDisabledAndSelected_(other.ForegroundColorDisabledAndSelected_),
      BorderColor_(other.BorderColor_), BorderColorHovered_(other.BorderColorHovered_),
      BorderColorSelected_(other.BorderColorSelected_),
      BorderColorFocused_(other.BorderColorFocused_),
      BorderColorDisabled_(other.BorderColorDisabled_), absoluteWidth(other.absoluteWidth),
      absoluteHeight(other.absoluteHeight), absoluteLeft(other.absoluteLeft),
      absoluteTop(other.absoluteTop), shared(other.shared), position(other.position),
      cursor(other.cursor), dragHandleType(other.dragHandleType),
      dropCopyAllowed(other.dropCopyAllowed), dropMoveAllowed(other.dropMoveAllowed),
      contentAlignment(other.contentAlignment), layoutAlignment(other.layoutAlignment),
      expand(other.expand), font(other.font), opacity(other.opacity),
      opacityDisabled(other.opacityDisabled), opacityFocused(other.opacityFocused),
      opacityHovered(other.opacityHovered), opacitySelected(other.opacitySelected),
      proportion(other.proportion), zIndex(other.zIndex), rotate(other.rotate),
      borderDirection(other.borderDirection) {
    reserve(16);
    // Registered again in a fixed order from the source's bases, then rescaled like the source.
    const struct {
        int* Styles::*member;
    } lengths[] = {{&Styles::BorderRadius_},  {&Styles::Indent_},       {&Styles::Width_},
                   {&Styles::Height_},        {&Styles::Left_},         {&Styles::Top_},
                   {&Styles::PaddingLeft_},   {&Styles::PaddingRight_}, {&Styles::PaddingTop_},
                   {&Styles::PaddingBottom_}, {&Styles::MarginLeft_},   {&Styles::MarginRight_},
                   {&Styles::MarginTop_},     {&Styles::MarginBottom_}, {&Styles::Space_},
                   {&Styles::StandardHeight_}};
    for (const auto& length : lengths) {
        // A length not set in the source stays unset in the copy. The base is looked up in the
        // source by the source's own pointer.
        const int* source = other.*length.member;
        if (source)
            setLength(this->*length.member, other.getBase(source));
    }
    scale(other.getScaleFactor(), other.getElementStyle());
}

// Takes the pointer by reference, so the first call fills in the caller's member. Later calls
// update the registered entry instead of adding a second one.
void Styles::setLength(int*& length, const BaseSize<int>& base) {
    if (!length)
        length = addScalableSize(base);
    else
        updateScalableSize(length, base);
}

Styles& Styles::setScaledSize(const BaseSize<wxSize>& size) {
    setScaledWidth(getX(size));
    return setScaledHeight(getY(size));
}

Styles& Styles::setScaledLeftTop(const BaseSize<wxPoint>& point) {
    setScaledLeft(getX(point));
    return setScaledTop(getY(point));
}

Styles& Styles::setScaledPaddingLeftRight(const BaseSize<int>& base) {
    setScaledPaddingLeft(base);
    return setScaledPaddingRight(base);
}

Styles& Styles::setScaledPaddingTopBottom(const BaseSize<int>& base) {
    setScaledPaddingTop(base);
    return setScaledPaddingBottom(base);
}

Styles& Styles::setScaledMarginLeftRight(const BaseSize<int>& base) {
    setScaledMarginLeft(base);
    return setScaledMarginRight(base);
}

Styles& Styles::setScaledMarginTopBottom(const BaseSize<int>& base) {
    setScaledMarginTop(base);
    return setScaledMarginBottom(base);
}

// Overwrites all four sides, so a side that is to differ must be set afterwards. The same holds
// for setMargin.
Styles& Styles::setPadding(const BaseSize<int>& base) {
    setScaledPaddingTopBottom(base);
    return setScaledPaddingLeftRight(base);
}

Styles& Styles::setMargin(const BaseSize<int>& base) {
    setScaledMarginTopBottom(base);
    return setScaledMarginLeftRight(base);
}

const BaseSize<int>& Styles::getPaddingTopBase() const {
    return PaddingTop_ ? getBase(PaddingTop_) : zeroBase();
}

const BaseSize<int>& Styles::getPaddingBottomBase() const {
    return PaddingBottom_ ? getBase(PaddingBottom_) : zeroBase();
}

// Replaces all five opacities; one that should differ has to be set after this call.
Styles& Styles::setDefaultImageResourceOpacities() {
    opacityDisabled = 30;
    opacityHovered = 100;
    opacitySelected = 90;
    opacity = 60;
    opacityFocused = 70;
    return *this;
}

StylesSupport::StylesSupport() : styles(new Styles()) {}

// Takes over the given object: the destructor deletes it unless it is marked as shared. Null gives
// default styles.
StylesSupport::StylesSupport(Styles* value) : styles(value ? value : new Styles()) {}

// The virtual clone keeps the concrete style set, such as EntityStyles. A clone of shared styles
// copies the shared flag too, although only this object holds it; ownsSharedClone records that.
StylesSupport::StylesSupport(const StylesSupport& other)
    : ScalingSupport(other), styles(other.styles->clone()), ownsSharedClone(styles->isShared()) {}

// Shared styles that came from outside are left alone, since others may still use them.
StylesSupport::~StylesSupport() {
    if (!styles->isShared() || ownsSharedClone)
        delete styles;
}

void StylesSupport::setSharedStyles(Styles* value) {
    // Only shared styles can be exchanged, and only for shared ones. The test for the same object
    // also matters for ownership: without it, an own clone would be deleted and then stored again.
    if (!value || value == styles || !styles->isShared() || !value->isShared())
        return;
    if (ownsSharedClone)
        delete styles;
    // The new object belongs to someone else, so the destructor must not delete it.
    ownsSharedClone = false;
    styles = value;
    Styles::noteFlowChange();
}

void StylesSupport::scale(double factor, ElementStyle style) {
    ScalingSupport::scale(factor, style);
    // Shared styles are left out, as each holder would otherwise rescale them for all the others.
    // The flag alone decides, so an own clone of shared styles is not scaled here either.
    if (!styles->isShared())
        styles->scale(factor, style);
}
