// Text layout of painted labels: wrapping with ellipsis and shortening, as every paint of a
// side panel does for its rows. Run under a display: xvfb-run -a build/bench/gui_layout_bench
#include "gui/DrawingSupport.h"
#include "gui/GuiUtils.h"
#include "gui/TextSizeCache.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>

#include <random>
#include <vector>

namespace {

std::vector<wxString> makeLabels(int count) {
    static const char* const words[] = {
        "interview", "code",      "memo",     "transcript", "speaker",       "a",       "of",
        "the",       "emotional", "reaction", "x",          "passage-level", "analysis"};
    std::mt19937 rng(42);
    std::uniform_int_distribution<int> length(40, 200);
    std::uniform_int_distribution<int> pick(0, 12);
    std::vector<wxString> labels;
    for (int i = 0; i < count; ++i) {
        wxString label;
        const int target = length(rng);
        while (static_cast<int>(label.length()) < target)
            label += wxString(words[pick(rng)]) + " ";
        labels.push_back(label.Left(target));
    }
    return labels;
}

void BM_LayoutLabels(benchmark::State& state) {
    const auto labels = makeLabels(2000);
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
    const int lines = static_cast<int>(state.range(0));
    for (auto _ : state)
        for (const wxString& label : labels)
            benchmark::DoNotOptimize(DrawingSupport::tokenizeText(dc, label, 200, lines));
    state.SetItemsProcessed(state.iterations() * labels.size());
}
BENCHMARK(BM_LayoutLabels)->Arg(1)->Arg(3)->Unit(benchmark::kMillisecond);

/// Evicts every entry of the text size cache by measuring as many texts it has not seen.
void coolTextSizeCache(wxDC& dc) {
    static unsigned long round = 0;
    ++round;
    for (std::size_t i = 0; i < TextSizeCache::CACHE_LIMIT; ++i)
        TextSizeCache::getInstance().getTextExtent(dc, dc.GetFont(),
                                                   wxString::Format("cold %lu %zu", round, i));
}

/// Cutting every label of a side panel once, starting from a cold text size cache each time: the
/// hit rate is that of one paint after the cache was emptied, not of a warm cache.
void BM_CutLabels(benchmark::State& state) {
    const auto labels = makeLabels(2000);
    wxBitmap bitmap(10, 10);
    wxMemoryDC dc(bitmap);
    dc.SetFont(wxFont(wxFontInfo(10).FaceName("DejaVu Sans")));
    unsigned long misses = 0;
    std::size_t calls = 0;
    for (auto _ : state) {
        state.PauseTiming();
        coolTextSizeCache(dc);
        const unsigned long before = TextSizeCache::getInstance().getMeasureCount();
        state.ResumeTiming();
        for (const wxString& label : labels) {
            wxSize size;
            benchmark::DoNotOptimize(GuiUtils::cutStringToLength(dc, label, 200, &size));
        }
        state.PauseTiming();
        misses += TextSizeCache::getInstance().getMeasureCount() - before;
        calls += labels.size();
        state.ResumeTiming();
    }
    state.counters["cache_hit_rate"] = calls ? 1.0 - double(misses) / double(calls) : 0.0;
    state.SetItemsProcessed(state.iterations() * labels.size());
}
BENCHMARK(BM_CutLabels)->Unit(benchmark::kMillisecond);

} // namespace
