#pragma once

#include <functional>
#include <string>

/// Where the application is in its life; shutdown reads every value.
enum class AppState {
    STARTING = 0,             ///< start-up in progress (or refused)
    CREATING_MAIN_WINDOW = 1, ///< the main window is being built; a clean-up request is ignored
    RUNNING = 2,              ///< the event loop runs
    CLEANING_UP = 3,          ///< a second clean-up request is ignored
    CLEANED_UP = 4,           ///< a second clean-up request is ignored
};

/// The program's end: one routine that runs named, guarded clean-up steps at most once per
/// process. Each step runs only when start-up recorded the matching set-up as done (the flags),
/// a failing step is logged ("Cleanup %s failed: %s") and the next one still runs, and the last
/// step removes the crash-guard lock file only when every earlier step succeeded and the
/// project has no unsaved changes: a run that did not end cleanly, or that ended (a session end,
/// a signal) while changes were unsaved, leaves its lock file, and the next start offers
/// recovery.
///
/// The steps' actions are set by the application object; an empty action is a step whose
/// service is not part of this build and is skipped. GUI thread only.
class ApplicationShutdown {
public:
    struct Actions {
        /// stops every request to the online service and every check that waits for one, without
        /// waiting for any: the steps after it that join the service's threads end promptly
        std::function<void()> serviceWork;
        std::function<void()> updateCheck;  ///< cancels the update check and joins its thread
        std::function<void()> statusChecks; ///< stops the service-status checks
        std::function<void()> rynWorkers;   ///< stops the online-service client's workers
        std::function<void()> waveforms;    ///< stops the waveform generator
        std::function<void()> closeWindows; ///< deletes every top-level window
        /// joins the word-time workers of automatic play/pause (none starts after the windows)
        std::function<void()> wordTimes;
        /// ends the AI clients, their controllers and the model manager (after the windows,
        /// which use them, and before the toolkit goes)
        std::function<void()> aiClients;
        /// leaves the last copy with a clipboard manager (a nested event loop on GTK: once, here)
        std::function<void()> flushClipboard;
        std::function<void()> ppi; ///< frees the scaling support's shared objects
        std::function<void()> saveHotkeys;
        std::function<void()> saveMnemonics;
        std::function<void()> savePreferences;
        std::function<void()> terminateXerces;
        /// Removes the lock file; false when there was none to remove.
        std::function<bool()> tearDownCrashGuard;
        /// Whether the project holds changes that were not saved.
        std::function<bool()> hasUnsavedChanges;
        /// Records in the lock file that the run ended with unsaved changes.
        std::function<void()> markUnsavedChanges;
    };

    AppState appState = AppState::STARTING;
    bool sessionEnded = false;
    bool preferencesInitialized = false;
    bool hotkeysInitialized = false;
    bool mnemonicsLoaded = false;
    bool xercesInitialized = false;
    bool crashGuardInitialized = false;

    Actions actions;

    /// Runs the steps once: returns at once while the main window is being built and after a
    /// first call. `closeWindows` runs the step "windows"; `saveSettings` the three saving steps.
    void cleanupApplication(bool closeWindows, bool saveSettings);

    /// Whether the last run of the steps succeeded (false also before any run).
    bool succeeded() const { return success; }
    /// Whether the last run kept the lock file because of unsaved changes.
    bool keptLockForUnsavedChanges() const { return keptForUnsaved; }

private:
    void guard(const char* stepName, const std::function<void()>& action);

    bool success = false;
    bool keptForUnsaved = false;
};
