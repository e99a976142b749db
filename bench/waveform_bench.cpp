// The waveform of a two-hour MP3 (espeak-ng speech with pauses, mono 22,050 Hz, 32 kbit/s):
// from getWaveformData to NEW_WAVEFORM_DATA_AVAILABLE, against decoding the same file with
// `ffmpeg -f null` (best of three each). Also the memory the data takes, the peak resident
// growth and the longest time the GUI thread spends in one generator call or event batch.
#include "media/WaveformGenerator.h"

#include "TestMedia.h"
#include "utils/Converter.h"

#include <benchmark/benchmark.h>

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

double seconds(Clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// A field of /proc/self/status in kB.
long statusKb(const std::string& field) {
    std::ifstream in("/proc/self/status");
    std::string line;
    while (std::getline(in, line))
        if (line.rfind(field + ":", 0) == 0)
            return std::stol(line.substr(field.size() + 1));
    return 0;
}

struct Done {
    SlotResult onData(WaveformGeneratorEventSlotData) {
        ++data;
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onFailed(WaveformGeneratorEventSlotData) {
        ++failed;
        return SlotResult::NEXT_SLOT;
    }
    int data = 0;
    int failed = 0;
};

void BM_FfmpegNullDecode_Yardstick(benchmark::State& state) {
    const fs::path file = katest::longSpeechMp3();
    double best = 1e9;
    for (auto _ : state) {
        const auto start = Clock::now();
        katest::runTool(
            {"ffmpeg", "-nostdin", "-v", "error", "-i", file.string(), "-f", "null", "-"});
        best = std::min(best, seconds(Clock::now() - start));
    }
    state.counters["best_s"] = best;
}
BENCHMARK(BM_FfmpegNullDecode_Yardstick)->Iterations(3)->Unit(benchmark::kMillisecond);

void BM_WaveformOfTwoHours(benchmark::State& state) {
    const fs::path file = katest::longSpeechMp3();
    WaveformGenerator& generator = WaveformGenerator::getInstance();
    Done done;
    ScopedConnections connections;
    connections += generator.connectWaveformGeneratorEvent(
        WaveformGeneratorEvent::NEW_WAVEFORM_DATA_AVAILABLE, &Done::onData, &done);
    connections += generator.connectWaveformGeneratorEvent(
        WaveformGeneratorEvent::FAILED_TO_GENERATE_DATA, &Done::onFailed, &done);
    const long rssBefore = statusKb("VmRSS");
    double best = 1e9;
    double longestGuiMs = 0;
    std::size_t dataBytes = 0;
    int round = 0;
    for (auto _ : state) {
        // Each round under another name: the cache keeps what it computed.
        const fs::path link =
            file.parent_path() / ("speech-2h-link-" + std::to_string(round++) + ".mp3");
        fs::remove(link);
        fs::create_hard_link(file, link);
        const kastr path = Converter::stdPath2kastr(link);
        const int before = done.data + done.failed;
        const auto start = Clock::now();
        WaveformGenerator::WFJobState jobState = WaveformGenerator::RUNNING;
        auto call = Clock::now();
        generator.getWaveformData(path, jobState);
        longestGuiMs = std::max(longestGuiMs, seconds(Clock::now() - call) * 1000);
        while (done.data + done.failed == before) {
            call = Clock::now();
            wxTheApp->ProcessPendingEvents();
            longestGuiMs = std::max(longestGuiMs, seconds(Clock::now() - call) * 1000);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        best = std::min(best, seconds(Clock::now() - start));
        if (done.failed) {
            state.SkipWithError("the waveform failed");
            break;
        }
        call = Clock::now();
        WaveformData data = generator.getWaveformData(path, jobState);
        data.normalizeTo(28);
        data.scale(32); // zoom index 2
        longestGuiMs = std::max(longestGuiMs, seconds(Clock::now() - call) * 1000);
        // The cached copy plus the normalised and scaled series of a slider.
        dataBytes =
            data.getSamples().size() * 2 + data.getNormalized().size() + data.getScaled().size();
        fs::remove(link);
    }
    state.counters["best_s"] = best;
    state.counters["data_MB"] = dataBytes / 1e6;
    state.counters["peak_rss_growth_MB"] = (statusKb("VmHWM") - rssBefore) / 1024.0;
    state.counters["longest_gui_ms"] = longestGuiMs;
    state.counters["cores"] = std::thread::hardware_concurrency();
    double load[3] = {0, 0, 0};
    std::ifstream("/proc/loadavg") >> load[0] >> load[1] >> load[2];
    state.counters["loadavg_1min"] = load[0];
    generator.cleanup();
}
BENCHMARK(BM_WaveformOfTwoHours)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    wxInitializer wx;
    if (!wx.IsOk())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    WaveformGenerator::cleanupIfCreated();
    return 0;
}
