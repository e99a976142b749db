// Opening files (the open dialog, recent and dropped files, the command line), loading projects
// and REFI-QDA files as operations of the token, and closing the window with its questions.

#include "app/MainFrame.h"

#include "app/LoadRecord.h"
#include "app/MainMenu.h"
#include "app/StartupKeyCatcher.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectMutator.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/MessageDlg.h"
#include "filedialogs/FileHistory.h"
#include "filedialogs/Files.h"
#include "filekinds/ProjectFormatHint.h"
#include "gui/CursorManager.h"
#include "gui/GuiUtils.h"
#include "import/KaProjectLoader.h"
#include "import/RefiProjectLoader.h"
#include "import/TextImporter.h"
#include "lifecycle/CrashGuard.h"
#include "mainframe/OperationProgress.h"
#include "mainframe/StatusController.h"
#include "managers/AIDialogManager.h"
#include "managers/CodeManager.h"
#include "managers/GroupManager.h"
#include "managers/TextManager.h"
#include "prefs/FeatureController.h"
#include "prefs/PreferenceManager.h"
#include "services/ai/AIRequestController.h"
#include "services/ryn/RynClient.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/AsciiCase.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"

#include <wx/filename.h>
#include <wx/log.h>
#include <wx/panel.h>

#include <cctype>
#include <memory>
#include <optional>

namespace {

void showStatus(const char* key) {
    StatusController::getInstance().setStatusText(uiText(key));
}

void showError(const char* key) {
    StatusController::getInstance().setErrorText(uiText(key));
}

/// The file name of a path, without its folders.
wxString fileNameOf(const wxString& path) {
    return wxFileName(path).GetFullName();
}

} // namespace

const char* const MainFrame::REFI_HINT_KEY = "HIDE_REFI_IMPORT_HINT";

wxString MainFrame::refiInformationLink() {
    wxString site = wxString::FromUTF8(KA_PRODUCT_SITE);
    while (site.EndsWith("/"))
        site.RemoveLast();
    return site + "/refi-qda/";
}

wxString MainFrame::refiSavePathProposal(const wxString& path) {
    wxString proposal = path;
    proposal.Replace(".qdc", "_qdc");
    proposal.Replace(".qdpx", "_qdpx");
    return proposal + ".kaproject";
}

void MainFrame::open() {
    const FileDialogResult result = Files::choseFilesForOpen(this);
    switch (result.getStatus()) {
    case FileDialogResult::OK:
        open(result.getWxPaths());
        break;
    case FileDialogResult::ERROR:
        showInvalidFileSelectionMessage();
        break;
    case FileDialogResult::CANCELLED:
        break;
    }
}

void MainFrame::open(const wxArrayString& files) {
    if (!Files::isValidOpenFileSelection(files)) {
        showInvalidFileSelectionMessage();
        return;
    }
    const wxString& first = files[0];
    if (Files::isProjectFile(first)) {
        loadProject(first);
        return;
    }
    if (Files::isRefiFile(first)) {
        loadRefiFile("." + ascii::lower(wxFileName(first).GetExt().utf8_string()), first);
        return;
    }
    if (Files::isImportDocumentFile(first))
        importTexts(files);
    if (Files::isMediaFile(first)) {
        if (!textManager) {
            wxLogMessage("Media files need the text list: %s", first);
            return;
        }
        std::shared_ptr<Text> last;
        for (std::size_t i = 0; i < files.size(); ++i)
            last = textManager->newText(i + 1 == files.size(), false, files[i]);
        if (files.size() == 1 && last)
            textManager->showTextEditDlg(last, wxDefaultPosition);
    }
}

void MainFrame::openAtStart(const wxArrayString& files) {
    openingForStart = true;
    open(files);
    openingForStart = false;
}

void MainFrame::importTexts(const wxArrayString& files) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project)
        return;
    // Not an operation of the token (it replaces nothing), but the window waits for it like for
    // a load: the busy cursor, and the status line's progress when it takes long.
    ScopedCursor busy(this, this);
    TextImporter importer(project);
    bool imported = false;
    {
        const OperationProgress progress(uiText("IMPORT_TEXTS_RUNNING"));
        imported = importer.import(files);
    }
    if (!imported) {
        wxLogMessage("No text could be imported from the %zu chosen files", files.size());
    } else if (const std::shared_ptr<Text> text = importer.getTextToAutoLoad();
               text && textManager && viewSelector &&
               viewSelector->getSelectedViewId() == TEXT_VIEW_ID) {
        textManager->select(text);
    }
}

void MainFrame::onTextMenu(wxCommandEvent& event) {
    switch (event.GetId()) {
    case MainMenu::ID_NEW_TEXT:
        if (textManager)
            textManager->newText(true, true, wxString());
        break;
    case MainMenu::ID_LOAD_MEDIA: {
        const wxString path = Files::choseMediaFile(this, wxString());
        if (!path.empty() && textManager)
            textManager->newText(true, true, path);
        break;
    }
    case MainMenu::ID_IMPORT_TEXTS: {
        const FileDialogResult result = Files::choseFilesForDocumentImport(this);
        if (result.getStatus() == FileDialogResult::OK)
            importTexts(result.getWxPaths());
        break;
    }
    default:
        event.Skip();
    }
}

void MainFrame::showInvalidFileSelectionMessage() {
    UserMessage message;
    message.text = uiText("INVALID_FILE_SELECTION_1");
    for (const char* key :
         {"INVALID_FILE_SELECTION_2", "INVALID_FILE_SELECTION_3", "INVALID_FILE_SELECTION_4"})
        message.lines.push_back({MessageLine::Kind::LABEL, uiText(key)});
    UserMessages::get().ask(message);
}

void MainFrame::showFileErrorDlg(const wxString& fileName) {
    UserMessage message;
    message.text = wxString::Format(uiText("FILE_ERROR"), messageUserText(fileName));
    UserMessages::get().ask(message);
}

void MainFrame::showImportWithWarningsDlg(const std::vector<std::string>& warnings) {
    // The warnings are UTF-8 whatever the process's code page: joined as they are.
    std::string text = uiText("IMPORT_FINISHED_WITH_WARNINGS").utf8_string();
    for (const std::string& warning : warnings)
        text += warning + "\n";
    UserMessage message;
    message.text = wxString::FromUTF8(text);
    UserMessages::get().ask(message);
}

void MainFrame::onLoadMenu(wxCommandEvent& event) {
    if (event.GetId() == MainMenu::ID_CLEAR_LIST) {
        FileHistory::getInstance()->clear();
        return;
    }
    wxString path;
    if (event.GetId() == ID_LOAD_RECENT_PROJECT) {
        path = event.GetString();
    } else {
        const int index = event.GetId() - FileHistory::MENU_ID_BASE;
        const auto files = FileHistory::getInstance()->getFiles();
        if (index >= 0 && index < static_cast<int>(files.size()))
            path = files[index];
    }
    if (path.empty() || !GuiUtils::checkFileExistenceWithGuiErrorNotification(this, path))
        return;
    loadProject(path);
}

bool MainFrame::loadProject(const wxString& path) {
    const wxString file = path;
    // Still empty on return when the load waits for the running operation.
    auto read = std::make_shared<std::optional<bool>>();
    opToken.startOrDeferWithLease(
        [this, file, read](OpToken::Lease) { *read = runProjectLoad(file); });
    return read->value_or(false);
}

bool MainFrame::runProjectLoad(const wxString& path) {
    opToken.cancelPending();
    // The keys typed while the program started are for the start's own project only.
    if (startupKeys && !openingForStart)
        startupKeys->drop("another project opened");
    if (!saveIfDirty())
        return false;
    ScopedCursor busy(this, this);
    newProject();
    const LoadRecord record(*this, path);
    showStatus("PROJECT_LOAD");
    if (viewPanelArea)
        viewPanelArea->reset();

    std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project) {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
    }
    KaProjectLoader loader(project);
    bool read = false;
    {
        const OperationProgress progress(uiText("PROJECT_LOAD"));
        read = loader.loadProject(Converter::wxstr2StdPath(path));
    }
    if (read) {
        showStatus("PROJECT_LOAD_SUCCESS");
        CommandRegistry::cleanUp(project);
        setProjectFile(path);
        const std::shared_ptr<CrashGuard> guard = CrashGuard::getShPtr();
        guard->write(CrashGuard::KEY_LAST_SAVE, path.utf8_string());
        guard->write(CrashGuard::KEY_LAST_PROJECT, path.utf8_string());
        guard->write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_CLEAN);
        // The repairs made while reading are part of the opened state, not unsaved changes.
        CommandRegistry::setDirty(project, false);
        wxLogMessage("Project loaded: %s", path);
        if (startupKeys && openingForStart) {
            for (const auto& text : DocumentRegistry::getAllTexts(project))
                startTexts.push_back(text);
            startupKeys->expectStartText();
        }
        handleFormatHint(path, loader.getFileVersion());
    } else {
        wxLogWarning("Project could not be loaded: %s: %s", path,
                     wxString::FromUTF8(loader.getLastError()));
        // A failed read takes its half-filled project out of every registry: the window goes
        // on with an empty new project.
        if (!Project::getActiveProject())
            Project::setActiveProject(ProjectRegistry::create());
        showFileErrorDlg(fileNameOf(path));
        showError("PROJECT_LOAD_FAILED");
    }
    finishLoad();
    return read && !curProjectFile.empty();
}

void MainFrame::handleFormatHint(const wxString& path, std::optional<int> fileVersion) {
    const ProjectFormatHint hint = projectFormatHint(Converter::wxstr2StdPath(path), fileVersion);
    if (hint != ProjectFormatHint::OLDER) {
        if (hint == ProjectFormatHint::NEWER) {
            UserMessage message;
            message.text = uiText(projectFormatHintKey(hint));
            UserMessages::get().ask(message);
        }
        addLastProjectPath();
        return;
    }
    UserMessage message;
    message.text = uiText(projectFormatHintKey(hint));
    UserMessages::get().ask(message);
    if (!saveProject(true)) {
        // The older file stays as it was; its converted content is not kept unsaved.
        newProject();
        clearRegistries(false);
        return;
    }
    if (mainPrefs && mainPrefs->GetPrefBool(PREFID_PERSON_DETECTION_IMPORT)) {
        const std::shared_ptr<Project> project = Project::getActiveProject();
        Command* anchor = Command::execute(std::make_unique<EmptyCommand>(project));
        const int words = mainPrefs->GetPrefInt(PREFID_PERSON_DETECTION_WORDS);
        for (const auto& text : DocumentRegistry::getAllTexts(project))
            PersonRegistry::detectAndInsertPersons(text, words, anchor);
        saveProject(false);
    }
}

void MainFrame::finishLoad() {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (project && project->getProjectState() == ProjectState::LOADING)
        ProjectMutator::getInstance().setProjectState(project, ProjectState::ACTIVE_READY);
    updateAIReadFeatureConditions();
    // The code, text, group and AI dialog managers, in this order; those the window does not
    // have yet stand as empty panels.
    if (codeManager)
        codeManager->initManager();
    if (textManager)
        textManager->initManager();
    if (groupManager)
        groupManager->initManager();
    if (aiDialogManager)
        aiDialogManager->initManager();
    updateLeftManagerBook();
    if (project)
        ProjectRegistry::afterInitNotification(project);
    // The first text is shown from the main loop, once the events already queued (the key
    // that answered a dialog before the load) have reached the windows that had them. Queued on
    // the window itself: a load named on the command line runs before the main loop starts,
    // when the call-after dispatcher still drops work; the queue goes with the window.
    CallAfter([this] {
        if (textManager)
            textManager->selectFirst();
    });
}

void MainFrame::loadRefiFile(const std::string& extension, const wxString& path) {
    const wxString file = path;
    opToken.startOrDeferWithLease(
        [this, extension, file](OpToken::Lease) { runRefiLoad(extension, file); });
}

void MainFrame::runRefiLoad(const std::string& extension, const wxString& path) {
    if (!saveIfDirty())
        return;
    MessageDlg::notifyWithLink(this, uiText("REFI_IMPORT_HINT"), refiInformationLink(),
                               REFI_HINT_KEY);
    if (extension == ".qdc" || extension == ".qdpx") {
        ScopedCursor busy(this);
        newProject();
        const LoadRecord record(*this, path);
        showStatus("PROJECT_LOAD");
        if (viewPanelArea)
            viewPanelArea->reset();
        RefiProjectLoader::Options options;
        if (mainPrefs) {
            options.detectSpeakers = mainPrefs->GetPrefBool(PREFID_PERSON_DETECTION_IMPORT);
            options.speakerWords = mainPrefs->GetPrefInt(PREFID_PERSON_DETECTION_WORDS);
        }
        RefiProjectLoader loader(options);
        if (loader.loadProject(Converter::wxstr2StdPath(path))) {
            showStatus("PROJECT_LOAD_SUCCESS");
            savePathProposal = refiSavePathProposal(path);
            const std::shared_ptr<Project> previous = Project::getActiveProject();
            const std::shared_ptr<Project> project = loader.getProject();
            Project::setActiveProject(project);
            // The emptied project of before is no one's any more.
            if (previous && previous != project)
                ProjectRegistry::remove(previous);
            CommandRegistry::cleanUp(project);
            ProjectMutator::getInstance().setEmpty(project, true);
            const bool saved = saveProject(true);
            CommandRegistry::setDirty(project, !saved);
            if (!loader.getWarnings().empty())
                showImportWithWarningsDlg(loader.getWarnings());
        } else {
            wxLogWarning("REFI-QDA file could not be loaded: %s: %s", path,
                         wxString::FromUTF8(loader.getLastError()));
            // The causes an archive shares with a word-processing package are named as there.
            UserMessage message;
            message.text = TextImporter::docxRefusalText(messageUserText(fileNameOf(path)),
                                                         loader.getRefusalKind());
            UserMessages::get().ask(message);
            showError("PROJECT_LOAD_FAILED");
        }
    }
    finishLoad();
}

void MainFrame::recoverProject(const LockfileData& data) {
    const wxString savePath = Converter::stdPath2wxstr(data.getSavePath());
    const wxString originalPath = Converter::stdPath2wxstr(data.getOriginalPath());
    const bool dirty = data.isDirty();
    wxLogMessage("Recover project: %s", savePath);
    // The record is taken over inside the load's operation, once the file has been read.
    opToken.startOrDeferWithLease([this, savePath, originalPath, dirty](OpToken::Lease) {
        openingForStart = true;
        const bool read = runProjectLoad(savePath);
        openingForStart = false;
        if (!read)
            return;
        curProjectFile = originalPath;
        const std::shared_ptr<CrashGuard> guard = CrashGuard::getShPtr();
        guard->write(CrashGuard::KEY_LAST_PROJECT, curProjectFile.utf8_string());
        CommandRegistry::setDirty(Project::getActiveProject(), dirty);
        guard->write(CrashGuard::KEY_DIRTY_STATE,
                     dirty ? CrashGuard::VALUE_DIRTY : CrashGuard::VALUE_CLEAN);
        if (!curProjectFile.empty())
            notifyMainFrameAction(MainFrameAction::PROJECT_PATH_CHANGED_AFTER_RECOVER);
        refreshTitle();
    });
}

bool MainFrame::confirmCloseWithPendingAIRequests() {
    if (!FeatureController::getInstance()->isAnyAICreateFeatureEnabled() ||
        !AIRequestController::exists() || !AIRequestController::getInstance().hasActiveRequests())
        return true;
    MessageDlg box(this, uiText("AI_ACTIVE_REQUESTS_CLOSE_QUESTION"), MessageDlg::OK_CANCEL);
    box.setFocusButtonAfterShow(MessageDlg::ID_CANCEL);
    return box.open() == MessageDlg::ID_OK;
}

void MainFrame::onQuit(wxCloseEvent& event) {
    opToken.cancelPending();
    commitActiveEditorBuffer();
    const auto veto = [&event] {
        if (event.CanVeto())
            event.Veto();
    };
    if (!confirmCloseWithPendingAIRequests()) {
        veto();
        return;
    }
    if (!event.CanVeto()) {
        // A close that cannot be refused asks nothing: the running save is waited for, and
        // unsaved changes stay for the next start's recovery.
        abandonExport();
        prepareForSessionEnd();
        event.Skip();
        return;
    }
    if (saveInProgress) {
        if (opToken.isBusy()) {
            veto();
            if (closeWaitDialog)
                return;
            closeAfterSave = true;
            MessageDlg box(this, uiText("PROJECT_SAVE_CLOSE_WAIT"), MessageDlg::OK);
            closeWaitDialog = &box;
            closeWaitRunning = true;
            box.open();
            closeWaitRunning = false;
            closeWaitDialog = nullptr;
            if (parkedSaveResult) {
                CallAfterTarget<MainFrame> target(this);
                SafeCallAfter(target, [result = *parkedSaveResult](MainFrame& frame) {
                    frame.onAfterSaveProject(result.ok, result.path, result.filePath);
                });
                parkedSaveResult.reset();
            }
            return;
        }
        saveInProgress = false;
    }
    if (!saveIfDirty()) {
        veto();
        return;
    }
    // The user saved or discarded the changes: nothing unsaved is left for a recovery, and
    // the lock file goes as after a clean close.
    if (const std::shared_ptr<Project> project = Project::getActiveProject())
        CommandRegistry::setDirty(project, false);
    // A running export ends with the window, its target left as it was.
    abandonExport();
    if (mainPanel)
        mainPanel->Freeze();
    prepareForSessionEnd();
    clearRegistries(true);
    // The online session ends with the window: its workers stop before the window goes.
    if (RynClient* ryn = RynClient::getInstance(); ryn->isLoggedIn())
        ryn->logout();
    if (mainPanel)
        mainPanel->Thaw();
    event.Skip();
}
