// Subtitle export: a two-hour transcript (20,000 words, 2,000 timestamps, 1,000 speaker turns)
// and one of twice the words and turns, against ffmpeg reading the written file and converting
// it to WebVTT in the same run.
#include "data/DocumentRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRange.h"
#include "data/MetaInfoRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "export/srt/SrtTextExporter.h"
#include "utils/TempFolder.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <map>

namespace {

// Picked by the running word number modulo ten; as a paragraph has 20 words, each paragraph
// repeats this list exactly twice.
const char16_t* WORDS[] = {u"und",    u"dann", u"haben", u"wir", u"eigentlich",
                           u"gesagt", u"dass", u"es",    u"so",  u"nicht,"};

/// `turns` paragraphs of 20 words, the speakers alternating; a timestamp opens each paragraph
/// and another stands after its tenth word, 3.6 s apart (two hours for 1,000 turns).
std::shared_ptr<Text> transcript(const std::shared_ptr<Project>& project, int turns) {
    // Offsets into this string are taken from its size while it grows, so text may only be
    // appended; anything put in front later would shift the stamps and turn ranges already
    // recorded.
    kastr content;
    Text::TimestampList stamps;
    std::vector<Range> turnRanges;
    int word = 0;
    for (int p = 0; p < turns; ++p) {
        const int start = static_cast<int>(content.size());
        content += u"\uF476";
        for (int w = 0; w < 20; ++w, ++word) {
            if (w % 10 == 0) {
                // The position is read before the marker character is appended, so the stamp
                // points at the marker itself. The time comes from the count of earlier stamps:
                // the first is 0, the second 3600, and the last of 2,000 is 1999 * 3600 =
                // 7,196,400 ms, just under two hours.
                stamps.emplace_back(static_cast<int>(content.size()),
                                    Timestamp(static_cast<long>(stamps.size()) * 3600));
                content += u"\uF475 ";
            }
            content += WORDS[word % 10];
            content += w + 1 < 20 ? u" " : u"";
        }
        content += u"\u2029";
        // The length covers the leading marker through the paragraph separator, so consecutive
        // turns adjoin without gap or overlap.
        turnRanges.emplace_back(start, static_cast<int>(content.size()) - start);
    }
    auto text = DocumentRegistry::createText(u"Interview", content,
                                             Document::computeParaStarts(content), project);
    DocumentRegistry::insert(text, -1, project, false);
    text->getTimestampsRef() = stamps;
    std::shared_ptr<MetaInfo> infos[2];
    for (int i = 0; i < 2; ++i) {
        auto person =
            std::make_shared<Person>(i == 0 ? u"Interviewer" : u"Befragte", text, project);
        PersonRegistry::insert(person, text, -1, false);
        infos[i] = MetaInfoRegistry::createAndInsertPersonMetaInfo(person, project);
    }
    // Even turns get the first person's info and odd turns the second's; the two info objects are
    // shared by all ranges.
    for (std::size_t i = 0; i < turnRanges.size(); ++i)
        PassageRegistry::insert(
            PassageRegistry::createMetaInfoRange(text, turnRanges[i], infos[i % 2]), false);
    return text;
}

std::filesystem::path outFolder() {
    static const auto folder = TempFolder::get() / "bench";
    std::filesystem::create_directories(folder);
    return folder;
}

// Builds a transcript on the first request for a turn count and hands out the same one afterwards;
// the static map keeps it alive between benchmark runs.
std::shared_ptr<Text> transcriptOf(int turns) {
    static std::map<int, std::shared_ptr<Text>> texts;
    static const auto project = ProjectRegistry::create();
    // Must be a reference: a new key yields a null pointer in the map, and the assignment below
    // fills that slot.
    auto& text = texts[turns];
    if (!text)
        text = transcript(project, turns);
    return text;
}

// 1,000 turns (two hours) and 2,000 turns.
void BM_SrtExport(benchmark::State& state) {
    // Fetched before the timed loop, so generating the text does not count.
    const auto text = transcriptOf(static_cast<int>(state.range(0)));
    SrtTextExporter exporter;
    const auto file = outFolder() / ("x" + std::to_string(state.range(0)) + ".srt");
    for (auto _ : state)
        exporter.doExport(text, file);
    state.counters["words"] = static_cast<double>(Text::getWordTimes(text, 0, -1).size());
    state.counters["bytes"] = static_cast<double>(std::filesystem::file_size(file));
}
BENCHMARK(BM_SrtExport)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond)->Iterations(5);

// The yardstick: ffmpeg reading the two-hour file and writing it as WebVTT.
void BM_FfmpegReadsSrt(benchmark::State& state) {
    // Exports its own input, so this case also works when run alone through a filter.
    const auto file = outFolder() / "yardstick.srt";
    SrtTextExporter().doExport(transcriptOf(1000), file);
    // The converted output is discarded, while the measured time includes starting the shell and
    // ffmpeg.
    const std::string command =
        "ffmpeg -v error -i '" + file.string() + "' -f webvtt - > /dev/null";
    for (auto _ : state)
        if (std::system(command.c_str()) != 0)
            state.SkipWithError("ffmpeg failed");
}
BENCHMARK(BM_FfmpegReadsSrt)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
