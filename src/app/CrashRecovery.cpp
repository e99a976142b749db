/*
 * Decides at start-up what to do with lock files left by runs that are no longer alive. The list
 * of running process ids is fetched once and passed to each crash guard call, so detection,
 * reading and deletion judge by the same instances. Asking, mailing and reopening go through the
 * hooks in that order, with the deletion between mailing and reopening.
 */
#include "app/CrashRecovery.h"

#include "lifecycle/CrashGuard.h"
#include "utils/Converter.h"

#include <wx/log.h>

#include <string>

void CrashRecovery::evaluate(CrashGuard& guard, const Hooks& hooks, bool tryProjectRecovery,
                             const wxString& versionAtStart, const wxString& currentVersion) {
    const std::vector<int> instances = hooks.findInstances();
    // Without ids, a live instance's lock could not be told from an orphan, so nothing is deleted
    // here.
    if (instances.empty()) {
        wxLogWarning("Failed to get pid. CrashGuard project recovery skipped.");
        return;
    }
    wxLogMessage("Evaluate CrashGuard (tryProjectRecovery: %d)", tryProjectRecovery ? 1 : 0);
    std::string ids;
    for (int id : instances)
        ids += std::to_string(id) + " ";
    wxLogMessage("Running kat instances found: %s", wxString::FromUTF8(ids));

    if (guard.foundOrphanedLocks(instances)) {
        // With 1.0 at start and 1.1 now, this branch only logs and falls through to the deletion
        // at the end.
        if (versionAtStart != currentVersion) {
            wxLogMessage("Orphaned lock file found, but version mismatch (actual version %s != "
                         "prefVersion at start %s), so no recovery and failure report. We seem "
                         "to have done an update",
                         currentVersion, versionAtStart);
        } else {
            wxLogMessage("Orphaned lock file found");
            const LockfileData record = guard.getOrphanLockData(instances);
            // A record without a save path still brings up the dialog, but with nothing to reopen.
            const bool canReopen = tryProjectRecovery && !record.getSavePath().empty();
            if (!record.getLoadingPath().empty())
                wxLogMessage("The crashed run ended while it was opening %s",
                             Converter::stdPath2wxstr(record.getLoadingPath()));
            wxLogMessage("Project recovery will be tried");
            const CrashAnswer answer = hooks.askUser(record, canReopen);
            // The session ended meanwhile: the lock files stay for the next start.
            if (hooks.sessionEnded())
                return;
            if (!answer.reportDeclined) {
                if (hooks.sendCrashReport(record.getLogFilePath()))
                    wxLogMessage("Crash report mail opened");
                else
                    wxLogWarning("Failed to open crash report mail");
            }
            // The record is read: its file goes before the project is opened, so a project that
            // crashes the program while loading is not offered again at every start.
            guard.removeOrphanedLockFiles(instances);
            if (canReopen && answer.reopen)
                hooks.recoverProject(record);
            else if (canReopen)
                wxLogMessage("Project recovery declined");
            return;
        }
    }
    // Reached when no orphan was found or when the version changed.
    guard.removeOrphanedLockFiles(instances);
}
