/*
 * Mirrors the toolkit's recent-files list into numbered preference slots. A change edits the list
 * first, then writes all slots, then notifies the observers, who therefore see both sides already
 * in agreement. Without mainPrefs the list still works but is not stored.
 */
#include "filedialogs/FileHistory.h"

#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <wx/log.h>

namespace {

wxString slotKey(int n) {
    return PreferenceManager::createKey(PREFID_LAST_PROJECT_PREFIX, n);
}

} // namespace

FileHistory* FileHistory::getInstance() {
    static FileHistory* instance = new FileHistory;
    return instance;
}

FileHistory::FileHistory() : wxFileHistory(4, MENU_ID_BASE) {
    syncFromPreferences();
}

FileHistory::~FileHistory() = default;

void FileHistory::add(const wxString& path) {
    if (!PreferenceManager::isStorableValue(path)) {
        wxLogWarning("Not added to the recent files (line break in the name): %s", path);
        return;
    }
    AddFileToHistory(path);
    syncToPreferences();
    notifyFileHistoryAction(FileHistoryAction::CHANGED);
}

void FileHistory::clear() {
    if (GetCount() == 0)
        return;
    doClear();
    syncToPreferences();
    notifyFileHistoryAction(FileHistoryAction::CHANGED);
}

std::vector<wxString> FileHistory::getFiles() const {
    std::vector<wxString> files;
    for (size_t i = 0; i < GetCount(); ++i)
        files.push_back(GetHistoryFile(i));
    return files;
}

void FileHistory::syncFromPreferences() {
    bool hadEntries = GetCount() > 0;
    doClear();
    bool added = false;
    // AddFileToHistory puts its path on top, so the slots are read from last to first. With A in
    // slot 1 and B in slot 2, B is added before A and A ends up on top.
    for (int n = preferenceSlots; n >= 1; --n) {
        wxString path = mainPrefs ? mainPrefs->GetPref(slotKey(n)) : wxString();
        if (!path.empty()) {
            AddFileToHistory(path);
            added = true;
        }
    }
    if (hadEntries || added)
        notifyFileHistoryAction(FileHistoryAction::CHANGED);
}

void FileHistory::syncToPreferences() {
    if (!mainPrefs)
        return;
    int n = 1;
    for (size_t i = 0; i < GetCount() && n <= preferenceSlots; ++i, ++n)
        mainPrefs->ChangePref(slotKey(n), GetHistoryFile(i));
    // Blanks the slots behind the list; with two files, slots 3 and 4 are emptied, or old paths
    // would return at the next read.
    for (; n <= preferenceSlots; ++n)
        mainPrefs->ChangePref(slotKey(n), wxString());
}

void FileHistory::doClear() {
    while (GetCount() > 0)
        RemoveFileFromHistory(0);
}
