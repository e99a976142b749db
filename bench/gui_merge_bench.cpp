// The main window's merge of a project of 300 texts with 50,000 codings into a loaded copy of
// itself (run under xvfb-run), from the last answer (the identifier; a copy has no differing
// texts) until the merge and the autosave before it are done. Yardstick in the same run: the
// merge command alone on the same projects (as bench/merge_bench runs it) plus an autosave of the
// target. Target: at most 1.1 times the yardstick.
//
// Also the merge of a project whose codes and texts are all new (2,000 codes and 200 texts, then
// four times the codes) into an open project of 1,750 codes, with the main window's managers
// shown: from the last answer until the merge and the managers' updates are done. Targets: under
// 3 s for 2,000 codes, and at most 4.5 times that for four times the codes.
//
// Also the differences box opening with 1,000 rows (until its loop runs), against the same number
// of labels (a name and a note per row) laid out in a plain panel in the same run. Target: at
// most 1.5 times, and 200 ms as a secondary bound.
#include "ProjectGenerator.h"
#include "app/MainFrame.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/FusionProjectCommand.h"
#include "controls/KaLabel.h"
#include "data/Code.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "dialogs/FusionProjectDialogs.h"
#include "export/KaProjectWriter.h"
#include "gui/Fonts.h"
#include "import/KaProjectLoader.h"
#include "lifecycle/CrashGuard.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"
#include "utils/SafeThread.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/apptrait.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/timer.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

fs::path benchFolder() {
    static const fs::path folder = [] {
        char name[] = "/tmp/ka-merge-gui-bench-XXXXXX";
        return fs::path(::mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

/// The generated project's file (the sizes of bench/merge_bench), written once.
const fs::path& sourceFile() {
    static const fs::path file = [] {
        ProjectGeneratorOptions options;
        options.texts = 300;
        options.words = 2000;
        options.codes = 300;
        options.codings = 50000;
        options.aiDialogs = 20;
        options.aiComments = 200;
        const auto project = generateProject(options);
        // No media: a missing media file would stop the load with its error box.
        for (const std::shared_ptr<Text>& text : DocumentRegistry::getAllTexts(project))
            text->setMediaFile(kastr());
        const fs::path path = benchFolder() / "source.kaproject";
        const bool ok = KaProjectWriter::writeKaProjectFile(project, path);
        ProjectRegistry::remove(project);
        return ok ? path : fs::path();
    }();
    return file;
}

MainFrame* gFrame = nullptr;

/// The main window with a loaded copy of the source as the open project.
MainFrame* frame() {
    if (!gFrame) {
        gFrame = new MainFrame;
        gFrame->Show();
        if (!gFrame->loadProject(Converter::stdPath2wxstr(sourceFile())))
            return nullptr;
    }
    return gFrame;
}

void waitForWrites(MainFrame* window) {
    while (window->isAutosaveRunning() || window->isSaveInProgress())
        wxTheApp->ProcessPendingEvents();
}

/// Confirms the identifier box as soon as it shows and notes when.
class IdentifierAnswer : public wxTimer {
public:
    IdentifierAnswer() { Start(5); }
    void Notify() override {
        if (MessageDlg* box = FusionProjectDialogs::getShownIdentificatorDialog();
            box && box->IsShown() && !answered) {
            answered = Clock::now();
            box->close(MessageDlg::ID_OK);
        }
    }
    std::optional<Clock::time_point> answered;
};

void BM_MergeThroughMainFrame(benchmark::State& state) {
    MainFrame* window = frame();
    if (!window) {
        state.SkipWithError("the project could not be loaded");
        return;
    }
    const std::shared_ptr<Project> target = Project::getActiveProject();
    for (auto _ : state) {
        IdentifierAnswer answer;
        const bool merged = window->mergeProject(Converter::stdPath2wxstr(sourceFile()));
        waitForWrites(window);
        const auto done = Clock::now();
        answer.Stop();
        if (!merged || !answer.answered) {
            state.SkipWithError("the merge did not run");
            break;
        }
        state.SetIterationTime(seconds(done - *answer.answered));
        state.PauseTiming();
        CommandRegistry::undo(target);
        state.ResumeTiming();
    }
}

void BM_YardstickMergeCommandAndAutosave(benchmark::State& state) {
    MainFrame* window = frame();
    if (!window) {
        state.SkipWithError("the project could not be loaded");
        return;
    }
    // As bench/merge_bench runs it: into a copy that no window shows (the open project's
    // observers are the main window's part of the cost).
    KaProjectLoader targetLoader;
    if (!targetLoader.loadProject(sourceFile())) {
        state.SkipWithError("the target could not be read");
        return;
    }
    const std::shared_ptr<Project> target = targetLoader.getProject();
    for (auto _ : state) {
        state.PauseTiming();
        KaProjectLoader loader(ProjectRegistry::create(ProjectType::FUSION_SOURCE));
        if (!loader.loadProject(sourceFile())) {
            state.SkipWithError("the source could not be read");
            break;
        }
        const std::shared_ptr<Project> source = loader.getProject();
        state.ResumeTiming();
        const auto t0 = Clock::now();
        Command::execute(FusionProjectCommand::createFusionProjectCommand(target, source, u"B"));
        const auto t1 = Clock::now();
        // The autosave of the open project, a copy of the same file.
        window->autosave(true);
        waitForWrites(window);
        const auto t2 = Clock::now();
        state.SetIterationTime(seconds(t2 - t0));
        state.counters["merge_s"] = seconds(t1 - t0);
        state.counters["autosave_s"] = seconds(t2 - t1);
        state.PauseTiming();
        ProjectRegistry::remove(source);
        CommandRegistry::undo(target);
        state.ResumeTiming();
    }
    ProjectRegistry::remove(target);
}

/// A generated project written to `name` with every code and text renamed by `prefix`, so that
/// nothing of it is found in a project generated with the same options.
fs::path writeRenamedProject(ProjectGeneratorOptions options, const kastr& prefix,
                             const char* name) {
    const auto project = generateProject(options);
    for (const std::shared_ptr<Code>& code : project->getCodes())
        code->setName(prefix + code->getName());
    // No media: a missing media file would stop the load with its error box.
    for (const std::shared_ptr<Text>& text : DocumentRegistry::getAllTexts(project)) {
        text->setTitle(prefix + text->getName());
        text->setMediaFile(kastr());
    }
    const fs::path path = benchFolder() / name;
    const bool ok = KaProjectWriter::writeKaProjectFile(project, path);
    ProjectRegistry::remove(project);
    return ok ? path : fs::path();
}

/// The open project of 1,750 codes that the new codes are merged into.
const fs::path& newCodesTargetFile() {
    static const fs::path file = [] {
        ProjectGeneratorOptions options;
        options.texts = 20;
        options.words = 500;
        options.codes = 1750;
        options.codings = 5000;
        return writeRenamedProject(options, u"Old ", "target-1750.kaproject");
    }();
    return file;
}

/// A project of `codes` new codes and 200 new texts.
fs::path newCodesSourceFile(int codes) {
    ProjectGeneratorOptions options;
    options.texts = 200;
    options.words = 300;
    options.codes = codes;
    options.codings = 4000;
    options.seed = 7;
    return writeRenamedProject(options, u"New ",
                               codes > 2000 ? "new-codes-x4.kaproject" : "new-codes.kaproject");
}

/// The main window with the project of 1,750 codes open. It must be the first to make the
/// shared window (run it alone: --benchmark_filter=MergeNewCodes): loading a second project
/// into the window of the other benchmarks would meet their media files' error boxes.
MainFrame* newCodesFrame() {
    static bool loaded = false;
    if (!gFrame) {
        gFrame = new MainFrame;
        gFrame->Show();
        loaded = !newCodesTargetFile().empty() &&
                 gFrame->loadProject(Converter::stdPath2wxstr(newCodesTargetFile()));
    }
    return loaded ? gFrame : nullptr;
}

void BM_MergeNewCodesThroughMainFrame(benchmark::State& state) {
    MainFrame* window = newCodesFrame();
    const fs::path source = newCodesSourceFile(static_cast<int>(state.range(0)));
    if (!window || source.empty()) {
        state.SkipWithError("run alone (--benchmark_filter=MergeNewCodes), or the projects could "
                            "not be made or loaded");
        return;
    }
    const std::shared_ptr<Project> target = Project::getActiveProject();
    for (auto _ : state) {
        IdentifierAnswer answer;
        const bool merged = window->mergeProject(Converter::stdPath2wxstr(source));
        waitForWrites(window);
        const auto done = Clock::now();
        answer.Stop();
        if (!merged || !answer.answered) {
            state.SkipWithError("the merge did not run");
            break;
        }
        state.SetIterationTime(seconds(done - *answer.answered));
        state.counters["codes"] = static_cast<double>(target->getCodes().size());
        state.PauseTiming();
        CommandRegistry::undo(target);
        state.ResumeTiming();
    }
}

constexpr int DIFFERENCE_ROWS = 1000;

/// Runs `open` and returns the time until the event loop it starts (or the one running) has
/// handled a first call-after.
template <typename Open> double untilLoopRuns(Open open) {
    std::optional<Clock::time_point> reached;
    const auto t0 = Clock::now();
    wxTheApp->CallAfter([&reached] { reached = Clock::now(); });
    open(reached);
    while (!reached)
        wxTheApp->ProcessPendingEvents();
    return seconds(*reached - t0);
}

void BM_DifferencesBoxWith1000Rows(benchmark::State& state) {
    const auto project = ProjectRegistry::create();
    FusionProjectDifferenceDlg::TextDifferences texts;
    for (int i = 0; i < DIFFERENCE_ROWS; ++i)
        texts.emplace_back(
            std::make_shared<Text>(Converter::wxstr2kastr(wxString::Format("Interview %d", i)),
                                   project),
            wxString::Format("From paragraph %d", i % 40 + 1));
    for (auto _ : state) {
        const double took = untilLoopRuns([&](std::optional<Clock::time_point>&) {
            FusionProjectDifferenceDlg box(nullptr, texts, {});
            // Queued after the call-after that takes the time: the box closes right after it.
            wxTheApp->CallAfter([&box] { box.close(MessageDlg::ID_CANCEL); });
            box.open();
        });
        state.SetIterationTime(took);
    }
    ProjectRegistry::remove(project);
}

void BM_YardstickLabelsInAPlainPanel(benchmark::State& state) {
    for (auto _ : state) {
        const double took = untilLoopRuns([](std::optional<Clock::time_point>&) {
            auto* frame =
                new wxFrame(nullptr, wxID_ANY, "labels", wxDefaultPosition, wxSize(436, 400));
            auto* panel = new wxPanel(frame);
            auto* rows = new wxBoxSizer(wxVERTICAL);
            for (int i = 0; i < DIFFERENCE_ROWS; ++i) {
                auto* name = new KaLabel(panel, wxString::Format("Interview %d", i), true);
                name->setFont(FontName::DIALOG_TEXT);
                auto* note = new KaLabel(panel, wxString::Format("From paragraph %d", i % 40 + 1));
                note->setFont(FontName::DIALOG_TEXT);
                auto* row = new wxBoxSizer(wxHORIZONTAL);
                row->Add(name, 2);
                row->AddSpacer(5);
                row->Add(note, 1);
                rows->Add(row, 0, wxEXPAND);
            }
            panel->SetSizer(rows);
            frame->Show();
            panel->Layout();
            wxTheApp->CallAfter([frame] { frame->Destroy(); });
        });
        state.SetIterationTime(took);
        wxTheApp->ProcessPendingEvents();
    }
}

BENCHMARK(BM_YardstickMergeCommandAndAutosave)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();
BENCHMARK(BM_MergeThroughMainFrame)->Unit(benchmark::kMillisecond)->Iterations(3)->UseManualTime();
BENCHMARK(BM_YardstickLabelsInAPlainPanel)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK(BM_DifferencesBoxWith1000Rows)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5)
    ->UseManualTime();
BENCHMARK(BM_MergeNewCodesThroughMainFrame)
    ->Arg(2000)
    ->Arg(8000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->UseManualTime();

} // namespace

int main(int argc, char** argv) {
    gThreadName = "MainThread";
    CommandRegistry::installProjectHooks();
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return 2;
    delete wxLog::SetActiveTarget(new wxLogStderr);
    wxLog::SetLogLevel(wxLOG_Warning);
    XercesLibrary::initXerces();
    const fs::path config = benchFolder() / "config";
    fs::create_directories(config);
    Inits::setMainPrefs(Converter::stdPath2wxstr(config) + "/");
    Inits::initBasicProject();
    mainPrefs->ChangePref(PREFID_AUTOSAVE_DIR, Converter::stdPath2wxstr(benchFolder() / "auto"));
    CrashGuard::getInstance().setPath(benchFolder() / "locks");
    int result = 0;
    {
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopActivator activate(loop.get());
        CallAfterDispatcher::start(*wxTheApp);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            result = 1;
        else if (sourceFile().empty())
            result = 2;
        else
            benchmark::RunSpecifiedBenchmarks();
        benchmark::Shutdown();
        delete gFrame; // waits for a write still running
        CallAfterDispatcher::stop();
        wxTheApp->ProcessPendingEvents();
    }
    CrashGuard::getInstance().tearDown();
    fs::remove_all(benchFolder());
    wxEntryCleanup();
    return result;
}
