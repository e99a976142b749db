#pragma once

#include "lifecycle/CrashGuard.h"

#include <wx/event.h>
#include <wx/string.h>

/// The crash guard's record of one project load (or merge) for the scope of that load: begun
/// when made, so that a run which ends while it reads the file or builds its views tells the
/// next start which file it was; ended from the main loop once the work the load queued on its
/// window (the first text's display) has run. GUI thread only.
class LoadRecord {
public:
    LoadRecord(wxEvtHandler& window, const wxString& path)
        : window(window), number(CrashGuard::getShPtr()->beginLoad(path.utf8_string())) {}
    ~LoadRecord() {
        window.CallAfter([number = number] { CrashGuard::getShPtr()->endLoad(number); });
    }
    LoadRecord(const LoadRecord&) = delete;
    LoadRecord& operator=(const LoadRecord&) = delete;

private:
    wxEvtHandler& window;
    const int number;
};
