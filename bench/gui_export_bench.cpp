// The main window's exports of a generated project of 300 texts, from the save dialog's answer
// to the report, in a real window (run under xvfb-run):
//
// - all texts as DOCX in one archive, against the yardstick "snapshot, `AllTextsExporter` on
//   it, removal" with the same exporter options;
// - the REFI-QDA archive, against the yardstick `projtool refi-export` of the same project,
//   saved once as a project file.
//
// Target: at most 1.1 times each yardstick (the window adds little; its GUI thread waits for the
// worker by design).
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
#include "utils/SafeThread.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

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
        options.texts = 300;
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

void BM_AllTextsDocxFromTheAnswer(benchmark::State& state) {
    MainFrame* window = frame();
    const fs::path target = benchFolder() / "all.zip";
    for (auto _ : state)
        window->exportAllTextsTo(false, target);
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
    for (auto _ : state)
        window->exportQdpxTo(false, target);
    state.counters["archive_MB"] = static_cast<double>(fs::file_size(target)) / 1e6;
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
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        result = 1;
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gFrame;
    CrashGuard::getInstance().tearDown();
    fs::remove_all(benchFolder());
    wxEntryCleanup();
    return result;
}
