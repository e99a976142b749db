/*
 * Translates a theme into calls of the inherited style setters, one useApplyTheme for each family
 * of elements. A theme that a family does not know leaves the colours as they are, though some
 * sets write shared values before they check the theme. Later calls overwrite earlier ones, so the
 * general values come first and the special ones after them; GroupStyles relies on this when it
 * builds on EntityStyles.
 */
#include "gui/StyleSets.h"

#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"

void EntityStyles::useApplyTheme(Theme theme) {
    // Padding, font and opacities are set for every theme, even one that leaves through the
    // default case below.
    setScaledPaddingLeftRight(FILTER_ITEM_PADDING_LEFT_RIGHT_BASE);
    setFont(FontName::ENTITY);
    setDefaultImageResourceOpacities();
    switch (theme) {
    case Theme::ENTITY_ON_COMMENT:
        setForegroundColor(PAINTED_ENTITY_LIGHT_FG_CLR);
        setBackgroundColor(COMMENT_EDITOR_BG_CLR);
        // Written explicitly so that the dragging colour of ENTITY_DARK does not remain after a
        // change of theme.
        setBackgroundColorDragging(wxNullColour);
        break;
    case Theme::ENTITY_DARK:
        setForegroundColor(PAINTED_ENTITY_DARK_FG_CLR);
        setBackgroundColor(PAINTED_ENTITY_DARK_BG_CLR);
        setBackgroundColorDragging(BUTTON_INNER_CLR_ON_DARK_BG);
        break;
    case Theme::ENTITY_LIGHT:
        setForegroundColor(PAINTED_ENTITY_LIGHT_FG_CLR);
        setBackgroundColor(PAINTED_ENTITY_LIGHT_BG_CLR);
        setBackgroundColorDragging(wxNullColour);
        break;
    default:
        return;
    }
    setForegroundColorSelected(wxNullColour);
    setBackgroundColorSelected(wxNullColour);
}

// Goes by the stored theme and overwrites the ordinary background; applying the theme again brings
// the old colour back, for group rows too.
void EntityStyles::useHighlight() {
    switch (getTheme()) {
    case Theme::ENTITY_ON_COMMENT:
    case Theme::ENTITY_LIGHT:
        setBackgroundColor(PINBOARD_SELECTION_CLR);
        break;
    case Theme::ENTITY_DARK:
        setBackgroundColor(PINPOPUP_SELECTION_CLR);
        break;
    default:
        break;
    }
}

void GroupStyles::useApplyTheme(Theme theme) {
    EntityStyles::useApplyTheme(theme);
    // Has to follow the base call, which writes the background of ordinary dark rows.
    if (theme == Theme::ENTITY_DARK)
        setBackgroundColor(WIDGET_FILTER_ITEM_GROUP_BG_CLR);
}

void OptionStyles::useApplyTheme(Theme theme) {
    if (theme == Theme::NO_THEME)
        return;
    // Reached by any theme but NO_THEME, so a theme that is no option theme still gets the
    // opacities and nothing else.
    setDefaultImageResourceOpacities();
    const bool menu = theme == Theme::MENU_OPTION || theme == Theme::MENU_OPTION_ALERT;
    if (!menu && theme != Theme::DROPDOWN_OPTION)
        return;
    setScaledPaddingLeftRight(BaseSize<int>(8));
    setScaledIndent(BaseSize<int>(8));
    setScaledStandardHeight(ITEM_HEIGHT_BASE.getStandard());
    setScaledSpace(BaseSize<int>(8));
    setForegroundColor(LABEL_CLR);
    setForegroundColorDisabled(LABEL_CLR_DISABLED);
    setBackgroundColorHovered(DROPDOWN_POPUP_HOVER_CLR);
    setFont(FontName::TEXT);
    setExpand(true);
    if (menu) {
        setBackgroundColor(MENU_BG_CLR);
        setBorderColorFocused(BUTTON_BORDER_FOCUSED_CLR);
        setBorderColorHovered(BUTTON_BORDER_HOVERED_CLR);
        // Replaces the label colour set above. Since that one is set anew each time, a change from
        // MENU_OPTION_ALERT to MENU_OPTION loses the red.
        if (theme == Theme::MENU_OPTION_ALERT)
            setForegroundColor(wxColour(255, 0, 0));
    } else {
        setBackgroundColor(DROPDOWN_POPUP_BG_CLR);
        setBackgroundColorSelected(DROPDOWN_POPUP_SELECTION_CLR);
    }
}

void ScrollBarStyles::useApplyTheme(Theme theme) {
    if (theme == Theme::AI_PANEL)
        setBackgroundColor(AI_BG_CLR);
    else if (theme == Theme::DIALOG_PANEL)
        setBackgroundColor(DIALOG_BG_CLR);
}

void SwitchStyles::useApplyTheme(Theme theme) {
    if (theme != Theme::SWITCH)
        return;
    setFont(FontName::SWITCH_LABEL);
    setScaledSpace(SWITCH_SPACE_BASE);
    setBackgroundColor(GLOBAL_SWITCH_BG);
    // The halves carry the label colours and the selected background; any other scope gets the
    // height instead.
    if (scopeId == LEFT_HALF || scopeId == RIGHT_HALF) {
        setBackgroundColorSelected(KA_ORANGE);
        setForegroundColor(LABEL_CLR_DISABLED);
        setForegroundColorSelected(wxColour(255, 255, 255));
    } else {
        setScaledHeight(SWITCH_HEIGHT_BASE);
    }
}
