#pragma once

#include "utils/AIColours.h"
#include "utils/CoreColour.h"

namespace corecolours {

/// The colours of the editor's text, quote lines, follow-up links and style layers. In their own
/// namespace: the GUI foundation defines toolkit colours of the same names, and a file that
/// sees both (a window test beside the core's) names the core's with the namespace.
constexpr CoreColour EDITOR_TXT_CLR{0, 0, 0};
constexpr CoreColour QUOTE_SRC_CLR{131, 136, 139};
constexpr CoreColour QUOTE_SRC_SELECTED_CLR{0, 0, 0};
constexpr CoreColour AI_WORD_CLR{0, 128, 192};
constexpr CoreColour AI_IMPULS_FOLLOW_UP_LINE_CLR{179, 203, 228};
constexpr CoreColour AI_IMPULS_FOLLOW_UP_LINK_HOVER_CLR{0, 96, 144};

constexpr CoreColour EDITOR_MEMO_COMMENT_BG_CLR{246, 246, 240};
constexpr CoreColour EDITOR_MEMO_COMMENT_UNDERLINE_CLR = EDITOR_MEMO_COMMENT_BG_CLR;
constexpr CoreColour EDITOR_MEMO_COMMENT_SELECTED_BG_CLR{199, 199, 193};
constexpr CoreColour EDITOR_AIMEMO_COMMENT_UNDERLINE_CLR = AI_COMMENT_BG_CLR;
constexpr CoreColour EDITOR_AIMEMO_COMMENT_SELECTED_BG_CLR{186, 194, 198};
constexpr CoreColour EDITOR_SEL_CLR{255, 90, 30};
constexpr CoreColour EDITOR_SEL_CLR_FG{255, 255, 255};
constexpr CoreColour SEARCH_HIT_CLR{255, 230, 30};
/// The highlight range's yellow at alpha 100, blended onto the editor's white background
/// (the core's colours are opaque).
constexpr CoreColour HIGHLIGHT_RANGE_CLR{255, 245, 167};
constexpr CoreColour CORE_HIGHLIGHT_RANGE_CLR{255, 230, 30};
constexpr CoreColour WHITE_CLR{255, 255, 255};

/// Memo surfaces: the default, the memos of texts, groups and codes, AI impulses (plain and
/// highlighted or hovered), and a hovered memo.
constexpr CoreColour EDITOR_MEMO_BG_CLR{255, 255, 206};
constexpr CoreColour COMMENT_IN_EDITOR_BG_CLR{255, 255, 206};
constexpr CoreColour AI_SHORT_IMPULS_BG_HOVER_CLR{183, 209, 238};
constexpr CoreColour EDITOR_MEMO_BG_HOVER_CLR{255, 255, 165};

/// Dark by relative luminance (0.2126 R + 0.7152 G + 0.0722 B below 128); unset is not dark.
constexpr bool isDarkColour(const CoreColour& c) {
    return c.isSet() && 0.2126 * c.red() + 0.7152 * c.green() + 0.0722 * c.blue() < 128.0;
}

/// The colour of an underline under the mouse: a dark colour lightened (0.4 v + 153), a light
/// one darkened (0.8 v).
constexpr CoreColour hoverColour(const CoreColour& c) {
    if (!c.isSet())
        return c;
    const bool dark = isDarkColour(c);
    const auto channel = [dark](int v) {
        return static_cast<std::uint8_t>(dark ? 0.4 * v + 153.0 : 0.8 * v);
    };
    return CoreColour(channel(c.red()), channel(c.green()), channel(c.blue()));
}

} // namespace corecolours
