/*
 * Fills style sets with the sizes, fonts and colours of a chosen theme, one switch for buttons and
 * one for editor windows. For buttons, settings shared by many themes are made first and the
 * theme's own case runs last, so a case can add to them or replace them. Two helpers hold the text
 * and background colours that several button themes share, and two margin methods do the same for
 * editors. Sizes are given as base sizes, some with smaller values for small layouts, and passed
 * to the scaled setters. A state that a theme does not mention keeps whatever the style set held
 * before.
 */
#include "pgf/ButtonStyles.h"

#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"

#include <wx/app.h>
#include <wx/cursor.h>

namespace {

const wxColour WHITE(255, 255, 255);

/// Themes that are ordinary text buttons: standard height, side paddings and the button font.
bool isCommonButton(Theme theme) {
    // A theme listed here gets its height, side paddings and font before its own case runs. One
    // that is not listed, such as PILL or SELECTION_OPTION, has to set what it needs of these in
    // its case.
    switch (theme) {
    case Theme::SERVICE_ACTION:
    case Theme::DARK_DIALOG_BUTTON:
    case Theme::LIGHT_BUTTON:
    case Theme::AI_ACTION:
    case Theme::COMMENT_SELECTOR:
    case Theme::TOOLBAR_BUTTON:
    case Theme::DROP_INDICATOR:
        return true;
    default:
        return false;
    }
}

/// Text and background colours of the standard buttons on light backgrounds.
void setLightButtonColours(Styles& s) {
    // Sets no border colours: LIGHT_BUTTON and SELECTION_OPTION share these colours but frame
    // themselves differently, so each adds its borders after the call.
    s.setForegroundColor(BUTTON_LABEL_CLR)
        .setForegroundColorDisabled(LABEL_CLR_DISABLED)
        .setForegroundColorHovered(BUTTON_LABEL_HOVERED_CLR)
        .setForegroundColorSelected(BUTTON_LABEL_SELECTED_CLR)
        .setBackgroundColor(BUTTON_INNER_CLR)
        .setBackgroundColorHovered(HEADER_BG_CLR)
        .setBackgroundColorSelected(BUTTON_SELECTED_CLR)
        .setBackgroundColorDisabled(BUTTON_DISABLED_CLR);
}

/// Text and background colours of the standard buttons on dark dialogs.
void setDarkButtonColours(Styles& s) {
    // Hovered and selected share one background here, unlike in the light set, and no disabled
    // background is set. Borders are left to the calling theme.
    s.setForegroundColor(TEXT_CLR_ON_DARK_BG)
        .setForegroundColorDisabled(LABEL_CLR_DISABLED)
        .setForegroundColorHovered(BUTTON_LABEL_HOVERED_CLR)
        .setForegroundColorSelected(BUTTON_LABEL_SELECTED_CLR)
        .setBackgroundColor(BUTTON_INNER_CLR_ON_DARK_BG)
        .setBackgroundColorHovered(HEADER_BG_CLR)
        .setBackgroundColorSelected(HEADER_BG_CLR);
}

} // namespace

void ButtonStyles::useApplyTheme(Theme theme) {
    // Leaves before the cursor and the opacities are touched, so a style set without a theme keeps
    // everything it had.
    if (theme == Theme::NO_THEME)
        return;
    // A cursor needs a display; without one (layout-only use) the cursor stays unset.
    // (The application may be a console one: ask it through its own type, not wxTheApp's.)
    if (const wxAppConsole* app = wxAppConsole::GetInstance(); app && app->IsGUI())
        setCursor(wxCursor(wxCURSOR_ARROW));
    // Runs ahead of the switch so that opacities set by a theme, as in JOB_ROW_BUTTON, are applied
    // after these defaults.
    setDefaultImageResourceOpacities();
    // Has to stay ahead of the switch as well: a case that sets one of these values again must
    // have the last word.
    if (isCommonButton(theme)) {
        setScaledHeight(BUTTON_HEIGHT_BASE);
        setScaledPaddingLeftRight(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setFont(FontName::BUTTON);
    }
    switch (theme) {
    // Not a common button, so it sets height and font itself. It gets a space and top and bottom
    // paddings, but no side paddings.
    case Theme::ACCOUNT_IMAGE_BUTTON:
        setFont(FontName::BUTTON);
        setScaledHeight(BUTTON_HEIGHT_BASE);
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setScaledPaddingTopBottom(BaseSize<int>(4));
        setForegroundColor(TEXT_CLR_ON_DARK_BG);
        setForegroundColorDisabled(LABEL_CLR_DISABLED);
        setBackgroundColor(BUTTON_INNER_CLR_ON_DARK_BG);
        break;
    case Theme::MIDDLE_HIDER:
        setBackgroundColor(HEADER_BG_CLR);
        setBackgroundColorHovered(wxColour(55, 62, 68));
        setScaledWidth(HIDER_WIDTH_BASE);
        break;
    // Differs from MIDDLE_HIDER in its colours only; both take their width from the same constant
    // and leave the height open.
    case Theme::LEFT_HIDER:
        setBackgroundColor(FADE_OUT_BG_CLR);
        setBackgroundColorHovered(FADE_OUT_BG_HOVER_CLR);
        setScaledWidth(HIDER_WIDTH_BASE);
        break;
    case Theme::SERVICE_ACTION:
        setBackgroundColor(RYN_BG_CLR);
        setBackgroundColorHovered(RYN_BG_HOVER_CLR);
        setForegroundColor(WHITE);
        setBorderColorFocused(BUTTON_BORDER_FOCUSED_CLR_ON_DARK_BG);
        setBackgroundColorDisabled(TEXTCTRL_BG_DARK_CLR);
        setForegroundColorDisabled(LABEL_CLR_DISABLED);
        break;
    case Theme::PILL:
        setFont(FontName::SWITCH_LABEL);
        setBackgroundColor(RYN_BG_CLR);
        setBackgroundColorHovered(RYN_BG_HOVER_CLR);
        setForegroundColor(WHITE);
        setScaledHeight(SWITCH_BASED_BUTTON_HEIGHT);
        // Half the height as radius makes the ends full half circles. Deriving it from the same
        // constant keeps them round when the height changes.
        setScaledBorderRadius(SWITCH_BASED_BUTTON_HEIGHT / 2);
        // The width is 130, or 100 in the xsmall layout.
        setScaledWidth(BaseSize<int>(130).xsmall(100));
        break;
    // Has the colours, height and rounding of PILL, but a smaller font and no fixed width, so the
    // width has to come from elsewhere.
    case Theme::JOB_ROW_BUTTON:
        setFont(FontName::SMALL);
        setBackgroundColor(RYN_BG_CLR);
        setBackgroundColorHovered(RYN_BG_HOVER_CLR);
        setForegroundColor(WHITE);
        setScaledHeight(SWITCH_BASED_BUTTON_HEIGHT);
        setScaledBorderRadius(SWITCH_BASED_BUTTON_HEIGHT / 2);
        setOpacity(100);
        setOpacityFocused(100);
        setOpacitySelected(100);
        break;
    // The background is the same with and without the pointer; text and border change colour
    // together instead. Height, font and side paddings repeat the common button values because
    // this theme is not in isCommonButton, and the radius of 0 gives square corners.
    case Theme::JOB_LIST_BUTTON:
        setFont(FontName::BUTTON);
        setBackgroundColor(TEXT_MANAGER_BG_CLR);
        setBackgroundColorHovered(TEXT_MANAGER_BG_CLR);
        setForegroundColor(RYN_BG_CLR);
        setForegroundColorHovered(RYN_BG_HOVER_CLR);
        setBorderColor(RYN_BG_CLR);
        setBorderColorHovered(RYN_BG_HOVER_CLR);
        setBorderColorFocused(RYN_BG_CLR);
        setScaledHeight(BUTTON_HEIGHT_BASE);
        setScaledBorderRadius(BaseSize<int>(0));
        setScaledPaddingLeftRight(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setContentAlignment(wxALIGN_CENTRE);
        break;
    // Sets a background for the hovered state only, so at rest the tile has no colour of its own
    // from this theme. The label has a separate colour for each state, including focus.
    case Theme::TILE:
        setScaledSize(toWxBaseSize(BaseSize<int>(180).xsmall(160), BaseSize<int>(180).xsmall(160)));
        setScaledSpace(BaseSize<int>(32));
        setForegroundColor(MANAGER_HEADLINE_TEXT_CLR);
        setForegroundColorFocused(TEXT_CLR_ON_DARK_BG);
        setForegroundColorDisabled(LABEL_CLR_DISABLED);
        setForegroundColorHovered(BUTTON_LABEL_HOVERED_CLR);
        setForegroundColorSelected(BUTTON_LABEL_SELECTED_CLR);
        setBackgroundColorHovered(HEADER_BG_CLR);
        break;
    // Only takes the side paddings away; cursor and icon opacities come from the shared part
    // above.
    case Theme::IMAGE_BUTTON:
        setScaledPaddingLeftRight(BaseSize<int>(0));
        break;
    case Theme::PADDED_TEXT_BUTTON:
        setScaledHeight(BUTTON_HEIGHT_BASE);
        setPadding(BaseSize<int>(9));
        setForegroundColor(BUTTON_LABEL_CLR);
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        // The rest is the tool bar text button's row.
        setBorderColor(BUTTON_BORDER_CLR);
        // Border, label and background repeat the values of TOOLBAR_BUTTON by hand, so a colour
        // change there has to be made here too if the two are to keep matching.
        setBackgroundColor(BUTTON_INNER_CLR);
        break;
    case Theme::MENU_BUTTON:
        setScaledHeight(BUTTON_HEIGHT_BASE);
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setPadding(BaseSize<int>(9));
        setContentAlignment(wxALIGN_CENTRE_VERTICAL | wxALIGN_LEFT);
        setForegroundColor(wxColour(32, 32, 32));
        setForegroundColorDisabled(LABEL_CLR_DISABLED);
        setBackgroundColor(MENU_BG_CLR);
        setBackgroundColorHovered(wxColour(210, 210, 210));
        // Border and background turn the same grey under the pointer, so the border merges into
        // the fill. Focus changes the border alone and therefore shows as an outline on the menu
        // background.
        setBorderColorHovered(wxColour(210, 210, 210));
        setBorderColorFocused(wxColour(210, 210, 210));
        break;
    case Theme::DARK_DIALOG_BUTTON:
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setScaledPaddingTopBottom(BaseSize<int>(4));
        // The helper covers text and background; the four border colours follow here. The hovered
        // border equals the resting one, so hovering shows through the label and the fill.
        setDarkButtonColours(*this);
        setBorderColor(BUTTON_BORDER_CLR_ON_DARK_BG);
        setBorderColorDisabled(LABEL_CLR_DISABLED);
        setBorderColorFocused(BUTTON_BORDER_FOCUSED_CLR_ON_DARK_BG);
        setBorderColorHovered(BUTTON_BORDER_CLR_ON_DARK_BG);
        break;
    case Theme::LIGHT_BUTTON:
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setScaledPaddingTopBottom(BaseSize<int>(4));
        setLightButtonColours(*this);
        setBorderColor(BUTTON_BORDER_CLR);
        // Same colour as the disabled background from setLightButtonColours, so a disabled button
        // shows no separate frame.
        setBorderColorDisabled(BUTTON_DISABLED_CLR);
        setBorderColorFocused(BUTTON_BORDER_FOCUSED_CLR);
        setBorderColorHovered(BUTTON_BORDER_HOVERED_CLR);
        break;
    // Hovering swaps the scheme: white text on AI_WORD_CLR becomes LABEL_CLR on AI_BG_CLR. The
    // border stays AI_WORD_CLR and so frames the button once the fill changes. When disabled,
    // border and fill are both AI_BG_CLR and the frame disappears.
    case Theme::AI_ACTION:
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setScaledPaddingTopBottom(BaseSize<int>(4));
        setForegroundColor(WHITE);
        setForegroundColorHovered(LABEL_CLR);
        setForegroundColorDisabled(LABEL_CLR_DISABLED);
        setBackgroundColor(AI_WORD_CLR);
        setBackgroundColorHovered(AI_BG_CLR);
        setBackgroundColorDisabled(AI_BG_CLR);
        setBorderColor(AI_WORD_CLR);
        setBorderColorHovered(AI_WORD_CLR);
        setBorderColorFocused(BUTTON_BORDER_FOCUSED_CLR);
        setBorderColorDisabled(AI_BG_CLR);
        break;
    case Theme::PREF_NAV_ENTRY:
        setContentAlignment(wxALIGN_CENTRE_VERTICAL | wxALIGN_LEFT);
        setScaledPaddingLeftRight(BaseSize<int>(16));
        setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE);
        setBackgroundColor(NAV_ENTRY_BG_CLR);
        setBackgroundColorHovered(NAV_ENTRY_HOVER_BG_CLR);
        setBackgroundColorSelected(NAV_ENTRY_SELECTED_BG_CLR);
        // The only border colour of this theme, so keyboard focus is told by the frame, while
        // hovering and selection are told by fill and text.
        setBorderColorFocused(BUTTON_BORDER_FOCUSED_CLR);
        setForegroundColor(NAV_ENTRY_TEXT_CLR);
        setForegroundColorHovered(NAV_ENTRY_HOVER_TEXT_CLR);
        setForegroundColorSelected(NAV_ENTRY_SELECTED_TEXT_CLR);
        break;
    // Like DARK_DIALOG_BUTTON, but without border colours for the resting and disabled states, so
    // this theme asks for a frame only on hover and focus.
    case Theme::COMMENT_SELECTOR:
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setScaledPaddingTopBottom(BaseSize<int>(4));
        setDarkButtonColours(*this);
        setBorderColorFocused(BUTTON_BORDER_FOCUSED_CLR_ON_DARK_BG);
        setBorderColorHovered(BUTTON_BORDER_CLR_ON_DARK_BG);
        break;
    case Theme::SELECTION_OPTION:
        // Two less than a standard button. The theme is kept out of isCommonButton, so font and
        // paddings are repeated here.
        setScaledHeight(BUTTON_HEIGHT_BASE - BaseSize<int>(2));
        setScaledPaddingLeftRight(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setFont(FontName::BUTTON);
        setLightButtonColours(*this);
        // The border takes the fill colour of each state: resting, hovered and disabled match the
        // backgrounds from setLightButtonColours. Only focus has a border colour of its own, which
        // makes it visible. Changing a background in the helper means changing the matching border
        // here, or a frame appears.
        setBorderColor(BUTTON_INNER_CLR);
        setBorderColorHovered(HEADER_BG_CLR);
        setBorderColorFocused(BUTTON_BORDER_FOCUSED_CLR);
        setBorderColorDisabled(BUTTON_DISABLED_CLR);
        break;
    // A vertical line: the width is fixed at 1 and the height is left to the layout. SPLITTER_LINE
    // is the opposite, with a fixed height and an open width.
    case Theme::SELECTION_SEPARATOR:
        setScaledWidth(BaseSize<int>(1));
        setBackgroundColor(wxColour(210, 210, 210));
        break;
    case Theme::SPLITTER_LINE:
        setScaledHeight(SPLITTER_BUTTON_HEIGHT_BASE);
        setBackgroundColor(wxColour(131, 136, 139));
        break;
    case Theme::AREA_SELECTOR:
        setFont(FontName::FILTER_LABEL);
        setScaledPaddingRight(BaseSize<int>(1).xsmall(9));
        setBackgroundColor(WHITE);
        setBackgroundColorSelected(SELECTIVE_VIEW_AREA_SELECTOR_BG_SELECTED_CLR);
        setForegroundColor(LABEL_CLR);
        // Goes with the selected background: text turns white because the fill is no longer white.
        setForegroundColorSelected(WHITE);
        setScaledHeight(ITEM_HEIGHT_BASE);
        setScaledBorderRadius(BaseSize<int>(22).xsmall(16));
        break;
    case Theme::VIEW_TAB:
        setFont(FontName::TITLE);
        setScaledHeight(HEADLINE_HEIGHT_BASE);
        // Side paddings shrink in steps with the layout: 32 normally, 20 for small and 16 for
        // xsmall.
        setScaledPaddingLeftRight(BaseSize<int>(32).small(20).xsmall(16));
        setBackgroundColor(VIEW_SELECTOR_TAB_BG_CLR);
        setBackgroundColorSelected(VIEW_SELECTOR_TAB_SELECTED_BG_CLR);
        setForegroundColor(VIEW_SELECTOR_TEXTLABEL_FG_CLR);
        setForegroundColorSelected(VIEW_SELECTOR_TEXTLABEL_SELECTED_FG_CLR);
        break;
    case Theme::TOOLBAR_BUTTON:
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setBorderColor(BUTTON_BORDER_CLR);
        setForegroundColor(BUTTON_LABEL_CLR);
        setBackgroundColor(BUTTON_INNER_CLR);
        break;
    // Shares height, paddings, font, space and border colour with TOOLBAR_BUTTON, so both come out
    // in the same shape; only text and fill differ. Keep the sizes of the two in step.
    case Theme::DROP_INDICATOR:
        setScaledSpace(BUTTON_PADDING_LEFT_RIGHT_BASE);
        setBorderColor(BUTTON_BORDER_CLR);
        setForegroundColor(WHITE);
        setBackgroundColor(KA_ORANGE);
        break;
    // A theme without a case, such as the editor themes, has still received the arrow cursor and
    // the icon opacities by now.
    default:
        break;
    }
}

void EditorStyles::setDefaultMargins() {
    setScaledMarginTop(BaseSize<int>(20));
    setScaledMarginBottom(BaseSize<int>(20));
    setScaledMarginLeft(BaseSize<int>(60));
    setScaledMarginRight(BaseSize<int>(74));
}

void EditorStyles::setPinMargins() {
    // The defaults have to come first, as they set all four margins. Top and right are then
    // replaced, while bottom 20 and left 60 remain.
    setDefaultMargins();
    setScaledMarginTop(BaseSize<int>(25));
    setScaledMarginRight(ITEM_HEIGHT_BASE + BaseSize<int>(50));
}

// Needs no check for NO_THEME: unlike the button version it does nothing outside the cases, so an
// unknown theme falls through to the default.
void EditorStyles::useApplyTheme(Theme theme) {
    switch (theme) {
    case Theme::TRANSCRIPT_EDITOR:
        setDefaultMargins();
        setBackgroundColor(EDITOR_BG_CLR);
        break;
    case Theme::COMMENT_EDITOR:
        setDefaultMargins();
        setBackgroundColor(COMMENT_AREA_BG_CLR);
        break;
    case Theme::COMMENT_AI_EDITOR:
        setDefaultMargins();
        setBackgroundColor(AI_TEXT_IMPULS_BG_CLR);
        break;
    case Theme::EDIT_DIALOG_EDITOR:
        setScaledMarginTop(EDIT_DIALOG_EDITOR_MARGIN_BASE);
        setScaledMarginBottom(EDIT_DIALOG_EDITOR_MARGIN_BASE);
        setScaledMarginLeft(EDIT_DIALOG_EDITOR_MARGIN_BASE);
        setScaledMarginRight(EDIT_DIALOG_EDITOR_MARGIN_RIGHT_BASE);
        setBackgroundColor(COMMENT_AREA_BG_CLR);
        break;
    case Theme::AI_PANEL:
        // Leaves room for the scroll bar plus a gap, so text does not run beneath it.
        setScaledMarginRight(SCROLLBAR_DEFAULT_WIDTH + BUTTON_SPACE_BASE);
        // The view area's left padding is taken off, so padding and margin together give 60, the
        // same left margin that setDefaultMargins sets. Changing one of the two 60s alone would
        // put the texts out of line.
        setScaledMarginLeft(BaseSize<int>(60) - VIEW_AREA_PADDING_LEFT_BASE);
        setScaledMarginTop(BaseSize<int>(15));
        setScaledMarginBottom(BaseSize<int>(15));
        setBackgroundColor(AI_BG_CLR);
        break;
    case Theme::DIALOG_PANEL:
        setScaledMarginLeft(BaseSize<int>(8));
        // The same 8 as on the other sides, with the scroll bar's width added.
        setScaledMarginRight(SCROLLBAR_DEFAULT_WIDTH + BaseSize<int>(8));
        setScaledMarginTop(BaseSize<int>(8));
        setScaledMarginBottom(BaseSize<int>(8));
        setBackgroundColor(WHITE);
        break;
    case Theme::COMMENT_PIN:
        setPinMargins();
        setBackgroundColor(COMMENT_AREA_BG_CLR);
        setBackgroundColorHighlighted(PINBOARD_SELECTION_CLR);
        break;
    // Both share one look and differ from COMMENT_PIN only in the normal background; the highlight
    // colour is the same for all three pins.
    case Theme::RANGE_PIN:
    case Theme::AI_PIN:
        setPinMargins();
        setBackgroundColor(EDITOR_BG_CLR);
        setBackgroundColorHighlighted(PINBOARD_SELECTION_CLR);
        break;
    default:
        break;
    }
}
