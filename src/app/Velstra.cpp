#include "app/Velstra.h"

#include "app/CrashDialog.h"
#include "app/CrashRecovery.h"
#include "app/ExceptionReport.h"
#include "app/MainFrame.h"
#include "app/SessionEnd.h"
#include "commands/CommandRegistry.h"
#include "commands/GroupRegistryUpdater.h"
#include "commands/SpeakerCheck.h"
#include "controllers/AutoPlayPauseController.h"
#include "data/CodeRegistry.h"
#include "data/Mnemonics.h"
#include "data/Project.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistry.h"
#include "dialogs/LanguageDlg.h"
#include "dialogs/account/PasswordPolicyCheck.h"
#include "dnd/DnDController.h"
#include "dnd/DragProvider.h"
#include "editor/PreferenceEditorController.h"
#include "editor/WxClipboardBackend.h"
#include "files/FileUtils.h"
#include "gui/Fonts.h"
#include "gui/GuiUtils.h"
#include "gui/PPISupport.h"
#include "input/FootSwitch.h"
#include "input/HotkeyManager.h"
#include "inputgui/TestHotkeyController.h"
#include "inputgui/WindowHotkeyTarget.h"
#include "lifecycle/CommandLine.h"
#include "lifecycle/CrashGuard.h"
#include "lifecycle/CrashHandler.h"
#include "lifecycle/Mail.h"
#include "lifecycle/ProcessFinder.h"
#include "lifecycle/UpdateCheck.h"
#include "mainframe/StatusController.h"
#include "managers/presets/MnemonicPresets.h"
#include "media/WaveformGenerator.h"
#include "osinfo/OsInfo.h"
#include "platform/session_signals.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "services/Credentials.h"
#include "services/KaRestClient.h"
#include "services/KaServerConfigurationManager.h"
#include "services/ServerConfiguration.h"
#include "services/ServiceSession.h"
#include "services/ai/AIClients.h"
#include "services/ai/LLMManager.h"
#include "services/ryn/OnlineServiceSetup.h"
#include "services/ryn/PasswordPolicyService.h"
#include "services/ryn/RynClient.h"
#include "services/status/StatusManager.h"
#include "uihooks/EditorCaret.h"
#include "uihooks/LinkLauncher.h"
#include "uihooks/MainWindowLock.h"
#include "uihooks/StatusProgress.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/LogManager.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"
#include "utils/SafeThread.h"
#include "utils/StackTrace.h"
#include "utils/TempFolder.h"
#include "utils/Version.h"
#include "xml/XercesLibrary.h"

#include <wx/display.h>
#include <wx/evtloop.h>
#include <wx/evtloopsrc.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/stdpaths.h>
#include <wx/tooltip.h>

#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int LOG_FILES_TO_KEEP = 5;
constexpr int BUILD_NUMBER = 48;

#ifndef KA_DEFAULT_UPDATE_SERVER
#define KA_DEFAULT_UPDATE_SERVER "https://update.ka.example/"
#endif

/// Creates one folder, readable by the user only; parents are not created.
bool createPrivateFolder(const wxString& path) {
    std::error_code error;
    const std::filesystem::path folder = Converter::wxstr2StdPath(path);
    if (!std::filesystem::create_directory(folder, error) || error)
        return false;
    std::filesystem::permissions(folder, std::filesystem::perms::owner_all,
                                 std::filesystem::perm_options::replace, error);
    return true;
}

} // namespace

/// Watches the read end of the signal pipe in every event loop, the nested loops of start-up
/// dialogs included.
class Velstra::SignalWatch : public wxEventLoopSourceHandler {
public:
    explicit SignalWatch(Velstra& app) : app(app) {}
    void OnReadWaiting() override {
        if (const int signal = platform::takeSessionEndSignal()) {
            wxLogMessage("Signal %d received: ending the session", signal);
            app.onEndSession();
        }
    }
    void OnWriteWaiting() override {}
    void OnExceptionWaiting() override {}

private:
    Velstra& app;
};

Velstra::Velstra() {
    // The toolkit's own handling of fatal exceptions stays off: the crash handler reports them.
    signalWatch = std::make_unique<SignalWatch>(*this);
    SessionEnd::watchModalDialogs();
}

Velstra::~Velstra() {
    stopUpdateCheck();
    if (&UserMessages::get() == &userMessages)
        UserMessages::install(nullptr);
    if (hooksInstalled) {
        LinkLauncher::install(nullptr);
        MainWindowLock::install(nullptr);
        StatusDisplay::install(nullptr);
        EditorCaret::install(nullptr);
    }
    delete signalSource;
    platform::removeSessionEndSignals();
}

bool Velstra::OnInit() {
    if (initializeApplication() && shutdown.appState == AppState::STARTING &&
        !shutdown.sessionEnded) {
        shutdown.appState = AppState::RUNNING;
        return true;
    }
    cleanupApplication(true, false);
    // A session that ended during start-up is an orderly end (OnRun returns 0 at once); any
    // other refused start is a failure.
    return shutdown.sessionEnded;
}

int Velstra::OnRun() {
    if (shutdown.appState != AppState::RUNNING)
        return 0;
    CallAfterDispatcher::start(*this);
    const int result = wxApp::OnRun();
    CallAfterDispatcher::stop();
    if (!shutdown.sessionEnded)
        return result;
    // The session ended: the loops have returned, so the windows can go now.
    cleanupApplication(true, true);
    return 0;
}

int Velstra::OnExit() {
    cleanupApplication(false, true);
    delete signalSource;
    signalSource = nullptr;
    return wxApp::OnExit();
}

int Velstra::FilterEvent(wxEvent& event) {
    return filter.filterEvent(event);
}

bool Velstra::OnExceptionInMainLoop() {
    return handleExceptionInMainLoop();
}

bool Velstra::handleExceptionInMainLoop() {
    ExceptionReport::reportExceptionInMainLoop();
    return true;
}

void Velstra::OnUnhandledException() {
    ExceptionReport::reportUnhandledException();
}

void Velstra::OnFatalException() {
    // The toolkit's own fatal-exception handling is never switched on (the crash handler
    // reports crashes); should it report one, the stack goes into the log like a crash's.
    const std::string message = std::string("OnFatalException - crash imminent\nThread: ") +
                                (gThreadName ? gThreadName : "(unnamed)") + "\nStack trace: \n";
    LogManager::getInstance().log(StackTraceUtils::captureStackTrace(message).toString());
}

bool Velstra::checkSessionEnded() {
    if (platform::takeSessionEndSignal())
        shutdown.sessionEnded = true;
    return shutdown.sessionEnded;
}

void Velstra::onEndSession() {
    shutdown.sessionEnded = true;
    // This may run inside any loop, a dialog's included: the open dialogs are answered with
    // their cancel code, and the shutdown runs only once their loops have returned. During
    // start-up, start-up stops at its next check; while running, the main loop ends and OnRun
    // runs the shutdown after it.
    SessionEnd::endOpenDialogs();
    if (startupDialog && startupDialog->IsModal())
        startupDialog->EndModal(wxID_CANCEL);
    // ExitMainLoop would do nothing while a nested loop is the active one; the main loop's
    // exit is scheduled instead and happens once control is back in it.
    if (shutdown.appState == AppState::RUNNING)
        if (wxEventLoopBase* loop = GetMainLoop())
            loop->ScheduleExit(0);
}

void Velstra::cleanupApplication(bool closeWindows, bool saveSettings) {
    shutdown.cleanupApplication(closeWindows, saveSettings);
}

namespace {

/// Start-up step 27: the online services from the installation's settings and what the command
/// line left of the addresses. Without settings nothing is configured that could contact the
/// service.
void configureOnlineServicesAtStart(const std::optional<ServiceSettings>& settings,
                                    const std::filesystem::path& settingsFile,
                                    const std::string& problem,
                                    const CommandLineSettings& commandLine) {
    OnlineServiceCommandLine line;
    line.server = commandLine.recognitionServer.utf8_string();
    line.fallback = commandLine.recognitionFallbackServer.utf8_string();
    if (commandLine.accountUser)
        line.accountUser = commandLine.accountUser->utf8_string();
    const std::filesystem::path jobFolder =
        Converter::wxstr2StdPath(wxStandardPaths::Get().GetUserDataDir()) / "jobs";
    // Test seam of the program's own tests: the job list's poll period in milliseconds.
    long testPollMs = 0;
    wxString testValue;
    if (wxGetEnv("KA_TEST_JOB_POLL_MS", &testValue) && testValue.ToLong(&testPollMs) &&
        testPollMs >= 100 && testPollMs < 30000)
        RynClient::getInstance()->setUpdatePeriodForTests(std::chrono::milliseconds(testPollMs));
    if (configureOnlineServices(settings, settingsFile, problem, line, jobFolder,
                                {*RynClient::getInstance(), PasswordPolicyService::getInstance(),
                                 AI::getInstance(), AppCredentialsProvider::getInstance()}))
        KaServerConfigurationManager::getInstance();
}

} // namespace

void Velstra::announceGlobalHotkeys() {
    HotkeyManager::getInstance()->setGlobalHotkeysSupported(WindowHotkeyTarget::isAvailable());
}

bool Velstra::initializeApplication() {
    // 1. Thread name.
    gThreadName = "MainThread";
    mainFrame = nullptr;
    // Until this run's log file exists, log lines go to standard error, never into a window.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    installShutdownActions();
    // Signals that end the session are from now on work of the event loop.
    const int signalFd = platform::installSessionEndSignals();
    if (signalFd >= 0)
        signalSource =
            wxEventLoopBase::AddSourceForFD(signalFd, signalWatch.get(), wxEVENT_SOURCE_INPUT);

    // 2. Locale: numbers without digit grouping.
    Inits::setGlobalLocale();

    // 3. Program folder: only an updater would need it, and nothing downloaded is ever run.

    // 4. Configuration folder (0700). Without it nothing of the user's work could be kept:
    // say so and stop rather than write into a shared or system folder.
    const wxString configDir = LogManager::configDirectory();
    if (!wxFileName::DirExists(configDir) || !wxFileName::IsDirWritable(configDir)) {
        reportUnusableConfigFolder(configDir);
        return false;
    }

    // 5. Logging.
    LogManager& logs = LogManager::getInstance();
    logs.init(configDir + "logs", LOG_FILES_TO_KEEP);
    const wxString logFile = logs.initializeLogger(ProcessFinder::getCurrentProcessId());

    // 6. Preferences.
    Inits::setMainPrefs(configDir);
    shutdown.preferencesInitialized = true;
    // Editors follow the user's editor preferences from now on (the store lives to the end).
    PreferenceEditorController::getInstance().setPreferences(mainPrefs);

    // 7. Folders.
    findOrCreateDirectory(PREFID_AUTOSAVE_DIR, configDir + "autosave");
    findOrCreateDirectory(PREFID_UPDATE_DIR, configDir + "update");

    // 8. The last version, before anything changes it (crash recovery reads it).
    const wxString lastVersion = mainPrefs->GetPref(PREFID_LAST_VERSION);

    // 9. Crash handler.
    CrashHandler::getInstance().setUp(logs.getLogFilePath());

    // 10. Crash guard.
    initCrashGuard(logFile);
    shutdown.crashGuardInitialized = true;

    // 11. - 12.
    logVersionInfo();
    initXerces();
    if (!shutdown.xercesInitialized)
        return false;

    // 13. - 14.
    SetAppName("ka");
    SetVendorName("sonavox");
    wxLogMessage("LOCALE IS %s", std::setlocale(LC_ALL, nullptr));

    // 15. - 18. Command line: usage on standard error, the start goes on.
    std::vector<wxString> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(argv[i]);
    CommandLineDefaults defaults;
    defaults.updateServer = KA_DEFAULT_UPDATE_SERVER;
    // The online service's addresses and account come from the installation's settings, read
    // before the command line, which may replace the addresses.
    const std::filesystem::path serviceSettingsFile =
        ServiceSettings::location(KA_SERVICE_SETTINGS_FILE);
    std::string serviceSettingsProblem;
    const std::optional<ServiceSettings> serviceSettings =
        ServiceSettings::read(serviceSettingsFile, serviceSettingsProblem);
    if (serviceSettings) {
        defaults.recognitionServer = wxString::FromUTF8(serviceSettings->serviceUrls.front());
        if (serviceSettings->serviceUrls.size() > 1)
            defaults.recognitionFallbackServer =
                wxString::FromUTF8(serviceSettings->serviceUrls[1]);
    }
    const CommandLineSettings commandLine = CommandLine::parse(args, defaults);
    // Kept absolute: the crash guard records the project's path for a start from any folder.
    for (const wxString& file : commandLine.filesToOpen) {
        wxFileName name(file);
        name.MakeAbsolute();
        filesToOpen.Add(name.GetFullPath());
    }
    CommandLine::evaluateCmdLineForFeatures(commandLine, *FeatureController::getInstance());

    // 19.
    updateServerAddress = commandLine.updateServer;
    wxToolTip::SetDelay(200);

    // 20. Hotkeys.
    HotkeyManager::getInstance()->init(configDir);
    announceGlobalHotkeys();
    shutdown.hotkeysInitialized = true;

    // 21. - 23. UI texts and the language.
    delete languagePrefs;
    languagePrefs = new PreferenceManager("lang");
    registerUiTextTables();
    if (mainPrefs->GetPref(PREFID_LANGUAGE) == "NONE" && !chooseLanguage())
        return false;
    Inits::setLanguage();
    // From now on the core's questions and messages show the message box.
    UserMessages::install(&userMessages);

    // 24. Feature conditions of the released features.
    FeatureController::getInstance()->setReleaseConditions();

    // 25. - 26. Update check, on its own thread.
    startUpdateCheck();
    if (checkSessionEnded())
        return false;

    // 27. Online services, from the installation's settings and what the command line left.
    configureOnlineServicesAtStart(serviceSettings, serviceSettingsFile, serviceSettingsProblem,
                                   commandLine);

    // 28. Main-window size.
    const int displayIndex = wxDisplay::GetFromPoint(wxGetMousePosition());
    const wxRect display =
        wxDisplay(displayIndex == wxNOT_FOUND ? 0u : static_cast<unsigned>(displayIndex))
            .GetGeometry();
    const StartSize size = MainFrame::computeStartSize(mainPrefs->GetPrefInt(PREFID_WINDOW_WIDTH),
                                                       mainPrefs->GetPrefInt(PREFID_WINDOW_HEIGHT),
                                                       display.width, display.height);

    // 29. The numeric category is "C" since the language step.

    // 30. Main window, with the project it works on.
    ProjectMutator::getInstance();
    CommandRegistry::installProjectHooks();
    // Debug builds check the speakers of the texts that commands changed once a step is over:
    // when the event loop has nothing else to do.
    if (SpeakerCheck* check = SpeakerCheck::debugInstance())
        Bind(wxEVT_IDLE, [check](wxIdleEvent& event) {
            check->runPending();
            event.Skip();
        });
    Project::setActiveProject(ProjectRegistry::create());
    CodeRegistry::getNullCode();
    GroupRegistryUpdater::getInstance();
    shutdown.appState = AppState::CREATING_MAIN_WINDOW;
    // Test seam of the start-up benchmark: the window's shell without its composition.
    mainFrame = new MainFrame(!wxGetEnv("KA_TEST_SHELL_WINDOW", nullptr));
    mainFrame->initHotkeyPlayerController();
    if (!commandLine.testPedalFifo.empty() && mainFrame->getFootSwitch())
        mainFrame->getFootSwitch()->replayFrom(commandLine.testPedalFifo.utf8_string());
    shutdown.appState = AppState::STARTING;
    mainFrame->Bind(wxEVT_DESTROY, &Velstra::onWindowDestroyed, this);
    // Drag and drop: the drag image floats over the main window and goes when it closes.
    DnDController::setDragImageFactory(&DragProvider::create);
    MainFrame::dragAndDropCleanUp = &DnDController::cleanUpIfCreated;
    locks.setMainWindow(mainFrame);
    filter.setMainWindowLock(&locks);
    filter.setHotkeyHandler([this](wxKeyEvent& event) {
        return mainFrame && mainFrame->handleApplicationHotkey(event);
    });
    if (checkSessionEnded())
        return false;

    // 31. Mnemonics.
    // A first start (no file yet) begins with the simple transcription rules in German and
    // with an empty list in the other languages; a later change of language loads nothing.
    Mnemonics::getInstance().setDefaultPreset(std::string(MnemonicPresets::firstStartPreset(
        Converter::wxstr2str(mainPrefs->GetPref(PREFID_LANGUAGE)))));
    Mnemonics::getInstance().setCurPath(Converter::wxstr2StdPath(configDir));
    Mnemonics::getInstance().load();
    shutdown.mnemonicsLoaded = true;

    // 32. Placement.
    placeMainFrame(size.width, size.height, size.isDefault);
    if (checkSessionEnded())
        return false;

    // 33. - 36. Working modes, features, show.
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enableStartupModes(commandLine.disableAnalysis);
    const GlobalMode startMode = GlobalSwitch::startupMode(
        mainPrefs->GetPrefInt(PREFID_GLOBAL_MODE), modes->isModeEnabled(ANALYSIS));
    FeatureController::getInstance()->finishStartup();
    if (checkSessionEnded())
        return false;
    mainFrame->Show();
    mainFrame->Refresh();
    mainFrame->Update();
    modes->setMode(startMode);
    MainFrame::updateAIReadFeatureConditions();
    mainFrame->finishStartup();

    // 37. - 40.
    PPISupport::logGUIResourceInfo();
    mainFrame->showUpdateSuccessDlg();
    if (checkSessionEnded())
        return false;
    TestHotkeyController::startIfSwitched(commandLine.enableTestHotkeys);

    // 41. Crash recovery, then the private folders of runs that ended.
    evaluateCrashGuard(filesToOpen.empty(), lastVersion);
    if (checkSessionEnded())
        return false;
    TempFolder::removeFoldersOfEndedRuns(runningInstances());

    // 42. Files named on the command line.
    if (!filesToOpen.empty()) {
        mainFrame->openAtStart(filesToOpen);
        if (checkSessionEnded())
            return false;
    }

    // 43. - 45.
    logs.cleanupOldLogFiles();
    const double scale = mainFrame->GetDPIScaleFactor();
    const int frameDisplay = wxDisplay::GetFromWindow(mainFrame);
    const int displayWidth =
        wxDisplay(frameDisplay == wxNOT_FOUND ? 0u : static_cast<unsigned>(frameDisplay))
            .GetGeometry()
            .width;
    if (1200 * scale > displayWidth) {
        wxLogMessage("Display of %d pixels is too narrow: small-screen hint", displayWidth);
        UserMessage hint;
        hint.text = uiText("RESOLUTION_HINT");
        hint.hintKey = PREFID_RESOLUTION_HINT;
        UserMessages::get().ask(hint);
    }
    if (checkSessionEnded())
        return false;
    mainFrame->focusFirst();

    // 46.
    wxLogMessage("kat start finished");
    startupFinished = true;
    if (updateAnswerWaiting)
        CallAfter([this] { updateCheck(); });
    return true;
}

void Velstra::reportUnusableConfigFolder(const wxString& folder) {
    // Without settings there is no chosen language either: the English texts tell it, on
    // standard error and in the message box.
    delete languagePrefs;
    languagePrefs = new PreferenceManager("lang");
    languagePrefs->SetPreferences(get_en_lang());
    wxString text = uiText("CONFIG_FOLDER_UNUSABLE");
    text.Replace("%path%", messageUserText(folder));
    std::fprintf(stderr, "%s\n", plainMessageText(text).utf8_str().data());
    UserMessages::install(&userMessages);
    UserMessage message;
    message.text = text;
    UserMessages::get().ask(message);
}

std::vector<int> Velstra::runningInstances() {
    return CrashGuard::withLockHolders(CrashGuard::getInstance().getPath(),
                                       ProcessFinder::findKaInstances());
}

void Velstra::evaluateCrashGuard(bool tryProjectRecovery, const wxString& prefVersionAtStart) {
    CrashRecovery::Hooks hooks;
    hooks.findInstances = [] { return runningInstances(); };
    hooks.askUser = [this](const LockfileData& record, bool canReopen) {
        CrashDialog dialog(mainFrame, canReopen, Converter::stdPath2wxstr(record.getLoadingPath()));
        startupDialog = &dialog;
        const int answer = dialog.open();
        startupDialog = nullptr;
        CrashAnswer result;
        result.reopen = answer == wxID_OK;
        result.reportDeclined = dialog.isReportDeclined();
        return result;
    };
    hooks.sessionEnded = [this] { return checkSessionEnded(); };
    hooks.sendCrashReport = [](const std::filesystem::path& logFile) {
        return Mail::createCrashReportMail(logFile);
    };
    hooks.recoverProject = [this](const LockfileData& record) {
        if (mainFrame)
            mainFrame->recoverProject(record);
    };
    CrashRecovery::evaluate(CrashGuard::getInstance(), hooks, tryProjectRecovery,
                            prefVersionAtStart, VERSION);
}

void Velstra::startUpdateCheck() {
    // The server is asked over HTTPS; a new version is offered as its download page in the
    // browser. Nothing is downloaded or started, so start-up always goes on.
    UpdateCheck check(updateServerAddress, VERSION, mainPrefs->GetPref(PREFID_PROXY));
    check.setCancellation(updateCancelled);
    wxLogMessage("Update check started");
    updateThread = SafeThread::create("UpdateCheck", [this, check] {
        updateFetched = check.fetch();
        // The application outlives the thread: the shutdown joins it.
        CallAfter([this] {
            if (!startupFinished)
                updateAnswerWaiting = true;
            else
                updateCheck();
        });
    });
}

int Velstra::updateCheck() {
    updateAnswerWaiting = false;
    // Ended meanwhile: nobody is asked any more.
    if (shutdown.appState != AppState::RUNNING || !updateThread.joinable())
        return UpdateCheck::NO_ANSWER;
    updateThread.join();
    const UpdateCheck check(updateServerAddress, VERSION, wxString());
    const int result = check.present(updateFetched);
    wxLogMessage("UPDATE-CHECK PASSED");
    return result;
}

void Velstra::stopUpdateCheck() {
    updateCancelled->store(true);
    if (updateThread.joinable())
        updateThread.join();
}

bool Velstra::findOrCreateDirectory(const char* key, const wxString& defaultPath) {
    const wxString path = mainPrefs->GetPref(key);
    if (wxFileName::DirExists(path)) {
        wxLogMessage("%s found: %s", key, path);
        return true;
    }
    if (createPrivateFolder(path)) {
        wxLogMessage("%s created: %s", key, path);
        return true;
    }
    mainPrefs->ChangePref(key, defaultPath);
    wxLogWarning("Creating %s failed: %s, set to %s", key, path, defaultPath);
    return false;
}

void Velstra::initCrashGuard(const wxString& logFilePath) {
    wxLogMessage("Init CrashGuard");
    CrashGuard& guard = CrashGuard::getInstance();
    guard.setPath(Converter::wxstr2StdPath(mainPrefs->GetPref(PREFID_AUTOSAVE_DIR)));
    guard.write(CrashGuard::KEY_LOG_FILE, logFilePath.utf8_string());
    wxLogMessage("CrashGuard initialized");
}

void Velstra::logVersionInfo() {
    const OsInfo& os = OsInfo::getInstance();
    wxLogMessage("General infos");
    wxLogMessage("kat %s", VERSION);
    wxLogMessage("prefVersion: %s", mainPrefs->GetPref(PREFID_LAST_VERSION));
    wxLogMessage("BUILD %d", BUILD_NUMBER);
    wxLogMessage("%s", wxString::FromUTF8(os.getFullVersion()));
    wxLogMessage("%s", wxString::FromUTF8(os.getArchitecture()));
    wxLogMessage("Emulated: %s", os.isEmulated() ? "yes" : "no");
}

void Velstra::initXerces() {
    shutdown.xercesInitialized = XercesLibrary::initXerces();
}

bool Velstra::chooseLanguage() {
    wxLogMessage("Locale not set, open dialog for user");
    LanguageDlg dialog;
    startupDialog = &dialog;
    dialog.open();
    startupDialog = nullptr;
    if (checkSessionEnded())
        return false;
    const wxString id = dialog.getSelection();
    if (id.empty()) {
        // Closed without a choice: English for this run, and the choice comes again.
        wxLogMessage("Language choice closed without a choice: English for this run");
        return true;
    }
    mainPrefs->ChangePref(PREFID_LANGUAGE, id);
    wxLogMessage("Locale set by user to %s", id);
    return true;
}

void Velstra::placeMainFrame(int width, int height, bool isDefaultSize) {
    mainFrame->Move(GuiUtils::getDisplayCentre(false));
    const int displayIndex = wxDisplay::GetFromPoint(wxGetMousePosition());
    const int displayWidth =
        wxDisplay(displayIndex == wxNOT_FOUND ? 0u : static_cast<unsigned>(displayIndex))
            .GetGeometry()
            .width;
    // The stored size is the client's (see MainFrame::persistWindowSize).
    mainFrame->SetClientSize(MainFrame::computeStartWidth(width, displayWidth, isDefaultSize,
                                                          mainFrame->getScaledCollapseThreshold(),
                                                          mainFrame->getScaledMinWidth()),
                             height);
    mainFrame->Move(GuiUtils::getDisplayCentre(mainFrame->GetSize(), false));
    if (mainPrefs->GetPrefBool(PREFID_WINDOW_MAXIMIZED))
        mainFrame->Maximize();
    SetTopWindow(mainFrame);
}

void Velstra::onWindowDestroyed(wxWindowDestroyEvent& event) {
    if (event.GetEventObject() == mainFrame) {
        mainFrame = nullptr;
        filter.setHotkeyHandler({});
        filter.setMainWindowLock(nullptr);
        locks.setMainWindow(nullptr);
    }
    event.Skip();
}

void Velstra::installShutdownActions() {
    if (!hooksInstalled) {
        LinkLauncher::install(&linkLauncher);
        MainWindowLock::install(&locks);
        StatusDisplay::install(&StatusController::getInstance());
        EditorCaret::install(&editorCaret);
        hooksInstalled = true;
    }
    ApplicationShutdown::Actions& a = shutdown.actions;
    // One bound for all of the service's threads, counted from the stop of every request:
    // whatever still runs after it is abandoned, never waited for.
    auto serviceDeadline = std::make_shared<std::chrono::steady_clock::time_point>();
    a.serviceWork = [serviceDeadline] {
        *serviceDeadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        KaRestClient::stopEveryClient();
        PasswordPolicyService::getInstance().stopChecks();
    };
    a.updateCheck = [this] { stopUpdateCheck(); };
    a.statusChecks = [serviceDeadline] { StatusManager::shutdownIfCreated(*serviceDeadline); };
    a.rynWorkers = [serviceDeadline] {
        // Every request was stopped by the first step, so the service's threads end promptly.
        const auto until = *serviceDeadline;
        // The service client stops first, so that nothing of it takes the end of the login below
        // for a change of credentials to carry on after.
        RynClient::shutdownIfCreated(until);
        // The AI assistant's connections close with the login they belong to (their threads are
        // joined here, on the GUI thread, while the toolkit is still there).
        ServiceSession::getInstance().end(until);
        LLMManager::shutdownIfCreated();
        // The policy checks still running use the process-wide policy service, which is never
        // destroyed.
        PasswordPolicyCheck::joinWorkers(until);
    };
    a.closeWindows = [this] {
        DeletePendingEvents();
        if (mainFrame)
            mainFrame->prepareForSessionEnd();
        DeleteAllTLWs();
        mainFrame = nullptr;
        SetTopWindow(nullptr);
        DeletePendingEvents();
    };
    a.wordTimes = [] {
        // A computation takes a moment even for a long text; a bound keeps a stuck one from
        // holding up the end.
        AutoPlayPauseController::joinWorkers(std::chrono::steady_clock::now() +
                                             std::chrono::seconds(2));
    };
    // Their connections closed with the login in the service workers' step; their threads and
    // event handlers end here, on the GUI thread.
    a.aiClients = [] { AIClients::end(); };
    a.flushClipboard = [] { WxClipboardBackend::flush(); };
    a.ppi = [] { PPISupport::cleanUp(); };
    a.waveforms = [] { WaveformGenerator::cleanupIfCreated(); };
    a.saveHotkeys = [] { HotkeyManager::getInstance()->save(); };
    a.saveMnemonics = [] {
        if (!Mnemonics::getInstance().save())
            throw std::runtime_error("the mnemonics file could not be written");
    };
    a.savePreferences = [] { mainPrefs->Save(); };
    a.terminateXerces = [] { XercesLibrary::terminateXerces(); };
    a.tearDownCrashGuard = [] { return CrashGuard::getInstance().tearDown(); };
    a.hasUnsavedChanges = [] {
        const std::shared_ptr<Project> project = Project::getActiveProject();
        return project && project->isDirty();
    };
    a.markUnsavedChanges = [] {
        CrashGuard::getInstance().write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_DIRTY);
    };
}
