// Video playback through the mpv player's software renderer onto the video panel, under a
// display with null audio: a 10 s clip of ffmpeg's moving test pattern at 30 frames per second
// (1280x720, and 1920x1080), played with video on and the panel at the video's size.
// Counters: frames_per_s (new frames the panel's paints showed per second of playback),
// gui_p95_ms and gui_median_ms (GUI-thread time of a paint that showed a new frame: swap, the
// image wrapping the worker's packed picture, bitmap, blit), news_per_frame (operator new calls of
// the whole process per shown frame once the size is stable) and frame_allocations (frame memory
// the renderer allocated; 0 while the size stays). Yardsticks in the same run: ffmpeg decoding the
// clip and converting it to "rgb0" (decode_x_realtime: clip length / wall time), and a bare
// wxBitmap made from a wxImage of the frame size and blitted to the panel (bare_p95_ms, the least
// the GUI thread must do per frame). Targets: at least 29 frames per second whenever
// decode_x_realtime is 2 or more; gui_p95_ms at most 1.5 x bare_p95_ms (4 ms as a secondary bound);
// no allocation of frame memory per frame once the size is stable. Run: xvfb-run -a -s "-screen 0
// 2000x1200x24" build/bench/gui_video_bench
#include "MediaBenchSupport.h"
#include "TestMedia.h"
#include "media/MPVPlayer.h"
#include "mediagui/VideoPanel.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/frame.h>
#include <wx/image.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <new>
#include <thread>
#include <vector>

namespace {

std::atomic<std::uint64_t> gNews{0};

} // namespace

// Counts every allocation of the process through operator new (the toolkit's own C allocations
// are not seen).
void* operator new(std::size_t size) {
    ++gNews;
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}

namespace {

using namespace mediabench;
constexpr int CLIP_SECONDS = 10;

wxSize sizeOf(int height) {
    return height == 1080 ? wxSize(1920, 1080) : wxSize(1280, 720);
}

std::filesystem::path clipOf(const wxSize& size) {
    return katest::benchmarkMedia().patternVideo(
        std::to_string(size.x) + "x" + std::to_string(size.y), CLIP_SECONDS);
}

/// A frame whose client area is a video panel of the given size.
struct PanelWindow {
    explicit PanelWindow(const wxSize& size) {
        frame = new wxFrame(nullptr, wxID_ANY, "video bench", wxPoint(0, 0), size);
        frame->SetClientSize(size);
        panel = new VideoPanel(frame);
        panel->SetSize(size);
        frame->Show();
        pumpUntil([&] { return frame->IsShownOnScreen(); }, 5000, true);
    }
    ~PanelWindow() {
        frame->Destroy();
        wxTheApp->ProcessPendingEvents();
    }
    wxFrame* frame = nullptr;
    VideoPanel* panel = nullptr;
};

void BM_VideoPlayback(benchmark::State& state) {
    const wxSize size = sizeOf(static_cast<int>(state.range(0)));
    const auto clip = clipOf(size);
    MPVPlayer::setHeadlessOutput(true);
    PanelWindow window(size);
    VideoPanel* panel = window.panel;
    // The GUI-thread time of each paint that showed a new frame.
    std::vector<double> paints;
    panel->setFramePaintObserver(
        [&](std::chrono::nanoseconds took) { paints.push_back(millis(took)); });
    for (auto _ : state) {
        auto player = MPVPlayer::createMPVPlayer(panel, "VideoBench");
        player->setRenderSize(RenderSize{size.x, size.y});
        if (!player->open(clip, true) ||
            !pumpUntil([&] { return player->isVideoSupportEnabled(); }, 10000, true)) {
            state.SkipWithError("the clip shows no video");
            return;
        }
        player->play();
        // One second to settle (sizes known, first allocations made), then the measurement.
        pumpUntil([&] { return player->getPosition() >= 1000; }, 10000, true);
        paints.clear();
        const std::uint64_t shownBefore = panel->getFramesShown();
        const std::uint64_t framesBefore = VideoFrame::allocationsInProcess();
        const std::uint64_t newsBefore = gNews.load();
        const int positionBefore = player->getPosition();
        const auto start = Clock::now();
        pumpUntil([&] { return player->getPosition() >= (CLIP_SECONDS - 1) * 1000; },
                  CLIP_SECONDS * 3000, true);
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        const double mediaSeconds = (player->getPosition() - positionBefore) / 1000.0;
        const double shown = static_cast<double>(panel->getFramesShown() - shownBefore);
        state.counters["frames_per_s"] = shown / std::max(mediaSeconds, 0.001);
        state.counters["playback_speed"] = mediaSeconds / seconds;
        state.counters["gui_median_ms"] = percentile(paints, 0.5);
        state.counters["gui_p95_ms"] = percentile(paints, 0.95);
        state.counters["news_per_frame"] =
            static_cast<double>(gNews.load() - newsBefore) / std::max(shown, 1.0);
        state.counters["frame_allocations"] =
            static_cast<double>(VideoFrame::allocationsInProcess() - framesBefore);
        state.counters["cores"] = std::thread::hardware_concurrency();
        player.reset();
    }
    panel->setFramePaintObserver({});
}
BENCHMARK(BM_VideoPlayback)->Arg(720)->Arg(1080)->Iterations(1)->Unit(benchmark::kSecond);

void BM_Yardstick_FfmpegDecodeRgb0(benchmark::State& state) {
    const wxSize size = sizeOf(static_cast<int>(state.range(0)));
    const auto clip = clipOf(size);
    for (auto _ : state) {
        const auto start = Clock::now();
        katest::runTool({"ffmpeg", "-nostdin", "-v", "error", "-i", clip.string(), "-vf",
                         "format=rgb0", "-f", "null", "-"});
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["decode_x_realtime"] = CLIP_SECONDS / seconds;
    }
}
BENCHMARK(BM_Yardstick_FfmpegDecodeRgb0)
    ->Arg(720)
    ->Arg(1080)
    ->Iterations(1)
    ->Unit(benchmark::kSecond);

void BM_Yardstick_BareBitmapBlit(benchmark::State& state) {
    const wxSize size = sizeOf(static_cast<int>(state.range(0)));
    PanelWindow window(size);
    wxImage image(size.x, size.y, false);
    std::vector<double> blits;
    for (auto _ : state) {
        for (int i = 0; i < 200; ++i) {
            // A changing picture, as a video's.
            image.GetData()[(i * 7919) % (size.x * size.y * 3)] = static_cast<unsigned char>(i);
            const auto start = Clock::now();
            {
                wxBitmap bitmap(image);
                wxClientDC dc(window.panel);
                dc.DrawBitmap(bitmap, 0, 0);
            }
            blits.push_back(millis(Clock::now() - start));
            wxTheApp->ProcessPendingEvents();
        }
    }
    state.counters["bare_median_ms"] = percentile(blits, 0.5);
    state.counters["bare_p95_ms"] = percentile(blits, 0.95);
}
BENCHMARK(BM_Yardstick_BareBitmapBlit)->Arg(720)->Arg(1080)->Iterations(1);

} // namespace
