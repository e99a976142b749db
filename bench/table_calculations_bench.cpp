// The calculations beside the absolute frequencies, on the generated project of the table
// benchmark (200 texts, 500 codes, 100,000 codings with the analysis mix):
//  - BM_Intersections: the intersection table of all 500 codes over every text and AI dialog (a
//    filter without rows), aggregation off and on; BM_IntersectionsRecode: one relevant coding
//    recoded, from the command to CHANGED (a full recount). Yardstick BM_Y3: collecting the
//    codings of every relevant document and sorting their borders, plus inserting as many
//    entries as the table stores into a bare R-tree of the store's kind.
//  - BM_Percentages (per text, per code) against BM_Absolute: the full table; and
//    BM_PercentagesRecode against BM_AbsoluteRecode: one coding recoded between two leaf codes.
//  - BM_WorstCellPassages: the passages behind the cell of the two root codes with the largest
//    subtrees, with aggregation, against the full intersection recount with aggregation.
//  - BM_TypingIntersections: typing characters one by one (one insertion command each, as the
//    editor's write buffer commits them) at the start of a text with about 500 codings while the
//    intersection table of every code over the whole project is active; yardstick
//    BM_TypingYardstick: the same typing with no table. The typed characters are deleted again
//    outside the timing.
// Counters: the stored entries.

#include "TableBenchSupport.h"
#include "analysis/FrequenceAbsoluteData.h"
#include "analysis/IntersectionData.h"
#include "analysis/PercentagesData.h"
#include "analysis/TableDataFactory.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/DataItem.h"
#include "data/DocumentRegistry.h"
#include "data/GroupRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/Text.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// The shared project with the intersection filter (no rows: the whole project; every code) and
// the two root codes with the most descendants.
struct Fixture {
    TableBenchProject& base = TableBenchProject::get();
    TableFilterData& frequencies = base.frequencies;
    TableFilterData intersections;
    std::shared_ptr<Coding>& coding = base.coding;
    std::vector<std::shared_ptr<Code>>& leaves = base.leaves;
    std::shared_ptr<Code> rootA, rootB;

    static Fixture& get() {
        static Fixture* fixture = new Fixture();
        return *fixture;
    }

private:
    Fixture() {
        intersections.setCodes(base.project->getCodes());
        std::vector<std::shared_ptr<Code>> roots = base.project->getRootCode()->getChildren();
        std::sort(roots.begin(), roots.end(), [](const auto& a, const auto& b) {
            return a->getDescendants().size() > b->getDescendants().size();
        });
        rootA = roots.at(0);
        rootB = roots.at(1);
    }
};

std::size_t intersectionEntries(bool aggregation) {
    IntersectionData table;
    table.setAggregationByCodes(aggregation);
    table.calculateCells(Fixture::get().intersections);
    return table.size();
}

void BM_Intersections(benchmark::State& state) {
    Fixture& f = Fixture::get();
    IntersectionData table;
    table.setAggregationByCodes(state.range(0) != 0);
    for (auto _ : state)
        table.calculateCells(f.intersections);
    state.counters["entries"] = static_cast<double>(table.size());
}

void BM_IntersectionsRecode(benchmark::State& state) {
    IntersectionData table;
    table.setAggregationByCodes(state.range(0) != 0);
    recodeBackAndForth(state, table, Fixture::get().intersections);
}

void BM_Y3(benchmark::State& state) {
    Fixture& f = Fixture::get();
    const std::size_t entries = intersectionEntries(state.range(0) != 0);
    const std::vector<int> documents = IntersectionData::getAllConnectedDocuments(f.intersections);
    for (auto _ : state) {
        std::size_t n = 0;
        std::vector<IntervalBorder> borders;
        for (int id : documents) {
            const auto* document = dynamic_cast<const Document*>(DataItem::findById(id));
            const auto shared = IntersectionData::findDocument(document);
            if (!shared)
                continue;
            borders.clear();
            for (const auto& coding : PassageRegistry::getCodings(shared.get())) {
                borders.push_back({coding->getStart(), true, coding->getCode()->getId()});
                borders.push_back({coding->getEnd(), false, coding->getCode()->getId()});
            }
            std::sort(borders.begin(), borders.end());
            n += borders.size();
        }
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(fillBareRTree(entries, 500));
    }
    state.counters["entries"] = static_cast<double>(entries);
}

void BM_Absolute(benchmark::State& state) {
    Fixture& f = Fixture::get();
    FrequenceAbsoluteData table;
    for (auto _ : state)
        table.calculateCells(f.frequencies);
    state.counters["entries"] = static_cast<double>(table.size());
}

void BM_Percentages(benchmark::State& state) {
    Fixture& f = Fixture::get();
    auto table = TableDataFactory::create(static_cast<Calculation>(state.range(0)));
    for (auto _ : state)
        table->calculateCells(f.frequencies);
    state.counters["entries"] = static_cast<double>(table->size());
}

void BM_AbsoluteRecode(benchmark::State& state) {
    FrequenceAbsoluteData table;
    recodeBackAndForth(state, table, Fixture::get().frequencies);
}

void BM_PercentagesRecode(benchmark::State& state) {
    auto table = TableDataFactory::create(static_cast<Calculation>(state.range(0)));
    recodeBackAndForth(state, *table, Fixture::get().frequencies);
}

void BM_WorstCellPassages(benchmark::State& state) {
    Fixture& f = Fixture::get();
    TableFilterData filter = f.intersections;
    filter.setCodes(std::vector{f.rootA, f.rootB});
    IntersectionData table;
    table.setAggregationByCodes(true);
    table.calculateCells(filter);
    std::size_t passages = 0;
    for (auto _ : state)
        passages = table.getPassages(0, 1).size();
    state.counters["passages"] = static_cast<double>(passages);
    state.counters["cell"] = table.find(0, 1) ? table.find(0, 1)->intValue : 0;
}

/// Types state.range(0) characters one by one at the start of the project's text, with the
/// table (when given) filled and active; the characters go again outside the timing.
void typeIntoText(benchmark::State& state, TableData* table) {
    Fixture& f = Fixture::get();
    const std::shared_ptr<Text> text = f.base.text;
    const int characters = static_cast<int>(state.range(0));
    if (table) {
        table->calculateCells(f.intersections);
        table->setActive(true);
    }
    for (auto _ : state) {
        for (int i = 0; i < characters; ++i)
            Command::execute(DocumentCommand::createInsertTextCommand(text, i, u"x", {}));
        state.PauseTiming();
        if (table)
            table->setActive(false);
        Command::execute(DocumentCommand::createDeleteContentCommand(text, Range(0, characters)));
        if (table)
            table->setActive(true);
        state.ResumeTiming();
    }
    state.counters["codings"] = static_cast<double>(PassageRegistry::getCodings(text.get()).size());
}

void BM_TypingIntersections(benchmark::State& state) {
    IntersectionData table;
    typeIntoText(state, &table);
}

void BM_TypingYardstick(benchmark::State& state) {
    typeIntoText(state, nullptr);
}

} // namespace

BENCHMARK(BM_Intersections)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_IntersectionsRecode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(6);
BENCHMARK(BM_Y3)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Absolute)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Percentages)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_AbsoluteRecode)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_PercentagesRecode)->Arg(2)->Arg(3)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_WorstCellPassages)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypingIntersections)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_TypingYardstick)->Arg(200)->Unit(benchmark::kMillisecond)->Iterations(3);
