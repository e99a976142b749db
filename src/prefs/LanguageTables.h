#pragma once

#include "prefs/PreferenceMap.h"

#include <functional>
#include <optional>
#include <string>

#include <wx/string.h>

/// Registry of the UI text tables, by language id ("en", "de", "fr", "tr", "pt", "es").
///
/// Each UI text module registers a function that returns a new table of text key to display
/// text, for example `LanguageTables::registerTable(LANGID_EN, &get_en_lang);`. Register from an
/// initialisation function that start-up (and tests) call, not from a static object: objects of
/// a static library that nothing references are dropped by the linker.
///
/// `buildOverlay` gives what the UI shows: the English table first, then the chosen
/// language's table laid over it, so a key the chosen language lacks shows English and a key
/// no table holds is absent (reads as an empty text). An id whose table is not registered
/// behaves like English and is logged once per id.
///
/// All operations are thread-safe. Table functions are called outside the registry's lock.
class LanguageTables {
public:
    using TableFunction = std::function<preferenceMap()>;

    /// Registers (or replaces) the table function of a language id. An empty function
    /// removes the registration.
    static void registerTable(const wxString& languageId, TableFunction makeTable);
    /// Removes the registration of a language id (for tests and replacement).
    static void unregisterTable(const wxString& languageId);
    static bool isRegistered(const wxString& languageId);

    /// A new copy of the registered table of the id; nothing when none is registered.
    static std::optional<preferenceMap> makeTable(const wxString& languageId);

    /// English overlaid by the table of the id. The id is compared exactly (case-sensitive):
    /// only "de", "fr", "tr", "pt" and "es" lay a table over English; "en", "NONE" and any
    /// other text give English alone.
    static preferenceMap buildOverlay(const wxString& languageId);

    /// Whether the id names a language whose table is laid over English.
    static bool isOverlayLanguage(const wxString& languageId);

    /// The language whose table the language step laid over English ("de", "fr", "tr", "pt",
    /// "es"): "en" before the step and when nothing was laid over English. What users are shown
    /// as numbers and dates follows it; the LANGUAGE preference may already name the language
    /// of the next start.
    static std::string getActiveLanguage();
    /// Records the active language (the language step, and tests). An id that is not an overlay
    /// language makes English active.
    static void setActiveLanguage(const wxString& languageId);
};
