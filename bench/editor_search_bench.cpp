// The editor's search over a long transcript shown whole in an editor model without a window
// (a fake measurer): counting the hits of a regular expression with about 5,000 hits block by
// block, and replacing all of them as one undo step within the replace-all context. Yardsticks
// in the same run: one `Document::find` over the whole content, and the same deletion and
// insertion commands executed without an editor.
#include "EditorBenchSupport.h"
#include "TranscriptFixture.h"
#include "commands/AssignPersonCommand.h"
#include "commands/Command.h"
#include "commands/CommandChain.h"
#include "commands/CommandStack.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/PersonCommand.h"
#include "commands/UndoContexts.h"
#include "data/SearchMode.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorView.h"

#include <benchmark/benchmark.h>

#include <memory>

namespace {

/// Words starting with "a": one word in 23 of the fixture's text.
const kastr TERM = u"\\ba[a-z]+";
constexpr int LENGTH = 600000;

TranscriptShape shape() {
    TranscriptShape s;
    s.length = LENGTH;
    s.paragraphs = LENGTH / 400;
    s.persons = 2;
    s.timestamps = LENGTH / 50;
    s.codings = LENGTH / 20;
    s.codes = 100;
    s.comments = 500;
    return s;
}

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

/// The fixture's text shown whole in an editor model, laid out once.
struct ShownTranscript {
    TranscriptFixture fixture{shape()};
    BenchView view;
    EditorModel model{view};

    ShownTranscript() {
        model.resetViewRect();
        model.setData({DocRange(fixture.text, Range(0, 0))});
        model.renderAll(false, kastr());
    }
};

void BM_EditorCountRegexHits(benchmark::State& state) {
    ShownTranscript shown;
    for (auto _ : state) {
        shown.model.setSearchString(TERM, SEARCH_REGEX);
        benchmark::DoNotOptimize(shown.model.getSearchResults());
    }
    state.counters["hits"] = shown.model.getSearchResults();
}
BENCHMARK(BM_EditorCountRegexHits)->Unit(benchmark::kMillisecond);

// Yardstick: one search of the whole content.
void BM_DocumentFindYardstick(benchmark::State& state) {
    TranscriptFixture fixture(shape());
    std::size_t hits = 0;
    for (auto _ : state) {
        hits = fixture.text->find(TERM, SEARCH_REGEX).size();
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_DocumentFindYardstick)->Unit(benchmark::kMillisecond);

void BM_EditorReplaceAll(benchmark::State& state) {
    ShownTranscript shown;
    const auto& project = shown.fixture.project;
    const auto stack = shown.fixture.stack();
    shown.model.setSearchString(TERM, SEARCH_REGEX);
    const int hits = shown.model.getSearchResults();
    for (auto _ : state) {
        Command* start = Command::execute(
            ContextCommand::createStartCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
        shown.model.replaceAll(start, u"word");
        start->executeAndBundleWith(
            ContextCommand::createEndCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
        state.PauseTiming();
        stack->undo();
        state.ResumeTiming();
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_EditorReplaceAll)->Unit(benchmark::kMillisecond)->Iterations(5);

// Yardstick: the same deletions and insertions from the last hit to the first, joined to the
// context's start, with no editor following them.
void BM_ReplaceCommandsYardstick(benchmark::State& state) {
    TranscriptFixture fixture(shape());
    const auto& project = fixture.project;
    const auto& text = fixture.text;
    const auto stack = fixture.stack();
    const kastr replacement = u"word";
    const int length = static_cast<int>(replacement.size());
    std::size_t hits = 0;
    for (auto _ : state) {
        const FindResult found = text->find(TERM, SEARCH_REGEX);
        hits = found.size();
        Command* start = Command::execute(
            ContextCommand::createStartCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
        for (auto it = found.rbegin(); it != found.rend(); ++it) {
            if (Command* remove = start->executeAndBundleWith(
                    DocumentCommand::createDeleteContentCommand(text, *it))) {
                CommandChain chain(remove);
                PersonCommand::chainDeleteUnnecessaryPersonMarkers(chain, text);
                chain.execute();
            }
            const int position = AssignPersonCommand::pastePosition(text, it->getStart());
            start->executeAndBundleWith(
                DocumentCommand::createInsertTextCommand(text, position, replacement, {}));
            if (auto lineBreak = AssignPersonCommand::createParagraphBreakBeforeMarkerCommand(
                    text, position + length))
                start->executeAndBundleWith(std::move(lineBreak));
        }
        start->executeAndBundleWith(
            ContextCommand::createEndCommand(UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, project));
        state.PauseTiming();
        stack->undo();
        state.ResumeTiming();
    }
    state.counters["hits"] = static_cast<double>(hits);
}
BENCHMARK(BM_ReplaceCommandsYardstick)->Unit(benchmark::kMillisecond)->Iterations(5);

} // namespace
