// The analysis table following changes, over the generated project of the table benchmarks
// (200 texts, 500 codes, 100,000 codings; every row and the 502 columns): one code added to
// the filter (a full rebuild), a switch to percentages per text not yet computed, and 50 column
// codes deleted in one command context (one rebuild, counted). Yardsticks in the same run: the
// rebuild of the same table, the computation of percentages per text on the same filter plus
// one repaint, and one rebuild of the table without the 50 codes. Run under a display:
// xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/gui_table_updates_bench
#include "GuiTableBenchSupport.h"
#include "TableBenchSupport.h"
#include "analysis/TableDataFactory.h"
#include "commands/CodeCommand.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/UndoContexts.h"
#include "utils/PointerUtils.h"
#include "views/Table.h"

#include <benchmark/benchmark.h>
#include <wx/frame.h>
#include <wx/stopwatch.h>

#include <algorithm>
#include <memory>
#include <vector>

namespace {

void pump() {
    guibench::pump(3);
}

/// A shown, active frequency table of 1400 x 1000 over the whole project.
struct UpdatesFixture {
    wxFrame* frame;
    Table* table;

    UpdatesFixture() {
        const guibench::TableFrame made =
            guibench::makeTableFrame([](Table& table) { table.setActive(true); });
        frame = made.frame;
        table = made.table;
    }

    static UpdatesFixture& get() {
        static UpdatesFixture* instance = new UpdatesFixture();
        return *instance;
    }

    /// The frequencies filter without the given codes.
    static TableFilterData without(const std::vector<std::shared_ptr<Code>>& gone) {
        TableFilterData filter = TableBenchProject::get().frequencies;
        std::vector<std::shared_ptr<Code>> codes = PointerUtils::lockList(filter.getCodes(false));
        codes.erase(std::remove_if(codes.begin(), codes.end(),
                                   [&](const std::shared_ptr<Code>& code) {
                                       return std::find(gone.begin(), gone.end(), code) !=
                                              gone.end();
                                   }),
                    codes.end());
        filter.setCodes(codes);
        return filter;
    }
};

/// Yardstick: the rebuild of the full table (as Analysis table I measures it).
void BM_UpdatesRebuildYardstick(benchmark::State& state) {
    UpdatesFixture& f = UpdatesFixture::get();
    f.table->setData(TableBenchProject::get().frequencies);
    for (auto _ : state)
        f.table->applyFilter();
}
BENCHMARK(BM_UpdatesRebuildYardstick)->Unit(benchmark::kMillisecond)->Iterations(5);

/// One code added to the filter of 501 columns: the table rebuilds to 502.
void BM_UpdatesOneCodeAdded(benchmark::State& state) {
    UpdatesFixture& f = UpdatesFixture::get();
    TableBenchProject& p = TableBenchProject::get();
    const TableFilterData fewer = UpdatesFixture::without({p.leaves.back()});
    for (auto _ : state) {
        state.PauseTiming();
        f.table->setData(fewer);
        state.ResumeTiming();
        f.table->setData(p.frequencies);
    }
    state.counters["columns"] = double(f.table->getTableData()->getColCount());
}
BENCHMARK(BM_UpdatesOneCodeAdded)->Unit(benchmark::kMillisecond)->Iterations(5);

/// Yardstick: percentages per text computed on the same filter, then one repaint of the table.
void BM_UpdatesPercentagesYardstick(benchmark::State& state) {
    UpdatesFixture& f = UpdatesFixture::get();
    TableBenchProject& p = TableBenchProject::get();
    auto data = TableDataFactory::create(Calculation::PERCENTAGES_PER_TEXT);
    for (auto _ : state) {
        data->calculateCells(p.frequencies);
        f.table->Refresh();
        f.table->Update();
    }
}
BENCHMARK(BM_UpdatesPercentagesYardstick)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The switch from frequencies to percentages per text, not computed since the rebuild.
void BM_UpdatesSwitchToPercentages(benchmark::State& state) {
    UpdatesFixture& f = UpdatesFixture::get();
    f.table->setData(TableBenchProject::get().frequencies);
    for (auto _ : state) {
        state.PauseTiming();
        f.table->switchCalculation(Calculation::FREQUENCY_ABSOLUTE);
        f.table->applyFilter();
        pump();
        state.ResumeTiming();
        f.table->switchCalculation(Calculation::PERCENTAGES_PER_TEXT);
        f.table->Update();
    }
    f.table->switchCalculation(Calculation::FREQUENCY_ABSOLUTE);
}
BENCHMARK(BM_UpdatesSwitchToPercentages)->Unit(benchmark::kMillisecond)->Iterations(3);

/// Yardstick: one rebuild of the table without the 50 codes.
void BM_UpdatesRebuildWithout50Yardstick(benchmark::State& state) {
    UpdatesFixture& f = UpdatesFixture::get();
    TableBenchProject& p = TableBenchProject::get();
    const std::vector<std::shared_ptr<Code>> gone(p.leaves.begin(), p.leaves.begin() + 50);
    f.table->setData(UpdatesFixture::without(gone));
    for (auto _ : state)
        f.table->applyFilter();
    f.table->setData(p.frequencies);
}
BENCHMARK(BM_UpdatesRebuildWithout50Yardstick)->Unit(benchmark::kMillisecond)->Iterations(3);

/// 50 column codes deleted in one command context: the table waits and rebuilds once at its
/// end. Each iteration deletes 50 other leaf codes from the table that the earlier iterations
/// left. The time includes the deletions themselves; `table_ms` is the table's rebuild at the
/// end of the context, `rebuild_ms` one rebuild of the table left (the yardstick in place).
void BM_Updates50CodesDeletedInOneContext(benchmark::State& state) {
    UpdatesFixture& f = UpdatesFixture::get();
    TableBenchProject& p = TableBenchProject::get();
    std::size_t next = 0;
    std::vector<std::shared_ptr<Code>> deleted;
    double rebuilds = 0;
    double tableMicros = 0;
    double rebuildMicros = 0;
    double columnsLeft = 0;
    for (auto _ : state) {
        state.PauseTiming();
        if (next + 50 > p.leaves.size()) {
            state.SkipWithError("not enough leaf codes");
            break;
        }
        const std::vector<std::shared_ptr<Code>> gone(p.leaves.begin() + next,
                                                      p.leaves.begin() + next + 50);
        next += 50;
        f.table->setData(UpdatesFixture::without(deleted));
        pump();
        const int before = f.table->getRebuildCount();
        state.ResumeTiming();
        Command::execute(ContextCommand::createStartCommand(UNDO_CONTEXT_CODE_DELETE, p.project));
        for (const auto& code : gone)
            Command::execute(CodeCommand::createDeleteCodeCommand(code));
        state.PauseTiming();
        wxStopWatch end;
        state.ResumeTiming();
        Command::execute(ContextCommand::createEndCommand(UNDO_CONTEXT_CODE_DELETE, p.project));
        state.PauseTiming();
        tableMicros += end.TimeInMicro().ToDouble();
        rebuilds += f.table->getRebuildCount() - before;
        columnsLeft += f.table->getTableData()->getColCount();
        wxStopWatch rebuild;
        f.table->applyFilter();
        rebuildMicros += rebuild.TimeInMicro().ToDouble();
        deleted.insert(deleted.end(), gone.begin(), gone.end());
        pump();
        state.ResumeTiming();
    }
    const double n = double(std::max<benchmark::IterationCount>(state.iterations(), 1));
    state.counters["rebuilds"] = rebuilds / n;
    state.counters["table_ms"] = tableMicros / 1000.0 / n;
    state.counters["rebuild_ms"] = rebuildMicros / 1000.0 / n;
    state.counters["columns_left"] = columnsLeft / n;
    state.counters["leaves"] = double(p.leaves.size());
}
BENCHMARK(BM_Updates50CodesDeletedInOneContext)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
