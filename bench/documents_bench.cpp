// Speed of sorting search hits into the display order, of word times over long transcripts and
// of searching a long text.
#include "data/DocRange.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/PassageOrder.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <random>

namespace {

// 10^5 passages over 5 * 10^3 texts: the order must be computed from a map, not by a walk over
// the order list per comparison.
void BM_PassageOrderSort(benchmark::State& state) {
    const int items = static_cast<int>(state.range(0));
    const int passages = static_cast<int>(state.range(1));
    auto project = ProjectRegistry::create();
    std::vector<std::shared_ptr<DataItem>> order;
    std::vector<std::shared_ptr<Text>> texts;
    for (int i = 0; i < items; ++i) {
        auto text = std::make_shared<Text>(u"t", project);
        text->setContent(kastr(100, u'x'), {0});
        texts.push_back(text);
        order.push_back(text);
    }
    std::mt19937 rng(7);
    std::vector<std::shared_ptr<Passage>> list;
    for (int i = 0; i < passages; ++i)
        list.push_back(std::make_shared<DocRange>(texts[rng() % items], Range(rng() % 90, 5)));
    for (auto _ : state) {
        state.PauseTiming();
        std::shuffle(list.begin(), list.end(), rng);
        state.ResumeTiming();
        PassageOrder comparator(order);
        std::stable_sort(list.begin(), list.end(), comparator);
        benchmark::DoNotOptimize(list.front());
    }
    ProjectRegistry::remove(project);
}
BENCHMARK(BM_PassageOrderSort)->Args({5000, 100000})->Unit(benchmark::kMillisecond);

// 30k words with 3k timestamps, recomputed after every edit in correction mode.
void BM_WordTimes(benchmark::State& state) {
    kastr content;
    Text::TimestampList stamps;
    for (int i = 0; i < 30000; ++i) {
        if (i % 10 == 0) {
            stamps.emplace_back(static_cast<int>(content.size()), Timestamp(i * 300L));
            content += u'\uF475';
        }
        content += u"word ";
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(Text::getWordTimes(0, 0, content, stamps));
}
BENCHMARK(BM_WordTimes)->Unit(benchmark::kMillisecond);

// A wildcard term over a 10k-word text, as the project search runs it per document.
void BM_FindWildcard(benchmark::State& state) {
    Document doc;
    kastr content;
    for (int i = 0; i < 10000; ++i)
        content += (i % 7 == 0) ? u"interview " : u"some words ";
    doc.setContent(content, {0});
    for (auto _ : state)
        benchmark::DoNotOptimize(doc.find(u"inter*;a?c;foo", SEARCH_DEFAULT));
}
BENCHMARK(BM_FindWildcard)->Unit(benchmark::kMillisecond);

} // namespace
