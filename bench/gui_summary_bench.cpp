// The summary view as the user waits for it, over a generated project of 200 texts in which a
// code A holds 2,000 codings (and, for the growth, 20,000) and 300 of them lie under comments;
// the real view in a 1400 x 1000 frame, active. (a) A selection change in the summary filter
// (both FILTER_CHANGED announcements) until the editor has painted the summary of A. (b) A
// character typed at the start of a text with 200 comments behind the caret while A is
// summarised, until the editor has repainted. (c) Auto-coding 5,000 passages (and 500, for the
// growth) with a new code in one undo context while A is summarised, until the last coding is
// in the project. Budgets: (a) under 1 s, (b) under 16 ms, (c) under 2 s; ten times the codings
// at most 12 times (a), ten times the passages at most 12 times (c). Reported beside them, no
// target: the collection plus the editor's own fill of its result, and the auto-coding with no
// summary view. Needs a display (xvfb-run).
#include "GuiBenchSupport.h"

#include "ProjectGenerator.h"
#include "analysis/SummaryContentCollector.h"
#include "analysis/SummaryFilterData.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "controllers/SummaryFilterEditorController.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "filters/SummaryFilter.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "views/SummaryViewArea.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <random>
#include <vector>

namespace {

void setUpOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    CommandRegistry::installProjectHooks();
    registerUiTextTables();
    Inits::setLanguage();
}

/// The generated project with code A of `codings` codings over its 200 texts, 300 of them
/// under a comment, and the shown, active summary view in a frame (with `withView` false, no
/// view).
struct SummaryWindow {
    std::shared_ptr<Project> project;
    std::shared_ptr<Code> a;
    std::vector<std::shared_ptr<Text>> texts;
    wxFrame* frame = nullptr;
    SummaryViewArea* view = nullptr;

    SummaryWindow(int codings, bool withView = true) {
        setUpOnce();
        ProjectGeneratorOptions options;
        options.texts = 200;
        options.words = 600;
        options.codes = 20;
        options.codings = 2000;
        project = generateProject(options);
        Project::setActiveProject(project);
        a = CodeRegistry::create(project->getRootCode(), u"A", -1, false);
        texts = DocumentRegistry::getAllTexts(project);
        std::mt19937 rng(7);
        for (int k = 0; k < codings; ++k) {
            const auto& text = texts[static_cast<std::size_t>(k) % texts.size()];
            const int length = text->getContentLength();
            const int start = std::uniform_int_distribution<int>(0, length - 60)(rng);
            const Range range(start, std::uniform_int_distribution<int>(5, 50)(rng));
            PassageRegistry::insert(PassageRegistry::create(text, range, a), false);
            if (k < 300)
                PassageRegistry::insert(std::make_shared<Comment>(text, Range(range.getStart(), 3)),
                                        false);
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(20, 20), wxSize(1400, 1000));
        if (withView) {
            auto* column = new wxBoxSizer(wxVERTICAL);
            view = SummaryViewArea::create(frame);
            column->Add(view, 1, wxEXPAND);
            frame->SetSizer(column);
        }
        frame->Show();
        guibench::pump(30);
        if (view)
            view->setActive(true);
    }
    ~SummaryWindow() {
        frame->Destroy();
        guibench::pump(1);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    void summarise(const std::shared_ptr<Code>& code) {
        view->getFilter()->setCodeFilterData(CodeFilterData{code});
    }
    /// Paints what the editor asked for, then waits for the display.
    void painted() {
        if (!view)
            return;
        view->getEditor()->Update();
        guibench::dispatchPending();
    }
};

/// (a) From the selection change until the summary of A is painted.
void BM_SummarySelectionChange(benchmark::State& state) {
    SummaryWindow window(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        window.view->getFilter()->clear();
        window.painted();
        state.ResumeTiming();
        window.summarise(window.a);
        window.painted();
    }
    state.counters["blocks"] = static_cast<double>(window.view->getEditor()->getData().size());
    state.counters["builds"] = window.view->getSummaryFilterEditorController()->getBuildCount();
}
BENCHMARK(BM_SummarySelectionChange)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

/// (b) A character typed at the start of a text with 200 comments behind the caret while A is
/// summarised, until the editor has repainted.
void BM_SummaryKeystroke(benchmark::State& state) {
    SummaryWindow window(2000);
    const auto text = window.texts.front();
    const kastr words(20000, u'w');
    Command::execute(
        DocumentCommand::createInsertTextCommand(text, text->getContentLength(), words, {}));
    for (int k = 0; k < 200; ++k)
        PassageRegistry::insert(std::make_shared<Comment>(text, Range(103 + k * 90, 4)), false);
    window.summarise(window.a);
    window.painted();
    auto* controller = window.view->getSummaryFilterEditorController();
    const int builds = controller->getBuildCount();
    for (auto _ : state) {
        Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"t", {}));
        window.view->getEditor()->Refresh();
        window.painted();
    }
    state.counters["builds_during"] = controller->getBuildCount() - builds;
}
BENCHMARK(BM_SummaryKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);

/// (c) Auto-coding `passages` passages with a new code in one undo context while A is
/// summarised (with range(1) 0: without a summary view), until the last coding is listed.
void BM_SummaryAutoCoding(benchmark::State& state) {
    const int passages = static_cast<int>(state.range(0));
    const bool withView = state.range(1) != 0;
    SummaryWindow window(2000, withView);
    if (withView) {
        window.summarise(window.a);
        window.painted();
    }
    int round = 0;
    for (auto _ : state) {
        state.PauseTiming();
        const auto code = CodeRegistry::create(window.project->getRootCode(),
                                               u"Auto" + Converter::int2kastr(round++), -1, false);
        state.ResumeTiming();
        Command* start = Command::execute(ContextCommand::createStartCommand(
            UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS, window.project));
        for (int k = 0; k < passages; ++k) {
            const auto& text = window.texts[static_cast<std::size_t>(k) % window.texts.size()];
            CommandChain chain(start);
            std::shared_ptr<Coding> made;
            PassageCommand::chainNewCoding(chain, text, Range((k / 200) * 8 + 1, 4), code, made);
            chain.execute();
        }
        start->executeAndBundleWith(
            ContextCommand::createEndCommand(UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS, window.project));
        window.painted();
        state.counters["codings"] = PassageRegistry::getCodingCount(code.get());
    }
    state.SetLabel(withView ? "summary view" : "no summary view");
}
BENCHMARK(BM_SummaryAutoCoding)
    ->ArgsProduct({{500, 5000}, {1, 0}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// No target: the collection of A's summary and the editor's own fill of its result.
void BM_SummaryCollectAndFillYardstick(benchmark::State& state) {
    SummaryWindow window(static_cast<int>(state.range(0)));
    SummaryFilterData data;
    data.setCodes(std::vector{window.a});
    Editor* editor = window.view->getEditor();
    for (auto _ : state) {
        const auto content = SummaryContentCollector().collect(data);
        editor->clear();
        for (const auto& passage : content.passages)
            editor->addText(passage->getDocument(), passage->getStart(), passage->getLength());
        editor->renderAll(false, kastr());
        window.painted();
    }
}
BENCHMARK(BM_SummaryCollectAndFillYardstick)
    ->Arg(2000)
    ->Arg(20000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
