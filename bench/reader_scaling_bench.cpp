// The project reader's time grows with what a file holds, not with its square: a project of N
// memos on one code (50,000 and 100,000) and a text of N bold ranges (100,000 and 200,000),
// each read at two sizes. Reported per case: the load's time, the time per item, and the peak
// memory the load adds (the growth of the resident set above the level before it). Targets:
// the larger size's time per item within about twice the smaller's, every load within 5 s.
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "import/KaProjectLoader.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <map>
#include <string>
#include <unistd.h>

namespace {

struct Libraries {
    Libraries() {
        wxInitialize();
        XercesLibrary::initXerces();
    }
    wxLogNull quiet;
};

/// A value of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when unknown.
long readerScalingStatusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    return -1;
}

const std::string kStamp =
    " createdUTC=\"2026-01-02T03:04:05\" modifiedUTC=\"2026-01-02T03:04:05\"";

std::string projectAround(const std::string& texts, const std::string& codes) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<ka:project xmlns:ka=\"http://ka.example.org/2026/kaprojectV3\" "
           "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
           "xsi:schemaLocation=\"http://ka.example.org/2026/kaprojectV3 "
           "kaproject-V3-project.xsd\">\n"
           "<ka:version>2026</ka:version><ka:projectVersion>3</ka:projectVersion>\n"
           "<ka:persons/><ka:metaInfos/><ka:texts>" +
           texts + "</ka:texts><ka:dialogs/><ka:codes>" + codes +
           "</ka:codes><ka:groups/></ka:project>\n";
}

/// One code with `count` memos of one word each.
std::string memosOnOneCode(int count) {
    std::string memos;
    for (int i = 0; i < count; ++i)
        memos += "<ka:memo" + kStamp + "><ka:content><ka:p>m" + std::to_string(i) +
                 "</ka:p></ka:content></ka:memo>";
    return projectAround("", "<ka:code id=\"c_0\" name=\"Top\" color=\"#044B9B\" pos=\"0\"" +
                                 kStamp + "><ka:memos>" + memos + "</ka:memos></ka:code>");
}

/// One text of 2 * count letters, every other one bold.
std::string boldRanges(int count) {
    std::string stylings;
    for (int i = 0; i < count; ++i)
        stylings +=
            "<ka:styling start=\"" + std::to_string(2 * i) + "\" length=\"1\" type=\"bold\"/>";
    return projectAround("<ka:text id=\"t_0\" title=\"T\"" + kStamp + "><ka:content><ka:p>" +
                             std::string(2 * static_cast<std::size_t>(count), 'x') +
                             "</ka:p></ka:content><ka:stylings>" + stylings +
                             "</ka:stylings></ka:text>",
                         "");
}

/// Reads the file made by `make` for the benchmark's argument, once per iteration.
void readMade(benchmark::State& state, const std::function<std::string(int)>& make) {
    static Libraries libraries;
    const int count = static_cast<int>(state.range(0));
    const std::filesystem::path file = std::filesystem::temp_directory_path() /
                                       ("ka-reader-scaling-" + std::to_string(::getpid()) + "-" +
                                        std::to_string(count) + ".kaproject");
    std::ofstream(file, std::ios::binary) << make(count);
    double peakMB = 0;
    for (auto _ : state) {
        ::malloc_trim(0);
        std::ofstream("/proc/self/clear_refs") << "5"; // the kernel restarts VmHWM here
        const long before = readerScalingStatusKb("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        KaProjectLoader loader;
        const bool loaded = loader.loadProject(file);
        const auto t1 = std::chrono::steady_clock::now();
        const long peak = readerScalingStatusKb("VmHWM");
        if (!loaded) {
            state.SkipWithError(loader.getLastError().c_str());
            break;
        }
        ProjectRegistry::remove(loader.getProject());
        state.SetIterationTime(std::chrono::duration<double>(t1 - t0).count());
        peakMB = std::max(peakMB, static_cast<double>(peak - before) / 1024.0);
    }
    std::filesystem::remove(file);
    state.counters["items"] = count;
    state.counters["per_item"] = benchmark::Counter(
        count, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.counters["peak_growth_MB"] = peakMB;
}

void BM_ReadMemosOnOneCode(benchmark::State& state) {
    readMade(state, memosOnOneCode);
}

void BM_ReadBoldRanges(benchmark::State& state) {
    readMade(state, boldRanges);
}

} // namespace

BENCHMARK(BM_ReadMemosOnOneCode)
    ->Arg(50000)
    ->Arg(100000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_ReadBoldRanges)
    ->Arg(100000)
    ->Arg(200000)
    ->Iterations(1)
    ->Repetitions(5)
    ->ReportAggregatesOnly(true)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
