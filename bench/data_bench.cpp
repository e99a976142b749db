// Speed of the passage registry and of typing with many codings: loading must not be
// quadratic in the number of codings, and a keystroke must not scan them all.
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Document.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"

#include <benchmark/benchmark.h>

#include <random>

namespace {

struct Fixture {
    std::shared_ptr<Project> project = ProjectRegistry::create();
    std::shared_ptr<Document> doc = std::make_shared<Document>(project);
    std::vector<std::shared_ptr<Code>> codes;

    explicit Fixture(int length) {
        doc->setContent(kastr(static_cast<size_t>(length), u'x'), {0});
        for (int i = 0; i < 20; ++i)
            codes.push_back(CodeRegistry::create(project->getRootCode(), u"c", -1, false));
    }
    ~Fixture() { ProjectRegistry::remove(project); }

    std::vector<std::shared_ptr<Coding>> makeCodings(int n, unsigned seed) {
        std::mt19937 rng(seed);
        std::uniform_int_distribution<int> start(0, doc->getContentLength() - 50);
        std::uniform_int_distribution<int> len(1, 40);
        std::vector<std::shared_ptr<Coding>> result;
        for (int i = 0; i < n; ++i)
            result.push_back(std::make_shared<Coding>(
                doc, Range(start(rng), len(rng)), codes[static_cast<size_t>(i) % codes.size()]));
        return result;
    }
};

void BM_LoadCodingsInRandomOrder(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        Fixture f(1'000'000);
        auto codings = f.makeCodings(n, 1);
        state.ResumeTiming();
        for (const auto& c : codings)
            PassageRegistry::insert(c, false);
        benchmark::DoNotOptimize(PassageRegistry::getCodings(f.doc.get(), Range(500, 10)));
        state.PauseTiming();
        PassageRegistry::removeAll(f.doc.get());
        state.ResumeTiming();
    }
    state.SetComplexityN(n);
}
BENCHMARK(BM_LoadCodingsInRandomOrder)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Arg(300'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

/// One keystroke in a document with 100,000 codings: the content edit plus the position
/// query an editor makes at the caret.
void BM_KeystrokeWithManyCodings(benchmark::State& state) {
    Fixture f(1'000'000);
    for (const auto& c : f.makeCodings(100'000, 2))
        PassageRegistry::insert(c, false);
    int pos = 500'000;
    for (auto _ : state) {
        f.doc->insertTextWithParStarts(pos, u"a", {});
        benchmark::DoNotOptimize(PassageRegistry::getPassages(f.doc.get(), Range(pos, 0)));
        ++pos;
    }
    PassageRegistry::removeAll(f.doc.get());
}
BENCHMARK(BM_KeystrokeWithManyCodings)->Unit(benchmark::kMicrosecond);

/// Merge-candidate search for a coding among 100,000 (what every coding command does).
void BM_MergeCandidatesAmongManyCodings(benchmark::State& state) {
    Fixture f(1'000'000);
    for (const auto& c : f.makeCodings(100'000, 3))
        PassageRegistry::insert(c, false);
    Coding probe(f.doc, Range(400'000, 20), f.codes[0]);
    for (auto _ : state)
        benchmark::DoNotOptimize(PassageRegistry::findMergeCandidates(probe));
    PassageRegistry::removeAll(f.doc.get());
}
BENCHMARK(BM_MergeCandidatesAmongManyCodings)->Unit(benchmark::kMicrosecond);

/// AND of two lists of n sub-passages each in one document (what the selective view does for
/// two codes): must grow about like n log n, not n * n. The document grows with n, so that the
/// passages' density (and the number of pieces per passage) stays the same.
void BM_CombineSubPassagesAnd(benchmark::State& state) {
    const int n = static_cast<int>(state.range(0));
    Fixture f(n * 10);
    const auto first = PassageRegistry::asSubPassage(f.makeCodings(n, 4));
    const auto second = PassageRegistry::asSubPassage(f.makeCodings(n, 5));
    for (auto _ : state)
        benchmark::DoNotOptimize(
            PassageRegistry::combineSubPassages(first, second, CodeFilterOperator::AND));
    state.SetComplexityN(n);
}
BENCHMARK(BM_CombineSubPassagesAnd)
    ->Arg(1'000)
    ->Arg(3'000)
    ->Arg(10'000)
    ->Arg(30'000)
    ->Arg(100'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity();

} // namespace
