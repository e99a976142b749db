// Workbook export of all codes and texts: a generated project of 500 codes, 300 texts and
// 50,000 codings, against openpyxl loading the written workbook in the same run. Reports the
// peak resident memory of the process before and after the export.
#include "data/Project.h"
#include "export/xlsx/ExcelExporter.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/TempFolder.h"

#include "ProjectGenerator.h"

#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstdlib>
#include <filesystem>

namespace {

std::filesystem::path outFolder() {
    static const auto folder = TempFolder::get() / "bench";
    std::filesystem::create_directories(folder);
    return folder;
}

std::shared_ptr<Project> project() {
    static std::shared_ptr<Project> generated;
    if (!generated) {
        registerUiTextTables();
        Inits::setLanguage();
        ProjectGeneratorOptions options;
        options.texts = 300;
        options.words = 1000;
        options.codes = 500;
        options.codings = 50000;
        generated = generateProject(options);
        Project::setActiveProject(generated);
    }
    return generated;
}

double peakRssMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return static_cast<double>(usage.ru_maxrss) / 1024.0;
}

const std::filesystem::path& workbookFile() {
    static const auto file = outFolder() / "all.xlsx";
    return file;
}

void BM_WorkbookExportAllCodesAndTexts(benchmark::State& state) {
    const auto generated = project();
    const double before = peakRssMegabytes();
    std::size_t errors = 0;
    for (auto _ : state) {
        ExcelExporter exporter(generated, nullptr);
        exporter.doExport(workbookFile().string(), ExcelExportType::ALL_CODES_AND_TEXTS);
        errors += exporter.getErrors().size();
    }
    if (errors)
        state.SkipWithError("the export reported errors");
    state.counters["peak_rss_before_MB"] = before;
    state.counters["peak_rss_after_MB"] = peakRssMegabytes();
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(workbookFile()));
}
BENCHMARK(BM_WorkbookExportAllCodesAndTexts)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardstick: openpyxl (under Debian's own Python) loading the workbook just written and
// reading every cell of both sheets.
void BM_OpenpyxlLoadsTheWorkbook(benchmark::State& state) {
    if (!std::filesystem::exists(workbookFile())) {
        ExcelExporter exporter(project(), nullptr);
        exporter.doExport(workbookFile().string(), ExcelExportType::ALL_CODES_AND_TEXTS);
    }
    const std::string command =
        "/usr/bin/python3 -c \"import openpyxl,sys; wb=openpyxl.load_workbook(sys.argv[1]); "
        "n=sum(1 for ws in wb.worksheets for r in ws.iter_rows() for c in r if c.value)\" '" +
        workbookFile().string() + "'";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("openpyxl failed");
}
BENCHMARK(BM_OpenpyxlLoadsTheWorkbook)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
