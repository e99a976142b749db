/*
 * Looks up the program's folders on each call, taking the settings folder from LogManager and the
 * executable's path from wxWidgets.
 */
#include "lifecycle/EnvironmentInfo.h"

#include "utils/LogManager.h"

#include <wx/stdpaths.h>

EnvironmentInfo& EnvironmentInfo::getInstance() {
    static EnvironmentInfo* instance = new EnvironmentInfo;
    return *instance;
}

wxFileName EnvironmentInfo::getPreferenceDirectory() const {
    return wxFileName::DirName(LogManager::configDirectory());
}

wxString EnvironmentInfo::getExecDirectory() const {
    wxFileName exe(wxStandardPaths::Get().GetExecutablePath());
    return exe.GetPathWithSep();
}
