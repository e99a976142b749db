#pragma once

#include "uitexts/UiTextTables.h"

#include <wx/string.h>

/// The UI text tables compiled into the program, one source file per language
/// (UiTexts<Lang>.cpp). English is the base: it holds every text key the program uses; every
/// other language is laid over it, so a key a translation lacks shows its English text.

/// The English table in table order.
UiTextTable uiTextTableEn();

/// A new map of the English table (text key to text), the form the language overlay takes.
preferenceMap get_en_lang();

/// The German table in table order: every key of the English table, in its order.
UiTextTable uiTextTableDe();

/// A new map of the German table, the form the language overlay takes.
preferenceMap get_de_lang();

/// The French table in table order: every key of the English table but three, which show
/// their English texts.
UiTextTable uiTextTableFr();
preferenceMap get_fr_lang();

/// The Spanish table: the keys of the French table, AI_MENU_LOGIN_REQUIRED right after
/// AI_SYSTEM_PROMPT.
UiTextTable uiTextTableEs();
preferenceMap get_es_lang();

/// The Turkish table: the keys of the Spanish table, in its order.
UiTextTable uiTextTableTr();
preferenceMap get_tr_lang();

/// The Portuguese table (Brazilian usage): the keys of the Turkish table but the seven of the
/// bookings page, which shows English.
UiTextTable uiTextTablePt();
preferenceMap get_pt_lang();

/// A language whose table is compiled into the program.
struct UiTextLanguage {
    const char* id; ///< language code as stored in the LANGUAGE preference, e.g. "en"
    UiTextTable (*table)();
};

/// Every compiled language, English first. Checks run over all of them.
std::span<const UiTextLanguage> uiTextLanguages();

/// Registers every compiled table with the language overlay (`LanguageTables`). Start-up calls
/// it once before `Inits::setLanguage`; calling it again replaces the same registrations.
void registerUiTextTables();

/// The text of a key in the active UI text table (`languagePrefs`): the chosen language's text,
/// else the English one, else an empty text. Never adds the key; an empty text also before the
/// table exists. Callable from any thread once start-up has set the language. The completeness
/// check finds keys passed here as literals or named constants.
wxString uiText(const wxString& key);

/// Like `uiText`, but `fallback` when no table holds the key: for keys composed at run time
/// (for example an error title under "RYN_" + reason + "_TITLE"), whose absence is expected.
wxString uiTextOr(const wxString& key, const wxString& fallback);
