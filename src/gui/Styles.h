#pragma once

#include "gui/Fonts.h"
#include "gui/Themeable.h"
#include "gui/scaling/ScalingSupport.h"

#include <wx/colour.h>
#include <wx/cursor.h>
#include <wx/defs.h>

#include <cstdint>

/// Which drags an element allows (what each does to a drag is decided by the drop sources).
enum class StylesDragHandleType : std::uint8_t {
    NO_DRAG = 0,
    COPY_ONLY = 1,
    ALLOW_MOVE = 2,
    DEFAULT_MOVE = 3,
};

// Getter and setter of one state colour; every colour starts as the null colour (not set).
#define KA_STYLES_COLOUR(Name)                                                                     \
public:                                                                                            \
    const wxColour& get##Name() const {                                                            \
        return Name##_;                                                                            \
    }                                                                                              \
    Styles& set##Name(const wxColour& colour) {                                                    \
        Name##_ = colour;                                                                          \
        return *this;                                                                              \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    wxColour Name##_;

// Getter and chained setter of one scalable length: the setter registers the base on first use
// and afterwards replaces the registered base and rescales the value at once.
#define KA_STYLES_LENGTH(Name, unset)                                                              \
public:                                                                                            \
    int getScaled##Name() const {                                                                  \
        return Name##_ ? *Name##_ : (unset);                                                       \
    }                                                                                              \
    Styles& setScaled##Name(const BaseSize<int>& base) {                                           \
        setLength(Name##_, base);                                                                  \
        return *this;                                                                              \
    }                                                                                              \
                                                                                                   \
private:                                                                                           \
    int* Name##_ = nullptr;

/// The record that tells the framework how an element looks and takes part in layout and drag
/// and drop: scalable lengths (kept in its own registry and rescaled with the element), absolute
/// overrides in device pixels, font, colours and image opacities per state, alignments, flow
/// flags, cursor and drag-and-drop flags. Setters return the Styles so that definitions are one
/// chain. A Styles marked shared belongs to the window or manager that made it; holders never
/// delete, rescale, theme or highlight it. GUI thread only.
class Styles : public ScalingSizes<int>, public Themeable, public Cloneable {
    KA_STYLES_LENGTH(BorderRadius, 0)
    KA_STYLES_LENGTH(Indent, 0)
    KA_STYLES_LENGTH(Width, -1)
    KA_STYLES_LENGTH(Height, -1)
    KA_STYLES_LENGTH(Left, 0)
    KA_STYLES_LENGTH(Top, 0)
    KA_STYLES_LENGTH(PaddingLeft, 0)
    KA_STYLES_LENGTH(PaddingRight, 0)
    KA_STYLES_LENGTH(PaddingTop, 0)
    KA_STYLES_LENGTH(PaddingBottom, 0)
    KA_STYLES_LENGTH(MarginLeft, 0)
    KA_STYLES_LENGTH(MarginRight, 0)
    KA_STYLES_LENGTH(MarginTop, 0)
    KA_STYLES_LENGTH(MarginBottom, 0)
    KA_STYLES_LENGTH(Space, 0)
    KA_STYLES_LENGTH(StandardHeight, 0)

    KA_STYLES_COLOUR(BackgroundColor)
    KA_STYLES_COLOUR(BackgroundColorHovered)
    KA_STYLES_COLOUR(BackgroundColorSelected)
    KA_STYLES_COLOUR(BackgroundColorFocused)
    KA_STYLES_COLOUR(BackgroundColorDisabled)
    KA_STYLES_COLOUR(BackgroundColorDisabledAndSelected)
    KA_STYLES_COLOUR(BackgroundColorDragging)
    KA_STYLES_COLOUR(BackgroundColorHighlighted)
    KA_STYLES_COLOUR(ForegroundColor)
    KA_STYLES_COLOUR(ForegroundColorHovered)
    KA_STYLES_COLOUR(ForegroundColorSelected)
    KA_STYLES_COLOUR(ForegroundColorFocused)
    KA_STYLES_COLOUR(ForegroundColorDisabled)
    KA_STYLES_COLOUR(ForegroundColorDisabledAndSelected)
    KA_STYLES_COLOUR(BorderColor)
    KA_STYLES_COLOUR(BorderColorHovered)
    KA_STYLES_COLOUR(BorderColorSelected)
    KA_STYLES_COLOUR(BorderColorFocused)
    KA_STYLES_COLOUR(BorderColorDisabled)

public:
    Styles();
    /// A copy sharing nothing with the source: every set length is registered again from the
    /// source's base and the copy is rescaled to the source's factor and style.
    Styles(const Styles& other);
    Styles& operator=(const Styles&) = delete;
    ~Styles() override = default;

    Styles* clone() const override { return new Styles(*this); }

    // Combined setters of scalable lengths.
    Styles& setScaledSize(const BaseSize<wxSize>& size);
    Styles& setScaledLeftTop(const BaseSize<wxPoint>& point);
    Styles& setScaledPaddingLeftRight(const BaseSize<int>& base);
    Styles& setScaledPaddingTopBottom(const BaseSize<int>& base);
    Styles& setScaledMarginLeftRight(const BaseSize<int>& base);
    Styles& setScaledMarginTopBottom(const BaseSize<int>& base);
    /// The same base on all four sides (top and bottom first).
    Styles& setPadding(const BaseSize<int>& base);
    Styles& setMargin(const BaseSize<int>& base);
    /// The registered base of that padding, or a shared zero base when it is unset.
    const BaseSize<int>& getPaddingTopBase() const;
    const BaseSize<int>& getPaddingBottomBase() const;

    // Absolute values in device pixels, never scaled; -1 = unset.
    Styles& setAbsoluteWidth(int value) {
        absoluteWidth = value;
        return *this;
    }
    Styles& setAbsoluteHeight(int value) {
        absoluteHeight = value;
        return *this;
    }
    Styles& setAbsoluteSize(const wxSize& size) {
        absoluteWidth = size.x;
        absoluteHeight = size.y;
        return *this;
    }
    Styles& setAbsoluteLeft(int value) {
        absoluteLeft = value;
        return *this;
    }
    Styles& setAbsoluteTop(int value) {
        absoluteTop = value;
        return *this;
    }
    Styles& setAbsoluteLeftTop(const wxPoint& point) {
        absoluteLeft = point.x;
        absoluteTop = point.y;
        return *this;
    }
    int getAbsoluteWidth() const { return absoluteWidth; }
    int getAbsoluteHeight() const { return absoluteHeight; }
    int getAbsoluteLeft() const { return absoluteLeft; }
    int getAbsoluteTop() const { return absoluteTop; }

    /// Resolved geometry: the absolute value when set, else the scaled one (width and height -1
    /// when unset, left and top 0).
    int getWidth() const { return absoluteWidth != -1 ? absoluteWidth : getScaledWidth(); }
    int getHeight() const { return absoluteHeight != -1 ? absoluteHeight : getScaledHeight(); }
    int getLeft() const { return absoluteLeft != -1 ? absoluteLeft : getScaledLeft(); }
    int getTop() const { return absoluteTop != -1 ? absoluteTop : getScaledTop(); }
    wxSize getSize() const { return wxSize(getWidth(), getHeight()); }

    bool isShared() const { return shared; }
    Styles& setShared(bool value) {
        shared = value;
        return *this;
    }
    int getPosition() const { return position; }
    /// A changed position moves the flow revision on.
    Styles& setPosition(int value) {
        if (position != value)
            ++flowRevision;
        position = value;
        return *this;
    }
    const wxCursor& getCursor() const { return cursor; }
    Styles& setCursor(const wxCursor& value) {
        cursor = value;
        return *this;
    }
    StylesDragHandleType getDragHandleType() const { return dragHandleType; }
    Styles& setDragHandleType(StylesDragHandleType value) {
        dragHandleType = value;
        return *this;
    }
    bool isDropCopyAllowed() const { return dropCopyAllowed; }
    Styles& setDropCopyAllowed(bool value) {
        dropCopyAllowed = value;
        return *this;
    }
    bool isDropMoveAllowed() const { return dropMoveAllowed; }
    Styles& setDropMoveAllowed(bool value) {
        dropMoveAllowed = value;
        return *this;
    }
    /// Sets both drop flags.
    Styles& setDropTarget(bool value) {
        dropCopyAllowed = value;
        dropMoveAllowed = value;
        return *this;
    }
    int getContentAlignment() const { return contentAlignment; }
    Styles& setContentAlignment(int value) {
        contentAlignment = value;
        return *this;
    }
    int getLayoutAlignment() const { return layoutAlignment; }
    Styles& setLayoutAlignment(int value) {
        layoutAlignment = value;
        return *this;
    }
    bool isExpand() const { return expand; }
    Styles& setExpand(bool value) {
        expand = value;
        return *this;
    }
    FontName getFont() const { return font; }
    Styles& setFont(FontName value) {
        font = value;
        return *this;
    }
    int getOpacity() const { return opacity; }
    Styles& setOpacity(int value) {
        opacity = value;
        return *this;
    }
    int getOpacityDisabled() const { return opacityDisabled; }
    Styles& setOpacityDisabled(int value) {
        opacityDisabled = value;
        return *this;
    }
    int getOpacityFocused() const { return opacityFocused; }
    Styles& setOpacityFocused(int value) {
        opacityFocused = value;
        return *this;
    }
    int getOpacityHovered() const { return opacityHovered; }
    Styles& setOpacityHovered(int value) {
        opacityHovered = value;
        return *this;
    }
    int getOpacitySelected() const { return opacitySelected; }
    Styles& setOpacitySelected(int value) {
        opacitySelected = value;
        return *this;
    }
    /// Disabled 30, hovered 100, selected 90, normal 60, focused 70: the opacities of icon rows.
    Styles& setDefaultImageResourceOpacities();
    int getProportion() const { return proportion; }
    /// A changed proportion moves the flow revision on.
    Styles& setProportion(int value) {
        if (proportion != value)
            ++flowRevision;
        proportion = value;
        return *this;
    }
    int getZIndex() const { return zIndex; }
    Styles& setZIndex(int value) {
        zIndex = value;
        return *this;
    }
    double getRotate() const { return rotate; }
    Styles& setRotate(double degrees) {
        rotate = degrees;
        return *this;
    }
    /// Moves on whenever an element's place in the flow of its sizer may have changed: a
    /// position or proportion set to another value, an element's Styles replaced, an element
    /// shown or hidden. A sizer that decided something from its items' flow keeps the revision
    /// it decided at and decides again only when the revision moved; the recount of a row
    /// changes none of these. GUI thread only.
    static std::uint64_t getFlowRevision() { return flowRevision; }
    static void noteFlowChange() { ++flowRevision; }

    int getBorderDirection() const { return borderDirection; }
    Styles& setBorderDirection(int sides) {
        borderDirection = sides;
        return *this;
    }

protected:
    /// Applies nothing in Styles; the style sets turn a theme into values.
    void useApplyTheme(Theme) override {}

private:
    void setLength(int*& length, const BaseSize<int>& base);

    inline static std::uint64_t flowRevision = 0;

    int absoluteWidth = -1;
    int absoluteHeight = -1;
    int absoluteLeft = -1;
    int absoluteTop = -1;
    bool shared = false;
    int position = 0;
    wxCursor cursor;
    StylesDragHandleType dragHandleType = StylesDragHandleType::NO_DRAG;
    bool dropCopyAllowed = false;
    bool dropMoveAllowed = false;
    int contentAlignment = wxALIGN_CENTRE;
    int layoutAlignment = 0;
    bool expand = false;
    FontName font = FontName::DIALOG_TEXT;
    int opacity = 100;
    int opacityDisabled = 100;
    int opacityFocused = 100;
    int opacityHovered = 100;
    int opacitySelected = 100;
    int proportion = 0;
    int zIndex = 0;
    double rotate = 0.0;
    int borderDirection = wxALL;
};

#undef KA_STYLES_COLOUR
#undef KA_STYLES_LENGTH

/// A Styles constructed with a theme, which is stored and takes effect when the owner applies
/// it. Base of the style sets.
class ThemedStyles : public Styles {
public:
    explicit ThemedStyles(Theme theme) { setTheme(theme); }
    ThemedStyles(const ThemedStyles&) = default;
};

/// Holds the Styles an element reads: its own (deleted with it) or shared ones (never deleted,
/// rescaled or themed by the holder). A holder copied from one with shared Styles holds a clone
/// that stays marked shared, so it is neither rescaled nor themed, but the copy deletes that
/// clone when it goes.
class StylesSupport : public virtual ScalingSupport {
public:
    StylesSupport();
    /// Holds the given Styles, owned unless marked shared.
    explicit StylesSupport(Styles* styles);
    StylesSupport(const StylesSupport& other);
    StylesSupport& operator=(const StylesSupport&) = delete;
    ~StylesSupport() override;

    Styles* getStyles() const { return styles; }
    /// Replaces the Styles only when both the current and the new ones are shared. A clone the
    /// holder owns is deleted when it is replaced; shared Styles never are.
    void setSharedStyles(Styles* value);

    /// Stores factor (clamped) and style, then rescales the Styles unless they are shared.
    void scale(double factor, ElementStyle style) override;

private:
    Styles* styles;
    bool ownsSharedClone = false;
};
