/*
 * Defines the measures of the user interface as constants, many with a second value for the
 * compact (xsmall) style. Basic sizes are literals; others are copied or computed from them, so a
 * change to a basic size spreads to whatever is derived from it. The values are computed once,
 * during static initialisation, from top to bottom. Code in another translation unit that runs
 * during static initialisation can't rely on them being built yet.
 */
#include "gui/GuiSizes.h"

// Defined in one translation unit in declaration order: a derived size only uses sizes
// declared before it.

namespace {

// The sum of the comment area and two rows, whose compact value is then taken with the
// standard row height (the compact manager keeps room for two full-height rows).
BaseSize<int> groupManagerDefaultHeight();

} // namespace

const BaseSize<int> ZERO_BASE = BaseSize<int>(0);
const BaseSize<int> ZERO_INT_BASE_SIZE = BaseSize<int>(0);
const BaseSize<wxRect> ZERO_WX_BASE_RECT = BaseSize<wxRect>(wxRect(0, 0, 0, 0));
// In the toolkit, -1 as a coordinate means "not specified", which makes this usable as the open
// half of a size.
const BaseSize<int> DEFAULT_INT_BASE_SIZE = BaseSize<int>(-1);
// The row height behind much of this list: headline, item and mnemonic heights copy it, and the
// table, comment area, prompt area and group manager heights are computed from it. Raising 44 by 1
// raises the standard table height by 4, because that height holds four rows.
const BaseSize<int> HEIGHT_BASE = BaseSize<int>(44).xsmall(32);
const BaseSize<int> HEADLINE_HEIGHT_BASE = HEIGHT_BASE;
const BaseSize<wxPoint> HEADLINE_HIDER_OFFSET_BASE = toWxBasePoint(ZERO_BASE, HEADLINE_HEIGHT_BASE);
// Fixes the height alone: the width is -1, so the toolkit or the layout chooses it.
const BaseSize<wxSize> HEADLINE_WX_HEIGHT_BASE =
    toWxBaseSize(DEFAULT_INT_BASE_SIZE, HEADLINE_HEIGHT_BASE);
const BaseSize<int> SLIDER_PADDING_LEFT_RIGHT_BASE = BaseSize<int>(9);
const BaseSize<int> SLIDER_PADDING_TOP_BOTTOM_BASE = BaseSize<int>(9);
const BaseSize<int> SLIDER_THICKNESS = BaseSize<int>(3);
const BaseSize<int> SLIDER_HANDLE_SIZE = BaseSize<int>(11);
const BaseSize<int> BUTTON_DEFAULT_IMAGE_HEIGHT = BaseSize<int>(18);
// Written out apart from BUTTON_DEFAULT_IMAGE_HEIGHT, so a change to one does not move the other.
const BaseSize<wxSize> BUTTON_DEFAULT_IMAGE_SIZE = BaseSize<wxSize>(wxSize(18, 18));
const BaseSize<wxSize> DIALOG_CLOSE_BUTTON_IMAGE_SIZE =
    BaseSize<wxSize>(wxSize(24, 24)).xsmall(wxSize(20, 20));
const BaseSize<int> BUTTON_PADDING_LEFT_RIGHT_BASE = BaseSize<int>(9);
const BaseSize<int> BUTTON_HEIGHT_BASE = BaseSize<int>(32);
const BaseSize<int> BUTTON_SPACE_BASE = BaseSize<int>(9);
const BaseSize<int> BUTTON_CTA_MIN_WIDTH_BASE = BaseSize<int>(70);
const BaseSize<int> COLOR_BAR_WIDTH_BASE = BaseSize<int>(8);
const BaseSize<int> ENTITY_LABEL_MARGIN = BaseSize<int>(2).xsmall(1);
const BaseSize<int> WAVEFORM_HEIGHT = BaseSize<int>(30);
const BaseSize<int> MEDIA_BAR_PADDING_TOP_BOTTOM = BaseSize<int>(9);
// Two paddings and two button heights: 2 * 9 + 2 * 32 = 82 in the standard style.
const BaseSize<int> MEDIA_BAR_HEIGHT =
    (BaseSize<int>(2) * MEDIA_BAR_PADDING_TOP_BOTTOM) + (BaseSize<int>(2) * BUTTON_HEIGHT_BASE);
const BaseSize<int> ENTITY_COLLAPSIBLE_WITH_BASE = BaseSize<int>(20).xsmall(18);
const BaseSize<wxSize> ENTITY_COLLAPSIBLE_IMAGE_SIZE_BASE =
    BaseSize<wxSize>(wxSize(16, 16)).xsmall(wxSize(14, 14));
const BaseSize<int> ITEM_HEIGHT_BASE = HEIGHT_BASE;
const BaseSize<int> HIDER_WIDTH_BASE = BaseSize<int>(9);
const BaseSize<wxSize> HIDER_ARROW_SIZE_BASE = toWxBaseSize(HIDER_WIDTH_BASE, HIDER_WIDTH_BASE);
const BaseSize<int> DIALOG_LABEL_MARGIN_BOTTOM_BASE = BaseSize<int>(2);
const BaseSize<int> DIALOG_ROW_SPACE_BASE = BaseSize<int>(11);
const BaseSize<int> DIALOG_PADDING_SMALL_BASE = BaseSize<int>(5);
const BaseSize<int> DIALOG_PADDING_BASE = BaseSize<int>(9);
const BaseSize<int> DIALOG_PADDING_BIG_BASE = BaseSize<int>(20);
const BaseSize<int> EDIT_DIALOG_EDITOR_MARGIN_BASE = BaseSize<int>(14);
const BaseSize<int> EDIT_DIALOG_EDITOR_MARGIN_RIGHT_BASE = BaseSize<int>(24);
const BaseSize<int> MESSAGE_DIALOG_LABEL_MARGIN_TOP = DIALOG_PADDING_BIG_BASE;
const BaseSize<int> MESSAGE_DIALOG_CONTROL_MARGIN_TOP = DIALOG_PADDING_BIG_BASE;
// The manager padding and the top and bottom padding of the filter are copies of this.
// MANAGER_ALL_MEMO_TOP_BASE and the view area paddings hold the same 32 and 24 as literals of
// their own and do not follow it.
const BaseSize<int> CONTENT_PADDING_TOP_BASE = BaseSize<int>(32).xsmall(24);
const BaseSize<int> MANAGER_PADDING_TOP_BOTTOM_BASE = CONTENT_PADDING_TOP_BASE;
const BaseSize<int> MANAGER_PADDING_LEFT_BASE = BaseSize<int>(30).xsmall(16);
const BaseSize<int> MANAGER_PADDING_RIGHT_BASE = BaseSize<int>(30);
const BaseSize<int> MANAGER_HEAD_MARGIN_BOTTOM_BASE = BaseSize<int>(8);
const BaseSize<wxSize> MANAGER_PLUS_BUTTON_SIZE_BASE =
    BaseSize<wxSize>(wxSize(22, 22)).xsmall(wxSize(20, 20));
const BaseSize<int> MANAGER_ALL_MEMO_TOP_BASE = BaseSize<int>(32).xsmall(24);
const BaseSize<wxSize> MANAGER_TOOLPOPUP_BUTTON_SIZE_BASE =
    BaseSize<wxSize>(wxSize(18, 18)).xsmall(wxSize(16, 16));
const BaseSize<wxSize> RYN_JOB_ACTION_IMAGE_SIZE_BASE =
    BaseSize<wxSize>(wxSize(14, 14)).xsmall(wxSize(12, 12));
const BaseSize<int> MANAGER_ENTITY_PADDING_LEFT_RIGHT = BaseSize<int>(16);
const BaseSize<int> PREFERENCE_PANEL_HEIGHT_BASE = BaseSize<int>(32);
const BaseSize<int> PREFERENCE_PANEL_HORIZONTAL_GAP_BASE = BaseSize<int>(20);
const BaseSize<int> PREFERENCE_PANEL_PADDING_BASE = BaseSize<int>(32);
const BaseSize<int> PREFERENCE_PANEL_VERTICAL_SPACE_BASE = BaseSize<int>(8);
const BaseSize<int> NAV_SELECTION_MARKER_WIDTH_BASE = BaseSize<int>(4);
// The height comes from the preference panel row, so the marker stays as tall as that row when the
// row height changes.
const BaseSize<wxSize> NAV_SELECTION_MARKER_SIZE_BASE =
    toWxBaseSize(NAV_SELECTION_MARKER_WIDTH_BASE, PREFERENCE_PANEL_HEIGHT_BASE);
const BaseSize<wxSize> NAV_ACTION_IMAGE_SIZE_BASE = BaseSize<wxSize>(wxSize(18, 18));
const BaseSize<int> FILTER_ITEM_SPACE_BASE = BaseSize<int>(4).xsmall(2);
const BaseSize<int> FILTER_ITEM_PADDING_LEFT_RIGHT_BASE = BaseSize<int>(22).xsmall(16);
const BaseSize<int> FILTER_ITEM_IMAGE_WITH_BASE = BaseSize<int>(18).xsmall(14);
const BaseSize<wxSize> FILTER_ITEM_IMAGE_SIZE_BASE =
    toWxBaseSize(FILTER_ITEM_IMAGE_WITH_BASE, FILTER_ITEM_IMAGE_WITH_BASE);
const BaseSize<int> ICON_SPACE_BASE = BaseSize<int>(8);
const BaseSize<int> FILTER_PADDING_LEFT_RIGHT_BASE = BaseSize<int>(24);
const BaseSize<int> FILTER_PADDING_TOP_BOTTOM_BASE = CONTENT_PADDING_TOP_BASE;
const BaseSize<int> FILTER_AREA_SPACE_BASE = BaseSize<int>(24).xsmall(16);
const BaseSize<int> FILTER_LABEL_MARGIN_BOTTOM_BASE = FILTER_AREA_SPACE_BASE;
const BaseSize<int> FILTER_MARGIN_BOTTOM_BASE = BaseSize<int>(16).xsmall(12);
const BaseSize<int> FILTER_SPLITTER_WIDTH = BaseSize<int>(10);
const BaseSize<int> FILTER_SCROLLBAR_WIDTH = BaseSize<int>(16).xsmall(12);
const BaseSize<int> FILTER_SCROLLBAR_PICKER_WIDTH = BaseSize<int>(8).xsmall(6);
const BaseSize<int> SCROLLBAR_DEFAULT_WIDTH = BaseSize<int>(24);
// Shares the picker width of the filter scrollbar, although the scrollbar widths themselves are
// set separately.
const BaseSize<int> SCROLLBAR_DEFAULT_PICKER_WIDTH = FILTER_SCROLLBAR_PICKER_WIDTH;
const BaseSize<int> SPLITTER_BUTTON_HEIGHT_BASE = BaseSize<int>(1);
const BaseSize<int> TABLE_BASE_WITH = BaseSize<int>(280).xsmall(240);
// Rows plus the gaps between them, one gap fewer than rows: 4 * 44 + 3 * 9 + 5 = 208 in the
// standard style. The compact style counts three rows and two gaps, so the row count and the gap
// count have to change together.
const BaseSize<int> TABLE_BASE_HEIGHT = ((BaseSize<int>(4).xsmall(3) * ITEM_HEIGHT_BASE) +
                                         (BaseSize<int>(3).xsmall(2) * BUTTON_SPACE_BASE)) +
                                        BaseSize<int>(5).xsmall(10);
const BaseSize<int> VIEW_AREA_PADDING_LEFT_BASE = BaseSize<int>(30).xsmall(24);
const BaseSize<int> VIEW_AREA_PADDING_RIGHT_BASE = BaseSize<int>(30).xsmall(24);
const BaseSize<int> VIEW_AREA_PADDING_TOP_BASE = BaseSize<int>(32).xsmall(24);
const BaseSize<int> VIEW_AREA_PADDING_BOTTOM_BASE = BaseSize<int>(32).xsmall(24);
const BaseSize<int> VIEW_AREA_SPLITTER_SENSITIVITY = BaseSize<int>(8);
const BaseSize<int> VIEW_AREA_SPLITTER_HEIGHT_BASE = BaseSize<int>(10);
const BaseSize<int> COMMENTAREA_EDITOR_MARGIN_TOP_BASE = BaseSize<int>(20);
// Follows the view area's top padding, so the two stay aligned when that padding changes.
const BaseSize<int> COMMENTAREA_PADDING_TOP_BASE = VIEW_AREA_PADDING_TOP_BASE;
const BaseSize<wxSize> COMMENTAREA_KEBAP_BUTTON_SIZE =
    BaseSize<wxSize>(wxSize(22, 22)).xsmall(wxSize(20, 20));
const BaseSize<int> COMMENTAREA_SELECTOR_HEIGHT_BASE = BaseSize<int>(60).xsmall(48);
// Padding above and below, the head margin, three rows and four label margins: 2 * 32 + 8 + 3 * 44
// + 4 * 2 = 212 in the standard style. The group manager height builds on this value.
const BaseSize<int> COMMENT_AREA_DEFAULT_HEIGHTBASE =
    (((BaseSize<int>(2) * MANAGER_PADDING_TOP_BOTTOM_BASE) + MANAGER_HEAD_MARGIN_BOTTOM_BASE) +
     (BaseSize<int>(3) * ITEM_HEIGHT_BASE)) +
    (BaseSize<int>(4) * ENTITY_LABEL_MARGIN);
// Repeats the comment area's formula instead of copying its result, so a change to one formula
// leaves the other as it is.
const BaseSize<int> PROMPT_AREA_DEFAULT_HEIGHTBASE =
    (((BaseSize<int>(2) * MANAGER_PADDING_TOP_BOTTOM_BASE) + MANAGER_HEAD_MARGIN_BOTTOM_BASE) +
     (BaseSize<int>(3) * ITEM_HEIGHT_BASE)) +
    (BaseSize<int>(4) * ENTITY_LABEL_MARGIN);
// The function reads HEIGHT_BASE and COMMENT_AREA_DEFAULT_HEIGHTBASE, so this line has to stay
// below both; moved above them, it would read objects that are not yet constructed.
const BaseSize<int> GROUPMANAGER_DEFAULT_HEIGHTBASE = groupManagerDefaultHeight();
const BaseSize<int> MNEMONICMANAGER_DEFAULT_HEIGHTBASE = GROUPMANAGER_DEFAULT_HEIGHTBASE;
const BaseSize<int> MNEMONIC_BASE_HEIGHT = ITEM_HEIGHT_BASE;
const BaseSize<int> INDENT_BASE = BaseSize<int>(15).xsmall(9);
const BaseSize<int> SWITCH_HEIGHT_BASE = BaseSize<int>(36).xsmall(26);
const BaseSize<int> SWITCH_SPACE_BASE = FILTER_ITEM_SPACE_BASE;
// What is left of the switch height once the space above and below is taken off: 36 - 2 * 4 = 28
// in the standard style. A larger SWITCH_SPACE_BASE, which is the filter item space, makes these
// buttons lower.
const BaseSize<int> SWITCH_BASED_BUTTON_HEIGHT =
    SWITCH_HEIGHT_BASE - (BaseSize<int>(2) * SWITCH_SPACE_BASE);
const BaseSize<int> EDITOR_POINT_SIZE_BASE = BaseSize<int>(9);

namespace {

BaseSize<int> groupManagerDefaultHeight() {
    // The standard value is 212 + 2 * 44 + 10 = 310.
    BaseSize<int> sum =
        COMMENT_AREA_DEFAULT_HEIGHTBASE + BaseSize<int>(2) * HEIGHT_BASE + BaseSize<int>(10);
    // Replaces the compact value of the sum. The rows now count 2 * 44 = 88 where compact rows
    // would give 2 * 32 = 64, while the comment area part keeps its compact height.
    sum.xsmall(COMMENT_AREA_DEFAULT_HEIGHTBASE.get(ElementStyle::xsmall) +
               2 * HEIGHT_BASE.getStandard() + 10);
    return sum;
}

} // namespace
