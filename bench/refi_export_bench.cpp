// REFI-QDA archive export of a large project (projtool generate --texts 200 --codes 500
// --codings 100000): build the project document, validate it, pack the archive with the sources
// and replace the target; yardstick in the same run: saving the same project as a .kaproject
// file (build, validate, write). Target: the export takes at most twice as long as the save.
#include "ProjectGenerator.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"
#include "export/RefiExport.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>

namespace {

struct Libraries {
    Libraries() {
        wxInitialize();
        XercesLibrary::initXerces();
    }
    wxLogNull quiet;
};

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double cpuSeconds(std::clock_t from, std::clock_t to) {
    return static_cast<double>(to - from) / CLOCKS_PER_SEC;
}

// With the argument 0 the archive holds the ".txt" copies only (no DOCX copies), which shows
// what the DOCX copies cost.
void BM_RefiExportAgainstProjectSave(benchmark::State& state) {
    static Libraries libraries;
    const bool docxCopies = state.range(0) != 0;
    RefiExport::setDocxWriter(docxCopies ? RefiExport::defaultDocxWriter()
                                         : RefiExport::DocxWriter());
    ProjectGeneratorOptions options;
    options.texts = 200;
    options.codes = 500;
    options.codings = 100000;
    const auto project = generateProject(options);

    char folder[] = "/tmp/ka-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path archive = std::filesystem::path(folder) / "large.qdpx";
    const std::filesystem::path saved = std::filesystem::path(folder) / "large.kaproject";
    double exporting = 0, saving = 0, exportingCpu = 0, savingCpu = 0;
    for (auto _ : state) {
        std::string error;
        const std::clock_t c0 = std::clock();
        const auto t0 = std::chrono::steady_clock::now();
        if (!RefiExport::writeQdpxFile(project, archive, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const std::clock_t c1 = std::clock();
        if (!KaProjectWriter::writeKaProjectFile(project, saved, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        const std::clock_t c2 = std::clock();
        exporting += seconds(t1 - t0);
        saving += seconds(t2 - t1);
        exportingCpu += cpuSeconds(c0, c1);
        savingCpu += cpuSeconds(c1, c2);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0 && std::filesystem::exists(archive)) {
        state.counters["archive_MB"] =
            static_cast<double>(std::filesystem::file_size(archive)) / (1024.0 * 1024.0);
        state.counters["project_MB"] =
            static_cast<double>(std::filesystem::file_size(saved)) / (1024.0 * 1024.0);
        state.counters["export_s"] = exporting / n;
        state.counters["save_s"] = saving / n;
        state.counters["ratio"] = exporting / saving;
        state.counters["export_cpu_s"] = exportingCpu / n;
        state.counters["save_cpu_s"] = savingCpu / n;
        state.counters["cpu_ratio"] = exportingCpu / savingCpu;
    }
    std::filesystem::remove_all(folder);
    ProjectRegistry::remove(project);
    RefiExport::setDocxWriter(RefiExport::defaultDocxWriter());
}

BENCHMARK(BM_RefiExportAgainstProjectSave)
    ->Arg(1)
    ->Arg(0)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
