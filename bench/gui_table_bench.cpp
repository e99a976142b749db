// The analysis table over the generated project of 200 texts, 500 codes and 100,000 codings,
// every row and the 502 columns: the rebuild (visibilities, the calculation, design and layout
// of the six canvases), the first paint, one scroll step, one hover move, one column moved by
// the fast path and the peak memory of the scene; beside them the yardsticks: the calculation
// alone and a forced layout of as many plain cells in one canvas. Run under a display:
// xvfb-run -a -s "-screen 0 1600x1200x24" build/bench/gui_table_bench
// The table view's switch to its intersections tab, from the click until the intersection table
// has repainted: after 100 and after 1,000 codings added while the tab was hidden, and with
// nothing changed; beside them one full recount of the intersection object alone.
// The scene scrolled to its middle is saved as gui_table_bench_middle.png in the folder named
// by KA_ARTIFACT_DIR (the working folder when unset).
#include "GuiTableBenchSupport.h"
#include "TableBenchSupport.h"
#include "analysis/TableDataFactory.h"
#include "commands/PassageCommand.h"
#include "pgf/KaCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedCell.h"
#include "views/Table.h"
#include "views/TableViewArea.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/bitmap.h>
#include <wx/dcmemory.h>
#include <wx/dcscreen.h>
#include <wx/frame.h>
#include <wx/image.h>
#include <wx/imagpng.h>
#include <wx/stopwatch.h>

#include <cstdlib>
#include <fstream>
#include <string>

namespace {

/// The peak resident set of the process in MiB (VmHWM).
double peakMiB() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmHWM:", 0) == 0)
            return std::atof(line.c_str() + 6) / 1024.0;
    return 0;
}

void pump() {
    guibench::pump(3);
}

/// A shown frame of 1400 x 1000 holding one frequency table over the whole project.
struct TableFixture {
    wxFrame* frame;
    Table* table;
    double rssBefore = 0;
    double rssAfter = 0;

    TableFixture() {
        const guibench::TableFrame made = guibench::makeTableFrame(
            [this](Table&) { rssBefore = peakMiB(); }, [this](Table&) { rssAfter = peakMiB(); });
        frame = made.frame;
        table = made.table;
    }

    static TableFixture& get() {
        static TableFixture* instance = new TableFixture();
        return *instance;
    }
};

/// The rebuild (`applyFilter`, its own calculation included). Before each, untimed: the same
/// calculation alone, for the counter of the rebuild less its calculation, and the events that
/// the program handles after every rebuild, among them the deletion of the scene it replaced.
/// Once after them, the clearing of the six canvases alone (clear_ms).
void BM_TableRebuild(benchmark::State& state) {
    TableFixture& f = TableFixture::get();
    double calculation = 0;
    double rebuild = 0;
    for (auto _ : state) {
        state.PauseTiming();
        pump();
        wxStopWatch calc;
        f.table->calculateCells();
        calculation += calc.TimeInMicro().ToDouble();
        state.ResumeTiming();
        wxStopWatch whole;
        f.table->applyFilter();
        rebuild += whole.TimeInMicro().ToDouble();
    }
    const double n = double(state.iterations());
    state.counters["calculation_ms"] = calculation / 1000.0 / n;
    state.counters["less_calculation_ms"] = (rebuild - calculation) / 1000.0 / n;
    state.counters["cells"] = double(f.table->getTableData()->getRowCount()) *
                              double(f.table->getTableData()->getColCount());
    state.counters["scene_rss_MiB"] = f.rssAfter - f.rssBefore;
    // Where the layout time goes: the forced layouts of the cell canvas and of the headers.
    state.counters["cell_layout_ms"] =
        double(f.table->getCellCanvas()->getLastLayoutPerf().total) / 1e6;
    state.counters["cell_rtree_ms"] =
        double(f.table->getCellCanvas()->getLastLayoutPerf().rtreeBuild) / 1e6;
    state.counters["header_layout_ms"] =
        double(f.table->getHeaderColCanvas()->getLastLayoutPerf().total +
               f.table->getHeaderRowCanvas()->getLastLayoutPerf().total) /
        1e6;
    state.counters["peak_rss_MiB"] = peakMiB();
    // The clearing of the six canvases alone, as the rebuild does it before making its scene
    // (the events handled first, as before every rebuild); the scene is made again afterwards.
    pump();
    wxStopWatch clearing;
    for (KaCanvas* canvas :
         {f.table->getHeaderColCanvas(), f.table->getHeaderRowCanvas(), f.table->getCellCanvas(),
          f.table->getAggregationColCanvas(), f.table->getAggregationRowCanvas(),
          f.table->getGlobalAggregationCanvas()})
        canvas->clear();
    state.counters["clear_ms"] = clearing.TimeInMicro().ToDouble() / 1000.0;
    pump();
    f.table->applyFilter();
    pump();
}
BENCHMARK(BM_TableRebuild)->Unit(benchmark::kMillisecond)->Iterations(3);

/// The calculation alone on the same filter (the first yardstick).
void BM_TableCalculationYardstick(benchmark::State& state) {
    TableFixture::get();
    TableBenchProject& p = TableBenchProject::get();
    auto data = TableDataFactory::create(Calculation::FREQUENCY_ABSOLUTE);
    for (auto _ : state)
        data->calculateCells(p.frequencies);
}
BENCHMARK(BM_TableCalculationYardstick)->Unit(benchmark::kMillisecond)->Iterations(3);

/// As many plain painted cells as the table paints, rows of cells in a box sizer of one
/// canvas, made and laid out with Force (the second yardstick); between the iterations, untimed,
/// the scene is cleared and the events handled, as between two rebuilds of the table. The
/// counter clear_ms gives the clearing alone.
void BM_OneCanvasYardstick(benchmark::State& state) {
    TableFixture& f = TableFixture::get();
    const int rows = f.table->getTableData()->getRowCount();
    const int cols = f.table->getTableData()->getColCount();
    auto* frame = new wxFrame(nullptr, wxID_ANY, "yardstick", wxPoint(0, 0), wxSize(1400, 1000));
    auto* canvas = new KaCanvas(frame, wxID_ANY, 0, wxString(), true);
    canvas->SetSize(frame->GetClientSize());
    canvas->setAutoLayout(false);
    Styles styles;
    styles.setShared(true).setAbsoluteSize(wxSize(44, 44));
    frame->Show();
    pump();
    double cleared = 0;
    double deleted = 0;
    for (auto _ : state) {
        auto* root = PaintedBoxSizer::create(rows + 2, wxVERTICAL);
        // R x C value cells, then the 3R + 3C + 1 highlights and totals of the table.
        for (int r = 0; r < rows + 3; ++r) {
            const int count = r < rows ? cols : r == rows ? 3 * cols : 3 * rows + 1;
            auto* line = PaintedBoxSizer::create(count, wxHORIZONTAL);
            for (int c = 0; c < count; ++c)
                line->addPainted(
                    new PaintedCell(&styles, c, r, nullptr, nullptr, PaintedCell::Type::CELL));
            root->addSizer(line);
        }
        canvas->setSizer(root);
        canvas->layout(false, LayoutMode::Force);
        state.PauseTiming();
        wxStopWatch clearing;
        canvas->clear();
        cleared += clearing.TimeInMicro().ToDouble();
        wxStopWatch deleting;
        pump();
        deleted += deleting.TimeInMicro().ToDouble();
        state.ResumeTiming();
    }
    // The clearing of the same scene alone (untimed above): what a rebuild pays for each
    // canvas it empties; then the deferred deletion of the scene with the events handled.
    state.counters["clear_ms"] = cleared / 1000.0 / double(state.iterations());
    state.counters["deferred_delete_ms"] = deleted / 1000.0 / double(state.iterations());
    frame->Destroy();
    pump();
}
BENCHMARK(BM_OneCanvasYardstick)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableFirstPaint(benchmark::State& state) {
    TableFixture& f = TableFixture::get();
    for (auto _ : state) {
        state.PauseTiming();
        f.table->applyFilter();
        state.ResumeTiming();
        f.table->Refresh();
        f.table->Update();
        pump();
    }
}
BENCHMARK(BM_TableFirstPaint)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_TableScrollStep(benchmark::State& state) {
    TableFixture& f = TableFixture::get();
    const wxSize range = f.table->getScrollSize() - f.table->getScrollViewSize();
    const wxPoint middle(range.x / 2, range.y / 2);
    f.table->scroll(middle);
    pump();
    bool down = true;
    for (auto _ : state) {
        f.table->scroll(middle + wxPoint(0, down ? 48 : 0));
        f.table->Update();
        down = !down;
    }
    // The scene at its middle, looked at once.
    f.table->scroll(middle);
    f.table->Refresh();
    pump();
    const wxRect area = f.table->GetScreenRect();
    wxBitmap bitmap(area.width, area.height);
    {
        wxMemoryDC memory(bitmap);
        wxScreenDC screen;
        memory.Blit(0, 0, area.width, area.height, &screen, area.x, area.y);
    }
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const char* dir = std::getenv("KA_ARTIFACT_DIR");
    bitmap.ConvertToImage().SaveFile(std::string(dir ? dir : ".") + "/gui_table_bench_middle.png",
                                     wxBITMAP_TYPE_PNG);
}
BENCHMARK(BM_TableScrollStep)->Unit(benchmark::kMillisecond);

void BM_TableHoverMove(benchmark::State& state) {
    TableFixture& f = TableFixture::get();
    KaCanvas* cells = f.table->getCellCanvas();
    bool second = false;
    for (auto _ : state) {
        cells->handleMove(second ? wxPoint(100, 100) : wxPoint(148, 148));
        f.table->syncHovers(cells);
        f.table->Update();
        second = !second;
    }
}
BENCHMARK(BM_TableHoverMove)->Unit(benchmark::kMillisecond);

/// One column moved by the fast path and back again on the next iteration.
void BM_TableFastPathColumnMove(benchmark::State& state) {
    TableFixture& f = TableFixture::get();
    f.table->applyFilter();
    bool forth = true;
    for (auto _ : state) {
        const bool moved =
            forth ? f.table->moveCodeVisualItems(0, 3) : f.table->moveCodeVisualItems(2, 0);
        if (moved)
            f.table->reLayoutVisualOrderChange(false, true);
        else
            state.SkipWithError("the fast path refused the move");
        forth = !forth;
    }
}
BENCHMARK(BM_TableFastPathColumnMove)->Unit(benchmark::kMillisecond)->Iterations(40);

// --- the table view's tab switch ----------------------------------------------------------------

/// The table view in a shown frame of 1400 x 1000: all texts and codes on the frequency tab, all
/// codes on the intersection tab, the view active on the frequency tab.
struct TableViewFixture {
    wxFrame* frame = nullptr;
    TableViewArea* view = nullptr;
    Table* intersections = nullptr;
    unsigned seed = 12345;

    TableViewFixture() {
        CommandRegistry::installProjectHooks();
        registerUiTextTables();
        Inits::setLanguage();
        TableBenchProject& p = TableBenchProject::get();
        frame = new wxFrame(nullptr, wxID_ANY, "table view", wxPoint(0, 0), wxSize(1400, 1000));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        view = TableViewArea::create(frame);
        frame->GetSizer()->Add(view, 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        pump();
        view->getTable(TableViewArea::FREQUENCIES_TAB)->setData(p.frequencies);
        intersections = view->getTable(TableViewArea::INTERSECTIONS_TAB);
        TableFilterData codes;
        codes.setCodes(p.frequencies.getCodes(false));
        intersections->setData(codes);
        view->setActive(true);
        pump();
    }
    static TableViewFixture& get() {
        static TableViewFixture* instance = new TableViewFixture();
        return *instance;
    }
    /// Codings of leaf codes at pseudo-random places of the project's texts, by commands.
    void addCodings(int count) {
        TableBenchProject& p = TableBenchProject::get();
        const auto texts = DocumentRegistry::getAllTexts(p.project);
        for (int i = 0; i < count; ++i) {
            seed = seed * 1103515245u + 12345u;
            const auto& text = texts[(seed >> 8) % texts.size()];
            const int length = static_cast<int>(text->getContent().size());
            const int start = static_cast<int>((seed >> 4) % static_cast<unsigned>(length - 40));
            PassageCommand::executeNewCoding(text, Range(start, 12),
                                             p.leaves[(seed >> 12) % p.leaves.size()]);
        }
    }
    /// Clicks the tab (its selection, as the button's click does) and waits until the shown
    /// table's cells have been painted; the milliseconds it took.
    double switchTo(int tab) {
        Table* table = view->getTable(tab);
        bool painted = false;
        auto onPaint = [&painted](wxPaintEvent& event) {
            painted = true;
            event.Skip();
        };
        table->getCellCanvas()->Bind(wxEVT_PAINT, onPaint);
        const auto start = guibench::Clock::now();
        view->getSelector()->setSelection(tab);
        guibench::waitUntil([&] { return painted; });
        const double took = guibench::millis(guibench::Clock::now() - start);
        table->getCellCanvas()->Unbind(wxEVT_PAINT, onPaint);
        return took;
    }
};

/// The switch to the intersections after `state.range(0)` codings added while the tab was
/// hidden (untimed: the codings and the way back to the frequencies).
void BM_TableViewIntersectionsSwitch(benchmark::State& state) {
    TableViewFixture& f = TableViewFixture::get();
    std::vector<double> samples;
    for (auto _ : state) {
        state.PauseTiming();
        f.switchTo(TableViewArea::FREQUENCIES_TAB);
        f.addCodings(static_cast<int>(state.range(0)));
        pump();
        state.ResumeTiming();
        samples.push_back(f.switchTo(TableViewArea::INTERSECTIONS_TAB));
    }
    guibench::report(state, "switch", samples, {95});
}
BENCHMARK(BM_TableViewIntersectionsSwitch)
    ->Arg(100)
    ->Arg(0)
    ->Arg(1000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(10);

/// The yardstick: one full recount of the intersection object alone.
void BM_TableViewIntersectionRecount(benchmark::State& state) {
    TableViewFixture& f = TableViewFixture::get();
    std::vector<double> samples;
    for (auto _ : state) {
        const auto start = guibench::Clock::now();
        f.intersections->calculateCells();
        samples.push_back(guibench::millis(guibench::Clock::now() - start));
    }
    guibench::report(state, "recount", samples, {95});
}
BENCHMARK(BM_TableViewIntersectionRecount)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace
