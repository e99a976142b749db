// The program's entry. Runs the start-up steps that exist so far (thread name, logging, the
// crash handler, system information, preferences with their defaults, the crash guard, the
// command line and its feature switches, UI language, the running instances, the command layer's
// project hooks), then says that the main window is not part of this build yet and shuts down
// cleanly.
#include "commands/CommandRegistry.h"
#include "files/FileUtils.h"
#include "lifecycle/CommandLine.h"
#include "lifecycle/CrashGuard.h"
#include "lifecycle/CrashHandler.h"
#include "lifecycle/OsInfo.h"
#include "lifecycle/ProcessFinder.h"
#include "prefs/FeatureController.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/LogManager.h"
#include "utils/PrefIds.h"
#include "utils/SafeThread.h"
#include "utils/TempFolder.h"
#include "utils/Version.h"

#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {
constexpr int LOG_FILES_TO_KEEP = 5;
}

int main(int argc, char** argv) {
    gThreadName = "MainThread";
    wxInitializer init(argc, argv);
    if (!init.IsOk()) {
        std::fputs("The toolkit could not be initialised.\n", stderr);
        return 1;
    }
    try {
        const wxString configDir = LogManager::configDirectory();
        LogManager& logs = LogManager::getInstance();
        logs.init(configDir + "logs", LOG_FILES_TO_KEEP);
        logs.initializeLogger(ProcessFinder::getCurrentProcessId());
        logs.log("Start");
        CrashHandler::getInstance().setUp(logs.getLogFilePath());

        const OsInfo& os = OsInfo::getInstance();
        wxLogMessage("General infos");
        wxLogMessage("ka %s", VERSION);
        wxLogMessage("Operating system: %s, %s", wxString::FromUTF8(os.getFullVersion()),
                     wxString::FromUTF8(os.getArchitecture()));

        Inits::setMainPrefs(configDir);

        wxLogMessage("Init CrashGuard");
        CrashGuard& guard = CrashGuard::getInstance();
        guard.setPath(Converter::wxstr2StdPath(mainPrefs->GetPref(PREFID_AUTOSAVE_DIR)));
        guard.write(CrashGuard::KEY_LOG_FILE, logs.getLogFilePath().string());
        wxLogMessage("CrashGuard initialized");

        std::vector<wxString> args;
        for (int i = 0; i < argc; ++i)
            args.push_back(wxString::FromUTF8(argv[i]));
        const CommandLineSettings commandLine = CommandLine::parse(args, CommandLineDefaults{});
        CommandLine::evaluateCmdLineForFeatures(commandLine, *FeatureController::getInstance());

        registerUiTextTables();
        Inits::setLanguage();

        const std::vector<int> instances = ProcessFinder::findKaInstances();
        std::string ids;
        for (int id : instances)
            ids += std::to_string(id) + " ";
        wxLogMessage("Running ka instances found: %s", wxString::FromUTF8(ids));
        if (guard.foundOrphanedLocks(instances))
            wxLogMessage(
                "Orphaned lock file found: %s",
                pathToLogText(CrashGuard::getNewestOrphanedLockFile(guard.getPath(), instances)));
        TempFolder::removeFoldersOfEndedRuns(instances);
        // Before the first project: every project gets its command stack.
        CommandRegistry::installProjectHooks();
        logs.cleanupOldLogFiles();
        std::printf("Settings: %s\nLog file: %s\n", configDir.utf8_str().data(),
                    logs.getLogFilePath().string().c_str());
        wxLogMessage("ka start finished");

        // A clean end removes this run's lock file.
        guard.tearDown();
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Start-up failed: %s\n", e.what());
        return 1;
    }
    std::puts("The core libraries started; the main window is not part of this build yet.");
    return 0;
}
