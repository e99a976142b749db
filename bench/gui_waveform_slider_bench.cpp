// The waveform slider while media plays: the waveform of two hours of speech in a 1280-pixel
// band at zoom index 2 and 0. A frame is one position step as playback makes it (40 ms of media;
// also jumps of 10 minutes back and forth) with its forced paint, timed around Update(); the p99
// of 1,000 frames is the counter p99_ms. Also a zoom step (rescale and paint). Yardsticks in the
// same run: the same control over a 60 s clip (which fills the band at both zoom levels), and
// WaveformData::scale of the two-hour series alone. Targets: the 2 h frame p99 at most 1.5 times
// the 60 s one (16 ms bound); a zoom step at most 1.2 times the scale alone plus a 60 s frame
// (16 ms bound). Reports the GUI-thread time of setWaveformData for 2 h (counter set_data_ms).
// Run under a display: xvfb-run -a build/bench/gui_waveform_slider_bench
#include "TestMedia.h"
#include "media/WaveformGenerator.h"
#include "mediagui/WaveformSlider.h"
#include "utils/Converter.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

// The generator's data of a file, computed once (it decodes on its own worker).
WaveformData dataOf(const std::filesystem::path& file) {
    const kastr path = Converter::stdPath2kastr(file);
    WaveformGenerator& generator = WaveformGenerator::getInstance();
    for (;;) {
        WaveformGenerator::WFJobState state = WaveformGenerator::RUNNING;
        WaveformData data = generator.getWaveformData(path, state);
        if (!data.empty() || state == WaveformGenerator::FAILED)
            return data;
        wxTheApp->Yield(true);
        wxMilliSleep(20);
    }
}

const WaveformData& twoHours() {
    static const WaveformData data = dataOf(katest::longSpeechMp3());
    return data;
}

const WaveformData& oneMinute() {
    static const WaveformData data = dataOf(katest::benchmarkMedia().make(
        "speech-60s.mp3", {"ffmpeg", "-nostdin", "-v", "error", "-i",
                           katest::longSpeechMp3().string(), "-t", "60", "-c", "copy"}));
    return data;
}

struct Window {
    explicit Window(int zoomIndex) {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1280, 60));
        slider = WaveformSlider::create(frame, wxID_ANY);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(slider, 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        while (slider->getZoomIndex() > zoomIndex)
            slider->zoomIn();
        for (int i = 0; i < 20; ++i)
            wxTheApp->Yield(true);
    }
    ~Window() {
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    wxFrame* frame;
    WaveformSlider* slider;
};

void frames(benchmark::State& state, const WaveformData& data) {
    Window window(static_cast<int>(state.range(0)));
    const int length =
        static_cast<int>(data.getSamples().size() * 1000L / data.getBaseResolution());
    const auto set = Clock::now();
    window.slider->setWaveformData(data);
    state.counters["set_data_ms"] =
        std::chrono::duration<double, std::milli>(Clock::now() - set).count();
    window.slider->setMaxValue(length);
    std::vector<double> times;
    int position = length / 3;
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        // Playback steps, and every 100th frame a jump of 10 minutes back or forth.
        position += frame % 100 == 0 ? (frame % 200 == 0 ? -600000 : 600000) : 40;
        position = std::clamp(position, 0, length);
        const auto start = Clock::now();
        window.slider->setValue(position, false);
        window.slider->Refresh();
        window.slider->Update();
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    if (!times.empty())
        state.counters["p99_ms"] = times[times.size() * 99 / 100] * 1000.0;
}

void BM_Frame2h(benchmark::State& state) {
    frames(state, twoHours());
}
void BM_Frame60s(benchmark::State& state) {
    frames(state, oneMinute());
}

void BM_ZoomStep2h(benchmark::State& state) {
    Window window(2);
    window.slider->setWaveformData(twoHours());
    bool in = true;
    for (auto _ : state) {
        if (in)
            window.slider->zoomIn();
        else
            window.slider->zoomOut();
        in = !in;
        window.slider->Refresh();
        window.slider->Update();
    }
}

void BM_Scale2hAlone(benchmark::State& state) {
    WaveformData data = twoHours();
    data.normalizeTo(28);
    bool detail = true;
    for (auto _ : state) {
        data.scale(detail ? 128 : 32);
        detail = !detail;
    }
}

BENCHMARK(BM_Frame60s)->Arg(2)->Arg(0)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_Frame2h)->Arg(2)->Arg(0)->Iterations(1000)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ZoomStep2h)->Iterations(40)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Scale2hAlone)->Iterations(40)->Unit(benchmark::kMillisecond);

} // namespace
