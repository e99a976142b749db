// Costs of the file layer: the job-store key derivation (meant to take 100-300 ms, so a
// guessed password costs as much), atomic writes against a plain stream, preference saves.
#include "files/CryptUtils.h"
#include "files/FileUtils.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

fs::path benchFolder() {
    static fs::path dir = [] {
        fs::path d = fs::temp_directory_path() / ("ka_files_bench_" + std::to_string(::getpid()));
        fs::create_directories(d);
        return d;
    }();
    return dir;
}

void BM_JobStoreKeyOpen(benchmark::State& state) {
    std::optional<JobStoreKey> key;
    JobStoreKey::open(benchFolder() / "jobs", "password", key); // creates the record
    for (auto _ : state) {
        auto status = JobStoreKey::open(benchFolder() / "jobs", "password", key);
        benchmark::DoNotOptimize(status);
    }
}
BENCHMARK(BM_JobStoreKeyOpen)->Unit(benchmark::kMillisecond)->Iterations(5);

const std::string& bigText() {
    static std::string text = [] {
        std::string t;
        while (t.size() < 50u << 20)
            t += "A line of a project file with <tags attr=\"value\">text</tags>\n";
        return t;
    }();
    return text;
}

void BM_StreamOperation50MB(benchmark::State& state) {
    const fs::path target = benchFolder() / "big.kat";
    for (auto _ : state)
        FileUtils::streamOperation(target, [](FileUtils::OutStream& out) {
            out.write(bigText().data(), static_cast<std::streamsize>(bigText().size()));
            return true;
        });
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigText().size()));
}
BENCHMARK(BM_StreamOperation50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_PlainOfstream50MB(benchmark::State& state) {
    const fs::path target = benchFolder() / "plain.kat";
    for (auto _ : state) {
        std::ofstream out(target, std::ios::binary);
        out.write(bigText().data(), static_cast<std::streamsize>(bigText().size()));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bigText().size()));
}
BENCHMARK(BM_PlainOfstream50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
