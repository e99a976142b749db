// The print view page: what the user waits for between "Print view" and the browser, for the
// three-hour transcript and the same at twice the size. The page is built, then built and
// written to a file of the private folder as the print view writes it; the DOCX export of the
// same text is measured in the same run for comparison.
#include "TranscriptFixture.h"

#include "export/docx/DocxTextExporter.h"
#include "export/xhtml/XhtmlWriter.h"
#include "files/FileUtils.h"
#include "utils/TempFolder.h"

#include <benchmark/benchmark.h>

#include <filesystem>

namespace {

/// The three-hour transcript (factor 1) or the same at twice the size: 3,000 codings of 500
/// codes, 300 comments with memos, timestamps and two speakers per 160,000 units.
TranscriptShape shapeFor(int factor) {
    TranscriptShape s = threeHourTranscriptShape();
    s.length *= factor;
    s.paragraphs *= factor;
    s.timestamps = s.length / 50;
    s.codings *= factor;
    s.codes = 500;
    s.comments = 300 * factor;
    s.commentMemos = true;
    return s;
}

void BM_XhtmlPageBuilt(benchmark::State& state) {
    TranscriptFixture fixture(shapeFor(static_cast<int>(state.range(0))));
    std::size_t bytes = 0;
    for (auto _ : state) {
        XhtmlWriter writer(fixture.project);
        const std::string page = writer.write(fixture.text);
        bytes = page.size();
        benchmark::DoNotOptimize(page.data());
    }
    state.counters["page_MB"] = static_cast<double>(bytes) / 1e6;
}
BENCHMARK(BM_XhtmlPageBuilt)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

void BM_XhtmlPageBuiltAndWritten(benchmark::State& state) {
    TranscriptFixture fixture(shapeFor(static_cast<int>(state.range(0))));
    const std::filesystem::path file = TempFolder::get() / "print-view-bench.html";
    for (auto _ : state) {
        XhtmlWriter writer(fixture.project);
        const bool written =
            FileUtils::streamOperationPrivate(file, [&](FileUtils::OutStream& out) {
                const std::string page = writer.write(fixture.text);
                out.write(page.data(), static_cast<std::streamsize>(page.size()));
                return static_cast<bool>(out);
            });
        if (!written)
            state.SkipWithError("the page was not written");
    }
    std::error_code ec;
    std::filesystem::remove(file, ec);
}
BENCHMARK(BM_XhtmlPageBuiltAndWritten)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->MinTime(2.0);

// No target: the DOCX export of the same text, for comparison.
void BM_DocxOfTheSameText(benchmark::State& state) {
    TranscriptFixture fixture(shapeFor(static_cast<int>(state.range(0))));
    DocxTextExporter exporter;
    for (auto _ : state) {
        const std::string bytes = exporter.exportToBytes(fixture.text);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_DocxOfTheSameText)->Arg(1)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace
