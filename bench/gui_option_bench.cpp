// Option list: a drop-down or menu with many options is laid out (Force) and its scopes are
// collected into the panel's r-tree, as the option canvas does before it is shown. Runs without
// a display: text is measured by the fixed-width measurer (7 x 14 pixels a character).
#include "gui/DropDownOption.h"
#include "gui/TextMeasurer.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedOption.h"
#include "pgf/PaintedPanel.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

struct OptionList {
    std::vector<std::unique_ptr<DropDownOption>> data;
    PaintedPanel panel;
    PaintedBoxSizer* sizer;

    explicit OptionList(int count) : sizer(PaintedBoxSizer::create(count, wxVERTICAL)) {
        sizer->getStyles()->setExpand(true);
        for (int i = 0; i < count; ++i) {
            // Every fourth option has details, every seventh a title too long for the row.
            const wxString title = i % 7 == 6 ? wxString::Format("A rather long option title "
                                                                 "that does not fit %d",
                                                                 i)
                                              : wxString::Format("Option <em>%d</em>", i);
            data.push_back(std::make_unique<DropDownOption>(
                title, i % 4 == 3 ? wxString("Details of the option, two lines at most") : ""));
            sizer->addPainted(new PaintedOption(data.back().get(), Theme::DROPDOWN_OPTION));
        }
        panel.setSizer(sizer);
    }
    ~OptionList() {
        std::vector<LayoutSupport*> garbage;
        panel.clearAndDispose(garbage);
        if (std::find(garbage.begin(), garbage.end(), sizer) == garbage.end())
            garbage.push_back(sizer);
        for (LayoutSupport* item : garbage)
            if (item != &panel)
                delete item;
    }
    void layout() {
        benchmark::DoNotOptimize(panel.layout(1.0, ElementStyle::normal, nullptr,
                                              Boundaries(0, 0, 300, -1),
                                              Boundaries::NULL_BOUNDARIES, LayoutMode::Force));
        panel.fillTree(true, LayoutMode::Force);
    }
};

void BM_OptionListForceLayout(benchmark::State& state) {
    FixedWidthTextMeasurer measurer;
    ScopedTextMeasurer installed(&measurer);
    OptionList list(static_cast<int>(state.range(0)));
    list.layout();
    for (auto _ : state)
        list.layout();
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_OptionListForceLayout)
    ->Arg(250)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

} // namespace

BENCHMARK_MAIN();
