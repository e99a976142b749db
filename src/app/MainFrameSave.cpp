// The main window's saving, autosaving and new project.

#include "app/MainFrame.h"

#include "app/MainMenu.h"
#include "app/ProjectWriteJob.h"
#include "commands/CommandRegistry.h"
#include "commands/ProjectSnapshotCommand.h"
#include "controls/KaButton.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dialogs/MessageDlg.h"
#include "export/KaProjectWriter.h"
#include "filedialogs/ExportOptionsHook.h"
#include "filedialogs/FileHistory.h"
#include "filedialogs/Files.h"
#include "files/WriteKillPoint.h"
#include "gui/CursorManager.h"
#include "gui/GuiColours.h"
#include "gui/Styles.h"
#include "lifecycle/CrashGuard.h"
#include "mainframe/OperationProgress.h"
#include "mainframe/StatusController.h"
#include "prefs/PreferenceManager.h"
#include "services/ai/DocMessageUtil.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/MainLoopGate.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"
#include "utils/SafeThread.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/log.h>

#include <chrono>
#include <cstdio>
#include <exception>
#include <system_error>

namespace {

constexpr const char* SAVE_THREAD_NAME = "MainFrame::saveProjectAsync";
/// How often the status line shows a running save's progress.
constexpr int SAVE_PROGRESS_MS = 100;

// Takes the key of a UI text, not the text itself; `uiText` looks it up at the time of the call.
void mainFrameSaveShowStatus(const char* key) {
    StatusController::getInstance().setStatusText(uiText(key));
}

void mainFrameSaveShowError(const char* key) {
    StatusController::getInstance().setErrorText(uiText(key));
}

} // namespace

// Must run on the main thread, since it waits for the worker. The join comes first because the
// worker reads the snapshot until it ends, and because `ok` may be read only after it. A second
// call does nothing: the thread is no longer joinable and the snapshot pointer is empty.
void ProjectWriteJob::finish() {
    if (thread.joinable())
        thread.join();
    if (snapshot)
        ProjectRegistry::remove(snapshot);
    snapshot.reset();
}

std::pair<std::shared_ptr<Project>, std::shared_ptr<ProjectMapping>>
MainFrame::createProjectSnapshotForExport() {
    // Characters still in the typing buffer belong to the project being written.
    commitActiveEditorBuffer();
    // The leading `::` picks the free function of the same name; without it this method would call
    // itself without end.
    auto snapshot = ::createProjectSnapshotForExport();
    // The placeholders of pending AI answers reach no saved or exported file.
    DocMessageUtil::getInstance().removeTemporaryMessages(snapshot.first);
    return snapshot;
}

// Safe to call while another operation runs: the save then waits for its turn. The lease travels
// on into the write job, so the operation lasts until the result of the write has been handled,
// not just until the thread has started.
void MainFrame::requestSave(bool saveAs) {
    opToken.startOrDeferWithLease([this, saveAs](OpToken::Lease lease) {
        // Decided when the operation starts: a save waiting behind a save-as writes to the name
        // that one gave.
        saveProjectAsync(saveAs || curProjectFile.empty(), std::move(lease));
    });
}

void MainFrame::onSaveCommand(wxCommandEvent& event) {
    requestSave(event.GetId() == MainMenu::ID_SAVE_AS);
}

// `path` goes in as the proposal and comes out as the chosen file. A plain save returns true with
// `path` untouched and asks nothing. False means that the dialog gave no single path; the callers
// then stop before they take a snapshot or clear the dirty state.
bool MainFrame::onPreSaveProject(bool saveAs, wxString& path) {
    if (!saveAs)
        return true;
    const wxString proposal = Files::buildProjectFileNameProposal(path, wxString());
    const FileDialogResult result = Files::choseSavePath(this, uiText("PROJECT_SAVE_DLG_TITLE"),
                                                         proposal, {DescriptorEnum::PROJECT});
    if (!result.hasOnePath())
        return false;
    mainFrameSaveShowStatus("PROJECT_SAVE");
    path = result.getFirstWxPath();
    return true;
}

namespace {

/// An autosave may go to a folder that others can read: only the user may read the file (and
/// the temporary file it is written through). False on every failure (never throws). Any
/// thread.
bool writeAutosaveFile(const std::filesystem::path& filePath,
                       const std::shared_ptr<Project>& project) {
    // This runs on the worker thread with no handler around it there, so an exception has to end
    // here and become a plain false.
    try {
        std::string error;
        const bool ok = KaProjectWriter::writeKaProjectFile(project, filePath, &error,
                                                            KaProjectWriter::Access::OwnerOnly);
        if (!ok)
            wxLogWarning("Autosave not written to '%s': %s", wxString::FromUTF8(filePath.string()),
                         wxString::FromUTF8(error));
        return ok;
    } catch (...) {
        wxLogWarning("Autosave not written to '%s'", wxString::FromUTF8(filePath.string()));
        return false;
    }
}

} // namespace

// Writes with the writer's default access, unlike an autosave, which asks for `OwnerOnly`. An
// exception from the writer passes through; `onDoSaveProject` is the caller that stops it.
bool MainFrame::writeKaProjectFile(const std::shared_ptr<Project>& project,
                                   const std::filesystem::path& filePath) {
    std::string error;
    const bool ok = KaProjectWriter::writeKaProjectFile(project, filePath, &error);
    if (!ok)
        wxLogWarning("Project not written to '%s': %s", wxString::FromUTF8(filePath.string()),
                     wxString::FromUTF8(error));
    return ok;
}

// Shared by the worker of `saveProjectAsync` and the blocking `saveProject`. Both need a plain yes
// or no, so an exception counts as a failed write.
bool MainFrame::onDoSaveProject(const std::filesystem::path& filePath,
                                const std::shared_ptr<Project>& project) {
    try {
        return writeKaProjectFile(project, filePath);
    } catch (...) {
        return false;
    }
}

// Starts the thread for a save or an autosave; which of the two is decided by the slot passed in.
// The slot must be empty, because the assignment below replaces the job in it. The result comes
// back to the main thread through `onSaveWorkerDone` or `onAutosaveWorkerDone`.
void MainFrame::startProjectWrite(std::unique_ptr<ProjectWriteJob>& slot,
                                  std::unique_ptr<ProjectWriteJob> job) {
    ProjectWriteJob* raw = job.get();
    // Compares addresses, not contents: the argument is a save only if it is the member `saveJob`
    // itself.
    const bool isSave = &slot == &saveJob;
    // The counter goes up for autosaves only, as the left side stops the evaluation for a save.
    // With `testKilledAutosave` at 2, the second autosave started is the one whose write is armed
    // to break off.
    const bool killed = !isSave && ++autosavesStarted == testKilledAutosave;
    // The job has to be in its slot before the thread starts, because the handlers of the result
    // take it from there, even when no thread could be created. `raw` stays valid across the move:
    // only the ownership changes, not the object.
    slot = std::move(job);
    if (isSave)
        saveProgressTimer.Start(SAVE_PROGRESS_MS);
    CallAfterTarget<MainFrame> target(this);
    try {
        // The worker uses `raw` without owning it. That holds because `finish()` joins this thread
        // before the job is destroyed. The window is reached only through `target`, on the main
        // thread.
        raw->thread = SafeThread::create(SAVE_THREAD_NAME, [raw, target, isSave, killed] {
            if (killed)
                WriteKillPoint::armThisThread(WriteKillPoint::Phase::BeforeSync);
            {
                // The inner block ends the progress scope before the result is posted.
                const WorkProgress::Scope scope(raw->progress);
                raw->ok = isSave ? onDoSaveProject(raw->filePath, raw->snapshot)
                                 : writeAutosaveFile(raw->filePath, raw->snapshot);
            }
            SafeCallAfter(target, [isSave](MainFrame& frame) {
                if (isSave)
                    frame.onSaveWorkerDone();
                else
                    frame.onAutosaveWorkerDone();
            });
        });
    } catch (const std::system_error& e) {
        // No thread: the result is handled at once as a failure.
        wxLogWarning("The project write could not start a thread: %s", e.what());
        // Both handlers cope with a job without a thread, since `finish()` joins only a joinable
        // one. The snapshot is still removed and the failure reported as for any other write.
        raw->ok = false;
        if (isSave)
            onSaveWorkerDone();
        else
            onAutosaveWorkerDone();
    }
}

// Runs up to the start of the worker and returns before the file is written. Each early return
// destroys the lease with the parameter, so a cancelled dialog does not hold up the operations
// waiting behind it.
void MainFrame::saveProjectAsync(bool saveAs, OpToken::Lease lease) {
    // A proposed path wins over the current file. It is dropped only after a successful save, so a
    // retry after a failure proposes it again.
    wxString path = savePathProposal.value_or(curProjectFile);
    if (!onPreSaveProject(saveAs, path))
        return;
    auto snapshot = createProjectSnapshotForExport().first;
    if (!snapshot)
        return;
    // Cleared after the snapshot and before the write: a change made while the worker writes sets
    // the flag again and is not lost when the save succeeds. A failed write sets it back in
    // `onAfterSaveProject`.
    CommandRegistry::setDirty(false);
    saveInProgress = true;
    auto job = std::make_unique<ProjectWriteJob>();
    job->snapshot = std::move(snapshot);
    job->path = path;
    job->filePath = Converter::wxstr2StdPath(path);
    job->lease = std::move(lease);
    startProjectWrite(saveJob, std::move(job));
}

void MainFrame::onSaveProgressTimer(wxTimerEvent&) {
    // A tick can still arrive after the job has been taken out of its slot.
    if (!saveJob) {
        saveProgressTimer.Stop();
        return;
    }
    // A short save shows only its result.
    if (std::chrono::steady_clock::now() - saveJob->started < OperationProgress::SHOW_AFTER)
        return;
    StatusController::getInstance().setStatusText(uiText("PROJECT_SAVE"),
                                                  StatusDisplay::UNTIL_REPLACED,
                                                  saveJob->progress.percent(), wxNullColour);
}

// Percent of the running save, or -1 without one. An autosave does not count here.
int MainFrame::saveProgress() const {
    return saveJob ? saveJob->progress.percent() : -1;
}

// Called by the worker's posted event, or directly by `waitForProjectWrites`, which does not wait
// for that event. Whichever comes first takes the job; the later call finds the slot empty and
// returns.
void MainFrame::onSaveWorkerDone() {
    saveProgressTimer.Stop();
    // Taken out of the slot before the result is handled, because the handling can open a message
    // box, and events that run meanwhile must not meet the same job again.
    std::unique_ptr<ProjectWriteJob> job = std::move(saveJob);
    if (!job)
        return;
    job->finish();
    onAfterSaveProject(job->ok, job->path, job->filePath);
    // Releasing the lease here, after the result, lets a waiting save see the new file name.
    job.reset();
}

// The blocking counterpart of `saveProjectAsync`: it writes on the calling thread and returns only
// when the result is known. False covers a cancelled dialog, a missing snapshot and a failed write
// alike.
bool MainFrame::saveProject(bool saveAs) {
    wxString path = savePathProposal.value_or(curProjectFile);
    if (!onPreSaveProject(saveAs, path))
        return false;
    auto snapshot = createProjectSnapshotForExport().first;
    if (!snapshot)
        return false;
    CommandRegistry::setDirty(false);
    const std::filesystem::path filePath = Converter::wxstr2StdPath(path);
    bool ok = false;
    {
        // The caller waits for the file (a question, a conversion): the window shows how far it is.
        ScopedCursor busy(this, this);
        const OperationProgress progress(uiText("PROJECT_SAVE"));
        ok = onDoSaveProject(filePath, snapshot);
    }
    // There is no `ProjectWriteJob` here whose `finish()` would do it, so the snapshot is removed
    // by hand, after success and failure.
    ProjectRegistry::remove(snapshot);
    onAfterSaveProject(ok, path, filePath);
    return ok;
}

// The common end of blocking and background saves. Success makes `path` the current project file;
// failure leaves the current file and the proposal as they were and marks the project as changed
// again.
void MainFrame::onAfterSaveProject(bool ok, const wxString& path,
                                   const std::filesystem::path& filePath) {
    if (closeWaitRunning) {
        // The result is handled once the waiting box's own loop has ended (`onQuit` posts it
        // then): a close it may start must not destroy the window while that loop still runs
        // on the stack.
        parkedSaveResult = ParkedSaveResult{ok, path, filePath};
        if (closeWaitDialog)
            closeWaitDialog->close(MessageDlg::ID_OK);
        closeWaitDialog = nullptr;
        return;
    }
    saveInProgress = false;
    const std::shared_ptr<CrashGuard> guard = CrashGuard::getShPtr();
    if (ok) {
        wxLogMessage("Project saved: %s", path);
        savePathProposal.reset();
        curProjectFile = path;
        Files::setProjectFolder(wxFileName(path).GetPath());
        // Quiet results change only what is shown: the file name above and the crash guard entries
        // below are updated in either case.
        if (!quietResults) {
            mainFrameSaveShowStatus("PROJECT_SAVE_SUCCESS");
            refreshTitle();
            addLastProjectPath();
        }
        guard->write(CrashGuard::KEY_LAST_SAVE, filePath.string());
        // Only a real save sets the last project to a file; an autosave sets just the last save.
        guard->write(CrashGuard::KEY_LAST_PROJECT, filePath.string());
        // Changes made while the worker wrote are not in the file.
        const std::shared_ptr<Project> project = Project::getActiveProject();
        // The flag was cleared before the write, so a dirty project here means a later change.
        // Example: a save starts, the user types a word, the write succeeds, and the state
        // recorded is still dirty.
        guard->write(CrashGuard::KEY_DIRTY_STATE, project && project->isDirty()
                                                      ? CrashGuard::VALUE_DIRTY
                                                      : CrashGuard::VALUE_CLEAN);
        if (closeAfterSave) {
            // Reset before the close is queued, so that a later save does not close the window
            // once more.
            closeAfterSave = false;
            // The window closes from the top of the main loop, never inside a box's loop.
            MainLoopGate::runAtTop([window = wxWeakRef<MainFrame>(this)] {
                // The window may be gone by the time this runs; the weak reference is then null.
                if (window)
                    window->Close(false);
            });
        }
        return;
    }
    // Takes back the clearing done before the write.
    CommandRegistry::setDirty(true);
    guard->write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_DIRTY);
    // A failed save cancels the close that waited for it, and the window stays open with the
    // unsaved changes.
    closeAfterSave = false;
    if (quietResults) {
        wxLogWarning("The project could not be saved to '%s'", path);
        return;
    }
    MessageDlg::notify(this, uiText("PROJECT_FILE_SAVE_FAILED"));
    mainFrameSaveShowError("PROJECT_SAVE_FAILED");
}

// The notification goes out even without a current file; only the history entry needs one.
void MainFrame::addLastProjectPath() {
    if (!curProjectFile.empty())
        FileHistory::getInstance()->add(curProjectFile);
    notifyMainFrameAction(MainFrameAction::PROJECT_PATH_CHANGED);
}

// ---------------------------------------------------------------------------------------------
// Autosave

int MainFrame::autosaveMinutes(const wxString& preferenceValue) {
    long minutes = 0;
    wxString value = preferenceValue;
    // `Trim` changes the string in place, hence the copy: the log message below shows the
    // preference as it was entered.
    if (value.Trim(true).Trim(false).ToLong(&minutes) && minutes > 0 && minutes <= 24 * 60)
        return static_cast<int>(minutes);
    wxLogMessage("AUTOSAVE_TIME '%s' is no number of minutes: autosave every %d minutes",
                 preferenceValue, DEFAULT_AUTOSAVE_MINUTES);
    return DEFAULT_AUTOSAVE_MINUTES;
}

// A value of zero or less returns to the interval from the preferences. The timer starts anew at
// once.
void MainFrame::setAutosaveIntervalMs(int ms) {
    autosaveIntervalMs = ms;
    startAutosaveTimer();
}

// Also serves to apply a changed interval, as starting a running timer restarts it. A preference
// of 10 minutes gives 10 * 60000 = 600000 ms; the largest accepted value, 1440 minutes, gives
// 86400000 ms and still fits an int.
void MainFrame::startAutosaveTimer() {
    int ms = autosaveIntervalMs;
    if (ms <= 0)
        ms = autosaveMinutes(mainPrefs ? mainPrefs->GetPref(PREFID_AUTOSAVE_TIME)
                                       : wxString::Format("%d", DEFAULT_AUTOSAVE_MINUTES)) *
             60000;
    autosaveTimer.Start(ms, wxTIMER_CONTINUOUS);
}

void MainFrame::onAutosave(wxTimerEvent&) {
    autosave(false);
}

// Joins the project's name and the time down to the minute. "My.Book 2.kaproject" at 14:07 gives
// "MyBook_2_", then the day, then "_1407". Without a project file the name starts with the
// underscore. Two autosaves within one minute get the same base name.
wxString MainFrame::buildAutosaveBaseName(const wxString& projectFile, const wxDateTime& time) {
    wxString name;
    if (!projectFile.empty())
        name = wxFileName(projectFile).GetName();
    wxString base = name + "_" + time.Format("%Y-%m-%d_%H%M");
    for (const char* removed : {":", ".", ","})
        base.Replace(removed, "");
    base.Replace(" ", "_");
    return base;
}

wxString MainFrame::buildFullAutosavePath() const {
    const wxDateTime now = autosaveClock ? autosaveClock() : wxDateTime::Now();
    const wxString base = buildAutosaveBaseName(curProjectFile, now);
    const wxString folder = mainPrefs ? mainPrefs->GetPref(PREFID_AUTOSAVE_DIR) : wxString();
    const wxFileName dir = wxFileName::DirName(folder);
    // A file of this name that this run did not write for this project may belong to another
    // project (two never-saved projects, two projects of one name in two folders): kept.
    for (int n = 1;; ++n) {
        wxFileName candidate(dir.GetPath(), n == 1 ? base : wxString::Format("%s_%d", base, n),
                             "kaproject");
        const wxString full = candidate.GetFullPath();
        // A name this run has written is used again and its file overwritten. If the base name is
        // taken by a foreign file, "_2" is tried next, then "_3", until a name is free or its own.
        if (autosavesWritten.count(full) || !wxFileName::Exists(full))
            return full;
    }
}

bool MainFrame::ensureAutosaveFolder() const {
    const wxString folder = mainPrefs ? mainPrefs->GetPref(PREFID_AUTOSAVE_DIR) : wxString();
    const std::filesystem::path dir = Converter::wxstr2StdPath(folder);
    std::error_code ec;
    if (!folder.empty() && std::filesystem::is_directory(dir, ec))
        return true;
    // `create_directories` returns true only if it created something, so the permissions below are
    // set on a new folder and never changed on one that was there before.
    if (!folder.empty() && std::filesystem::create_directories(dir, ec) && !ec) {
        std::filesystem::permissions(dir, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace, ec);
        return true;
    }
    wxLogWarning("The autosave folder '%s' is missing and could not be created: %s", folder,
                 wxString::FromUTF8(ec.message()));
    return false;
}

// Stays true after the thread has ended, until its result has been handled on the main thread.
bool MainFrame::isAutosaveRunning() const {
    return static_cast<bool>(autosaveJob);
}

// With `force`, the project is written even if unchanged, and a running autosave is waited for
// instead of the new one being skipped. The dirty flag is left alone: an autosave does not replace
// a save.
void MainFrame::autosave(bool force) {
    // Characters still in the typing buffer are unsaved changes too.
    commitActiveEditorBuffer();
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project || (!force && !project->isDirty()))
        return;
    if (autosaveJob) {
        // Two autosaves of one minute would write one file at once.
        if (!force)
            return;
        // Waiting here also records the finished file's name before `buildFullAutosavePath` runs
        // below. A second autosave in the same minute therefore overwrites that file instead of
        // moving on to "_2".
        finishAutosave(std::move(autosaveJob));
    }
    // Checked before the snapshot is taken, so this exit leaves no snapshot behind to be removed.
    if (!ensureAutosaveFolder()) {
        mainFrameSaveShowError("AUTOSAVE_SAVE_FAILED");
        return;
    }
    mainFrameSaveShowStatus("AUTOSAVE_SAVE");
    auto snapshot = createProjectSnapshotForExport().first;
    if (!snapshot)
        return;
    // The job carries no lease: an autosave does not occupy the operation token and does not hold
    // up a save.
    auto job = std::make_unique<ProjectWriteJob>();
    job->snapshot = std::move(snapshot);
    job->path = buildFullAutosavePath();
    job->filePath = Converter::wxstr2StdPath(job->path);
    startProjectWrite(autosaveJob, std::move(job));
}

void MainFrame::onAutosaveWorkerDone() {
    // The slot is empty if the autosave was already finished by a forced one or by
    // `waitForProjectWrites`.
    if (autosaveJob)
        finishAutosave(std::move(autosaveJob));
}

// Takes the job by value, so the slot is already empty while the result is handled. Blocks until
// the worker has ended.
void MainFrame::finishAutosave(std::unique_ptr<ProjectWriteJob> job) {
    job->finish();
    // A failure leaves the crash guard untouched: it keeps pointing to the last file that was
    // written completely.
    if (!job->ok) {
        if (!quietResults)
            mainFrameSaveShowError("AUTOSAVE_SAVE_FAILED");
        return;
    }
    autosavesWritten.insert(job->path);
    const std::shared_ptr<CrashGuard> guard = CrashGuard::getShPtr();
    guard->write(CrashGuard::KEY_LAST_SAVE, job->filePath.string());
    const std::shared_ptr<Project> project = Project::getActiveProject();
    guard->write(CrashGuard::KEY_DIRTY_STATE,
                 project && project->isDirty() ? CrashGuard::VALUE_DIRTY : CrashGuard::VALUE_CLEAN);
    if (!quietResults)
        mainFrameSaveShowStatus("AUTOSAVE_SAVE_SUCCESS");
}

// Blocks until no write is running, and with `forceAutosave` also writes the changes still
// unsaved. Results are handled quietly, without message boxes or status texts from the handlers.
void MainFrame::waitForProjectWrites(bool forceAutosave) {
    const bool wasQuiet = quietResults;
    quietResults = true;
    // The autosave of this moment holds what was typed last.
    commitActiveEditorBuffer();
    if (saveJob)
        onSaveWorkerDone();
    if (autosaveJob)
        finishAutosave(std::move(autosaveJob));
    // Looked at only after the save has been handled, since a failed save marks the project dirty
    // again and then needs the forced autosave.
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (forceAutosave && project && project->isDirty()) {
        autosave(true);
        // `autosave` only starts the worker, so it is waited for here. The slot is empty if the
        // folder was missing or the thread could not start.
        if (autosaveJob)
            finishAutosave(std::move(autosaveJob));
    }
    quietResults = wasQuiet;
}

// ---------------------------------------------------------------------------------------------
// New project and unsaved changes

bool MainFrame::saveIfDirty() {
    // The question sees the characters typed within the last tick.
    commitActiveEditorBuffer();
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project || !project->isDirty())
        return true;
    MessageDlg box(this, uiText("SAVE_DIRTY_PROJECT"), MessageDlg::NONE);
    // The Save button stands out in the program's orange.
    Styles* save = box.addSaveButton()->getStyles();
    save->setBackgroundColor(KA_ORANGE);
    save->setBackgroundColorHovered(wxColour(255, 128, 70));
    save->setBackgroundColorSelected(KA_ORANGE);
    box.addButton(MessageDlg::ID_NO, "SAVE_NOT");
    box.addCancelButton();
    box.setFocusButtonAfterShow(MessageDlg::ID_SAVE);
    switch (box.open()) {
    case MessageDlg::ID_SAVE:
        // The blocking save is needed here, because the caller replaces the project as soon as
        // this returns true. A project without a file gets the save dialog; cancelling it returns
        // false as well.
        return saveProject(curProjectFile.empty());
    case MessageDlg::ID_NO:
        return true;
    default:
        return false;
    }
}

void MainFrame::clearRegistries(bool discardPendingEvents) {
    // Events already queued are dropped or handled before the registries are emptied, so that they
    // do not run afterwards against data that is gone.
    if (wxTheApp) {
        if (discardPendingEvents)
            wxTheApp->DeletePendingEvents();
        else
            wxTheApp->ProcessPendingEvents();
    }
    if (const std::shared_ptr<Project> active = Project::getActiveProject())
        ProjectRegistry::clearRegistries(active);
    if (const std::shared_ptr<Project> temp = Project::getTempProject())
        ProjectRegistry::clearRegistries(temp);
}

// Discards the current project without asking; `requestNewProject` puts the question first.
void MainFrame::newProject() {
    savePathProposal.reset();
    curProjectFile.clear();
    // These names belong to the old project. If they stayed, an autosave of the new one could
    // overwrite the old one's file.
    autosavesWritten.clear();
    if (viewPanelArea)
        viewPanelArea->reset();
    clearRegistries(false);
    updateAIReadFeatureConditions();
    if (const std::shared_ptr<Project> active = Project::getActiveProject()) {
        CommandRegistry::cleanUp(active);
        CommandRegistry::setDirty(active, false);
    }
    if (const std::shared_ptr<Project> temp = Project::getTempProject())
        CommandRegistry::cleanUp(temp);
    if (viewSelector)
        viewSelector->setSelectedView(TEXT_VIEW_ID);
    refreshTitle();
    // Replaces the previous project's entries, which would otherwise still describe a project that
    // is no longer open.
    const std::shared_ptr<CrashGuard> guard = CrashGuard::getShPtr();
    guard->write(CrashGuard::KEY_LAST_SAVE, "");
    guard->write(CrashGuard::KEY_LAST_PROJECT, "");
    guard->write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_CLEAN);
    Update();
}

void MainFrame::requestNewProject() {
    opToken.startOrDeferWithLease([this](OpToken::Lease) {
        // Operations still waiting behind this one are dropped, even if the user then cancels the
        // question.
        opToken.cancelPending();
        if (!saveIfDirty())
            return;
        newProject();
        if (const std::shared_ptr<Project> active = Project::getActiveProject())
            ProjectRegistry::afterInitNotification(active);
    });
}
