// Merging a project of 300 texts with 50,000 codings into an empty project and into a loaded copy
// of itself, each followed by one undo and one redo, against loading the source file with the
// project reader in the same run. Targets: into the empty project at most 2 times the load, into
// the copy at most 3 times, undo and redo each at most the merge's own time. Reports the heap
// that the undo step keeps once the merge is undone (undo_kept_MB).
#include "ProjectGenerator.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/FusionProjectCommand.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/KaProjectWriter.h"
#include "import/KaProjectLoader.h"
#include "xml/XercesLibrary.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>
#include <wx/log.h>

#include <chrono>
#include <filesystem>
#include <malloc.h>
#include <stdlib.h>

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

double heapMB() {
    return static_cast<double>(mallinfo2().uordblks) / (1024.0 * 1024.0);
}

/// The generated project's file, written once per run.
const std::filesystem::path& sourceFile() {
    static const std::filesystem::path file = [] {
        static char folder[] = "/tmp/ka-merge-bench-XXXXXX";
        if (!::mkdtemp(folder))
            return std::filesystem::path();
        ProjectGeneratorOptions options;
        options.texts = 300;
        options.words = 2000;
        options.codes = 300;
        options.codings = 50000;
        options.aiDialogs = 20;
        options.aiComments = 200;
        const auto project = generateProject(options);
        const std::filesystem::path path = std::filesystem::path(folder) / "source.kaproject";
        const bool ok = KaProjectWriter::writeKaProjectFile(project, path);
        ProjectRegistry::remove(project);
        static const struct Cleanup {
            ~Cleanup() { std::filesystem::remove_all(folder); }
        } cleanup;
        return ok ? path : std::filesystem::path();
    }();
    return file;
}

std::shared_ptr<Project> load(ProjectType type, double* took = nullptr) {
    const auto t0 = std::chrono::steady_clock::now();
    KaProjectLoader loader(ProjectRegistry::create(type));
    if (!loader.loadProject(sourceFile()))
        return nullptr;
    if (took)
        *took = seconds(std::chrono::steady_clock::now() - t0);
    return loader.getProject();
}

struct Timings {
    double merge = 0, undo = 0, redo = 0, keptMB = 0;
};

/// Merges a freshly loaded source into the target, undoes and redoes; the target is removed.
bool mergeInto(const std::shared_ptr<Project>& target, Timings& out) {
    if (!target)
        return false;
    // The heap before the source exists: once the source is gone and the merge undone, what is
    // left above it is what the undo step keeps for a redo.
    ::malloc_trim(0);
    const double before = heapMB();
    const auto source = load(ProjectType::FUSION_SOURCE);
    if (!source)
        return false;
    const auto t0 = std::chrono::steady_clock::now();
    Command::execute(FusionProjectCommand::createFusionProjectCommand(target, source, u"B"));
    const auto t1 = std::chrono::steady_clock::now();
    ProjectRegistry::remove(source);
    const auto t2 = std::chrono::steady_clock::now();
    CommandRegistry::undo(target);
    const auto t3 = std::chrono::steady_clock::now();
    ::malloc_trim(0);
    out.keptMB = heapMB() - before;
    const auto t4 = std::chrono::steady_clock::now();
    CommandRegistry::redo(target);
    const auto t5 = std::chrono::steady_clock::now();
    out.merge = seconds(t1 - t0);
    out.undo = seconds(t3 - t2);
    out.redo = seconds(t5 - t4);
    ProjectRegistry::remove(target);
    return true;
}

void BM_MergeLargeProject(benchmark::State& state) {
    static Libraries libraries;
    if (sourceFile().empty()) {
        state.SkipWithError("the project could not be written");
        return;
    }
    double loadTime = 0;
    Timings empty, copy;
    for (auto _ : state) {
        const auto yardstick = load(ProjectType::DEFAULT, &loadTime);
        if (!yardstick) {
            state.SkipWithError("the project could not be loaded");
            break;
        }
        ProjectRegistry::remove(yardstick);
        if (!mergeInto(ProjectRegistry::create(), empty) ||
            !mergeInto(load(ProjectType::DEFAULT), copy)) {
            state.SkipWithError("a merge failed");
            break;
        }
        state.SetIterationTime(empty.merge);
    }
    state.counters["load_s"] = loadTime;
    state.counters["empty_merge_s"] = empty.merge;
    state.counters["empty_undo_s"] = empty.undo;
    state.counters["empty_redo_s"] = empty.redo;
    state.counters["empty_vs_load"] = empty.merge / loadTime;
    state.counters["empty_undo_kept_MB"] = empty.keptMB;
    state.counters["copy_merge_s"] = copy.merge;
    state.counters["copy_undo_s"] = copy.undo;
    state.counters["copy_redo_s"] = copy.redo;
    state.counters["copy_vs_load"] = copy.merge / loadTime;
    state.counters["copy_undo_kept_MB"] = copy.keptMB;
}

BENCHMARK(BM_MergeLargeProject)->Unit(benchmark::kSecond)->Iterations(1)->UseManualTime();

} // namespace
