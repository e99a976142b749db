// The main window's exports of a generated project of 200 texts, from the save dialog's answer
// to the report, in a real window (run under xvfb-run):
//
// - all texts as DOCX in one archive, against the yardstick "snapshot, `AllTextsExporter` on
//   it, removal" with the same exporter options;
// - the REFI-QDA archive, against the yardstick `projtool refi-export` of the same project,
//   saved once as a project file;
// - the window beside the REFI-QDA export: the longest gap between two handled ticks of a 2 ms
//   timer on the GUI thread while the export runs (`longest_gap_ms`, beside the same figure of
//   the idle window, `idle_gap_ms`).
//
// Targets: at most 1.1 times each yardstick (the window adds little); the longest gap under
// 50 ms (the window handles input while its export runs on a worker).
#include "ProjectGenerator.h"
#include "app/MainFrame.h"
#include "commands/CommandRegistry.h"
#include "commands/ProjectSnapshotCommand.h"
#include "common/test_paths.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/docx/AllTextsExporter.h"
#include "export/docx/DocxOptions.h"
#include "export/docx/DocxTextExporter.h"
#include "lifecycle/CrashGuard.h"
#include "mainframe/StatusController.h"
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
#include <wx/init.h>
#include <wx/log.h>
#include <wx/timer.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

fs::path benchFolder() {
    static const fs::path folder = [] {
        char name[] = "/tmp/ka-export-bench-XXXXXX";
        return fs::path(::mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

MainFrame* gFrame = nullptr;
const fs::path projectFile = benchFolder() / "large.kaproject";

// The generated project, active and saved once, with a main window around it.
MainFrame* frame() {
    static MainFrame* made = [] {
        ProjectGeneratorOptions options;
        options.texts = 200;
        options.words = 2000;
        options.codes = 100;
        options.codings = 6000;
        Project::setActiveProject(generateProject(options));
        MainFrame::onDoSaveProject(projectFile, Project::getActiveProject());
        auto* window = new MainFrame(false);
        window->setProjectFile(Converter::stdPath2wxstr(projectFile));
        window->Show();
        gFrame = window;
        return window;
    }();
    return made;
}

/// Handles the GUI thread's events until the window's export, and whatever waited for it, has
/// ended.
void pumpUntilIdle(MainFrame* window) {
    wxEventLoopBase* loop = wxEventLoopBase::GetActive();
    while (window->isExportRunning() || window->getOpToken().isBusy() ||
           window->getOpToken().pendingCount() > 0) {
        wxTheApp->ProcessPendingEvents();
        if (loop)
            loop->DispatchTimeout(1);
    }
    wxTheApp->ProcessPendingEvents();
}

/// The longest time between two handled ticks of a 2 ms timer, in milliseconds.
class TickGaps : public wxEvtHandler {
public:
    TickGaps() : timer(this) {
        Bind(wxEVT_TIMER, [this](wxTimerEvent&) {
            const auto now = std::chrono::steady_clock::now();
            if (seen)
                longest = std::max(longest,
                                   std::chrono::duration<double, std::milli>(now - last).count());
            seen = true;
            last = now;
        });
        timer.Start(2);
    }
    ~TickGaps() override { timer.Stop(); }
    double longestMs() const { return longest; }

private:
    wxTimer timer;
    std::chrono::steady_clock::time_point last;
    bool seen = false;
    double longest = 0;
};

void BM_AllTextsDocxFromTheAnswer(benchmark::State& state) {
    MainFrame* window = frame();
    const fs::path target = benchFolder() / "all.zip";
    for (auto _ : state) {
        window->exportAllTextsTo(false, target);
        pumpUntilIdle(window);
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
}

void BM_AllTextsDocxYardstick(benchmark::State& state) {
    frame();
    const fs::path target = benchFolder() / "all-yardstick.zip";
    for (auto _ : state) {
        auto exporter = std::make_shared<DocxTextExporter>();
        exporter->setWithParaNumbers(mainPrefs->GetPrefBool(PREFID_EXPORT_WITH_PARAGRAPH_NUMBERS));
        exporter->setDocxOptions(DocxOptions::fromPreferences());
        const auto snapshot = createProjectSnapshotForExport();
        AllTextsExporter(exporter, snapshot.first).doExport(target);
        ProjectRegistry::remove(snapshot.first);
    }
}

void BM_QdpxFromTheAnswer(benchmark::State& state) {
    MainFrame* window = frame();
    const fs::path target = benchFolder() / "exchange.qdpx";
    for (auto _ : state) {
        window->exportQdpxTo(false, target);
        pumpUntilIdle(window);
    }
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
}

void BM_QdpxWindowGaps(benchmark::State& state) {
    MainFrame* window = frame();
    const fs::path target = benchFolder() / "gaps.qdpx";
    std::vector<double> idle;
    std::vector<double> during;
    for (auto _ : state) {
        {
            // The idle window over about as long, for comparison.
            TickGaps gaps;
            const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(300);
            wxEventLoopBase* loop = wxEventLoopBase::GetActive();
            while (std::chrono::steady_clock::now() < end) {
                wxTheApp->ProcessPendingEvents();
                if (loop)
                    loop->DispatchTimeout(1);
            }
            idle.push_back(gaps.longestMs());
        }
        TickGaps gaps;
        window->exportQdpxTo(false, target);
        pumpUntilIdle(window);
        during.push_back(gaps.longestMs());
    }
    std::sort(idle.begin(), idle.end());
    std::sort(during.begin(), during.end());
    state.counters["idle_gap_ms"] = idle[idle.size() / 2];
    state.counters["longest_gap_ms"] = during[during.size() / 2];
    state.counters["worst_gap_ms"] = during.back();
}

void BM_QdpxYardstickProjtool(benchmark::State& state) {
    frame();
    const std::string command = "'" + katest::projtoolPath() + "' refi-export '" +
                                projectFile.string() + "' '" +
                                (benchFolder() / "yardstick.qdpx").string() + "' >/dev/null 2>&1";
    for (auto _ : state) {
        if (std::system(command.c_str()) != 0) {
            state.SkipWithError("projtool refi-export failed");
            break;
        }
    }
}

BENCHMARK(BM_AllTextsDocxFromTheAnswer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AllTextsDocxYardstick)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_QdpxFromTheAnswer)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();
BENCHMARK(BM_QdpxWindowGaps)->Unit(benchmark::kMillisecond)->Iterations(5)->UseRealTime();
BENCHMARK(BM_QdpxYardstickProjtool)->Unit(benchmark::kMillisecond)->Iterations(3)->UseRealTime();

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
    mainPrefs->ChangePref(PREFID_HIDE_REFI_HINT, "1");
    CrashGuard::getInstance().setPath(benchFolder() / "locks");
    benchmark::Initialize(&argc, argv);
    int result = 0;
    {
        // An active loop, as in the window tests: the exports' outcomes come by call-after.
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopActivator activate(loop.get());
        CallAfterDispatcher::start(*wxTheApp);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            result = 1;
        else
            benchmark::RunSpecifiedBenchmarks();
        CallAfterDispatcher::stop();
        wxTheApp->ProcessPendingEvents();
    }
    benchmark::Shutdown();
    delete gFrame;
    CrashGuard::getInstance().tearDown();
    fs::remove_all(benchFolder());
    wxEntryCleanup();
    return result;
}
