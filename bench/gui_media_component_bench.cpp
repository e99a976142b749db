// Seeking through the media player component on the two-hour MP3: 200 random seeks through
// setMediaPosition, each timed to the first MEDIA_POSITION_CHANGED at its target (counters
// seek_median_ms, seek_p95_ms). Yardstick in the same run: the same seeks sent to the mpv player
// itself, timed to its first position report at the target. Target: median and p95 at most 1.1
// times the yardstick's (the component adding at most 1 ms). Also 10 s of accelerated forward
// seeks at key-repeat pace (30 a second): no seek may be lost or reordered, so the reports never
// go back (by more than 5 ms, mpv truncating its positions) and the last one is at the last
// target (counters lost, reordered, seeks; report_max_back_ms shows the truncation).
// Run under a display with null audio: xvfb-run -a build/bench/gui_media_component_bench
#include "MediaBenchSupport.h"
#include "TestMedia.h"
#include "data/Media.h"
#include "media/MPVPlayer.h"
#include "mediagui/MediaPlayer.h"
#include "utils/Converter.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace {

using namespace mediabench;

constexpr int SEEKS = 200;
constexpr long LONG_MS = 7200000;
constexpr int NEAR_MS = 500;

/// The same random targets for both measurements, away from the end.
const std::vector<long>& targets() {
    static const std::vector<long> list = [] {
        std::mt19937 random(90);
        std::uniform_int_distribution<long> pick(0, LONG_MS - 60000);
        std::vector<long> result;
        for (int i = 0; i < SEEKS; ++i)
            result.push_back(pick(random));
        return result;
    }();
    return list;
}

struct Provider : MediaProvider {};

/// A component under a frame with the two-hour MP3 loaded.
struct Component : KaMediaPlayerActionObserveable {
    Component() {
        MPVPlayer::setHeadlessOutput(true);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(300, 100));
        player = MediaPlayer::create(frame, "BenchComponent");
        provider->setMedia(Media(Converter::stdPath2kastr(katest::longSpeechMp3())));
        connection = player->connectKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_POSITION_CHANGED,
                                                        &Component::onPosition, this);
        loadedConnection = player->connectKaMediaPlayerAction(KaMediaPlayerAction::MEDIA_LOADED,
                                                              &Component::onLoaded, this);
        player->setData(KaMediaPlayerData(provider, 0, false, {}));
        ok = pumpUntil([this] { return loaded && player->getPlayer()->getLength() > 0; }, 20000);
    }
    ~Component() {
        connection.disconnect();
        loadedConnection.disconnect();
        delete player;
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    SlotResult onPosition(KaMediaPlayerActionSlotData) {
        reports.push_back(player->getMediaPosMillis());
        return SlotResult::NEXT_SLOT;
    }
    SlotResult onLoaded(KaMediaPlayerActionSlotData) {
        loaded = true;
        return SlotResult::NEXT_SLOT;
    }
    bool reached(long target) const {
        return !reports.empty() && std::labs(reports.back() - target) < NEAR_MS;
    }

    wxFrame* frame = nullptr;
    MediaPlayer* player = nullptr;
    std::shared_ptr<Provider> provider = std::make_shared<Provider>();
    HubConnection connection;
    HubConnection loadedConnection;
    std::vector<long> reports;
    bool loaded = false;
    bool ok = false;
};

void BM_Yardstick_CorePlayerSeeks(benchmark::State& state) {
    MPVPlayer::setHeadlessOutput(true);
    auto player = MPVPlayer::createMPVPlayer(nullptr, "BenchCore");
    if (!player->open(katest::longSpeechMp3(), false)) {
        state.SkipWithError("the long file does not load");
        return;
    }
    long target = 0;
    bool reached = false;
    player->getEvtHandler()->Bind(PLAYBACK_POSITION_CHANGED, [&](wxThreadEvent&) {
        if (std::labs(player->getPosition() - target) < NEAR_MS)
            reached = true;
    });
    std::vector<double> latencies;
    for (auto _ : state) {
        for (long t : targets()) {
            target = t;
            reached = false;
            const auto start = Clock::now();
            player->setPosition(t);
            if (!pumpUntil([&] { return reached; }, 5000)) {
                state.SkipWithError("no position report after a seek");
                return;
            }
            latencies.push_back(millis(Clock::now() - start));
        }
    }
    state.counters["seek_median_ms"] = percentile(latencies, 0.5);
    state.counters["seek_p95_ms"] = percentile(latencies, 0.95);
    player.reset();
    wxTheApp->ProcessPendingEvents();
}
BENCHMARK(BM_Yardstick_CorePlayerSeeks)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_ComponentSeeks(benchmark::State& state) {
    Component component;
    if (!component.ok) {
        state.SkipWithError("the long file does not load");
        return;
    }
    std::vector<double> latencies;
    for (auto _ : state) {
        for (long t : targets()) {
            component.reports.clear();
            const auto start = Clock::now();
            component.player->setMediaPosition(t);
            if (!pumpUntil([&] { return component.reached(t); }, 5000)) {
                state.SkipWithError("no position report after a seek");
                return;
            }
            latencies.push_back(millis(Clock::now() - start));
        }
    }
    state.counters["seek_median_ms"] = percentile(latencies, 0.5);
    state.counters["seek_p95_ms"] = percentile(latencies, 0.95);
}
BENCHMARK(BM_ComponentSeeks)->Iterations(1)->Unit(benchmark::kMillisecond);

// Forward seeks at key-repeat pace, each by the accelerated step the held key would give.
void BM_AcceleratedSeeksAtKeyRepeat(benchmark::State& state) {
    Component component;
    if (!component.ok) {
        state.SkipWithError("the long file does not load");
        return;
    }
    int seeks = 0;
    long lastTarget = 0;
    std::vector<long> sent;
    for (auto _ : state) {
        KaMediaPlayerState::SeekState run;
        component.reports.clear();
        const auto end = Clock::now() + std::chrono::seconds(10);
        auto next = Clock::now();
        while (Clock::now() < end) {
            const long step = component.player->calculateSeekInterval(run);
            lastTarget = component.player->getPlayer()->getPosition() + step;
            component.player->forward(step);
            sent.push_back(lastTarget);
            ++seeks;
            next += std::chrono::microseconds(33333);
            pumpUntil([&] { return Clock::now() >= next; }, 1000);
        }
        pumpUntil([&] { return component.reached(lastTarget); }, 5000);
    }
    // A report goes back only when a target did: the step is added to the position reported
    // when the key repeats, which a report may not have reached yet.
    // mpv's positions are truncated to whole milliseconds, so a report may lie 1 ms before the
    // one of the same target: only a step back of more than 5 ms counts.
    auto backSteps = [](const std::vector<long>& values) {
        int n = 0;
        for (std::size_t i = 1; i < values.size(); ++i)
            n += values[i] < values[i - 1] - 5 ? 1 : 0;
        return n;
    };
    const int targetsBack = backSteps(sent);
    const int reportsBack = backSteps(component.reports);
    state.counters["targets_back"] = targetsBack;
    state.counters["reports_back"] = reportsBack;
    const int reordered = std::max(0, reportsBack - targetsBack);
    long maxBack = 0;
    for (std::size_t i = 1; i < component.reports.size(); ++i)
        maxBack = std::max(maxBack, component.reports[i - 1] - component.reports[i]);
    state.counters["report_max_back_ms"] = static_cast<double>(maxBack);
    state.counters["seeks"] = seeks;
    state.counters["reports"] = static_cast<double>(component.reports.size());
    state.counters["reordered"] = reordered;
    state.counters["lost"] = component.reached(lastTarget) ? 0 : 1;
    state.counters["last_target_ms"] = static_cast<double>(lastTarget);
}
BENCHMARK(BM_AcceleratedSeeksAtKeyRepeat)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
