#pragma once

#include <wx/filename.h>
#include <wx/string.h>

/// The program's folders: where its executable lies and where its settings live.
/// Process-wide, created on first use; its answers may be asked from any thread.
class EnvironmentInfo {
public:
    static EnvironmentInfo& getInstance();

    /// The configuration folder ($XDG_CONFIG_HOME/ka, else ~/.config/ka) as a folder name
    /// without a file name; created (0700) when missing.
    wxFileName getPreferenceDirectory() const;

    /// The folder of the running executable, with a trailing separator.
    wxString getExecDirectory() const;

private:
    EnvironmentInfo() = default;
};
