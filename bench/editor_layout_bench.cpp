// The block layout of the editor without a window (a fake measurer stands for the device
// context), over a generated transcript of 600,000 units in 1,500 paragraphs with 30,000
// codings and 500 comments:
// - a full render of every block at 700 px; yardstick in the same run: building those blocks'
//   styled texts with their layers, measured anew and broken into lines (the editor's fill);
//   beside it the same render with the editor's default quote policy and a quote line under
//   every block, reported beside the plain render of the same run;
// - a position query and a caret-rectangle query on a 600-unit paragraph and on a block
//   holding one 100,000-unit token; yardstick in the same run: that block's full render;
// - the layer stack of one paragraph meeting 20 codings, 2 comments, two selections and an
//   active regular-expression search; yardstick in the same run: the paragraph's styled text
//   with its 20 coding layers added directly.
#include "EditorBenchSupport.h"
#include "TranscriptFixture.h"
#include "data/SearchMode.h"
#include "data/Selection.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "editorcore/QuotePolicy.h"
#include "editorcore/StyleLayers.h"
#include "editorcore/StyledText.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

constexpr int WIDTH = 700;

TranscriptShape transcriptShape() {
    TranscriptShape shape;
    shape.length = 600000;
    shape.paragraphs = 1500;
    shape.persons = 2;
    shape.timestamps = shape.length / 50;
    shape.codings = 30000;
    shape.codes = 100;
    shape.comments = 500;
    shape.commentMemos = true;
    shape.italic = true;
    return shape;
}

/// The transcript in one block per paragraph, plus a text holding a 600-unit paragraph (with
/// 20 codings and 2 comments) and one holding a single 100,000-unit token; built once.
struct LayoutModel {
    TranscriptFixture fixture{transcriptShape()};
    FixedAdvanceMeasurer measurer;
    Block* head = nullptr;
    std::shared_ptr<Text> para;
    std::shared_ptr<Text> longToken;
    Block* paraBlock = nullptr;
    Block* tokenBlock = nullptr;
    std::vector<std::shared_ptr<Coding>> paraCodings;

    LayoutModel() {
        head = new Block(fixture.text, 0, fixture.text->getContentLength(), 10, &measurer, false, 0,
                         2, 0, 0);
        head->autoSplitBlock();
        para = addText(u"paragraph", benchParagraph(600));
        longToken = addText(u"token", kastr(100000, u'x'));
        std::mt19937 random(11);
        for (int i = 0; i < 20; ++i) {
            const int start = static_cast<int>(random() % 560);
            const int length = 5 + static_cast<int>(random() % 120);
            paraCodings.push_back(PassageRegistry::create(
                para, Range(start, std::min(length, 600 - start)), fixture.codes[size_t(i)]));
        }
        PassageRegistry::bulkInsert(paraCodings);
        PassageRegistry::insert(PassageRegistry::create(para, Range(40, 200)), false);
        PassageRegistry::insert(PassageRegistry::create(para, Range(300, 120)), false);
        paraBlock = single(para);
        tokenBlock = single(longToken);
    }
    ~LayoutModel() {
        Block::deleteAllBlock(head);
        delete paraBlock;
        delete tokenBlock;
    }
    LayoutModel(const LayoutModel&) = delete;
    LayoutModel& operator=(const LayoutModel&) = delete;

    std::shared_ptr<Text> addText(const kastr& name, const kastr& content) {
        auto text = DocumentRegistry::createText(
            name, content, Document::computeParaStarts(content), fixture.project);
        DocumentRegistry::insert(text, -1, fixture.project, false);
        return text;
    }
    Block* single(const std::shared_ptr<Text>& text) {
        Block* block =
            new Block(text, 0, text->getContentLength(), 10, &measurer, false, 0, 2, 0, 0);
        block->render(block->createStyledText(1.0, WIDTH), WIDTH);
        return block;
    }
    std::vector<Block*> blocks() const {
        std::vector<Block*> out;
        for (Block* b = head; b; b = b->getNextBlock())
            out.push_back(b);
        return out;
    }
};

LayoutModel& model() {
    static LayoutModel shared;
    return shared;
}

// --- full layout ---------------------------------------------------------------------------

void BM_RenderAllBlocks(benchmark::State& state) {
    LayoutModel& m = model();
    const std::vector<Block*> blocks = m.blocks();
    std::vector<StyledText> texts;
    for (Block* b : blocks)
        texts.push_back(StyleLayers::getStyledTextForBlock(*b, WIDTH, StyleLayerState{}));
    long lines = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Block* b : blocks)
            b->setStyledText(StyledText()); // every token measured anew
        state.ResumeTiming();
        lines = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            blocks[i]->render(texts[i], WIDTH);
            lines += static_cast<long>(blocks[i]->getLineStarts().size());
        }
    }
    state.counters["blocks"] = double(blocks.size());
    state.counters["lines"] = double(lines);
}
BENCHMARK(BM_RenderAllBlocks)->Unit(benchmark::kMillisecond);

/// The same full render with the editor's default quote policy on every block and the blocks'
/// quote flag set: with argument 0 the transcript is one block group (one quote line, at its
/// end), with 1 every paragraph block leads a group of its own (a quote line under each).
void BM_RenderAllBlocksWithDefaultQuotes(benchmark::State& state) {
    LayoutModel& m = model();
    const std::vector<Block*> blocks = m.blocks();
    const std::shared_ptr<QuotePolicy> policy = EditorModel::createDefaultQuotePolicy();
    std::vector<Block*> leaders;
    for (Block* b : blocks)
        leaders.push_back(b->getGroupLeader());
    if (state.range(0) == 1)
        for (auto it = blocks.rbegin(); it != blocks.rend(); ++it)
            (*it)->setAsGroupLeader();
    std::vector<StyledText> texts;
    for (Block* b : blocks) {
        texts.push_back(StyleLayers::getStyledTextForBlock(*b, WIDTH, StyleLayerState{}));
        b->setQuotePolicy(policy.get());
        b->setStyle(2);
    }
    long quotes = 0;
    for (auto _ : state) {
        state.PauseTiming();
        for (Block* b : blocks)
            b->setStyledText(StyledText());
        state.ResumeTiming();
        quotes = 0;
        for (std::size_t i = 0; i < blocks.size(); ++i) {
            blocks[i]->render(texts[i], WIDTH);
            quotes += blocks[i]->getQouteRect() == NULL_RECT ? 0 : 1;
        }
    }
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        blocks[i]->setQuotePolicy(nullptr);
        blocks[i]->setStyle(0);
        blocks[i]->setGroupLeader(leaders[i]);
        blocks[i]->refreshQuote();
    }
    state.counters["blocks"] = double(blocks.size());
    state.counters["quotes"] = double(quotes);
}
BENCHMARK(BM_RenderAllBlocksWithDefaultQuotes)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// Yardstick: every block's layered styled text built, measured anew and broken into lines.
void BM_BuildAllStyledTexts(benchmark::State& state) {
    LayoutModel& m = model();
    const std::vector<Block*> blocks = m.blocks();
    for (auto _ : state) {
        long lines = 0;
        for (Block* b : blocks) {
            StyledText shown;
            shown.setContent(StyleLayers::getStyledTextForBlock(*b, WIDTH, StyleLayerState{}));
            shown.resetCursor();
            while (shown.hasMoreTokens()) {
                CoreSize size;
                shown.getLineAsIteratorPair(WIDTH, size);
                ++lines;
            }
        }
        benchmark::DoNotOptimize(lines);
    }
}
BENCHMARK(BM_BuildAllStyledTexts)->Unit(benchmark::kMillisecond);

// --- queries on one block: 0 the 600-unit paragraph, 1 the 100,000-unit token ---------------

Block* queried(const benchmark::State& state) {
    return state.range(0) == 0 ? model().paraBlock : model().tokenBlock;
}

/// A point in the middle of the block's middle line, off the line maps.
CorePoint middlePoint(const Block& block) {
    const auto& starts = block.getLineStarts();
    auto line = starts.begin();
    std::advance(line, long(starts.size() / 2));
    return {WIDTH / 2 + 3, line->second.y + 5};
}

void BM_PositionQuery(benchmark::State& state) {
    Block* block = queried(state);
    const CorePoint point = middlePoint(*block);
    int pos = 0;
    for (auto _ : state) {
        CoreRect rect;
        pos = block->getCaret(point, rect);
        benchmark::DoNotOptimize(rect);
    }
    state.counters["pos"] = pos;
}
BENCHMARK(BM_PositionQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

void BM_CaretRectQuery(benchmark::State& state) {
    Block* block = queried(state);
    CoreRect found;
    const int pos =
        block->getStart() + block->getCaret(middlePoint(*block), found); // inside a line
    for (auto _ : state) {
        const CoreRect rect = block->getCaretRectOn(pos);
        benchmark::DoNotOptimize(rect);
    }
    state.counters["pos"] = pos;
}
BENCHMARK(BM_CaretRectQuery)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// Yardstick: the block's full render (its styled text built beforehand, measurements kept).
void BM_BlockRender(benchmark::State& state) {
    Block* block = queried(state);
    const StyledText text = block->createStyledText(1.0, WIDTH);
    for (auto _ : state)
        benchmark::DoNotOptimize(block->render(text, WIDTH));
    state.counters["lines"] = double(block->getLineStarts().size());
}
BENCHMARK(BM_BlockRender)->Arg(0)->Arg(1)->Unit(benchmark::kMicrosecond);

// --- the layer stack -----------------------------------------------------------------------

void BM_StyledTextForBlock(benchmark::State& state) {
    LayoutModel& m = model();
    StyleLayerState layers;
    layers.selections = {std::make_shared<Selection>(m.para, Range(100, 50)),
                         std::make_shared<Selection>(m.para, Range(400, 80))};
    layers.searchTerm = u"a[bcd]+e?";
    layers.searchMode = SEARCH_REGEX;
    std::size_t tokens = 0;
    for (auto _ : state) {
        const StyledText text = StyleLayers::getStyledTextForBlock(*m.paraBlock, WIDTH, layers);
        tokens = text.getTokens().size();
    }
    state.counters["tokens"] = double(tokens);
}
BENCHMARK(BM_StyledTextForBlock)->Unit(benchmark::kMicrosecond);

// Yardstick: the paragraph's styled text with its 20 coding layers added directly.
void BM_StyledTextWith20CodingLayers(benchmark::State& state) {
    LayoutModel& m = model();
    for (auto _ : state) {
        StyledText text(m.para.get(), Range(0, 600), &m.measurer, false, 1.0);
        for (const auto& coding : m.paraCodings)
            text.addStyle(coding->getStart(), coding->getLength(), 0,
                          clrStyle{{}, {}, coding->getCode()->getColour()});
        benchmark::DoNotOptimize(text.getTokens().size());
    }
}
BENCHMARK(BM_StyledTextWith20CodingLayers)->Unit(benchmark::kMicrosecond);

} // namespace
