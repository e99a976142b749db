// Code system report: a generated project of 300 texts and 50,000 codings with 500 and with
// 1,000 codes; AI documentation of a project with 200 AI dialogs of 50 turns and 2,000 AI
// comments. Both against python-docx reading the written file in the same run.
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "export/docx/DocxAIDocumentationExporter.h"
#include "export/docx/DocxCodesystemExporter.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/TempFolder.h"

#include "ProjectGenerator.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// The path is fixed on the first call, but the folder is created on each call; create_directories
// accepts one that already exists.
std::filesystem::path outFolder() {
    static const auto folder = TempFolder::get() / "bench";
    std::filesystem::create_directories(folder);
    return folder;
}

// Keeps one project per code count for the life of the process, so both benchmarks asking for 500
// codes share the same one. The map lookup inserts a null pointer for a new count, and the
// reference then fills that entry in place.
std::shared_ptr<Project> projectWith(int codes) {
    static std::map<int, std::shared_ptr<Project>> projects;
    auto& project = projects[codes];
    if (!project) {
        registerUiTextTables();
        Inits::setLanguage();
        ProjectGeneratorOptions options;
        options.texts = 300;
        options.words = 1000;
        options.codes = codes;
        // Held constant while the code count varies: 50,000 codings average 100 per code at 500
        // codes and 50 at 1,000.
        options.codings = 50000;
        project = generateProject(options);
    }
    return project;
}

// 500 codes, and 1,000 codes over the same texts and codings.
void BM_CodesystemExport(benchmark::State& state) {
    // Fetched ahead of the loop, so that generating the project on first use stays out of the
    // measured time.
    const auto project = projectWith(static_cast<int>(state.range(0)));
    const auto file = outFolder() / ("codes" + std::to_string(state.range(0)) + ".docx");
    for (auto _ : state) {
        // Built anew in each iteration, so its construction is timed too and no exporter state
        // carries over.
        DocxCodesystemExporter exporter(project->getRootCode());
        exporter.doExport(file);
    }
    // Throws if the export left no file, as this overload takes no error code.
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_CodesystemExport)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The yardstick: python-docx (under Debian's own Python) reading the 500-code report and walking
// its paragraphs and runs.
void BM_PythonDocxReadsCodesystem(benchmark::State& state) {
    const auto file = outFolder() / "yardstick.docx";
    // Writes its own copy untimed, so the yardstick also works when a filter leaves out the export
    // benchmark.
    DocxCodesystemExporter(projectWith(500)->getRootCode()).doExport(file);
    const std::string command =
        "/usr/bin/python3 -c \"import docx,sys; d=docx.Document(sys.argv[1]); "
        "n=sum(len(r.text) for p in d.paragraphs for r in p.runs)\" '" +
        file.string() + "'";
    // Each iteration starts a new interpreter, so its start-up and the docx import count as well.
    // The work happens in a child process: read the wall time, not the CPU time.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("python-docx failed");
}
BENCHMARK(BM_PythonDocxReadsCodesystem)->Unit(benchmark::kMillisecond)->Iterations(2);

// Built once and shared by the export and its yardstick; 200 dialogs of 50 turns make 10,000
// turns.
std::shared_ptr<Project> aiProject() {
    static std::shared_ptr<Project> project;
    if (!project) {
        registerUiTextTables();
        Inits::setLanguage();
        ProjectGeneratorOptions options;
        options.texts = 100;
        options.words = 500;
        options.codes = 20;
        options.codings = 1000;
        options.aiDialogs = 200;
        options.dialogTurns = 50;
        options.aiComments = 2000;
        project = generateProject(options);
    }
    return project;
}

void BM_AIDocumentationExport(benchmark::State& state) {
    const auto project = aiProject();
    const auto file = outFolder() / "ai.docx";
    for (auto _ : state) {
        DocxAIDocumentationExporter exporter(project);
        exporter.doExport(file);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_AIDocumentationExport)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_PythonDocxReadsAIDocumentation(benchmark::State& state) {
    const auto file = outFolder() / "ai-yardstick.docx";
    DocxAIDocumentationExporter(aiProject()).doExport(file);
    // The document's paragraphs are those directly in the body; text inside tables is parsed with
    // the package but not walked.
    const std::string command =
        "/usr/bin/python3 -c \"import docx,sys; d=docx.Document(sys.argv[1]); "
        "n=sum(len(r.text) for p in d.paragraphs for r in p.runs)\" '" +
        file.string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("python-docx failed");
}
BENCHMARK(BM_PythonDocxReadsAIDocumentation)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
