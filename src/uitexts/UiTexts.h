#pragma once

#include "uitexts/UiTextTables.h"

/// The UI text tables compiled into the program, one source file per language
/// (UiTexts<Lang>.cpp). English is the base: it holds every text key the program uses; every
/// other language is laid over it, so a key a translation lacks shows its English text.

/// The English table in table order.
UiTextTable uiTextTableEn();

/// A new map of the English table (text key to text), the form the language overlay takes.
preferenceMap get_en_lang();

/// A language whose table is compiled into the program.
struct UiTextLanguage {
    const char* id; ///< language code as stored in the LANGUAGE preference, e.g. "en"
    UiTextTable (*table)();
};

/// Every compiled language, English first. Checks run over all of them.
std::span<const UiTextLanguage> uiTextLanguages();

/// Registers every compiled table with the language overlay (`LanguageTables`). Start-up calls
/// it once before the language is set; calling it again replaces the same registrations.
void registerUiTextTables();
