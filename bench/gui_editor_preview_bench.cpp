// The painted editor preview against the editor over the same transcript of 60,000 units (one
// painted item per code unit), in a 1280 x 800 window, with the developer's comparison logging
// (feature 9) on.
// - Per keystroke: one letter as a character event at the preview's canvas, from the event to
//   the caret laid out again behind it (command, block update, dirty-only layout, caret).
// - Yardstick in the same run: the editor's keystroke to frame on the same text, measured as the
//   editor latency benchmark does (character event, write buffer, one paint of the visible part).
//   The editor holds no text while the preview types (it would follow each of its edits).
// Counters: median and p95 of both (ms), the ratio of the p95s, the medians of the preview's
// logged steps, the fill of each (ms) and the resident memory each fill added (MiB).
#include "GuiBenchSupport.h"
#include "TranscriptFixture.h"
#include "analysis/FilterData.h"
#include "commands/CommandRegistry.h"
#include "editor/Editor.h"
#include "editor/PGFEditorPreviewPanel.h"
#include "editorcore/EditorModel.h"
#include "pgf/KaCanvas.h"
#include "prefs/FeatureController.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <iostream>
#include <memory>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace {

using guibench::Clock;
using guibench::millis;
using guibench::paint;
using guibench::percentile;
using guibench::waitUntil;

constexpr int LENGTH = 60000;
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
constexpr int KEYSTROKES = 300;
constexpr int CARET = LENGTH / 2 + 7;

TranscriptShape shape() {
    TranscriptShape s;
    s.length = LENGTH;
    s.paragraphs = LENGTH / 400;
    s.persons = 2;
    s.timestamps = LENGTH / 50;
    s.codings = 3000;
    s.codes = 100;
    s.comments = 0;
    s.italic = true;
    return s;
}

double residentMiB() {
    long pages = 0;
    long resident = 0;
    if (FILE* f = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2)
            resident = 0;
        std::fclose(f);
    }
    return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) /
           (1024.0 * 1024.0);
}

wxKeyEvent characterEvent(wxWindow* target, wxChar c) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = static_cast<int>(c);
    event.m_uniChar = c;
    event.SetEventObject(target);
    event.SetId(target->GetId());
    return event;
}

wxFrame* makeFrame(const char* title) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, title, wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
    frame->SetSizer(new wxBoxSizer(wxVERTICAL));
    return frame;
}

void showFrame(wxFrame* frame, wxWindow* content) {
    frame->GetSizer()->Add(content, 1, wxEXPAND);
    frame->SetClientSize(WIDTH, HEIGHT);
    frame->Show();
    waitUntil([&] { return content->GetSize() == wxSize(WIDTH, HEIGHT); });
}

void BM_PreviewKeystrokeAgainstEditor(benchmark::State& state) {
    CommandRegistry::installProjectHooks();
    FeatureController::getInstance()->enableFeature(FeatureId::DIAGNOSTIC_LOGGING);
    TranscriptFixture fixture(shape());

    // The editor first: its fill, its memory and its keystrokes.
    wxFrame* editorFrame = makeFrame("editor");
    auto* editor = new Editor(editorFrame, wxID_ANY);
    editor->setEditorStyle(0x434);
    showFrame(editorFrame, editor);
    double memory = residentMiB();
    auto start = Clock::now();
    editor->setData({DocRange(fixture.text, Range(0, 0))});
    editor->renderAll(false, kastr());
    const double editorFill = millis(Clock::now() - start);
    const double editorMemory = residentMiB() - memory;
    editor->activate(true);

    wxFrame* previewFrame = makeFrame("preview");
    auto* preview = new PGFEditorPreviewPanel(previewFrame, wxID_ANY);
    showFrame(previewFrame, preview);
    FilterData filter;
    filter.setTexts(std::vector<std::shared_ptr<Text>>{fixture.text});
    // The fill line goes to the log; the benchmark's own output stays readable.
    std::ostringstream log;
    std::streambuf* previousLog = std::cerr.rdbuf(log.rdbuf());
    memory = residentMiB();
    start = Clock::now();
    preview->populateFromFilter(filter);
    const double previewFill = millis(Clock::now() - start);
    const double previewMemory = residentMiB() - memory;
    waitUntil([&] { return !wxTheApp->Pending(); });

    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    std::vector<double> typed;
    std::vector<double> yardstick;
    std::vector<double> command, sync, relayout, scrollbars, setCaret, overlay;
    int fallbacks = 0;
    int caretsLost = 0;
    wxWindow* canvas = preview->getCanvas();
    for (auto _ : state) {
        // The editor lets the text go while the preview types: otherwise the preview's
        // keystrokes would carry the editor's own follow-up of each edit.
        editor->clear();
        preview->setCaret(fixture.text.get(), CARET, false);
        const int lengthBefore = fixture.text->getContentLength();
        for (int i = 0; i < KEYSTROKES; ++i) {
            wxKeyEvent event = characterEvent(canvas, wxChar('a' + i % 23));
            start = Clock::now();
            canvas->ProcessWindowEvent(event);
            const bool caretThere = preview->getCaretRect().has_value();
            typed.push_back(millis(Clock::now() - start));
            caretsLost += caretThere ? 0 : 1;
            const PGFEditorPreviewPanel::TypingPerf& perf = preview->getLastTypingPerf();
            fallbacks += perf.fallbackUsed ? 1 : 0;
            command.push_back(perf.command / 1e6);
            sync.push_back(perf.sync / 1e6);
            relayout.push_back(perf.relayout / 1e6);
            scrollbars.push_back(perf.scrollbars / 1e6);
            setCaret.push_back(perf.setCaret / 1e6);
            overlay.push_back(perf.overlay / 1e6);
        }
        // The editor on the same text, typing where the preview typed.
        editor->setData({DocRange(fixture.text, Range(0, 0))});
        editor->renderAll(false, kastr());
        editor->setCaretPositionAndScroll(CARET, fixture.text, 2);
        paint(*editor, dc); // the token images of the view, made once as after any scroll
        for (int i = 0; i < KEYSTROKES; ++i) {
            wxKeyEvent event = characterEvent(editor, wxChar('a' + i % 23));
            start = Clock::now();
            editor->ProcessWindowEvent(event);
            editor->writeBuffer();
            paint(*editor, dc);
            yardstick.push_back(millis(Clock::now() - start));
        }
        // Both roads inserted every character.
        state.counters["inserted"] = fixture.text->getContentLength() - lengthBefore;
    }
    std::cerr.rdbuf(previousLog);
    state.counters["preview_median_ms"] = percentile(typed, 0.5);
    state.counters["preview_p95_ms"] = percentile(typed, 0.95);
    state.counters["editor_median_ms"] = percentile(yardstick, 0.5);
    state.counters["editor_p95_ms"] = percentile(yardstick, 0.95);
    state.counters["ratio_p95"] = percentile(typed, 0.95) / percentile(yardstick, 0.95);
    state.counters["step_command_ms"] = percentile(command, 0.5);
    state.counters["step_sync_ms"] = percentile(sync, 0.5);
    state.counters["step_relayout_ms"] = percentile(relayout, 0.5);
    state.counters["step_scrollbars_ms"] = percentile(scrollbars, 0.5);
    state.counters["step_setCaret_ms"] = percentile(setCaret, 0.5);
    state.counters["step_overlay_ms"] = percentile(overlay, 0.5);
    state.counters["fallbacks"] = fallbacks;
    state.counters["carets_lost"] = caretsLost;
    state.counters["painted_items"] = preview->getCharCount();
    state.counters["preview_fill_ms"] = previewFill;
    state.counters["editor_fill_ms"] = editorFill;
    state.counters["preview_fill_MiB"] = previewMemory;
    state.counters["editor_fill_MiB"] = editorMemory;
    previewFrame->Destroy();
    editorFrame->Destroy();
    waitUntil([] { return !wxTheApp->Pending(); });
    FeatureController::getInstance()->disableFeature(FeatureId::DIAGNOSTIC_LOGGING);
}
BENCHMARK(BM_PreviewKeystrokeAgainstEditor)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
