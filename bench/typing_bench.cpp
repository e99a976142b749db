// Typing into a long transcript: one character inserted at 10 % of a 200,000-unit text that
// carries codings, comments, person ranges and timestamps, timed alone, and its undo timed alone;
// and the memory that the undo history keeps after many typed characters.
#include "TranscriptFixture.h"
#include "commands/Command.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"

#include <benchmark/benchmark.h>
#include <malloc.h>

#include <chrono>
#include <memory>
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

/// Types one character at the caret as the editor does (an anchor grouped with the insert).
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

// The memory the undo history keeps after typing characters one by one at the caret (each its
// own undo step, the worst case of the editor's write buffer).
void BM_UndoHistoryMemory(benchmark::State& state) {
    const int typed = int(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        TranscriptFixture fixture(shapeWith(3000));
        malloc_trim(0);
        const std::size_t before = mallinfo2().uordblks;
        state.ResumeTiming();
        int caret = kLength / 10 + 3;
        for (int i = 0; i < typed; ++i)
            typeAt(fixture, caret++);
        state.PauseTiming();
        const std::size_t after = mallinfo2().uordblks;
        const double kept = double(after) - double(before) - double(typed) * 2.0;
        state.counters["undo_bytes"] = kept;
        state.counters["undo_bytes_per_char"] = kept / typed;
        state.counters["undo_entries"] = double(fixture.stack()->getUndoList().size());
        state.ResumeTiming();
    }
}
BENCHMARK(BM_UndoHistoryMemory)->Arg(10000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
