// The selection view's content as the user waits for it: from the filter's change until the
// editor has painted the new blocks, over a generated project of 200 texts in which two codes,
// A and B, hold about 1,000 codings each (and, for the growth, about 10,000 each); A and B
// joined by OR, AND and NAND, built buffered and unbuffered; the rebuild at the command's end
// after one coding is added to A; a keystroke typed at the start of a shown text with 2,000
// codings and 200 comments behind the caret, until the editor has repainted. Real editor and
// filter panel in a 1400 x 1000 frame. Budgets: each build and the rebuild under 1 s, the
// keystroke under 16 ms; ten times the codings at most 12 times the build. Reported beside
// them, no target: the editor's own fill of the same ranges and the collection alone. Needs a
// display (xvfb-run).
#include "GuiBenchSupport.h"

#include "ProjectGenerator.h"
#include "analysis/FilterData.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "controllers/SelectiveFilterEditorController.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "filters/SelectiveFilter.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"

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

/// The generated project with codes A and B of `perCode` codings each over its 200 texts, a
/// shown frame with the filter panel, the editor and the controller.
struct SelectionWindow {
    std::shared_ptr<Project> project;
    std::shared_ptr<Code> a;
    std::shared_ptr<Code> b;
    wxFrame* frame = nullptr;
    SelectiveFilter* panel = nullptr;
    Editor* editor = nullptr;
    std::unique_ptr<SelectiveFilterEditorController> controller;

    explicit SelectionWindow(int perCode) {
        setUpOnce();
        ProjectGeneratorOptions options;
        options.texts = 200;
        options.words = 600;
        options.codes = 20;
        options.codings = 2000;
        project = generateProject(options);
        Project::setActiveProject(project);
        a = CodeRegistry::create(project->getRootCode(), u"A", -1, false);
        b = CodeRegistry::create(project->getRootCode(), u"B", -1, false);
        const std::vector<std::shared_ptr<Text>> texts = DocumentRegistry::getAllTexts(project);
        std::mt19937 rng(7);
        for (const auto& code : {a, b})
            for (int k = 0; k < perCode; ++k) {
                const auto& text = texts[static_cast<std::size_t>(k) % texts.size()];
                const int length = text->getContentLength();
                const int start = std::uniform_int_distribution<int>(0, length - 60)(rng);
                PassageRegistry::insert(
                    PassageRegistry::create(
                        text, Range(start, std::uniform_int_distribution<int>(5, 50)(rng)), code),
                    false);
            }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(20, 20), wxSize(1400, 1000));
        auto* column = new wxBoxSizer(wxVERTICAL);
        panel = SelectiveFilter::create(frame, "A ...", 11, 13);
        editor = new Editor(frame, 372);
        column->Add(panel, 0, wxEXPAND);
        column->Add(editor, 1, wxEXPAND);
        frame->SetSizer(column);
        frame->Show();
        guibench::pump(30);
        controller = std::make_unique<SelectiveFilterEditorController>();
        controller->setEditor(editor);
        controller->setFilter(panel);
        panel->setActive(true);
        panel->setTextFilterData(TextFilterData(texts.begin(), texts.end()));
    }
    ~SelectionWindow() {
        controller.reset();
        frame->Destroy();
        guibench::pump(1);
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    void setCodes(CodeFilterOperator op) {
        CodeFilterData record{a, b};
        record.codeFilterOperator = op;
        panel->setCodeFilterData(record);
    }
    /// Paints what the editor asked for, then waits for the display.
    void painted() {
        editor->Update();
        guibench::dispatchPending();
    }
};

void BM_SelectionBuild(benchmark::State& state) {
    const auto op = static_cast<CodeFilterOperator>(state.range(0));
    const bool buffered = state.range(1) != 0;
    SelectionWindow window(static_cast<int>(state.range(2)));
    window.setCodes(op);
    window.painted();
    for (auto _ : state) {
        window.controller->buildEditorContent(buffered);
        window.painted();
    }
    state.counters["blocks"] = static_cast<double>(window.editor->getData().size());
    state.SetLabel(toString(op) + (buffered ? " buffered" : " unbuffered"));
}
BENCHMARK(BM_SelectionBuild)
    ->ArgsProduct({{0, 1, 2}, {0, 1}, {1000, 10000}})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

/// One coding of A added by a command: the rebuild runs at the command's end.
void BM_SelectionRebuildAfterOneCoding(benchmark::State& state) {
    SelectionWindow window(1000);
    window.setCodes(CodeFilterOperator::OR);
    window.painted();
    const auto text = DocumentRegistry::getAllTexts(window.project).front();
    for (auto _ : state) {
        PassageCommand::executeNewCoding(text, Range(1, 3), window.a);
        window.painted();
        state.PauseTiming();
        CommandRegistry::undo();
        window.painted();
        state.ResumeTiming();
    }
    state.counters["builds"] = window.controller->getBuildCount();
}
BENCHMARK(BM_SelectionRebuildAfterOneCoding)->Unit(benchmark::kMillisecond)->Iterations(5);

/// A character typed at the start of a shown text with 2,000 codings and 200 comments behind
/// the caret, until the editor has repainted.
void BM_SelectionKeystroke(benchmark::State& state) {
    SelectionWindow window(1000);
    const auto text = DocumentRegistry::getAllTexts(window.project).front();
    const kastr words(20000, u'w');
    Command::execute(
        DocumentCommand::createInsertTextCommand(text, text->getContentLength(), words, {}));
    for (int k = 0; k < 2000; ++k)
        PassageRegistry::insert(PassageRegistry::create(text, Range(100 + k * 9, 5), window.a),
                                false);
    for (int k = 0; k < 200; ++k)
        PassageRegistry::insert(std::make_shared<Comment>(text, Range(103 + k * 90, 4)), false);
    window.panel->setTextFilterData(TextFilterData{text});
    window.setCodes(CodeFilterOperator::OR);
    window.painted();
    const int builds = window.controller->getBuildCount();
    for (auto _ : state) {
        Command::execute(DocumentCommand::createInsertTextCommand(text, 0, u"t", {}));
        window.editor->Refresh();
        window.painted();
    }
    state.counters["builds_during"] = window.controller->getBuildCount() - builds;
}
BENCHMARK(BM_SelectionKeystroke)->Unit(benchmark::kMillisecond)->Iterations(50);

/// No target: the editor's own fill of the ranges the OR build shows.
void BM_SelectionEditorFillYardstick(benchmark::State& state) {
    SelectionWindow window(static_cast<int>(state.range(0)));
    window.setCodes(CodeFilterOperator::OR);
    const EditorData blocks = window.editor->getData();
    for (auto _ : state) {
        window.editor->clear();
        for (const DocRange& block : blocks)
            window.editor->addText(block.getDocument(), block.getStart(), block.getLength());
        window.editor->renderAll(false, kastr());
        window.painted();
    }
    state.counters["blocks"] = static_cast<double>(blocks.size());
}
BENCHMARK(BM_SelectionEditorFillYardstick)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

/// No target: the collection alone, for every text of the project.
void BM_SelectionCollectionOnly(benchmark::State& state) {
    SelectionWindow window(static_cast<int>(state.range(0)));
    const auto texts = DocumentRegistry::getAllTexts(window.project);
    for (auto _ : state) {
        std::size_t pieces = 0;
        for (const auto& text : texts)
            pieces += SelectiveFilterEditorController::collectPassagesForText(
                          text, {window.a, window.b}, CodeFilterOperator::AND, false)
                          .size();
        benchmark::DoNotOptimize(pieces);
    }
}
BENCHMARK(BM_SelectionCollectionOnly)
    ->Arg(1000)
    ->Arg(10000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
