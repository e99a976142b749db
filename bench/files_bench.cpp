// Costs of the file layer: the job-store key derivation (meant to take 100-300 ms, so a
// guessed password costs as much), atomic writes against a yardstick that writes, syncs and
// renames the same bytes with plain system calls.
#include "files/CryptUtils.h"
#include "files/FileUtils.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

/// The benchmark's own folder, removed with everything in it when the program ends.
class BenchFolder {
public:
    BenchFolder()
        : path_(fs::temp_directory_path() / ("ka_files_bench_" + std::to_string(::getpid()))) {
        fs::create_directories(path_);
    }
    ~BenchFolder() {
        std::error_code ignored;
        fs::remove_all(path_, ignored);
    }
    const fs::path& path() const { return path_; }

private:
    fs::path path_;
};

fs::path benchFolder() {
    static BenchFolder folder;
    return folder.path();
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

/// The yardstick of the atomic write: the same bytes into a temporary file with plain write
/// calls, synced, renamed over the target and the folder synced, as the atomic write does
/// (without its line-end filter and checks).
void BM_PlainWriteSyncRename50MB(benchmark::State& state) {
    const fs::path target = benchFolder() / "plain.kat";
    const fs::path temp = benchFolder() / "plain.kat.tmp";
    const std::string& text = bigText();
    for (auto _ : state) {
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) {
            state.SkipWithError("cannot create the temporary file");
            break;
        }
        std::size_t done = 0;
        while (done < text.size()) {
            const ssize_t w = ::write(fd, text.data() + done, text.size() - done);
            if (w <= 0)
                break;
            done += static_cast<std::size_t>(w);
        }
        ::fsync(fd);
        ::close(fd);
        fs::rename(temp, target);
        const int dir = ::open(benchFolder().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dir >= 0) {
            ::fsync(dir);
            ::close(dir);
        }
        if (done != text.size()) {
            state.SkipWithError("incomplete write");
            break;
        }
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
BENCHMARK(BM_PlainWriteSyncRename50MB)->Unit(benchmark::kMillisecond)->Iterations(3);

} // namespace
