// Saving a large project (200 texts, 500 codes, 100,000 codings; about 35 MB): build, print,
// validate and write atomically, against `xmllint --noout --schema` on the written file as the
// yardstick, measured in the same run. Target: the save takes at most 1.5 times as long.
#include "ProjectGenerator.h"
#include "common/test_paths.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#ifndef KA_SCHEMA_DIR
// The fallback is a relative path, so it resolves against the directory the benchmark is started
// from.
#define KA_SCHEMA_DIR "data/schemas"
#endif

namespace {

// Held as a function-local static, so the setup runs once per process. `quiet` is constructed
// before the constructor body, so wx logging is already off during wxInitialize().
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

void BM_SaveLargeProjectAgainstXmllint(benchmark::State& state) {
    static Libraries libraries;
    ProjectGeneratorOptions options;
    options.texts = 200;
    options.words = 11000;
    options.codes = 500;
    options.codings = 100000;
    // Generated before the loop, so its cost stays out of the timings and every iteration saves
    // the same project.
    const auto project = generateProject(options);

    // A writable array, because mkdtemp replaces the X characters in place; afterwards `folder`
    // holds the real name.
    char folder[] = "/tmp/ka-bench-XXXXXX";
    if (!::mkdtemp(folder)) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path file = std::filesystem::path(folder) / "large.kaproject";
    const std::string xmllint = "xmllint --noout --schema '" + std::string(KA_SCHEMA_DIR) +
                                "/kaproject-V3-project.xsd' '" + file.string() + "' 2>/dev/null";
    double save = 0, lint = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        std::string error;
        if (!KaProjectWriter::writeKaProjectFile(project, file, &error)) {
            state.SkipWithError(error.c_str());
            break;
        }
        const auto t1 = std::chrono::steady_clock::now();
        // A missing xmllint also ends here, since the shell then returns a nonzero status. The
        // measured time includes starting the shell and the process.
        if (std::system(xmllint.c_str()) != 0) {
            state.SkipWithError("xmllint rejected the file or is missing");
            break;
        }
        const auto t2 = std::chrono::steady_clock::now();
        save += seconds(t1 - t0);
        lint += seconds(t2 - t1);
        // Only the save counts as iteration time; the xmllint run is reported through the
        // counters.
        state.SetIterationTime(seconds(t1 - t0));
    }
    const double n = static_cast<double>(state.iterations());
    if (n > 0) {
        state.counters["file_MB"] =
            static_cast<double>(std::filesystem::file_size(file)) / (1024.0 * 1024.0);
        state.counters["save_s"] = save / n;
        state.counters["xmllint_s"] = lint / n;
        // Both are sums over the same iterations, so n cancels out: 9 s of saving against 6 s of
        // xmllint gives 1.5, just on target.
        state.counters["ratio"] = save / lint;
    }
    // Failures inside the loop use break, not return, so they still reach this cleanup.
    std::filesystem::remove_all(folder);
    ProjectRegistry::remove(project);
}

BENCHMARK(BM_SaveLargeProjectAgainstXmllint)
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

} // namespace
