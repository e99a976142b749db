// The pin popup and a pin as the user feels them, on a project with command stacks: a popup of
// 1,000 (and 2,000) waiting items of every kind, pushed while it is hidden, then opened (laid out
// and painted); the pushes themselves; highlighting the last entry (scrolled into view and
// repainted); removing the unpinned entries with every second one pinned. A pin of one memo of
// 2,000 words created, laid out and first painted. Targets: open, pushes and removal under
// 100 ms at 1,000 items, the highlight under 16 ms, each growing at most 2.3 times to 2,000
// items; the pin under 150 ms. Yardsticks in the same run, no targets: the same entities laid
// out once on an option canvas of the popup's width, and an editor of the same theme filled
// with the same memo alone. Needs a display (xvfb-run).
#include "GuiBenchSupport.h"

#include "analysis/FilterData.h"
#include "analysis/Pinable.h"
#include "analysis/TableCell.h"
#include "commands/CommandRegistry.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/DocRange.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "gui/GuiSizes.h"
#include "media/MPVPlayer.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedSizer.h"
#include "pinboard/Pin.h"
#include "pinboard/PinEntityFactory.h"
#include "pinboard/PinPopup.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/SafeCallAfter.h"
#include "utils/TempFolder.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using guibench::Clock;
using guibench::millis;
using guibench::report;
using guibench::waitUntil;

constexpr int MEMO_WORDS = 2000;
constexpr int SAMPLES = 9;

/// A pin of one document shown whole.
class MemoPin : public Pin {
public:
    static MemoPin* create(wxWindow* parent, const std::shared_ptr<Text>& text) {
        const Pinable item(DocRange(text, Range(0, static_cast<int>(text->getContent().size()))));
        auto* pin = new MemoPin(parent, item, text);
        pin->init(PinEntityFactory::createPinEntity(item, Theme::ENTITY_LIGHT));
        pin->applyTheme(Theme::RANGE_PIN);
        return pin;
    }
    void buildContent() override {
        editor->clear();
        editor->addText(text);
        editor->renderAll(false, kastr());
    }

private:
    MemoPin(wxWindow* parent, const Pinable& item, std::shared_ptr<Text> shown)
        : Pin(parent, item), text(std::move(shown)) {}
    std::shared_ptr<Text> text;
};

kastr number(int i) {
    return Converter::str2kastr(std::to_string(i));
}

/// A project of 2,000 items of every kind (texts, groups, codes, ranges, table cells, AI dialogs
/// and AI meta information in turn), a memo of 2,000 words, and a shown board with its popup.
struct PinboardWindow {
    std::unique_ptr<PreferenceManager> prefs;
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> memo;
    std::vector<Pinable> items;
    wxFrame* board = nullptr;
    PinPopup* popup = nullptr;

    PinboardWindow() {
        CommandRegistry::installProjectHooks();
        registerUiTextTables();
        Inits::setLanguage();
        CallAfterDispatcher::start(*wxTheApp);
        MPVPlayer::setHeadlessOutput(true);
        prefs = std::make_unique<PreferenceManager>(
            wxString::FromUTF8((TempFolder::get() / "pinboard-bench.pref").string()));
        mainPrefs = prefs.get();
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        kastr words;
        for (int i = 0; i < MEMO_WORDS; ++i)
            words += i % 12 == 11 ? u"word\u2029" : u"word ";
        memo = DocumentRegistry::createText(u"Memo", words, Document::computeParaStarts(words),
                                            project);
        DocumentRegistry::insert(memo, -1, project, false);
        std::shared_ptr<Code> column = CodeRegistry::create(project->getRootCode(), u"Column");
        for (int i = 0; i < 2000; ++i) {
            switch (i % 7) {
            case 0: {
                auto text = DocumentRegistry::createText(u"Text " + number(i), u"Some words.", {0},
                                                         project);
                DocumentRegistry::insert(text, -1, project, false);
                items.emplace_back(text);
                break;
            }
            case 1:
                items.emplace_back(GroupRegistry::create(u"Group " + number(i), project));
                break;
            case 2:
                column = CodeRegistry::create(project->getRootCode(), u"Code " + number(i));
                items.emplace_back(column);
                break;
            case 3:
                items.emplace_back(DocRange(memo, Range(i, 4)));
                break;
            case 4:
                items.emplace_back(
                    TableCell(Calculation::FREQUENCY_ABSOLUTE, memo, column, TableFilterData()));
                break;
            case 5: {
                auto dialog = std::make_shared<AIDialog>(u"Dialog " + number(i), project);
                AIDialogRegistry::insert(dialog);
                items.emplace_back(dialog);
                break;
            }
            default:
                items.emplace_back(MetaInfoRegistry::createAndInsertAIMetaInfo(
                    std::make_shared<LLM>(LLM{i, "Model", "m-" + std::to_string(i), "1", "0"}),
                    project));
                break;
            }
        }
        board = new wxFrame(nullptr, wxID_ANY, "board", wxPoint(0, 0), wxSize(1000, 900));
        board->SetSizer(new wxBoxSizer(wxVERTICAL));
        board->Show();
        waitUntil([&] { return board->IsShownOnScreen(); });
        popup = new PinPopup(board);
    }

    void fill(int count, bool everySecondPinned) {
        popup->clear();
        for (int i = 0; i < count; ++i) {
            PinViewState state;
            state.pinned = everySecondPinned && i % 2 == 1;
            popup->pushPin(items[static_cast<std::size_t>(i)], state);
        }
    }
    void open() {
        popup->open(wxPoint(40, 40));
        waitUntil([&] { return popup->IsShownOnScreen(); });
        paintPopup();
    }
    void close() {
        popup->Hide();
        guibench::dispatchPending();
    }
    void paintPopup() {
        popup->getCanvas()->Refresh();
        popup->Update();
        popup->getCanvas()->Update();
    }
};

PinboardWindow& window() {
    static PinboardWindow* shared = new PinboardWindow;
    return *shared;
}

void BM_PopupPushes(benchmark::State& state) {
    PinboardWindow& w = window();
    const int count = static_cast<int>(state.range(0));
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            w.close();
            w.popup->clear();
            guibench::dispatchPending();
            const auto start = Clock::now();
            w.fill(count, false);
            samples.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "pushes", samples);
    state.counters["entries"] = double(w.popup->size());
}
BENCHMARK(BM_PopupPushes)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PopupOpen(benchmark::State& state) {
    PinboardWindow& w = window();
    const int count = static_cast<int>(state.range(0));
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            w.close();
            w.fill(count, false);
            guibench::dispatchPending();
            const auto start = Clock::now();
            w.open();
            samples.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "open", samples);
    state.counters["scroll_bar"] = w.popup->getCanvas()->hasToScroll() ? 1 : 0;
}
BENCHMARK(BM_PopupOpen)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PopupHighlightLast(benchmark::State& state) {
    PinboardWindow& w = window();
    const int count = static_cast<int>(state.range(0));
    w.close();
    w.fill(count, false);
    w.open();
    const Pinable& last = w.items[static_cast<std::size_t>(count - 1)];
    const Pinable& first = w.items[0];
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            w.popup->highlight(last, false);
            w.popup->highlight(first, true);
            w.paintPopup();
            const auto start = Clock::now();
            w.popup->highlight(last, true);
            w.paintPopup();
            samples.push_back(millis(Clock::now() - start));
            w.popup->highlight(first, false);
        }
    }
    report(state, "highlight", samples);
    state.counters["scrolled_to"] = double(w.popup->getCanvas()->getScrollPos().y);
    w.close();
}
BENCHMARK(BM_PopupHighlightLast)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_PopupRemoveUnpinned(benchmark::State& state) {
    PinboardWindow& w = window();
    const int count = static_cast<int>(state.range(0));
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            w.close();
            w.fill(count, true);
            w.open();
            const auto start = Clock::now();
            w.popup->removeUnpinned();
            w.paintPopup();
            samples.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "remove_unpinned", samples);
    state.counters["left"] = double(w.popup->size());
    w.close();
}
BENCHMARK(BM_PopupRemoveUnpinned)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_EntitiesYardstick(benchmark::State& state) {
    PinboardWindow& w = window();
    const int count = static_cast<int>(state.range(0));
    auto* frame = new wxFrame(w.board, wxID_ANY, "yardstick", wxPoint(0, 0), wxSize(400, 400));
    auto* canvas = new KaOptionCanvas(frame, wxID_ANY, 0, wxEmptyString, true);
    canvas->setAutoLayout(false);
    canvas->setSizer(PaintedBoxSizer::create(10, wxVERTICAL));
    frame->Show();
    waitUntil([&] { return frame->IsShownOnScreen(); });
    const int width = (TABLE_BASE_WITH + DIALOG_PADDING_SMALL_BASE + DIALOG_PADDING_SMALL_BASE)
                          .get(ElementStyle::normal);
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            canvas->clear();
            guibench::dispatchPending();
            const auto start = Clock::now();
            for (int i = 0; i < count; ++i)
                canvas->getSizer()->add(PinEntityFactory::createPinEntity(
                    w.items[static_cast<std::size_t>(i)], Theme::ENTITY_DARK));
            canvas->reLayout(width);
            samples.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "entities", samples);
    frame->Destroy();
    guibench::dispatchPending();
}
BENCHMARK(BM_EntitiesYardstick)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PinOpen(benchmark::State& state) {
    PinboardWindow& w = window();
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            const auto start = Clock::now();
            MemoPin* pin = MemoPin::create(w.board, w.memo);
            w.board->GetSizer()->Add(pin, 1, wxEXPAND);
            w.board->Layout();
            pin->Update();
            pin->getCanvas()->Update();
            pin->getEditor()->Update();
            samples.push_back(millis(Clock::now() - start));
            pin->Destroy();
            guibench::dispatchPending();
        }
    }
    report(state, "pin_open", samples);
}
BENCHMARK(BM_PinOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_EditorYardstick(benchmark::State& state) {
    PinboardWindow& w = window();
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            const auto start = Clock::now();
            auto* editor = new Editor(w.board, wxID_ANY, Theme::TRANSCRIPT_EDITOR);
            w.board->GetSizer()->Add(editor, 1, wxEXPAND);
            w.board->Layout();
            editor->addText(w.memo);
            editor->renderAll(false, kastr());
            editor->Update();
            samples.push_back(millis(Clock::now() - start));
            editor->Destroy();
            guibench::dispatchPending();
        }
    }
    report(state, "editor", samples);
}
BENCHMARK(BM_EditorYardstick)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
