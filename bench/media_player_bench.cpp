// GUI-thread cost of the mpv player while another player plays a two-hour MP3 and a third opens
// and clears a short file in a loop; the yardstick is creating a bare mpv core. Also the seek
// latency to the first position report. Runs headless (null audio and video output).
#include "media/MPVPlayer.h"
#include "media/MediaUtils.h"

#include "MediaBenchSupport.h"
#include "TestMedia.h"

#include <benchmark/benchmark.h>
#include <mpv/client.h>

#include <wx/app.h>
#include <wx/init.h>

#include <algorithm>
#include <chrono>
#include <clocale>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace {

using namespace mediabench;

// No wx event loop runs in this program, so events queued for the GUI thread wait until they are
// pumped. wxTheApp exists because main holds a wxInitializer.
void pump() {
    wxTheApp->ProcessPendingEvents();
}

// Creating, initialising and destroying a bare mpv core with the player's options.
void BM_Yardstick_BareMpvCore(benchmark::State& state) {
    // mpv_create returns null while the numeric locale is not "C".
    std::setlocale(LC_NUMERIC, "C");
    std::vector<double> times;
    for (auto _ : state) {
        const auto start = Clock::now();
        mpv_handle* core = mpv_create();
        // The options go in before mpv_initialize, so no user configuration is read and no real
        // output opened. The samples stop there; mpv_destroy counts only towards the time the
        // benchmark itself reports.
        mpv_set_option_string(core, "config", "no");
        mpv_set_option_string(core, "ao", "null");
        mpv_set_option_string(core, "vo", "null");
        mpv_initialize(core);
        times.push_back(micros(Clock::now() - start));
        mpv_destroy(core);
    }
    state.counters["create_init_p50_us"] = percentile(times, 0.5);
    state.counters["create_init_min_us"] = percentile(times, 0.0001);
}
BENCHMARK(BM_Yardstick_BareMpvCore)->Iterations(30)->Unit(benchmark::kMillisecond);

void BM_GuiThreadCalls(benchmark::State& state) {
    const auto longFile = katest::longSpeechMp3();
    const auto shortFile = katest::benchmarkMedia().sineWav();
    MPVPlayer::setHeadlessOutput(true);
    auto playing = MPVPlayer::createMPVPlayer(nullptr, "BenchLong");
    auto cycling = MPVPlayer::createMPVPlayer(nullptr, "BenchCycle");
    if (!playing->open(longFile, false)) {
        state.SkipWithError("the long file does not load");
        return;
    }
    playing->play();
    // Samples are pooled by label: three getters share "query", four calls share "command". A
    // round adds 60 queries and 80 commands, so 40 rounds give 2,400 and 3,200 samples.
    std::map<std::string, std::vector<double>> times;
    auto timed = [&](const char* what, const std::function<void()>& call) {
        const auto start = Clock::now();
        call();
        times[what].push_back(micros(Clock::now() - start));
    };
    int round = 0;
    for (auto _ : state) {
        timed("open", [&] { cycling->open(shortFile, true); });
        for (int i = 0; i < 20; ++i) {
            timed("query", [&] { benchmark::DoNotOptimize(playing->getPosition()); });
            timed("query", [&] { benchmark::DoNotOptimize(playing->getLength()); });
            timed("query", [&] { benchmark::DoNotOptimize(playing->getMediaState()); });
            // Volume, speed and position follow round + i, so consecutive calls within a round
            // never repeat a value. The position peaks at 60000 * (39 + 19) = 3,480,000 ms, inside
            // the two-hour file.
            timed("command", [&] { playing->setVolume(80 + (round + i) % 20); });
            timed("command", [&] { playing->setSpeed(100 + (round + i) % 2); });
            timed("command", [&] { playing->setPosition(60000L * ((round + i) % 100)); });
            timed("command", [&] { playing->play(); });
            pump();
        }
        // This wait stays out of the samples, so "open" holds the call alone and not the loading.
        // The result is not checked: after a timeout the round goes on to clear.
        pumpUntil([&] { return cycling->isMediaLoaded(); }, 3000);
        timed("clear", [&] { cycling->clear(); });
        pump();
        ++round;
    }
    // A single sample, so its p50, p99 and max describe the same call.
    timed("media_length_2h", [&] {
        benchmark::DoNotOptimize(MediaUtils::getInstance().getMediaLengthMillis(longFile));
    });
    for (const auto& [what, values] : times) {
        state.counters[what + "_p50_us"] = percentile(values, 0.5);
        state.counters[what + "_p99_us"] = percentile(values, 0.99);
        state.counters[what + "_max_us"] = percentile(values, 1.0);
    }
    playing.reset();
    cycling.reset();
    pump();
}
BENCHMARK(BM_GuiThreadCalls)->Iterations(40)->Unit(benchmark::kMillisecond);

// From setPosition to the first position report near the target, on the two-hour MP3.
void BM_SeekLatency(benchmark::State& state) {
    const auto longFile = katest::longSpeechMp3();
    MPVPlayer::setHeadlessOutput(true);
    auto player = MPVPlayer::createMPVPlayer(nullptr, "BenchSeek");
    if (!player->open(longFile, false)) {
        state.SkipWithError("the long file does not load");
        return;
    }
    int target = 0;
    bool reached = false;
    // Compares the player's current position, not a value from the event, so a report left over
    // from before the seek does not count while the player is still far from the target.
    player->getEvtHandler()->Bind(PLAYBACK_POSITION_CHANGED, [&](wxThreadEvent&) {
        if (std::abs(player->getPosition() - target) < 500)
            reached = true;
    });
    std::vector<double> latencies;
    int i = 0;
    for (auto _ : state) {
        // Gives 0, 1234567, 2469134 and so on, wrapping at i = 6 to 7407402 - 7000000 = 407402.
        // Consecutive targets lie over 1,200,000 ms apart, so the previous position cannot fall
        // within the 500 ms window.
        target = static_cast<int>((i++ * 1234567L) % 7000000L);
        reached = false;
        const auto start = Clock::now();
        player->setPosition(target);
        if (!pumpUntil([&] { return reached; }, 5000)) {
            state.SkipWithError("no position report after a seek");
            break;
        }
        latencies.push_back(micros(Clock::now() - start) / 1000.0);
    }
    state.counters["seek_median_ms"] = percentile(latencies, 0.5);
    state.counters["seek_p95_ms"] = percentile(latencies, 0.95);
    // The handler refers to target and reached, which are declared after the player and would be
    // destroyed before it. The explicit reset ends the player while both still exist.
    player.reset();
    pump();
}
BENCHMARK(BM_SeekLatency)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace

// Written out instead of BENCHMARK_MAIN because wx must be up before a benchmark pumps events, and
// stay up until the last one ends.
int main(int argc, char** argv) {
    wxInitializer wx;
    if (!wx.IsOk())
        return 2;
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
