#pragma once

#include <wx/string.h>

#include <filesystem>
#include <functional>
#include <vector>

class CrashGuard;
class LockfileData;

/// What the user answered in the crash dialog.
struct CrashAnswer {
    /// "Reopen" was chosen (only offered when there is something to reopen).
    bool reopen = false;
    /// "Don't send a crash report" was ticked.
    bool reportDeclined = false;
};

/// The crash recovery of start-up: finds the lock file of an earlier run that did not end
/// cleanly, tells the user, offers the crash report and the reopening of the project state that
/// run wrote last, and deletes every orphaned lock file. The orphaned files are deleted before
/// anything is reopened, so a project whose loading crashes the program is offered once, not at
/// every later start; the user may also decline the reopening. GUI thread, once per start.
class CrashRecovery {
public:
    /// What the recovery needs of the program; each is required.
    struct Hooks {
        /// The process ids of the running instances of the program (this one included).
        std::function<std::vector<int>()> findInstances;
        /// Shows the crash dialog modally; `canReopen` says whether "Reopen" is offered.
        std::function<CrashAnswer(const LockfileData& record, bool canReopen)> askUser;
        /// Whether the session ended while the dialog was open.
        std::function<bool()> sessionEnded;
        /// Opens the crash-report mail with the crashed run's log file; true on success.
        std::function<bool(const std::filesystem::path& logFile)> sendCrashReport;
        /// Reopens the project state of the record in the main window.
        std::function<void(const LockfileData& record)> recoverProject;
    };

    /// `tryProjectRecovery` is false when files were named on the command line (nothing is
    /// reopened then); `versionAtStart` is the version the preferences held at start, compared
    /// with `currentVersion`: after an update the crashed run was the old version's, and neither
    /// dialog nor mail nor recovery happens. File-system errors of listing the lock folder are
    /// logged by the crash guard.
    static void evaluate(CrashGuard& guard, const Hooks& hooks, bool tryProjectRecovery,
                         const wxString& versionAtStart, const wxString& currentVersion);
};
