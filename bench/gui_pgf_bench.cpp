// Painted framework: hit-testing a panel's r-tree and laying out long lists of rows through a
// box sizer (Force, and DirtyOnly after one changed row). Runs without a display: the rows are
// fixed-size elements and no text is measured.
#include "pgf/Painted.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedPanel.h"

#include <benchmark/benchmark.h>

#include <random>
#include <vector>

namespace {

// A vertical list of rows of the height of entity rows, each exposing its full scope and two
// inner scopes (an arrow and a close icon), as the code system does.
class Row : public Painted {
public:
    Row() {
        getStyles()->setScaledHeight(44).setExpand(true);
        setMaxExposedScopeCount(3);
        addInnerScope(5002, true)->setRect(wxRect(4, 10, 24, 24));
        addInnerScope(5001, true)->setRect(wxRect(200, 10, 24, 24));
    }
};

struct List {
    PaintedPanel panel;
    PaintedBoxSizer* sizer;
    std::vector<Row*> rows;

    explicit List(int count) : sizer(PaintedBoxSizer::create(count, wxVERTICAL)) {
        panel.setSizer(sizer);
        sizer->getStyles()->setScaledSpace(2);
        for (int i = 0; i < count; ++i) {
            rows.push_back(new Row());
            sizer->addPainted(rows.back());
        }
    }
    ~List() {
        std::vector<LayoutSupport*> garbage;
        panel.setDisposable(false);
        panel.dispose(garbage);
        for (LayoutSupport* item : garbage)
            delete item;
    }
    void layout(LayoutMode mode) {
        panel.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, 300, -1),
                     Boundaries::NULL_BOUNDARIES, mode);
    }
};

void BM_ForceLayout(benchmark::State& state) {
    List list(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        list.layout(LayoutMode::Force);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ForceLayout)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_DirtyOnlyAfterOneRow(benchmark::State& state) {
    List list(static_cast<int>(state.range(0)));
    list.layout(LayoutMode::Force);
    Row* changed = list.rows[list.rows.size() / 2];
    int height = 44;
    for (auto _ : state) {
        height = height == 44 ? 60 : 44;
        changed->getStyles()->setScaledHeight(height);
        changed->markDirty();
        list.layout(LayoutMode::DirtyOnly);
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DirtyOnlyAfterOneRow)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

void BM_FillTree(benchmark::State& state) {
    List list(static_cast<int>(state.range(0)));
    list.layout(LayoutMode::Force);
    for (auto _ : state)
        list.panel.fillTree(false, LayoutMode::Force);
}
BENCHMARK(BM_FillTree)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// 20,000 scopes: a list of rows about 6,700 long with three scopes each.
struct Scene {
    List list{6667};
    std::vector<wxPoint> points;
    Scene() {
        list.layout(LayoutMode::Force);
        list.panel.fillTree(false, LayoutMode::Force);
        const wxRect span = list.panel.getRelativeSpanningRect();
        std::mt19937 random(7);
        std::uniform_int_distribution<int> x(0, span.width - 1);
        std::uniform_int_distribution<int> y(0, span.height - 1);
        for (int i = 0; i < 1024; ++i)
            points.emplace_back(x(random), y(random));
    }
};

void BM_FindAtPos(benchmark::State& state) {
    static Scene scene;
    std::size_t i = 0;
    std::vector<PaintedScope> out;
    for (auto _ : state) {
        out.clear();
        scene.list.panel.findAtPos(scene.points[i++ % scene.points.size()], out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["scopes"] = static_cast<double>(scene.list.panel.getTreeSize());
}
BENCHMARK(BM_FindAtPos);

void BM_FindIntersecting(benchmark::State& state) {
    static Scene scene;
    std::size_t i = 0;
    std::vector<PaintedScope> out;
    for (auto _ : state) {
        out.clear();
        const wxPoint p = scene.points[i++ % scene.points.size()];
        // A visible area of a side panel: 300 x 600.
        scene.list.panel.findIntersecting(wxRect(p.x, p.y, 300, 600), out);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FindIntersecting);

} // namespace

BENCHMARK_MAIN();
