// The main window's file exports: one text or all texts as DOCX or subtitles, the workbook, the
// project reports, the REFI-QDA exchange files and the print view page. Each asks for a target,
// builds its exporter on the GUI thread, runs it on a worker beside the window (the status line
// shows its progress, a click there or Escape stops it), and tells the user how it ended. The
// exporters assemble their files in the private temporary folder or beside the target and
// replace the target only when everything was written, so a failed or stopped export leaves an
// existing file as it was.

#include "app/ExportJob.h"
#include "app/MainFrame.h"
#include "commands/ProjectMapping.h"
#include "controllers/SearchFilterEditorController.h"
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
#include "export/views/DocxAIDialogViewExporter.h"
#include "export/views/DocxSearchViewExporter.h"
#include "export/views/DocxSelectionViewExporter.h"
#include "export/views/DocxSummaryViewExporter.h"
#include "export/views/DocxTextViewExporter.h"
#include "export/xhtml/XhtmlWriter.h"
#include "export/xlsx/ExcelExporter.h"
#include "filedialogs/ExportOptionsHook.h"
#include "filedialogs/Files.h"
#include "filekinds/FileDialogResult.h"
#include "files/FileUtils.h"
#include "filters/SearchFilter.h"
#include "filters/SummaryFilter.h"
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
#include "utils/MainLoopGate.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"
#include "utils/SafeThread.h"
#include "utils/TempFolder.h"
#include "views/AIDialogViewArea.h"
#include "views/SearchViewArea.h"
#include "views/SelectiveViewArea.h"
#include "views/SummaryViewArea.h"
#include "views/Table.h"
#include "views/TableViewArea.h"
#include "views/TextViewArea.h"
#include "views/ViewPanelArea.h"
#include "views/ViewRTFExportable.h"
#include "views/ViewSelector.h"

#include <wx/datetime.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#include <exception>
#include <optional>
#include <set>
#include <stdexcept>
#include <system_error>
#include <thread>

std::function<void(const std::filesystem::path&)> MainFrame::exportWorkerHook;

namespace {

/// The longest proposed file name in bytes: the file systems allow 255, and the dialog adds the
/// extension (and a copy suffix the user may type).
constexpr std::size_t MAX_PROPOSAL_BYTES = 200;

/// How often the status line shows the running export's progress.
constexpr int EXPORT_PROGRESS_MS = 100;
constexpr int EXPORT_TIMER_ID = 126;

/// The outcome of a worker's failure as a file operation: false, with the reason logged.
bool reportFailure(const std::filesystem::path& target, const std::exception_ptr& failure) {
    return FileUtils::tryAndCatchFileOperation(target, [&] {
        std::rethrow_exception(failure);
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

} // namespace

ExportSnapshot::ExportSnapshot() : pair_(MainFrame::createProjectSnapshotForExport()) {}

ExportSnapshot::~ExportSnapshot() {
    release();
}

void ExportSnapshot::release() {
    if (pair_.first)
        ProjectRegistry::remove(pair_.first);
    pair_.first.reset();
}

ExportJob::~ExportJob() {
    if (timer)
        timer->Stop();
    if (thread.joinable())
        thread.join();
}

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

/// A subtitle export's work: a text that has neither timestamps nor a recording of known length
/// is noted in `untimed` (read once the worker has ended) and fails the export.
std::function<void()> srtWork(std::function<void()> work,
                              std::shared_ptr<std::optional<kastr>> untimed) {
    return [work = std::move(work), untimed = std::move(untimed)] {
        try {
            work();
        } catch (const SrtWithoutTimesError& e) {
            *untimed = e.title();
            throw;
        }
    };
}

/// The failure's message naming the untimed text, when there was one.
std::set<std::string> srtErrors(const std::shared_ptr<std::optional<kastr>>& untimed) {
    std::set<std::string> errors;
    if (*untimed)
        errors.insert(
            wxString::Format(uiText("SRT_WITHOUT_TIMES"), Converter::kastr2wxstr(**untimed))
                .utf8_string());
    return errors;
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
    Bind(wxEVT_TIMER, &MainFrame::onExportTimer, this, EXPORT_TIMER_ID);
    Bind(wxEVT_CHAR_HOOK, &MainFrame::onExportCharHook, this);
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
        auto snapshot = std::make_shared<ExportSnapshot>();
        if (!snapshot->project())
            return;
        if (id == ToolBar::EXPORT_AI_DOCUMENTATION_ID)
            exportAIDocumentation(snapshot);
        else if (id == ToolBar::EXPORT_CASES_ID)
            exportCaseSummaries(snapshot);
        else if (id == ToolBar::EXPORT_THEMATIC_ID)
            exportCodesAndQuotes(snapshot);
        else
            exportGroupComments(snapshot);
        return;
    }
    default:
        return;
    }
}

// --- the worker ----------------------------------------------------------------------------------

void MainFrame::startExport(const std::filesystem::path& target, std::function<void()> work,
                            std::function<void(bool ok)> finish,
                            std::shared_ptr<ExportSnapshot> snapshot) {
    auto job = std::make_shared<ExportJob>();
    job->target = target;
    job->work = std::move(work);
    job->finish = std::move(finish);
    job->snapshot = std::move(snapshot);
    // Waits behind a running load, save or export; a load or export asked for meanwhile waits
    // for this one.
    opToken.startOrDeferWithLease([this, job](OpToken::Lease lease) mutable {
        job->lease = std::move(lease);
        launchExport(std::move(job));
    });
}

void MainFrame::launchExport(std::shared_ptr<ExportJob> shared) {
    // The token's operation held the only other reference; the window owns the job from here.
    auto job = std::make_unique<ExportJob>();
    std::swap(job->target, shared->target);
    std::swap(job->work, shared->work);
    std::swap(job->finish, shared->finish);
    std::swap(job->snapshot, shared->snapshot);
    job->lease = std::move(shared->lease);
    shared.reset();

    ExportJob* raw = job.get();
    exportJob = std::move(job);
    raw->timer = std::make_unique<wxTimer>(this, EXPORT_TIMER_ID);
    raw->timer->Start(EXPORT_PROGRESS_MS);
    StatusController& status = StatusController::getInstance();
    status.setStatusText(uiText("EXPORT_RUNNING"), StatusDisplay::UNTIL_REPLACED, 0, wxNullColour);
    status.setCancelAction([this] { cancelExport(); });
    CallAfterTarget<MainFrame> frame(this);
    try {
        raw->thread = SafeThread::create("Export", [raw, frame] {
            try {
                const WorkProgress::Scope scope(raw->progress);
                if (MainFrame::exportWorkerHook)
                    MainFrame::exportWorkerHook(raw->target);
                raw->work();
            } catch (const std::exception&) {
                raw->failure = std::current_exception();
            } catch (...) {
                raw->failure = std::make_exception_ptr(std::runtime_error("unknown error"));
            }
            // The outcome is handled from the top of the main loop: it may show a box, and the
            // next operation follows it.
            SafeCallAfter(frame, [](MainFrame& window) {
                CallAfterTarget<MainFrame> again(&window);
                MainLoopGate::runAtTop([again] {
                    SafeCallAfter(again, [](MainFrame& w) { w.onExportWorkerDone(); });
                });
            });
        });
    } catch (const std::system_error& e) {
        wxLogWarning("The export could not start a thread: %s", e.what());
        raw->failure = std::make_exception_ptr(std::runtime_error(e.what()));
        onExportWorkerDone();
    }
}

void MainFrame::onExportTimer(wxTimerEvent&) {
    if (!exportJob)
        return;
    StatusController::getInstance().setStatusText(uiText("EXPORT_RUNNING"),
                                                  StatusDisplay::UNTIL_REPLACED,
                                                  exportJob->progress.percent(), wxNullColour);
}

void MainFrame::onExportCharHook(wxKeyEvent& event) {
    if (exportJob && event.GetKeyCode() == WXK_ESCAPE && !event.HasAnyModifiers()) {
        cancelExport();
        return;
    }
    event.Skip();
}

bool MainFrame::isExportRunning() const {
    return static_cast<bool>(exportJob);
}

int MainFrame::exportProgress() const {
    return exportJob ? exportJob->progress.percent() : -1;
}

void MainFrame::cancelExport() {
    if (exportJob)
        exportJob->progress.requestStop();
}

void MainFrame::abandonExport() {
    if (!exportJob)
        return;
    exportJob->progress.requestStop();
    // The destructor joins the worker before the snapshot goes; the outcome is dropped.
    exportJob.reset();
    StatusController::getInstance().setCancelAction({});
}

void MainFrame::onExportWorkerDone() {
    std::unique_ptr<ExportJob> job = std::move(exportJob);
    if (!job)
        return;
    if (job->thread.joinable())
        job->thread.join();
    job->timer.reset();
    StatusController& status = StatusController::getInstance();
    status.setCancelAction({});
    // A stop that came after the target was replaced is too late: the export finished.
    if (job->failure && job->progress.stopRequested()) {
        status.setStatusText(uiText("EXPORT_CANCELLED"));
        return; // the lease goes with the job, after the snapshot
    }
    const bool ok = !job->failure || reportFailure(job->target, job->failure);
    if (job->finish)
        job->finish(ok);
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
    startExport(
        target, [exporter, text, target] { exporter->doExport(text, target); },
        [this](bool ok) { showExportResult(!ok, false, {}, {}); });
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
    auto exporter = std::make_shared<SrtTextExporter>(srtExportOptions());
    const std::filesystem::path target = result.getFirstPath();
    auto untimed = std::make_shared<std::optional<kastr>>();
    startExport(
        target, srtWork([exporter, text, target] { exporter->doExport(text, target); }, untimed),
        [this, untimed](bool ok) { showExportResult(!ok, false, srtErrors(untimed), {}, true); });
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
    auto snapshot = std::make_shared<ExportSnapshot>();
    if (!snapshot->project()) {
        showExportResult(true, false, {}, {});
        return;
    }
    auto all = std::make_shared<AllTextsExporter>(exporter, snapshot->project());
    auto untimed = std::make_shared<std::optional<kastr>>();
    // Told like the export of one text: an archive that could not be written is no silent loss.
    startExport(
        target, srtWork([all, target] { all->doExport(target); }, untimed),
        [this, untimed](bool ok) { showExportResult(!ok, false, srtErrors(untimed), {}, true); },
        snapshot);
}

// --- the workbook --------------------------------------------------------------------------------

void MainFrame::exportTable(bool currentView) {
    const wxString title = uiText("EXPORT_TABLE_TITLE");
    const FileDialogResult result =
        Files::choseSavePath(this, title, exportFileNameProposal(title), {DescriptorEnum::XLSX});
    if (!result.hasOnePath())
        return;
    const std::filesystem::path target = result.getFirstPath();
    if (currentView) {
        exportShownTable(target);
        return;
    }
    // The export menu's entry writes the whole project, from a snapshot, since the worker reads
    // it while the user goes on.
    auto snapshot = std::make_shared<ExportSnapshot>();
    if (!snapshot->project()) {
        showExportResult(true, false, {}, {});
        return;
    }
    auto exporter = std::make_shared<ExcelExporter>(snapshot->project(), nullptr);
    startExport(
        target,
        [exporter, target] {
            exporter->doExport(target.string(), ExcelExportType::ALL_CODES_AND_TEXTS);
        },
        [this, exporter, target](bool ran) {
            std::set<std::string> errors = exporter->getErrors();
            if (!ran)
                errors.insert("Error writing file \"" + target.string() + "\"");
            const std::set<std::string> warnings = exporter->getWarnings();
            showExportResult(!errors.empty(), !warnings.empty(), errors, warnings);
        },
        snapshot);
}

TableData* MainFrame::shownTableData() const {
    View* view = viewPanelArea ? viewPanelArea->getView(TableViewArea::WINDOW_ID) : nullptr;
    auto* tables = dynamic_cast<TableViewArea*>(view);
    Table* table = tables ? tables->getActiveTable() : nullptr;
    return table ? table->getTableData() : nullptr;
}

void MainFrame::exportShownTable(const std::filesystem::path& target) {
    // Read after the dialog: the shown table may have changed or gone meanwhile. Its data
    // belongs to the live table, which the user's next command changes and only the GUI thread
    // may read: the workbook is written here, as a shown table's export is short. Without a
    // table (or with an empty one) the exporter reports the table as invalid.
    ExcelExporter exporter(Project::getActiveProject(), shownTableData());
    bool ran = true;
    try {
        if (MainFrame::exportWorkerHook)
            MainFrame::exportWorkerHook(target);
        exporter.doExport(target.string(), ExcelExportType::CURRENT_VIEW);
    } catch (const std::exception& e) {
        wxLogWarning("The export of the shown table failed: %s", e.what());
        ran = false;
    }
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
    if (auto* selectionView = dynamic_cast<SelectiveViewArea*>(view)) {
        exportSelectionView(*selectionView);
        return;
    }
    if (auto* textView = dynamic_cast<TextViewArea*>(view)) {
        exportTextView(*textView);
        return;
    }
    if (auto* summaryView = dynamic_cast<SummaryViewArea*>(view)) {
        exportSummaryView(*summaryView);
        return;
    }
    if (dynamic_cast<TableViewArea*>(view)) {
        exportTable(true);
        return;
    }
    if (auto* searchView = dynamic_cast<SearchViewArea*>(view)) {
        exportSearchView(*searchView);
        return;
    }
    if (auto* dialogView = dynamic_cast<AIDialogViewArea*>(view)) {
        exportAIDialogView(*dialogView);
        return;
    }
}

void MainFrame::exportAIDialogView(AIDialogViewArea& view) {
    const AIDialogViewExportData data = view.getExportData();
    if (data.dialogName.empty())
        return;
    const wxString name = uiText("AI_DIALOG") + " " + Converter::kastr2wxstr(data.dialogName);
    const wxWeakRef<AIDialogViewArea> shown(&view);
    const FileDialogResult result =
        Files::choseSavePath(this, uiText("EXPORT_AI_DIALOG_VIEW"), exportFileNameProposal(name),
                             {DescriptorEnum::DOCX});
    if (!result.hasOnePath() || !shown)
        return;
    // The editors may have been filled anew while the dialog was open, which replaces their
    // blocks: the record is read again now, and written only while it shows the same dialog.
    AIDialogViewExportData now = shown->getExportData();
    if (now.dialogName != data.dialogName)
        return;
    auto exporter = std::make_shared<DocxAIDialogViewExporter>(std::move(now));
    exporter->setDocxOptions(DocxOptions::fromPreferences());
    // The exporter reads the editors' blocks, which only the GUI thread may touch.
    const std::filesystem::path target = result.getFirstPath();
    runViewExport("AI dialog view", target, *exporter, [&] { exporter->doExport(target); });
}

void MainFrame::runViewExport(const char* view, const std::filesystem::path& target,
                              const DocxExporterBase& exporter, const std::function<void()>& run) {
    bool failed = false;
    try {
        if (MainFrame::exportWorkerHook)
            MainFrame::exportWorkerHook(target);
        run();
    } catch (const std::exception& e) {
        wxLogWarning("The export of the %s failed: %s", view, e.what());
        failed = true;
    }
    showExportResult(failed, !failed && exporter.withWarnings(), {}, {});
}

void MainFrame::exportSelectionView(SelectiveViewArea& view) {
    const wxString name = exportFileNameProposal(uiText("SELECTION")) + " " +
                          wxDateTime::Now().Format("%Y-%m-%d_%H%M");
    const FileDialogResult result =
        Files::choseSavePath(this, uiText("EXPORT_SELECTION_VIEW"), name, {DescriptorEnum::DOCX});
    if (!result.hasOnePath())
        return;
    // Built after the dialog from what both sides show now; the exporter reads the editors'
    // blocks, which only the GUI thread may touch while the user types on.
    auto exporter = std::make_shared<DocxSelectionViewExporter>(view.getExportData());
    exporter->setDocxOptions(DocxOptions::fromPreferences());
    const std::filesystem::path target = result.getFirstPath();
    runViewExport("selection view", target, *exporter, [&] { exporter->doExport(target); });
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
    const FileDialogResult result = Files::choseSavePath(
        this, uiText("EXPORT_TEXT_VIEW"), exportFileNameProposal(name), {DescriptorEnum::DOCX});
    if (!result.hasOnePath())
        return;
    // Built after the dialog: the text may have gone, and the blocks are read now.
    const std::shared_ptr<Text> still = shown.lock();
    if (!still || DocumentRegistry::getIndex(still.get()) < 0)
        return;
    Editor* editor = view.getEditor();
    auto exporter = std::make_shared<DocxTextViewExporter>(
        still, editor ? editor->getModel().getStartBlock() : nullptr);
    exporter->setDocxOptions(DocxOptions::fromPreferences());
    // The view's export reads the editor's blocks, which only the GUI thread may touch while
    // the user types on: it runs here, as one text's export takes well under a second.
    const std::filesystem::path target = result.getFirstPath();
    runViewExport("text view", target, *exporter, [&] { exporter->doExport(target); });
}

void MainFrame::exportSearchView(SearchViewArea& view) {
    const wxString name = exportFileNameProposal(uiText("SEARCH_IN_VIEW")) + " " +
                          wxDateTime::Now().Format("%Y-%m-%d_%H%M");
    const wxWeakRef<SearchViewArea> shown(&view);
    const FileDialogResult result =
        Files::choseSavePath(this, uiText("EXPORT_SEARCH_VIEW"), name, {DescriptorEnum::DOCX});
    if (!result.hasOnePath() || !shown)
        return;
    // Built after the dialog from what the view shows now: the filter's search and the result
    // editor's blocks, which only the GUI thread may read, so it runs here.
    SearchFilter* filter = shown->getFilter();
    Editor* editor = shown->getEditor();
    if (!filter)
        return;
    // Every hit is known once the search has returned: a result still being filled in is
    // completed first, so that the file holds the whole result, not the part shown so far.
    if (SearchFilterEditorController* results = shown->getSearchFilterEditorController())
        results->completeFill();
    auto exporter = std::make_shared<DocxSearchViewExporter>(
        filter->getData(), editor ? editor->getModel().getStartBlock() : nullptr,
        DocxSearchViewExporter::wordRangeFromPreferences());
    exporter->setDocxOptions(DocxOptions::fromPreferences());
    const std::filesystem::path target = result.getFirstPath();
    runViewExport("search view", target, *exporter, [&] { exporter->doExport(target); });
}

void MainFrame::exportSummaryView(SummaryViewArea& view) {
    SummaryFilter* filter = view.getFilter();
    if (!filter || filter->getData().empty())
        return;
    const wxString name =
        exportFileNameProposal(uiText("SUMMARY")) + " " + wxDateTime::Now().Format("%Y-%m-%d_%H%M");
    const FileDialogResult result =
        Files::choseSavePath(this, uiText("EXPORT_SUMMARY_VIEW"), name, {DescriptorEnum::DOCX});
    if (!result.hasOnePath())
        return;
    // Built after the dialog, from what the filter and the editor hold now.
    Editor* editor = view.getEditor();
    auto exporter = std::make_shared<DocxSummaryViewExporter>(
        filter->getData(), editor ? editor->getModel().getStartBlock() : nullptr);
    exporter->setDocxOptions(DocxOptions::fromPreferences());
    // The export reads the editor's blocks, which only the GUI thread may touch: it runs here,
    // as the text view's does.
    const std::filesystem::path target = result.getFirstPath();
    runViewExport("summary view", target, *exporter, [&] { exporter->doExport(target); });
}

// --- the project reports -------------------------------------------------------------------------

void MainFrame::exportReport(
    const wxString& title, const wxString& name, const std::shared_ptr<ExportSnapshot>& snapshot,
    const std::function<std::shared_ptr<DocxExporterBase>()>& makeExporter,
    const std::function<void(DocxExporterBase&, const std::filesystem::path&)>& run) {
    const FileDialogResult result =
        Files::choseSavePath(this, title, exportFileNameProposal(name), {DescriptorEnum::DOCX});
    if (!result.hasOnePath())
        return;
    const std::shared_ptr<DocxExporterBase> exporter = makeExporter();
    if (!exporter)
        return;
    const std::filesystem::path target = result.getFirstPath();
    startExport(
        target, [exporter, run, target] { run(*exporter, target); },
        [this, exporter, snapshot](bool ok) {
            // The copy goes before the user is told: no box waits while it is still registered.
            snapshot->release();
            showExportResult(!ok, ok && exporter->withWarnings(), {}, {});
        },
        snapshot);
}

void MainFrame::exportAIDocumentation(const std::shared_ptr<ExportSnapshot>& snapshot) {
    const wxString title = uiText("EXPORT_AI_DOCUMENTATION_TITLE");
    exportReport(
        title, title, snapshot,
        [&] { return std::make_shared<DocxAIDocumentationExporter>(snapshot->project()); },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxAIDocumentationExporter&>(e).doExport(target);
        });
}

void MainFrame::exportCodesAndQuotes(const std::shared_ptr<ExportSnapshot>& snapshot) {
    const wxString title = uiText("EXPORT_THEMATIC_SUMMARIES_TITLE");
    exportReport(
        title, title, snapshot,
        [&] {
            return std::make_shared<DocxCodesystemExporter>(snapshot->project()->getRootCode());
        },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxCodesystemExporter&>(e).doExport(target);
        });
}

void MainFrame::exportGroupComments(const std::shared_ptr<ExportSnapshot>& snapshot) {
    const wxString title = uiText("EXPORT_GROUP_COMMENTS_TITLE");
    exportReport(
        title, title, snapshot,
        [&] { return std::make_shared<DocxGroupCommentsExporter>(snapshot->project()); },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxGroupCommentsExporter&>(e).doExport(target);
        });
}

void MainFrame::exportCaseSummaries(const std::shared_ptr<ExportSnapshot>& snapshot) {
    const wxString title = uiText("EXPORT_CASE_SUMMARIES_TITLE");
    exportReport(
        title, title, snapshot,
        [&] { return std::make_shared<DocxCaseSummariesExporter>(snapshot->project()); },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxCaseSummariesExporter&>(e).doExport(target);
        });
}

void MainFrame::exportAIDialog(const std::shared_ptr<AIDialog>& dialog) {
    if (!dialog)
        return;
    auto snapshot = std::make_shared<ExportSnapshot>();
    if (!snapshot->project() || !snapshot->mapping())
        return;
    const std::shared_ptr<AIDialog> copy =
        std::dynamic_pointer_cast<AIDialog>(snapshot->mapping()->getMapping(dialog));
    if (!copy)
        return;
    exportReport(
        uiText("EXPORT_AI_DOCUMENTATION_TITLE"),
        uiText("AI_DIALOG") + " " + Converter::kastr2wxstr(copy->getName()), snapshot,
        [&] { return std::make_shared<DocxAIDocumentationExporter>(snapshot->project(), copy); },
        [](DocxExporterBase& e, const std::filesystem::path& target) {
            static_cast<DocxAIDocumentationExporter&>(e).doExport(target);
        });
}

// --- the result ----------------------------------------------------------------------------------

void MainFrame::showExportResult(bool failed, bool withWarnings, std::set<std::string> errors,
                                 std::set<std::string> warnings, bool refused) {
    StatusController& status = StatusController::getInstance();
    if (failed || !errors.empty()) {
        // A refusal is no failed save: the status line tells the refusal in short (subtitles
        // are the only export that refuses a text, one without times).
        if (refused && !errors.empty())
            status.setErrorText(uiText("SRT_WITHOUT_TIMES_STATUS"));
        else
            status.setErrorText(uiText("SAVE_FILE_FAILED_STATUS"));
        // The reasons of a refused export are its cause: the guess of a write-protected place
        // stands only for a write that failed.
        wxString text = refused ? wxString() : uiText("SAVE_FILE_ERROR");
        for (const std::string& error : errors)
            text += (text.empty() ? "" : "\n") + wxString::FromUTF8(error);
        MessageDlg::notify(this, text.empty() ? uiText("SAVE_FILE_ERROR") : text);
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
    auto snapshot = std::make_shared<ExportSnapshot>();
    if (!snapshot->project())
        return;
    auto error = std::make_shared<std::string>();
    // The sources' DOCX copies follow the user's paragraph styles, read here on the GUI thread.
    const DocxOptions options = DocxOptions::fromPreferences();
    const std::shared_ptr<Project> project = snapshot->project();
    startExport(
        target,
        [codebook, project, target, options, error] {
            const bool written = codebook ? writeQdcFile(project, target, error.get())
                                          : writeQdpxFile(project, target, options, error.get());
            if (!written)
                throw std::runtime_error(*error);
        },
        [this, target, error, snapshot](bool ok) {
            snapshot->release();
            if (ok) {
                StatusController::getInstance().setStatusText(uiText("EXPORT_FINISHED"));
                return;
            }
            if (error->empty())
                *error = "Error writing file \"" + target.string() + "\"";
            StatusController::getInstance().setErrorText(uiText("SAVE_FILE_FAILED_STATUS"));
            MessageDlg::notify(this, uiText("SAVE_FILE_ERROR") + "\n" + wxString::FromUTF8(*error));
        },
        snapshot);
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
    if (!LinkLauncher::get().openLocalFile(page, folder)) {
        // The page is there; only the browser to show it is missing: the user can open it.
        wxLogWarning("No browser took the print view %s", page.string());
        MessageDlg::notify(this, wxString::Format(uiText("PRINT_VIEW_NOT_OPENED"),
                                                  wxString::FromUTF8(page.string())));
    }
}
