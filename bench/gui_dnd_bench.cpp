// Drag and drop: the code system's drop position finder asked once per mouse move over a list of
// 10,000 code rows (100 top-level codes with 99 children each), laid out with the fixed-width
// measurer in a painted panel. Runs without a display. Target: under 1 ms a call.
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Memoable.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "gui/pgf/PaintedBoxSizer.h"
#include "gui/pgf/PaintedCode.h"
#include "gui/pgf/PaintedPanel.h"
#include "gui/pgf/TextMeasurer.h"
#include "gui/pgf/dnd/CodeManagerDropPositionFinder.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

#include <benchmark/benchmark.h>
#include <wx/init.h>

#include <memory>
#include <vector>

namespace {

constexpr int ROWS = 10000;
constexpr int WIDTH = 300;

struct CodeList {
    FixedWidthTextMeasurer measurer{7, 14};
    std::unique_ptr<ScopedTextMeasurer> installed;
    std::shared_ptr<Project> project;
    std::vector<std::shared_ptr<Code>> codes;
    PaintedPanel panel;
    std::unique_ptr<CodeManagerDropPositionFinder> finder;
    int height = 0;

    static CodeList& get() {
        static CodeList* instance = new CodeList();
        return *instance;
    }

private:
    CodeList() {
        installed = std::make_unique<ScopedTextMeasurer>(&measurer);
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        auto* sizer = PaintedBoxSizer::create(ROWS, wxVERTICAL);
        panel.setSizer(sizer);
        panel.setExposeFullScope(false);
        for (int top = 0; top < ROWS / 100; ++top) {
            auto parent = CodeRegistry::create(project->getRootCode(), u"Top code", -1, false);
            codes.push_back(parent);
            for (int child = 0; child < 99; ++child)
                codes.push_back(CodeRegistry::create(parent, u"A child code", -1, false));
        }
        for (const auto& code : codes) {
            auto* row = new PaintedCode(code, false, Theme::ENTITY_DARK);
            row->setWithLevelIndent(true);
            row->updateLevel();
            row->getStyles()->setScaledIndent(16).setExpand(true);
            sizer->addPainted(row);
        }
        sizer->getStyles()->setDropMoveAllowed(true);
        sizer->setExposeFullScope(true);
        layout();
        sizer->findScope(FULL_SCOPE_ID)->setDropMoveAllowed(true);
        layout();
        height = panel.determineSpanningRect().height;
        finder = std::make_unique<CodeManagerDropPositionFinder>(std::make_unique<PanelDropView>(
            &panel, wxRect(0, 0, WIDTH, height), panel.determineSpanningRect()));
    }
    void layout() {
        panel.layout(1.0, ElementStyle::normal, nullptr, Boundaries(0, 0, WIDTH, -1), Boundaries(),
                     LayoutMode::Force);
        panel.fillTree(true, LayoutMode::Force);
    }
};

/// One drag-over at a point that walks down the list and across the indent thresholds.
void BM_CodeFinderDragOver(benchmark::State& state) {
    CodeList& list = CodeList::get();
    const std::any dragged =
        std::weak_ptr<Memoable>(std::static_pointer_cast<Memoable>(list.codes[ROWS / 2 + 3]));
    int step = 0;
    int found = 0;
    for (auto _ : state) {
        const int y = (step * 7919) % list.height;
        const int x = (step * 13) % WIDTH;
        ++step;
        auto position = list.finder->findDropPositionFor(dragged, x, y, wxDragMove);
        found += position ? 1 : 0;
        benchmark::DoNotOptimize(position);
    }
    state.counters["found"] = benchmark::Counter(found, benchmark::Counter::kAvgIterations);
}
BENCHMARK(BM_CodeFinderDragOver)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv) {
    wxInitializer wx;
    if (!wx.IsOk())
        return 2;
    ProjectRegistry::installWithoutCommandStacks();
    registerUiTextTables();
    Inits::setLanguage();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
