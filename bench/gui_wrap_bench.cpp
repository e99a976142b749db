// Painted wrap sizer: the text block of the editor preview holds one painted character per
// document character. Re-layout after one changed character (DirtyOnly) against the full layout
// (Force), for growing blocks. Runs without a display: the characters are line-break characters
// and fixed-width elements of a typical glyph size, so no font is measured.
#include "pgf/PaintedChar.h"
#include "pgf/PaintedWrapSizer.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

// A glyph of a fixed size: 7 x 16 pixels, a space 4 x 16.
class Glyph : public Painted {
public:
    explicit Glyph(bool space) { getStyles()->setAbsoluteSize(wxSize(space ? 4 : 7, 16)); }
};

struct Block {
    PaintedWrapSizer* sizer;
    std::vector<Painted*> chars;

    explicit Block(int count) : sizer(PaintedWrapSizer::create(count)) {
        for (int i = 0; i < count; ++i) {
            Painted* p = i % 400 == 399 ? static_cast<Painted*>(new PaintedChar(nullptr, u'\n', 0))
                                        : new Glyph(i % 6 == 5);
            chars.push_back(p);
            sizer->addPainted(p);
        }
        layout(LayoutMode::Force);
    }
    ~Block() {
        std::vector<LayoutSupport*> garbage;
        sizer->dispose(garbage);
        if (std::find(garbage.begin(), garbage.end(), sizer) == garbage.end())
            garbage.push_back(sizer);
        for (LayoutSupport* item : garbage)
            delete item;
    }
    LayoutResult layout(LayoutMode mode) {
        return sizer->layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, 900, -1),
                             Boundaries::NULL_BOUNDARIES, mode);
    }
};

void BM_WrapDirtyOnlyAfterOneChange(benchmark::State& state) {
    Block block(static_cast<int>(state.range(0)));
    std::size_t k = 0;
    for (auto _ : state) {
        block.chars[k % block.chars.size()]->markDirty();
        benchmark::DoNotOptimize(block.layout(LayoutMode::DirtyOnly));
        k += 7919;
    }
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_WrapDirtyOnlyAfterOneChange)
    ->Arg(5000)
    ->Arg(10000)
    ->Arg(20000)
    ->Arg(40000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

void BM_WrapForce(benchmark::State& state) {
    Block block(static_cast<int>(state.range(0)));
    for (auto _ : state)
        benchmark::DoNotOptimize(block.layout(LayoutMode::Force));
}
BENCHMARK(BM_WrapForce)->Arg(20000)->Unit(benchmark::kMillisecond);

} // namespace
BENCHMARK_MAIN();
