// The selective filter panel holding 500 codes (a user who selected a whole code system) and
// 200 sources: one more code taken over (`setCodeFilterData`: the codes column rebuilt, the
// operator drop-down kept) and one more source taken over (`setTextFilterData`: the sources
// column rebuilt). Yardstick in the same run: a force layout of 500 plain code rows filled into
// one canvas. Target: each change at most 1.5 times the yardstick, the drop-down window never
// made anew (counter "operator_made"). Needs a display (xvfb-run).
#include "GuiBenchSupport.h"
#include "analysis/FilterData.h"
#include "commands/CommandRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "entityrows/PaintedCode.h"
#include "filters/SelectiveFilter.h"
#include "gui/Styles.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedSizer.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int CODES = 500;
constexpr int SOURCES = 200;

void setUpOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    CommandRegistry::installProjectHooks();
    registerUiTextTables();
    Inits::setLanguage();
}

/// A registered, active project of 501 codes and 201 texts, and a shown frame with a selective
/// filter panel holding 500 codes joined by AND and 200 texts.
struct FilterWindow {
    std::shared_ptr<Project> project;
    wxFrame* frame = nullptr;
    SelectiveFilter* panel = nullptr;
    std::vector<std::shared_ptr<Code>> codes;
    std::vector<std::shared_ptr<Text>> texts;

    FilterWindow() {
        setUpOnce();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        for (int c = 0; c <= CODES; ++c)
            codes.push_back(CodeRegistry::create(project->getRootCode(),
                                                 Converter::str2kastr("Code " + std::to_string(c)),
                                                 -1, false));
        for (int t = 0; t <= SOURCES; ++t) {
            const kastr content = u"Some words of a text.";
            auto text = DocumentRegistry::createText(
                Converter::str2kastr("Text " + std::to_string(t)), content,
                Document::computeParaStarts(content), project);
            DocumentRegistry::insert(text, -1, project, false);
            texts.push_back(text);
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(40, 40), wxSize(1000, 640));
        panel = SelectiveFilter::create(frame, "A ...", 11, 13);
        auto* column = new wxBoxSizer(wxVERTICAL);
        column->Add(panel, 1, wxEXPAND);
        frame->SetSizer(column);
        frame->Show();
        setCodes(CODES);
        setTexts(SOURCES);
        guibench::pump(30);
    }
    ~FilterWindow() {
        frame->Destroy();
        guibench::pump(1);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    /// The first n codes, joined by AND.
    void setCodes(int n) {
        CodeFilterData record(codes.begin(), codes.begin() + n);
        record.codeFilterOperator = CodeFilterOperator::AND;
        panel->setCodeFilterData(record);
    }
    void setTexts(int n) {
        panel->setTextFilterData(TextFilterData(texts.begin(), texts.begin() + n));
    }
};

void BM_SelectiveFilterOneMoreCode(benchmark::State& state) {
    FilterWindow window;
    const int made = window.panel->getOperatorCreationCount();
    for (auto _ : state) {
        window.setCodes(CODES + 1);
        state.PauseTiming();
        window.setCodes(CODES);
        state.ResumeTiming();
    }
    state.counters["operator_made"] =
        static_cast<double>(window.panel->getOperatorCreationCount() - made);
    state.counters["rows"] =
        static_cast<double>(window.panel->getCodesCanvas()->getSizer()->size());
}
BENCHMARK(BM_SelectiveFilterOneMoreCode)->Unit(benchmark::kMillisecond);

void BM_SelectiveFilterOneMoreSource(benchmark::State& state) {
    FilterWindow window;
    const int made = window.panel->getOperatorCreationCount();
    for (auto _ : state) {
        window.setTexts(SOURCES + 1);
        state.PauseTiming();
        window.setTexts(SOURCES);
        state.ResumeTiming();
    }
    state.counters["operator_made"] =
        static_cast<double>(window.panel->getOperatorCreationCount() - made);
    state.counters["rows"] =
        static_cast<double>(window.panel->getSourcesCanvas()->getSizer()->size());
}
BENCHMARK(BM_SelectiveFilterOneMoreSource)->Unit(benchmark::kMillisecond);

/// Yardstick: 500 plain code rows filled into one canvas and laid out in Force mode.
void BM_PlainCodeRowsYardstick(benchmark::State& state) {
    FilterWindow window;
    KaCanvas* canvas = window.panel->getCodesCanvas();
    PaintedSizer* sizer = canvas->getSizer();
    Styles styles;
    styles.setShared(true);
    for (auto _ : state) {
        canvas->clear();
        for (int c = 0; c < CODES; ++c) {
            auto* row = new PaintedCode(&styles, window.codes[c], false);
            row->setBusinessId(window.codes[c]->getId());
            sizer->addPainted(row);
        }
        canvas->layout(false, LayoutMode::Force);
    }
    canvas->clear();
    state.counters["rows"] = CODES;
}
BENCHMARK(BM_PlainCodeRowsYardstick)->Unit(benchmark::kMillisecond);

} // namespace
