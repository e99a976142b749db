#pragma once

#include <cstdint>

/// A visual variant that a style set or themed element turns into concrete colours and sizes.
/// The values are fixed (preferences and tests name them by number); each style set reacts only
/// to the values it knows and leaves the others alone. Some values serve several sets: the
/// editor passes its theme on to its scroll bar, and a tool bar's text buttons share 39 with the
/// dark entity rows.
enum class Theme : std::uint8_t {
    // Buttons (ButtonStyles).
    ACCOUNT_IMAGE_BUTTON = 0, ///< image-and-label buttons of the online-service account dialogs
    MIDDLE_HIDER = 2,         ///< narrow hide button of the main window's middle area
    LEFT_HIDER = 3,           ///< narrow hide button of the main window's left panel
    SERVICE_ACTION = 4,       ///< action buttons of the online service
    PILL = 5,                 ///< pill buttons (preferences, account manager, AI dialog view)
    JOB_ROW_BUTTON = 6,       ///< painted buttons of the online job rows
    JOB_LIST_BUTTON = 7,      ///< image-and-label button below the online job list
    TILE = 8,                 ///< large square tile button
    IMAGE_BUTTON = 9,         ///< every image button, also the box of the check box
    PADDED_TEXT_BUTTON = 10,  ///< text button padded on all sides
    MENU_BUTTON = 11,         ///< left-aligned button on a menu background
    DARK_DIALOG_BUTTON = 12,  ///< standard buttons on dark dialogs (message box and others)
    LIGHT_BUTTON = 13,        ///< standard buttons on light backgrounds
    AI_ACTION = 14,           ///< AI action buttons
    PREF_NAV_ENTRY = 15,      ///< entries of the preference navigation
    COMMENT_SELECTOR = 16,    ///< image-and-label button of the comment selector
    SELECTION_OPTION = 17,    ///< buttons of the selection option panel
    SELECTION_SEPARATOR = 18, ///< thin separator swatches of the selection option panel
    SPLITTER_LINE = 19,       ///< line that stands for a splitter in the main window
    AREA_SELECTOR = 20,       ///< selector buttons of the selective and table views
    VIEW_TAB = 30,            ///< tabs of the view selector
    TOOLBAR_BUTTON = 39,      ///< painted text buttons of the manager tool bars
    DROP_INDICATOR = 40,      ///< button-shaped drop indicator while dragging onto a button

    // Editors (EditorStyles); the editor passes its theme on to its scroll bar.
    TRANSCRIPT_EDITOR = 21,  ///< transcript editors; the editor's default
    COMMENT_EDITOR = 22,     ///< the comment area's editor
    COMMENT_AI_EDITOR = 23,  ///< the comment area's editor while it shows an AI impulse
    EDIT_DIALOG_EDITOR = 24, ///< editors of the edit dialogs
    AI_PANEL = 25,           ///< AI prompt inputs (editor and scroll bar)
    DIALOG_PANEL = 26,       ///< the media-upload dialog's editor (editor and scroll bar)
    COMMENT_PIN = 31,        ///< editors of comment pins
    RANGE_PIN = 32,          ///< editors of document-range pins
    AI_PIN = 33,             ///< editors of AI meta-info pins

    // Option rows, switches and entity rows.
    MENU_OPTION = 27,
    MENU_OPTION_ALERT = 28,
    DROPDOWN_OPTION = 29,
    SWITCH = 37,
    ENTITY_ON_COMMENT = 38,
    ENTITY_DARK = 39,
    ENTITY_LIGHT = 41,

    NO_THEME = 255, ///< no theme: applying it changes nothing
};

/// Something that can be highlighted.
class Highlightable {
public:
    virtual ~Highlightable() = default;
    virtual void setHighlighted(bool on) = 0;
};

/// Something with a theme and a highlight state. The public operations store the state and
/// call the hooks, whose names begin with "use".
class Themeable : public Highlightable {
public:
    /// Without a theme nothing happens (the flag is not stored). Otherwise the flag is stored;
    /// on calls useHighlight, off re-applies the theme (restoring its normal values); then
    /// useAfterHighlightChanged.
    void setHighlighted(bool on) override;

    /// Stores the theme and applies it.
    void applyTheme(Theme theme);
    /// Re-applies the stored theme; nothing without one.
    void applyTheme();
    /// Stores the theme without applying it.
    void setTheme(Theme value) { theme = value; }
    Theme getTheme() const { return theme; }
    bool isHighlighted() const { return highlighted; }

protected:
    virtual void useApplyTheme(Theme theme) = 0;
    virtual void useHighlight() {}
    virtual void useAfterHighlightChanged(bool) {}

private:
    Theme theme = Theme::NO_THEME;
    bool highlighted = false;
};

/// An object that can make a new object of its own dynamic type.
class Cloneable {
public:
    virtual ~Cloneable() = default;
    virtual Cloneable* clone() const = 0;
};
