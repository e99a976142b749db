/*
 * Lets code name an icon as a compile-time constant and use it like a pointer to its image
 * resource. A named icon holds only a shape and a colour; converting it to a pointer or using its
 * arrow operator asks ImageResources::icon for the shared resource, which is made at that moment
 * if it does not exist yet. The two enumerations also serve as indexes into the tables and the
 * cache of the implementation, so their order and their closing COUNT are part of the contract
 * between the two.
 */
#pragma once

// The named icons of the user interface: SVG images of our own, built into the program. Each
// icon is one drawing of a table in one colour; its resource is made when it is first used and
// lives until the program ends.

#include "gui/KaImageResource.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

/// The drawings of the icon table (24 x 24 pixel artwork).
enum class IconShape : std::uint8_t {
    // The values run from 0 without gaps and are the row numbers of the drawing table. A new shape
    // needs a drawing at the same position there, otherwise the build stops at an assertion.
    ARROW_DOWN,
    ARROW_LEFT,
    // Drawn with a line of width 1.2 instead of 2, and as a taller arrow: it spans y 5 to 19,
    // where ARROW_LEFT spans 6 to 18.
    ARROW_LEFT_THIN,
    ARROW_RIGHT,
    ARROW_RIGHT_THIN,
    CHECKBOX,
    CHECKBOX_CHECKED,
    CLOSE,
    // Reaches from 4 to 20 with a line of width 2.5, where CLOSE goes from 6 to 18 with width 2.
    CLOSE_BIG,
    // Two chevrons pointing up, one above the other; EXPAND_ALL has them pointing down.
    COLLAPSE_ALL,
    DELETE,
    DOTS,
    // An arrow down onto a flat line; IMPORT has the same arrow above an open tray.
    DOWNLOAD,
    ERASER,
    EXPAND_ALL,
    // The tray of IMPORT with the arrow pointing up.
    EXPORT,
    FOLDER,
    HAMBURGER,
    IMPORT,
    INFO,
    // The only drawing with a colour of its own: the icon colour paints just the strokes on a
    // fixed orange disc.
    LOGO,
    LOGOUT,
    MAGNIFYING_GLASS,
    // A lens with a handle and a minus sign; ZOOM_MINUS is a larger circle without a handle.
    MAGNIFYING_MINUS,
    MAGNIFYING_PLUS,
    // A solid sheet in the icon colour; MEMO_OUTLINE draws only its border and the folded corner.
    MEMO,
    MEMO_OUTLINE,
    NOTE,
    PAUSE,
    PENCIL,
    PIN,
    PLAY,
    PLUS,
    REDO,
    SAVE,
    SEEK,
    SEND,
    SETTINGS,
    STOP,
    // A small solid square inside a ring, whereas STOP is the larger square alone.
    STOP_BUTTON,
    TACK,
    TACK_OUTLINE,
    TEXT,
    UNDO,
    USER,
    ZOOM_MINUS,
    ZOOM_PLUS,
    // Not a drawing but the number of them, so it must stay last. It sizes the cache and the
    // checks of the table and must never be passed as a shape.
    COUNT
};

/// The colours an icon drawing is painted in.
enum class IconColour : std::uint8_t { WHITE, DARK, GREY, RED, PINK, YELLOW, COUNT };

/// One named icon: a drawing and its colour. It stands for the icon's resource wherever a
/// `KaImageResource*` is expected; the resource is made on first use. GUI thread only.
class NamedIcon {
public:
    // Only stores the pair and makes no resource. As it is constexpr, the constants below exist
    // before any code runs and do not depend on the order in which static objects are initialised.
    constexpr NamedIcon(IconShape shape, IconColour colour) : shape(shape), colour(colour) {}

    // Looks the resource up in the shared cache on every call, so copies of a named icon, and
    // different ones with the same shape and colour, give the same pointer. The caller does not
    // own it.
    KaImageResource* get() const;
    // Deliberately implicit, so that a named icon can be passed or assigned where a resource
    // pointer is expected. The conversion itself can make the resource, so even storing the
    // pointer early gives up the delay until first use.
    operator KaImageResource*() const { return get(); }
    // Reaches the members of the resource, while the dot reaches those of the named icon:
    // icon->x() asks the image, icon.getShape() the pair.
    KaImageResource* operator->() const { return get(); }

    // Reading the shape or the colour makes no resource, so code can derive another icon from this
    // one, for example the same shape in another colour through ImageResources::icon.
    IconShape getShape() const { return shape; }
    IconColour getColour() const { return colour; }

private:
    // Selects the row of the cache, and the colour below selects the column.
    IconShape shape;
    IconColour colour;
};

/// The named icons (scaled at use). GUI thread only.
class ImageResources {
public:
    // Static constexpr members are implicitly inline, so these constants need no definition in the
    // source file. A new one must also be entered by hand in the list behind all() to show up
    // there.
    static constexpr NamedIcon ARROW_DOWN_GREY{IconShape::ARROW_DOWN, IconColour::GREY};
    static constexpr NamedIcon ARROW_DOWN_WHITE{IconShape::ARROW_DOWN, IconColour::WHITE};
    // Carries no colour in its name. Such names stand for white icons, except for the two thin
    // arrows, MAGNIFYING_MINUS and MAGNIFYING_PLUS, which are dark.
    static constexpr NamedIcon ARROW_LEFT_THIN{IconShape::ARROW_LEFT_THIN, IconColour::DARK};
    static constexpr NamedIcon ARROW_LEFT_WHITE{IconShape::ARROW_LEFT, IconColour::WHITE};
    static constexpr NamedIcon ARROW_RIGHT_GREY{IconShape::ARROW_RIGHT, IconColour::GREY};
    static constexpr NamedIcon ARROW_RIGHT_THIN{IconShape::ARROW_RIGHT_THIN, IconColour::DARK};
    static constexpr NamedIcon ARROW_RIGHT_WHITE{IconShape::ARROW_RIGHT, IconColour::WHITE};
    static constexpr NamedIcon CHECKBOX_CHECKED_DARK{IconShape::CHECKBOX_CHECKED, IconColour::DARK};
    static constexpr NamedIcon CHECKBOX_CHECKED_WHITE{IconShape::CHECKBOX_CHECKED,
                                                      IconColour::WHITE};
    static constexpr NamedIcon CHECKBOX_DARK{IconShape::CHECKBOX, IconColour::DARK};
    static constexpr NamedIcon CHECKBOX_WHITE{IconShape::CHECKBOX, IconColour::WHITE};
    static constexpr NamedIcon CLOSE_DARK{IconShape::CLOSE, IconColour::DARK};
    static constexpr NamedIcon CLOSE_WHITE{IconShape::CLOSE, IconColour::WHITE};
    static constexpr NamedIcon CLOSE_WHITE_BIG{IconShape::CLOSE_BIG, IconColour::WHITE};
    static constexpr NamedIcon COLLAPSE_ALL_WHITE{IconShape::COLLAPSE_ALL, IconColour::WHITE};
    static constexpr NamedIcon DELETE_DARK{IconShape::DELETE, IconColour::DARK};
    static constexpr NamedIcon DELETE_RED{IconShape::DELETE, IconColour::RED};
    static constexpr NamedIcon DELETE_WHITE{IconShape::DELETE, IconColour::WHITE};
    static constexpr NamedIcon DOTS_DARK{IconShape::DOTS, IconColour::DARK};
    static constexpr NamedIcon DOTS_WHITE{IconShape::DOTS, IconColour::WHITE};
    static constexpr NamedIcon DOWNLOAD_PINK{IconShape::DOWNLOAD, IconColour::PINK};
    static constexpr NamedIcon ERASER_DARK{IconShape::ERASER, IconColour::DARK};
    static constexpr NamedIcon ERASER_WHITE{IconShape::ERASER, IconColour::WHITE};
    static constexpr NamedIcon EXPAND_ALL_WHITE{IconShape::EXPAND_ALL, IconColour::WHITE};
    // The white variant, although the name does not say so; EXPORT_DARK is the same drawing in
    // dark.
    static constexpr NamedIcon EXPORT{IconShape::EXPORT, IconColour::WHITE};
    static constexpr NamedIcon EXPORT_DARK{IconShape::EXPORT, IconColour::DARK};
    static constexpr NamedIcon FOLDER{IconShape::FOLDER, IconColour::WHITE};
    static constexpr NamedIcon HAMBURGER{IconShape::HAMBURGER, IconColour::WHITE};
    static constexpr NamedIcon IMPORT_DARK{IconShape::IMPORT, IconColour::DARK};
    static constexpr NamedIcon INFO_DARK{IconShape::INFO, IconColour::DARK};
    static constexpr NamedIcon INFO_WHITE{IconShape::INFO, IconColour::WHITE};
    // White applies to the strokes only; the disc behind them keeps its own colour.
    static constexpr NamedIcon LOGO{IconShape::LOGO, IconColour::WHITE};
    static constexpr NamedIcon LOGOUT_GREY{IconShape::LOGOUT, IconColour::GREY};
    static constexpr NamedIcon LOGOUT_WHITE{IconShape::LOGOUT, IconColour::WHITE};
    static constexpr NamedIcon MAGNIFYING_GLASS{IconShape::MAGNIFYING_GLASS, IconColour::WHITE};
    static constexpr NamedIcon MAGNIFYING_GLASS_DARK{IconShape::MAGNIFYING_GLASS, IconColour::DARK};
    // Dark, unlike MAGNIFYING_GLASS, so the two do not match when placed side by side.
    static constexpr NamedIcon MAGNIFYING_MINUS{IconShape::MAGNIFYING_MINUS, IconColour::DARK};
    static constexpr NamedIcon MAGNIFYING_PLUS{IconShape::MAGNIFYING_PLUS, IconColour::DARK};
    static constexpr NamedIcon MEMO{IconShape::MEMO, IconColour::WHITE};
    static constexpr NamedIcon MEMO_GREY{IconShape::MEMO, IconColour::GREY};
    static constexpr NamedIcon MEMO_GREY_OUTLINE{IconShape::MEMO_OUTLINE, IconColour::GREY};
    // Differs from MEMO_YELLOW_OUTLINE in the shape and not in the colour: this one is filled.
    static constexpr NamedIcon MEMO_YELLOW{IconShape::MEMO, IconColour::YELLOW};
    static constexpr NamedIcon MEMO_YELLOW_OUTLINE{IconShape::MEMO_OUTLINE, IconColour::YELLOW};
    static constexpr NamedIcon NOTE_DARK{IconShape::NOTE, IconColour::DARK};
    static constexpr NamedIcon NOTE_WHITE{IconShape::NOTE, IconColour::WHITE};
    static constexpr NamedIcon PAUSE_DARK{IconShape::PAUSE, IconColour::DARK};
    static constexpr NamedIcon PAUSE_GREY{IconShape::PAUSE, IconColour::GREY};
    static constexpr NamedIcon PAUSE_WHITE{IconShape::PAUSE, IconColour::WHITE};
    static constexpr NamedIcon PENCIL_DARK{IconShape::PENCIL, IconColour::DARK};
    static constexpr NamedIcon PENCIL_WHITE{IconShape::PENCIL, IconColour::WHITE};
    static constexpr NamedIcon PIN_DARK{IconShape::PIN, IconColour::DARK};
    static constexpr NamedIcon PIN_WHITE{IconShape::PIN, IconColour::WHITE};
    static constexpr NamedIcon PLAY_DARK{IconShape::PLAY, IconColour::DARK};
    static constexpr NamedIcon PLAY_GREY{IconShape::PLAY, IconColour::GREY};
    static constexpr NamedIcon PLAY_WHITE{IconShape::PLAY, IconColour::WHITE};
    static constexpr NamedIcon PLUS_DARK{IconShape::PLUS, IconColour::DARK};
    static constexpr NamedIcon PLUS_WHITE{IconShape::PLUS, IconColour::WHITE};
    static constexpr NamedIcon REDO{IconShape::REDO, IconColour::WHITE};
    static constexpr NamedIcon SAVE{IconShape::SAVE, IconColour::WHITE};
    static constexpr NamedIcon SEEK_WHITE{IconShape::SEEK, IconColour::WHITE};
    static constexpr NamedIcon SEND_DARK{IconShape::SEND, IconColour::DARK};
    static constexpr NamedIcon SEND_WHITE{IconShape::SEND, IconColour::WHITE};
    static constexpr NamedIcon SETTINGS{IconShape::SETTINGS, IconColour::WHITE};
    static constexpr NamedIcon STOP_BUTTON_DARK{IconShape::STOP_BUTTON, IconColour::DARK};
    static constexpr NamedIcon STOP_DARK{IconShape::STOP, IconColour::DARK};
    static constexpr NamedIcon STOP_GREY{IconShape::STOP, IconColour::GREY};
    static constexpr NamedIcon STOP_WHITE{IconShape::STOP, IconColour::WHITE};
    static constexpr NamedIcon TACK_DARK{IconShape::TACK, IconColour::DARK};
    static constexpr NamedIcon TACK_OUTLINE_DARK{IconShape::TACK_OUTLINE, IconColour::DARK};
    static constexpr NamedIcon TACK_OUTLINE_WHITE{IconShape::TACK_OUTLINE, IconColour::WHITE};
    static constexpr NamedIcon TACK_WHITE{IconShape::TACK, IconColour::WHITE};
    static constexpr NamedIcon TEXT_DARK{IconShape::TEXT, IconColour::DARK};
    static constexpr NamedIcon UNDO{IconShape::UNDO, IconColour::WHITE};
    static constexpr NamedIcon USER_WHITE{IconShape::USER, IconColour::WHITE};
    static constexpr NamedIcon ZOOM_MINUS_WHITE{IconShape::ZOOM_MINUS, IconColour::WHITE};
    static constexpr NamedIcon ZOOM_PLUS_WHITE{IconShape::ZOOM_PLUS, IconColour::WHITE};

    /// The resource of the drawing in the colour, made on first use; the same object on every
    /// call.
    static KaImageResource* icon(IconShape shape, IconColour colour);
    /// The SVG text of the drawing in the colour.
    static std::string svg(IconShape shape, IconColour colour);

    /// Every named icon with its name, in alphabetical order (makes them all).
    static const std::vector<std::pair<const char*, KaImageResource*>>& all();
};
