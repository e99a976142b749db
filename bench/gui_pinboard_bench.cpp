// The pin popup and a pin as the user feels them, on a project with command stacks: a popup of
// 1,000 (and 2,000) waiting items of every kind, pushed while it is hidden, then opened (laid out
// and painted); the pushes themselves; highlighting the last entry (scrolled into view and
// repainted); removing the unpinned entries with every second one pinned. A pin of one memo of
// 2,000 words created, laid out and first painted. Targets: open, pushes and removal under
// 100 ms at 1,000 items, the highlight under 16 ms, each growing at most 2.3 times to 2,000
// items; the pin under 150 ms. Yardsticks in the same run, no targets: the same entities laid
// out once on an option canvas of the popup's width, and an editor of the same theme filled
// with the same memo alone.
//
// The board itself, 900 wide (three pins) with 1,000 (and 2,000) items of mixed kinds waiting
// in its popup, all through the program's pin request: pinning one more item until the board
// and its open popup are painted (under 150 ms, at most 2.3 times that at 2,000 items); pinning
// again the item waiting at the bottom, highlighted, scrolled to and shown (under 50 ms);
// opening the hidden board (under 100 ms); swapping the popup's first entry into the row with
// a real click (under 200 ms); shrinking to 600 and widening back to 900, each step (under
// 150 ms); closing with every second item unpinned, and clearing (each under 200 ms). Needs a
// display (xvfb-run); the swap's click reaches the popup only with a window manager
// (tests/dialogs/run-with-window-manager.sh), without one it reports an error and no figure.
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
#include "entityrows/PaintedEntity.h"
#include "gui/GuiSizes.h"
#include "gui/PPISupport.h"
#include "media/MPVPlayer.h"
#include "pgf/KaOptionCanvas.h"
#include "pgf/PaintedBoxSizer.h"
#include "pgf/PaintedPanel.h"
#include "pgf/PaintedScope.h"
#include "pgf/PaintedSizer.h"
#include "pinboard/Pin.h"
#include "pinboard/PinBoard.h"
#include "pinboard/PinEntityFactory.h"
#include "pinboard/PinPopup.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/PinRequests.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/SafeCallAfter.h"
#include "utils/TempFolder.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/uiaction.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using guibench::Clock;
using guibench::millis;
using guibench::report;
using guibench::waitUntil;

// The memo text built from this many words is 10,000 units long, since "word" and the one
// character after it take five units.
constexpr int MEMO_WORDS = 2000;
constexpr int SAMPLES = 9;
/// Items of the project: the largest popup, the row and every sample's new item.
constexpr int ITEMS = 2100;

/// A pin of one document shown whole.
class MemoPin : public Pin {
public:
    // The constructor only stores its arguments. init runs once the object is complete, so a
    // virtual call made from there reaches this class's buildContent with text already set.
    static MemoPin* create(wxWindow* parent, const std::shared_ptr<Text>& text) {
        // The range starts at 0 and is as long as the content, so the item names the document from
        // end to end.
        const Pinable item(DocRange(text, Range(0, static_cast<int>(text->getContent().size()))));
        auto* pin = new MemoPin(parent, item, text);
        pin->init(PinEntityFactory::createPinEntity(item, Theme::ENTITY_LIGHT));
        pin->applyTheme(Theme::RANGE_PIN);
        return pin;
    }
    // Clearing first means that a second call shows the text once instead of appending it again.
    // The text has to be in the editor before renderAll runs.
    void buildContent() override {
        editor->clear();
        editor->addText(text);
        editor->renderAll(false, kastr());
    }

private:
    // Private, so that a pin comes only from create, which also gives it its entity and theme.
    MemoPin(wxWindow* parent, const Pinable& item, std::shared_ptr<Text> shown)
        : Pin(parent, item), text(std::move(shown)) {}
    // Shared ownership keeps the text alive as long as the pin, which reads it again whenever its
    // content is built.
    std::shared_ptr<Text> text;
};

// Gives the index as a kastr, so that it can be appended to the u"" names of the items.
kastr number(int i) {
    return Converter::str2kastr(std::to_string(i));
}

/// A project of 2,100 items of every kind (texts, groups, codes, ranges, table cells, AI dialogs
/// and AI meta information in turn), a memo of 2,000 words, and a shown board with its popup.
struct PinboardWindow {
    // mainPrefs points into this object without owning it, so it has to live as long as anything
    // reads the preferences.
    std::unique_ptr<PreferenceManager> prefs;
    std::shared_ptr<Project> project;
    // The single long text that the ranges and table cells refer to and that the pin and editor
    // series show.
    std::shared_ptr<Text> memo;
    // Item i is of kind i % 7, and the benchmarks address items by index. They also hold
    // references into this vector, so it must not grow after the constructor.
    std::vector<Pinable> items;
    wxFrame* board = nullptr;
    PinPopup* popup = nullptr;

    // Needs a running application object, because wxTheApp is dereferenced here. Hooks, texts and
    // preferences are set up before the project and its items are created.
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
        // Every twelfth word ends a paragraph: i = 11, 23 and so on up to 1991. That makes 166
        // separators, with the last eight words in a paragraph of their own.
        for (int i = 0; i < MEMO_WORDS; ++i)
            words += i % 12 == 11 ? u"word\u2029" : u"word ";
        memo = DocumentRegistry::createText(u"Memo", words, Document::computeParaStarts(words),
                                            project);
        DocumentRegistry::insert(memo, -1, project, false);
        // Table cells take the code that was made two items earlier, as case 2 runs before case 4
        // in each round of seven: cell 4 uses "Code 2", cell 11 uses "Code 9".
        std::shared_ptr<Code> column = CodeRegistry::create(project->getRootCode(), u"Column");
        for (int i = 0; i < ITEMS; ++i) {
            // The kinds are spread evenly, so a prefix of the items is a fair mix: the first 1,000
            // hold 143 of each of the kinds 0 to 5 and 142 of the last one.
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
                // Four units from i on. The starts lie seven apart (3, 10, 17), so no two ranges
                // are equal or overlap, and the largest, 2096, is still well inside the 10,000
                // units of the memo.
                items.emplace_back(DocRange(memo, Range(i, 4)));
                break;
            case 4:
                // The cells share text, calculation and an empty filter; the code alone tells them
                // apart.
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
                // The index goes into two fields of the model, so that each item is made from a
                // model of its own.
                items.emplace_back(MetaInfoRegistry::createAndInsertAIMetaInfo(
                    std::make_shared<LLM>(LLM{i, "Model", "m-" + std::to_string(i), "1", "0"}),
                    project));
                break;
            }
        }
        board = new wxFrame(nullptr, wxID_ANY, "board", wxPoint(0, 0), wxSize(1000, 900));
        board->SetSizer(new wxBoxSizer(wxVERTICAL));
        board->Show();
        // The popup is created only after its parent frame has been given the time to appear on
        // screen.
        waitUntil([&] { return board->IsShownOnScreen(); });
        popup = new PinPopup(board);
    }

    // Replaces the content of the popup by the first count items, in order, without opening it.
    // With everySecondPinned the odd indexes are pinned: 500 of 1,000. The count must not exceed
    // the number of items, as the index is not checked.
    void fill(int count, bool everySecondPinned) {
        popup->clear();
        for (int i = 0; i < count; ++i) {
            PinViewState state;
            state.pinned = everySecondPinned && i % 2 == 1;
            popup->pushPin(items[static_cast<std::size_t>(i)], state);
        }
    }
    // Opening, the wait for the popup to appear and its painting are one step, so a clock around
    // this call covers all three.
    void open() {
        popup->open(wxPoint(40, 40));
        waitUntil([&] { return popup->IsShownOnScreen(); });
        paintPopup();
    }
    // Hides the popup but keeps its entries. The pending events are handled here so that they do
    // not run inside the next measured stretch.
    void close() {
        popup->Hide();
        guibench::dispatchPending();
    }
    // Refresh only marks the canvas as outdated; the Update calls make the painting happen now,
    // before the caller stops its clock.
    void paintPopup() {
        popup->getCanvas()->Refresh();
        popup->Update();
        popup->getCanvas()->Update();
    }
};

// Built on the first call and shared by all the series of this file, so each of them has to bring
// the popup or board into its own starting state. It is never deleted, so no window or project is
// torn down during static destruction at exit.
PinboardWindow& window() {
    static PinboardWindow* shared = new PinboardWindow;
    return *shared;
}

// Measures the pushes alone, with the popup hidden and nothing laid out on screen.
void BM_PopupPushes(benchmark::State& state) {
    PinboardWindow& w = window();
    const int count = static_cast<int>(state.range(0));
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            w.close();
            // Emptied before the clock starts, so the clear at the head of fill finds nothing left
            // to remove and the sample is the cost of the pushes.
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
// One iteration only: the function takes its nine samples itself and leaves set-up outside them.
// The framework's own time includes that set-up, so the figures to read are the reported counters.
BENCHMARK(BM_PopupPushes)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Each sample fills the hidden popup anew, so that every opening has a fresh list to lay out. The
// popup stays open at the end; the series that use it next close it first.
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
    // Tells whether the list outgrew the popup, which is what the opening is meant to be measured
    // with.
    state.counters["scroll_bar"] = w.popup->getCanvas()->hasToScroll() ? 1 : 0;
}
BENCHMARK(BM_PopupOpen)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_PopupHighlightLast(benchmark::State& state) {
    PinboardWindow& w = window();
    const int count = static_cast<int>(state.range(0));
    w.close();
    w.fill(count, false);
    w.open();
    // The popup was filled in index order, so with 1,000 entries the bottom one is item 999.
    const Pinable& last = w.items[static_cast<std::size_t>(count - 1)];
    const Pinable& first = w.items[0];
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            // Untimed reset: the mark is taken off the last entry, the first is highlighted with
            // scrolling, and the result is painted. Without it, later samples would start at the
            // bottom and have nothing to scroll.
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
    // The position after the last sample; a value above zero shows that the highlight did scroll
    // the list.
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
            // Every sample needs a full popup again, because the removal before it took out half
            // of the entries: 1,000 become 500.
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

// The cost of the entities without the popup around them: creating them, adding them to a plain
// vertical sizer and laying it out. No painting is in this figure, unlike in the popup's opening.
void BM_EntitiesYardstick(benchmark::State& state) {
    PinboardWindow& w = window();
    const int count = static_cast<int>(state.range(0));
    auto* frame = new wxFrame(w.board, wxID_ANY, "yardstick", wxPoint(0, 0), wxSize(400, 400));
    auto* canvas = new KaOptionCanvas(frame, wxID_ANY, 0, wxEmptyString, true);
    // Layout is left to the one explicit reLayout after all the entities have been added.
    canvas->setAutoLayout(false);
    canvas->setSizer(PaintedBoxSizer::create(10, wxVERTICAL));
    frame->Show();
    waitUntil([&] { return frame->IsShownOnScreen(); });
    const int width = (TABLE_BASE_WITH + DIALOG_PADDING_SMALL_BASE + DIALOG_PADDING_SMALL_BASE)
                          .get(ElementStyle::normal);
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            // Drops the entities of the sample before, outside the clock. The sizer set above has
            // to outlast this call, since it is fetched again for the next entities.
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
    // Destroying a frame is deferred by the toolkit, so the pending events are run before the next
    // series starts.
    frame->Destroy();
    guibench::dispatchPending();
}
BENCHMARK(BM_EntitiesYardstick)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

// The clock runs from the creation of the pin to the first painting of the pin, its canvas and its
// editor. Destroying it comes after the clock has stopped.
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

// Goes through the same steps as the pin series with a bare editor and the same memo, so the
// difference between the two figures is what the pin adds.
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

// --- The board ---

constexpr int ROW = 3;
// Three pins of 300 fill this width exactly, which is why fill expects ROW pins in the row.
constexpr int BOARD_WIDTH = 900;

/// The pin board of the shared window's frame, filled through the program's pin request.
struct Board {
    PinboardWindow& w;
    // Handed out by PinBoard and not owned here.
    PinBoard* board;

    // A missing board ends the run with an exception, as do the other failed checks here, so that
    // no figure is reported for a scene that was never set up.
    Board() : w(window()), board(createBoard()) {
        if (!board)
            throw std::runtime_error("no pin board");
    }
    /// At density 1 a pin is 300 wide: three of them fill the row.
    static PinBoard* createBoard() {
        // Set before the board is asked for, so that its sizes do not depend on the display the
        // benchmark runs on.
        PPISupport::setDensitySource([](const wxWindow*) { return 1.0; });
        return PinBoard::getInstance(window().board);
    }
    PinPopup* popup() const { return board->getPopup(); }
    // The board decides where the item goes: in fill the first three requests land in the row and
    // later ones wait in the popup.
    void pin(const Pinable& item) { PinRequests::get().addPinable(item, DocRange(), u"", 0); }
    /// Paints the row and, when shown, the popup.
    void paint() {
        // Each pin is updated on its own after the board, so that its painting also falls inside
        // the caller's clock. A hidden popup is skipped.
        board->Refresh();
        board->Update();
        for (Pin* p : board->getPins())
            p->Update();
        if (popup()->IsShown()) {
            popup()->getCanvas()->Refresh();
            popup()->Update();
            popup()->getCanvas()->Update();
        }
    }
    // Waits for two sizes: the one the toolkit reports and the one the board itself last recorded.
    // The first alone could be met before the board has reacted to its new width.
    void resizeTo(int width) {
        board->SetSize(wxSize(width, PinBoard::INITIAL_HEIGHT));
        if (!waitUntil(
                [&] { return board->GetSize().x == width && board->getLastSize().x == width; }))
            throw std::runtime_error("the board did not take its width");
    }
    /// Empties the board, sets it 900 wide and pins the row's three items and the waiting
    /// ones; the last one through the request, so the popup stands open under the row.
    void fill(int waiting, bool everySecondPinned) {
        // The series share one board, so whatever the one before left in the row or popup goes
        // first. A board that was closed is opened again below.
        board->clear();
        if (!board->IsShown())
            board->open();
        if (!waitUntil([&] { return board->IsShownOnScreen(); }))
            throw std::runtime_error("the board is not shown");
        guibench::dispatchPending();
        // The width has to be right before the first request, because it settles how many items go
        // into the row and how many wait.
        resizeTo(BOARD_WIDTH);
        for (int i = 0; i < ROW; ++i)
            pin(w.items[static_cast<std::size_t>(i)]);
        if (static_cast<int>(board->getPins().size()) != ROW)
            throw std::runtime_error("the row does not hold three pins");
        // Pinning in the row goes by place, so only the middle one of the three pins becomes
        // pinned.
        if (everySecondPinned)
            for (std::size_t i = 0; i < board->getPins().size(); ++i)
                board->getPins()[i]->setPinned(i % 2 == 1);
        // These go straight into the popup, which is cheaper than a request for each. With 1,000
        // waiting the loop pushes items 3 to 1001, which are 999, and the request below adds item
        // 1002.
        for (int i = ROW; i < ROW + waiting - 1; ++i) {
            PinViewState state;
            state.pinned = everySecondPinned && i % 2 == 1;
            popup()->pushPin(w.items[static_cast<std::size_t>(i)], state);
        }
        pin(w.items[static_cast<std::size_t>(ROW + waiting - 1)]);
        // The measurements start with nothing highlighted.
        board->unhighlightPinable();
        if (!waitUntil([&] { return popup()->IsShown() && board->IsShownOnScreen(); }))
            throw std::runtime_error("board or popup not shown");
        paint();
        guibench::dispatchPending();
    }
    // Lets the reader check that the scene was as intended: after a fill with 1,000, three pins in
    // the row, 1,000 waiting and pins 300 wide.
    void counters(benchmark::State& state) const {
        state.counters["row"] = double(board->getPins().size());
        state.counters["waiting"] = double(popup()->size());
        state.counters["pin_width"] = double(board->getPinWidth());
    }
};

// Kept for the whole run and never deleted, like the shared window it refers to.
Board& theBoard() {
    static Board* shared = new Board;
    return *shared;
}

// The popup is not refilled between samples and grows by one each time: from 1,000 waiting items
// the nine samples end at 1,009.
void BM_BoardPinOneMore(benchmark::State& state) {
    Board& b = theBoard();
    const int waiting = static_cast<int>(state.range(0));
    b.fill(waiting, false);
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            // The first items that fill has not used. The highest index is 3 + 2000 + 8 = 2011,
            // which the 2,100 items of the project cover.
            const Pinable& item = b.w.items[static_cast<std::size_t>(ROW + waiting + s)];
            b.board->unhighlightPinable();
            guibench::dispatchPending();
            const auto start = Clock::now();
            b.pin(item);
            // The popup is already open here, so being shown proves nothing; the wait also asks
            // for the new item.
            if (!waitUntil([&] { return b.popup()->IsShown() && b.popup()->contains(item); }))
                throw std::runtime_error("the new item is not waiting");
            b.paint();
            samples.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "pin_one_more", samples);
    b.counters(state);
}
BENCHMARK(BM_BoardPinOneMore)->Arg(1000)->Arg(2000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BoardPinAgainBottom(benchmark::State& state) {
    Board& b = theBoard();
    const int waiting = static_cast<int>(state.range(0));
    b.fill(waiting, false);
    // The first item behind the row, which fill put at the head of the popup.
    const Pinable& top = b.w.items[ROW];
    const Pinable& bottom = b.w.items[static_cast<std::size_t>(ROW + waiting - 1)];
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            // Back at the top of the list, with nothing highlighted.
            b.board->highlightPinable(top, true);
            // The highlight was wanted only for its scrolling and is taken off again.
            b.board->unhighlightPinable();
            b.paint();
            guibench::dispatchPending();
            const auto start = Clock::now();
            b.pin(bottom);
            if (!waitUntil([&] { return b.popup()->IsShown(); }))
                throw std::runtime_error("the popup is not shown");
            b.paint();
            samples.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "pin_again_bottom", samples);
    // The optional highlight is tested before it is compared, so having none counts as 0. A 1
    // means that the last request marked the bottom item.
    state.counters["highlighted"] =
        b.board->getHighlighted() && *b.board->getHighlighted() == bottom ? 1 : 0;
    state.counters["scrolled_to"] = double(b.popup()->getCanvas()->getScrollPos().y);
    b.counters(state);
    // The board is shared, so the mark must not be carried into the next series.
    b.board->unhighlightPinable();
}
BENCHMARK(BM_BoardPinAgainBottom)
    ->Arg(1000)
    ->Arg(2000)
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

void BM_BoardOpenHidden(benchmark::State& state) {
    Board& b = theBoard();
    const int waiting = static_cast<int>(state.range(0));
    b.fill(waiting, false);
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            // Hidden by the toolkit, not closed: a closing would drop the unpinned items.
            b.popup()->Hide();
            b.board->Hide();
            if (!waitUntil([&] { return !b.board->IsShownOnScreen(); }))
                throw std::runtime_error("the board stays shown");
            guibench::dispatchPending();
            // The clock covers showing the board again and painting it, together with the popup if
            // that is shown by then.
            const auto start = Clock::now();
            b.board->open();
            if (!waitUntil([&] { return b.board->IsShownOnScreen(); }))
                throw std::runtime_error("the board is not shown");
            b.paint();
            samples.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "open_hidden", samples);
    b.counters(state);
}
BENCHMARK(BM_BoardOpenHidden)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_BoardSwapIntoRow(benchmark::State& state) {
    Board& b = theBoard();
    const int waiting = static_cast<int>(state.range(0));
    b.fill(waiting, false);
    wxUIActionSimulator sim;
    std::vector<double> samples;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            PinPopup* popup = b.popup();
            // Positions are read from the laid-out canvas further down, so a layout still pending
            // would give a place that is about to change.
            if (!waitUntil([&] { return popup->IsShownOnScreen() && !popup->isLayoutPending(); }))
                throw std::runtime_error("the popup is not shown");
            b.paint();
            // The first entry, whatever item the last swap left there, scrolled into view.
            const Pinable item = b.board->getAllPinables()[ROW];
            // Scrolls the entry into view, since a real click can only hit what is visible; the
            // mark itself is removed at once.
            b.board->highlightPinable(item, true);
            b.board->unhighlightPinable();
            if (!waitUntil([&] { return popup->IsShownOnScreen() && !popup->isLayoutPending(); }))
                throw std::runtime_error("the popup is not shown");
            b.paint();
            std::optional<wxRect> rect;
            // Polls until the entry has a rectangle. An entry that is not found, or is no sizer,
            // makes the cast give null, and the search is tried again.
            waitUntil([&] {
                auto* entry = dynamic_cast<PaintedSizer*>(popup->findEntry(item));
                if (!entry)
                    return false;
                const Painted* body = PinEntityFactory::findLastEntity(entry);
                for (const PaintedScope& scope :
                     popup->getCanvas()->getPaintedPanel()->getTreeScopes())
                    if (scope.getId() == PaintedEntity::BODY_SCOPE &&
                        scope.getReference().getPainted() == body)
                        rect = scope.getRect();
                return rect.has_value();
            });
            if (!rect)
                throw std::runtime_error("the first entry is not laid out");
            // Aims 12 pixels in from the left edge at half height, so a body 44 high is hit 22
            // below its top. The rectangle is in the scrolled canvas's coordinates and has to be
            // turned into screen ones.
            const wxPoint at = popup->getCanvas()->virtualToScreenPos(
                rect->GetPosition() + wxPoint(12, rect->height / 2));
            sim.MouseMove(at);
            // The simulated move arrives with a delay; clicking earlier could hit whatever lay
            // under the old position.
            waitUntil([&] { return wxGetMousePosition() == at; });
            guibench::dispatchPending();
            const auto start = Clock::now();
            // The clock starts at the click, so finding the entry and moving the pointer are not
            // counted.
            sim.MouseClick();
            if (!waitUntil([&] { return b.board->isOnBoard(item); })) {
                // A display whose pointer does not reach the popup: no figure rather than a
                // wrong one.
                state.SkipWithError("the click did not swap the entry into the row");
                return;
            }
            b.paint();
            samples.push_back(millis(Clock::now() - start));
            // The next sample must not start while the button still counts as pressed.
            waitUntil([] { return !wxGetMouseState().LeftIsDown(); });
        }
    }
    report(state, "swap_into_row", samples);
    b.counters(state);
}
BENCHMARK(BM_BoardSwapIntoRow)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Times the two directions separately on the same filled board. At 600 there is room for two pins
// of 300, so items have to move between row and popup at each step.
void BM_BoardResize(benchmark::State& state) {
    Board& b = theBoard();
    const int waiting = static_cast<int>(state.range(0));
    b.fill(waiting, false);
    std::vector<double> shrink;
    std::vector<double> widen;
    double rowWhenNarrow = 0;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            guibench::dispatchPending();
            auto start = Clock::now();
            b.resizeTo(600);
            b.paint();
            shrink.push_back(millis(Clock::now() - start));
            // Read between the two clocks, while the board is still narrow.
            rowWhenNarrow = double(b.board->getPins().size());
            guibench::dispatchPending();
            start = Clock::now();
            b.resizeTo(BOARD_WIDTH);
            b.paint();
            widen.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "shrink", shrink);
    report(state, "widen", widen);
    state.counters["row_at_600"] = rowWhenNarrow;
    b.counters(state);
}
BENCHMARK(BM_BoardResize)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

// Both actions use up the content, so the board is filled anew before each of them, outside the
// clock.
void BM_BoardCloseAndClear(benchmark::State& state) {
    Board& b = theBoard();
    const int waiting = static_cast<int>(state.range(0));
    std::vector<double> closing;
    std::vector<double> clearing;
    double left = 0;
    double popupLeft = 0;
    for (auto _ : state) {
        for (int s = 0; s < SAMPLES; ++s) {
            b.fill(waiting, true);
            auto start = Clock::now();
            // The wait below is part of the sample: closing counts as finished when the board is
            // no longer shown.
            b.board->ok();
            if (!waitUntil([&] { return !b.board->IsShown(); }))
                throw std::runtime_error("the board stays shown");
            closing.push_back(millis(Clock::now() - start));
            popupLeft = b.popup()->IsShown() ? 1 : 0;
            // Taken after the clock and before the next fill replaces what the closing left.
            left = double(b.board->getAllPinables().size());
            b.fill(waiting, true);
            start = Clock::now();
            b.board->clear();
            b.paint();
            clearing.push_back(millis(Clock::now() - start));
        }
    }
    report(state, "close", closing);
    report(state, "clear", clearing);
    state.counters["left_after_close"] = left;
    state.counters["popup_shown_after_close"] = popupLeft;
}
BENCHMARK(BM_BoardCloseAndClear)->Arg(1000)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace
