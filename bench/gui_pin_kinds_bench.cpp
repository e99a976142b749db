// The pin kinds as the user feels them, on projects with command stacks and headless players.
// - Typing with six table-selection pins open: the editor typing benchmark's keystroke to frame
//   (character event, the write buffer's commit at once, one paint of the visible part) in an
//   editor over the 600,000-unit transcript with 30,000 codings of 100 codes, while six pins of
//   absolute-frequency cells (the text and one of six codes, about 300 codings each) follow the
//   moved codings; their rebuilds and one paint of each pin's editor count. Target: p95 under
//   50 ms. Beside it in the same run, in alternating blocks, no target: the same keystrokes with
//   no pin open.
// - "Show more" on a 50-unit range in the middle of the same transcript, clicked until the button
//   disables; each click with one paint of the pin's editor. Targets: every click under 100 ms
//   while the shown range stays below 50,000 units, the click that reaches the whole transcript
//   under 1 s, and a click at most 2.3 times as costly where the range it widens is twice as long
//   (the medians of the clicks from 100,000 and from 200,000 units on).
// - Opening each kind (created, laid out, first painted): a document range of 2,000 units, the
//   comments of a text, a code, a group and an AI dialog (five memos of 400 words each), the
//   system prompt of AI meta information (400 words), and a table-selection pin on the cell of a
//   text with 3,000 codings of its one code (the pin shows all of them). Target: under 150 ms
//   each. Beside it, no target: an editor of the pin's theme filled with the same content alone.
// Needs a display (xvfb-run).
#include "GuiBenchSupport.h"
#include "TranscriptFixture.h"

#include "analysis/FilterData.h"
#include "analysis/TableCell.h"
#include "commands/CommandRegistry.h"
#include "controls/KaButton.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/DocRange.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "data/MetaInfo.h"
#include "data/MetaInfoRegistry.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "media/MPVPlayer.h"
#include "pgf/KaCanvas.h"
#include "pinboard/AIDialogCommentPin.h"
#include "pinboard/AIMetaInfoPin.h"
#include "pinboard/CodeCommentPin.h"
#include "pinboard/DocRangePin.h"
#include "pinboard/GroupCommentPin.h"
#include "pinboard/TableSelectionPin.h"
#include "pinboard/TextCommentPin.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/SafeCallAfter.h"
#include "utils/TempFolder.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using namespace guibench;

constexpr int LENGTH = 600000;
constexpr int WIDTH = 1280;
constexpr int HEIGHT = 800;
constexpr int PINS = 6;
constexpr int BLOCKS = 6;
constexpr int KEYSTROKES_PER_BLOCK = 60;
/// The middle of the text, inside a word (see the editor typing benchmark).
constexpr int CARET = LENGTH / 2 + 7;
constexpr int OPEN_SAMPLES = 9;

/// What every series needs once: the command layer's hooks, the texts, the preferences, the
/// call-after dispatcher and headless players.
void setUpOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    CommandRegistry::installProjectHooks();
    registerUiTextTables();
    Inits::setLanguage();
    CallAfterDispatcher::start(*wxTheApp);
    MPVPlayer::setHeadlessOutput(true);
    static PreferenceManager prefs(
        wxString::FromUTF8((TempFolder::get() / "pin-kinds-bench.pref").string()));
    mainPrefs = &prefs;
}

TranscriptShape longShape() {
    TranscriptShape s;
    s.length = LENGTH;
    s.paragraphs = LENGTH / 400;
    s.persons = 2;
    s.timestamps = LENGTH / 50;
    s.codings = 30000;
    s.codes = 100;
    s.comments = 500;
    s.italic = true;
    return s;
}

wxKeyEvent characterEvent(Editor* editor, wxChar c) {
    wxKeyEvent event(wxEVT_CHAR);
    event.m_keyCode = static_cast<int>(c);
    event.m_uniChar = c;
    event.SetEventObject(editor);
    event.SetId(editor->GetId());
    return event;
}

wxFrame* shownFrame(const wxString& title, const wxPoint& at, const wxSize& size) {
    auto* frame = new wxFrame(nullptr, wxID_ANY, title, at, size);
    frame->SetSizer(new wxBoxSizer(wxHORIZONTAL));
    frame->Show();
    waitUntil([&] { return frame->IsShownOnScreen(); });
    return frame;
}

void destroy(wxWindow* window) {
    window->Destroy();
    dispatchPending();
}

kastr wordsOf(int count) {
    kastr words;
    for (int i = 0; i < count; ++i)
        words += i % 12 == 11 ? u"word\u2029" : u"word ";
    return words;
}

void BM_TypingWithTablePins(benchmark::State& state) {
    setUpOnce();
    TranscriptFixture fixture(longShape());
    wxFrame* frame = shownFrame("editor", wxPoint(0, 0), wxSize(WIDTH, HEIGHT));
    auto* editor = new Editor(frame, wxID_ANY);
    editor->setEditorStyle(0x434);
    frame->GetSizer()->Add(editor, 1, wxEXPAND);
    frame->SetClientSize(WIDTH, HEIGHT);
    frame->Layout();
    waitUntil([&] { return editor->GetClientSize() == wxSize(WIDTH, HEIGHT); });
    editor->setData({DocRange(fixture.text, Range(0, 0))});
    editor->renderAll(false, kastr());
    editor->activate(true);
    wxFrame* board = shownFrame("board", wxPoint(0, 0), wxSize(1500, 600));

    std::vector<TableSelectionPin*> pins;
    const auto openPins = [&] {
        for (int p = 0; p < PINS; ++p) {
            const std::shared_ptr<Code>& code = fixture.codes[static_cast<std::size_t>(p)];
            TableFilterData filter;
            filter.setTexts(std::vector<std::shared_ptr<Text>>{fixture.text});
            filter.setCodes(std::vector<std::shared_ptr<Code>>{code});
            auto* pin = TableSelectionPin::create(
                board, TableCell(Calculation::FREQUENCY_ABSOLUTE, fixture.text, code, filter));
            board->GetSizer()->Add(pin, 1, wxEXPAND);
            pins.push_back(pin);
        }
        board->Layout();
        dispatchPending();
    };
    const auto closePins = [&] {
        for (TableSelectionPin* pin : pins) {
            board->GetSizer()->Detach(pin);
            pin->Destroy();
        }
        pins.clear();
        dispatchPending();
    };

    wxBitmap bitmap(WIDTH, HEIGHT, 24);
    wxMemoryDC dc(bitmap);
    std::vector<double> withPins;
    std::vector<double> withoutPins;
    int rebuilds = 0;
    int shownCodings = 0;
    for (auto _ : state) {
        for (int block = 0; block < BLOCKS; ++block) {
            const bool pinned = block % 2 == 0;
            if (pinned)
                openPins();
            editor->setCaretPositionAndScroll(CARET, fixture.text, 2);
            paint(*editor, dc);
            std::vector<int> buildsBefore;
            for (TableSelectionPin* pin : pins)
                buildsBefore.push_back(pin->getBuildCount());
            for (int i = 0; i < KEYSTROKES_PER_BLOCK; ++i) {
                const wxChar c = i % 6 == 5 ? wxChar(' ') : wxChar('a' + i % 23);
                wxKeyEvent event = characterEvent(editor, c);
                const auto start = Clock::now();
                editor->ProcessWindowEvent(event);
                editor->writeBuffer();
                paint(*editor, dc);
                for (TableSelectionPin* pin : pins)
                    paint(*pin->getEditor(), dc);
                (pinned ? withPins : withoutPins).push_back(millis(Clock::now() - start));
            }
            if (pinned) {
                for (std::size_t p = 0; p < pins.size(); ++p)
                    rebuilds += pins[p]->getBuildCount() - buildsBefore[p];
                shownCodings =
                    static_cast<int>(pins.front()->getEditor()->getModel().getData().size());
                closePins();
            }
        }
    }
    report(state, "typed_with_pins", withPins, {95, 99});
    report(state, "typed_without_pins", withoutPins, {95, 99});
    state.counters["pin_rebuilds"] = rebuilds;
    state.counters["codings_per_pin"] = shownCodings;
    destroy(board);
    destroy(frame);
}
BENCHMARK(BM_TypingWithTablePins)->Unit(benchmark::kMillisecond)->Iterations(1);

void BM_ShowMoreUntilWhole(benchmark::State& state) {
    setUpOnce();
    TranscriptFixture fixture(longShape());
    wxFrame* board = shownFrame("board", wxPoint(0, 0), wxSize(500, 800));
    wxBitmap bitmap(500, 800, 24);
    wxMemoryDC dc(bitmap);
    std::vector<double> below50k;
    std::vector<double> from100k;
    std::vector<double> from200k;
    double wholeClick = 0;
    int clicks = 0;
    for (auto _ : state) {
        auto* pin = DocRangePin::create(board, DocRange(fixture.text, Range(CARET, 50)));
        board->GetSizer()->Add(pin, 1, wxEXPAND);
        board->Layout();
        dispatchPending();
        while (pin->getShowMoreButton()->IsEnabled()) {
            const int before = pin->getShownRange().getLength();
            const auto start = Clock::now();
            pin->showMore();
            paint(*pin->getEditor(), dc);
            const double took = millis(Clock::now() - start);
            ++clicks;
            const int after = pin->getShownRange().getLength();
            if (after < 50000)
                below50k.push_back(took);
            if (before >= 100000 && before < 110000)
                from100k.push_back(took);
            if (before >= 200000 && before < 220000)
                from200k.push_back(took);
            if (!pin->getShowMoreButton()->IsEnabled())
                wholeClick = took;
            if (after <= before)
                break; // a step that widens nothing would never end
        }
        state.counters["whole_shown"] = pin->getShownRange().getLength() == LENGTH ? 1 : 0;
        board->GetSizer()->Detach(pin);
        destroy(pin);
    }
    report(state, "below_50k", below50k);
    state.counters["whole_click_ms"] = wholeClick;
    state.counters["at_100k_median_ms"] = median(from100k);
    state.counters["at_200k_median_ms"] = median(from200k);
    state.counters["ratio_2x"] = median(from200k) / median(from100k);
    state.counters["clicks"] = clicks;
    destroy(board);
}
BENCHMARK(BM_ShowMoreUntilWhole)->Unit(benchmark::kMillisecond)->Iterations(1);

/// The items of every kind the pins open on, over a transcript of 160,000 units with 3,000
/// codings of one code.
struct OpenItems {
    explicit OpenItems(TranscriptFixture& fixture) : text(fixture.text) {
        const std::shared_ptr<Project>& project = fixture.project;
        code = fixture.codes.front();
        group = GroupRegistry::create(u"Group", project);
        dialog = std::make_shared<AIDialog>(u"Dialog", project);
        AIDialogRegistry::insert(dialog);
        info = MetaInfoRegistry::createAndInsertAIMetaInfo(
            std::make_shared<LLM>(LLM{1, "Model", "m-1", "1", "0"}), project);
        const kastr words = wordsOf(400);
        info->getPromptText()->setContent(words, Document::computeParaStarts(words));
        for (const std::shared_ptr<Memoable>& owner :
             std::vector<std::shared_ptr<Memoable>>{fixture.text, code, group, dialog})
            for (int m = 0; m < 5; ++m) {
                auto memo = std::make_shared<Memo>(owner);
                memo->setContent(words, Document::computeParaStarts(words));
                owner->addMemo(memo);
            }
        filter.setTexts(std::vector<std::shared_ptr<Text>>{fixture.text});
        filter.setCodes(std::vector<std::shared_ptr<Code>>{code});
    }
    std::shared_ptr<Text> text;
    std::shared_ptr<Code> code;
    std::shared_ptr<Group> group;
    std::shared_ptr<AIDialog> dialog;
    std::shared_ptr<AIMetaInfo> info;
    TableFilterData filter;
};

void BM_OpenEachKind(benchmark::State& state) {
    setUpOnce();
    TranscriptShape shape = threeHourTranscriptShape();
    shape.codes = 1;
    TranscriptFixture fixture(shape);
    OpenItems items(fixture);
    wxFrame* board = shownFrame("board", wxPoint(0, 0), wxSize(500, 800));

    struct Kind {
        const char* name;
        std::function<Pin*()> open;
    };
    const int middle = fixture.text->getContentLength() / 2;
    const std::vector<Kind> kinds = {
        {"range",
         [&] { return DocRangePin::create(board, DocRange(items.text, Range(middle, 2000))); }},
        {"text", [&] { return TextCommentPin::create(board, items.text); }},
        {"code", [&] { return CodeCommentPin::create(board, items.code); }},
        {"group", [&] { return GroupCommentPin::create(board, items.group); }},
        {"dialog", [&] { return AIDialogCommentPin::create(board, items.dialog); }},
        {"meta_info", [&] { return AIMetaInfoPin::create(board, items.info); }},
        {"table",
         [&] {
             return TableSelectionPin::create(
                 board,
                 TableCell(Calculation::FREQUENCY_ABSOLUTE, items.text, items.code, items.filter));
         }},
    };
    for (auto _ : state) {
        for (const Kind& kind : kinds) {
            std::vector<double> opened;
            std::vector<double> alone;
            EditorData content;
            Theme theme = Theme::TRANSCRIPT_EDITOR;
            for (int s = 0; s < OPEN_SAMPLES; ++s) {
                const auto start = Clock::now();
                Pin* pin = kind.open();
                board->GetSizer()->Add(pin, 1, wxEXPAND);
                board->Layout();
                pin->Update();
                pin->getCanvas()->Update();
                pin->getEditor()->Update();
                opened.push_back(millis(Clock::now() - start));
                content = pin->getEditor()->getModel().getData();
                theme = pin->getEditor()->getTheme();
                board->GetSizer()->Detach(pin);
                destroy(pin);
            }
            for (int s = 0; s < OPEN_SAMPLES; ++s) {
                const auto start = Clock::now();
                auto* editor = new Editor(board, wxID_ANY, theme);
                board->GetSizer()->Add(editor, 1, wxEXPAND);
                board->Layout();
                editor->setData(content);
                editor->renderAll(false, kastr());
                editor->Update();
                alone.push_back(millis(Clock::now() - start));
                board->GetSizer()->Detach(editor);
                destroy(editor);
            }
            state.counters[std::string(kind.name) + "_open_median_ms"] = median(opened);
            state.counters[std::string(kind.name) + "_open_max_ms"] =
                *std::max_element(opened.begin(), opened.end());
            state.counters[std::string(kind.name) + "_editor_alone_median_ms"] = median(alone);
            state.counters[std::string(kind.name) + "_blocks"] = double(content.size());
        }
    }
    destroy(board);
}
BENCHMARK(BM_OpenEachKind)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
