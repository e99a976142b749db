#pragma once

// The program's process-wide set-up for GUI tests of its windows.

#include "input/HotkeyManager.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/LogManager.h"

namespace katest {

/// Preferences in the test's own configuration folder, the hotkey table and the language
/// tables, once per process; the preference store again when a test took it away.
inline void setUpProgramEnvironment() {
    static bool done = false;
    if (done) {
        if (mainPrefs == nullptr)
            Inits::setMainPrefs(LogManager::configDirectory());
        return;
    }
    done = true;
    registerUiTextTables();
    Inits::setLanguage();
    Inits::setMainPrefs(LogManager::configDirectory());
    HotkeyManager::getInstance()->init(LogManager::configDirectory());
}

} // namespace katest
