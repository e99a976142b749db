// DOCX export: a long transcript against a reader of the written file (python-docx) in the
// same run, and the archive of all texts against the single exports of the same texts.
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/StyleList.h"
#include "data/Text.h"
#include "export/docx/AllTextsExporter.h"
#include "export/docx/DocxTextExporter.h"
#include "utils/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <sys/resource.h>

namespace {

// Indexed with word % 10, so the array must keep ten entries or the modulus must change with it.
const char16_t* WORDS[] = {u"und",    u"dann", u"haben", u"wir", u"eigentlich",
                           u"gesagt", u"dass", u"es",    u"so",  u"nicht"};

/// A transcript of `paragraphs` paragraphs of `words` words: each paragraph starts with a
/// speaker (two persons, alternating) and a timestamp; every seventh word is bold, every
/// eleventh italic.
std::shared_ptr<Text> transcript(const std::shared_ptr<Project>& project, const kastr& title,
                                 int paragraphs, int words) {
    kastr content;
    std::vector<std::pair<int, int>> styles;
    std::vector<int> timestampPositions;
    std::vector<Range> paragraphRanges;
    // Runs on across paragraphs instead of restarting, so the styled words fall at different
    // places in each one. With 20 words per paragraph, words 0, 7 and 14 are bold in the first and
    // words 21, 28 and 35 in the second. Word 77 is divisible by both 7 and 11 and gets bold only,
    // because that test comes first.
    int word = 0;
    for (int p = 0; p < paragraphs; ++p) {
        const int start = static_cast<int>(content.size());
        content += u"\uF476";
        // Taken before the marker is appended, so the position is that of the marker itself: in
        // the first paragraph the speaker marker is at 0, the timestamp at 1 and the first word at
        // 3.
        timestampPositions.push_back(static_cast<int>(content.size()));
        content += u"\uF475 ";
        for (int w = 0; w < words; ++w, ++word) {
            const int at = static_cast<int>(content.size());
            content += WORDS[word % 10];
            if (word % 7 == 0)
                styles.emplace_back(at, STYLE_BOLD);
            else if (word % 11 == 0)
                styles.emplace_back(at, STYLE_ITALIC);
            content += w + 1 < words ? u" " : u"";
        }
        content += u"\u2029";
        // The range includes the speaker marker and the closing separator, so consecutive ranges
        // meet without a gap.
        paragraphRanges.emplace_back(start, static_cast<int>(content.size()) - start);
    }
    auto text =
        DocumentRegistry::createText(title, content, Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    text->setTitle(title);
    for (const auto& [at, style] : styles)
        text->getStyles().addStyle(Range(at, 4), style);
    Text::TimestampList stamps;
    // The index is also the paragraph number, so times rise with position: paragraph 0 gets 0,
    // paragraph 3 gets 12000.
    for (std::size_t i = 0; i < timestampPositions.size(); ++i)
        stamps.emplace_back(timestampPositions[i], Timestamp(static_cast<int>(i) * 4000));
    text->getTimestampsRef() = stamps;
    std::shared_ptr<MetaInfo> infos[2];
    for (int i = 0; i < 2; ++i) {
        auto person =
            std::make_shared<Person>(i == 0 ? u"Interviewer" : u"Befragte", text, project);
        PersonRegistry::insert(person, text, -1, false);
        infos[i] = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
    }
    // Even paragraphs go to the first person and odd ones to the second.
    for (std::size_t i = 0; i < paragraphRanges.size(); ++i)
        PassageRegistry::insert(
            PassageRegistry::createMetaInfoRange(text, paragraphRanges[i], infos[i % 2]), false);
    return text;
}

// User plus system time of the child processes that have ended and been waited for. The total only
// grows over the life of the process, so a caller has to take the difference of two readings.
double childCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

std::filesystem::path outFolder() {
    static const auto folder = TempFolder::get() / "bench";
    std::filesystem::create_directories(folder);
    return folder;
}

struct LongText {
    // Must stay declared before the text, whose initializer uses it.
    std::shared_ptr<Project> project = ProjectRegistry::create();
    std::shared_ptr<Text> text = transcript(project, u"Long", 10000, 20);
};
LongText& longText() {
    // Built on the first call, hence after main has installed the project hooks, and kept for
    // later calls so that its cost stays outside the measured loops.
    static LongText data;
    return data;
}

void BM_ExportLongTranscript(benchmark::State& state) {
    auto& data = longText();
    DocxTextExporter exporter;
    for (auto _ : state)
        exporter.doExport(data.text, outFolder() / "long.docx");
    state.counters["bytes"] =
        static_cast<double>(std::filesystem::file_size(outFolder() / "long.docx"));
}
BENCHMARK(BM_ExportLongTranscript)->Unit(benchmark::kMillisecond)->Iterations(3);

// The yardstick: python-docx (under Debian's own Python) reading the written file and walking its
// paragraphs and runs.
void BM_PythonDocxReadsLongTranscript(benchmark::State& state) {
    auto& data = longText();
    // Written here again, before timing starts, so that this benchmark also works when a filter
    // runs it alone.
    DocxTextExporter().doExport(data.text, outFolder() / "long.docx");
    const std::string command =
        "/usr/bin/python3 -c \"import docx,sys; d=docx.Document(sys.argv[1]); "
        "n=sum(len(r.text) for p in d.paragraphs for r in p.runs)\" '" +
        (outFolder() / "long.docx").string() + "'";
    // The reader runs in a child process: its CPU time is the children's.
    const double before = childCpuSeconds();
    // std::system waits for the child, which is what makes its time show up in the second reading.
    // The figure includes the start of the interpreter and the import.
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("python-docx failed");
    state.counters["child_cpu_ms"] =
        1000.0 * (childCpuSeconds() - before) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_PythonDocxReadsLongTranscript)->Unit(benchmark::kMillisecond)->Iterations(3);

struct ManyTexts {
    std::shared_ptr<Project> project = ProjectRegistry::create();
    ManyTexts() {
        for (int i = 0; i < 300; ++i)
            transcript(project, u"Interview " + number(i), 20, 30);
    }
    static kastr number(int i) {
        kastr number;
        // Widening char by char is enough because decimal digits are ASCII.
        for (const char c : std::to_string(i))
            number += static_cast<char16_t>(c);
        return number;
    }
};
ManyTexts& manyTexts() {
    static ManyTexts data;
    return data;
}

void BM_AllTexts300(benchmark::State& state) {
    auto& data = manyTexts();
    AllTextsExporter all(std::make_shared<DocxTextExporter>(), data.project);
    for (auto _ : state)
        all.doExport(outFolder() / "all.zip");
    state.counters["archive_bytes"] =
        static_cast<double>(std::filesystem::file_size(outFolder() / "all.zip"));
}
BENCHMARK(BM_AllTexts300)->Unit(benchmark::kMillisecond)->Iterations(2);

// One iteration exports all the project's texts, so its time compares directly with one archive of
// BM_AllTexts300. The text list is fetched before timing.
void BM_Single300(benchmark::State& state) {
    auto& data = manyTexts();
    DocxTextExporter exporter;
    const auto texts = DocumentRegistry::getAllTexts(data.project);
    for (auto _ : state)
        for (const auto& text : texts)
            exporter.doExport(text, outFolder() / "one.docx");
}
BENCHMARK(BM_Single300)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace
