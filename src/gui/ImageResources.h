#pragma once

// The named icons of the user interface: SVG images of our own, built into the program. Each
// resource is made at program start and lives until the program ends.

#include "gui/KaImageResource.h"

#include <utility>
#include <vector>

/// The named icons (24 x 24 pixel artwork, scaled at use). GUI thread only.
class ImageResources {
public:
    static KaImageResource* const ARROW_DOWN_GREY;
    static KaImageResource* const ARROW_DOWN_WHITE;
    static KaImageResource* const ARROW_LEFT_THIN;
    static KaImageResource* const ARROW_LEFT_WHITE;
    static KaImageResource* const ARROW_RIGHT_GREY;
    static KaImageResource* const ARROW_RIGHT_THIN;
    static KaImageResource* const ARROW_RIGHT_WHITE;
    static KaImageResource* const CHECKBOX_CHECKED_DARK;
    static KaImageResource* const CHECKBOX_CHECKED_WHITE;
    static KaImageResource* const CHECKBOX_DARK;
    static KaImageResource* const CHECKBOX_WHITE;
    static KaImageResource* const CLOSE_DARK;
    static KaImageResource* const CLOSE_WHITE;
    static KaImageResource* const CLOSE_WHITE_BIG;
    static KaImageResource* const COLLAPSE_ALL_WHITE;
    static KaImageResource* const DELETE_DARK;
    static KaImageResource* const DELETE_RED;
    static KaImageResource* const DELETE_WHITE;
    static KaImageResource* const DOTS_DARK;
    static KaImageResource* const DOTS_WHITE;
    static KaImageResource* const DOWNLOAD_PINK;
    static KaImageResource* const ERASER_DARK;
    static KaImageResource* const ERASER_WHITE;
    static KaImageResource* const EXPAND_ALL_WHITE;
    static KaImageResource* const EXPORT;
    static KaImageResource* const EXPORT_DARK;
    static KaImageResource* const FOLDER;
    static KaImageResource* const HAMBURGER;
    static KaImageResource* const IMPORT_DARK;
    static KaImageResource* const INFO_DARK;
    static KaImageResource* const INFO_WHITE;
    static KaImageResource* const LOGO;
    static KaImageResource* const LOGOUT_GREY;
    static KaImageResource* const LOGOUT_WHITE;
    static KaImageResource* const MAGNIFYING_GLASS;
    static KaImageResource* const MAGNIFYING_GLASS_DARK;
    static KaImageResource* const MAGNIFYING_MINUS;
    static KaImageResource* const MAGNIFYING_PLUS;
    static KaImageResource* const MEMO;
    static KaImageResource* const MEMO_GREY;
    static KaImageResource* const MEMO_GREY_OUTLINE;
    static KaImageResource* const MEMO_YELLOW;
    static KaImageResource* const MEMO_YELLOW_OUTLINE;
    static KaImageResource* const NOTE_DARK;
    static KaImageResource* const NOTE_WHITE;
    static KaImageResource* const PAUSE_DARK;
    static KaImageResource* const PAUSE_GREY;
    static KaImageResource* const PAUSE_WHITE;
    static KaImageResource* const PENCIL_DARK;
    static KaImageResource* const PENCIL_WHITE;
    static KaImageResource* const PIN_DARK;
    static KaImageResource* const PIN_WHITE;
    static KaImageResource* const PLAY_DARK;
    static KaImageResource* const PLAY_GREY;
    static KaImageResource* const PLAY_WHITE;
    static KaImageResource* const PLUS_DARK;
    static KaImageResource* const PLUS_WHITE;
    static KaImageResource* const REDO;
    static KaImageResource* const SAVE;
    static KaImageResource* const SEEK_WHITE;
    static KaImageResource* const SEND_DARK;
    static KaImageResource* const SEND_WHITE;
    static KaImageResource* const SETTINGS;
    static KaImageResource* const STOP_BUTTON_DARK;
    static KaImageResource* const STOP_DARK;
    static KaImageResource* const STOP_GREY;
    static KaImageResource* const STOP_WHITE;
    static KaImageResource* const TACK_DARK;
    static KaImageResource* const TACK_OUTLINE_DARK;
    static KaImageResource* const TACK_OUTLINE_WHITE;
    static KaImageResource* const TACK_WHITE;
    static KaImageResource* const TEXT_DARK;
    static KaImageResource* const UNDO;
    static KaImageResource* const USER_WHITE;
    static KaImageResource* const ZOOM_MINUS_WHITE;
    static KaImageResource* const ZOOM_PLUS_WHITE;

    /// Every named icon with its name, in alphabetical order.
    static const std::vector<std::pair<const char*, KaImageResource*>>& all();
};
