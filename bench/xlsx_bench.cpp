// Workbook export of all codes and texts: a generated project of 500 codes, 300 texts and
// 50,000 codings, against openpyxl loading the written workbook in the same run. Reports the
// peak resident memory of the process before and after the export. Also the written-out text of
// one long coding (563,000 characters, 2,500 timestamps) against copying a string of that size.
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "export/xlsx/ExcelExporter.h"
#include "export/xlsx/ExportUtils.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Markers.h"
#include "utils/Range.h"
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

/// A text of 563,000 characters with a visible timestamp every 225 characters (2,500 in all)
/// and a paragraph every 2,250.
std::shared_ptr<Text> longTranscript() {
    static std::shared_ptr<Text> text;
    if (!text) {
        project();
        constexpr int kLength = 563000;
        constexpr int kTimestamps = 2500;
        constexpr int kStep = kLength / kTimestamps;
        kastr content;
        content.reserve(kLength);
        Text::TimestampList timestamps;
        for (int i = 0; i < kLength; ++i) {
            if (i % kStep == 0 && static_cast<int>(timestamps.size()) < kTimestamps) {
                timestamps.emplace_back(i, Timestamp(1000L * i / kStep));
                content += TS_CHAR;
            } else if (i % (10 * kStep) == kStep / 2) {
                content += PAR_CHAR;
            } else {
                content += static_cast<kachar>(i % 7 == 0 ? u' ' : u'a' + i % 26);
            }
        }
        text = DocumentRegistry::createText(u"Long", content, Document::computeParaStarts(content),
                                            project());
        text->getTimestampsRef() = std::move(timestamps);
    }
    return text;
}

void BM_WrittenOutContentOfOneLongCoding(benchmark::State& state) {
    const auto text = longTranscript();
    const Range coding(0, text->getContentLength());
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string written = ExportUtils::writtenOutContent(*text, coding, "\n\n");
        bytes = written.size();
        benchmark::DoNotOptimize(written.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_WrittenOutContentOfOneLongCoding)->Unit(benchmark::kMillisecond);

// The yardstick: copying the coding's content.
void BM_CopyingTheLongCodingsContent(benchmark::State& state) {
    const auto text = longTranscript();
    for (auto _ : state) {
        kastr copy = text->getContent();
        benchmark::DoNotOptimize(copy.data());
    }
}
BENCHMARK(BM_CopyingTheLongCodingsContent)->Unit(benchmark::kMillisecond);

} // namespace
