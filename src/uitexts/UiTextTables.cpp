#include "uitexts/UiTextTables.h"

#include "utils/Converter.h"

const UiTextEntry* UiTextTables::find(UiTextTable table, std::u16string_view key) {
    // Linear: the compiled tables are only searched by checks and by tools; the program reads
    // its texts from the overlaid map.
    for (const UiTextEntry& entry : table)
        if (entry.key == key)
            return &entry;
    return nullptr;
}

preferenceMap UiTextTables::toPreferenceMap(UiTextTable table) {
    // 193 buckets is the toolkit map's default; reserve for the whole table instead so that
    // filling does not rehash again and again.
    preferenceMap map(table.size() * 2);
    for (const UiTextEntry& entry : table)
        map[Converter::kastr2wxstr(kastr(entry.key))] = Converter::kastr2wxstr(kastr(entry.text));
    return map;
}
