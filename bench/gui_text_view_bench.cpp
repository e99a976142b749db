// The text view over a three-hour transcript (30,000 words, about 160,000 UTF-16 units, a
// timestamp every 50 units, two speakers, 3,000 codings) in a 1280 x 800 window:
// - the transcript put into the view's single filter (after another text) until the editor is
//   laid out; yardstick in the same run: the editor's own fill of the same text (`clear`,
//   `addText`, `renderAll` called directly);
// - restoring the caret and the view's top of a text seen before;
// - the text view shown again after another view through the selector and the view-switching
//   controller; yardstick in the same run: the same switch back to a text view holding an
//   empty text;
// - building the text view's editor (its constructor as the view calls it, on a page of a shown
//   frame), the editor destroyed outside the timing.
#include "GuiBenchSupport.h"
#include "TranscriptFixture.h"
#include "analysis/SingleFilter.h"
#include "commands/CommandRegistry.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "input/HotkeyManager.h"
#include "media/MPVPlayer.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "utils/Converter.h"
#include "views/SingleFilterEditorController.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"
#include "views/ViewSelector.h"
#include "views/ViewSelectorViewAreaController.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/panel.h>
#include <wx/sizer.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;

/// Processes the toolkit's events until the condition holds (at most 5 s).
using guibench::waitUntil;

/// A view without content: the other view of the switches.
class OtherView : public View {
public:
    explicit OtherView(wxWindow* parent) : View(parent, SUMMARY_VIEW_ID) {
        data.title = "Other";
        initialized = true;
    }
    void reset() override {}
    void initControllers() override {}
    void createComponents() override {}
    void connectComponents() override {}

protected:
    void doSetActive(bool) override {}
};

/// A frame with a selector above a view panel area of a text view and another view, switched
/// by the controller; the text view shown.
struct ViewFrame {
    wxFrame* frame = nullptr;
    ViewSelector* selector = nullptr;
    ViewPanelArea* area = nullptr;
    TextViewArea* view = nullptr;
    std::unique_ptr<ViewSelectorViewAreaController> controller;

    explicit ViewFrame(const HotkeyManager* hotkeys) {
        frame = new wxFrame(nullptr, wxID_ANY, "views", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
        selector = new ViewSelector(frame, ViewSelector::WINDOW_ID);
        area = ViewPanelArea::create(
            frame,
            {{TEXT_VIEW_ID, [](wxWindow* parent) -> View* { return TextViewArea::create(parent); }},
             {SUMMARY_VIEW_ID, [](wxWindow* parent) -> View* { return new OtherView(parent); }}});
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(selector, 0, wxEXPAND);
        sizer->Add(area, 1, wxEXPAND);
        frame->SetSizer(sizer);
        controller = std::make_unique<ViewSelectorViewAreaController>(hotkeys);
        controller->setViewPanelArea(area);
        controller->setViewSelector(selector);
        ViewSelectorData data;
        data.views = area->getViews();
        data.tabIds = {TEXT_VIEW_ID, SUMMARY_VIEW_ID};
        selector->setData(data);
        frame->SetClientSize(WIDTH, HEIGHT);
        frame->Show();
        view = static_cast<TextViewArea*>(area->getView(TEXT_VIEW_ID));
        selector->setSelectedView(TEXT_VIEW_ID);
        waitUntil([&] { return view->IsShownOnScreen() && view->GetSize().y > HEIGHT / 2; });
    }
    void feed(const std::shared_ptr<Text>& text) {
        FilterData data;
        data.setTexts(std::vector<std::shared_ptr<Text>>{text});
        view->getSingleFilter()->setData(data);
    }
};

/// Everything of the benchmarks, made once and never deleted: the toolkit's clean-up at the
/// end of main destroys the windows (a static object would outlive the toolkit).
struct Bench {
    std::filesystem::path config;
    TranscriptFixture fixture;
    std::shared_ptr<Text> small;
    std::shared_ptr<Text> empty;
    HotkeyManager hotkeys;
    std::unique_ptr<ViewFrame> full;
    std::unique_ptr<ViewFrame> bare;

    Bench() : config(makeConfig()), fixture(threeHourTranscriptShape()) {
        small = DocumentRegistry::createText(u"small", u"A short text.", {0}, fixture.project);
        DocumentRegistry::insert(small, -1, fixture.project, false);
        empty = DocumentRegistry::createText(u"empty", kastr(), {0}, fixture.project);
        DocumentRegistry::insert(empty, -1, fixture.project, false);
        hotkeys.init(Converter::stdPath2wxstr(config) + "/");
        full = std::make_unique<ViewFrame>(&hotkeys);
        bare = std::make_unique<ViewFrame>(&hotkeys);
        full->feed(fixture.text);
        bare->feed(empty);
    }
    static std::filesystem::path makeConfig() {
        CommandRegistry::installProjectHooks();
        MPVPlayer::setHeadlessOutput(true);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("ka-text-view-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        Inits::setMainPrefs(Converter::stdPath2wxstr(folder) + "/");
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(TRANSCRIPTION);
        modes->enabledMode(ANALYSIS);
        modes->setMode(TRANSCRIPTION);
        return folder;
    }
};

Bench& bench() {
    static Bench* instance = new Bench;
    return *instance;
}

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

void BM_FilterSwitchToTranscript(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        b.full->feed(b.small);
        const auto start = std::chrono::steady_clock::now();
        b.full->feed(b.fixture.text);
        state.SetIterationTime(secondsSince(start));
    }
    state.counters["units"] = double(b.fixture.text->getContentLength());
}
BENCHMARK(BM_FilterSwitchToTranscript)->Unit(benchmark::kMillisecond)->UseManualTime();

// The least the switch can cost: the editor's own fill of the same text, from the same state
// (the short text shown).
void BM_EditorFillYardstick(benchmark::State& state) {
    Bench& b = bench();
    Editor* editor = b.full->view->getEditor();
    for (auto _ : state) {
        editor->clear();
        editor->addText(b.small);
        editor->renderAll(true, kastr());
        const auto start = std::chrono::steady_clock::now();
        editor->clear();
        editor->addText(b.fixture.text);
        editor->renderAll(true, kastr(u"Loading bench"));
        state.SetIterationTime(secondsSince(start));
    }
    b.full->feed(b.small);
    b.full->feed(b.fixture.text);
}
BENCHMARK(BM_EditorFillYardstick)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_RestoreCaretAndScroll(benchmark::State& state) {
    Bench& b = bench();
    TextViewArea* view = b.full->view;
    EditorModel& model = view->getEditor()->getModel();
    model.scrollTo(model.getContentSize().height / 2, 1);
    view->getEditor()->setCaretPosition(b.fixture.text->getContentLength() / 2, b.fixture.text,
                                        false);
    SingleFilterEditorController& controller = *view->getSingleFilterEditorController();
    controller.saveCaretAndScrollPos();
    for (auto _ : state)
        controller.resetCaretAndScrollPos(b.fixture.text);
}
BENCHMARK(BM_RestoreCaretAndScroll)->Unit(benchmark::kMicrosecond);

/// Shows the other view, then the text view again, and times the second switch with its paint.
void switchBack(benchmark::State& state, ViewFrame& frame) {
    for (auto _ : state) {
        frame.selector->setSelectedView(SUMMARY_VIEW_ID);
        frame.frame->Update();
        const auto start = std::chrono::steady_clock::now();
        frame.selector->setSelectedView(TEXT_VIEW_ID);
        frame.frame->Update();
        state.SetIterationTime(secondsSince(start));
    }
}

void BM_ShowTextViewAgain(benchmark::State& state) {
    switchBack(state, *bench().full);
}
BENCHMARK(BM_ShowTextViewAgain)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ShowEmptyTextViewAgainYardstick(benchmark::State& state) {
    switchBack(state, *bench().bare);
}
BENCHMARK(BM_ShowEmptyTextViewAgainYardstick)->Unit(benchmark::kMillisecond)->UseManualTime();

/// The editor the text view builds for its transcription page, built on a page of the shown
/// frame; its destruction (and the deferred deletion of what it left) is not timed.
void BM_BuildTextViewEditor(benchmark::State& state) {
    Bench& b = bench();
    auto* page = new wxPanel(b.full->frame, wxID_ANY);
    page->SetSize(WIDTH / 2, HEIGHT / 2);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        auto* editor = new Editor(page, wxID_ANY, Theme::TRANSCRIPT_EDITOR);
        editor->setQuotePolicy(EditorModel::createTextViewQuotePolicy(true));
        state.SetIterationTime(secondsSince(start));
        editor->Destroy();
        guibench::dispatchPending();
        wxTheApp->ProcessIdle();
    }
    page->Destroy();
}
BENCHMARK(BM_BuildTextViewEditor)->Unit(benchmark::kMillisecond)->UseManualTime();

} // namespace
