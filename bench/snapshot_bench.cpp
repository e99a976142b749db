// The snapshot taken on the GUI thread before every save and autosave: a project of 200 texts
// of about 50,000 UTF-16 units each with 50,000 codings. Target: under 150 ms. Reports the
// heap the snapshot holds on top of the project (counter extra_MB) and the source size.
#include "ProjectGenerator.h"
#include "commands/CommandRegistry.h"
#include "commands/ProjectSnapshotCommand.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

#include <benchmark/benchmark.h>

#include <malloc.h>

namespace {

double heapMB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

void BM_SnapshotOfLargeProject(benchmark::State& state) {
    ProjectGeneratorOptions options;
    options.texts = 200;
    options.words = 8900;
    options.codes = 300;
    options.codings = 50000;
    const double base = heapMB();
    const auto project = generateProject(options);
    const double projectMB = heapMB() - base;
    long units = 0;
    for (const auto& text : DocumentRegistry::getAllTexts(project))
        units += text->getContentLength();

    double extra = 0;
    for (auto _ : state) {
        const double before = heapMB();
        auto command = ProjectSnapshotCommand::takeSnapshot(project);
        state.PauseTiming();
        extra = heapMB() - before;
        ProjectRegistry::remove(command->getSnapShotProject());
        command.reset();
        state.ResumeTiming();
    }
    state.counters["units_per_text"] = static_cast<double>(units) / options.texts;
    state.counters["project_MB"] = projectMB;
    state.counters["extra_MB"] = extra;
    ProjectRegistry::remove(project);
}

BENCHMARK(BM_SnapshotOfLargeProject)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
