// The main window's save and autosave of a large project (200 texts of about 50,000 UTF-16
// units, 50,000 codings) in a real window (run under xvfb-run).
//
// GUI-thread time: the snapshot, the start of the worker and the result handling with the
// snapshot's removal. Target: at most 1.3 times the yardstick "snapshot with its removal".
// Worker time: printing, validating and writing the snapshot. Target: at most 1.0 times
// `xmllint --noout --schema` on the written file, measured in the same run (compare also with
// bench/project_write_bench).
#include "ProjectGenerator.h"
#include "app/MainFrame.h"
#include "commands/CommandRegistry.h"
#include "commands/ProjectSnapshotCommand.h"
#include "common/test_paths.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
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
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#ifndef KA_SCHEMA_DIR
#define KA_SCHEMA_DIR "data/schemas"
#endif

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

fs::path benchFolder() {
    static const fs::path folder = [] {
        char name[] = "/tmp/ka-save-bench-XXXXXX";
        return fs::path(::mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

MainFrame* gFrame = nullptr;

// The generated project, active, with a main window around it.
MainFrame* frame() {
    static MainFrame* made = [] {
        ProjectGeneratorOptions options;
        options.texts = 200;
        options.words = 8900;
        options.codes = 300;
        options.codings = 50000;
        Project::setActiveProject(generateProject(options));
        auto* window = new MainFrame;
        window->setProjectFile(Converter::stdPath2wxstr(benchFolder() / "large.kaproject"));
        window->Show();
        gFrame = window;
        return window;
    }();
    return made;
}

// Handles pending events until the condition holds; returns the time spent in the handling
// call during which it came to hold (the result handler's), not the idle polling before.
template <typename Done> double handleUntil(Done done) {
    while (true) {
        const auto t0 = Clock::now();
        wxTheApp->ProcessPendingEvents();
        const auto t1 = Clock::now();
        if (done())
            return seconds(t1 - t0);
    }
}

void BM_SnapshotWithRemoval(benchmark::State& state) {
    frame();
    for (auto _ : state) {
        auto snapshot = createProjectSnapshotForExport();
        ProjectRegistry::remove(snapshot.first);
    }
}

void BM_SaveGuiThread(benchmark::State& state) {
    MainFrame* window = frame();
    double worker = 0;
    for (auto _ : state) {
        CommandRegistry::setDirty(true);
        const auto t0 = Clock::now();
        window->saveProjectAsync(false, OpToken::Lease());
        const auto t1 = Clock::now();
        const auto started = Clock::now();
        const double handling = handleUntil([&] { return !window->isSaveInProgress(); });
        worker += seconds(Clock::now() - started);
        state.SetIterationTime(seconds(t1 - t0) + handling);
    }
    state.counters["wall_to_result_s"] = worker / static_cast<double>(state.iterations());
}

void BM_AutosaveGuiThread(benchmark::State& state) {
    MainFrame* window = frame();
    for (auto _ : state) {
        const auto t0 = Clock::now();
        window->autosave(true);
        const auto t1 = Clock::now();
        const double handling = handleUntil([&] { return !window->isAutosaveRunning(); });
        state.SetIterationTime(seconds(t1 - t0) + handling);
    }
}

// What the save's worker runs, on a snapshot made outside the timing, against xmllint on the
// written file.
void BM_WorkerWriteAgainstXmllint(benchmark::State& state) {
    frame();
    const fs::path file = benchFolder() / "worker.kaproject";
    const std::string xmllint = "xmllint --noout --schema '" + std::string(KA_SCHEMA_DIR) +
                                "/kaproject-V3-project.xsd' '" + file.string() + "' 2>/dev/null";
    double write = 0, lint = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto snapshot = createProjectSnapshotForExport().first;
        state.ResumeTiming();
        const auto t0 = Clock::now();
        const bool ok = MainFrame::onDoSaveProject(file, snapshot);
        const auto t1 = Clock::now();
        state.PauseTiming();
        ProjectRegistry::remove(snapshot);
        if (!ok || std::system(xmllint.c_str()) != 0) {
            state.SkipWithError("not written, or xmllint rejected the file or is missing");
            break;
        }
        const auto t2 = Clock::now();
        state.ResumeTiming();
        write += seconds(t1 - t0);
        lint += seconds(t2 - t1);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && lint > 0) {
        state.counters["file_MB"] = static_cast<double>(fs::file_size(file)) / (1024.0 * 1024.0);
        state.counters["write_s"] = write / n;
        state.counters["xmllint_s"] = lint / n;
        state.counters["ratio"] = write / lint;
    }
}

BENCHMARK(BM_SnapshotWithRemoval)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_SaveGuiThread)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_AutosaveGuiThread)->Unit(benchmark::kMillisecond)->Iterations(5)->UseManualTime();
BENCHMARK(BM_WorkerWriteAgainstXmllint)->Unit(benchmark::kSecond)->Iterations(3)->UseManualTime();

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
        // An active loop makes the call-after of the workers' results work.
        std::unique_ptr<wxEventLoopBase> loop(wxTheApp->GetTraits()->CreateEventLoop());
        wxEventLoopActivator activate(loop.get());
        CallAfterDispatcher::start(*wxTheApp);
        benchmark::Initialize(&argc, argv);
        if (benchmark::ReportUnrecognizedArguments(argc, argv))
            result = 1;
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
