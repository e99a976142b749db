#pragma once

#include <cstdint>

/// A visual variant that a style set or themed element turns into concrete colours and sizes.
/// Values 0 to 41 are variants; each set reacts only to the values it knows. The values not
/// named here belong to the style sets of buttons, the editor, pins and quote lines.
enum class Theme : std::uint8_t {
    AI_PANEL = 25,
    DIALOG_PANEL = 26,
    MENU_OPTION = 27,
    MENU_OPTION_ALERT = 28,
    DROPDOWN_OPTION = 29,
    SWITCH = 37,
    ENTITY_ON_COMMENT = 38,
    ENTITY_DARK = 39,
    ENTITY_LIGHT = 41,
    NO_THEME = 255,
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
