#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <vector>

#include <wx/filehistory.h>

KA_SIGNAL_HUB(FileHistoryAction);

/// The most recently opened or saved project files (at most 4, most recent first), kept in the
/// toolkit's file history (which also fills the recent-files menu, ids from 5051) and mirrored
/// into the preferences LAST_PROJECT_01 .. 04 of `mainPrefs`. Raises CHANGED whenever its
/// content may have changed. A path the preference file cannot hold (a line break in the
/// name) is not remembered. GUI thread only.
class FileHistory : public wxFileHistory, public FileHistoryActionObserveable {
public:
    static constexpr int MENU_ID_BASE = 5051;

    /// Created on first use (reading the slots), never destroyed.
    static FileHistory* getInstance();
    /// A separate list over the same preferences (the instance is made this way; tests make
    /// their own to see a restart).
    FileHistory();
    ~FileHistory() override;

    /// Puts the path at the top (an equal entry moves there; the oldest of five drops out),
    /// writes the slots, signals CHANGED.
    void add(const wxString& path);
    /// Empties a non-empty list, writes the slots, signals CHANGED; nothing on an empty list.
    void clear();
    std::vector<wxString> getFiles() const;
    /// Rebuilds the list from the slots (slot 1 on top); signals CHANGED when anything was or is
    /// listed.
    void syncFromPreferences();
    void syncToPreferences();
    /// Removes every entry without writing or signalling.
    void doClear();

private:
    int preferenceSlots = 4;
};
