// Drop-down list with 2,000 options: opening it until its option list has been painted (rows
// laid out for the control's width, window fitted and shown, the selection highlighted and
// scrolled into view), and one type-ahead step over all titles. Needs a display (xvfb-run).
#include "dropdowns/DropDownCtrl.h"
#include "gui/DropDownOption.h"
#include "gui/GuiSizes.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/KaOptionPanel.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>

#include <chrono>
#include <memory>
#include <vector>

namespace {

constexpr int OPTION_COUNT = 2000;

/// A shown frame with a drop-down over the options "Option 0" ... "Option 1998" and
/// "Xylophone", the option 1500 selected (so that opening scrolls to it).
struct DropDownWindow {
    /// The control's options, which it owns.
    std::vector<DropDownOption*> options;
    wxFrame* frame;
    DropDownCtrl* control;
    int paints = 0;

    DropDownWindow() {
        DropDownCtrl::Options owned;
        for (int i = 0; i < OPTION_COUNT; ++i) {
            owned.push_back(std::make_unique<DropDownOption>(
                i == OPTION_COUNT - 1 ? wxString("Xylophone") : wxString::Format("Option %d", i)));
            options.push_back(owned.back().get());
        }
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(40, 40), wxSize(400, 300));
        auto* panel = new wxPanel(frame);
        control =
            new DropDownCtrl(panel, wxID_ANY, std::move(owned), options[1500], BUTTON_HEIGHT_BASE);
        control->createComponents();
        control->connectComponents();
        control->initComponents();
        control->SetSize(20, 20, 240, control->GetBestSize().y);
        control->getPopup()->getOptionPanel()->getCanvas()->Bind(wxEVT_PAINT,
                                                                 [this](wxPaintEvent& event) {
                                                                     ++paints;
                                                                     event.Skip();
                                                                 });
        frame->Show();
        for (int i = 0; i < 50; ++i)
            wxTheApp->Yield();
    }
    ~DropDownWindow() {
        frame->Destroy();
        wxTheApp->Yield();
    }
    /// Handles events until the list has been painted once more (at most about two seconds).
    bool waitForPaint(int before) {
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        while (paints == before && std::chrono::steady_clock::now() < end)
            wxTheApp->Yield();
        return paints != before;
    }
};

void BM_DropDownOpenToPaintedList(benchmark::State& state) {
    DropDownWindow window;
    DropDownPopup* popup = window.control->getPopup();
    for (auto _ : state) {
        const int before = window.paints;
        const auto start = std::chrono::steady_clock::now();
        window.control->showPopup();
        if (!window.waitForPaint(before)) {
            state.SkipWithError("the list was never painted");
            break;
        }
        const auto stop = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(stop - start).count());
        popup->cancel();
        wxTheApp->Yield();
    }
}
BENCHMARK(BM_DropDownOpenToPaintedList)->UseManualTime()->Unit(benchmark::kMillisecond);

// The match alone: the typed text matches no title, so every title is looked at.
void BM_TypeAheadMatchWorstCase(benchmark::State& state) {
    std::vector<std::unique_ptr<DropDownOption>> data;
    std::vector<DropDownOption*> options;
    for (int i = 0; i < OPTION_COUNT; ++i) {
        data.push_back(std::make_unique<DropDownOption>(wxString::Format("Option %d", i)));
        options.push_back(data.back().get());
    }
    for (auto _ : state)
        benchmark::DoNotOptimize(DropDownCtrl::findMatchingOption(options, "option 20000"));
}
BENCHMARK(BM_TypeAheadMatchWorstCase)->Unit(benchmark::kMicrosecond);

// One typed key through the open list: the match on the last title, its row highlighted and
// scrolled into view, the field showing it.
void BM_TypeAheadKeyInOpenList(benchmark::State& state) {
    DropDownWindow window;
    window.control->showPopup();
    window.waitForPaint(window.paints);
    long time = 0;
    int next = 0;
    for (auto _ : state) {
        // Alternates between the last option ("Xylophone", after every other title was looked
        // at) and the first, far apart in time.
        wxKeyEvent key(wxEVT_CHAR_HOOK);
        key.m_keyCode = next % 2 ? 'O' : 'X';
        key.m_uniChar = next % 2 ? 'o' : 'x';
        time += 1000;
        key.SetTimestamp(time);
        key.SetEventObject(window.control);
        window.control->onCharHook(key);
        ++next;
    }
}
BENCHMARK(BM_TypeAheadKeyInOpenList)->Unit(benchmark::kMicrosecond);

} // namespace
