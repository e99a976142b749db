// The absolute-frequency table on a generated project of 200 texts, 500 codes and 100,000
// codings with the analysis mix (AI comments with impulses, AI dialogs, coded memos): all rows
// against all 500 codes and the two pseudo-codes, aggregation off and on.
//  - BM_FullTable against BM_Y1: one connected-codings query per row item plus inserting as many
//    entries as the table stores into a bare R-tree of the store's kind (the floor the store
//    sets);
//  - BM_Recode (a coding recoded between two leaf codes, from the command to CHANGED) and
//    BM_InsertDelete (a coding inserted, then deleted) against BM_Y2: the connected-codings
//    queries that a recount of the marked columns needs (every row with every marked code, and
//    its descendants with aggregation).
// Counters: the store's entries and its approximate memory.

#include "TableBenchSupport.h"
#include "analysis/FrequenceAbsoluteData.h"
#include "commands/Command.h"
#include "commands/PassageCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/Coding.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"

#include <benchmark/benchmark.h>

#include <memory>
#include <set>
#include <vector>

namespace {

std::vector<std::shared_ptr<Coding>> connected(const std::shared_ptr<Memoable>& item,
                                               const Code* code) {
    if (auto t = std::dynamic_pointer_cast<Text>(item))
        return PassageRegistry::getAllConnectedCodings(t, code);
    if (auto g = std::dynamic_pointer_cast<Group>(item))
        return PassageRegistry::getAllConnectedCodings(g, code);
    if (auto d = std::dynamic_pointer_cast<AIDialog>(item))
        return PassageRegistry::getAllConnectedCodings(d, code);
    return {};
}

std::size_t tableEntries(bool aggregation) {
    FrequenceAbsoluteData table;
    table.setAggregationByCodes(aggregation);
    table.calculateCells(TableBenchProject::get().frequencies);
    return table.size();
}

void BM_FullTable(benchmark::State& state) {
    TableBenchProject& f = TableBenchProject::get();
    FrequenceAbsoluteData table;
    table.setAggregationByCodes(state.range(0) != 0);
    for (auto _ : state)
        table.calculateCells(f.frequencies);
    state.counters["entries"] = static_cast<double>(table.size());
    // An R-tree leaf value (point and pointer) plus the entry with its ids.
    std::size_t ids = 0;
    for (const auto* e : table.allEntries())
        ids += e->passageIds.capacity();
    state.counters["store_MB"] =
        static_cast<double>(table.size() * (sizeof(BaseTypeDataEntry) + 24 + 16) + ids * 4) / 1e6;
}

void BM_Y1(benchmark::State& state) {
    TableBenchProject& f = TableBenchProject::get();
    const std::size_t entries = tableEntries(state.range(0) != 0);
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& entry : f.frequencies.getTextAndGroups())
            n += connected(entry.lock(), nullptr).size();
        benchmark::DoNotOptimize(n);
        benchmark::DoNotOptimize(fillBareRTree(entries, 502));
    }
    state.counters["entries"] = static_cast<double>(entries);
}

/// The codes whose columns a change of a coding of the code marks.
std::vector<std::shared_ptr<Code>> marked(const std::shared_ptr<Code>& code, bool aggregation) {
    if (!aggregation)
        return {code};
    std::vector<std::shared_ptr<Code>> result;
    for (auto c = code; c && c->getDepth() > 0; c = c->getParent())
        result.push_back(c);
    return result;
}

void BM_Y2(benchmark::State& state) {
    TableBenchProject& f = TableBenchProject::get();
    const bool aggregation = state.range(0) != 0;
    const int changes = static_cast<int>(state.range(1)); // 2: old and new code; 1: one code
    std::vector<std::shared_ptr<Code>> codes;
    for (int i = 0; i < changes; ++i)
        for (const auto& c : marked(f.leaves[static_cast<std::size_t>(i)], aggregation))
            codes.push_back(c);
    for (auto _ : state) {
        std::size_t n = 0;
        for (const auto& entry : f.frequencies.getTextAndGroups()) {
            const auto item = entry.lock();
            for (const auto& code : codes) {
                n += connected(item, code.get()).size();
                if (aggregation)
                    for (const auto& d : code->getDescendants())
                        n += connected(item, d.get()).size();
            }
        }
        benchmark::DoNotOptimize(n);
    }
}

void BM_Recode(benchmark::State& state) {
    FrequenceAbsoluteData table;
    table.setAggregationByCodes(state.range(0) != 0);
    recodeBackAndForth(state, table, TableBenchProject::get().frequencies);
}

void BM_InsertDelete(benchmark::State& state) {
    TableBenchProject& f = TableBenchProject::get();
    FrequenceAbsoluteData table;
    table.setAggregationByCodes(state.range(0) != 0);
    table.calculateCells(f.frequencies);
    table.setActive(true);
    for (auto _ : state) {
        auto coding = PassageCommand::executeNewCoding(f.text, Range(100, 30), f.leaves[0]);
        Command::execute(PassageCommand::createDeletePassageCommand(coding));
    }
}

} // namespace

BENCHMARK(BM_FullTable)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Y1)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Recode)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_InsertDelete)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->Iterations(20);
BENCHMARK(BM_Y2)
    ->Args({0, 2})
    ->Args({1, 2})
    ->Args({0, 1})
    ->Args({1, 1})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(20);
