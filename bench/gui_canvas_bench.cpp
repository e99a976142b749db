// The canvas with a long list of labelled rows: a Force layout and fill, a DirtyOnly re-layout
// after one row changed, and painting the visible part of a 1280 x 800 window; also the text
// size cache's hit rate when the list has more distinct labels than the cache holds. Run under
// a display: xvfb-run -a build/bench/gui_canvas_bench
#include "LabelRowBenchSupport.h"
#include "gui/TextSizeCache.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>

#include <memory>
#include <vector>

namespace {

/// A shown frame of 1280 x 800 whose client area is one canvas holding the rows.
struct CanvasFixture {
    wxFrame* frame;
    KaCanvas* canvas;
    std::vector<LabelRow*> rows;

    CanvasFixture(int count, int distinctLabels) {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1280, 800));
        canvas = new KaCanvas(frame, wxID_ANY, 0, wxString(), true);
        canvas->SetSize(frame->GetClientSize());
        canvas->setAutoLayout(false);
        canvas->setVirtualToClientWidth(true);
        PaintedBoxSizer* list = PaintedBoxSizer::create(count, wxVERTICAL);
        for (int i = 0; i < count; ++i) {
            rows.push_back(new LabelRow(
                wxString::Format("Code %d of the interview passages", i % distinctLabels)));
            list->addPainted(rows.back());
        }
        canvas->setSizer(list);
        frame->Show();
        wxTheApp->Yield();
    }
    ~CanvasFixture() { delete frame; }
};

constexpr int ROWS = 5000;

void BM_CanvasForceLayoutWarmCache(benchmark::State& state) {
    CanvasFixture fixture(ROWS, 1000);
    fixture.canvas->layout(false, LayoutMode::Force); // warms the text size cache
    for (auto _ : state) {
        fixture.canvas->layout(false, LayoutMode::Force);
        benchmark::ClobberMemory();
    }
    const CanvasLayoutPerf& perf = fixture.canvas->getLastLayoutPerf();
    state.counters["doLayout_ms"] = double(perf.doLayout) / 1e6;
    state.counters["fillCanvas_ms"] = double(perf.fillCanvas) / 1e6;
    state.counters["scopes"] = double(perf.trees);
}
BENCHMARK(BM_CanvasForceLayoutWarmCache)->Unit(benchmark::kMillisecond);

void BM_CanvasDirtyOnlyAfterOneRow(benchmark::State& state) {
    CanvasFixture fixture(ROWS, 1000);
    fixture.canvas->layout(false, LayoutMode::Force);
    LabelRow* changed = fixture.rows[ROWS / 2];
    bool flip = false;
    for (auto _ : state) {
        flip = !flip;
        changed->setLabel(flip ? "A longer label of the changed row" : "Code 2500 again");
        fixture.canvas->layout(false, LayoutMode::DirtyOnly);
        benchmark::ClobberMemory();
    }
    state.counters["layoutCalls"] = double(fixture.canvas->getLastLayoutPerf().layoutCalls);
}
BENCHMARK(BM_CanvasDirtyOnlyAfterOneRow)->Unit(benchmark::kMicrosecond);

void BM_CanvasPaintVisible(benchmark::State& state) {
    CanvasFixture fixture(ROWS, 1000);
    fixture.canvas->layout(false, LayoutMode::Force);
    fixture.canvas->scroll(ROWS * 28 / 2);
    const wxSize size = fixture.canvas->GetSize();
    wxBitmap bitmap(size);
    wxMemoryDC dc(bitmap);
    DrawingSupportContext context;
    context.dc = &dc;
    for (auto _ : state) {
        fixture.canvas->setDrawingContext(&context);
        fixture.canvas->draw();
        fixture.canvas->setDrawingContext(nullptr);
        benchmark::ClobberMemory();
    }
    state.counters["width"] = size.x;
    state.counters["height"] = size.y;
}
BENCHMARK(BM_CanvasPaintVisible)->Unit(benchmark::kMillisecond);

/// A Force layout of 5,000 rows with as many distinct labels: more than the cache holds.
void BM_CanvasForceLayoutDistinctLabels(benchmark::State& state) {
    CanvasFixture fixture(ROWS, ROWS);
    fixture.canvas->layout(false, LayoutMode::Force);
    unsigned long misses = 0;
    unsigned long measured = 0;
    for (auto _ : state) {
        const unsigned long before = TextSizeCache::getInstance().getMeasureCount();
        fixture.canvas->layout(false, LayoutMode::Force);
        misses += TextSizeCache::getInstance().getMeasureCount() - before;
        measured += ROWS;
    }
    state.counters["cache_hit_rate"] = measured ? 1.0 - double(misses) / double(measured) : 0.0;
}
BENCHMARK(BM_CanvasForceLayoutDistinctLabels)->Unit(benchmark::kMillisecond);

} // namespace
