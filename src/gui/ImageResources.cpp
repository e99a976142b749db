/*
 * Turns a shape and a colour into an icon resource, building each combination at most once. A
 * request starts at a named icon or directly at the icon lookup, which checks a cache with one
 * slot per shape and colour; an empty slot is filled with a resource built from freshly composed
 * SVG text. That text comes from a table of drawings with placeholders and a table of colour
 * values, both indexed directly by the enumerators of the header. Assertions at compile time tie
 * the tables to the enumerations, so the lookups themselves do no range check.
 */
#include "gui/ImageResources.h"

#include <array>
#include <cstddef>
#include <string>
#include <string_view>

namespace {

/// One drawing: its SVG body, where %C stands for the icon colour and %S for a round-capped
/// outline of width 2 in the icon colour.
struct Drawing {
    // Read only by the order check below; the lookup goes by position in the table and never
    // searches for the shape.
    IconShape shape;
    // SVG elements without the enclosing svg tag, in coordinates from 0 to 24 with y growing
    // downwards. A placeholder may occur several times, and a body may carry fixed colours too:
    // the disc of LOGO stays #f76b32 whatever colour is asked for.
    const char* body;
};

// The row number must equal the value of the shape, so a new drawing goes to the same position
// here as its enumerator has in IconShape. Drawings whose line differs from the common outline,
// such as the thin arrows with width 1.2 or CLOSE_BIG with 2.5, spell out their stroke attributes
// and use only %C; solid ones use %C as their fill.
constexpr Drawing DRAWINGS[] = {
    {IconShape::ARROW_DOWN, "<polyline %S points=\"6,9 12,15 18,9\"/>"},
    {IconShape::ARROW_LEFT, "<polyline %S points=\"15,6 9,12 15,18\"/>"},
    {IconShape::ARROW_LEFT_THIN,
     "<polyline fill=\"none\" stroke=\"%C\" stroke-width=\"1.2\" stroke-linecap=\"round\" "
     "stroke-linejoin=\"round\" points=\"15,5 8,12 15,19\"/>"},
    {IconShape::ARROW_RIGHT, "<polyline %S points=\"9,6 15,12 9,18\"/>"},
    {IconShape::ARROW_RIGHT_THIN,
     "<polyline fill=\"none\" stroke=\"%C\" stroke-width=\"1.2\" stroke-linecap=\"round\" "
     "stroke-linejoin=\"round\" points=\"9,5 16,12 9,19\"/>"},
    {IconShape::CHECKBOX, "<rect %S x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\"/>"},
    {IconShape::CHECKBOX_CHECKED,
     "<rect %S x=\"4\" y=\"4\" width=\"16\" height=\"16\" rx=\"2\"/><polyline "
     "%S points=\"8,12 11,15 16,9\"/>"},
    {IconShape::CLOSE, "<path %S d=\"M6 6L18 18M18 6L6 18\"/>"},
    {IconShape::CLOSE_BIG,
     "<path fill=\"none\" stroke=\"%C\" stroke-width=\"2.5\" stroke-linecap=\"round\" "
     "d=\"M4 4L20 20M20 4L4 20\"/>"},
    {IconShape::COLLAPSE_ALL,
     "<polyline %S points=\"7,11 12,6 17,11\"/><polyline %S points=\"7,18 12,13 "
     "17,18\"/>"},
    {IconShape::DELETE, "<path %S d=\"M4 7H20M9 7V4H15V7M6 7L7 20H17L18 7M10 11V16M14 11V16\"/>"},
    {IconShape::DOTS,
     "<circle fill=\"%C\" cx=\"5\" cy=\"12\" r=\"2\"/><circle fill=\"%C\" cx=\"12\" "
     "cy=\"12\" r=\"2\"/><circle fill=\"%C\" cx=\"19\" cy=\"12\" r=\"2\"/>"},
    {IconShape::DOWNLOAD, "<path %S d=\"M12 4V15M7 10L12 15L17 10M5 20H19\"/>"},
    {IconShape::ERASER, "<path %S d=\"M14 4L20 10L11 19H7L4 16Z M9 9L15 15\"/>"},
    {IconShape::EXPAND_ALL,
     "<polyline %S points=\"7,6 12,11 17,6\"/><polyline %S points=\"7,13 12,18 "
     "17,13\"/>"},
    {IconShape::EXPORT, "<path %S d=\"M12 15V4M7 9L12 4L17 9M5 14V20H19V14\"/>"},
    {IconShape::FOLDER, "<path %S d=\"M3 6H9L11 8H21V19H3Z\"/>"},
    {IconShape::HAMBURGER, "<path %S d=\"M4 6H20M4 12H20M4 18H20\"/>"},
    {IconShape::IMPORT, "<path %S d=\"M12 4V15M7 10L12 15L17 10M5 14V20H19V14\"/>"},
    {IconShape::INFO,
     "<circle %S cx=\"12\" cy=\"12\" r=\"9\"/><path %S d=\"M12 11V17M12 7.5V8\"/>"},
    {IconShape::LOGO, "<circle fill=\"#f76b32\" cx=\"12\" cy=\"12\" r=\"10\"/><path fill=\"none\" "
                      "stroke=\"%C\" stroke-width=\"2.5\" stroke-linecap=\"round\" d=\"M8 6V18M16 "
                      "6L9 12L16 18\"/>"},
    {IconShape::LOGOUT, "<path %S d=\"M10 4H4V20H10M15 8L19 12L15 16M9 12H19\"/>"},
    {IconShape::MAGNIFYING_GLASS,
     "<circle %S cx=\"10\" cy=\"10\" r=\"6\"/><path %S d=\"M15 15L20 20\"/>"},
    {IconShape::MAGNIFYING_MINUS,
     "<circle %S cx=\"10\" cy=\"10\" r=\"6\"/><path %S d=\"M15 15L20 20M7 10H13\"/>"},
    {IconShape::MAGNIFYING_PLUS,
     "<circle %S cx=\"10\" cy=\"10\" r=\"6\"/><path %S d=\"M15 15L20 20M7 10H13M10 "
     "7V13\"/>"},
    {IconShape::MEMO, "<path fill=\"%C\" d=\"M4 4H20V15L15 20H4Z\"/>"},
    {IconShape::MEMO_OUTLINE, "<path %S d=\"M4 4H20V15L15 20H4Z M15 20V15H20\"/>"},
    {IconShape::NOTE, "<path %S d=\"M5 4H19V20H5Z M8 9H16M8 13H16M8 17H13\"/>"},
    {IconShape::PAUSE,
     "<rect fill=\"%C\" x=\"6\" y=\"5\" width=\"4\" height=\"14\" rx=\"1\"/><rect "
     "fill=\"%C\" x=\"14\" y=\"5\" width=\"4\" height=\"14\" rx=\"1\"/>"},
    {IconShape::PENCIL, "<path %S d=\"M4 20L5 15L16 4L20 8L9 19Z M14 6L18 10\"/>"},
    {IconShape::PIN,
     "<path %S d=\"M12 21C12 21 5 14 5 9A7 7 0 0 1 19 9C19 14 12 21 12 21Z\"/><circle "
     "%S cx=\"12\" cy=\"9\" r=\"2.5\"/>"},
    {IconShape::PLAY, "<path fill=\"%C\" d=\"M7 4L19 12L7 20Z\"/>"},
    {IconShape::PLUS, "<path %S d=\"M12 5V19M5 12H19\"/>"},
    {IconShape::REDO, "<path %S d=\"M20 10H9A5 5 0 0 0 9 20H13M16 6L20 10L16 14\"/>"},
    {IconShape::SAVE, "<path %S d=\"M4 4H17L20 7V20H4Z M8 4V9H15V4 M7 20V14H17V20\"/>"},
    {IconShape::SEEK, "<path fill=\"%C\" d=\"M3 5L11 12L3 19Z M12 5L20 12L12 19Z\"/>"},
    {IconShape::SEND, "<path %S d=\"M3 11L21 3L14 21L11 13Z M11 13L21 3\"/>"},
    {IconShape::SETTINGS,
     "<circle %S cx=\"12\" cy=\"12\" r=\"3\"/><path %S d=\"M12 2V5M12 19V22M2 "
     "12H5M19 12H22M4.9 4.9L7 7M17 17L19.1 19.1M4.9 19.1L7 17M17 7L19.1 4.9\"/>"},
    {IconShape::STOP, "<rect fill=\"%C\" x=\"6\" y=\"6\" width=\"12\" height=\"12\" rx=\"1\"/>"},
    {IconShape::STOP_BUTTON,
     "<circle %S cx=\"12\" cy=\"12\" r=\"9\"/><rect fill=\"%C\" x=\"9\" y=\"9\" "
     "width=\"6\" height=\"6\"/>"},
    {IconShape::TACK, "<path fill=\"%C\" d=\"M9 3H15L14 9L18 13H13L12 21L11 13H6L10 9Z\"/>"},
    {IconShape::TACK_OUTLINE, "<path %S d=\"M9 3H15L14 9L18 13H6L10 9Z M12 13V21\"/>"},
    {IconShape::TEXT, "<path %S d=\"M5 6V4H19V6M12 4V20M9 20H15\"/>"},
    {IconShape::UNDO, "<path %S d=\"M4 10H15A5 5 0 0 1 15 20H11M8 6L4 10L8 14\"/>"},
    {IconShape::USER, "<circle %S cx=\"12\" cy=\"8\" r=\"4\"/><path %S d=\"M4 21C4 16 8 14 12 "
                      "14C16 14 20 16 20 21\"/>"},
    {IconShape::ZOOM_MINUS, "<circle %S cx=\"12\" cy=\"12\" r=\"9\"/><path %S d=\"M8 12H16\"/>"},
    {IconShape::ZOOM_PLUS,
     "<circle %S cx=\"12\" cy=\"12\" r=\"9\"/><path %S d=\"M8 12H16M12 8V16\"/>"},
};

// COUNT follows the last real shape and the values start at 0, so it equals the number of shapes,
// here 47.
constexpr std::size_t SHAPE_COUNT = std::size_t(IconShape::COUNT);
// Found the same way as the number of shapes: WHITE is 0, YELLOW is 5 and COUNT is 6.
constexpr std::size_t COLOUR_COUNT = std::size_t(IconColour::COUNT);
// Catches a shape added without a drawing, or the reverse, but not two rows that changed places;
// the order check below covers that.
static_assert(std::size(DRAWINGS) == SHAPE_COUNT, "one drawing per shape");

// Compares each row's shape with its index. If CHECKBOX and CHECKBOX_CHECKED changed places, the
// row at index 5 would hold shape 6 and the result would be false. Being constexpr, it can run
// inside the assertion and costs nothing at run time.
constexpr bool drawingsInShapeOrder() {
    for (std::size_t i = 0; i < std::size(DRAWINGS); ++i)
        if (std::size_t(DRAWINGS[i].shape) != i)
            return false;
    return true;
}
// Together with the size check this proves that every shape has exactly one row, at its own index.
static_assert(drawingsInShapeOrder(), "the table is indexed by shape");

// Indexed by IconColour, so the order must be that of the enumeration: GREY is 2 and gives
// #a5b0b9. Only the number of values is checked below, not their order, so a reordering in either
// place has to be repeated by hand in the other.
constexpr const char* COLOURS[] = {"#ffffff", "#242424", "#a5b0b9",
                                   "#e0412f", "#e8568f", "#f5c518"};
static_assert(std::size(COLOURS) == COLOUR_COUNT, "one value per colour");

// Contains %C itself, so it must be inserted before the colour is filled in. The explicit
// fill="none" matters because SVG fills shapes with black by default, which would turn a closed
// outline such as CHECKBOX into a solid block.
constexpr std::string_view OUTLINE = "fill=\"none\" stroke=\"%C\" stroke-width=\"2\" "
                                     "stroke-linecap=\"round\" stroke-linejoin=\"round\"";

// Replaces every occurrence in place, from left to right; a text without a match stays as it is.
// The searched text must not be empty, because an empty match is found at every position and the
// loop would not end.
void replaceAll(std::string& text, std::string_view from, std::string_view to) {
    // The search resumes behind the inserted text, so a replacement is never searched again within
    // the same call, even if it contains the searched text.
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

} // namespace

// Defined here rather than inline because ImageResources is declared only after NamedIcon in the
// header. Nothing is remembered in the NamedIcon; the cache behind the call makes repeated use
// cheap.
KaImageResource* NamedIcon::get() const {
    return ImageResources::icon(shape, colour);
}

// Composes a complete SVG document from a copy of the table row. DELETE in RED takes row 10,
// expands its single %S to the outline attributes and then sets the stroke to #e0412f, the value
// at index 3. Neither argument may be COUNT, which lies one past the end of its table. Each call
// builds the text anew; only the resource made from it is cached.
std::string ImageResources::svg(IconShape shape, IconColour colour) {
    std::string body = DRAWINGS[std::size_t(shape)].body;
    // This must come first: it brings in the %C of the outline, which the next step then fills. In
    // the opposite order a literal %C would remain as the stroke colour.
    replaceAll(body, "%S", OUTLINE);
    replaceAll(body, "%C", COLOURS[std::size_t(colour)]);
    // The viewBox matches the coordinates of the drawings, so the image can be scaled to other
    // sizes without touching the table.
    return "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"24\" height=\"24\" "
           "viewBox=\"0 0 24 24\">" +
           body + "</svg>";
}

// The cache starts with null pointers only, and a slot is filled on the first request for its
// combination. DELETE in RED lives in made[10][3]. Callers share the returned object and must not
// delete it, since the slot would go on handing out the same pointer.
KaImageResource* ImageResources::icon(IconShape shape, IconColour colour) {
    // Never deleted: bitmaps must not outlive the toolkit, and icons are used until the end.
    static std::array<std::array<KaImageResource*, COLOUR_COUNT>, SHAPE_COUNT> made{};
    // A reference to the pointer, so the assignment below stores into the cache and not into a
    // local copy.
    KaImageResource*& slot = made[std::size_t(shape)][std::size_t(colour)];
    // If making the resource throws, the slot stays null and the next call tries again. The check
    // and the assignment take no lock and rely on the callers staying on the GUI thread.
    if (!slot)
        slot = new KaImageResource(svg(shape, colour));
    return slot;
}

// The list is built during the first call, where each named icon converts to its resource pointer
// and so passes through the cache. Later calls return the same list, whose pointers equal those
// that the named icons give directly.
const std::vector<std::pair<const char*, KaImageResource*>>& ImageResources::all() {
    // Kept by hand: a constant added to the header appears here only when a row is added too, and
    // nothing checks that. The names are string literals, so their pointers stay valid.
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
