// The styled text of one editor block: building it for a 600-unit paragraph with 20 coding
// layers, and taking over its measurements after one typed character (a fake measurer with
// fixed advances stands for the device context). Yardstick: tokenizing the paragraph alone.
#include "EditorBenchSupport.h"
#include "data/Document.h"
#include "editorcore/StyledText.h"
#include "utils/CoreColour.h"
#include "utils/Tokenizer.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>

namespace {

// Times tokenizing a generated paragraph, building a styled text with 20 style layers over it, and
// setContent on a styled text that holds the paragraph without one inserted character. The two
// styled benchmarks share the helpers: one wraps the text in a document, the other lays the styles
// over it.
std::shared_ptr<Document> document(const kastr& text) {
    auto doc = std::make_shared<Document>();
    doc->setContent(text, Document::computeParaStarts(text));
    return doc;
}

StyledText layered(const Document& doc, EditorTextMeasurer& measurer) {
    StyledText styled(&doc, Range(0, doc.getContentLength()), &measurer, false, 1.0);
    // The fixed seed gives each call the same 20 ranges, so the styled texts before and after the
    // insertion differ by the character, not by their layers.
    std::mt19937 random(11);
    for (int i = 0; i < 20; ++i) {
        // Starts run from 0 to 559 and lengths from 5 to 124, so layers can overlap and end at 683
        // at the furthest.
        const int start = static_cast<int>(random() % 560);
        const int length = 5 + static_cast<int>(random() % 120);
        styled.addStyle(start, length, 0,
                        clrStyle{{}, {}, CoreColour(std::uint8_t(i * 10), 80, 160)});
    }
    return styled;
}

void BM_TokenizeParagraph(benchmark::State& state) {
    const kastr text = benchParagraph(600);
    for (auto _ : state) {
        Tokenizer tokenizer(text);
        int count = 0;
        while (tokenizer.hasMoreTokens())
            count += static_cast<int>(tokenizer.getNextToken().size());
        benchmark::DoNotOptimize(count);
    }
}
BENCHMARK(BM_TokenizeParagraph)->Unit(benchmark::kMicrosecond);

void BM_BuildStyledTextWith20Codings(benchmark::State& state) {
    FixedAdvanceMeasurer measurer;
    auto doc = document(benchParagraph(600));
    for (auto _ : state) {
        StyledText styled = layered(*doc, measurer);
        benchmark::DoNotOptimize(styled.getTokens().size());
    }
}
BENCHMARK(BM_BuildStyledTextWith20Codings)->Unit(benchmark::kMicrosecond);

void BM_SetContentAfterTypedCharacter(benchmark::State& state) {
    FixedAdvanceMeasurer measurer;
    const kastr text = benchParagraph(600);
    auto before = document(text);
    kastr typed = text;
    typed.insert(300, u"x");
    auto after = document(typed);
    StyledText previous;
    previous.setContent(layered(*before, measurer));
    for (auto _ : state) {
        // setContent changes its target, so each round needs a fresh copy of the earlier state,
        // made off the clock. Both locals are destroyed after timing resumes, so their destruction
        // is counted.
        state.PauseTiming();
        StyledText source = layered(*after, measurer);
        StyledText shown = previous;
        state.ResumeTiming();
        shown.setContent(source);
        benchmark::DoNotOptimize(shown.getTokens().size());
    }
}
BENCHMARK(BM_SetContentAfterTypedCharacter)->Unit(benchmark::kMicrosecond);

} // namespace
