// REFI-QDA import of a large archive: the export of the generated 200-text project (projtool
// generate --texts 200 --codes 500 --codings 100000) read into a new project; yardstick in the
// same run: xmllint validating the archive's project document against the published schema.
// Targets: the import takes at most three times as long as xmllint, and its peak memory (the
// growth of the resident set above the level before the import) stays under four times the
// unpacked size of the archive.
#include "ProjectGenerator.h"
#include "common/test_paths.h"
#include "data/ProjectRegistry.h"
#include "export/RefiExport.h"
#include "import/RefiProjectLoader.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

/// A value of /proc/self/status in bytes ("VmRSS", "VmHWM").
double statusBytes(const std::string& key) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(key + ":", 0) == 0)
            return std::atof(line.c_str() + key.size() + 1) * 1024.0;
    return 0;
}

void BM_RefiImportAgainstXmllint(benchmark::State& state) {
    static Libraries libraries;
    char folder[] = "/tmp/ka-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path dir(folder);
    const std::filesystem::path archive = dir / "large.qdpx";
    {
        ProjectGeneratorOptions options;
        options.texts = 200;
        options.codes = 500;
        options.codings = 100000;
        const auto project = generateProject(options);
        std::string error;
        const bool written = RefiExport::writeQdpxFile(project, archive, &error);
        ProjectRegistry::remove(project);
        if (!written) {
            state.SkipWithError(error.c_str());
            return;
        }
    }
    const std::string unpack = "cd '" + dir.string() + "' && unzip -q large.qdpx -d unpacked";
    if (std::system(unpack.c_str()) != 0) {
        state.SkipWithError("unzip failed");
        return;
    }
    double unpacked = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir / "unpacked"))
        if (entry.is_regular_file())
            unpacked += static_cast<double>(entry.file_size());
    const std::string xmllint = "xmllint --noout --schema '" + KA_SCHEMA_DIR +
                                "/refi-qda/Project.xsd' '" +
                                (dir / "unpacked" / "project.qde").string() + "' 2>/dev/null";

    double importing = 0, validating = 0, peak = 0;
    for (auto _ : state) {
        {
            std::ofstream reset("/proc/self/clear_refs");
            reset << "5"; // the peak resident set starts again from the current one
        }
        const double before = statusBytes("VmRSS");
        const auto t0 = std::chrono::steady_clock::now();
        RefiProjectLoader::Options options;
        options.replaceTimestamps = false;
        RefiProjectLoader loader(options);
        if (!loader.loadProject(archive)) {
            state.SkipWithError(loader.getLastError().c_str());
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        peak = std::max(peak, statusBytes("VmHWM") - before);
        ProjectRegistry::remove(loader.getProject());
        const auto t2 = std::chrono::steady_clock::now();
        if (std::system(xmllint.c_str()) != 0) {
            state.SkipWithError("xmllint failed");
            break;
        }
        const auto t3 = std::chrono::steady_clock::now();
        importing += seconds(t1 - t0);
        validating += seconds(t3 - t2);
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["unpacked_MB"] = unpacked / (1024.0 * 1024.0);
        state.counters["import_s"] = importing / n;
        state.counters["xmllint_s"] = validating / n;
        state.counters["ratio"] = importing / validating;
        state.counters["peak_MB"] = peak / (1024.0 * 1024.0);
        state.counters["peak_per_unpacked"] = peak / unpacked;
    }
    std::filesystem::remove_all(dir);
}

BENCHMARK(BM_RefiImportAgainstXmllint)->Iterations(3)->UseManualTime()->Unit(benchmark::kSecond);

} // namespace
