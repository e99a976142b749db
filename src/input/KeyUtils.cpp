/*
 * Names keys from a table built once, falls back to the character itself for other codes in the
 * ASCII range, and builds the modifier prefix that the hotkey table also uses for its key strings.
 */
#include "input/KeyUtils.h"

KeyUtils::keyCodeStringTable KeyUtils::createKeyCodeStringTable() {
    keyCodeStringTable table;
    // Codes run without a gap from 340 for F1 to 363 for F24.
    for (int n = 1; n <= 24; ++n)
        table[340 + n - 1] = wxString::Format("F%d", n);
    table[334] = "*";
    table[335] = "+";
    table[337] = "-";
    table[339] = "/";
    table[314] = wxString(L"\u2190");
    table[315] = wxString(L"\u2191");
    table[316] = wxString(L"\u2192");
    table[317] = wxString(L"\u2193");
    table[387] = "NUM *";
    table[388] = "NUM +";
    table[390] = "NUM -";
    table[392] = "NUM /";
    table[376] = wxString(L"NUM \u2190");
    table[377] = wxString(L"NUM \u2191");
    table[378] = wxString(L"NUM \u2192");
    table[379] = wxString(L"NUM \u2193");
    // The keypad digits take 324 to 333, just below the "*" at 334.
    for (int n = 0; n <= 9; ++n)
        table[324 + n] = wxString::Format("NUM %d", n);
    table[13] = "ENTER";
    table[370] = "NUM ENTER";
    table[8] = "BACKSPACE";
    table[127] = "DEL";
    table[9] = "TAB";
    table[369] = "NUM TAB";
    table[32] = "SPACE";
    return table;
}

const KeyUtils::keyCodeStringTable& KeyUtils::keyStringTable() {
    static const keyCodeStringTable table = createKeyCodeStringTable();
    return table;
}

wxString KeyUtils::keyCodeToString(int keyCode) {
    const keyCodeStringTable& table = keyStringTable();
    // The table goes first because 32 and 127 also lie in the character range below; they must
    // show as "SPACE" and "DEL", not as a blank and a control character.
    if (auto it = table.find(keyCode); it != table.end())
        return it->second;
    if (keyCode >= 32 && keyCode <= 127)
        return wxString(static_cast<wchar_t>(keyCode));
    return wxString();
}

wxString KeyUtils::keyCodeToString(int keyCode, bool ctrl, bool shift, bool alt,
                                   wxString& modifiers) {
    wxString prefix;
    if (ctrl)
        prefix += "CTRL+";
    if (shift)
        prefix += "SHIFT+";
    if (alt)
        prefix += "ALT+";
    // Replaces whatever the caller's string held, and leaves it empty when no modifier is set.
    modifiers = prefix;
    return prefix + keyCodeToString(keyCode);
}
