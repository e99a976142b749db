#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <functional>
#include <set>

/// The working mode.
enum GlobalMode {
    NO_MODE = 0,       ///< until start-up sets one; never enabled
    ANALYSIS = 1,      ///< analysis of a project
    TRANSCRIPTION = 2, ///< transcription of media into texts
};

KA_SIGNAL_HUB(GlobalSwitchAction);

/// Owner of the working mode: which modes are available, the current one (stored in
/// PREFID_GLOBAL_MODE of `mainPrefs` so the next start opens in it), and the notifications
/// MODE_ENABLED, MODE_DISABLED and MODE_SWITCHED. Requests for a mode that is not enabled, or
/// for the current one, are ignored. GUI thread only; notifications run synchronously.
///
/// The main window's switch widget is bound through setModeDisplay (which shows a mode on it)
/// and calls toggleMode() when clicked.
class GlobalSwitch : public GlobalSwitchActionObserveable {
public:
    /// The process-wide instance, created on first use.
    static GlobalSwitch* getInstance();
    /// A separate switch (the instance is made this way).
    GlobalSwitch() = default;

    GlobalMode getMode() const { return mode_; }
    bool isDuringStartup() const { return duringStartup_; }
    bool isModeEnabled(GlobalMode mode) const { return enabled_.count(mode) > 0; }

    void enabledMode(GlobalMode mode);
    /// Withdraws a mode; when it is current, switches to the smallest remaining enabled mode
    /// (MODE_SWITCHED before MODE_DISABLED); with none left the mode stays current.
    void disabledMode(GlobalMode mode);
    /// Switches when the mode is enabled and not current, and ends the start-up phase.
    void setMode(GlobalMode mode);
    /// Switches to the other mode when it is enabled (from NO_MODE: to TRANSCRIPTION).
    void toggleMode();

    /// Binds the function that shows a mode on the switch widget (empty unbinds). The current
    /// mode is shown at once unless it is NO_MODE.
    void setModeDisplay(std::function<void(GlobalMode)> show);

    /// Start-up: TRANSCRIPTION always, ANALYSIS unless "disableAnalysis" was given.
    void enableStartupModes(bool disableAnalysis);
    /// Start-up: the mode to open in, from the stored preference value (anything but 1 and 2
    /// counts as 2) and whether analysis is enabled.
    static GlobalMode startupMode(int storedMode, bool analysisEnabled);

private:
    void doSetModeAndNotify(const GlobalMode& mode);
    void showModeOnSwitch(GlobalMode mode);

    bool duringStartup_ = true;
    std::set<GlobalMode> enabled_;
    GlobalMode mode_ = NO_MODE;
    std::function<void(GlobalMode)> display_;
};
