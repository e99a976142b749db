/*
 * Keeps the current working mode among the enabled ones. setMode and toggleMode check that the
 * target is enabled, then go through doSetModeAndNotify, which updates the switch widget, stores
 * the mode and tells the subscribers. Modes have to be enabled first, since a request for any
 * other is dropped.
 */
#include "prefs/GlobalSwitch.h"

#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

GlobalSwitch* GlobalSwitch::getInstance() {
    static GlobalSwitch instance;
    return &instance;
}

void GlobalSwitch::showModeOnSwitch(GlobalMode mode) {
    if (display_)
        display_(mode);
}

void GlobalSwitch::doSetModeAndNotify(const GlobalMode& mode) {
    showModeOnSwitch(mode);
    mode_ = mode;
    // There is no store before Inits::setMainPrefs has run; the mode then changes without being
    // saved.
    if (mainPrefs)
        mainPrefs->ChangePref(PREFID_GLOBAL_MODE, static_cast<int>(mode));
    // Comes last, so subscribers that call getMode() or read the preference already get the new
    // mode.
    notifyGlobalSwitchAction(GlobalSwitchAction::MODE_SWITCHED);
}

void GlobalSwitch::setMode(GlobalMode mode) {
    if (mode == mode_ || !isModeEnabled(mode))
        return;
    doSetModeAndNotify(mode);
    duringStartup_ = false;
}

void GlobalSwitch::toggleMode() {
    const GlobalMode target = mode_ == TRANSCRIPTION ? ANALYSIS : TRANSCRIPTION;
    if (isModeEnabled(target))
        doSetModeAndNotify(target);
}

void GlobalSwitch::enabledMode(GlobalMode mode) {
    if (isModeEnabled(mode))
        return;
    enabled_.insert(mode);
    notifyGlobalSwitchAction(GlobalSwitchAction::MODE_ENABLED);
}

void GlobalSwitch::disabledMode(GlobalMode mode) {
    if (!isModeEnabled(mode))
        return;
    enabled_.erase(mode);
    // The erase has to come first, or begin() could return the very mode being withdrawn.
    if (mode == mode_)
        setMode(enabled_.empty() ? NO_MODE : *enabled_.begin());
    notifyGlobalSwitchAction(GlobalSwitchAction::MODE_DISABLED);
}

void GlobalSwitch::setModeDisplay(std::function<void(GlobalMode)> show) {
    display_ = std::move(show);
    if (display_ && mode_ != NO_MODE)
        showModeOnSwitch(mode_);
}

void GlobalSwitch::enableStartupModes(bool disableAnalysis) {
    enabledMode(TRANSCRIPTION);
    if (!disableAnalysis)
        enabledMode(ANALYSIS);
}

GlobalMode GlobalSwitch::startupMode(int storedMode, bool analysisEnabled) {
    const int stored = storedMode == 1 || storedMode == 2 ? storedMode : 2;
    return stored == 1 && analysisEnabled ? ANALYSIS : TRANSCRIPTION;
}
