// The status line while the GUI thread works: a text with a progress of 1 to 100 shown in a
// 1920-pixel line, each call painting the line at once (as during a long load on the GUI
// thread, no events processed between the calls). Yardstick in the same run: a toolkit label's
// SetLabel followed by Update on the same panel. Target: at most 2 times the yardstick, p99
// under 2 ms (reported as the p99_ms counter). Run under a display: xvfb-run -a
// build/bench/gui_status_line_bench
#include "mainframe/StatusCtrl.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/stattext.h>

#include <algorithm>
#include <chrono>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Window {
    Window() {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1940, 120));
        panel = new wxPanel(frame);
        line = new StatusCtrl(panel, wxID_ANY, 1920);
        label = new wxStaticText(panel, wxID_ANY, "ready");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(line, 0);
        sizer->Add(label, 0);
        panel->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        for (int i = 0; i < 20; ++i)
            wxTheApp->Yield(true);
    }
    ~Window() {
        frame->Destroy();
        wxTheApp->Yield(true);
    }
    wxFrame* frame;
    wxPanel* panel;
    StatusCtrl* line;
    wxStaticText* label;
};

// Times each call of `show` with the next progress (1 to 100 over and over) and reports the
// 99th percentile.
template <typename Show> void timeEach(benchmark::State& state, Show show) {
    std::vector<double> times;
    int progress = 0;
    for (auto _ : state) {
        progress = progress % 100 + 1;
        const auto start = Clock::now();
        show(progress);
        times.push_back(std::chrono::duration<double>(Clock::now() - start).count());
    }
    if (times.empty())
        return;
    std::sort(times.begin(), times.end());
    state.counters["p99_ms"] = times[times.size() * 99 / 100] * 1000.0;
}

void BM_StatusTextWithProgress(benchmark::State& state) {
    Window window;
    timeEach(state, [&](int progress) {
        window.line->setStatusText(wxString::Format("Loading project %d %%", progress), -1,
                                   progress);
    });
}

void BM_LabelSetAndUpdate(benchmark::State& state) {
    Window window;
    timeEach(state, [&](int progress) {
        window.label->SetLabel(wxString::Format("Loading project %d %%", progress));
        window.panel->Update();
    });
}

BENCHMARK(BM_LabelSetAndUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_StatusTextWithProgress)->Unit(benchmark::kMicrosecond);

} // namespace
