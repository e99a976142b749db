#pragma once

#include <unordered_map>

#include <wx/string.h>

/// Short upper-case English names of the toolkit's key codes, shown wherever a key is displayed
/// (hotkey labels, tooltips, the hotkey capture control). The names are language-neutral; the
/// hotkey table swaps some words (CTRL, ENTER, ...) for UI texts.
class KeyUtils {
public:
    using keyCodeStringTable = std::unordered_map<int, wxString>;

    /// The 57 named keys (function keys, arrows, keypad, Enter, Back space, Delete, Tab, Space).
    static keyCodeStringTable createKeyCodeStringTable();

    /// The key's name: the table's name, else the character for codes 32..127, else "".
    static wxString keyCodeToString(int keyCode);

    /// `modifiers` receives "CTRL+", "SHIFT+", "ALT+" (each when set, always in this order); the
    /// result is that prefix followed by the key's name.
    static wxString keyCodeToString(int keyCode, bool ctrl, bool shift, bool alt,
                                    wxString& modifiers);

    /// The process-wide table, built on first use and only read afterwards.
    static const keyCodeStringTable& keyStringTable();
};
