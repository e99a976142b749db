/*
 * Checks how style values are set, scaled, themed, copied and owned, without opening a window.
 * Sizes go in as base values per element style; scale() picks the value for the current style and
 * multiplies it by the factor, and sizes set or themed afterwards come out scaled as well. The
 * themed sets write their colours and sizes through applyTheme(), with highlighting as a further
 * step on top. The StylesSupport tests look at the holder's side: whether it passes scaling on to
 * its Styles, and whether it deletes them. Those ownership tests share one static counter of live
 * objects, so they set it to zero before creating anything.
 */
#include "gui/StyleSets.h"
#include "gui/Styles.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>

namespace {

// A Styles that counts how many of its kind are alive, to see who deletes what.
class CountingStyles : public Styles {
public:
    // Static, so the count runs on from one test to the next; a test that compares it has to reset
    // it first.
    static inline int alive = 0;
    CountingStyles() { ++alive; }
    // Copies have to be counted too, because the destructor counts down for them as well.
    // ScalingSupport is a virtual base, so this most derived class has to initialise it itself; an
    // initialiser for it inside Styles is not used here.
    CountingStyles(const CountingStyles& other) : ScalingSupport(), Styles(other) { ++alive; }
    ~CountingStyles() override { --alive; }
    // Returns the counting type, so that clones made through a Styles pointer show up in the
    // count. The caller owns the result.
    CountingStyles* clone() const override { return new CountingStyles(*this); }
};

TEST(StylesTest, Defaults) {
    Styles s;
    // -1 stands for "no size set", unlike the lengths below, whose default is 0.
    EXPECT_EQ(s.getWidth(), -1);
    EXPECT_EQ(s.getHeight(), -1);
    EXPECT_EQ(s.getSize(), wxSize(-1, -1));
    for (int v : {s.getLeft(), s.getTop(), s.getScaledPaddingLeft(), s.getScaledPaddingRight(),
                  s.getScaledPaddingTop(), s.getScaledPaddingBottom(), s.getScaledMarginLeft(),
                  s.getScaledMarginRight(), s.getScaledMarginTop(), s.getScaledMarginBottom(),
                  s.getScaledSpace(), s.getScaledIndent(), s.getScaledStandardHeight(),
                  s.getScaledBorderRadius()})
        EXPECT_EQ(v, 0);
    EXPECT_EQ(s.getContentAlignment(), 0x900);
    EXPECT_EQ(s.getLayoutAlignment(), 0);
    EXPECT_EQ(s.getBorderDirection(), 0xF0);
    EXPECT_EQ(s.getFont(), FontName::DIALOG_TEXT);
    for (int v : {s.getOpacity(), s.getOpacityDisabled(), s.getOpacityFocused(),
                  s.getOpacityHovered(), s.getOpacitySelected()})
        EXPECT_EQ(v, 100);
    // A colour nobody has set is an invalid wxColour, so callers can tell "unset" from black with
    // IsOk().
    for (const wxColour* c :
         {&s.getBackgroundColor(), &s.getBackgroundColorHovered(), &s.getBackgroundColorDragging(),
          &s.getForegroundColor(), &s.getForegroundColorDisabled(), &s.getBorderColorFocused()})
        EXPECT_FALSE(c->IsOk());
    EXPECT_FALSE(s.isShared());
    EXPECT_FALSE(s.isExpand());
    EXPECT_EQ(s.getDragHandleType(), StylesDragHandleType::NO_DRAG);
    EXPECT_EQ(s.getTheme(), Theme::NO_THEME);
    EXPECT_EQ(s.countScalableSizes(), 0);
    EXPECT_EQ(s.getPaddingTopBase().getStandard(), 0);
}

TEST(StylesTest, AbsoluteWidthWinsOverScaledAndScaledReturnsWhenReset) {
    Styles s;
    // Scaling comes before the setters here, so the expectations also show that a setter applies
    // the factor already in force.
    s.scale(2.0, ElementStyle::normal);
    s.setAbsoluteWidth(120).setScaledWidth(BaseSize<int>(50));
    // The absolute width is taken as it is: 120, not 240. The scaled width is still kept beside it
    // as 50 * 2.0 = 100.
    EXPECT_EQ(s.getWidth(), 120);
    EXPECT_EQ(s.getScaledWidth(), 100);
    // -1 withdraws the absolute width, and getWidth() falls back to the scaled 100.
    s.setAbsoluteWidth(-1);
    EXPECT_EQ(s.getWidth(), 100);
    // Each axis falls back on its own: left has an absolute 3, which wins over the scaled 10,
    // while top is -1 and so gives 6 * 2.0 = 12.
    s.setAbsoluteLeftTop(wxPoint(3, -1)).setScaledLeftTop(BaseSize<wxPoint>(wxPoint(5, 6)));
    EXPECT_EQ(s.getLeft(), 3);
    EXPECT_EQ(s.getTop(), 12);
}

TEST(StylesTest, SettingALengthTwiceRegistersOneValue) {
    Styles s;
    s.scale(1.5, ElementStyle::xsmall);
    s.setScaledHeight(BaseSize<int>(10));
    s.setScaledHeight(BaseSize<int>(20).xsmall(8));
    // The second call replaces the first registration. If it added another, the list of sizes to
    // rescale would grow with each set.
    EXPECT_EQ(s.countScalableSizes(), 1);
    // The element style is xsmall, so the base is 8 and the height 8 * 1.5 = 12. After the switch
    // to normal below, the base is 20 and the height 20 * 2.0 = 40.
    EXPECT_EQ(s.getScaledHeight(), 12);
    s.scale(2.0, ElementStyle::normal);
    EXPECT_EQ(s.getScaledHeight(), 40);

    Styles p;
    p.scale(1.5, ElementStyle::normal);
    p.setPadding(BaseSize<int>(8));
    // One padding value is registered once per side, hence four sizes, each 8 * 1.5 = 12.
    EXPECT_EQ(p.countScalableSizes(), 4);
    for (int v : {p.getScaledPaddingLeft(), p.getScaledPaddingRight(), p.getScaledPaddingTop(),
                  p.getScaledPaddingBottom()})
        EXPECT_EQ(v, 12);
    // The base getter gives the value before scaling, so it stays 8 at factor 1.5.
    EXPECT_EQ(p.getPaddingBottomBase().getStandard(), 8);

    // Becoming a drop target allows both copying and moving, with no further call.
    p.setDropTarget(true);
    EXPECT_TRUE(p.isDropCopyAllowed());
    EXPECT_TRUE(p.isDropMoveAllowed());
}

TEST(StylesTest, CloneEqualsSourceAndStaysIndependent) {
    EntityStyles source(Theme::ENTITY_DARK);
    source.setScaledSize(BaseSize<wxSize>(wxSize(40, 20)).xsmall(wxSize(30, 10)))
        .setMargin(BaseSize<int>(3).xsmall(2))
        .setScaledSpace(BaseSize<int>(5))
        .setAbsoluteHeight(17)
        .setZIndex(-2)
        .setRotate(-90.0)
        .setProportion(3);
    // The factor and style are set before the theme and the clone, so the copy has to bring them
    // along; nothing scales it again before the checks.
    source.scale(2.0, ElementStyle::xsmall);
    source.applyTheme();

    std::unique_ptr<Styles> copy(source.clone());
    ASSERT_NE(dynamic_cast<EntityStyles*>(copy.get()), nullptr);
    EXPECT_EQ(copy->getScaleFactor(), 2.0);
    EXPECT_EQ(copy->getElementStyle(), ElementStyle::xsmall);
    // The copy has the xsmall values at factor 2.0: width 30 * 2 = 60, height 10 * 2 = 20, margin
    // 2 * 2 = 4. The space has no xsmall value, so its standard 5 is used and gives 10.
    EXPECT_EQ(copy->getScaledWidth(), 60);
    EXPECT_EQ(copy->getScaledHeight(), 20);
    // The absolute height 17 is copied too and still wins over the scaled 20.
    EXPECT_EQ(copy->getHeight(), 17);
    EXPECT_EQ(copy->getScaledMarginTop(), 4);
    EXPECT_EQ(copy->getScaledSpace(), 10);
    EXPECT_EQ(copy->getScaledPaddingLeft(), 32);
    EXPECT_EQ(copy->getBackgroundColor(), source.getBackgroundColor());
    EXPECT_EQ(copy->getTheme(), Theme::ENTITY_DARK);
    EXPECT_EQ(copy->getZIndex(), -2);
    EXPECT_EQ(copy->getRotate(), -90.0);
    EXPECT_EQ(copy->getProportion(), 3);
    EXPECT_EQ(copy->countScalableSizes(), source.countScalableSizes());

    // Rescaling the copy must work on the copy's own sizes. If its registered sizes still referred
    // to the source, this call would change the source's width from 60 to 40 and leave the copy's
    // as it was.
    copy->scale(1.0, ElementStyle::normal);
    copy->setScaledSpace(BaseSize<int>(9));
    EXPECT_EQ(copy->getScaledWidth(), 40);
    EXPECT_EQ(source.getScaledWidth(), 60);
    EXPECT_EQ(source.getScaledSpace(), 10);
}

TEST(StylesTest, HighlightNeedsATheme) {
    EntityStyles s(Theme::NO_THEME);
    // With no theme there are no highlight colours to show, so the request is dropped and the flag
    // stays false as well.
    s.setHighlighted(true);
    EXPECT_FALSE(s.isHighlighted());
    EXPECT_FALSE(s.getBackgroundColor().IsOk());
}

TEST(ScalingSupportTest, NotANumberBecomesOne) {
    Styles s;
    s.setScaledWidth(BaseSize<int>(10));
    // Only the factor is replaced by 1.0; the element style from the same call is still taken.
    // Otherwise the NaN would run through every scaled size.
    s.scale(std::nan(""), ElementStyle::small);
    EXPECT_EQ(s.getScaleFactor(), 1.0);
    EXPECT_EQ(s.getElementStyle(), ElementStyle::small);
    EXPECT_EQ(s.getScaledWidth(), 10);
}

TEST(StylesSupportTest, OwnStylesAreScaledAndDeleted) {
    CountingStyles::alive = 0;
    {
        // Not marked as shared, so the holder takes ownership and this pointer must not be deleted
        // here.
        auto* own = new CountingStyles();
        own->setScaledWidth(BaseSize<int>(10));
        StylesSupport holder(own);
        // The holder passes the scaling on to Styles it owns: 10 * 3.0 = 30.
        holder.scale(3.0, ElementStyle::small);
        EXPECT_EQ(holder.getScaleFactor(), 3.0);
        EXPECT_EQ(own->getScaledWidth(), 30);
        // Own Styles are never switched for shared ones.
        Styles shared;
        shared.setShared(true);
        holder.setSharedStyles(&shared);
        EXPECT_EQ(holder.getStyles(), own);
    }
    // The inner block has ended the holder's life, and its Styles must have gone with it. The
    // other Styles in the block is a plain one and does not count.
    EXPECT_EQ(CountingStyles::alive, 0);
}

TEST(StylesSupportTest, SharedStylesAreNeitherScaledNorDeleted) {
    CountingStyles::alive = 0;
    CountingStyles first;
    // Marked as shared before the holder gets it. It lives on the stack, so a holder that deleted
    // it would corrupt memory.
    first.setShared(true).setScaledWidth(BaseSize<int>(10));
    CountingStyles second;
    second.setShared(true);
    {
        StylesSupport holder(&first);
        holder.scale(3.0, ElementStyle::small);
        // The holder keeps the factor and style for itself, but shared Styles stay at 1.0 and
        // width 10, since other holders may use them at another scale.
        EXPECT_EQ(holder.getScaleFactor(), 3.0);
        EXPECT_EQ(holder.getElementStyle(), ElementStyle::small);
        EXPECT_EQ(first.getScaledWidth(), 10);
        EXPECT_EQ(first.getScaleFactor(), 1.0);
        holder.setSharedStyles(&second);
        EXPECT_EQ(holder.getStyles(), &second);
    }
    // Both objects are still alive after the holder has pointed at one and then the other.
    EXPECT_EQ(CountingStyles::alive, 2);
}

TEST(StylesSupportTest, CopyOfSharedHolderOwnsItsClone) {
    CountingStyles::alive = 0;
    CountingStyles shared;
    shared.setShared(true).setScaledWidth(BaseSize<int>(10));
    StylesSupport holder(&shared);
    {
        CountingStyles other;
        other.setShared(true);
        StylesSupport copy(holder);
        // Copying a holder clones the Styles even when they are shared, so the two holders do not
        // point at the same object.
        ASSERT_NE(copy.getStyles(), &shared);
        EXPECT_TRUE(copy.getStyles()->isShared());
        copy.scale(2.0, ElementStyle::normal);
        // The clone keeps the shared flag, so the copy does not scale it: the width stays 10, not
        // 20. The flag therefore does not tell who deletes the Styles; this clone is marked shared
        // and yet belongs to the copy.
        EXPECT_EQ(copy.getStyles()->getScaledWidth(), 10);
        // Switching the copy to other shared Styles frees the clone at once.
        EXPECT_EQ(CountingStyles::alive, 3);
        copy.setSharedStyles(&other);
        // Three were alive: shared, other and the clone. The clone goes at the switch, and the new
        // Styles are not owned, so the end of the block removes other just once.
        EXPECT_EQ(CountingStyles::alive, 2);
    }
    EXPECT_EQ(CountingStyles::alive, 1);
    { StylesSupport copy(holder); }
    // A copy that is never switched frees its clone in its destructor.
    EXPECT_EQ(CountingStyles::alive, 1);
}

// One row per style set, theme and state: the colours and sizes the theme gives.
TEST(StyleSetsTest, ThemesGiveColoursAndSizes) {
    // Expected where a set gives no colour: the getter must return an invalid colour, equal to
    // this one.
    const wxColour unset;
    const wxColour red(255, 0, 0);
    // These makers bring the sets to one signature, so that a row can name its set and the loop
    // can treat them all as Styles.
    const auto entity = [](Theme t) { return std::unique_ptr<Styles>(new EntityStyles(t)); };
    const auto group = [](Theme t) { return std::unique_ptr<Styles>(new GroupStyles(t)); };
    const auto option = [](Theme t) { return std::unique_ptr<Styles>(new OptionStyles(t)); };
    const auto scrollBar = [](Theme t) { return std::unique_ptr<Styles>(new ScrollBarStyles(t)); };
    const auto switchHalf = [](Theme t) {
        return std::unique_ptr<Styles>(new SwitchStyles(t, SwitchStyles::LEFT_HALF));
    };
    // Passes a scope other than the halves. In the rows below the body has a height and no
    // selected background, and the half the reverse.
    const auto switchBody = [](Theme t) {
        return std::unique_ptr<Styles>(new SwitchStyles(t, -10));
    };
    // A value used to see what a set does with a theme it gives no colours for. Entities still get
    // padding, font and opacities, options just the opacities, and the scroll bar nothing.
    const Theme theme40 = static_cast<Theme>(40);
    struct Case {
        const char* name;
        std::function<std::unique_ptr<Styles>(Theme)> make;
        Theme theme;
        bool highlighted;
        ElementStyle style;
        double factor;
        wxColour background;
        wxColour foreground;
        wxColour foregroundDisabled;
        wxColour backgroundSelected;
        // -1 means the set gives no height. It is a marker and is not scaled: the entity row at
        // factor 2.0 still expects -1. A real height is, as with the xsmall switch body, 26 * 2.0
        // = 52.
        int height;
        // Compared with both the left and the right padding. Entities have 22 at normal and 16 at
        // xsmall, so the row at 2.0 expects 32.
        int paddingLeft;
        int standardHeight;
        FontName font;
        int opacity;
    };
    const Case cases[] = {
        {"entity dark", entity, Theme::ENTITY_DARK, false, ElementStyle::normal, 1.0,
         wxColour(71, 71, 71), wxColour(255, 255, 255), unset, unset, -1, 22, 0, FontName::ENTITY,
         60},
        {"entity dark highlighted", entity, Theme::ENTITY_DARK, true, ElementStyle::normal, 1.0,
         wxColour(36, 36, 36), wxColour(255, 255, 255), unset, unset, -1, 22, 0, FontName::ENTITY,
         60},
        {"entity on comment highlighted", entity, Theme::ENTITY_ON_COMMENT, true,
         ElementStyle::xsmall, 2.0, wxColour(255, 230, 30), wxColour(36, 36, 36), unset, unset, -1,
         32, 0, FontName::ENTITY, 60},
        {"entity light", entity, Theme::ENTITY_LIGHT, false, ElementStyle::normal, 1.0,
         wxColour(255, 255, 255), wxColour(36, 36, 36), unset, unset, -1, 22, 0, FontName::ENTITY,
         60},
        {"entity theme 40: padding, font and opacities only", entity, theme40, false,
         ElementStyle::normal, 1.0, unset, unset, unset, unset, -1, 22, 0, FontName::ENTITY, 60},
        {"group dark", group, Theme::ENTITY_DARK, false, ElementStyle::normal, 1.0,
         wxColour(85, 85, 85), wxColour(255, 255, 255), unset, unset, -1, 22, 0, FontName::ENTITY,
         60},
        {"group dark highlighted", group, Theme::ENTITY_DARK, true, ElementStyle::normal, 1.0,
         wxColour(36, 36, 36), wxColour(255, 255, 255), unset, unset, -1, 22, 0, FontName::ENTITY,
         60},
        {"group light", group, Theme::ENTITY_LIGHT, false, ElementStyle::normal, 1.0,
         wxColour(255, 255, 255), wxColour(36, 36, 36), unset, unset, -1, 22, 0, FontName::ENTITY,
         60},
        {"menu option alert", option, Theme::MENU_OPTION_ALERT, false, ElementStyle::normal, 1.0,
         wxColour(255, 255, 255), red, wxColour(165, 176, 185), unset, -1, 8, 44, FontName::TEXT,
         60},
        {"menu option", option, Theme::MENU_OPTION, false, ElementStyle::xsmall, 1.0,
         wxColour(255, 255, 255), wxColour(36, 36, 36), wxColour(165, 176, 185), unset, -1, 8, 44,
         FontName::TEXT, 60},
        {"drop-down option", option, Theme::DROPDOWN_OPTION, false, ElementStyle::normal, 1.0,
         wxColour(255, 255, 255), wxColour(36, 36, 36), wxColour(165, 176, 185),
         wxColour(250, 122, 32), -1, 8, 44, FontName::TEXT, 60},
        {"option without theme keeps the defaults", option, Theme::NO_THEME, false,
         ElementStyle::normal, 1.0, unset, unset, unset, unset, -1, 0, 0, FontName::DIALOG_TEXT,
         100},
        {"option with another theme: opacities only", option, theme40, false, ElementStyle::normal,
         1.0, unset, unset, unset, unset, -1, 0, 0, FontName::DIALOG_TEXT, 60},
        {"switch half", switchHalf, Theme::SWITCH, false, ElementStyle::normal, 1.0,
         wxColour(36, 36, 36), wxColour(165, 176, 185), unset, wxColour(247, 107, 50), -1, 0, 0,
         FontName::SWITCH_LABEL, 100},
        {"switch body", switchBody, Theme::SWITCH, false, ElementStyle::normal, 1.0,
         wxColour(36, 36, 36), unset, unset, unset, 36, 0, 0, FontName::SWITCH_LABEL, 100},
        {"switch body xsmall", switchBody, Theme::SWITCH, false, ElementStyle::xsmall, 1.0,
         wxColour(36, 36, 36), unset, unset, unset, 26, 0, 0, FontName::SWITCH_LABEL, 100},
        {"switch body xsmall at 2.0", switchBody, Theme::SWITCH, false, ElementStyle::xsmall, 2.0,
         wxColour(36, 36, 36), unset, unset, unset, 52, 0, 0, FontName::SWITCH_LABEL, 100},
        {"switch body with another theme", switchBody, Theme::MENU_OPTION, false,
         ElementStyle::normal, 1.0, unset, unset, unset, unset, -1, 0, 0, FontName::DIALOG_TEXT,
         100},
        {"scroll bar without theme", scrollBar, Theme::NO_THEME, false, ElementStyle::normal, 1.0,
         unset, unset, unset, unset, -1, 0, 0, FontName::DIALOG_TEXT, 100},
        {"scroll bar on AI panel", scrollBar, Theme::AI_PANEL, false, ElementStyle::normal, 1.0,
         wxColour(203, 222, 243), unset, unset, unset, -1, 0, 0, FontName::DIALOG_TEXT, 100},
        {"scroll bar on dialog", scrollBar, Theme::DIALOG_PANEL, false, ElementStyle::normal, 1.0,
         wxColour(94, 94, 94), unset, unset, unset, -1, 0, 0, FontName::DIALOG_TEXT, 100},
        {"scroll bar with an unknown theme", scrollBar, theme40, false, ElementStyle::normal, 1.0,
         unset, unset, unset, unset, -1, 0, 0, FontName::DIALOG_TEXT, 100},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<Styles> s = c.make(c.theme);
        // Scale first, then theme, then highlight: the highlight colours have to land on top of
        // the theme's, as when the dark entity goes from 71 to 36.
        s->scale(c.factor, c.style);
        s->applyTheme();
        if (c.highlighted)
            s->setHighlighted(true);
        EXPECT_EQ(s->getBackgroundColor(), c.background);
        EXPECT_EQ(s->getForegroundColor(), c.foreground);
        EXPECT_EQ(s->getForegroundColorDisabled(), c.foregroundDisabled);
        EXPECT_EQ(s->getBackgroundColorSelected(), c.backgroundSelected);
        EXPECT_EQ(s->getScaledHeight(), c.height);
        EXPECT_EQ(s->getScaledPaddingLeft(), c.paddingLeft);
        EXPECT_EQ(s->getScaledPaddingRight(), c.paddingLeft);
        EXPECT_EQ(s->getScaledStandardHeight(), c.standardHeight);
        EXPECT_EQ(s->getFont(), c.font);
        EXPECT_EQ(s->getOpacity(), c.opacity);
        EXPECT_EQ(s->isHighlighted(), c.highlighted);
    }
}

TEST(StyleSetsTest, RemovingTheHighlightRestoresTheThemeAndReapplyingIsStable) {
    EntityStyles s(Theme::ENTITY_DARK);
    s.applyTheme();
    EXPECT_EQ(s.getBackgroundColorDragging(), wxColour(94, 94, 94));
    s.setHighlighted(true);
    EXPECT_EQ(s.getBackgroundColor(), wxColour(36, 36, 36));
    // Taking the highlight away brings back the theme's background by itself, with no call to
    // applyTheme() in between.
    s.setHighlighted(false);
    EXPECT_EQ(s.getBackgroundColor(), wxColour(71, 71, 71));
    const int sizes = s.countScalableSizes();
    s.applyTheme();
    s.applyTheme();
    // Applying a theme again replaces its sizes instead of registering them a second time.
    EXPECT_EQ(s.countScalableSizes(), sizes);

    // A later theme overwrites only what it sets.
    s.applyTheme(Theme::ENTITY_LIGHT);
    EXPECT_EQ(s.getBackgroundColor(), wxColour(255, 255, 255));
    // The dark theme's dragging colour does not survive the change to the light one; it is unset
    // again.
    EXPECT_FALSE(s.getBackgroundColorDragging().IsOk());

    OptionStyles menu(Theme::MENU_OPTION);
    menu.applyTheme();
    EXPECT_EQ(menu.getBorderColorFocused(), wxColour(98, 98, 98));
    EXPECT_TRUE(menu.isExpand());
    EXPECT_EQ(menu.getScaledIndent(), 8);
    EXPECT_EQ(menu.getScaledSpace(), 8);
    OptionStyles dropDown(Theme::DROPDOWN_OPTION);
    dropDown.applyTheme();
    // The focus border belongs to the menu option; the drop-down option, though the same class,
    // leaves it unset.
    EXPECT_FALSE(dropDown.getBorderColorFocused().IsOk());

    SwitchStyles half(Theme::SWITCH, SwitchStyles::RIGHT_HALF);
    half.scale(1.0, ElementStyle::xsmall);
    half.applyTheme();
    EXPECT_EQ(half.getScaledSpace(), 2);
    EXPECT_EQ(half.getForegroundColorSelected(), wxColour(255, 255, 255));
    // clone() returns the SwitchStyles type itself, so no cast is needed, and the copy must keep
    // which half it stands for.
    std::unique_ptr<SwitchStyles> halfCopy(half.clone());
    EXPECT_EQ(halfCopy->getScopeId(), SwitchStyles::RIGHT_HALF);
}

} // namespace
