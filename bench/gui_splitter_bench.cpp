// One processed motion of a splitter drag: new sizes for both sides, the other windows held, the
// owner's sizer laid out, and the events that follow handled (the canvas's size handling, its
// scroll bars), with a scrolling canvas of 5,000 labelled rows above the boundary and a panel
// below it, in a shown 1280 x 800 frame. The horizontal case is the one the program has (the
// canvas only changes its height); the vertical one changes the canvas's width, so that every
// motion lays the 5,000 rows out again. Run under a display:
// xvfb-run -a build/bench/gui_splitter_bench
#include "LabelRowBenchSupport.h"
#include "controls/KaInvisibleSplitter.h"
#include "pgf/KaCanvasPanel.h"
#include "pgf/PaintedBoxSizer.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/utils.h>

#include <memory>

namespace {

constexpr int ROWS = 5000;

/// The frame, the canvas panel on the first side, a plain panel on the second side, and a
/// splitter whose drag has started.
struct SplitterFixture {
    wxFrame* frame;
    KaCanvasPanel* canvasPanel;
    wxPanel* other;
    std::unique_ptr<KaInvisibleSplitter> splitter;
    int canvasSizeEvents = 0;
    int canvasPaints = 0;

    explicit SplitterFixture(wxOrientation orientation) {
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(0, 0), wxSize(1280, 800));
        canvasPanel = new KaCanvasPanel(frame, wxID_ANY);
        KaCanvas* canvas = canvasPanel->getCanvas();
        canvas->setVirtualToClientWidth(true);
        PaintedBoxSizer* list = PaintedBoxSizer::create(ROWS, wxVERTICAL);
        for (int i = 0; i < ROWS; ++i)
            list->addPainted(
                new LabelRow(wxString::Format("Code %d of the interview passages", i % 1000)));
        canvas->setSizer(list);
        canvas->Bind(wxEVT_SIZE, [this](wxSizeEvent& e) {
            ++canvasSizeEvents;
            e.Skip();
        });
        canvas->Bind(wxEVT_PAINT, [this](wxPaintEvent& e) {
            ++canvasPaints;
            e.Skip();
        });
        other = new wxPanel(frame, wxID_ANY);
        const bool horizontal = orientation == wxHORIZONTAL;
        canvasPanel->SetMinSize(horizontal ? wxSize(-1, 500) : wxSize(800, -1));
        other->SetMinSize(horizontal ? wxSize(-1, 300) : wxSize(480, -1));
        auto* sizer = new wxBoxSizer(horizontal ? wxVERTICAL : wxHORIZONTAL);
        sizer->Add(canvasPanel, 1, wxEXPAND);
        sizer->Add(other, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        frame->Layout();
        canvasPanel->layout();
        wxTheApp->Yield();

        splitter = std::make_unique<KaInvisibleSplitter>(orientation);
        splitter->addTop(canvasPanel);
        splitter->addBottom(other);
        splitter->addSizer(sizer);
        splitter->setDragging(true);
    }
    ~SplitterFixture() {
        splitter.reset();
        delete frame;
    }
};

/// Alternates the pointer 40 pixels before and after the drag start (both processed: even
/// distances), applies the sizes and handles the events they cause; with paint, the frame is
/// also repainted before the next motion.
void runMotions(benchmark::State& state, wxOrientation orientation, bool paint) {
    SplitterFixture fixture(orientation);
    const wxPoint start = wxGetMousePosition();
    const wxPoint step = orientation == wxHORIZONTAL ? wxPoint(0, 40) : wxPoint(40, 0);
    bool forward = false;
    const int eventsBefore = fixture.canvasSizeEvents;
    const int paintsBefore = fixture.canvasPaints;
    for (auto _ : state) {
        forward = !forward;
        fixture.splitter->updateSizes(forward ? start + step : start - step);
        wxTheApp->Yield();
        if (paint)
            fixture.frame->Update();
        benchmark::ClobberMemory();
    }
    state.counters["canvas_size_events_per_motion"] =
        double(fixture.canvasSizeEvents - eventsBefore) / double(state.iterations());
    state.counters["canvas_paints_per_motion"] =
        double(fixture.canvasPaints - paintsBefore) / double(state.iterations());
    state.counters["canvas_extent"] = orientation == wxHORIZONTAL
                                          ? fixture.canvasPanel->GetSize().y
                                          : fixture.canvasPanel->GetSize().x;
}

void BM_SplitterMotionHorizontal(benchmark::State& state) {
    runMotions(state, wxHORIZONTAL, false);
}
BENCHMARK(BM_SplitterMotionHorizontal)->Unit(benchmark::kMillisecond);

void BM_SplitterMotionHorizontalPainted(benchmark::State& state) {
    runMotions(state, wxHORIZONTAL, true);
}
BENCHMARK(BM_SplitterMotionHorizontalPainted)->Unit(benchmark::kMillisecond);

void BM_SplitterMotionVertical(benchmark::State& state) {
    runMotions(state, wxVERTICAL, false);
}
BENCHMARK(BM_SplitterMotionVertical)->Unit(benchmark::kMillisecond);

} // namespace
