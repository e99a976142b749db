#include "uitexts/UiTexts.h"

#include "prefs/LanguageTables.h"
#include "prefs/PreferenceManager.h"
#include "utils/HotkeyIds.h"

namespace {

// A new language adds its file UiTexts<Lang>.cpp and one row here.
constexpr UiTextLanguage kLanguages[] = {
    {LANGID_EN, &uiTextTableEn}, {LANGID_DE, &uiTextTableDe}, {LANGID_FR, &uiTextTableFr},
    {LANGID_ES, &uiTextTableEs}, {LANGID_TR, &uiTextTableTr}, {LANGID_PT, &uiTextTablePt},
};

} // namespace

preferenceMap get_en_lang() {
    return UiTextTables::toPreferenceMap(uiTextTableEn());
}

preferenceMap get_de_lang() {
    return UiTextTables::toPreferenceMap(uiTextTableDe());
}

preferenceMap get_fr_lang() {
    return UiTextTables::toPreferenceMap(uiTextTableFr());
}

preferenceMap get_es_lang() {
    return UiTextTables::toPreferenceMap(uiTextTableEs());
}

preferenceMap get_tr_lang() {
    return UiTextTables::toPreferenceMap(uiTextTableTr());
}

preferenceMap get_pt_lang() {
    return UiTextTables::toPreferenceMap(uiTextTablePt());
}

std::span<const UiTextLanguage> uiTextLanguages() {
    return kLanguages;
}

void registerUiTextTables() {
    for (const UiTextLanguage& language : kLanguages) {
        UiTextTable (*table)() = language.table;
        LanguageTables::registerTable(wxString::FromAscii(language.id),
                                      [table] { return UiTextTables::toPreferenceMap(table()); });
    }
}

wxString uiText(const wxString& key) {
    return languagePrefs ? languagePrefs->GetPref(key) : wxString();
}

wxString uiTextOr(const wxString& key, const wxString& fallback) {
    if (languagePrefs == nullptr || !languagePrefs->keyExists(key))
        return fallback;
    return languagePrefs->GetPref(key);
}
