// Shared main of the benchmarks that make projects: wires them in as the program does at
// start-up (the command layer's project hooks, or for benchmarks of the model alone projects
// without command stacks), then runs the benchmarks.
#ifdef KA_BENCH_MODEL_ONLY
#include "data/ProjectRegistry.h"
#else
#include "commands/CommandRegistry.h"
#endif

#include <benchmark/benchmark.h>

int main(int argc, char** argv) {
#ifdef KA_BENCH_MODEL_ONLY
    ProjectRegistry::installWithoutCommandStacks();
#else
    CommandRegistry::installProjectHooks();
#endif
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
