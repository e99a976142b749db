#pragma once

// The window ids of the six views: also the keys of the views' map in the view panel area and
// the window ids of their tabs in the view selector.

inline constexpr int TEXT_VIEW_ID = 371;
inline constexpr int SELECTION_VIEW_ID = 360;
inline constexpr int AI_DIALOG_VIEW_ID = 356;
inline constexpr int SUMMARY_VIEW_ID = 366;
inline constexpr int TABLE_VIEW_ID = 368;
inline constexpr int SEARCH_VIEW_ID = 358;
