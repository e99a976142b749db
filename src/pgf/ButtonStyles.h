#pragma once

// The style sets of buttons and editor windows. Both are themed: the theme given at construction
// is stored and takes effect when the owner applies it.

#include "gui/Styles.h"

/// Every button of the program: owner-drawn button windows and painted buttons (tool bar text
/// buttons, job row buttons, the button-shaped drop indicator). Theme 255 stands for no theme
/// and sets nothing; every other theme first gets the arrow cursor and the icon opacities.
class ButtonStyles : public ThemedStyles {
public:
    explicit ButtonStyles(Theme theme = Theme::NO_THEME) : ThemedStyles(theme) {}
    ButtonStyles* clone() const override { return new ButtonStyles(*this); }

protected:
    void useApplyTheme(Theme theme) override;
};

/// The four text margins and the background colours of an editor window. Themes it does not
/// know (255 among them) change nothing.
class EditorStyles : public ThemedStyles {
public:
    explicit EditorStyles(Theme theme = Theme::NO_THEME) : ThemedStyles(theme) {}
    EditorStyles* clone() const override { return new EditorStyles(*this); }

    /// Top 20, bottom 20, left 60, right 74.
    void setDefaultMargins();
    /// The default margins with top 25 and a right margin that leaves room for the pin's
    /// buttons (the item height plus 50).
    void setPinMargins();

protected:
    void useApplyTheme(Theme theme) override;
};
