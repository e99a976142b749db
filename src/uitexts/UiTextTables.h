#pragma once

#include "prefs/PreferenceMap.h"

#include <span>
#include <string_view>

/// One row of a UI text table: a text key (ASCII upper-case words joined by underscores) and
/// the text shown for it. Both point into string literals compiled into the program.
struct UiTextEntry {
    std::u16string_view key;
    std::u16string_view text;
};

/// A language's UI text table as compiled into the program: its rows in table order. A view of
/// static data; it never dangles and may be read from any thread.
using UiTextTable = std::span<const UiTextEntry>;

/// Lookups in and conversions of a compiled table. Stateless; safe from any thread.
class UiTextTables {
public:
    /// The row of a key, or nullptr when the table has no row for it.
    static const UiTextEntry* find(UiTextTable table, std::u16string_view key);

    /// A new key-to-text map holding every row of the table, for laying over the active UI
    /// text table. A key that occurs twice keeps its last text (the checks forbid that).
    static preferenceMap toPreferenceMap(UiTextTable table);
};
