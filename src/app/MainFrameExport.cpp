// The main window's file exports: one text or all texts as DOCX or subtitles, the workbook, the
// project reports, the REFI-QDA exchange files and the print view page. Each asks for a target,
// builds its exporter on the GUI thread, runs it on a worker that the GUI thread waits for, and
// tells the user how it ended. The exporters assemble their files in the private temporary folder
// and replace the target only when everything was written, so a failed export leaves an existing
// file as it was.

#include "app/MainFrame.h"
#include "commands/ProjectMapping.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/MessageDlg.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "export/RefiExport.h"
#include "export/docx/AllTextsExporter.h"
#include "export/docx/DocxAIDocumentationExporter.h"
#include "export/docx/DocxCaseSummariesExporter.h"
#include "export/docx/DocxCodesystemExporter.h"
#include "export/docx/DocxGroupCommentsExporter.h"
#include "export/docx/DocxOptions.h"
#include "export/docx/DocxTextExporter.h"
#include "export/srt/SrtTextExporter.h"
#include "export/views/DocxTextViewExporter.h"
#include "export/xhtml/XhtmlWriter.h"
#include "export/xlsx/ExcelExporter.h"
#include "filedialogs/ExportOptionsHook.h"
#include "filedialogs/Files.h"
#include "filekinds/FileDialogResult.h"
#include "files/FileUtils.h"
#include "gui/GuiColours.h"
#include "mainframe/StatusController.h"
#include "mainframe/ToolBar.h"
#include "managers/AIDialogManager.h"
#include "managers/TextManager.h"
#include "media/MediaUtils.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/LinkLauncher.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/SafeThread.h"
#include "utils/TempFolder.h"
#include "views/TextViewArea.h"
#include "views/ViewRTFExportable.h"
#include "views/ViewSelector.h"

#include <wx/log.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>

std::function<void(const std::filesystem::path&)> MainFrame::exportWorkerHook;

namespace {

/// The longest proposed file name in bytes: the file systems allow 255, and the dialog adds the
/// extension (and a copy suffix the user may type).
constexpr std::size_t MAX_PROPOSAL_BYTES = 200;

/// Runs the work on a worker thread and waits for it. What the work raises is raised again here,
/// after the join, so the caller's file operation reports it: an exception never ends the
/// process from the worker.
void runJoined(const std::filesystem::path& target, const std::function<void()>& work) {
    std::exception_ptr failure;
    std::thread worker = SafeThread::create("Export", [&] {
        try {
            if (MainFrame::exportWorkerHook)
                MainFrame::exportWorkerHook(target);
            work();
        } catch (const std::exception&) {
            failure = std::current_exception();
        } catch (...) {
            failure = std::make_exception_ptr(std::runtime_error("unknown error"));
        }
    });
    worker.join();
    if (failure)
        std::rethrow_exception(failure);
}

/// The export as a file operation: false, with the reason logged, when it raised.
bool runExport(const std::filesystem::path& target, const std::function<void()>& work) {
    return FileUtils::tryAndCatchFileOperation(target, [&] {
        runJoined(target, work);
        return true;
    });
}

/// The DOCX text exporter with the user's export choices of now.
std::shared_ptr<DocxTextExporter> makeDocxTextExporter() {
    auto exporter = std::make_shared<DocxTextExporter>();
    exporter->setTimestampStyle(mainPrefs->GetPrefBool(PREFID_EXPORT_WITH_TIMESTAMPS)
                                    ? TimestampStyle::OWN
                                    : TimestampStyle::NONE);
    exporter->setWithParaNumbers(mainPrefs->GetPrefBool(PREFID_EXPORT_WITH_PARAGRAPH_NUMBERS));
    exporter->setDocxOptions(DocxOptions::fromPreferences());
    return exporter;
}

/// A snapshot project that is removed when the scope ends, whatever happens in it.
class ScopedSnapshot {
public:
    ScopedSnapshot() : pair(MainFrame::createProjectSnapshotForExport()) {}
    ~ScopedSnapshot() { release(); }
    ScopedSnapshot(const ScopedSnapshot&) = delete;
    ScopedSnapshot& operator=(const ScopedSnapshot&) = delete;

    const std::shared_ptr<Project>& project() const { return pair.first; }
    const std::shared_ptr<ProjectMapping>& mapping() const { return pair.second; }
    void release() {
        if (pair.first)
            ProjectRegistry::remove(pair.first);
        pair.first.reset();
    }

private:
    std::pair<std::shared_ptr<Project>, std::shared_ptr<ProjectMapping>> pair;
};

} // namespace

SrtExportOptions MainFrame::srtExportOptions() {
    SrtExportOptions options;
    options.withPersonLabels = mainPrefs->GetPrefBool(PREFID_SRT_EXPORT_WITH_PERSON_LABELS);
    options.splitLongParagraphs = mainPrefs->GetPrefBool(PREFID_SRT_EXPORT_SPLIT_LONG_PARAGRAPHS);
    options.maxCueChars =
        static_cast<int32_t>(mainPrefs->GetPrefInt(PREFID_SRT_EXPORT_MAX_CUE_CHARS));
    options.maxCueDurationMillis = static_cast<int32_t>(
        mainPrefs->GetPrefInt(PREFID_SRT_EXPORT_MAX_CUE_DURATION_SECONDS) * 1000);
    // A text without timestamps takes its times from its recording's length (asked on the
    // export's worker; the hidden player answers within about 2 s).
    options.mediaLength = [](const Text& text) -> std::optional<int32_t> {
        if (text.getMediaFile().empty())
            return std::nullopt;
        return MediaUtils::getInstance().getMediaLengthMillis(
            Converter::kastr2StdPath(text.getMediaFile()));
    };
    return options;
}

namespace {

/// Runs a subtitle export; a text that has neither timestamps nor a recording of known length
/// is named in the failure's message.
bool runSrtExport(const std::filesystem::path& target, const std::function<void()>& work,
                  std::set<std::string>& errors) {
    kastr untimed;
    bool missing = false;
    const bool ok = runExport(target, [&] {
        try {
            work();
        } catch (const SrtWithoutTimesError& e) {
            untimed = e.title();
            missing = true;
            throw;
        }
    });
    if (missing)
        errors.insert(wxString::Format(uiText("SRT_WITHOUT_TIMES"), Converter::kastr2wxstr(untimed))
                          .utf8_string());
    return ok;
}

} // namespace

wxString MainFrame::exportFileNameProposal(const wxString& name) const {
    std::wstring clean = name.ToStdWstring();
    // A title may hold characters that name folders or are not allowed in file names.
    FileUtils::normalizeFilename(clean);
    wxString proposal = Files::buildProjectFileNameProposal(curProjectFile, wxString(clean));
    while (proposal.utf8_str().length() > MAX_PROPOSAL_BYTES)
        proposal.RemoveLast();
    return proposal;
}

void MainFrame::bindExportCommands() {
    for (const auto& type : {wxEVT_MENU, wxEVT_BUTTON}) {
        for (int id : {ToolBar::EXPORT_THEMATIC_ID, ToolBar::EXPORT_CASES_ID,
                       ToolBar::EXPORT_GROUP_COMMENTS_ID, ToolBar::EXPORT_TABLE_ID,
                       ToolBar::EXPORT_ALL_TEXTS_ID, ToolBar::EXPORT_ALL_TEXTS_SRT_ID,
                       ToolBar::EXPORT_AI_DOCUMENTATION_ID, TextManager::ID_EXPORT_DOCX,
                       TextManager::ID_EXPORT_SRT, AIDialogManager::ID_EXPORT,
                       ToolBar::EXPORT_XHTML_ID, ToolBar::EXPORT_VIEW_ID})
            Bind(type, &MainFrame::onExportCommand, this, id);
        Bind(type, &MainFrame::exportQdpx, this, ToolBar::EXPORT_REFI_ID);
    }
}

void MainFrame::onExportCommand(wxCommandEvent& event) {
    runExportCommand(event.GetId());
}

void MainFrame::runExportCommand(int id) {
    switch (id) {
    case TextManager::ID_EXPORT_DOCX:
    case TextManager::ID_EXPORT_SRT: {
        const std::optional<std::shared_ptr<Text>> text =
            textManager ? textManager->getLastClickedText() : std::nullopt;
        if (!text || !*text)
            return;
        if (id == TextManager::ID_EXPORT_DOCX)
            exportText(*text);
        else
            exportTextAsSrt(*text);
        return;
    }
    case AIDialogManager::ID_EXPORT:
        if (aiDialogManager)
            exportAIDialog(aiDialogManager->getLastClickedDialog());
        return;
    case ToolBar::EXPORT_ALL_TEXTS_ID:
        exportAllTexts();
        return;
    case ToolBar::EXPORT_ALL_TEXTS_SRT_ID:
        exportAllTextsAsSrt();
        return;
    case ToolBar::EXPORT_TABLE_ID:
        exportTable(false);
        return;
    case ToolBar::EXPORT_XHTML_ID:
        showPrintView();
        return;
    case ToolBar::EXPORT_VIEW_ID:
        exportView();
        return;
    case ToolBar::EXPORT_AI_DOCUMENTATION_ID:
    case ToolBar::EXPORT_CASES_ID:
    case ToolBar::EXPORT_THEMATIC_ID:
    case ToolBar::EXPORT_GROUP_COMMENTS_ID: {
        ScopedSnapshot snapshot;
        if (!snapshot.project())
            return;
        if (id == ToolBar::EXPORT_AI_DOCUMENTATION_ID)
            exportAIDocumentation(snapshot.project());
        else if (id == ToolBar::EXPORT_CASES_ID)
            exportCaseSummaries(snapshot.project());
        else if (id == ToolBar::EXPORT_THEMATIC_ID)
            exportCodesAndQuotes(snapshot.project());
        else
            exportGroupComments(snapshot.project());
        return;
    }
    default:
        return;
    }
}

// --- texts ---------------------------------------------------------------------------------------

void MainFrame::exportText(const std::shared_ptr<Text>& text) {
    if (!text)
        return;
    const wxString name = uiText("TEXT") + " " + Converter::kastr2wxstr(text->getTitle());
    const FileDialogResult result = Files::choseExportPathWithOptionsWIN(
        this, uiText("EXPORT_TEXT"), exportFileNameProposal(name), {DescriptorEnum::DOCX}, false);
    if (!result.hasOnePath())
        return;
    const std::shared_ptr<DocxTextExporter> exporter = makeDocxTextExporter();
    const std::filesystem::path target = result.getFirstPath();
    const bool ok = runExport(target, [&] { exporter->doExport(text, target); });
    showExportResult(!ok, false, {}, {});
}

void MainFrame::exportTextAsSrt(const std::shared_ptr<Text>& text) {
    if (!text)
        return;
    const wxString name = uiText("TEXT") + " " + Converter::kastr2wxstr(text->getTitle());
    const FileDialogResult result = Files::choseExportPathWithOptionsWIN(
        this, uiText("EXPORT_TEXT_SRT_TITLE"), exportFileNameProposal(name), {DescriptorEnum::SRT},
        true);
    if (!result.hasOnePath())
        return;
    SrtTextExporter exporter(srtExportOptions());
    const std::filesystem::path target = result.getFirstPath();
    std::set<std::string> errors;
    const bool ok = runSrtExport(
        target, [&] { exporter.doExport(text, target); }, errors);
    showExportResult(!ok, false, errors, {});
}

void MainFrame::exportAllTexts() {
    const FileDialogResult result = Files::choseExportPathWithOptionsWIN(
        this, uiText("EXPORT_ALL_TEXTS_TITLE"), exportFileNameProposal(uiText("ALL_TEXTS")),
        {DescriptorEnum::ZIP_DOCX}, false);
    if (result.hasOnePath())
        exportAllTextsTo(false, result.getFirstPath());
}

void MainFrame::exportAllTextsAsSrt() {
    const wxString title = uiText("EXPORT_TEXT_SRT_TITLE");
    const FileDialogResult result = Files::choseExportPathWithOptionsWIN(
        this, title, exportFileNameProposal(title), {DescriptorEnum::ZIP_SRT}, true);
    if (result.hasOnePath())
        exportAllTextsTo(true, result.getFirstPath());
}

void MainFrame::exportAllTextsTo(bool subtitles, const std::filesystem::path& target) {
    std::shared_ptr<TextExporter> exporter;
    if (subtitles)
        exporter = std::make_shared<SrtTextExporter>(srtExportOptions());
    else
        exporter = makeDocxTextExporter();
    bool ok = false;
    std::set<std::string> errors;
    {
        ScopedSnapshot snapshot;
        if (snapshot.project()) {
            const AllTextsExporter all(exporter, snapshot.project());
            ok = runSrtExport(
                target, [&] { all.doExport(target); }, errors);
        }
    }
    // Told like the export of one text: an archive that could not be written is no silent loss.
    showExportResult(!ok, false, errors, {});
}

// --- the workbook --------------------------------------------------------------------------------

void MainFrame::exportTable(bool currentView) {
    const wxString title = uiText("EXPORT_TABLE_TITLE");
    const FileDialogResult result =
        Files::choseSavePath(this, title, exportFileNameProposal(title), {DescriptorEnum::XLSX});
    if (!result.hasOnePath())
        return;
    // The table view's own table comes with the view exports; the export menu's entry writes
    // the whole project.
    ExcelExporter exporter(Project::getActiveProject(), nullptr);
    const std::filesystem::path target = result.getFirstPath();
    const ExcelExportType type =
        currentView ? ExcelExportType::CURRENT_VIEW : ExcelExportType::ALL_CODES_AND_TEXTS;
    const bool ran = runExport(target, [&] { exporter.doExport(target.string(), type); });
    std::set<std::string> errors = exporter.getErrors();
    if (!ran)
        errors.insert("Error writing file \"" + target.string() + "\"");
    const std::set<std::string> warnings = exporter.getWarnings();
    showExportResult(!errors.empty(), !warnings.empty(), errors, warnings);
}

// --- the shown view ------------------------------------------------------------------------------

void MainFrame::exportView() {
    View* view = viewSelector ? viewSelector->getSelectedView() : nullptr;
    if (!view)
        return;
    // What was typed just now is part of what the user sees.
    commitActiveEditorBuffer();
    if (auto* textView = dynamic_cast<TextViewArea*>(view)) {
        exportTextView(*textView);
        return;
    }
}

void MainFrame::exportTextView(TextViewArea& view) {
    const std::unique_ptr<RTFExportData> data = view.getRTFExportData();
    if (!data || data->texts.empty())
        return;
    const std::weak_ptr<Text> shown = data->texts.front();
    // A text deleted since the view showed it (the undo history may still hold it) is no
    // longer the view's.
    const std::shared_ptr<Text> text = shown.lock();
    if (!text || DocumentRegistry::getIndex(text.get()) < 0)
        return;
    const wxString name = uiText("TEXT") + " " + Converter::kastr2wxstr(text->getTitle());
    Editor* editor = view.getEditor();
    reportExport(exportReport(
        uiText("EXPORT_TEXT_VIEW"), name,
        [&]() -> std::shared_ptr<DocxExporterBase> {
            // Built after the dialog: the text may have gone, and the blocks are read now.
            const std::shared_ptr<Text> still = shown.lock();
            if (!still || DocumentRegistry::getIndex(still.get()) < 0)
                return nullptr;
            auto exporter = std::make_shared<DocxTextViewExporter>(
                still, editor ? editor->getModel().getStartBlock() : nullptr);
            exporter->setDocxOptions(DocxOptions::fromPreferences());
            return exporter;
        },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxTextViewExporter&>(e).doExport(target);
        }));
}

// --- the project reports -------------------------------------------------------------------------

std::optional<std::pair<bool, bool>> MainFrame::exportReport(
    const wxString& title, const wxString& name,
    const std::function<std::shared_ptr<DocxExporterBase>()>& makeExporter,
    const std::function<void(DocxExporterBase&, const std::filesystem::path&)>& run) {
    const FileDialogResult result =
        Files::choseSavePath(this, title, exportFileNameProposal(name), {DescriptorEnum::DOCX});
    if (!result.hasOnePath())
        return std::nullopt;
    const std::shared_ptr<DocxExporterBase> exporter = makeExporter();
    if (!exporter)
        return std::nullopt;
    const std::filesystem::path target = result.getFirstPath();
    const bool ok = runExport(target, [&] { run(*exporter, target); });
    return std::make_pair(ok, ok && exporter->withWarnings());
}

void MainFrame::reportExport(const std::optional<std::pair<bool, bool>>& outcome) {
    if (outcome)
        showExportResult(!outcome->first, outcome->second, {}, {});
}

void MainFrame::exportAIDocumentation(const std::shared_ptr<Project>& project) {
    const wxString title = uiText("EXPORT_AI_DOCUMENTATION_TITLE");
    reportExport(exportReport(
        title, title, [&] { return std::make_shared<DocxAIDocumentationExporter>(project); },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxAIDocumentationExporter&>(e).doExport(target);
        }));
}

void MainFrame::exportCodesAndQuotes(const std::shared_ptr<Project>& project) {
    const wxString title = uiText("EXPORT_THEMATIC_SUMMARIES_TITLE");
    reportExport(exportReport(
        title, title,
        [&] { return std::make_shared<DocxCodesystemExporter>(project->getRootCode()); },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxCodesystemExporter&>(e).doExport(target);
        }));
}

void MainFrame::exportGroupComments(const std::shared_ptr<Project>& project) {
    const wxString title = uiText("EXPORT_GROUP_COMMENTS_TITLE");
    reportExport(exportReport(
        title, title, [&] { return std::make_shared<DocxGroupCommentsExporter>(project); },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxGroupCommentsExporter&>(e).doExport(target);
        }));
}

void MainFrame::exportCaseSummaries(const std::shared_ptr<Project>& project) {
    const wxString title = uiText("EXPORT_CASE_SUMMARIES_TITLE");
    reportExport(exportReport(
        title, title, [&] { return std::make_shared<DocxCaseSummariesExporter>(project); },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxCaseSummariesExporter&>(e).doExport(target);
        }));
}

void MainFrame::exportAIDialog(const std::shared_ptr<AIDialog>& dialog) {
    if (!dialog)
        return;
    ScopedSnapshot snapshot;
    if (!snapshot.project() || !snapshot.mapping())
        return;
    const std::shared_ptr<AIDialog> copy =
        std::dynamic_pointer_cast<AIDialog>(snapshot.mapping()->getMapping(dialog));
    if (!copy)
        return;
    const std::optional<std::pair<bool, bool>> outcome = exportReport(
        uiText("EXPORT_AI_DOCUMENTATION_TITLE"),
        uiText("AI_DIALOG") + " " + Converter::kastr2wxstr(copy->getName()),
        [&] { return std::make_shared<DocxAIDocumentationExporter>(snapshot.project(), copy); },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxAIDocumentationExporter&>(e).doExport(target);
        });
    // The copy goes before the user is told: no box waits while it is still registered.
    snapshot.release();
    reportExport(outcome);
}

// --- the result ----------------------------------------------------------------------------------

void MainFrame::showExportResult(bool failed, bool withWarnings, std::set<std::string> errors,
                                 std::set<std::string> warnings) {
    StatusController& status = StatusController::getInstance();
    if (failed || !errors.empty()) {
        status.setErrorText(uiText("SAVE_FILE_FAILED_STATUS"));
        wxString text = uiText("SAVE_FILE_ERROR");
        for (const std::string& error : errors)
            text += "\n" + wxString::FromUTF8(error);
        MessageDlg::notify(this, text);
        return;
    }
    status.setStatusText(uiText("EXPORT_FINISHED"));
    if (!warnings.empty()) {
        wxString text;
        for (const std::string& warning : warnings)
            text += "\n" + wxString::FromUTF8(warning);
        MessageDlg::notify(this, text);
    } else if (withWarnings) {
        MessageDlg::notify(this, uiText("EXPORT_FINISHED_WITH_WARNING"));
    }
}

// --- REFI-QDA ------------------------------------------------------------------------------------

void MainFrame::exportQdpx(wxCommandEvent&) {
    const FileDialogResult result =
        Files::choseSavePath(this, uiText("PROJECT_SAVE_DLG_TITLE"), exportFileNameProposal({}),
                             {DescriptorEnum::QDPX, DescriptorEnum::QDC});
    if (!result.hasOnePath())
        return;
    const DescriptorEnum kind = result.getDescriptorEnum();
    if (kind != DescriptorEnum::QDPX && kind != DescriptorEnum::QDC)
        return;
    exportQdpxTo(kind == DescriptorEnum::QDC, result.getFirstPath());
}

void MainFrame::exportQdpxTo(bool codebook, const std::filesystem::path& target) {
    MessageDlg::notifyWithLink(this, uiText(codebook ? "QDC_HINT" : "REFI_HINT"),
                               refiInformationLink(),
                               codebook ? PREFID_HIDE_QDC_HINT : PREFID_HIDE_REFI_HINT);
    std::string error;
    bool ok = false;
    {
        ScopedSnapshot snapshot;
        if (!snapshot.project())
            return;
        if (codebook) {
            ok = writeQdcFile(snapshot.project(), target, &error);
        } else {
            // The sources' DOCX copies follow the user's paragraph styles, read here on the
            // GUI thread.
            const DocxOptions options = DocxOptions::fromPreferences();
            ok = runExport(target, [&] {
                if (!writeQdpxFile(snapshot.project(), target, options, &error))
                    throw std::runtime_error(error);
            });
            if (!ok && error.empty())
                error = "Error writing file \"" + target.string() + "\"";
        }
    }
    if (ok) {
        StatusController::getInstance().setStatusText(uiText("EXPORT_FINISHED"));
        return;
    }
    StatusController::getInstance().setErrorText(uiText("SAVE_FILE_FAILED_STATUS"));
    MessageDlg::notify(this, uiText("SAVE_FILE_ERROR") + "\n" + wxString::FromUTF8(error));
}

bool MainFrame::writeQdpxFile(const std::shared_ptr<Project>& project,
                              const std::filesystem::path& target, const DocxOptions& options,
                              std::string* error) {
    return RefiExport::writeQdpxFile(project, target, RefiExport::docxWriter(options), error);
}

bool MainFrame::writeQdcFile(const std::shared_ptr<Project>& project,
                             const std::filesystem::path& target, std::string* error) {
    return RefiExport::writeQdcFile(project, target, error);
}

// --- print view ----------------------------------------------------------------------------------

namespace {

/// The first selected text that is still one of the project's texts.
std::shared_ptr<Text> firstSelectedText(const TextManager* manager,
                                        const std::shared_ptr<Project>& project) {
    if (!manager || !project)
        return nullptr;
    const auto texts = DocumentRegistry::getAllTexts(project);
    for (const std::weak_ptr<Text>& selected : manager->getSelections()) {
        const std::shared_ptr<Text> text = selected.lock();
        if (text && std::find(texts.begin(), texts.end(), text) != texts.end())
            return text;
    }
    return nullptr;
}

void showPrintViewFailed() {
    StatusController::getInstance().setStatusText(uiText("EXPORT_XHTML_FAILED"), 5000, -1,
                                                  STATUS_ALERT_CLR);
}

} // namespace

bool MainFrame::exportXhtml(const std::shared_ptr<Project>& project,
                            const std::filesystem::path& path) {
    const std::shared_ptr<Text> text = firstSelectedText(textManager, project);
    if (!text)
        return false;
    XhtmlWriter writer(project);
    return FileUtils::streamOperationPrivate(path, [&](FileUtils::OutStream& out) {
        const std::string page = writer.write(text);
        out.write(page.data(), static_cast<std::streamsize>(page.size()));
        return static_cast<bool>(out);
    });
}

void MainFrame::showPrintView() {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!firstSelectedText(textManager, project))
        return;
    std::filesystem::path folder;
    try {
        folder = TempFolder::get();
    } catch (const std::exception& e) {
        wxLogError("No private folder for the print view: %s", e.what());
        showPrintViewFailed();
        return;
    }
    // A new name of its own; the ending makes the browser read the page as HTML, so that its
    // script runs.
    std::string name = (folder / "print-view-XXXXXX.html").string();
    const int fd = ::mkstemps(name.data(), 5);
    if (fd < 0) {
        wxLogError("Cannot create the print view's file: %s", std::strerror(errno));
        showPrintViewFailed();
        return;
    }
    ::close(fd);
    openPrintView(name, folder);
}

void MainFrame::openPrintView(const std::filesystem::path& page,
                              const std::filesystem::path& folder) {
    if (!exportXhtml(Project::getActiveProject(), page)) {
        // A placeholder that was never written goes; a folder in its place stays as it is.
        std::error_code ec;
        if (std::filesystem::is_regular_file(page, ec) && std::filesystem::file_size(page, ec) == 0)
            std::filesystem::remove(page, ec);
        showPrintViewFailed();
        return;
    }
    if (!LinkLauncher::get().openLocalFile(page, folder))
        showPrintViewFailed();
}
