/*
 * Keeps the theme and highlight state, storing each new value before its hook runs, so hooks
 * already see it through the getters.
 */
#include "gui/Themeable.h"

void Themeable::setHighlighted(bool on) {
    if (theme == Theme::NO_THEME)
        return;
    highlighted = on;
    if (on)
        useHighlight();
    else
        applyTheme(theme);
    useAfterHighlightChanged(on);
}

void Themeable::applyTheme(Theme value) {
    theme = value;
    useApplyTheme(value);
}

void Themeable::applyTheme() {
    if (theme != Theme::NO_THEME)
        applyTheme(theme);
}
