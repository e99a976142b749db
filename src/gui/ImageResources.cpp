#include "gui/ImageResources.h"

namespace {

// Wraps one drawing into the common 24 x 24 frame.
std::string icon(const char* body) {
    return std::string("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
                       "viewBox=\"0 0 24 24\">") +
           body + "</svg>";
}

} // namespace

KaImageResource* const ImageResources::ARROW_DOWN_GREY = new KaImageResource(
    icon("<polyline fill=\"none\" stroke=\"#a5b0b9\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"6,9 12,15 18,9\"/>"));
KaImageResource* const ImageResources::ARROW_DOWN_WHITE = new KaImageResource(
    icon("<polyline fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"6,9 12,15 18,9\"/>"));
KaImageResource* const ImageResources::ARROW_LEFT_THIN = new KaImageResource(
    icon("<polyline fill=\"none\" stroke=\"#242424\" stroke-width=\"1.2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"15,5 8,12 15,19\"/>"));
KaImageResource* const ImageResources::ARROW_LEFT_WHITE = new KaImageResource(
    icon("<polyline fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"15,6 9,12 15,18\"/>"));
KaImageResource* const ImageResources::ARROW_RIGHT_GREY = new KaImageResource(
    icon("<polyline fill=\"none\" stroke=\"#a5b0b9\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"9,6 15,12 9,18\"/>"));
KaImageResource* const ImageResources::ARROW_RIGHT_THIN = new KaImageResource(
    icon("<polyline fill=\"none\" stroke=\"#242424\" stroke-width=\"1.2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"9,5 16,12 9,19\"/>"));
KaImageResource* const ImageResources::ARROW_RIGHT_WHITE = new KaImageResource(
    icon("<polyline fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"9,6 15,12 9,18\"/>"));
KaImageResource* const ImageResources::CHECKBOX_CHECKED_DARK = new KaImageResource(
    icon("<rect fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\"/><polyline "
         "fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"8,12 11,15 16,9\"/>"));
KaImageResource* const ImageResources::CHECKBOX_CHECKED_WHITE = new KaImageResource(
    icon("<rect fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\"/><polyline "
         "fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"8,12 11,15 16,9\"/>"));
KaImageResource* const ImageResources::CHECKBOX_DARK = new KaImageResource(
    icon("<rect fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\"/>"));
KaImageResource* const ImageResources::CHECKBOX_WHITE = new KaImageResource(
    icon("<rect fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\"/>"));
KaImageResource* const ImageResources::CLOSE_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M6 6L18 18M18 6L6 18\"/>"));
KaImageResource* const ImageResources::CLOSE_WHITE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M6 6L18 18M18 6L6 18\"/>"));
KaImageResource* const ImageResources::CLOSE_WHITE_BIG =
    new KaImageResource(icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2.5\" "
                             "stroke-linecap=\"round\" d=\"M4 4L20 20M20 4L4 20\"/>"));
KaImageResource* const ImageResources::COLLAPSE_ALL_WHITE = new KaImageResource(
    icon("<polyline fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"7,11 12,6 17,11\"/><polyline fill=\"none\" "
         "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "points=\"7,18 12,13 17,18\"/>"));
KaImageResource* const ImageResources::DELETE_DARK = new KaImageResource(icon(
    "<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\" d=\"M4 7H20M9 7V4H15V7M6 7L7 20H17L18 7M10 11V16M14 11V16\"/>"));
KaImageResource* const ImageResources::DELETE_RED = new KaImageResource(icon(
    "<path fill=\"none\" stroke=\"#e0412f\" stroke-width=\"2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\" d=\"M4 7H20M9 7V4H15V7M6 7L7 20H17L18 7M10 11V16M14 11V16\"/>"));
KaImageResource* const ImageResources::DELETE_WHITE = new KaImageResource(icon(
    "<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\" d=\"M4 7H20M9 7V4H15V7M6 7L7 20H17L18 7M10 11V16M14 11V16\"/>"));
KaImageResource* const ImageResources::DOTS_DARK = new KaImageResource(
    icon("<circle fill=\"#242424\" cx=\"5\" cy=\"12\" r=\"2\"/><circle fill=\"#242424\" cx=\"12\" "
         "cy=\"12\" r=\"2\"/><circle fill=\"#242424\" cx=\"19\" cy=\"12\" r=\"2\"/>"));
KaImageResource* const ImageResources::DOTS_WHITE = new KaImageResource(
    icon("<circle fill=\"#ffffff\" cx=\"5\" cy=\"12\" r=\"2\"/><circle fill=\"#ffffff\" cx=\"12\" "
         "cy=\"12\" r=\"2\"/><circle fill=\"#ffffff\" cx=\"19\" cy=\"12\" r=\"2\"/>"));
KaImageResource* const ImageResources::DOWNLOAD_PINK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#e8568f\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M12 4V15M7 10L12 15L17 10M5 20H19\"/>"));
KaImageResource* const ImageResources::ERASER_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M14 4L20 10L11 19H7L4 16Z M9 9L15 15\"/>"));
KaImageResource* const ImageResources::ERASER_WHITE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M14 4L20 10L11 19H7L4 16Z M9 9L15 15\"/>"));
KaImageResource* const ImageResources::EXPAND_ALL_WHITE = new KaImageResource(
    icon("<polyline fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" points=\"7,6 12,11 17,6\"/><polyline fill=\"none\" "
         "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "points=\"7,13 12,18 17,13\"/>"));
KaImageResource* const ImageResources::EXPORT = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M12 15V4M7 9L12 4L17 9M5 14V20H19V14\"/>"));
KaImageResource* const ImageResources::EXPORT_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M12 15V4M7 9L12 4L17 9M5 14V20H19V14\"/>"));
KaImageResource* const ImageResources::FOLDER = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M3 6H9L11 8H21V19H3Z\"/>"));
KaImageResource* const ImageResources::HAMBURGER = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M4 6H20M4 12H20M4 18H20\"/>"));
KaImageResource* const ImageResources::IMPORT_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M12 4V15M7 10L12 15L17 10M5 14V20H19V14\"/>"));
KaImageResource* const ImageResources::INFO_DARK = new KaImageResource(
    icon("<circle fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" cx=\"12\" cy=\"12\" r=\"9\"/><path fill=\"none\" "
         "stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "d=\"M12 11V17M12 7.5V8\"/>"));
KaImageResource* const ImageResources::INFO_WHITE = new KaImageResource(
    icon("<circle fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" cx=\"12\" cy=\"12\" r=\"9\"/><path fill=\"none\" "
         "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "d=\"M12 11V17M12 7.5V8\"/>"));
KaImageResource* const ImageResources::LOGO = new KaImageResource(icon(
    "<circle fill=\"#f76b32\" cx=\"12\" cy=\"12\" r=\"10\"/><path fill=\"none\" stroke=\"#ffffff\" "
    "stroke-width=\"2.5\" stroke-linecap=\"round\" d=\"M8 6V18M16 6L9 12L16 18\"/>"));
KaImageResource* const ImageResources::LOGOUT_GREY = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#a5b0b9\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M10 4H4V20H10M15 8L19 12L15 16M9 12H19\"/>"));
KaImageResource* const ImageResources::LOGOUT_WHITE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M10 4H4V20H10M15 8L19 12L15 16M9 12H19\"/>"));
KaImageResource* const ImageResources::MAGNIFYING_GLASS = new KaImageResource(icon(
    "<circle fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\" cx=\"10\" cy=\"10\" r=\"6\"/><path fill=\"none\" stroke=\"#ffffff\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"M15 15L20 20\"/>"));
KaImageResource* const ImageResources::MAGNIFYING_GLASS_DARK = new KaImageResource(icon(
    "<circle fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\" cx=\"10\" cy=\"10\" r=\"6\"/><path fill=\"none\" stroke=\"#242424\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"M15 15L20 20\"/>"));
KaImageResource* const ImageResources::MAGNIFYING_MINUS = new KaImageResource(
    icon("<circle fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" cx=\"10\" cy=\"10\" r=\"6\"/><path fill=\"none\" "
         "stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "d=\"M15 15L20 20M7 10H13\"/>"));
KaImageResource* const ImageResources::MAGNIFYING_PLUS = new KaImageResource(
    icon("<circle fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" cx=\"10\" cy=\"10\" r=\"6\"/><path fill=\"none\" "
         "stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "d=\"M15 15L20 20M7 10H13M10 7V13\"/>"));
KaImageResource* const ImageResources::MEMO =
    new KaImageResource(icon("<path fill=\"#ffffff\" d=\"M4 4H20V15L15 20H4Z\"/>"));
KaImageResource* const ImageResources::MEMO_GREY =
    new KaImageResource(icon("<path fill=\"#a5b0b9\" d=\"M4 4H20V15L15 20H4Z\"/>"));
KaImageResource* const ImageResources::MEMO_GREY_OUTLINE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#a5b0b9\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M4 4H20V15L15 20H4Z M15 20V15H20\"/>"));
KaImageResource* const ImageResources::MEMO_YELLOW =
    new KaImageResource(icon("<path fill=\"#f5c518\" d=\"M4 4H20V15L15 20H4Z\"/>"));
KaImageResource* const ImageResources::MEMO_YELLOW_OUTLINE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#f5c518\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M4 4H20V15L15 20H4Z M15 20V15H20\"/>"));
KaImageResource* const ImageResources::NOTE_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M5 4H19V20H5Z M8 9H16M8 13H16M8 17H13\"/>"));
KaImageResource* const ImageResources::NOTE_WHITE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M5 4H19V20H5Z M8 9H16M8 13H16M8 17H13\"/>"));
KaImageResource* const ImageResources::PAUSE_DARK = new KaImageResource(
    icon("<rect fill=\"#242424\" x=\"6\" y=\"5\" width=\"4\" height=\"14\" rx=\"1\"/><rect "
         "fill=\"#242424\" x=\"14\" y=\"5\" width=\"4\" height=\"14\" rx=\"1\"/>"));
KaImageResource* const ImageResources::PAUSE_GREY = new KaImageResource(
    icon("<rect fill=\"#a5b0b9\" x=\"6\" y=\"5\" width=\"4\" height=\"14\" rx=\"1\"/><rect "
         "fill=\"#a5b0b9\" x=\"14\" y=\"5\" width=\"4\" height=\"14\" rx=\"1\"/>"));
KaImageResource* const ImageResources::PAUSE_WHITE = new KaImageResource(
    icon("<rect fill=\"#ffffff\" x=\"6\" y=\"5\" width=\"4\" height=\"14\" rx=\"1\"/><rect "
         "fill=\"#ffffff\" x=\"14\" y=\"5\" width=\"4\" height=\"14\" rx=\"1\"/>"));
KaImageResource* const ImageResources::PENCIL_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M4 20L5 15L16 4L20 8L9 19Z M14 6L18 10\"/>"));
KaImageResource* const ImageResources::PENCIL_WHITE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M4 20L5 15L16 4L20 8L9 19Z M14 6L18 10\"/>"));
KaImageResource* const ImageResources::PIN_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M12 21C12 21 5 14 5 9A7 7 0 0 1 19 9C19 14 12 21 12 "
         "21Z\"/><circle fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" "
         "stroke-linecap=\"round\" stroke-linejoin=\"round\" cx=\"12\" cy=\"9\" r=\"2.5\"/>"));
KaImageResource* const ImageResources::PIN_WHITE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M12 21C12 21 5 14 5 9A7 7 0 0 1 19 9C19 14 12 21 12 "
         "21Z\"/><circle fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" "
         "stroke-linecap=\"round\" stroke-linejoin=\"round\" cx=\"12\" cy=\"9\" r=\"2.5\"/>"));
KaImageResource* const ImageResources::PLAY_DARK =
    new KaImageResource(icon("<path fill=\"#242424\" d=\"M7 4L19 12L7 20Z\"/>"));
KaImageResource* const ImageResources::PLAY_GREY =
    new KaImageResource(icon("<path fill=\"#a5b0b9\" d=\"M7 4L19 12L7 20Z\"/>"));
KaImageResource* const ImageResources::PLAY_WHITE =
    new KaImageResource(icon("<path fill=\"#ffffff\" d=\"M7 4L19 12L7 20Z\"/>"));
KaImageResource* const ImageResources::PLUS_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M12 5V19M5 12H19\"/>"));
KaImageResource* const ImageResources::PLUS_WHITE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M12 5V19M5 12H19\"/>"));
KaImageResource* const ImageResources::REDO = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M20 10H9A5 5 0 0 0 9 20H13M16 6L20 10L16 14\"/>"));
KaImageResource* const ImageResources::SAVE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M4 4H17L20 7V20H4Z M8 4V9H15V4 M7 20V14H17V20\"/>"));
KaImageResource* const ImageResources::SEEK_WHITE =
    new KaImageResource(icon("<path fill=\"#ffffff\" d=\"M3 5L11 12L3 19Z M12 5L20 12L12 19Z\"/>"));
KaImageResource* const ImageResources::SEND_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M3 11L21 3L14 21L11 13Z M11 13L21 3\"/>"));
KaImageResource* const ImageResources::SEND_WHITE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M3 11L21 3L14 21L11 13Z M11 13L21 3\"/>"));
KaImageResource* const ImageResources::SETTINGS = new KaImageResource(icon(
    "<circle fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\" cx=\"12\" cy=\"12\" r=\"3\"/><path fill=\"none\" stroke=\"#ffffff\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"M12 2V5M12 19V22M2 "
    "12H5M19 12H22M4.9 4.9L7 7M17 17L19.1 19.1M4.9 19.1L7 17M17 7L19.1 4.9\"/>"));
KaImageResource* const ImageResources::STOP_BUTTON_DARK = new KaImageResource(
    icon("<circle fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" cx=\"12\" cy=\"12\" r=\"9\"/><rect fill=\"#242424\" x=\"9\" "
         "y=\"9\" width=\"6\" height=\"6\"/>"));
KaImageResource* const ImageResources::STOP_DARK = new KaImageResource(
    icon("<rect fill=\"#242424\" x=\"6\" y=\"6\" width=\"12\" height=\"12\" rx=\"1\"/>"));
KaImageResource* const ImageResources::STOP_GREY = new KaImageResource(
    icon("<rect fill=\"#a5b0b9\" x=\"6\" y=\"6\" width=\"12\" height=\"12\" rx=\"1\"/>"));
KaImageResource* const ImageResources::STOP_WHITE = new KaImageResource(
    icon("<rect fill=\"#ffffff\" x=\"6\" y=\"6\" width=\"12\" height=\"12\" rx=\"1\"/>"));
KaImageResource* const ImageResources::TACK_DARK = new KaImageResource(
    icon("<path fill=\"#242424\" d=\"M9 3H15L14 9L18 13H13L12 21L11 13H6L10 9Z\"/>"));
KaImageResource* const ImageResources::TACK_OUTLINE_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M9 3H15L14 9L18 13H6L10 9Z M12 13V21\"/>"));
KaImageResource* const ImageResources::TACK_OUTLINE_WHITE = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M9 3H15L14 9L18 13H6L10 9Z M12 13V21\"/>"));
KaImageResource* const ImageResources::TACK_WHITE = new KaImageResource(
    icon("<path fill=\"#ffffff\" d=\"M9 3H15L14 9L18 13H13L12 21L11 13H6L10 9Z\"/>"));
KaImageResource* const ImageResources::TEXT_DARK = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#242424\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M5 6V4H19V6M12 4V20M9 20H15\"/>"));
KaImageResource* const ImageResources::UNDO = new KaImageResource(
    icon("<path fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" d=\"M4 10H15A5 5 0 0 1 15 20H11M8 6L4 10L8 14\"/>"));
KaImageResource* const ImageResources::USER_WHITE = new KaImageResource(
    icon("<circle fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" cx=\"12\" cy=\"8\" r=\"4\"/><path fill=\"none\" "
         "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "d=\"M4 21C4 16 8 14 12 14C16 14 20 16 20 21\"/>"));
KaImageResource* const ImageResources::ZOOM_MINUS_WHITE = new KaImageResource(icon(
    "<circle fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
    "stroke-linejoin=\"round\" cx=\"12\" cy=\"12\" r=\"9\"/><path fill=\"none\" stroke=\"#ffffff\" "
    "stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" d=\"M8 12H16\"/>"));
KaImageResource* const ImageResources::ZOOM_PLUS_WHITE = new KaImageResource(
    icon("<circle fill=\"none\" stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" "
         "stroke-linejoin=\"round\" cx=\"12\" cy=\"12\" r=\"9\"/><path fill=\"none\" "
         "stroke=\"#ffffff\" stroke-width=\"2\" stroke-linecap=\"round\" stroke-linejoin=\"round\" "
         "d=\"M8 12H16M12 8V16\"/>"));

const std::vector<std::pair<const char*, KaImageResource*>>& ImageResources::all() {
    static const std::vector<std::pair<const char*, KaImageResource*>> icons = {
        {"ARROW_DOWN_GREY", ARROW_DOWN_GREY},
        {"ARROW_DOWN_WHITE", ARROW_DOWN_WHITE},
        {"ARROW_LEFT_THIN", ARROW_LEFT_THIN},
        {"ARROW_LEFT_WHITE", ARROW_LEFT_WHITE},
        {"ARROW_RIGHT_GREY", ARROW_RIGHT_GREY},
        {"ARROW_RIGHT_THIN", ARROW_RIGHT_THIN},
        {"ARROW_RIGHT_WHITE", ARROW_RIGHT_WHITE},
        {"CHECKBOX_CHECKED_DARK", CHECKBOX_CHECKED_DARK},
        {"CHECKBOX_CHECKED_WHITE", CHECKBOX_CHECKED_WHITE},
        {"CHECKBOX_DARK", CHECKBOX_DARK},
        {"CHECKBOX_WHITE", CHECKBOX_WHITE},
        {"CLOSE_DARK", CLOSE_DARK},
        {"CLOSE_WHITE", CLOSE_WHITE},
        {"CLOSE_WHITE_BIG", CLOSE_WHITE_BIG},
        {"COLLAPSE_ALL_WHITE", COLLAPSE_ALL_WHITE},
        {"DELETE_DARK", DELETE_DARK},
        {"DELETE_RED", DELETE_RED},
        {"DELETE_WHITE", DELETE_WHITE},
        {"DOTS_DARK", DOTS_DARK},
        {"DOTS_WHITE", DOTS_WHITE},
        {"DOWNLOAD_PINK", DOWNLOAD_PINK},
        {"ERASER_DARK", ERASER_DARK},
        {"ERASER_WHITE", ERASER_WHITE},
        {"EXPAND_ALL_WHITE", EXPAND_ALL_WHITE},
        {"EXPORT", EXPORT},
        {"EXPORT_DARK", EXPORT_DARK},
        {"FOLDER", FOLDER},
        {"HAMBURGER", HAMBURGER},
        {"IMPORT_DARK", IMPORT_DARK},
        {"INFO_DARK", INFO_DARK},
        {"INFO_WHITE", INFO_WHITE},
        {"LOGO", LOGO},
        {"LOGOUT_GREY", LOGOUT_GREY},
        {"LOGOUT_WHITE", LOGOUT_WHITE},
        {"MAGNIFYING_GLASS", MAGNIFYING_GLASS},
        {"MAGNIFYING_GLASS_DARK", MAGNIFYING_GLASS_DARK},
        {"MAGNIFYING_MINUS", MAGNIFYING_MINUS},
        {"MAGNIFYING_PLUS", MAGNIFYING_PLUS},
        {"MEMO", MEMO},
        {"MEMO_GREY", MEMO_GREY},
        {"MEMO_GREY_OUTLINE", MEMO_GREY_OUTLINE},
        {"MEMO_YELLOW", MEMO_YELLOW},
        {"MEMO_YELLOW_OUTLINE", MEMO_YELLOW_OUTLINE},
        {"NOTE_DARK", NOTE_DARK},
        {"NOTE_WHITE", NOTE_WHITE},
        {"PAUSE_DARK", PAUSE_DARK},
        {"PAUSE_GREY", PAUSE_GREY},
        {"PAUSE_WHITE", PAUSE_WHITE},
        {"PENCIL_DARK", PENCIL_DARK},
        {"PENCIL_WHITE", PENCIL_WHITE},
        {"PIN_DARK", PIN_DARK},
        {"PIN_WHITE", PIN_WHITE},
        {"PLAY_DARK", PLAY_DARK},
        {"PLAY_GREY", PLAY_GREY},
        {"PLAY_WHITE", PLAY_WHITE},
        {"PLUS_DARK", PLUS_DARK},
        {"PLUS_WHITE", PLUS_WHITE},
        {"REDO", REDO},
        {"SAVE", SAVE},
        {"SEEK_WHITE", SEEK_WHITE},
        {"SEND_DARK", SEND_DARK},
        {"SEND_WHITE", SEND_WHITE},
        {"SETTINGS", SETTINGS},
        {"STOP_BUTTON_DARK", STOP_BUTTON_DARK},
        {"STOP_DARK", STOP_DARK},
        {"STOP_GREY", STOP_GREY},
        {"STOP_WHITE", STOP_WHITE},
        {"TACK_DARK", TACK_DARK},
        {"TACK_OUTLINE_DARK", TACK_OUTLINE_DARK},
        {"TACK_OUTLINE_WHITE", TACK_OUTLINE_WHITE},
        {"TACK_WHITE", TACK_WHITE},
        {"TEXT_DARK", TEXT_DARK},
        {"UNDO", UNDO},
        {"USER_WHITE", USER_WHITE},
        {"ZOOM_MINUS_WHITE", ZOOM_MINUS_WHITE},
        {"ZOOM_PLUS_WHITE", ZOOM_PLUS_WHITE},
    };
    return icons;
}
