#pragma once

#include "app/ApplicationShutdown.h"
#include "dialogs/MessageDlg.h"
#include "editor/ActiveEditorCaret.h"
#include "gui/GlobalEventFilter.h"
#include "gui/MainWindowLocks.h"
#include "lifecycle/DesktopLinkLauncher.h"
#include "lifecycle/UpdateCheck.h"

#include <wx/app.h>
#include <wx/arrstr.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

class MainFrame;
class wxDialog;
class wxEventLoopSource;

/// The application object: runs the start-up sequence before the event loop, filters every
/// event (the main window's lock, the global catchers, the application hotkeys, the drag
/// clipboard), reports exceptions that reach the toolkit into the log file, and ends the
/// program through guarded clean-up steps (see ApplicationShutdown). SIGTERM, SIGHUP and
/// SIGINT reach `onEndSession` through a self-pipe watched by the event loop. GUI thread only.
class Velstra : public wxApp {
public:
    Velstra();
    ~Velstra() override;

    bool OnInit() override;
    int OnRun() override;
    int OnExit() override;
    int FilterEvent(wxEvent& event) override;
    bool OnExceptionInMainLoop() override;
    void OnUnhandledException() override;
    void OnFatalException() override;

    /// The report of an exception that escaped an event handler, written into the log file;
    /// returns true: the event loop goes on.
    static bool handleExceptionInMainLoop();

    /// The start-up sequence; false refuses the start.
    bool initializeApplication();
    /// The start-up step that tells the hotkey table whether the desktop lets the program grab
    /// keys system-wide. It runs before the main window (and so the hotkey page, which offers
    /// the switch only then) is built: the player's hotkey controller, the only other caller,
    /// defines its system-wide hotkeys later, and not at all while they are switched off.
    static void announceGlobalHotkeys();
    void cleanupApplication(bool closeWindows, bool saveSettings);
    /// The session ends (a signal), in whatever loop runs: the open dialogs are answered with
    /// their cancel code (SessionEnd). While running, the main loop ends and the shutdown (windows
    /// closed, settings saved) runs after it has returned, never inside a loop; during start-up,
    /// start-up stops at its next check and the program ends with 0 after the shutdown of a
    /// refused start.
    void onEndSession();
    void tearDown() { cleanupApplication(false, false); }

    /// The crash recovery of start-up (see CrashRecovery): `tryProjectRecovery` is false when
    /// files were named on the command line; `prefVersionAtStart` is the last version as the
    /// preferences held it before start-up changed anything.
    void evaluateCrashGuard(bool tryProjectRecovery, const wxString& prefVersionAtStart);
    /// The running instances of the program: the processes of its executable and every run
    /// that holds the lock of its lock file.
    static std::vector<int> runningInstances();

    /// The update check of start-up (see UpdateCheck): asks the update address on a thread of
    /// its own ("UpdateCheck"); start-up never waits for it. Its answer comes back by call-after
    /// and is shown by `updateCheck` once start-up has finished.
    void startUpdateCheck();
    /// Shows the fetched answer of the update check (the server's message, or the offer of the
    /// download page), logs "UPDATE-CHECK PASSED" and returns what happened (an
    /// UpdateCheck::Result). Nothing downloaded is ever run, so the program never ends for an
    /// update. GUI thread, once start-up has finished.
    int updateCheck();
    /// Cancels a running update check and waits for its thread (a shutdown step).
    void stopUpdateCheck();

    MainFrame* getMainFrame() const { return mainFrame; }
    AppState getAppState() const { return shutdown.appState; }
    const wxArrayString& getFilesToOpen() const { return filesToOpen; }

private:
    class SignalWatch;

    /// Tells that the settings folder cannot be made or written (standard error and the message
    /// box, in English).
    void reportUnusableConfigFolder(const wxString& folder);
    bool findOrCreateDirectory(const char* key, const wxString& defaultPath);
    void initCrashGuard(const wxString& logFilePath);
    void logVersionInfo();
    void initXerces();
    bool chooseLanguage();
    bool checkSessionEnded();
    void placeMainFrame(int width, int height, bool isDefaultSize);
    void installShutdownActions();
    void onWindowDestroyed(wxWindowDestroyEvent& event);

    MainFrame* mainFrame = nullptr;
    wxArrayString filesToOpen;
    wxString updateServerAddress;
    ApplicationShutdown shutdown;

    GlobalEventFilter filter;
    MainWindowLocks locks;
    ActiveEditorCaret editorCaret;
    DesktopLinkLauncher linkLauncher;
    MessageDlgUserMessages userMessages;
    std::unique_ptr<SignalWatch> signalWatch;
    wxEventLoopSource* signalSource = nullptr;
    wxDialog* startupDialog = nullptr;
    bool hooksInstalled = false;

    std::thread updateThread;
    std::shared_ptr<std::atomic<bool>> updateCancelled = std::make_shared<std::atomic<bool>>();
    /// Written by the update thread before it posts its call-after, read on the GUI thread in it.
    UpdateCheck::Fetched updateFetched;
    /// GUI thread: the answer came while start-up still ran; shown when it has finished.
    bool updateAnswerWaiting = false;
    bool startupFinished = false;
};

wxDECLARE_APP(Velstra);
