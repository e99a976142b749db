// The text view's search bar over a three-hour transcript (about 160,000 UTF-16 units, a
// timestamp every 50 units, 3,000 codings) and a memo of 2,000 words in a second editor of the
// view's search-bar controller, in a 1280 x 800 window:
// - a six-character term typed key by key into the bar: each key from its insertion into the
//   field until both editors have repainted (counters: the keys' p95 and whether the field
//   holds the whole term); yardstick in the same run: per key the calls the controller makes,
//   made directly on the two editors (`setSearchString` on both, then `updateSearchResult` or
//   `gotoNextSearchResult` on the current one) and one repaint of each; and, to tell the parts
//   apart, the same keys into a field of the bar's kind that nothing listens to;
// - next across the two editors; yardstick: the transcript editor's own `gotoNextSearchResult`;
// - replace-all of a term with about 1,000 hits (undone between runs); yardstick: each editor's
//   own `replaceAll` inside one context.
#include "GuiBenchSupport.h"
#include "TranscriptFixture.h"
#include "analysis/SingleFilter.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/ContextCommand.h"
#include "commands/DocumentCommand.h"
#include "commands/UndoContexts.h"
#include "controls/KaTextCtrl.h"
#include "editor/Editor.h"
#include "editor/SearchBar.h"
#include "editor/SearchBarEditorController.h"
#include "editorcore/EditorModel.h"
#include "input/HotkeyManager.h"
#include "media/MPVPlayer.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "utils/Converter.h"
#include "views/TextViewArea.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
/// Six characters typed; the five-letter word recurs every 138 units of the transcript.
const wxString TYPED = "abcde ";
/// About 1,100 hits in the transcript and some in the memo.
const kastr REPLACED = u"abcde";

using guibench::waitUntil;

double secondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double percentile95(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    return values[std::min(values.size() - 1, values.size() * 95 / 100)];
}

/// Everything of the benchmarks, made once and never deleted (the toolkit's clean-up at the
/// end of main destroys the windows).
struct Bench {
    std::filesystem::path config;
    TranscriptFixture fixture;
    std::shared_ptr<Memo> memo;
    wxFrame* frame = nullptr;
    TextViewArea* view = nullptr;
    Editor* memoEditor = nullptr;
    /// A field of the bar's kind that nothing listens to: what the toolkit's field costs.
    KaTextCtrl* plainField = nullptr;

    Bench() : config(makeConfig()), fixture(threeHourTranscriptShape()) {
        HotkeyManager::getInstance()->init(Converter::stdPath2wxstr(config) + "/");
        kastr words;
        for (int i = 0; i < 2000; ++i)
            words += i % 20 == 0 ? u"abcde " : u"memo ";
        Command::execute(DocumentCommand::createNewMemoCommand(fixture.text, words,
                                                               Document::computeParaStarts(words)));
        memo = fixture.text->getMemos().back();

        frame = new wxFrame(nullptr, wxID_ANY, "search bar", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
        view = TextViewArea::create(frame);
        memoEditor = new Editor(frame, 148);
        memoEditor->SetMinSize(wxSize(-1, 200));
        plainField =
            new KaTextCtrl(frame, wxID_ANY, wxString(), wxTE_PROCESS_ENTER | wxBORDER_NONE);
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(view, 1, wxEXPAND);
        sizer->Add(memoEditor, 0, wxEXPAND);
        sizer->Add(plainField, 0, wxEXPAND);
        frame->SetSizer(sizer);
        frame->SetClientSize(WIDTH, HEIGHT);
        frame->Show();
        FilterData data;
        data.setTexts(std::vector<std::shared_ptr<Text>>{fixture.text});
        view->getSingleFilter()->setData(data);
        memoEditor->addText(memo);
        memoEditor->renderAll(false, kastr());
        view->getSearchBarEditorController()->addEditor(memoEditor);
        waitUntil([&] { return view->IsShownOnScreen() && memoEditor->IsShownOnScreen(); });
        view->getEditor()->SetFocus();
        waitUntil([&] {
            return view->getSearchBarEditorController()->getCurrentEditor() == view->getEditor();
        });
        view->getSearchBar()->Show(true);
        frame->Layout();
        waitUntil([&] { return view->getSearchBar()->IsShownOnScreen(); });
    }
    static std::filesystem::path makeConfig() {
        CommandRegistry::installProjectHooks();
        MPVPlayer::setHeadlessOutput(true);
        const std::filesystem::path folder = std::filesystem::temp_directory_path() /
                                             ("ka-search-bar-bench-" + std::to_string(getpid()));
        std::filesystem::create_directories(folder);
        Inits::setMainPrefs(Converter::stdPath2wxstr(folder) + "/");
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(TRANSCRIPTION);
        modes->enabledMode(ANALYSIS);
        modes->setMode(ANALYSIS);
        return folder;
    }
    Editor* transcript() const { return view->getEditor(); }
    SearchBar* bar() const { return view->getSearchBar(); }
    void repaintBoth() {
        transcript()->Update();
        memoEditor->Update();
    }
    /// Puts the caret of the transcript at its start and the search back to nothing.
    void startOver() {
        bar()->getSearchField()->changeValue(wxString());
        bar()->setData({kastr(), 0});
        transcript()->getModel().setSearchString(kastr(), 0);
        memoEditor->getModel().setSearchString(kastr(), 0);
        transcript()->getModel().clearSelections();
        transcript()->setCaretPosition(0, fixture.text, false);
        repaintBoth();
    }
};

Bench& bench() {
    static Bench* instance = new Bench;
    return *instance;
}

void BM_TypeTermIntoTheBar(benchmark::State& state) {
    Bench& b = bench();
    wxTextCtrl* field = b.bar()->getSearchField()->textCtrl;
    std::vector<double> keys;
    bool whole = true;
    for (auto _ : state) {
        b.startOver();
        double total = 0;
        for (wxUniChar c : TYPED) {
            const auto start = std::chrono::steady_clock::now();
            field->WriteText(wxString(c));
            b.repaintBoth();
            const double seconds = secondsSince(start);
            keys.push_back(seconds);
            total += seconds;
        }
        whole = whole && b.bar()->getSearchField()->GetValue() == TYPED;
        state.SetIterationTime(total);
    }
    state.counters["key_p95_ms"] = percentile95(keys) * 1000;
    state.counters["whole_term"] = whole ? 1 : 0;
    state.counters["hits"] =
        b.transcript()->getModel().getSearchResults() + b.memoEditor->getModel().getSearchResults();
}
BENCHMARK(BM_TypeTermIntoTheBar)->Unit(benchmark::kMillisecond)->UseManualTime();

// What the controller does per key, done directly on the two editors.
void BM_TypeTermYardstick(benchmark::State& state) {
    Bench& b = bench();
    std::vector<double> keys;
    for (auto _ : state) {
        b.startOver();
        double total = 0;
        wxString typed;
        for (wxUniChar c : TYPED) {
            typed += c;
            const auto start = std::chrono::steady_clock::now();
            const kastr term = typed.length() < 2 ? kastr() : Converter::wxstr2kastr(typed);
            b.transcript()->getModel().setSearchString(term, 0);
            b.memoEditor->getModel().setSearchString(term, 0);
            if (!b.transcript()->getModel().updateSearchResult())
                b.transcript()->getModel().gotoNextSearchResult(false);
            b.repaintBoth();
            const double seconds = secondsSince(start);
            keys.push_back(seconds);
            total += seconds;
        }
        state.SetIterationTime(total);
    }
    state.counters["key_p95_ms"] = percentile95(keys) * 1000;
}
BENCHMARK(BM_TypeTermYardstick)->Unit(benchmark::kMillisecond)->UseManualTime();

// The six keys into a field of the same kind that nothing listens to: the part of a key that
// is the toolkit's field and no search at all.
void BM_TypeIntoAPlainField(benchmark::State& state) {
    Bench& b = bench();
    std::vector<double> keys;
    for (auto _ : state) {
        b.plainField->changeValue(wxString());
        double total = 0;
        for (wxUniChar c : TYPED) {
            const auto start = std::chrono::steady_clock::now();
            b.plainField->textCtrl->WriteText(wxString(c));
            const double seconds = secondsSince(start);
            keys.push_back(seconds);
            total += seconds;
        }
        state.SetIterationTime(total);
    }
    state.counters["key_p95_ms"] = percentile95(keys) * 1000;
}
BENCHMARK(BM_TypeIntoAPlainField)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_OneDirectSearchOfTheTranscript(benchmark::State& state) {
    Bench& b = bench();
    for (auto _ : state) {
        b.transcript()->getModel().setSearchString(kastr(), 0);
        const auto start = std::chrono::steady_clock::now();
        b.transcript()->getModel().setSearchString(u"abcde ", 0);
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_OneDirectSearchOfTheTranscript)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_NextAcrossTheEditors(benchmark::State& state) {
    Bench& b = bench();
    b.startOver();
    b.bar()->setData({REPLACED, 0});
    SearchBarEditorController& controller = *b.view->getSearchBarEditorController();
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        controller.gotoNextSearchResult(SearchBarEditorController::Direction::FORWARD);
        b.repaintBoth();
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_NextAcrossTheEditors)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_NextYardstick(benchmark::State& state) {
    Bench& b = bench();
    b.startOver();
    b.transcript()->getModel().setSearchString(REPLACED, 0);
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        b.transcript()->getModel().gotoNextSearchResult(true);
        b.repaintBoth();
        state.SetIterationTime(secondsSince(start));
    }
}
BENCHMARK(BM_NextYardstick)->Unit(benchmark::kMillisecond)->UseManualTime();

void BM_ReplaceAllAcrossTheEditors(benchmark::State& state) {
    Bench& b = bench();
    b.startOver();
    b.bar()->getReplacementField()->changeValue("vwxyz");
    int hits = 0;
    for (auto _ : state) {
        b.bar()->setData({REPLACED, 0});
        hits = b.transcript()->getModel().getSearchResults() +
               b.memoEditor->getModel().getSearchResults();
        const auto start = std::chrono::steady_clock::now();
        b.view->getSearchBarEditorController()->onSearchBarReplaceAll({b.bar()});
        state.SetIterationTime(secondsSince(start));
        CommandRegistry::undo(b.fixture.project);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_ReplaceAllAcrossTheEditors)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(5);

void BM_ReplaceAllYardstick(benchmark::State& state) {
    Bench& b = bench();
    b.startOver();
    for (auto _ : state) {
        b.transcript()->getModel().setSearchString(REPLACED, 0);
        b.memoEditor->getModel().setSearchString(REPLACED, 0);
        const auto start = std::chrono::steady_clock::now();
        Command* open = Command::execute(ContextCommand::createStartCommand(
            UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, b.fixture.project));
        b.transcript()->getModel().replaceAll(open, u"vwxyz");
        b.memoEditor->getModel().replaceAll(open, u"vwxyz");
        open->executeAndBundleWith(ContextCommand::createEndCommand(
            UNDO_CONTEXT_REPLACE_SEARCH_RESULTS, b.fixture.project));
        state.SetIterationTime(secondsSince(start));
        CommandRegistry::undo(b.fixture.project);
    }
}
BENCHMARK(BM_ReplaceAllYardstick)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);

} // namespace
