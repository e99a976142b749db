// The composed main window's live resize in a real window (run under xvfb-run): one size event
// per step across the collapse threshold and three breakpoints, timed from the new size to the
// end of `Update()` (the layout and the paint the size brought). Yardstick in the same run: a
// forced `Layout()` and `Update()` of every window of the tree at an unchanged size. Target: the
// p95 of a size step at most 1.5 times the forced layout's p95, and under 16 ms.
#include "app/MainFrame.h"
#include "commands/CommandRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "gui/MainFrameBreakpointController.h"
#include "input/HotkeyManager.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "utils/Converter.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

fs::path benchFolder() {
    static const fs::path folder = [] {
        char name[] = "/tmp/ka-mainframe-bench-XXXXXX";
        return fs::path(::mkdtemp(name) ? name : "/tmp");
    }();
    return folder;
}

MainFrame* gFrame = nullptr;

MainFrame* frame() {
    if (!gFrame) {
        gFrame = new MainFrame;
        gFrame->SetSize(1600, 900);
        gFrame->Show();
        for (int i = 0; i < 50 && !gFrame->IsShownOnScreen(); ++i)
            wxTheApp->Yield(true);
        MainFrameBreakpointController::getInstance().finishStartup();
        gFrame->finishStartup();
    }
    return gFrame;
}

/// Handles what is pending until the window has the width (the size event included).
void settle(MainFrame* window, int width) {
    for (int i = 0; i < 200 && window->GetSize().x != width; ++i)
        wxTheApp->Yield(true);
    wxTheApp->ProcessPendingEvents();
}

/// Lays every window of the tree out again and repaints all of it now: the work of a size
/// event without the change of size.
void layoutAndPaintAll(wxWindow* window) {
    window->Layout();
    window->Refresh();
    window->Update();
    for (wxWindow* child : window->GetChildren())
        if (child->IsShown() && !child->IsTopLevel())
            layoutAndPaintAll(child);
}

double percentile95(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

void BM_LiveResize(benchmark::State& state) {
    MainFrame* window = frame();
    // Across the collapse threshold (1200) and the breakpoints, forwards and back.
    const std::vector<int> widths = {1000, 1150, 1250, 1450, 1650, 1950, 1650, 1450, 1250, 1150};
    std::vector<double> times;
    std::size_t step = 0;
    for (auto _ : state) {
        const int width = widths[step++ % widths.size()];
        const auto begin = Clock::now();
        window->SetSize(width, 900);
        settle(window, width);
        window->Update();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["p95_ms"] = percentile95(times);
}

void BM_ForcedLayoutYardstick(benchmark::State& state) {
    MainFrame* window = frame();
    window->SetSize(1600, 900);
    settle(window, 1600);
    std::vector<double> times;
    for (auto _ : state) {
        const auto begin = Clock::now();
        layoutAndPaintAll(window);
        wxTheApp->ProcessPendingEvents();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - begin).count();
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    state.counters["p95_ms"] = percentile95(times);
}

BENCHMARK(BM_ForcedLayoutYardstick)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();
BENCHMARK(BM_LiveResize)->Unit(benchmark::kMillisecond)->Iterations(60)->UseManualTime();

} // namespace

int main(int argc, char** argv) {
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
    HotkeyManager::getInstance()->init(Converter::stdPath2wxstr(config) + "/");
    GlobalSwitch::getInstance()->enableStartupModes(false);
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    benchmark::Initialize(&argc, argv);
    int result = 0;
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        result = 1;
    else
        benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    delete gFrame;
    wxTheApp->ProcessPendingEvents();
    fs::remove_all(benchFolder());
    wxEntryCleanup();
    return result;
}
