// Typing into a long transcript: one character inserted at 10 % of a 200,000-unit text that
// carries codings, comments, person ranges and timestamps, timed alone, and its undo timed alone;
// and the memory that the undo history keeps after many characters typed in the editor.
#include "EditorBenchSupport.h"
#include "TranscriptFixture.h"
#include "commands/Command.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorView.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
#include <optional>
#include <random>
#include <vector>

namespace {

constexpr int kLength = 200000;

/// The shared generated transcript: 200,000 units in 1,500 paragraphs opened by speaker markers
/// of four persons, a timestamp marker every 50 units, 500 comments, one bold range, and the
/// given number of codings of 100 codes.
TranscriptShape shapeWith(int codings) {
    TranscriptShape shape;
    shape.length = kLength;
    shape.paragraphs = 1500;
    shape.persons = 4;
    shape.timestamps = 4000;
    shape.codings = codings;
    shape.codes = 100;
    shape.comments = 500;
    return shape;
}

/// Types one character at the caret as an undo step of its own: an executed anchor grouped with
/// the insert.
void typeAt(const TranscriptFixture& fixture, int caret) {
    auto* anchor = Command::execute(std::make_unique<EmptyCommand>(fixture.project));
    anchor->executeAndBundleWith(
        DocumentCommand::createInsertTextCommand(fixture.text, caret, u"x", {}));
}

using Clock = std::chrono::steady_clock;

double seconds(Clock::time_point from, Clock::time_point to) {
    return std::chrono::duration<double>(to - from).count();
}

// One keystroke alone (its undo runs outside the timing), at 10 % of the text: the codings,
// comments, person ranges and timestamps behind the caret all move.
void BM_Keystroke(benchmark::State& state) {
    TranscriptFixture fixture(shapeWith(int(state.range(0))));
    const int caret = kLength / 10 + 3;
    const auto stack = fixture.stack();
    std::size_t entries = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        typeAt(fixture, caret);
        state.SetIterationTime(seconds(start, Clock::now()));
        entries = stack->getUndoList().size();
        stack->undo();
    }
    state.counters["undo_entries_per_keystroke"] = double(entries);
    state.counters["codings"] = double(state.range(0));
}
BENCHMARK(BM_Keystroke)
    ->Arg(3000)
    ->Arg(30000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

// The undo of one keystroke alone (the keystroke runs outside the timing).
void BM_KeystrokeUndo(benchmark::State& state) {
    TranscriptFixture fixture(shapeWith(int(state.range(0))));
    const int caret = kLength / 10 + 3;
    const auto stack = fixture.stack();
    for (auto _ : state) {
        typeAt(fixture, caret);
        const auto start = Clock::now();
        stack->undo();
        state.SetIterationTime(seconds(start, Clock::now()));
    }
    state.counters["codings"] = double(state.range(0));
}
BENCHMARK(BM_KeystrokeUndo)
    ->Arg(3000)
    ->Arg(30000)
    ->Arg(100000)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

/// The window of the editor model, nothing drawn.
class BenchView : public EditorView {
public:
    FixedAdvanceMeasurer measurer;
    void repaint() override {}
    CoreSize getWindowSize() const override { return {800, 600}; }
    std::optional<CorePoint> getPointerPosition() const override { return std::nullopt; }
    EditorTextMeasurer& getMeasurer() override { return measurer; }
    void notifyEditorAction(EditorAction) override {}
    void closePopup() override {}
    void updateScrollBar(int, int, int) override {}
    void startRenderTimer() override {}
    void setEnabled(bool) override {}
};

double allocated() {
    return double(mallinfo2().uordblks);
}

// The memory the undo history keeps after typing in the editor at a normal pace: words of five
// letters and a blank, each character committed by its own tick 120 ms after the one before,
// a pause of 1.2 s after each word (so that every word is an undo step of its own, the most
// steps typing at that pace makes). undo_bytes_per_char: what the typing left allocated beyond
// the typed text, per character (the budget's figure); history_bytes_per_char: what forgetting
// the undo history then frees.
void BM_UndoHistoryMemory(benchmark::State& state) {
    const int typed = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TranscriptFixture fixture(shapeWith(3000));
        BenchView view;
        EditorModel model(view);
        model.resetViewRect();
        model.setData({DocRange(fixture.text, Range(0, 0))});
        model.renderAll(false, kastr());
        auto now = std::chrono::steady_clock::time_point(std::chrono::hours(1));
        model.setTypingClock([&now] { return now; });
        model.setCaretPosition(kLength / 10 + 3, fixture.text.get(), false);
        malloc_trim(0);
        const double before = allocated();
        state.ResumeTiming();
        for (int i = 0; i < typed; ++i) {
            const bool blank = i % 6 == 5;
            model.appendToBuffer(kastr(1, blank ? u' ' : kachar(u'a' + i % 23)));
            model.writeBuffer();
            now += std::chrono::milliseconds(blank ? 1200 : 120);
        }
        state.PauseTiming();
        const double after = allocated();
        const double steps = double(fixture.stack()->getExecutedList().size());
        const double entries = double(fixture.stack()->getUndoList().size());
        fixture.stack()->cleanUp();
        const double forgotten = allocated();
        state.counters["undo_bytes_per_char"] = (after - before - typed * 2.0) / typed;
        state.counters["history_bytes_per_char"] = (after - forgotten) / typed;
        state.counters["undo_steps"] = steps;
        state.counters["undo_entries"] = entries;
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoHistoryMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The same memory with every character an undo step of its own, written through the commands
// alone (no editor): an anchor and an insert per character, nothing joined.
void BM_UndoHistoryMemoryPerCharacter(benchmark::State& state) {
    const int typed = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TranscriptFixture fixture(shapeWith(3000));
        malloc_trim(0);
        const double before = allocated();
        state.ResumeTiming();
        int caret = kLength / 10 + 3;
        for (int i = 0; i < typed; ++i)
            typeAt(fixture, caret++);
        state.PauseTiming();
        const double kept = allocated() - before - double(typed) * 2.0;
        state.counters["undo_bytes"] = kept;
        state.counters["undo_bytes_per_char"] = kept / typed;
        state.counters["undo_entries"] = double(fixture.stack()->getUndoList().size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoHistoryMemoryPerCharacter)
    ->Arg(10000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

} // namespace
