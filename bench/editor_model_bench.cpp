// One keystroke in the editor model of a long transcript, without a window: after the
// document's insert, the block list follows (extendBlock), the caret is placed, the changed
// block's styled text is built with the editor's style layers and laid out at 700 px by the
// block's full render, which takes over the measurements of its previous styled text (a fake
// measurer). Yardstick in the same run: the document's insert command for that keystroke. Also
// the editor's fill: every block's layered styled text measured and broken into lines.
#include "EditorBenchSupport.h"
#include "TranscriptFixture.h"
#include "commands/Command.h"
#include "commands/CommandStack.h"
#include "commands/DocumentCommand.h"
#include "data/DocumentChangeEvent.h"
#include "data/PassageRegistry.h"
#include "data/ProjectRegistry.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorView.h"
#include "editorcore/StyleLayers.h"
#include "editorcore/StyledText.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

namespace {

TranscriptShape shapeFor(int length, int codings) {
    TranscriptShape shape;
    shape.length = length;
    shape.paragraphs = length / 400;
    shape.persons = 2;
    shape.timestamps = length / 50;
    shape.codings = codings;
    shape.codes = 100;
    shape.comments = 500;
    shape.commentMemos = true;
    shape.italic = true;
    return shape;
}

/// The block list over the fixture's text: one block per paragraph, each with its styled
/// text measured once.
struct LayeredBlocks {
    TranscriptFixture fixture;
    FixedAdvanceMeasurer measurer;
    Block* head = nullptr;

    LayeredBlocks(int length, int codings) : fixture(shapeFor(length, codings)) {
        head = new Block(fixture.text, 0, fixture.text->getContentLength(), 10, &measurer, false, 0,
                         2, 0, 0);
        head->autoSplitBlock();
        for (Block* b = head; b; b = b->getNextBlock())
            render(*b);
    }
    ~LayeredBlocks() { Block::deleteAllBlock(head); }
    LayeredBlocks(const LayeredBlocks&) = delete;
    LayeredBlocks& operator=(const LayeredBlocks&) = delete;

    /// The block's styled text with the editor's layer stack (document styles, codings,
    /// comments and the other passages meeting it), no hover, selection or search.
    StyledText layered(Block& block) {
        return StyleLayers::getStyledTextForBlock(block, 700, StyleLayerState{});
    }
    /// The fill's shape: the layered text measured anew and broken into lines of 700 px.
    int fillBlock(Block& block) {
        StyledText shown;
        shown.setContent(layered(block));
        int lines = 0;
        shown.resetCursor();
        while (shown.hasMoreTokens()) {
            CoreSize size;
            shown.getLineAsIteratorPair(700, size);
            ++lines;
        }
        shown.resetCursor();
        block.setStyledText(std::move(shown));
        return lines;
    }
    /// The keystroke's layout: the block's full render of its new layered text at 700 px, which
    /// takes over the measurements of its previous text.
    int render(Block& block) {
        block.render(layered(block), 700);
        return static_cast<int>(block.getLineStarts().size());
    }
    int fill() {
        int lines = 0;
        for (Block* b = head; b; b = b->getNextBlock())
            lines += fillBlock(*b);
        return lines;
    }
    Block* blockAt(int pos) { return Block::getBlockOnPos(pos, fixture.text.get(), head); }
};

int middlePosition(const LayeredBlocks& model) {
    int pos = model.fixture.text->getContentLength() / 2;
    const kastr& content = model.fixture.text->getContent();
    while (content[std::size_t(pos)] != u'a' + kachar(pos % 23))
        ++pos;
    return pos;
}

void BM_EditorKeystroke(benchmark::State& state) {
    LayeredBlocks model(int(state.range(0)), int(state.range(1)));
    const int caret = middlePosition(model);
    const auto stack = model.fixture.stack();
    int lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        Command::execute(
            DocumentCommand::createInsertTextCommand(model.fixture.text, caret, u"x", {}));
        state.ResumeTiming();
        Block* block = model.blockAt(caret);
        Block::extendBlock(block, Range(caret, 1));
        block->setCaret(caret + 1, true);
        lines = model.render(*block);
        state.PauseTiming();
        stack->undo();
        Block* again = model.blockAt(caret);
        Block::narrowBlock(again, Range(caret, 1), model.head);
        model.render(*again);
        state.ResumeTiming();
    }
    state.counters["lines"] = lines;
}
BENCHMARK(BM_EditorKeystroke)
    ->Args({60000, 3000})
    ->Args({200000, 10000})
    ->Args({600000, 30000})
    ->Unit(benchmark::kMicrosecond);

// Yardstick: the document's insert command of the same keystroke.
void BM_InsertCommandYardstick(benchmark::State& state) {
    LayeredBlocks model(int(state.range(0)), int(state.range(1)));
    const int caret = middlePosition(model);
    const auto stack = model.fixture.stack();
    for (auto _ : state) {
        Command::execute(
            DocumentCommand::createInsertTextCommand(model.fixture.text, caret, u"x", {}));
        state.PauseTiming();
        stack->undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_InsertCommandYardstick)
    ->Args({60000, 3000})
    ->Args({200000, 10000})
    ->Args({600000, 30000})
    ->Unit(benchmark::kMicrosecond);

// The editor's fill: every block's styled text built, measured and broken into lines.
void BM_FillAllBlocks(benchmark::State& state) {
    LayeredBlocks model(int(state.range(0)), int(state.range(1)));
    int blocks = 0;
    for (Block* b = model.head; b; b = b->getNextBlock())
        ++blocks;
    for (auto _ : state) {
        state.PauseTiming();
        for (Block* b = model.head; b; b = b->getNextBlock())
            b->setStyledText(StyledText());
        state.ResumeTiming();
        benchmark::DoNotOptimize(model.fill());
    }
    state.counters["blocks"] = blocks;
}
BENCHMARK(BM_FillAllBlocks)
    ->Args({60000, 3000})
    ->Args({600000, 30000})
    ->Unit(benchmark::kMillisecond);

// --- the editor model --------------------------------------------------------------------------

/// The window of the model benchmarks: 800 x 600, nothing drawn.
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

/// The fixture's text shown whole in an editor model, filled and laid out once.
struct ShownTranscript {
    TranscriptFixture fixture;
    BenchView view;
    EditorModel model{view};

    explicit ShownTranscript(int length) : ShownTranscript(shapeFor(length, length / 20)) {}
    explicit ShownTranscript(const TranscriptShape& shape) : fixture(shape) {
        model.resetViewRect();
        fill();
    }
    void fill() {
        model.setData({DocRange(fixture.text, Range(0, 0))});
        model.renderAll(false, kastr());
    }
};

// The first fill of the text: blocks made, measured and laid out (the refill's yardstick).
void BM_ModelFirstFill(benchmark::State& state) {
    ShownTranscript shown(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        shown.model.clear();
        state.ResumeTiming();
        shown.fill();
    }
}
BENCHMARK(BM_ModelFirstFill)->Arg(60000)->Arg(600000)->Unit(benchmark::kMillisecond);

// A refill with unchanged content through the buffer chain: the old blocks are taken over.
void BM_ModelRefillThroughBuffer(benchmark::State& state) {
    ShownTranscript shown(int(state.range(0)));
    for (auto _ : state) {
        state.PauseTiming();
        shown.model.onRenderTimer();
        state.ResumeTiming();
        shown.model.addText(shown.fixture.text, 0, 0, true);
        shown.model.flushBuffer(kastr());
    }
}
BENCHMARK(BM_ModelRefillThroughBuffer)->Arg(60000)->Arg(600000)->Unit(benchmark::kMillisecond);

// The follow-up of one keystroke at 50 %: from the document's notice to the end of the
// dirty-only render. The model listens to another project, so the command (paused) does not
// reach it; the notice is handed over directly.
void BM_ModelKeystrokeFollowUp(benchmark::State& state) {
    ShownTranscript shown(int(state.range(0)));
    const auto other = ProjectRegistry::create(ProjectType::TEMP);
    shown.model.setCustomProject(other);
    const auto& text = shown.fixture.text;
    int caret = text->getContentLength() / 2;
    while (text->getContent()[std::size_t(caret)] != u'a' + kachar(caret % 23))
        ++caret;
    const auto stack = shown.fixture.stack();
    for (auto _ : state) {
        state.PauseTiming();
        Command::execute(DocumentCommand::createInsertTextCommand(text, caret, u"x", {}));
        state.ResumeTiming();
        shown.model.afterUpdateDocument(DocumentChangeEvent(
            text.get(), Range(caret, 1), EditMode::INSERT, DocumentProperty::CONTENT));
        state.PauseTiming();
        stack->undo();
        shown.model.afterUpdateDocument(DocumentChangeEvent(
            text.get(), Range(caret, 1), EditMode::DELETE, DocumentProperty::CONTENT));
        state.ResumeTiming();
    }
    shown.model.setCustomProject(nullptr);
    ProjectRegistry::remove(other);
}
BENCHMARK(BM_ModelKeystrokeFollowUp)->Arg(60000)->Arg(600000)->Unit(benchmark::kMicrosecond);

// The follow-up of deleting the middle half of a text of many short paragraphs (the undo of a
// large paste): from the document's notice to the end of the render. Linear in the paragraphs
// removed: 4,000 and 16,000 paragraphs of 30 units.
void BM_ModelDeleteManyParagraphs(benchmark::State& state) {
    TranscriptShape shape = shapeFor(int(state.range(0)) * 30, 0);
    shape.paragraphs = int(state.range(0));
    shape.comments = 0;
    ShownTranscript shown(shape);
    const auto other = ProjectRegistry::create(ProjectType::TEMP);
    shown.model.setCustomProject(other);
    const auto& text = shown.fixture.text;
    const int length = text->getContentLength();
    const Range removed(length / 4, length / 2);
    const auto stack = shown.fixture.stack();
    for (auto _ : state) {
        state.PauseTiming();
        Command::execute(DocumentCommand::createDeleteContentCommand(text, removed));
        state.ResumeTiming();
        shown.model.afterUpdateDocument(
            DocumentChangeEvent(text.get(), removed, EditMode::DELETE, DocumentProperty::CONTENT));
        shown.model.renderAll(true, kastr());
        state.PauseTiming();
        stack->undo();
        shown.model.clear();
        shown.fill();
        state.ResumeTiming();
    }
    shown.model.setCustomProject(nullptr);
    ProjectRegistry::remove(other);
}
BENCHMARK(BM_ModelDeleteManyParagraphs)->Arg(4000)->Arg(16000)->Unit(benchmark::kMillisecond);

/// A text of many short paragraphs (one block each), without codings or comments.
TranscriptShape manyParagraphs(int paragraphs, int codings) {
    TranscriptShape shape = shapeFor(paragraphs * 80, codings);
    shape.paragraphs = paragraphs;
    shape.comments = 0;
    return shape;
}

// The idle layout of a visible-first fill to its end, in the editor's slices of 6 ms: each
// slice goes on where the last one stopped, so the whole costs about one layout of the blocks
// and no slice runs far past its 6 ms. 10,000 and 40,000 blocks.
void BM_ModelIdleLayoutToItsEnd(benchmark::State& state) {
    ShownTranscript shown(manyParagraphs(int(state.range(0)), 0));
    double longest = 0;
    int slices = 0;
    for (auto _ : state) {
        state.PauseTiming();
        shown.model.clear();
        shown.model.setData({DocRange(shown.fixture.text, Range(0, 0))});
        shown.model.renderVisibleFirst();
        state.ResumeTiming();
        slices = 0;
        for (bool more = true; more;) {
            const auto start = std::chrono::steady_clock::now();
            more = shown.model.layOutEstimatedSlice(6.0);
            const std::chrono::duration<double, std::milli> took =
                std::chrono::steady_clock::now() - start;
            longest = std::max(longest, took.count());
            ++slices;
        }
    }
    state.counters["slices"] = slices;
    state.counters["longest_slice_ms"] = longest;
}
BENCHMARK(BM_ModelIdleLayoutToItsEnd)->Arg(10000)->Arg(40000)->Unit(benchmark::kMillisecond);

// The notices of 20,000 codings removed outside a command (as the registries' clearing sends
// them) with the view at the end of 40,000 blocks: each costs the editor a repaint request, not
// a look for its lines among the blocks.
void BM_ModelRemovedCodingNotices(benchmark::State& state) {
    ShownTranscript shown(manyParagraphs(40000, 20000));
    shown.model.scrollTo(shown.model.getContentSize().height, 4);
    const auto codings = PassageRegistry::getCodings(shown.fixture.text.get());
    for (auto _ : state)
        for (const auto& coding : codings) {
            shown.model.beforeDeletePassage(coding.get());
            shown.model.afterDeletePassage(coding.get());
        }
    state.counters["notices"] = double(codings.size());
}
BENCHMARK(BM_ModelRemovedCodingNotices)->Unit(benchmark::kMillisecond)->Iterations(3);

// A full render of every block after a zoom change (held under the main-window lock).
void BM_ModelZoomRenderAll(benchmark::State& state) {
    ShownTranscript shown(int(state.range(0)));
    bool larger = false;
    for (auto _ : state) {
        larger = !larger;
        shown.model.setZoom(larger ? 1.6 : 1.5);
    }
}
BENCHMARK(BM_ModelZoomRenderAll)->Arg(60000)->Arg(600000)->Unit(benchmark::kMillisecond);

} // namespace
