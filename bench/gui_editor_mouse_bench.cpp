// The editor's mouse over a long transcript: 600,000 units in 1,500 paragraphs with 30,000
// codings in a 1280 x 800 window, the view at the top.
// - A drag step extending a selection from the start of the first paragraph to a point in the
//   750th (the captured pointer far below the window, as in a drag that left it): the hit test,
//   the gesture's `selectContent` rebuilt on its snapshot and one paint of the visible part.
//   Yardstick in the same run: the step's hit test alone plus one paint without a change.
// - `selectAll` over the 1,500 blocks. Yardstick in the same run: one walk of the whole block
//   list (`Block::getPassagesFrom` from the first block).
// - A drag step of a coding's end handle in the first lines: the hit test, the working range
//   and one paint. Yardstick in the same run: the hit test alone plus one paint without a
//   change.
// - The commit of a coding resize at the end of a handle drag (one undo step, the handles put
//   on the resized coding, the paint that follows). Yardstick in the same run: the same coding
//   chain executed without the editor.
// Counters: median, p95 and max of each (ms) and the ratios of the medians and p95s.
#include "GuiBenchSupport.h"
#include "TranscriptFixture.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "data/Coding.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/PassageHandles.h"
#include "gui/DrawingSupport.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr int LENGTH = 600000;
constexpr int PARAGRAPHS = 1500;
constexpr int TARGET_PARAGRAPH = 750;
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
constexpr int STEPS = 200;
constexpr int SELECT_ALLS = 50;

using namespace guibench;

TranscriptShape shape() {
    TranscriptShape s;
    s.length = LENGTH;
    s.paragraphs = PARAGRAPHS;
    s.persons = 2;
    s.timestamps = LENGTH / 50;
    s.codings = 30000;
    s.codes = 100;
    s.comments = 500;
    return s;
}

void ratios(benchmark::State& state, const std::string& name, const std::vector<double>& measured,
            const std::vector<double>& yardstick) {
    state.counters[name + "_ratio_median"] =
        percentile(measured, 0.5) / std::max(1e-6, percentile(yardstick, 0.5));
    state.counters[name + "_ratio_p95"] =
        percentile(measured, 0.95) / std::max(1e-6, percentile(yardstick, 0.95));
}

wxMouseEvent mouseEvent(Editor* editor, wxEventType type, const wxPoint& point) {
    wxMouseEvent event(type);
    event.m_x = point.x;
    event.m_y = point.y;
    event.m_leftDown = type != wxEVT_LEFT_UP;
    event.SetEventObject(editor);
    return event;
}

struct Window {
    wxFrame* frame = nullptr;
    Editor* editor = nullptr;
};

Window openEditor(const TranscriptFixture& fixture) {
    Window w;
    w.frame = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    w.editor = new Editor(w.frame, wxID_ANY);
    w.editor->setEditorStyle(0x434);
    sizer->Add(w.editor, 1, wxEXPAND);
    w.frame->SetSizer(sizer);
    w.frame->SetClientSize(WIDTH, HEIGHT);
    w.frame->Show();
    waitUntil([&] { return w.editor->GetClientSize() == wxSize(WIDTH, HEIGHT); });
    w.editor->setData({DocRange(fixture.text, Range(0, 0))});
    w.editor->renderAll(false, kastr());
    w.editor->activate(true);
    w.editor->SetFocus();
    return w;
}

void closeEditor(Window& w) {
    w.frame->Destroy();
    waitUntil([] { return !wxTheApp->Pending(); });
}

/// A press, the drag's begin 20 pixels below it and STEPS drag steps alternating between the
/// two points, each with one paint; the yardstick of each step is its hit test (at the
/// pointer moved down by yOffset, as the step does) plus one paint without a change.
void timeDragSteps(Editor& editor, wxMemoryDC& dc, const wxPoint& press, const wxPoint (&points)[2],
                   int yOffset, std::vector<double>& steps, std::vector<double>& yardstick) {
    EditorModel& model = editor.getModel();
    wxMouseEvent down = mouseEvent(&editor, wxEVT_LEFT_DOWN, press);
    editor.onClickDown(down);
    wxMouseEvent begin = mouseEvent(&editor, wxEVT_MOTION, press + wxPoint(0, 20));
    editor.onDragBegin(begin);
    for (int i = 0; i < STEPS; ++i) {
        const wxPoint point = points[i % 2];
        auto start = Clock::now();
        editor.onDragging(point);
        paint(editor, dc);
        steps.push_back(millis(Clock::now() - start));

        start = Clock::now();
        Block* block = nullptr;
        CoreRect rect;
        const int relative = model.getCaretForClick({point.x, point.y + yOffset}, block, rect);
        benchmark::DoNotOptimize(relative);
        paint(editor, dc);
        yardstick.push_back(millis(Clock::now() - start));
    }
}

/// The 750th paragraph's block.
Block* targetBlock(EditorModel& model) {
    int paragraphs = 0;
    for (Block* b = model.getStartBlock(); b; b = b->getNextBlock())
        if (b->getStart() == 0 || b->getDocument()->getContent()[b->getStart() - 1] == u'\u2029')
            if (++paragraphs == TARGET_PARAGRAPH)
                return b;
    return nullptr;
}

void BM_DragStepToTheMiddle(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    TranscriptFixture fixture(shape());
    Window w = openEditor(fixture);
    Editor& editor = *w.editor;
    EditorModel& model = editor.getModel();
    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    Block* target = targetBlock(model);
    if (!target) {
        state.SkipWithError("no 750th paragraph");
        closeEditor(w);
        return;
    }
    // Window points in the target block's first line, far below the window.
    const CorePoint origin = model.getBlockOrigin(target);
    const int y = origin.y + 5 - model.getScrollPosition();
    const wxPoint points[] = {{origin.x + 200, y}, {origin.x + 420, y}};

    std::vector<double> steps;
    std::vector<double> yardstick;
    int selected = 0;
    for (auto _ : state) {
        model.scrollTo(0, 1);
        model.resetViewRect();
        paint(editor, dc);
        const wxPoint press{model.getMargins().left + 2, model.getMargins().top + 3};
        timeDragSteps(editor, dc, press, points, model.getLineSpace() / 2, steps, yardstick);
        wxMouseEvent up = mouseEvent(&editor, wxEVT_LEFT_UP, points[1]);
        editor.onDragEnd(up);
        if (model.hasSelections())
            selected = model.getSelections().front()->getLength();
    }
    report(state, "drag_step", steps, {95});
    report(state, "yardstick", yardstick, {95});
    ratios(state, "drag", steps, yardstick);
    // The step really selected from the first paragraph into the 750th.
    state.counters["selected_units"] = selected;
    state.counters["target_start"] = target->getStart();
    closeEditor(w);
}
BENCHMARK(BM_DragStepToTheMiddle)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_SelectAll(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    TranscriptFixture fixture(shape());
    Window w = openEditor(fixture);
    EditorModel& model = w.editor->getModel();
    std::vector<double> selects;
    std::vector<double> walks;
    int count = 0;
    int blocks = 0;
    for (Block* b = model.getStartBlock(); b; b = b->getNextBlock())
        ++blocks;
    for (auto _ : state) {
        for (int i = 0; i < SELECT_ALLS; ++i) {
            auto start = Clock::now();
            count = model.selectAll();
            selects.push_back(millis(Clock::now() - start));
            model.clearSelections();

            start = Clock::now();
            auto passages = Block::getPassagesFrom(model.getStartBlock());
            benchmark::DoNotOptimize(passages.data());
            walks.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "select_all", selects, {95});
    report(state, "walk", walks, {95});
    ratios(state, "select_all", selects, walks);
    state.counters["blocks"] = blocks;
    state.counters["selections"] = count;
    closeEditor(w);
}
BENCHMARK(BM_SelectAll)->Unit(benchmark::kMillisecond)->Iterations(1);

/// A coding of the first block that ends inside it, well before the block's end.
std::shared_ptr<Coding> visibleCoding(const TranscriptFixture& fixture, EditorModel& model) {
    Block* first = model.getStartBlock();
    for (const auto& coding : PassageRegistry::getCodings(fixture.text.get()))
        if (coding->getStart() > first->getStart() + 10 && coding->getEnd() + 80 < first->getEnd())
            return coding;
    return nullptr;
}

void BM_HandleDragStep(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    TranscriptFixture fixture(shape());
    Window w = openEditor(fixture);
    Editor& editor = *w.editor;
    EditorModel& model = editor.getModel();
    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    const auto coding = visibleCoding(fixture, model);
    if (!coding) {
        state.SkipWithError("no coding in the first block");
        closeEditor(w);
        return;
    }
    PassageHandles& handles = *model.getPassageHandler();
    std::vector<double> steps;
    std::vector<double> yardstick;
    int moved = 0;
    for (auto _ : state) {
        handles.setPassage(coding);
        paint(editor, dc);
        const CoreRect knob = handles.getEndRect();
        const CoreRect caret = handles.getEndCaretRect();
        const wxPoint press{knob.x + knob.width / 2, knob.y + knob.height - 3};
        const wxPoint points[] = {{caret.x + 40, caret.y + 2}, {caret.x + 90, caret.y + 2}};
        // A held handle hit-tests at the pointer itself.
        timeDragSteps(editor, dc, press, points, 0, steps, yardstick);
        moved = handles.getRange().getLength() - coding->getLength();
        // The drag ends without a commit: the handles go back to the unchanged coding.
        handles.setPassage(coding);
        wxMouseEvent up = mouseEvent(&editor, wxEVT_LEFT_UP, points[1]);
        editor.onDragEnd(up);
    }
    report(state, "handle_step", steps, {95});
    report(state, "yardstick", yardstick, {95});
    ratios(state, "handle_step", steps, yardstick);
    // The steps really moved the end handle.
    state.counters["units_moved"] = moved;
    closeEditor(w);
}
BENCHMARK(BM_HandleDragStep)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ResizeCommit(benchmark::State& state) {
    constexpr int COMMITS = 20;
    CommandRegistry::installProjectHooks();
    TranscriptFixture fixture(shape());
    Window w = openEditor(fixture);
    Editor& editor = *w.editor;
    EditorModel& model = editor.getModel();
    const auto coding = visibleCoding(fixture, model);
    const auto stack = CommandRegistry::findCommandStack(fixture.project).value_or(nullptr);
    if (!coding || !stack) {
        state.SkipWithError("no coding in the first block");
        closeEditor(w);
        return;
    }
    const Range original = coding->getRange();
    const Range grown(original.getStart(), original.getLength() + 40);
    const auto code = coding->getCode();
    // Undo brings back a coding of the old range, not necessarily the same object.
    const auto registered = [&] {
        for (const auto& c : PassageRegistry::getCodings(fixture.text.get()))
            if (c->getCode() == code && c->getRange() == original)
                return c;
        return std::shared_ptr<Coding>();
    };
    PassageHandles& handles = *model.getPassageHandler();
    std::vector<double> commits;
    std::vector<double> chains;
    int resized = 0;
    int chained = 0;
    for (auto _ : state) {
        for (int i = 0; i < COMMITS; ++i) {
            handles.setPassage(registered());
            handles.setRange(grown);
            wxMouseEvent up = mouseEvent(&editor, wxEVT_LEFT_UP, wxPoint(0, 0));
            auto start = Clock::now();
            editor.onDragEnd(up);
            commits.push_back(millis(Clock::now() - start));
            if (const auto passage = handles.getPassage())
                resized += passage->getLength() == grown.getLength() ? 1 : 0;
            stack->undo();

            start = Clock::now();
            CommandChain chain(fixture.project, UNDO_CONTEXT_DRAG_TEXT);
            std::shared_ptr<Coding> result;
            PassageCommand::chainModifyCoding(chain, registered(), grown, result);
            chain.execute();
            chains.push_back(millis(Clock::now() - start));
            if (result)
                chained += result->getLength() == grown.getLength() ? 1 : 0;
            stack->undo();
        }
    }
    report(state, "commit", commits, {95});
    report(state, "chain", chains, {95});
    ratios(state, "commit", commits, chains);
    // How often each path really resized the coding (of the commits made).
    state.counters["commits_resized"] = resized;
    state.counters["chains_resized"] = chained;
    state.counters["commits_made"] = COMMITS;
    closeEditor(w);
}
BENCHMARK(BM_ResizeCommit)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
