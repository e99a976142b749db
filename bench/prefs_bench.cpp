// Cost of a preference change: every effective ChangePref rewrites the whole file durably
// (temporary file, fsync, rename, folder fsync) on the calling thread.
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <unistd.h>

namespace {

void BM_ChangePrefAlternating(benchmark::State& state) {
    namespace fs = std::filesystem;
    const fs::path dir =
        fs::temp_directory_path() / ("ka_prefs_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Inits::setMainPrefs(wxString::FromUTF8(dir.string()) + "/");
    int i = 0;
    for (auto _ : state)
        mainPrefs->ChangePref(PREFID_PLAYER_VOLUME, (i++ % 2) ? 80 : 90);
    fs::remove_all(dir);
}
BENCHMARK(BM_ChangePrefAlternating)->Unit(benchmark::kMicrosecond)->Iterations(1000);

void BM_GetPrefInt(benchmark::State& state) {
    PreferenceManager prefs("unused.pref");
    prefs.Add(PREFID_PLAYER_VOLUME, 90, true);
    for (auto _ : state)
        benchmark::DoNotOptimize(prefs.GetPrefInt(PREFID_PLAYER_VOLUME));
}
BENCHMARK(BM_GetPrefInt);

} // namespace
