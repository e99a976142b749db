// The bar beside a selection over a long transcript: 600,000 units in 1,500 paragraphs with
// 30,000 codings in a 1280 x 800 window, the whole transcript selected, the view at its end,
// analysis mode with both AI actions offered and logged in.
// - The bar's `update` with the selection unchanged (what every paint of the editor runs).
//   Yardstick in the same run: one uncached evaluation of both AI actions for that selection.
//   Target: at most 1/20 of the yardstick.
// Counters: median, p95 and max of each (ms), the ratios of the medians and p95s, and the
// server words counted for the two actions (as a check that the yardstick counts them).
#include "GuiBenchSupport.h"
#include "MediaBenchSupport.h"
#include "TranscriptFixture.h"
#include "commands/CommandRegistry.h"
#include "data/DocRange.h"
#include "data/Selection.h"
#include "editor/Editor.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/AISelection.h"
#include "editorcore/EditorModel.h"
#include "editorcore/OnlineServiceFacts.h"
#include "editorcore/PassageHandles.h"
#include "gui/DrawingSupport.h"
#include "prefs/FeatureController.h"
#include "prefs/GlobalSwitch.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr int LENGTH = 600000;
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
constexpr int UPDATES = 200;
constexpr int EVALUATIONS = 20;

using mediabench::Clock;
using mediabench::millis;
using mediabench::percentile;

void report(benchmark::State& state, const std::string& prefix, const std::vector<double>& values) {
    state.counters[prefix + "_median_ms"] = percentile(values, 0.5);
    state.counters[prefix + "_p95_ms"] = percentile(values, 0.95);
    state.counters[prefix + "_max_ms"] = *std::max_element(values.begin(), values.end());
}

using guibench::waitUntil;

/// Logged in, every service available, the default limits.
struct LoggedIn : OnlineServiceFacts {
    bool isLoggedIn() const override { return true; }
    ServiceAvailability getAIQueryStatus() const override { return ServiceAvailability::AVAILABLE; }
    ServiceAvailability getAIDialogStatus() const override {
        return ServiceAvailability::AVAILABLE;
    }
};

TranscriptShape shape() {
    TranscriptShape s;
    s.length = LENGTH;
    s.paragraphs = 1500;
    s.persons = 2;
    s.timestamps = LENGTH / 50;
    s.codings = 30000;
    s.codes = 100;
    s.comments = 500;
    return s;
}

void BM_PanelUpdateWholeTranscriptSelected(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    TranscriptFixture fixture(shape());
    OnlineServiceFacts::install(std::make_shared<LoggedIn>());
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    modes->setMode(ANALYSIS);
    FeatureController::getInstance()->enableFeature(FeatureId::AI_IMPULSE_CREATE);
    FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    auto* editor = new Editor(frame, wxID_ANY);
    editor->setEditorStyle(0x434 | 0x100 | 0x200);
    sizer->Add(editor, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->SetClientSize(WIDTH, HEIGHT);
    frame->Show();
    waitUntil([&] { return editor->GetClientSize() == wxSize(WIDTH, HEIGHT); });
    editor->setData({DocRange(fixture.text, Range(0, 0))});
    editor->renderAll(false, kastr());
    // The whole transcript selected and the view at its end, so that the end is laid out and
    // the bar evaluates the selection (the last paint's rectangles are kept between updates).
    EditorModel& model = editor->getModel();
    model.addSelection(fixture.text, Range(0, fixture.text->getContentLength()));
    model.selectCurrentSelection();
    editor->scroll(1 << 30);
    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    DrawingSupportContext context;
    context.dc = &dc;
    editor->setDrawingContext(&context);
    editor->draw();
    editor->setDrawingContext(nullptr);
    waitUntil([] { return !wxTheApp->Pending(); });
    SelectionOptionPanel* panel = editor->getSelectionOptionPanel();
    const DocRange whole(fixture.text, Range(0, fixture.text->getContentLength()));

    std::vector<double> updates;
    std::vector<double> evaluations;
    int impulseWords = 0;
    int dialogWords = 0;
    for (auto _ : state) {
        for (int i = 0; i < UPDATES; ++i) {
            const auto start = Clock::now();
            panel->update();
            updates.push_back(millis(Clock::now() - start));
        }
        for (int i = 0; i < EVALUATIONS; ++i) {
            const auto start = Clock::now();
            const auto impulse =
                AISelectionActions::evaluate(model, whole, AISelectionAction::IMPULSE);
            const auto dialog =
                AISelectionActions::evaluate(model, whole, AISelectionAction::DIALOG);
            evaluations.push_back(millis(Clock::now() - start));
            impulseWords = impulse.limitState.words;
            dialogWords = dialog.limitState.words;
        }
    }
    report(state, "update", updates);
    report(state, "yardstick", evaluations);
    state.counters["update_ratio_median"] =
        percentile(updates, 0.5) / std::max(1e-6, percentile(evaluations, 0.5));
    state.counters["update_ratio_p95"] =
        percentile(updates, 0.95) / std::max(1e-6, percentile(evaluations, 0.95));
    state.counters["panel_shown"] = panel->IsShown() ? 1 : 0;
    state.counters["end_laid_out"] = model.getPassageHandler()->hasRects() ? 1 : 0;
    state.counters["impulse_words"] = impulseWords;
    state.counters["dialog_words"] = dialogWords;
    state.counters["selected_units"] =
        model.getSelections().empty() ? 0 : model.getSelections().back()->getLength();
    frame->Destroy();
    waitUntil([] { return !wxTheApp->Pending(); });
    OnlineServiceFacts::install(nullptr);
}
BENCHMARK(BM_PanelUpdateWholeTranscriptSelected)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
