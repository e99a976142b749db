/*
 * Builds the UI texts from registered table functions and remembers which language is active.
 * lookup copies a function out under the registry's mutex and makeTable calls the copy after the
 * lock is released, so a table function may itself use the registry. The active language is held
 * apart from the tables, and setActiveLanguage does not check that a table exists; its caller has
 * to.
 */
#include "prefs/LanguageTables.h"

#include "utils/HotkeyIds.h"

#include <atomic>
#include <iterator>
#include <map>
#include <mutex>
#include <set>

#include <wx/log.h>

namespace {

// The languages whose table is laid over English, in the order they are tested.
const char* const kOverlayLanguages[] = {LANGID_DE, LANGID_FR, LANGID_TR, LANGID_PT, LANGID_ES};
const char* const kEnglish = LANGID_EN;

struct Registry {
    std::mutex mutex;
    std::map<wxString, LanguageTables::TableFunction> tables;
    std::set<wxString> reportedMissing;
};

// Index into kOverlayLanguages of the active language, -1 for English.
std::atomic<int> gActiveLanguage{-1};

Registry& registry() {
    // Built on first use, so tables can be registered at any point of the start-up, whatever the
    // order of static objects.
    static Registry r;
    return r;
}

LanguageTables::TableFunction lookup(const wxString& languageId) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    auto it = r.tables.find(languageId);
    // An empty function means "not registered"; registerTable never stores one, so the two cases
    // cannot be confused.
    return it == r.tables.end() ? LanguageTables::TableFunction() : it->second;
}

// Logs once per id and process that a language has no registered table.
void reportMissingOnce(const wxString& languageId) {
    Registry& r = registry();
    bool first;
    {
        std::lock_guard lock(r.mutex);
        first = r.reportedMissing.insert(languageId).second;
    }
    // Logged after the lock is released, so that a log target can query the registry without
    // locking the mutex twice.
    if (first)
        wxLogMessage("No UI text table registered for language \"%s\"; English texts are used",
                     languageId);
}

} // namespace

void LanguageTables::registerTable(const wxString& languageId, TableFunction makeTable) {
    Registry& r = registry();
    std::lock_guard lock(r.mutex);
    if (makeTable)
        r.tables[languageId] = std::move(makeTable);
    else
        r.tables.erase(languageId);
}

void LanguageTables::unregisterTable(const wxString& languageId) {
    registerTable(languageId, TableFunction());
}

bool LanguageTables::isRegistered(const wxString& languageId) {
    return static_cast<bool>(lookup(languageId));
}

std::optional<preferenceMap> LanguageTables::makeTable(const wxString& languageId) {
    TableFunction fn = lookup(languageId);
    if (!fn)
        return std::nullopt;
    return fn();
}

bool LanguageTables::isOverlayLanguage(const wxString& languageId) {
    for (const char* id : kOverlayLanguages)
        if (languageId == id)
            return true;
    return false;
}

preferenceMap LanguageTables::buildOverlay(const wxString& languageId) {
    std::optional<preferenceMap> result = makeTable(kEnglish);
    if (!result) {
        reportMissingOnce(kEnglish);
        result.emplace();
    }
    if (!isOverlayLanguage(languageId))
        return std::move(*result);
    std::optional<preferenceMap> chosen = makeTable(languageId);
    if (!chosen) {
        reportMissingOnce(languageId);
        return std::move(*result);
    }
    // With English texts "Open" and "Close" under keys a and b, and a chosen table holding only a,
    // the result has the chosen text for a and "Close" for b.
    for (const auto& [key, text] : *chosen)
        (*result)[key] = text;
    return std::move(*result);
}

std::string LanguageTables::getActiveLanguage() {
    const int index = gActiveLanguage.load();
    return index < 0 ? kEnglish : kOverlayLanguages[index];
}

void LanguageTables::setActiveLanguage(const wxString& languageId) {
    int index = -1;
    for (int i = 0; i < static_cast<int>(std::size(kOverlayLanguages)); ++i)
        if (languageId == kOverlayLanguages[i])
            index = i;
    // A single store at the end, so a concurrent getActiveLanguage sees the old or the new
    // language and no English in between.
    gActiveLanguage = index;
}
