// Entity rows: updating the item count of every row of a large code system after one new coding
// (the code-system manager does so after each coding click). Runs without a display: counts
// need no text measured.
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "entityrows/PaintedCode.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <random>
#include <vector>

namespace {

/// 5,000 code rows (the memo code, the AI memo code and 4,998 codes: 98 top-level codes with
/// 50 children each, one with 48) over 200 texts with 100,000 codings and 2,000 comments
/// (every tenth an AI comment) with a memo each, the AI comments also with an impulse.
struct CodeSystem {
    std::shared_ptr<Project> project;
    std::vector<std::shared_ptr<Text>> texts;
    std::vector<std::shared_ptr<Code>> codes;
    std::vector<std::unique_ptr<PaintedCode>> rows;

    static CodeSystem& get() {
        static CodeSystem* instance = new CodeSystem();
        return *instance;
    }

    void updateAll() {
        for (const auto& row : rows)
            row->updateItemCount();
    }

private:
    CodeSystem() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        const kastr content(3000, u'x');
        for (int i = 0; i < 200; ++i) {
            texts.push_back(DocumentRegistry::createText(u"Text " + kastr(1, u'A' + i % 26),
                                                         content, {0}, project));
            DocumentRegistry::insert(texts.back(), -1, project, false);
        }
        const int wanted = 4998;
        for (int top = 0; static_cast<int>(codes.size()) < wanted; ++top) {
            auto parent = CodeRegistry::create(project->getRootCode(), u"Top", -1, false);
            codes.push_back(parent);
            for (int c = 0; c < 50 && static_cast<int>(codes.size()) < wanted; ++c)
                codes.push_back(CodeRegistry::create(parent, u"Child", -1, false));
        }
        std::mt19937 random(7);
        for (int i = 0; i < 100000; ++i) {
            const auto& text = texts[i % texts.size()];
            const auto& code = codes[random() % codes.size()];
            PassageRegistry::insert(
                PassageRegistry::create(text, Range(static_cast<int>(random() % 2900), 20), code),
                false);
        }
        for (int i = 0; i < 2000; ++i) {
            const auto& text = texts[i % texts.size()];
            const Range range(static_cast<int>(random() % 2900), 30);
            const bool ai = i % 10 == 0;
            auto comment = ai ? PassageRegistry::createAIComment(text, range)
                              : PassageRegistry::create(text, range);
            comment->addMemo(DocumentRegistry::createMemo(comment));
            if (ai)
                comment->addMemo(DocumentRegistry::createImpuls(comment));
            PassageRegistry::insert(comment, false);
        }
        rows.push_back(
            std::make_unique<PaintedCode>(project->getMemoCode(), false, Theme::ENTITY_DARK));
        rows.push_back(std::make_unique<PaintedAIMemoCode>(project->getAIMemoCode(), false,
                                                           Theme::ENTITY_DARK));
        for (const auto& code : codes)
            rows.push_back(std::make_unique<PaintedCode>(code, false, Theme::ENTITY_DARK));
        for (const auto& row : rows)
            row->setWithCount(true);
        // Expanded top-level codes count only their own codings, collapsed ones their subtree:
        // half and half, as in a code system being worked on.
        for (std::size_t i = 2; i < rows.size(); i += 2)
            rows[i]->setCollapsed(false);
        updateAll();
    }
};

/// One new coding, then every row's count; the coding is taken back outside the timing.
void BM_UpdateAllCountsAfterOneCoding(benchmark::State& state) {
    CodeSystem& system = CodeSystem::get();
    std::size_t i = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto coding = PassageRegistry::create(system.texts[i % system.texts.size()], Range(100, 10),
                                              system.codes[(i * 37) % system.codes.size()]);
        ++i;
        state.ResumeTiming();
        PassageRegistry::insert(coding, false);
        system.updateAll();
        state.PauseTiming();
        PassageRegistry::remove(coding);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(system.rows.size()));
}
BENCHMARK(BM_UpdateAllCountsAfterOneCoding)->Unit(benchmark::kMillisecond);

/// The share of the memo code, whose count walks all passages of the project.
void BM_MemoCodeCount(benchmark::State& state) {
    CodeSystem& system = CodeSystem::get();
    for (auto _ : state)
        system.rows[0]->updateItemCount();
    benchmark::DoNotOptimize(system.rows[0]->getItemCount());
}
BENCHMARK(BM_MemoCodeCount)->Unit(benchmark::kMillisecond);

void BM_AIMemoCodeCount(benchmark::State& state) {
    CodeSystem& system = CodeSystem::get();
    for (auto _ : state)
        system.rows[1]->updateItemCount();
    benchmark::DoNotOptimize(system.rows[1]->getItemCount());
}
BENCHMARK(BM_AIMemoCodeCount)->Unit(benchmark::kMillisecond);

/// The rows of the ordinary codes alone.
void BM_CodeCountsOnly(benchmark::State& state) {
    CodeSystem& system = CodeSystem::get();
    for (auto _ : state)
        for (std::size_t r = 2; r < system.rows.size(); ++r)
            system.rows[r]->updateItemCount();
}
BENCHMARK(BM_CodeCountsOnly)->Unit(benchmark::kMillisecond);

} // namespace
