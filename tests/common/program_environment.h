#pragma once

// The program's process-wide set-up for GUI tests of its windows.

#include "input/HotkeyManager.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/LogManager.h"

namespace katest {

/// The program's own text table, made by the first set-up and kept for the process.
inline PreferenceManager*& programLanguageTable() {
    static PreferenceManager* table = nullptr;
    return table;
}

/// Preferences in the test's own configuration folder, the hotkey table and the language
/// tables, once per process; the preference store and the program's texts again when a test
/// took them away.
inline void setUpProgramEnvironment() {
    static bool done = false;
    if (done) {
        if (mainPrefs == nullptr)
            Inits::setMainPrefs(LogManager::configDirectory());
        if (languagePrefs == nullptr)
            languagePrefs = programLanguageTable();
        return;
    }
    done = true;
    registerUiTextTables();
    // The program's table is made apart from texts a test holds at this moment (a fixture's
    // EnglishTexts member is made before its SetUp calls this): the set-up would otherwise fill
    // the test's table, which goes with the test and leaves every later test of the process
    // without texts.
    PreferenceManager* const scoped = languagePrefs;
    languagePrefs = nullptr;
    Inits::setLanguage();
    programLanguageTable() = languagePrefs;
    if (scoped != nullptr)
        languagePrefs = scoped;
    Inits::setMainPrefs(LogManager::configDirectory());
    HotkeyManager::getInstance()->init(LogManager::configDirectory());
}

} // namespace katest
