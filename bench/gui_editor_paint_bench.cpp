// The editor window over a long transcript (600,000 units) in a 1280 x 800 window.
// - Painting the visible part, scrolled to the middle, into a memory device context: the three
//   passes with the style layers of every visible block and the token images. Yardstick in the
//   same run: the same visible lines drawn as plain strings with wxDC::DrawText.
//   Beside it the same paint with a quote line under every paragraph's block group, and that
//   one again in the transcription mode with the speaker drop-down shown and the visible
//   blocks marked as playing, each reported beside the plain paint of the same run.
// - A zoom change of the whole text laid out again with the device-context measurer (under the
//   main-window lock). Yardstick in the same run: every token text of the text measured once
//   straight on the device context (GetTextExtent, no cache). The text-size cache's hit rate of
//   the zoom change is reported as the counter "cache_hit_rate".
#include "GuiBenchSupport.h"
#include "TranscriptFixture.h"
#include "commands/CommandRegistry.h"
#include "dropdowns/PersonsDropDownCtrl.h"
#include "editor/DcTextMeasurer.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorRecords.h"
#include "gui/DrawingSupport.h"
#include "gui/TextSizeCache.h"
#include "prefs/GlobalSwitch.h"
#include "utils/Markers.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <chrono>
#include <memory>
#include <utility>
#include <vector>

namespace {

constexpr int LENGTH = 600000;
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;

TranscriptShape shape() {
    TranscriptShape s;
    s.length = LENGTH;
    s.paragraphs = LENGTH / 400;
    s.persons = 2;
    s.timestamps = LENGTH / 50;
    s.codings = LENGTH / 20;
    s.codes = 100;
    s.comments = 500;
    s.italic = true;
    return s;
}

/// Processes the toolkit's events until the condition holds (at most 5 s).
using guibench::paint;
using guibench::waitUntil;

/// The transcript shown in an editor of 1280 x 800 pixels, laid out, scrolled to the middle.
struct ShownEditor {
    TranscriptFixture fixture;
    wxFrame* frame = nullptr;
    Editor* editor = nullptr;

    ShownEditor() : fixture(shape()) {
        frame = new wxFrame(nullptr, wxID_ANY, "editor", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        editor = new Editor(frame, wxID_ANY);
        editor->setEditorStyle(0x430);
        sizer->Add(editor, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(WIDTH, HEIGHT);
        frame->Show();
        waitUntil([&] { return editor->GetClientSize() == wxSize(WIDTH, HEIGHT); });
        editor->setData({DocRange(fixture.text, Range(0, 0))});
        editor->renderAll(false, kastr());
        middle();
    }
    ~ShownEditor() {
        frame->Destroy();
        waitUntil([] { return !wxTheApp->Pending(); });
    }
    ShownEditor(const ShownEditor&) = delete;
    ShownEditor& operator=(const ShownEditor&) = delete;

    void middle() {
        editor->getModel().scrollTo(editor->getModel().getContentSize().height / 2, 1);
    }
};

/// Made once for all benchmarks and never deleted: the toolkit's clean-up at the end of main
/// destroys the window (a static object would outlive the toolkit).
ShownEditor& shown() {
    static ShownEditor* instance = [] {
        CommandRegistry::installProjectHooks();
        return new ShownEditor;
    }();
    return *instance;
}

/// Paints once (the token images made, as the first paint after a layout does), then once per
/// iteration into a window-sized bitmap.
void paintEachIteration(benchmark::State& state, Editor& editor) {
    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    paint(editor, dc);
    for (auto _ : state)
        paint(editor, dc);
}

void BM_EditorPaintVisible(benchmark::State& state) {
    ShownEditor& s = shown();
    paintEachIteration(state, *s.editor);
    state.counters["paragraph_numbers"] = double(s.editor->getParagraphNumbers().size());
}
BENCHMARK(BM_EditorPaintVisible)->Unit(benchmark::kMillisecond);

/// Fills the editor anew with the style, every paragraph a block group of its own, each closed
/// by a quote line (the default quote policy), laid out and scrolled to the middle.
void showWithQuotes(ShownEditor& s, int style) {
    s.editor->setEditorStyle(style);
    s.editor->setData({DocRange(s.fixture.text, Range(0, 0))});
    // Each paragraph's block leads a group of its own (from the end: each walk stops at once).
    for (Block* b = Block::getLastBlock(s.editor->getModel().getStartBlock()); b;
         b = b->getPrevBlock())
        b->setAsGroupLeader();
    s.editor->renderAll(false, kastr());
    s.middle();
}

/// The editor shown as the plain paint shows it.
void showPlain(ShownEditor& s) {
    s.editor->setEditorStyle(0x430);
    s.editor->setData({DocRange(s.fixture.text, Range(0, 0))});
    s.editor->renderAll(false, kastr());
    s.middle();
}

/// The same paint with every paragraph a block group of its own, each closed by a quote line
/// with its play button; the editor is shown as before afterwards.
void BM_EditorPaintVisibleWithQuotes(benchmark::State& state) {
    ShownEditor& s = shown();
    showWithQuotes(s, 0x430 | EDITOR_STYLE_SHOW_QUOTES | EDITOR_STYLE_QUOTE_PLAY_BUTTON);
    paintEachIteration(state, *s.editor);
    int quotes = 0;
    for (Block* b = s.editor->getModel().getStartBlock(); b; b = b->getNextBlock())
        quotes += b->getQouteRect() == NULL_RECT ? 0 : 1;
    state.counters["quotes_laid_out"] = double(quotes);
    showPlain(s);
}
BENCHMARK(BM_EditorPaintVisibleWithQuotes)->Unit(benchmark::kMillisecond);

/// The quotes' paint in the transcription mode with the speaker drop-down shown at a label the
/// user moved the caret onto and a played range over the visible blocks, marked as playing (the
/// quote lines draw their stop buttons); the editor is shown as before afterwards.
void BM_EditorPaintVisibleWithSpeakersPlayingAndQuotes(benchmark::State& state) {
    ShownEditor& s = shown();
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    const GlobalMode mode = modes->getMode();
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    modes->setMode(TRANSCRIPTION);
    showWithQuotes(s, 0x430 | EDITOR_STYLE_SHOW_QUOTES | EDITOR_STYLE_QUOTE_PLAY_BUTTON |
                          EDITOR_STYLE_ALLOW_PLAYBACK);
    EditorModel& model = s.editor->getModel();

    // The first label some way below the view's top gets the caret; the visible blocks play.
    const kastr& content = s.fixture.text->getContent();
    const int scroll = model.getScrollPosition();
    int top = 0;
    Block* first = model.getBlockAt(scroll, top);
    Block* label = nullptr;
    Block* last = first;
    for (Block* b = first; b && top - scroll < HEIGHT;
         top += b->getSize().height, b = b->getNextBlock()) {
        if (!label && top - scroll > HEIGHT / 4 && b->getLength() > 0 &&
            content[std::size_t(b->getStart())] == PERSON_CHAR)
            label = b;
        last = b;
    }
    if (label)
        s.editor->setCaretPosition(label->getStart(), s.fixture.text, true);
    model.setPlayRange(
        DocRange(s.fixture.text, Range(first->getStart(), last->getEnd() - first->getStart())));
    model.setMediaState(1);

    paintEachIteration(state, *s.editor);
    int playing = 0;
    for (Block* b = first; b && b != last->getNextBlock(); b = b->getNextBlock())
        playing += b->isPlaying() ? 1 : 0;
    state.counters["playing_blocks"] = double(playing);
    state.counters["drop_down_shown"] = s.editor->getPersonDropDown()->IsShown() ? 1.0 : 0.0;

    model.setMediaState(2);
    model.resetPlayRange();
    modes->setMode(mode == NO_MODE ? ANALYSIS : mode);
    showPlain(s);
}
BENCHMARK(BM_EditorPaintVisibleWithSpeakersPlayingAndQuotes)->Unit(benchmark::kMillisecond);

// The least any painter spends: the visible lines' texts, each drawn once at its place.
void BM_PlainVisibleLinesYardstick(benchmark::State& state) {
    ShownEditor& s = shown();
    EditorModel& model = s.editor->getModel();
    const kastr& content = s.fixture.text->getContent();
    std::vector<std::pair<wxString, wxPoint>> lines;
    const int scroll = model.getScrollPosition();
    int top = 0;
    for (Block* b = model.getBlockAt(scroll, top); b && top - scroll < HEIGHT;
         top += b->getSize().height, b = b->getNextBlock()) {
        const auto& starts = b->getLineStarts();
        for (auto it = starts.begin(); it != starts.end(); ++it) {
            const auto next = std::next(it);
            const int from = b->getStart() + it->first;
            const int to = next == starts.end() ? b->getEnd() : b->getStart() + next->first;
            const int y = top - scroll + it->second.y;
            if (y + it->second.height > 0 && y < HEIGHT)
                lines.emplace_back(DcTextMeasurer::toWxString(content.substr(
                                       std::size_t(from), std::size_t(std::max(0, to - from)))),
                                   wxPoint(model.getMargins().left, y));
        }
    }
    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    dc.SetFont(s.editor->getMeasurer().fontFor(TextFont{0, model.getZoom()}));
    dc.SetTextForeground(*wxBLACK);
    for (auto _ : state)
        for (const auto& [text, at] : lines)
            dc.DrawText(text, at);
    state.counters["lines"] = double(lines.size());
}
BENCHMARK(BM_PlainVisibleLinesYardstick)->Unit(benchmark::kMillisecond);

void BM_EditorZoomWithDcMeasurer(benchmark::State& state) {
    ShownEditor& s = shown();
    const unsigned long calls = s.editor->getMeasurer().getExtentCalls();
    const unsigned long misses = TextSizeCache::getInstance().getMeasureCount();
    bool larger = false;
    for (auto _ : state) {
        larger = !larger;
        s.editor->setZoom(larger ? 1.6 : 1.5);
    }
    const double asked = double(s.editor->getMeasurer().getExtentCalls() - calls);
    const double missed = double(TextSizeCache::getInstance().getMeasureCount() - misses);
    state.counters["cache_hit_rate"] = asked > 0 ? 1.0 - missed / asked : 0.0;
    state.counters["extents_per_zoom"] = asked / double(state.iterations());
    s.editor->setZoom(1.4);
    s.middle();
}
BENCHMARK(BM_EditorZoomWithDcMeasurer)->Unit(benchmark::kMillisecond)->Iterations(4);

// Every token text of the laid-out text measured once straight on the device context.
void BM_TokenExtentsYardstick(benchmark::State& state) {
    ShownEditor& s = shown();
    DcTextMeasurer& measurer = s.editor->getMeasurer();
    const double zoom = s.editor->getZoom();
    std::vector<std::pair<const wxFont*, wxString>> tokens;
    for (Block* b = s.editor->getModel().getStartBlock(); b; b = b->getNextBlock())
        for (const auto& token : b->getStyledText().getTokens()) {
            TextFont font{0, zoom};
            StyledToken::setStyleToFont(font, token->getStyle());
            tokens.emplace_back(&measurer.fontFor(font),
                                DcTextMeasurer::toWxString(token->getText()));
        }
    wxDC& dc = *measurer.getDc();
    for (auto _ : state) {
        const wxFont* current = nullptr;
        for (const auto& [font, text] : tokens) {
            if (font != current) {
                dc.SetFont(*font);
                current = font;
            }
            benchmark::DoNotOptimize(dc.GetTextExtent(text));
        }
    }
    state.counters["tokens"] = double(tokens.size());
}
BENCHMARK(BM_TokenExtentsYardstick)->Unit(benchmark::kMillisecond)->Iterations(4);

} // namespace
