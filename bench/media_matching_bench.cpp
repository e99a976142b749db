// Matching the media files of one folder to the texts without media: a folder of 10,000 empty
// media files and a project of 2,000 texts, half of which find their file by title. Yardstick in
// the same run: listing the folder with a status call per entry. Target: at most 2 times the
// yardstick (one index of the folder, one lookup per text).
#include "data/DocumentRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "media/MediaMatcher.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace fs = std::filesystem;

namespace {

constexpr int kFiles = 10000;
constexpr int kTexts = 2000;

bool isMedia(const kastr& path) {
    return path.size() > 4 && path.compare(path.size() - 4, 4, u".mp3") == 0;
}

struct Fixture {
    Fixture() {
        folder = fs::temp_directory_path() / ("ka_media_matching_" + std::to_string(getpid()));
        fs::create_directories(folder);
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(folder / ("Interview " + std::to_string(i) + ".mp3"));
        project = ProjectRegistry::create();
        for (int i = 0; i < kTexts; ++i) {
            // Every second text finds its file by title, the others find nothing.
            const std::string number = std::to_string(i % 2 ? i : kFiles + i);
            const std::u16string title =
                u"Interview " + std::u16string(number.begin(), number.end());
            auto text = DocumentRegistry::createText(title, u"content", {0}, project);
            DocumentRegistry::insert(text, -1, project, false);
        }
    }
    ~Fixture() {
        ProjectRegistry::remove(project);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }
    fs::path folder;
    std::shared_ptr<Project> project;
};

Fixture& fixture() {
    static Fixture made;
    return made;
}

void BM_ListFolderWithStatus(benchmark::State& state) {
    const fs::path& folder = fixture().folder;
    for (auto _ : state) {
        std::size_t regular = 0;
        for (const auto& entry : fs::directory_iterator(folder))
            regular += fs::is_regular_file(entry.status());
        benchmark::DoNotOptimize(regular);
    }
}

void BM_FindMatches(benchmark::State& state) {
    Fixture& f = fixture();
    std::size_t found = 0;
    for (auto _ : state) {
        found = MediaMatcher::findMatches(f.folder, f.project, nullptr, &isMedia).size();
        benchmark::DoNotOptimize(found);
    }
    state.counters["matches"] = static_cast<double>(found);
}

BENCHMARK(BM_ListFolderWithStatus)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FindMatches)->Unit(benchmark::kMillisecond);

} // namespace
