// Recognition of written timestamps over long transcripts and position mapping after bulk
// replacements. Transcripts are about 5 MB of UTF-16 text (2.6 million code units).
#include "utils/TextReplacementMap.h"
#include "utils/Timestamp.h"
#include "utils/TimestampFormatDetector.h"

#include <benchmark/benchmark.h>

#include <boost/regex/icu.hpp>

#include <array>
#include <random>
#include <string>
#include <vector>

namespace {

constexpr size_t kTranscriptUnits = 2600000;

kastr twoDigits(int v) {
    return kastr{char16_t(u'0' + v / 10 % 10), char16_t(u'0' + v % 10)};
}

// A transcript with a #HH:MM:SS# stamp at the start of every line, or with none.
const kastr& transcript(bool withStamps) {
    static const std::array<kastr, 2> texts = [] {
        std::array<kastr, 2> result;
        for (int which = 0; which < 2; ++which) {
            kastr& text = result[which];
            text.reserve(kTranscriptUnits + 200);
            for (int line = 0; text.size() < kTranscriptUnits; ++line) {
                if (which == 1) {
                    const int s = line * 7;
                    text += u"#" + twoDigits(s / 3600) + u":" + twoDigits(s / 60 % 60) + u":" +
                            twoDigits(s % 60) + u"# ";
                }
                text += u"Speaker " + twoDigits(line % 3) +
                        u": so we talked about it in 2019, then again, and nothing changed.\n";
            }
        }
        return result;
    }();
    return texts[withStamps ? 1 : 0];
}

void BM_findTimestampFormat(benchmark::State& state) {
    const kastr& text = transcript(state.range(0) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(Timestamp::findTimestampFormat(text.begin(), text.end()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_findTimestampFormat)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_detect(benchmark::State& state) {
    const kastr& text = transcript(state.range(0) != 0);
    TimestampFormatDetector::Options options;
    options.maxScanLength = state.range(1) ? options.maxScanLength : text.size();
    options.defaultFormatStopCount = state.range(1) ? 3 : 1 << 30;
    options.stopCount = state.range(1) ? 10 : 1 << 30;
    const TimestampFormatDetector detector(options);
    size_t consumed = 0;
    for (auto _ : state) {
        const auto r = detector.detect(text);
        consumed = r.consumed;
        benchmark::DoNotOptimize(r);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(consumed * 2));
    state.counters["consumed"] = double(consumed);
}
// (stamps, early stops and scan limit on)
BENCHMARK(BM_detect)->Args({0, 1})->Args({1, 1})->Args({0, 0})->Args({1, 0})->Unit(
    benchmark::kMillisecond);

void BM_findAndConvertStamps(benchmark::State& state) {
    // The find-and-replace path: compile the notation's pattern, search it over the whole
    // transcript and convert every hit.
    const kastr& text = transcript(true);
    const kastr pattern = Timestamp::timeFormatToRegexStr(u"#HH:MM:SS#");
    int64_t hits = 0;
    for (auto _ : state) {
        const boost::u32regex re =
            boost::make_u32regex(reinterpret_cast<const UChar*>(pattern.c_str()),
                                 boost::regex::perl | boost::regex::icase);
        boost::match_results<kastr::const_iterator> m;
        long long sum = 0;
        hits = 0;
        for (auto it = text.cbegin(); boost::u32regex_search(it, text.cend(), m, re);
             it = m[0].second) {
            sum += Timestamp::stringToMillis(kastr(m[0].first, m[0].second));
            ++hits;
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["hits"] = double(hits);
    state.counters["per_hit_ns"] = benchmark::Counter(
        double(hits), benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size() * 2));
}
BENCHMARK(BM_findAndConvertStamps)->Unit(benchmark::kMillisecond);

void BM_stringToMillis(benchmark::State& state) {
    const kastr samples[] = {u"#01:02:03#", u"[12:34:567]", u"1:02:03.45", u"(12:34)"};
    size_t i = 0;
    for (auto _ : state)
        benchmark::DoNotOptimize(Timestamp::stringToMillis(samples[i++ % 4]));
}
BENCHMARK(BM_stringToMillis);

std::vector<TextReplacementMap::Edit> randomEdits(int count, std::mt19937& rng) {
    std::vector<TextReplacementMap::Edit> edits;
    int pos = 0;
    for (int i = 0; i < count; ++i) {
        pos += std::uniform_int_distribution<int>(0, 200)(rng);
        const int length = std::uniform_int_distribution<int>(0, 12)(rng);
        edits.push_back({Range(pos, length), std::uniform_int_distribution<int>(1, 3)(rng)});
        pos += length;
    }
    return edits;
}

void BM_replacementMapBuild(benchmark::State& state) {
    std::mt19937 rng(7);
    const auto edits = randomEdits(int(state.range(0)), rng);
    for (auto _ : state) {
        auto copy = edits;
        TextReplacementMap map(std::move(copy), true);
        benchmark::DoNotOptimize(map);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_replacementMapBuild)->Arg(10000);

// 10^6 positions through a map of 10^4 edits: bisection, against the naive walk over all edits.
void BM_replacementMapPositions(benchmark::State& state) {
    std::mt19937 rng(7);
    auto edits = randomEdits(10000, rng);
    const auto naiveEdits = edits;
    const TextReplacementMap map(std::move(edits), true);
    const int end = map.sourceRange().getEnd() + 100;
    std::vector<int> positions(1000000);
    for (int& p : positions)
        p = std::uniform_int_distribution<int>(0, end)(rng);
    const bool naive = state.range(0) != 0;
    for (auto _ : state) {
        long long sum = 0;
        if (!naive) {
            for (int p : positions)
                sum += map.mapPosition(p, false);
        } else {
            for (int p : positions) {
                int shift = 0, result = p;
                for (const auto& e : naiveEdits) {
                    if (e.range.getStart() > p)
                        break;
                    if (p > e.range.getEnd()) {
                        shift += e.replacementLength - e.range.getLength();
                        result = p + shift;
                    } else {
                        result = e.range.getStart() + shift;
                        break;
                    }
                }
                sum += result;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
    state.SetItemsProcessed(state.iterations() * int64_t(positions.size()));
}
BENCHMARK(BM_replacementMapPositions)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

} // namespace
