// The media bar following a playing two-hour MP3: per position report (40 ms of media, every
// 100th a jump of 10 minutes back or forth) the record the player controller writes (setData)
// and the bar's repaint (times, slider, waveform at zoom index 2), timed around Update(); 1,000
// reports, counters mean_ms and p99_ms. Yardstick in the same run: the waveform slider alone, as
// wide as the bar's waveform, with the same steps (its own benchmark's measure: setValue and the
// forced paint), and with setValue alone (which paints once by itself, as in the bar). Target:
// the bar at most 1.3 times the waveform alone, p99 16 ms as a secondary bound.
// Run under a display: xvfb-run -a build/bench/gui_media_bar_bench
#include "TestMedia.h"
#include "data/Media.h"
#include "media/WaveformGenerator.h"
#include "mediagui/MediaBar.h"
#include "mediagui/WaveformSlider.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <numeric>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr int BAR_WIDTH = 1280;

struct Provider : MediaProvider {};

/// The preference store of the bar (the waveform on), below the build folder.
void preferences() {
    if (mainPrefs)
        return;
    const std::filesystem::path folder = katest::benchmarkMedia().folder() / "bar-prefs";
    std::filesystem::create_directories(folder);
    Inits::setMainPrefs(wxString::FromUTF8(folder.string()) + "/");
    mainPrefs->ChangePref(PREFID_WAVEFORM, true);
}

kastr longPath() {
    return Converter::stdPath2kastr(katest::longSpeechMp3());
}

// The generator's data of the two-hour file (it decodes on its own worker).
const WaveformData& twoHours() {
    static const WaveformData data = [] {
        WaveformGenerator& generator = WaveformGenerator::getInstance();
        for (;;) {
            WaveformGenerator::WFJobState state = WaveformGenerator::RUNNING;
            WaveformData result = generator.getWaveformData(longPath(), state);
            if (!result.empty() || state == WaveformGenerator::FAILED)
                return result;
            wxTheApp->Yield(true);
            wxMilliSleep(20);
        }
    }();
    return data;
}

long lengthOf(const WaveformData& data) {
    return static_cast<long>(data.getSamples().size() * 1000L / data.getBaseResolution());
}

/// The next position: playback steps, and every 100th report a jump of 10 minutes.
long step(long position, int report, long length) {
    position += report % 100 == 0 ? (report % 200 == 0 ? -600000 : 600000) : 40;
    return std::clamp(position, 0L, length);
}

void report(benchmark::State& state, const std::vector<double>& times) {
    std::vector<double> sorted = times;
    std::sort(sorted.begin(), sorted.end());
    if (sorted.empty())
        return;
    state.counters["mean_ms"] =
        std::accumulate(sorted.begin(), sorted.end(), 0.0) / static_cast<double>(sorted.size());
    state.counters["p99_ms"] = sorted[sorted.size() * 99 / 100];
}

double millisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

/// The width the bar gives its waveform, measured once.
int barWaveformWidth = 0;

void BM_MediaBarFollowsPlayback(benchmark::State& state) {
    preferences();
    const WaveformData& data = twoHours();
    auto provider = std::make_shared<Provider>();
    Media media(longPath());
    media.setMediaLengthMillis(lengthOf(data));
    provider->setMedia(media);

    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(BAR_WIDTH, 120));
    MediaBar* bar = MediaBar::create(frame);
    bar->initComponents();
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(bar, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);

    MediaBarData record;
    record.provider = provider;
    record.position = lengthOf(data) / 3;
    record.playbackState = MEDIA_STATE_PLAYING;
    record.mediaLoaded = true;
    bar->setData(record);
    while (bar->getWaveform()->getData().empty())
        wxTheApp->Yield(true);
    barWaveformWidth = bar->getWaveform()->GetClientSize().x;

    std::vector<double> times;
    int reportNumber = 0;
    for (auto _ : state) {
        ++reportNumber;
        MediaBarData next = bar->getData();
        next.position = step(next.position, reportNumber, lengthOf(data));
        const auto start = Clock::now();
        bar->setData(next);
        bar->Update();
        times.push_back(millisSince(start));
    }
    report(state, times);
    state.counters["waveform_px"] = barWaveformWidth;
    frame->Destroy();
    wxTheApp->Yield(true);
}

// With `forcePaint` false only setValue, which repaints the slider at once itself: the one
// paint a report needs (the waveform benchmark's measure adds a second forced paint).
void waveformAlone(benchmark::State& state, bool forcePaint) {
    const WaveformData& data = twoHours();
    const int width = barWaveformWidth > 0 ? barWaveformWidth : BAR_WIDTH;
    auto* frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(width, 60));
    WaveformSlider* slider = WaveformSlider::create(frame, wxID_ANY);
    auto* sizer = new wxBoxSizer(wxVERTICAL);
    sizer->Add(slider, 1, wxEXPAND);
    frame->SetSizer(sizer);
    frame->Show();
    frame->Layout();
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
    slider->setWaveformData(data);
    slider->setMaxValue(static_cast<int>(lengthOf(data)));
    long position = lengthOf(data) / 3;
    std::vector<double> times;
    int reportNumber = 0;
    for (auto _ : state) {
        ++reportNumber;
        position = step(position, reportNumber, lengthOf(data));
        const auto start = Clock::now();
        slider->setValue(static_cast<int>(position), false);
        if (forcePaint) {
            slider->Refresh();
            slider->Update();
        }
        times.push_back(millisSince(start));
    }
    report(state, times);
    state.counters["waveform_px"] = slider->GetClientSize().x;
    frame->Destroy();
    wxTheApp->Yield(true);
}

void BM_Yardstick_WaveformAlone(benchmark::State& state) {
    waveformAlone(state, true);
}
void BM_Yardstick_WaveformSetValueOnly(benchmark::State& state) {
    waveformAlone(state, false);
}

// The bar first, so that the yardsticks take the width of the bar's waveform.
BENCHMARK(BM_MediaBarFollowsPlayback)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Yardstick_WaveformAlone)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Yardstick_WaveformSetValueOnly)->Iterations(1000)->Unit(benchmark::kMicrosecond);

} // namespace
