// Code system report: a generated project of 300 texts and 50,000 codings with 500 and with
// 1,000 codes, against python-docx reading the written file in the same run.
#include "data/Project.h"
#include "data/ProjectRegistry.h"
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

std::filesystem::path outFolder() {
    static const auto folder = TempFolder::get() / "bench";
    std::filesystem::create_directories(folder);
    return folder;
}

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
        options.codings = 50000;
        project = generateProject(options);
    }
    return project;
}

// 500 codes, and 1,000 codes over the same texts and codings.
void BM_CodesystemExport(benchmark::State& state) {
    const auto project = projectWith(static_cast<int>(state.range(0)));
    const auto file = outFolder() / ("codes" + std::to_string(state.range(0)) + ".docx");
    for (auto _ : state) {
        DocxCodesystemExporter exporter(project->getRootCode());
        exporter.doExport(file);
    }
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_CodesystemExport)->Arg(500)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(2);

// The yardstick: python-docx (under Debian's own Python) reading the 500-code report and walking
// its paragraphs and runs.
void BM_PythonDocxReadsCodesystem(benchmark::State& state) {
    const auto file = outFolder() / "yardstick.docx";
    DocxCodesystemExporter(projectWith(500)->getRootCode()).doExport(file);
    const std::string command =
        "/usr/bin/python3 -c \"import docx,sys; d=docx.Document(sys.argv[1]); "
        "n=sum(len(r.text) for p in d.paragraphs for r in p.runs)\" '" +
        file.string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("python-docx failed");
}
BENCHMARK(BM_PythonDocxReadsCodesystem)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
