/*
 * Checks the values that a theme number puts into ButtonStyles and EditorStyles. The table tests
 * build a style object, apply a theme (or a margin preset), scale it for an element style, and
 * only then read the getters, because the scaled values come from the scale step. Colours and
 * fonts do not depend on that step, so some tests read them straight after applyTheme. The
 * remaining tests cover what a theme leaves alone: defaults, values of an earlier theme, and the
 * source of a clone.
 */
#include "gui/GuiColours.h"
#include "pgf/ButtonStyles.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

// The cast does not check that n names an enumerator, so the tables can also pass a number such as
// 99 that no row knows.
Theme themeNumber(int n) {
    return static_cast<Theme>(n);
}

// Runs the three steps in the order the getters need: the constructor only stores the theme,
// applyTheme fills in the values, and scale computes the scaled ones for the element style. Factor
// 1.0 keeps the expected numbers in unscaled pixels.
std::unique_ptr<ButtonStyles> appliedButton(int theme, ElementStyle style) {
    auto s = std::make_unique<ButtonStyles>(themeNumber(theme));
    s->applyTheme(themeNumber(theme));
    s->scale(1.0, style);
    return s;
}

} // namespace

// One row per theme and element style: the sizes, font and colours the theme gives.
TEST(ButtonStylesTest, ThemesGiveSizesFontsAndColours) {
    // A default wxColour is invalid (IsOk is false); it is the expected value wherever a theme
    // sets no colour.
    const wxColour unset;
    struct Case {
        const char* name;
        int theme;
        ElementStyle style;
        int height;
        // The rounded themes use half the height of the same element style, so a pill of height 28
        // has radius 14 and an xsmall one of height 22 has 11. A change to one column normally
        // needs the other.
        int radius;
        int paddingLeft;
        int paddingRight;
        // Also the expected bottom padding; a theme with different top and bottom values would
        // need a column of its own.
        int paddingTop;
        // -1 means that the theme fixes no width; the same value in the height column means no
        // fixed height.
        int width;
        FontName font;
        wxColour background;
        wxColour foreground;
        wxColour border;
        wxColour backgroundHovered;
    };
    const Case cases[] = {
        {"pill", 5, ElementStyle::normal, 28, 14, 0, 0, 0, 130, FontName::SWITCH_LABEL, RYN_BG_CLR,
         wxColour(255, 255, 255), unset, RYN_BG_HOVER_CLR},
        {"pill xsmall", 5, ElementStyle::xsmall, 22, 11, 0, 0, 0, 100, FontName::SWITCH_LABEL,
         RYN_BG_CLR, wxColour(255, 255, 255), unset, RYN_BG_HOVER_CLR},
        {"job row pill", 6, ElementStyle::normal, 28, 14, 0, 0, 0, -1, FontName::SMALL, RYN_BG_CLR,
         wxColour(255, 255, 255), unset, RYN_BG_HOVER_CLR},
        {"job row pill xsmall", 6, ElementStyle::xsmall, 22, 11, 0, 0, 0, -1, FontName::SMALL,
         RYN_BG_CLR, wxColour(255, 255, 255), unset, RYN_BG_HOVER_CLR},
        {"selector", 20, ElementStyle::normal, 44, 22, 0, 1, 0, -1, FontName::FILTER_LABEL,
         wxColour(255, 255, 255), LABEL_CLR, unset, unset},
        {"selector xsmall", 20, ElementStyle::xsmall, 32, 16, 0, 9, 0, -1, FontName::FILTER_LABEL,
         wxColour(255, 255, 255), LABEL_CLR, unset, unset},
        // Theme 10 ends with the tool bar button's colours but keeps its own padding and font.
        {"padded text button", 10, ElementStyle::normal, 32, 0, 9, 9, 9, -1, FontName::DIALOG_TEXT,
         BUTTON_INNER_CLR, BUTTON_LABEL_CLR, BUTTON_BORDER_CLR, unset},
        {"tool bar text button", 39, ElementStyle::normal, 32, 0, 9, 9, 0, -1, FontName::BUTTON,
         BUTTON_INNER_CLR, BUTTON_LABEL_CLR, BUTTON_BORDER_CLR, unset},
        {"drop indicator", 40, ElementStyle::normal, 32, 0, 9, 9, 0, -1, FontName::BUTTON,
         KA_ORANGE, wxColour(255, 255, 255), BUTTON_BORDER_CLR, unset},
        {"light standard", 13, ElementStyle::normal, 32, 0, 9, 9, 4, -1, FontName::BUTTON,
         BUTTON_INNER_CLR, BUTTON_LABEL_CLR, BUTTON_BORDER_CLR, HEADER_BG_CLR},
        {"dark without plain border", 16, ElementStyle::normal, 32, 0, 9, 9, 4, -1,
         FontName::BUTTON, BUTTON_INNER_CLR_ON_DARK_BG, TEXT_CLR_ON_DARK_BG, unset, HEADER_BG_CLR},
        {"option panel button", 17, ElementStyle::normal, 30, 0, 9, 9, 0, -1, FontName::BUTTON,
         BUTTON_INNER_CLR, BUTTON_LABEL_CLR, BUTTON_INNER_CLR, HEADER_BG_CLR},
        {"view selector tab small", 30, ElementStyle::small, 44, 0, 20, 20, 0, -1, FontName::TITLE,
         VIEW_SELECTOR_TAB_BG_CLR, VIEW_SELECTOR_TEXTLABEL_FG_CLR, unset, unset},
        {"image button", 9, ElementStyle::normal, -1, 0, 0, 0, 0, -1, FontName::DIALOG_TEXT, unset,
         unset, unset, unset},
        // A theme no row knows gets only the steps every theme gets.
        {"unknown theme", 99, ElementStyle::normal, -1, 0, 0, 0, 0, -1, FontName::DIALOG_TEXT,
         unset, unset, unset, unset},
    };
    for (const Case& c : cases) {
        // Adds the row's name to each failure message, since all rows share the same expectation
        // lines.
        SCOPED_TRACE(c.name);
        const auto s = appliedButton(c.theme, c.style);
        EXPECT_EQ(s->getScaledHeight(), c.height);
        EXPECT_EQ(s->getScaledBorderRadius(), c.radius);
        EXPECT_EQ(s->getScaledPaddingLeft(), c.paddingLeft);
        EXPECT_EQ(s->getScaledPaddingRight(), c.paddingRight);
        EXPECT_EQ(s->getScaledPaddingTop(), c.paddingTop);
        EXPECT_EQ(s->getScaledPaddingBottom(), c.paddingTop);
        // getWidth has no "Scaled" in its name but still follows the element style: theme 5 gives
        // 130 for normal and 100 for xsmall.
        EXPECT_EQ(s->getWidth(), c.width);
        EXPECT_EQ(s->getFont(), c.font);
        EXPECT_EQ(s->getBackgroundColor(), c.background);
        EXPECT_EQ(s->getForegroundColor(), c.foreground);
        EXPECT_EQ(s->getBorderColor(), c.border);
        EXPECT_EQ(s->getBackgroundColorHovered(), c.backgroundHovered);
        // Every theme but 255 gets the icon opacities (theme 6 raises three of them to 100).
        EXPECT_EQ(s->getOpacityDisabled(), 30);
        EXPECT_EQ(s->getOpacityHovered(), 100);
        EXPECT_EQ(s->getOpacity(), c.theme == 6 ? 100 : 60);
        EXPECT_EQ(s->getOpacityFocused(), c.theme == 6 ? 100 : 70);
        EXPECT_EQ(s->getOpacitySelected(), c.theme == 6 ? 100 : 90);
    }
}

TEST(ButtonStylesTest, NoThemeLeavesTheDefaults) {
    // The base class supplies the expected opacities and font, so this test keeps working when
    // those defaults change.
    const Styles defaults;
    ButtonStyles s;
    // No scale call follows, so the padding below is the value a scaled getter has before any
    // scaling.
    s.applyTheme(Theme::NO_THEME);
    EXPECT_EQ(s.getOpacity(), defaults.getOpacity());
    EXPECT_EQ(s.getOpacityDisabled(), defaults.getOpacityDisabled());
    EXPECT_EQ(s.getHeight(), -1);
    EXPECT_EQ(s.getScaledPaddingLeft(), 0);
    EXPECT_EQ(s.getFont(), defaults.getFont());
    EXPECT_FALSE(s.getBackgroundColor().IsOk());
    EXPECT_FALSE(s.getForegroundColor().IsOk());
    EXPECT_EQ(s.getContentAlignment(), wxALIGN_CENTRE);
}

TEST(ButtonStylesTest, ThemeTakesEffectOnlyWhenApplied) {
    ButtonStyles s(themeNumber(13));
    EXPECT_EQ(s.getTheme(), themeNumber(13));
    EXPECT_FALSE(s.getBackgroundColor().IsOk());
    // Without an argument applyTheme uses the theme given to the constructor, here 13, whose
    // background the table above also lists.
    s.applyTheme();
    EXPECT_EQ(s.getBackgroundColor(), BUTTON_INNER_CLR);
}

TEST(ButtonStylesTest, CloneKeepsValuesAndScalingAndChangesAlone) {
    ButtonStyles source(themeNumber(5));
    source.applyTheme();
    // Theme 5 has height 22 and radius 11 for xsmall, so factor 2.0 gives the 44 and 22 expected
    // from the copy.
    source.scale(2.0, ElementStyle::xsmall);
    // clone returns a raw pointer that the caller has to delete, hence the unique_ptr.
    std::unique_ptr<ButtonStyles> copy(source.clone());
    EXPECT_EQ(copy->getScaledBorderRadius(), 22);
    EXPECT_EQ(copy->getScaledHeight(), 44);
    EXPECT_EQ(copy->getElementStyle(), ElementStyle::xsmall);
    EXPECT_EQ(copy->getBackgroundColor(), RYN_BG_CLR);
    // Scaling starts again from the theme's own numbers and not from the last result: normal at
    // 1.0 gives radius 14, whatever the 22 before. The copy therefore needs the values of both
    // element styles, not just the scaled ones.
    copy->scale(1.0, ElementStyle::normal);
    copy->setBackgroundColor(KA_ORANGE);
    EXPECT_EQ(copy->getScaledBorderRadius(), 14);
    EXPECT_EQ(source.getScaledBorderRadius(), 22);
    EXPECT_EQ(source.getBackgroundColor(), RYN_BG_CLR);
}

TEST(EditorStylesTest, DefaultAndPinMargins) {
    struct Case {
        const char* name;
        bool pin;
        ElementStyle style;
        int top, bottom, left, right;
    };
    // Only the pin preset depends on the element style: its right margin shrinks from 94 to 82 for
    // xsmall, while the default keeps 74 in both.
    const Case cases[] = {
        {"default", false, ElementStyle::normal, 20, 20, 60, 74},
        {"default xsmall", false, ElementStyle::xsmall, 20, 20, 60, 74},
        {"pin", true, ElementStyle::normal, 25, 20, 60, 94},
        {"pin xsmall", true, ElementStyle::xsmall, 25, 20, 60, 82},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorStyles s;
        if (c.pin)
            s.setPinMargins();
        else
            s.setDefaultMargins();
        s.scale(1.0, c.style);
        EXPECT_EQ(s.getScaledMarginTop(), c.top);
        EXPECT_EQ(s.getScaledMarginBottom(), c.bottom);
        EXPECT_EQ(s.getScaledMarginLeft(), c.left);
        EXPECT_EQ(s.getScaledMarginRight(), c.right);
    }
}

TEST(EditorStylesTest, ThemesGiveMarginsAndBackgrounds) {
    const wxColour unset;
    struct Case {
        const char* name;
        int theme;
        ElementStyle style;
        int top, bottom, left, right;
        wxColour background;
        wxColour highlighted;
    };
    // Themes 31 and 32 repeat the pin margins of the test above and add the highlight colour.
    // Theme 40 is known to buttons but not to editors, so it leaves margins of 0 and no colours
    // here.
    const Case cases[] = {
        {"transcript", 21, ElementStyle::normal, 20, 20, 60, 74, EDITOR_BG_CLR, unset},
        {"edit dialog", 24, ElementStyle::normal, 14, 14, 14, 24, COMMENT_AREA_BG_CLR, unset},
        {"prompt", 25, ElementStyle::normal, 15, 15, 30, 33, AI_BG_CLR, unset},
        {"prompt xsmall", 25, ElementStyle::xsmall, 15, 15, 36, 33, AI_BG_CLR, unset},
        {"upload", 26, ElementStyle::normal, 8, 8, 8, 32, wxColour(255, 255, 255), unset},
        {"comment pin", 31, ElementStyle::normal, 25, 20, 60, 94, COMMENT_AREA_BG_CLR,
         PINBOARD_SELECTION_CLR},
        {"range pin xsmall", 32, ElementStyle::xsmall, 25, 20, 60, 82, EDITOR_BG_CLR,
         PINBOARD_SELECTION_CLR},
        {"no theme", 255, ElementStyle::normal, 0, 0, 0, 0, unset, unset},
        {"unknown theme", 40, ElementStyle::normal, 0, 0, 0, 0, unset, unset},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EditorStyles s;
        s.applyTheme(themeNumber(c.theme));
        s.scale(1.0, c.style);
        EXPECT_EQ(s.getScaledMarginTop(), c.top);
        EXPECT_EQ(s.getScaledMarginBottom(), c.bottom);
        EXPECT_EQ(s.getScaledMarginLeft(), c.left);
        EXPECT_EQ(s.getScaledMarginRight(), c.right);
        EXPECT_EQ(s.getBackgroundColor(), c.background);
        EXPECT_EQ(s.getBackgroundColorHighlighted(), c.highlighted);
    }
}

TEST(EditorStylesTest, AnotherThemeOverwritesMarginsButKeepsAPinHighlight) {
    EditorStyles s;
    s.applyTheme(themeNumber(31));
    // Theme 26 writes margins and background but no highlight, so the highlight from theme 31
    // survives. Code that reuses one object for several themes has to expect such leftovers.
    s.applyTheme(themeNumber(26));
    s.scale(1.0, ElementStyle::normal);
    EXPECT_EQ(s.getScaledMarginTop(), 8);
    EXPECT_EQ(s.getScaledMarginRight(), 32);
    EXPECT_EQ(s.getBackgroundColor(), wxColour(255, 255, 255));
    EXPECT_EQ(s.getBackgroundColorHighlighted(), PINBOARD_SELECTION_CLR);
    // Unknown themes leave everything as it was.
    s.applyTheme(Theme::NO_THEME);
    // Still the margin computed by the scale call above; applying a theme that changes nothing
    // does not reset it.
    EXPECT_EQ(s.getScaledMarginTop(), 8);
    EXPECT_EQ(s.getBackgroundColor(), wxColour(255, 255, 255));
}
