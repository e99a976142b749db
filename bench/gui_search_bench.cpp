// The search view's search as the user feels it, in a 1400 x 1000 frame over the generated
// project of the table benchmarks (200 texts of about 20,000 characters; the generator's
// vocabulary has 24 words, so one word is found about 25,000 times over the whole project):
//   whole_project: a whole-project search in WORD_COUNT mode, from the start of the search
//     (what the "Search" button runs) until SEARCH_FINISHED with the results painted; also over
//     400 texts (twice the text and the hits). Budget 3 s; growth at most 2.4 times.
//   escape: the same search with Escape pressed through the display half a second in (or half
//     way through the fill, if that comes first), from the key press until the fill has stopped
//     and the main window is unlocked. Budget 100 ms.
//   autocode: auto-coding 10,000 (and 1,000) passages shown alone (WORD mode over the texts
//     that hold them), from the click until the last coding is in the project. Budget 3 s;
//     10,000 at most 12 times 1,000.
//   three_million_words: a whole-project search for "Schule;caf*" (about 250,000 hits) in the
//     default result display over 100 texts of 30,000 words (200 codes, 20,000 codings, seed 7),
//     as the user waits for it: Return pressed through the display in the search field of a
//     fresh view, until the first hits and then the complete result (the passage count on its
//     button) are read from the display, with the process's CPU time beside it. Budgets 1.5 s
//     for the first hits, 5 s for the complete result. Beside it each part alone: the finding, the
//     ordering, the widening of the ranges, the editor's fill, and a full layout with its paint
//     (which the search leaves to the idle layout but for what the window shows).
//   display_change: after a search, the result display changed (paragraph, word, words around)
//     and the search run again with the same term: the hits found before are taken; from Return
//     to the display as above.
//   clear_registries: the registries' clearing of a close with the three-million-word result
//     scrolled to its end, until the view has painted after it. Budget 2 s.
// Yardsticks beside them: `Document::find` over the same documents plus the editor's own fill
// of the same ranges; the same codings through `PassageCommand::chainNewCoding` in one undo
// context without the controller. Needs a display (xvfb-run) with the X11 backend.
#include "GuiBenchSupport.h"
#include "ProjectGenerator.h"
#include "data/Coding.h"

#include "commands/CodeCommand.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "controllers/SearchFilterEditorController.h"
#include "controls/KaButton.h"
#include "controls/KaTextCtrl.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/PassageOrder.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/SearchMode.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "filters/SearchFilter.h"
#include "gui/MainWindowLocks.h"
#include "input/HotkeyManager.h"
#include "managers/CodeManager.h"
#include "managers/TextManager.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/MainWindowLock.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/LogManager.h"
#include "utils/PrefIds.h"
#include "views/SearchViewArea.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/evtloop.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include <sys/resource.h>

#include <algorithm>
#include <map>
#include <memory>
#include <vector>

// Last: its macros would reach into the headers above.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace {

using guibench::Clock;
using guibench::millis;

const wxString TERM = "Arbeit";

void setUpOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    CommandRegistry::installProjectHooks();
    registerUiTextTables();
    Inits::setLanguage();
}

std::shared_ptr<Project> generated(int texts) {
    setUpOnce();
    static std::map<int, std::shared_ptr<Project>> made;
    std::shared_ptr<Project>& project = made[texts];
    if (!project) {
        ProjectGeneratorOptions options;
        options.texts = texts;
        options.words = 3000;
        options.codes = 500;
        options.codings = 100000 / 200 * texts;
        options.analysis = true;
        project = generateProject(options);
    }
    Project::setActiveProject(project);
    return project;
}

/// The process's CPU time (user and system) in milliseconds.
double cpuMillis() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1000.0 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1000.0;
}

/// The pixels of a rectangle of the screen as the display shows them: asked from the X server
/// on a connection of its own after the toolkit's requests have been carried out.
wxImage onScreen(const wxRect& area) {
    static Display* const display = XOpenDisplay(nullptr);
    wxImage image(std::max(area.width, 1), std::max(area.height, 1));
    if (!display || area.width <= 0 || area.height <= 0)
        return image;
    const wxDisplayInfo toolkit = wxGetDisplayInfo();
    if (toolkit.type == wxDisplayX11 && toolkit.dpy)
        XSync(static_cast<Display*>(toolkit.dpy), False);
    XImage* shot = XGetImage(display, DefaultRootWindow(display), area.x, area.y,
                             static_cast<unsigned>(area.width), static_cast<unsigned>(area.height),
                             AllPlanes, ZPixmap);
    if (!shot)
        return image;
    for (int y = 0; y < area.height; ++y)
        for (int x = 0; x < area.width; ++x) {
            const unsigned long pixel = XGetPixel(shot, x, y);
            image.SetRGB(x, y, static_cast<unsigned char>((pixel & shot->red_mask) >> 16),
                         static_cast<unsigned char>((pixel & shot->green_mask) >> 8),
                         static_cast<unsigned char>(pixel & shot->blue_mask));
        }
    XDestroyImage(shot);
    return image;
}

/// Whether a pixel of the image has the hit colour of the editor.
bool showsHitColour(const wxImage& image) {
    const unsigned char* rgb = image.GetData();
    const long pixels = static_cast<long>(image.GetWidth()) * image.GetHeight();
    for (long i = 0; i < pixels; ++i, rgb += 3)
        if (rgb[0] == 255 && rgb[1] == 230 && rgb[2] == 30)
            return true;
    return false;
}

/// The search view shown in its frame, active, with the main window's lock list. Its events
/// run in a loop of its own, never in a yield: the fill of a large result goes on from the
/// loop and waits while the toolkit yields.
struct SearchWindow {
    wxGUIEventLoop loop;
    wxEventLoopActivator activator{&loop};
    wxFrame* frame = nullptr;
    SearchViewArea* view = nullptr;
    MainWindowLocks locks;
    MainWindowLock* previous = nullptr;

    SearchWindow() {
        setUpOnce();
        frame = new wxFrame(nullptr, wxID_ANY, "search", wxPoint(0, 0), wxSize(1400, 1000));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        view = SearchViewArea::create(frame);
        frame->GetSizer()->Add(view, 1, wxEXPAND);
        locks.setMainWindow(frame);
        previous = MainWindowLock::install(&locks);
        frame->Show();
        frame->Layout();
        guibench::waitUntil([&] { return frame->IsShownOnScreen(); });
        view->setActive(true);
        guibench::pump(5);
    }
    ~SearchWindow() {
        MainWindowLock::install(previous);
        frame->Destroy();
        guibench::pump(5);
    }
    SearchFilter* filter() const { return view->getFilter(); }
    void setTerm(const wxString& term) { filter()->getInputCtrl()->textCtrl->SetValue(term); }
    void setMode(int id) {
        wxCommandEvent event(wxEVT_BUTTON, id);
        filter()->GetEventHandler()->ProcessEvent(event);
    }
    void setTexts(const std::vector<std::shared_ptr<Text>>& texts) {
        std::vector<std::weak_ptr<Text>> weak(texts.begin(), texts.end());
        filter()->setTextFilterData(TextFilterData(weak.begin(), weak.end()));
    }
    /// One turn of the loop: what is due of the display, the timers, queued events, idle work.
    void turn() {
        loop.DispatchTimeout(1);
        wxTheApp->ProcessPendingEvents();
        wxTheApp->ProcessIdle();
    }
    /// Turns the loop until the condition holds, a minute at the most.
    template <typename F> bool runUntil(F condition) {
        const auto end = Clock::now() + std::chrono::seconds(60);
        while (!condition() && Clock::now() < end)
            turn();
        return condition();
    }
    /// The search as the button runs it, until the fill has ended and the editor has painted
    /// its results.
    double search() {
        const auto start = Clock::now();
        filter()->startSearch();
        runUntil([&] { return filter()->getPassageCount() >= 0; });
        view->getEditor()->Refresh();
        view->getEditor()->Update();
        return millis(Clock::now() - start);
    }
    /// The search field focused with the display's keyboard input on the frame.
    bool focusField() {
        wxTextCtrl* field = filter()->getInputCtrl()->textCtrl;
        wxUIActionSimulator sim;
        const wxPoint over = field->GetScreenRect().GetPosition() + wxPoint(10, 5);
        sim.MouseMove(over);
        if (!runUntil([&] { return wxGetMousePosition() == over; }))
            return false;
        frame->Raise();
        field->SetFocus();
        return runUntil([&] { return wxWindow::FindFocus() == field; });
    }
    /// Times for one search as the user starts it: Return pressed in the search field, until
    /// the first hits and then the complete result (its passage count on the auto-code
    /// button) are on the display.
    struct KeyToPixels {
        double firstMs = -1;
        double completeMs = -1;
        double cpuMs = -1;
    };
    KeyToPixels searchByReturn() {
        KeyToPixels times;
        if (!focusField()) {
            times.cpuMs = -2;
            return times;
        }
        const wxRect editorArea = view->getEditor()->GetScreenRect();
        const wxImage before = onScreen(filter()->GetScreenRect());
        wxUIActionSimulator sim;
        const double cpu = cpuMillis();
        const auto start = Clock::now();
        sim.Char(WXK_RETURN);
        // The display is read about every 10 ms: each reading asks the display server.
        auto nextLook = start;
        const auto end = start + std::chrono::seconds(60);
        while (Clock::now() < end) {
            turn();
            if (Clock::now() < nextLook)
                continue;
            nextLook = Clock::now() + std::chrono::milliseconds(10);
            if (times.firstMs < 0 && showsHitColour(onScreen(editorArea)))
                times.firstMs = millis(Clock::now() - start);
            KaButton* button = filter()->getAutoCodeButton();
            if (times.firstMs >= 0 && filter()->getPassageCount() >= 0 && button->IsShown()) {
                const wxRect area = button->GetScreenRect();
                const wxRect inPanel(area.GetPosition() - filter()->GetScreenPosition(),
                                     area.GetSize());
                if (onScreen(area).GetData() && !std::equal(before.GetSubImage(inPanel).GetData(),
                                                            before.GetSubImage(inPanel).GetData() +
                                                                area.width * area.height * 3,
                                                            onScreen(area).GetData())) {
                    times.completeMs = millis(Clock::now() - start);
                    times.cpuMs = cpuMillis() - cpu;
                    break;
                }
            }
        }
        return times;
    }
};

void BM_SearchWholeProject(benchmark::State& state) {
    const auto project = generated(static_cast<int>(state.range(0)));
    SearchWindow window;
    window.setMode(SearchFilter::WORD_COUNT_ID);
    window.setTerm(TERM);
    std::vector<double> times;
    for (auto _ : state) {
        const double ms = window.search();
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
    }
    guibench::report(state, "search", times, {});
    state.counters["hits"] = window.filter()->getResultCount();
    state.counters["passages"] = window.filter()->getPassageCount();

    // The yardstick: find over the same documents, then the editor's own fill of the ranges.
    const auto start = Clock::now();
    EditorData ranges;
    for (const auto& document :
         SearchFilterEditorController::collectProjectDocumentsToSearch(project))
        for (const Range& hit : document->find(Converter::wxstr2kastr(TERM), 0))
            ranges.emplace_back(document, document->getRangeByWords(hit, 10));
    Editor* editor = window.view->getEditor();
    editor->clear();
    editor->getModel().addTexts(ranges);
    editor->renderAll(true, u"");
    editor->Refresh();
    editor->Update();
    state.counters["yardstick_find_and_fill_ms"] = millis(Clock::now() - start);
}
BENCHMARK(BM_SearchWholeProject)
    ->Arg(200)
    ->Arg(400)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// The project of three million words: 100 texts of 30,000 words, 200 codes, 20,000 codings.
std::shared_ptr<Project> threeMillionWords() {
    setUpOnce();
    static std::shared_ptr<Project> project;
    if (!project) {
        ProjectGeneratorOptions options;
        options.texts = 100;
        options.words = 30000;
        options.codes = 200;
        options.codings = 20000;
        options.seed = 7;
        project = generateProject(options);
    }
    Project::setActiveProject(project);
    return project;
}

const wxString TWO_TERMS = "Schule;caf*";

void BM_SearchThreeMillionWords(benchmark::State& state) {
    const auto project = threeMillionWords();
    std::vector<double> first;
    std::vector<double> complete;
    std::vector<double> cpu;
    int hits = 0;
    int shown = 0;
    for (auto _ : state) {
        // A fresh view each time: no hits of an earlier search to take.
        SearchWindow window;
        window.setTerm(TWO_TERMS);
        const SearchWindow::KeyToPixels times = window.searchByReturn();
        if (times.completeMs < 0) {
            state.SkipWithError(times.firstMs >= 0  ? "the complete result did not come"
                                : times.cpuMs == -2 ? "the search field took no focus"
                                : window.filter()->getResultCount() < 0
                                    ? "Return started no search"
                                    : "no hit came on the display");
            return;
        }
        first.push_back(times.firstMs);
        complete.push_back(times.completeMs);
        cpu.push_back(times.cpuMs);
        hits = window.filter()->getResultCount();
        shown = window.filter()->getPassageCount();
        state.SetIterationTime(times.completeMs / 1000.0);
    }
    guibench::report(state, "complete", complete, {});
    state.counters["first_hits_median_ms"] = guibench::median(first);
    state.counters["cpu_median_ms"] = guibench::median(cpu);
    state.counters["hits"] = hits;
    state.counters["passages"] = shown;

    SearchWindow window;

    // Where the time goes, each part alone: the finding, the ordering of the hits, the fill of
    // the editor with their ranges (words around each), its layout and paint.
    const kastr term = Converter::wxstr2kastr(TWO_TERMS);
    auto start = Clock::now();
    std::vector<std::shared_ptr<DocRange>> passages;
    for (const auto& document :
         SearchFilterEditorController::collectProjectDocumentsToSearch(project))
        for (const Range& hit : document->find(term, 0))
            passages.push_back(std::make_shared<DocRange>(document, hit));
    state.counters["part_find_ms"] = millis(Clock::now() - start);
    start = Clock::now();
    const std::vector<std::shared_ptr<DataItem>> sortOrder =
        SearchFilterEditorController::createSortOrder({}, {}, project);
    const PassageOrder order(
        std::vector<std::shared_ptr<DataItem>>(sortOrder.rbegin(), sortOrder.rend()));
    std::stable_sort(passages.begin(), passages.end(),
                     [&order](const auto& a, const auto& b) { return order(a, b); });
    state.counters["part_order_ms"] = millis(Clock::now() - start);
    start = Clock::now();
    EditorData ranges;
    for (const auto& passage : passages)
        ranges.emplace_back(passage->getDocument(),
                            passage->getDocument()->getRangeByWords(passage->getRange(), 10));
    state.counters["part_ranges_ms"] = millis(Clock::now() - start);
    Editor* editor = window.view->getEditor();
    editor->clear();
    start = Clock::now();
    editor->getModel().addTexts(ranges);
    state.counters["part_fill_ms"] = millis(Clock::now() - start);
    start = Clock::now();
    editor->renderAll(true, u"");
    editor->Refresh();
    editor->Update();
    state.counters["part_full_layout_paint_ms"] = millis(Clock::now() - start);
}
BENCHMARK(BM_SearchThreeMillionWords)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// After a search, the result display changed (words around, paragraph, word) and the search
/// run again with the same term and range.
void BM_SearchDisplayChange(benchmark::State& state) {
    threeMillionWords();
    SearchWindow window;
    window.setTerm(TWO_TERMS);
    window.search();
    const int modes[] = {SearchFilter::PARAGRAPH_ID, SearchFilter::WORD_ID,
                         SearchFilter::WORD_COUNT_ID};
    std::size_t next = 0;
    std::vector<double> times;
    std::vector<double> first;
    std::vector<double> cpu;
    for (auto _ : state) {
        window.setMode(modes[next++ % 3]);
        const SearchWindow::KeyToPixels measured = window.searchByReturn();
        if (measured.completeMs < 0) {
            state.SkipWithError("the result did not come on the display");
            return;
        }
        times.push_back(measured.completeMs);
        first.push_back(measured.firstMs);
        cpu.push_back(measured.cpuMs);
        state.SetIterationTime(measured.completeMs / 1000.0);
    }
    guibench::report(state, "display_change", times, {});
    state.counters["first_hits_median_ms"] = guibench::median(first);
    state.counters["cpu_median_ms"] = guibench::median(cpu);
    state.counters["passages"] = window.filter()->getPassageCount();
}
BENCHMARK(BM_SearchDisplayChange)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_SearchEscape(benchmark::State& state) {
    generated(200);
    SearchWindow window;
    window.setMode(SearchFilter::WORD_COUNT_ID);
    window.setTerm(TERM);
    wxUIActionSimulator sim;
    std::vector<double> latencies;
    std::vector<double> pressedAfter;
    for (auto _ : state) {
        const auto started = Clock::now();
        Clock::time_point pressed{};
        int passages = 0;
        const int total = 25000;
        SearchFilterEditorController::onFillForTests = [&] {
            ++passages;
            if (pressed == Clock::time_point{} &&
                (Clock::now() - started > std::chrono::milliseconds(500) || passages > total / 2)) {
                sim.KeyDown(WXK_ESCAPE);
                pressed = Clock::now();
            }
        };
        window.filter()->startSearch();
        window.runUntil([&] { return window.filter()->getPassageCount() >= 0; });
        const auto unlocked = Clock::now();
        SearchFilterEditorController::onFillForTests = nullptr;
        sim.KeyUp(WXK_ESCAPE);
        guibench::waitUntil([] { return !wxGetKeyState(WXK_ESCAPE); });
        if (pressed == Clock::time_point{} || window.locks.isLocked()) {
            state.SkipWithError("Escape was not pressed or the window stayed locked");
            break;
        }
        const double ms = millis(unlocked - pressed);
        latencies.push_back(ms);
        pressedAfter.push_back(millis(pressed - started));
        state.SetIterationTime(ms / 1000.0);
    }
    guibench::report(state, "escape", latencies, {});
    state.counters["pressed_after_ms"] = guibench::median(pressedAfter);
}
BENCHMARK(BM_SearchEscape)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

/// The texts from the first that hold at least `hits` hits of the term alone.
std::vector<std::shared_ptr<Text>> textsHolding(const std::shared_ptr<Project>& project, int hits) {
    std::vector<std::shared_ptr<Text>> texts;
    int found = 0;
    for (const auto& text : DocumentRegistry::getAllTexts(project)) {
        if (found >= hits)
            break;
        found += static_cast<int>(text->find(Converter::wxstr2kastr(TERM), 0).size());
        texts.push_back(text);
    }
    return texts;
}

void BM_Autocode(benchmark::State& state) {
    const auto project = generated(200);
    const int wanted = static_cast<int>(state.range(0));
    SearchWindow window;
    window.setMode(SearchFilter::WORD_ID);
    window.setTexts(textsHolding(project, wanted));
    window.setTerm(TERM);
    std::vector<double> times;
    int passages = 0;
    for (auto _ : state) {
        window.search();
        passages = window.filter()->getPassageCount();
        const auto start = Clock::now();
        wxCommandEvent click(wxEVT_BUTTON, SearchFilter::AUTOCODE_ID);
        window.filter()->GetEventHandler()->ProcessEvent(click);
        const double ms = millis(Clock::now() - start);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        CommandRegistry::undo();
        state.ResumeTiming();
    }
    guibench::report(state, "autocode", times, {});
    state.counters["passages"] = passages;

    // The yardstick: the same codings in one context, without the controller.
    const auto shown = Block::getPassagesFrom(window.view->getEditor()->getModel().getStartBlock());
    Command::execute(CodeCommand::createNewCodeCommand(u"yardstick", project->getRootCode(), 0));
    const auto code = CodeRegistry::getRecent();
    const auto start = Clock::now();
    Command* head = Command::execute(
        ContextCommand::createStartCommand(UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS, project));
    for (const auto& [document, range] : shown) {
        CommandChain chain(head);
        std::shared_ptr<Coding> made;
        PassageCommand::chainNewCoding(chain, document, range, code, made);
        chain.execute();
    }
    head->executeAndBundleWith(
        ContextCommand::createEndCommand(UNDO_CONTEXT_AUTOCODE_SEARCH_RESULTS, project));
    state.counters["yardstick_chain_ms"] = millis(Clock::now() - start);
    CommandRegistry::undo();
    CommandRegistry::undo();
}
BENCHMARK(BM_Autocode)
    ->Arg(1000)
    ->Arg(10000)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

/// The side-panel managers of the main window that follow a clearing: the texts with their
/// persons and the code tree, in a window of their own.
struct ManagersWindow {
    wxFrame* frame = nullptr;
    TextManager* texts = nullptr;
    CodeManager* codes = nullptr;

    ManagersWindow() {
        frame = new wxFrame(nullptr, wxID_ANY, "managers", wxPoint(1400, 0), wxSize(400, 1000));
        frame->SetSizer(new wxBoxSizer(wxVERTICAL));
        texts = TextManager::create(frame, wxID_ANY);
        codes = CodeManager::create(frame);
        frame->GetSizer()->Add(texts, 1, wxEXPAND);
        frame->GetSizer()->Add(codes, 1, wxEXPAND);
        frame->Show();
        frame->Layout();
        guibench::waitUntil([&] { return frame->IsShownOnScreen(); });
        texts->initManager();
        codes->initManager();
        guibench::pump(5);
    }
    ~ManagersWindow() {
        if (frame)
            destroy();
    }
    void destroy() {
        frame->Destroy();
        frame = nullptr;
        guibench::pump(5);
    }
};

/// The clearing of the registries that a close of the project or the program runs, with every
/// passage and person of the three-million-word project removed and noticed one by one, while
/// the search view shows the result of "Schule;caf*" scrolled to its end and the text and code
/// managers list the project: from the start of the clearing until the view and the managers
/// have painted after it. Budget 2 s. Counter `destroy_ms`: the destruction of both windows
/// afterwards, as the close of the program ends. Each run over a project of its own.
void BM_ClearRegistriesUnderALargeResult(benchmark::State& state) {
    setUpOnce();
    std::vector<double> times;
    std::vector<double> destroyed;
    int passages = 0;
    for (auto _ : state) {
        state.PauseTiming();
        ProjectGeneratorOptions options;
        options.texts = 100;
        options.words = 30000;
        options.codes = 200;
        options.codings = 20000;
        options.seed = 7;
        auto project = generateProject(options);
        Project::setActiveProject(project);
        auto window = std::make_unique<SearchWindow>();
        ManagersWindow managers;
        window->setTerm(TWO_TERMS);
        window->search();
        passages = window->filter()->getPassageCount();
        Editor* editor = window->view->getEditor();
        EditorModel& model = editor->getModel();
        model.scrollTo(model.getContentSize().height, 4);
        editor->Refresh();
        editor->Update();
        state.ResumeTiming();
        const auto start = Clock::now();
        ProjectRegistry::clearRegistries(project);
        editor->Refresh();
        editor->Update();
        managers.frame->Refresh();
        managers.frame->Update();
        const double ms = millis(Clock::now() - start);
        times.push_back(ms);
        state.SetIterationTime(ms / 1000.0);
        state.PauseTiming();
        const auto destroyStart = Clock::now();
        window.reset();
        managers.destroy();
        destroyed.push_back(millis(Clock::now() - destroyStart));
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
        state.ResumeTiming();
    }
    guibench::report(state, "clear_registries", times, {});
    state.counters["passages"] = passages;
    std::sort(destroyed.begin(), destroyed.end());
    state.counters["destroy_ms"] = destroyed.empty() ? 0.0 : destroyed[destroyed.size() / 2];
}
BENCHMARK(BM_ClearRegistriesUnderALargeResult)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(1);

} // namespace
