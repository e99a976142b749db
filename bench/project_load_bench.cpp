// Loading a large project (200 texts, 500 codes, 100,000 codings; about 35 MB): parse,
// validate and build the model, against `xmllint --noout --schema` on the same file, measured in
// the same run (target: at most 2.0 times as long); the peak memory of the load against the file
// size (target: under 4 times); and what an autosave after a small edit costs: load, change one
// character, save.
#include "ProjectGenerator.h"
#include "common/test_paths.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/KaProjectWriter.h"
#include "import/KaProjectLoader.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <malloc.h>
#include <string>

#ifndef KA_SCHEMA_DIR
#define KA_SCHEMA_DIR "data/schemas"
#endif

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

/// A value of /proc/self/status in kB ("VmHWM", "VmRSS"); -1 when unknown.
long statusKb(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::strtol(line.c_str() + key.size() + 1, nullptr, 10);
    return -1;
}

/// Starts a new peak-memory measurement (the kernel resets VmHWM to the current RSS).
void resetPeak() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

/// The large project's file, written once per run.
const std::filesystem::path& largeFile() {
    static const std::filesystem::path file = [] {
        static char folder[] = "/tmp/ka-load-bench-XXXXXX";
        if (!::mkdtemp(folder))
            return std::filesystem::path();
        ProjectGeneratorOptions options;
        options.texts = 200;
        options.words = 11000;
        options.codes = 500;
        options.codings = 100000;
        const auto project = generateProject(options);
        const std::filesystem::path path = std::filesystem::path(folder) / "large.kaproject";
        const bool ok = KaProjectWriter::writeKaProjectFile(project, path);
        ProjectRegistry::remove(project);
        // The folder goes when the run ends.
        static const struct Cleanup {
            ~Cleanup() { std::filesystem::remove_all(folder); }
        } cleanup;
        return ok ? path : std::filesystem::path();
    }();
    return file;
}

void BM_LoadLargeProjectAgainstXmllint(benchmark::State& state) {
    static Libraries libraries;
    const auto& file = largeFile();
    if (file.empty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    const std::string xmllint = "xmllint --noout --schema '" + std::string(KA_SCHEMA_DIR) +
                                "/kaproject-V3-project.xsd' '" + file.string() + "' 2>/dev/null";
    double load = 0, lint = 0, peakFactor = 0, growthFactor = 0;
    const double fileKb = static_cast<double>(std::filesystem::file_size(file)) / 1024.0;
    for (auto _ : state) {
        // Freed memory goes back to the system first, so the peak counts what the load takes.
        ::malloc_trim(0);
        resetPeak();
        const long before = statusKb("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        KaProjectLoader loader;
        if (!loader.loadProject(file)) {
            state.SkipWithError(loader.getLastError().c_str());
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        const long peak = statusKb("VmHWM");
        ProjectRegistry::remove(loader.getProject());
        const auto t2 = std::chrono::steady_clock::now();
        if (std::system(xmllint.c_str()) != 0) {
            state.SkipWithError("xmllint rejected the file or is missing");
            break;
        }
        const auto t3 = std::chrono::steady_clock::now();
        load += seconds(t1 - t0);
        lint += seconds(t3 - t2);
        peakFactor = std::max(peakFactor, static_cast<double>(peak) / fileKb);
        growthFactor = std::max(growthFactor, static_cast<double>(peak - before) / fileKb);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["file_MB"] = fileKb / 1024.0;
        state.counters["load_s"] = load / n;
        state.counters["xmllint_s"] = lint / n;
        state.counters["ratio"] = load / lint;
        state.counters["peak_rss_x_file"] = peakFactor;
        state.counters["load_growth_x_file"] = growthFactor;
    }
}

void BM_LoadChangeOneCharacterSave(benchmark::State& state) {
    static Libraries libraries;
    const auto& file = largeFile();
    if (file.empty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    const auto target = file.parent_path() / "autosave.kaproject";
    double loadTime = 0, saveTime = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        KaProjectLoader loader;
        if (!loader.loadProject(file)) {
            state.SkipWithError(loader.getLastError().c_str());
            break;
        }
        const auto project = loader.getProject();
        const auto t1 = std::chrono::steady_clock::now();
        const auto text = DocumentRegistry::getAllTexts(project).front();
        // One character replaced, same length: no position moves.
        text->setContent(text->getContent().substr(0, 10) + u"X" + text->getContent().substr(11),
                         text->getParaStarts());
        std::string error;
        if (!KaProjectWriter::writeKaProjectFile(project, target, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        ProjectRegistry::remove(project);
        loadTime += seconds(t1 - t0);
        saveTime += seconds(t2 - t1);
        state.SetIterationTime(seconds(t2 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["load_s"] = loadTime / n;
        state.counters["change_save_s"] = saveTime / n;
    }
}

BENCHMARK(BM_LoadLargeProjectAgainstXmllint)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);
BENCHMARK(BM_LoadChangeOneCharacterSave)->Iterations(2)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
