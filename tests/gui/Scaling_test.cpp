/*
 * Checks the arithmetic beneath scaling: rounding, base sizes with overrides per element style,
 * and the containers that keep scaled values current. A BaseSize yields its override for a style
 * or else its standard value, and the factor is applied to that result. ScalingSizes hands out a
 * pointer for each registered base and rewrites the value behind it when the factor or style
 * changes, so tests keep the pointer and read it again after each call.
 */
#include "gui/GuiSizes.h"
#include "gui/scaling/ScalingSupport.h"

#include "common/gui_test_app.h"

#include <gtest/gtest.h>

namespace {

// 3 x 1.5 = 4.5 becomes 5, and -4.5 becomes -5. The value -1 stands for unset and comes back
// unchanged, while -3 is scaled as usual. In a rectangle each field is judged by itself.
TEST(ScaleTest, RoundsHalvesAwayFromZeroAndKeepsUnset) {
    const struct {
        int value;
        double factor;
        int expected;
    } cases[] = {{-1, 3.0, -1}, {0, 2.0, 0}, {3, 1.5, 5}, {-3, 1.5, -5}, {5, 1.25, 6}};
    for (const auto& c : cases)
        EXPECT_EQ(scale(c.value, c.factor), c.expected) << c.value << " x " << c.factor;
    EXPECT_EQ(scale(wxRect(-1, 10, 20, -1), 2.0), wxRect(-1, 20, 40, -1));
}

TEST(BaseSizeTest, OverridePerStyleFallsBackToStandard) {
    const BaseSize<int> base = BaseSize<int>(22).xsmall(16);
    EXPECT_EQ(base.get(ElementStyle::xsmall), 16);
    EXPECT_EQ(base.get(ElementStyle::small), 22);
    EXPECT_EQ(base.get(ElementStyle::normal), 22);
    EXPECT_TRUE(base.isStyled());
    EXPECT_EQ(base.getStyles(), std::set<ElementStyle>{ElementStyle::xsmall});
    EXPECT_FALSE(BaseSize<int>(3).isStyled());
}

// The result has an override for each style that either operand overrides; an operand without one
// supplies its standard value. For xsmall the product is 32 x 2 = 64 and the difference is 26 - 2
// x 2 = 22. Division rounds halves away from zero, so 10 / 4 gives 3.
TEST(BaseSizeTest, ArithmeticUnitesStyles) {
    const BaseSize<int> product = BaseSize<int>(44).xsmall(32) * BaseSize<int>(2);
    EXPECT_EQ(product.getStandard(), 88);
    EXPECT_EQ(product.get(ElementStyle::xsmall), 64);
    EXPECT_EQ(product.getStyles().size(), 1u);

    const BaseSize<int> diff =
        BaseSize<int>(36).xsmall(26) - (BaseSize<int>(4).xsmall(2) * BaseSize<int>(2));
    EXPECT_EQ(diff.getStandard(), 28);
    EXPECT_EQ(diff.get(ElementStyle::xsmall), 22);

    EXPECT_EQ((BaseSize<int>(10) / BaseSize<int>(4)).getStandard(), 3);
    EXPECT_EQ((BaseSize<int>(-10) / BaseSize<int>(4)).getStandard(), -3);
    EXPECT_EQ((BaseSize<int>(10).small(7) / 2).get(ElementStyle::small), 4);

    const BaseSize<wxString> text =
        BaseSize<wxString>("Table").xsmall("Tab") + BaseSize<wxString>(":");
    EXPECT_EQ(text.getStandard(), "Table:");
    EXPECT_EQ(text.get(ElementStyle::xsmall), "Tab:");

    const BaseSize<wxSize> size = toWxBaseSize(BaseSize<int>(4), BaseSize<int>(32).xsmall(20));
    EXPECT_EQ(size.get(ElementStyle::xsmall), wxSize(4, 20));
    EXPECT_EQ(getY(size).get(ElementStyle::xsmall), 20);
    EXPECT_EQ(getX(size).getStandard(), 4);
}

TEST(BaseSizeTest, SharedConstantsInEveryStyle) {
    const struct {
        const char* name;
        const BaseSize<int>& base;
        int standard;
        int xsmall;
    } cases[] = {
        {"TABLE_BASE_HEIGHT", TABLE_BASE_HEIGHT, 208, 124},
        {"MEDIA_BAR_HEIGHT", MEDIA_BAR_HEIGHT, 82, 82},
        {"MNEMONICMANAGER_DEFAULT_HEIGHTBASE", MNEMONICMANAGER_DEFAULT_HEIGHTBASE, 310, 254},
        {"SWITCH_BASED_BUTTON_HEIGHT", SWITCH_BASED_BUTTON_HEIGHT, 28, 22},
        {"COMMENT_AREA_DEFAULT_HEIGHTBASE", COMMENT_AREA_DEFAULT_HEIGHTBASE, 212, 156},
        {"HEADLINE_HEIGHT_BASE", HEADLINE_HEIGHT_BASE, 44, 32},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.base.get(ElementStyle::normal), c.standard) << c.name;
        EXPECT_EQ(c.base.get(ElementStyle::small), c.standard) << c.name;
        EXPECT_EQ(c.base.get(ElementStyle::xsmall), c.xsmall) << c.name;
    }
    EXPECT_EQ(HEADLINE_HIDER_OFFSET_BASE.get(ElementStyle::xsmall), wxPoint(0, 32));
    EXPECT_EQ(HEADLINE_WX_HEIGHT_BASE.getStandard(), wxSize(-1, 44));
    EXPECT_EQ(NAV_SELECTION_MARKER_SIZE_BASE.getStandard(), wxSize(4, 32));
}

TEST(ScalingSupportTest, ClampsFactor) {
    ScalingSupport support;
    support.scale(0.5, ElementStyle::small);
    EXPECT_EQ(support.getScaleFactor(), 1.0);
    EXPECT_EQ(support.getElementStyle(), ElementStyle::small);
    support.scale(12.0, ElementStyle::normal);
    EXPECT_EQ(support.getScaleFactor(), 8.0);
}

TEST(ScalingSizesTest, StyledValueInEachStyleAndAtDensityAboveOne) {
    ScalingSizes<int> sizes;
    int* height = sizes.addScalableSize(HEIGHT_BASE);
    // Registering the same base twice gives two independent values, so the later update of one
    // leaves the other at 88.
    int* twin = sizes.addScalableSize(HEIGHT_BASE);
    EXPECT_NE(height, twin);
    EXPECT_EQ(*height, 44);

    sizes.scale(1.5, ElementStyle::xsmall);
    EXPECT_EQ(*height, 48); // 32 x 1.5
    EXPECT_EQ(sizes.scale(BaseSize<int>(22).xsmall(16)), 24);

    sizes.scale(2.0, ElementStyle::normal);
    EXPECT_EQ(*height, 88);
    sizes.scale(2.0, ElementStyle::small);
    EXPECT_EQ(*height, 88); // no small override: the standard value, never xsmall's

    // The new base is applied at once with the style and factor in force: small has the override
    // 5, and 5 x 2 = 10. The standard value would have given 20.
    sizes.updateScalableSize(height, BaseSize<int>(10).small(5));
    EXPECT_EQ(*height, 10);
    EXPECT_EQ(*twin, 88);

    // A copy takes over factor and style but no registered values, since the pointers handed out
    // belong to the original.
    ScalingSizes<int> copy(sizes);
    EXPECT_EQ(copy.countScalableSizes(), 0);
    EXPECT_EQ(copy.getScaleFactor(), 2.0);
    EXPECT_EQ(copy.getElementStyle(), ElementStyle::small);

    sizes.removeScalableSize(twin, true);
    EXPECT_EQ(sizes.countScalableSizes(), 1);
}

TEST(ScalingSizesTest, UnknownPointerLogsAndGivesZero) {
    katest::LogCapture log;
    ScalingSizes<wxSize> sizes;
    wxSize stray;
    EXPECT_EQ(sizes.getBase(&stray).getStandard(), wxSize(0, 0));
    // Asked twice on purpose: the failed lookup must not register the pointer, and each miss is
    // logged.
    EXPECT_EQ(sizes.getBase(&stray).getStandard(), wxSize(0, 0));
    int count = 0;
    for (const auto& e : log.entries())
        count += e.text == "scalableSize not found. Must be added before update.";
    EXPECT_EQ(count, 2);
    // An update does not register an unknown pointer either, and the target keeps 0 x 0 instead of
    // becoming 1 x 1.
    sizes.updateScalableSize(&stray, BaseSize<wxSize>(wxSize(1, 1)));
    EXPECT_EQ(stray, wxSize(0, 0));
}

} // namespace
