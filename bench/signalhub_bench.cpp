// Cost of one notification of a signal hub with 0, 5 and 20 connected slots (the editor notifies
// on every typed character).
#include "utils/SignalHub.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

enum class BenchAction { TYPED, OTHER };
constexpr std::string_view enumNamesOf(BenchAction) {
    return "TYPED, OTHER";
}
KA_SIGNAL_HUB(BenchAction);

struct Counter {
    long calls = 0;
    SlotResult onTyped(BenchActionSlotData) {
        ++calls;
        return SlotResult::NEXT_SLOT;
    }
};

void BM_Notify(benchmark::State& state) {
    BenchActionObserveable hub;
    std::vector<Counter> counters(static_cast<std::size_t>(state.range(0)));
    ScopedConnections connections;
    for (auto& c : counters)
        connections += hub.connectBenchAction(BenchAction::TYPED, &Counter::onTyped, &c);
    for (auto _ : state)
        benchmark::DoNotOptimize(hub.notifyBenchAction(BenchAction::TYPED));
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_Notify)->Arg(0)->Arg(5)->Arg(20);

} // namespace
