// Merging another project or a REFI-QDA file into the open project: the questions, the read of
// the source, an autosave of the state before, and the merge as one undo step.

#include "app/MainFrame.h"

#include "app/LoadRecord.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/FusionProjectCommand.h"
#include "commands/UndoContexts.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "dialogs/FusionProjectDialogs.h"
#include "dialogs/MessageDlg.h"
#include "filedialogs/Files.h"
#include "gui/CursorManager.h"
#include "import/DocxReader.h"
#include "import/KaProjectLoader.h"
#include "import/RefiProjectLoader.h"
#include "import/TextImporter.h"
#include "lifecycle/CrashGuard.h"
#include "mainframe/StatusController.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <wx/filename.h>
#include <wx/log.h>

#include <exception>
#include <memory>

namespace {

/// The source read for a merge, with the proposal of its identifier; no project when the file
/// could not be read (then nothing of it is left in the registries).
struct MergeSource {
    std::shared_ptr<Project> project;
    kastr name;
    std::string error;
    /// Why an exchange file was refused, where the cause is one a word-processing package
    /// shares; any other refusal counts as damaged.
    DocxErrorKind refusal = DocxErrorKind::DAMAGED;
};

template <typename Loader> MergeSource readSource(Loader& loader, const wxString& path) {
    MergeSource source;
    if (loader.loadProject(Converter::wxstr2StdPath(path))) {
        source.project = loader.getProject();
        source.name = loader.getProjectName();
    } else {
        source.error = loader.getLastError();
    }
    return source;
}

} // namespace

void MainFrame::fusionProject(wxCommandEvent&) {
    if (FusionProjectDialogs::showExplanationDialog(this) == MessageDlg::ID_CANCEL)
        return;
    const FileDialogResult chosen = Files::choseFilesForProjectFusion(this);
    if (chosen.getStatus() != FileDialogResult::OK || chosen.getWxPaths().empty())
        return;
    mergeProject(chosen.getWxPaths()[0]);
}

bool MainFrame::mergeProject(const wxString& path) {
    const std::shared_ptr<Project> target = Project::getActiveProject();
    if (!target)
        return false;
    // Until the merged project is shown, a crash names the file that caused it.
    const LoadRecord record(*this, path);
    MergeSource source;
    if (Files::isProjectFile(path)) {
        // A project of its own kind from the start, so that nothing takes it for one to show.
        KaProjectLoader loader(ProjectRegistry::create(ProjectType::FUSION_SOURCE));
        source = readSource(loader, path);
    } else if (Files::isRefiFile(path)) {
        RefiProjectLoader loader;
        source = readSource(loader, path);
        if (!source.project)
            source.refusal = loader.getRefusalKind();
    } else {
        return false;
    }
    if (!source.project) {
        wxLogWarning("Project to merge could not be read: %s: %s", path,
                     wxString::FromUTF8(source.error));
        // Named as the open of the same file names it.
        UserMessage message;
        message.text = TextImporter::docxRefusalText(
            messageUserText(wxFileName(path).GetFullName()), source.refusal);
        UserMessages::get().ask(message);
        StatusController::getInstance().setErrorText(uiText("PROJECT_LOAD_FAILED"));
        return false;
    }
    StatusController::getInstance().setStatusText(uiText("PROJECT_LOAD_SUCCESS"));
    source.project->setProjectType(ProjectType::FUSION_SOURCE);
    // Whatever the answers, the source leaves the registries: no second project stays in memory.
    // Declared before the command, which must go first (it refers to the source).
    const struct SourceRelease {
        std::shared_ptr<Project> project;
        ~SourceRelease() { ProjectRegistry::remove(project); }
    } release{source.project};

    kastr identificator = source.name;
    if (FusionProjectDialogs::showIdentificatorDialog(this, identificator) != MessageDlg::ID_OK)
        return false;
    std::unique_ptr<FusionProjectCommand> command =
        FusionProjectCommand::createFusionProjectCommand(target, source.project, identificator);
    const auto texts = command->getTextDifferences();
    if (!texts.empty()) {
        const auto dialogs = command->getDialogDifferences();
        if (FusionProjectDialogs::showDifferences(this, texts, dialogs) != MessageDlg::ID_OK)
            return false;
    }

    ScopedCursor busy(this, this);
    // The copy of the state before the merge (waits for a running autosave).
    autosave(true);
    const bool wasDirty = target->isDirty();
    Command* start =
        Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_PROJECT_MERGE, target));
    bool merged = false;
    try {
        Command* merge = Command::execute(std::move(command));
        if (start)
            start->bundleWith(merge);
        merged = true;
    } catch (const std::exception& e) {
        wxLogError("The merge of %s failed: %s", path, wxString::FromUTF8(e.what()));
    }
    Command* end =
        Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_PROJECT_MERGE, target));
    if (start)
        start->bundleWith(end);
    if (!merged) {
        // The stack took back what the merge ran; the empty bracket goes as well.
        CommandRegistry::undo(target);
        CommandRegistry::setDirty(target, wasDirty);
        showFileErrorDlg(wxFileName(path).GetFullName());
        return false;
    }
    CrashGuard::getShPtr()->write(CrashGuard::KEY_DIRTY_STATE, CrashGuard::VALUE_DIRTY);
    return true;
}
