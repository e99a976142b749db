/*
 * Ends the program by running a fixed sequence of clean-up steps, each wrapped by guard() so that
 * one failure cannot stop the rest. The sequence goes from stopping background work, through the
 * windows and what they use, to saving settings, and ends with the crash guard. The steps share
 * the success flag, which together with keptForUnsaved decides whether the crash guard is torn
 * down.
 */
#include "app/ApplicationShutdown.h"

#include <wx/log.h>

#include <exception>

void ApplicationShutdown::guard(const char* stepName, const std::function<void()>& action) {
    // An empty action returns before success is touched, so it does not count as a failure.
    if (!action)
        return;
    wxLogMessage("Cleanup %s", stepName);
    try {
        action();
    } catch (const std::exception& e) {
        success = false;
        wxLogError("Cleanup %s failed: %s", stepName, wxString::FromUTF8(e.what()));
    } catch (...) {
        success = false;
        wxLogError("Cleanup %s failed", stepName);
    }
}

void ApplicationShutdown::cleanupApplication(bool closeWindows, bool saveSettings) {
    if (appState == AppState::CREATING_MAIN_WINDOW || appState == AppState::CLEANING_UP ||
        appState == AppState::CLEANED_UP)
        return;
    // Set before the first step, because a step may run a nested event loop and a request arriving
    // there must return at the check above.
    appState = AppState::CLEANING_UP;
    success = true;
    keptForUnsaved = false;

    guard("service work", actions.serviceWork);
    guard("update check", actions.updateCheck);
    guard("status checks", actions.statusChecks);
    guard("ryn workers", actions.rynWorkers);
    guard("waveforms", actions.waveforms);
    if (closeWindows)
        guard("windows", actions.closeWindows);
    guard("word times", actions.wordTimes);
    guard("AI clients", actions.aiClients);
    guard("clipboard", actions.flushClipboard);
    guard("PPI", actions.ppi);
    if (saveSettings && hotkeysInitialized)
        guard("hotkeys", actions.saveHotkeys);
    if (saveSettings && mnemonicsLoaded)
        guard("mnemonics", actions.saveMnemonics);
    if (saveSettings && preferencesInitialized)
        guard("preferences", actions.savePreferences);
    if (xercesInitialized) {
        guard("Xerces", actions.terminateXerces);
        xercesInitialized = false;
    }
    // Unsaved changes (a session end or a signal cannot ask) keep the lock file, marked dirty,
    // so that the next start offers recovery instead of taking the run for a clean one.
    if (crashGuardInitialized) {
        guard("unsaved changes", [this] {
            if (actions.hasUnsavedChanges && actions.hasUnsavedChanges()) {
                // Set before marking, so the lock file is kept even if marking throws. If the
                // query itself throws, success turns false, which also skips the tear-down below.
                keptForUnsaved = true;
                if (actions.markUnsavedChanges)
                    actions.markUnsavedChanges();
                wxLogWarning("Project has unsaved changes: the crash guard lock file is kept");
            }
        });
    }
    if (success && !keptForUnsaved && crashGuardInitialized) {
        guard("crash guard", [this] {
            if (actions.tearDownCrashGuard && !actions.tearDownCrashGuard())
                wxLogWarning("Crash guard lock was already absent");
        });
    }
    // A crash guard step that threw counts as a failure here too.
    wxLogMessage("Cleanup finished%s", success ? "" : " with failures");
    wxLog::FlushActive();
    appState = AppState::CLEANED_UP;
}
