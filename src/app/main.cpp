// The program's entry. Runs the start-up steps that exist so far (thread name, logging,
// preferences with their defaults, UI language), then says that the main window is not part
// of this build yet.
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/LogManager.h"
#include "utils/SafeThread.h"

#include <wx/init.h>
#include <wx/utils.h>

#include <cstdio>
#include <exception>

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
        logs.initializeLogger(static_cast<int>(wxGetProcessId()));
        logs.log("Start");
        Inits::setMainPrefs(configDir);
        registerUiTextTables();
        Inits::setLanguage();
        logs.cleanupOldLogFiles();
        std::printf("Settings: %s\nLog file: %s\n", configDir.utf8_str().data(),
                    logs.getLogFilePath().string().c_str());
    } catch (const std::exception& e) {
        std::fprintf(stderr, "Start-up failed: %s\n", e.what());
        return 1;
    }
    std::puts("The core libraries started; the main window is not part of this build yet.");
    return 0;
}
