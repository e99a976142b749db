// Coding from the code manager and the person hotkeys, in real windows: a 600,000-unit
// transcript with 30,000 codings in a real editor beside a real code manager with 5,000 codes.
// - A coding click: from CLICK_CODE (the manager's notification for a clicked row, the editor's
//   selection waiting) to the recounted row and one paint of what the editor asked to repaint
//   (clipped to the box of its requests, as the toolkit's paint would be).
//   Yardstick in the same run: `PassageCommand::executeNewCoding` on the same range.
// - A person hotkey at the caret (Alt+1 through the application's key catchers, transcription
//   mode). Yardstick in the same run: the person chain alone.
// Targets: each at most 3 times its yardstick and under 16 ms (a frame). Every step is undone
// outside the timing. For reading the click's figure: the click without the paint, and one paint
// alone.
#include "TranscriptFixture.h"
#include "commands/AssignPersonCommand.h"
#include "commands/CommandChain.h"
#include "commands/CommandRegistry.h"
#include "commands/PassageCommand.h"
#include "commands/UndoContexts.h"
#include "controllers/CodeManagerEditorController.h"
#include "controllers/TextManagerEditorController.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "entityrows/PaintedCode.h"
#include "gui/DrawingSupport.h"
#include "gui/GlobalEventManager.h"
#include "input/HotkeyManager.h"
#include "managers/CodeManager.h"
#include "pgf/PaintedSizer.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/Inits.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/TempFolder.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/log.h>
#include <wx/sizer.h>

#include <chrono>
#include <memory>

namespace {

constexpr int LENGTH = 600000;
constexpr int CODE_STYLE = 0x434;
/// Inside a word in the middle of the text (a paragraph start holds a speaker label).
constexpr int CARET = LENGTH / 2 + 7;

using Clock = std::chrono::steady_clock;

TranscriptShape shape() {
    TranscriptShape s;
    s.length = LENGTH;
    s.paragraphs = LENGTH / 400;
    s.persons = 2;
    s.timestamps = LENGTH / 50;
    s.codings = 30000;
    s.codes = 5000;
    s.comments = 500;
    return s;
}

struct CodingWindow {
    std::unique_ptr<PreferenceManager> prefs;
    std::unique_ptr<TranscriptFixture> fixture;
    wxFrame* frame = nullptr;
    Editor* editor = nullptr;
    CodeManager* manager = nullptr;
    std::unique_ptr<CodeManagerEditorController> controller;
    std::unique_ptr<wxBitmap> bitmap;

    CodingWindow() {
        CommandRegistry::installProjectHooks();
        registerUiTextTables();
        Inits::setLanguage();
        const wxString folder = wxString::FromUTF8(TempFolder::get().string()) + "/";
        prefs = std::make_unique<PreferenceManager>(folder + "coding-bench.pref");
        mainPrefs = prefs.get();
        HotkeyManager::getInstance()->init(folder);
        GlobalSwitch* modes = GlobalSwitch::getInstance();
        modes->enabledMode(ANALYSIS);
        modes->enabledMode(TRANSCRIPTION);
        modes->setMode(ANALYSIS);
        fixture = std::make_unique<TranscriptFixture>(shape());
        // The code tree: the fixture's codes as children of the root.
        const std::shared_ptr<Code> root = fixture->project->getRootCode();
        for (const std::shared_ptr<Code>& code : fixture->codes) {
            code->setParent(root);
            root->addChild(code);
        }

        frame = new wxFrame(nullptr, wxID_ANY, "coding", wxPoint(0, 0), wxSize(1600, 900));
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        editor = new Editor(frame, TextManagerEditorController::TEXT_VIEW_EDITOR_ID);
        editor->setEditorStyle(CODE_STYLE);
        manager = CodeManager::create(frame);
        manager->SetMinSize(wxSize(320, -1));
        row->Add(editor, 1, wxEXPAND);
        row->Add(manager, 0, wxEXPAND);
        frame->SetSizer(row);
        controller = std::make_unique<CodeManagerEditorController>();
        controller->setCodeManager(manager);
        frame->Show();
        for (int i = 0; i < 30; ++i)
            wxTheApp->Yield();
        frame->Layout();
        manager->initManager();
        editor->setData({DocRange(fixture->text, Range(0, 0))});
        editor->renderAll(false, kastr());
        editor->setCaretPositionAndScroll(CARET, fixture->text, 9);
        editor->activate(true);
        bitmap = std::make_unique<wxBitmap>(editor->GetClientSize());
        for (int i = 0; i < 10; ++i)
            wxTheApp->Yield();
    }

    /// A paint as the toolkit would run it for what the editor asked to repaint (`area`: the
    /// whole window).
    void paint(const wxRect& area = wxRect()) {
        wxMemoryDC dc(*bitmap);
        if (!area.IsEmpty())
            dc.SetClippingRegion(area);
        DrawingSupportContext context;
        context.dc = &dc;
        editor->setDrawingContext(&context);
        editor->draw();
        editor->setDrawingContext(nullptr);
    }
    void undo() { CommandRegistry::undo(fixture->project); }
    /// The range to code selected as a gesture leaves it, so that the click codes it.
    void selectCodedRange();
};

CodingWindow& window() {
    static CodingWindow* shared = new CodingWindow;
    return *shared;
}

Range codedRange() {
    return Range(CARET - 3, 9);
}

void CodingWindow::selectCodedRange() {
    EditorModel& model = editor->getModel();
    model.clearSelections();
    model.addSelection(fixture->text, codedRange());
    model.selectCurrentSelection();
}

void BM_CodingClick(benchmark::State& state) {
    CodingWindow& w = window();
    // The hint on codings whose underlines are not all shown goes to the log without a user
    // interface: once per click here.
    wxLogNull quiet;
    const std::shared_ptr<Code> code = w.fixture->codes[17];
    PaintedCode* row = w.manager->rowOf(code->getId());
    unsigned counted = 0;
    int coded = 0;
    int repainted = 0;
    for (auto _ : state) {
        state.PauseTiming();
        // The selection painted as the user sees it before the click.
        w.selectCodedRange();
        w.paint();
        const unsigned before = row ? row->getItemCount() : 0;
        state.ResumeTiming();
        w.manager->notifyCodeClick(code);
        const wxRect asked = w.editor->getRequestedRepaint();
        w.paint(asked);
        state.PauseTiming();
        repainted = asked.height;
        counted = (row ? row->getItemCount() : 0) - before;
        coded += w.editor->getModel().hasSelections() ? 0 : 1;
        w.undo();
        w.paint();
        state.ResumeTiming();
    }
    state.counters["row_count_change"] = counted;
    state.counters["repainted_height"] = repainted;
    state.counters["window_height"] = w.editor->GetClientSize().y;
    state.counters["coded_share"] = double(coded) / double(state.iterations());
    state.counters["rows"] = double(w.manager->getSizer()->size());
}
BENCHMARK(BM_CodingClick)->Unit(benchmark::kMillisecond);

/// The same click without the paint: the controller's and the manager's share.
void BM_CodingClickWithoutPaint(benchmark::State& state) {
    CodingWindow& w = window();
    wxLogNull quiet;
    const std::shared_ptr<Code> code = w.fixture->codes[17];
    for (auto _ : state) {
        state.PauseTiming();
        w.selectCodedRange();
        state.ResumeTiming();
        w.manager->notifyCodeClick(code);
        state.PauseTiming();
        w.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CodingClickWithoutPaint)->Unit(benchmark::kMillisecond);

/// One paint of the editor's visible part alone (for reading the click's figure).
void BM_EditorPaint(benchmark::State& state) {
    CodingWindow& w = window();
    for (auto _ : state)
        w.paint();
}
BENCHMARK(BM_EditorPaint)->Unit(benchmark::kMillisecond);

void BM_NewCodingYardstick(benchmark::State& state) {
    CodingWindow& w = window();
    const std::shared_ptr<Code> code = w.fixture->codes[17];
    for (auto _ : state) {
        PassageCommand::executeNewCoding(w.fixture->text, codedRange(), code);
        state.PauseTiming();
        w.undo();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_NewCodingYardstick)->Unit(benchmark::kMillisecond);

/// Alt and the digit as the application's event filter hands it to the catchers.
bool pressPersonKey(int n) {
    wxKeyEvent event(wxEVT_KEY_DOWN);
    event.m_keyCode = '0' + n;
    event.m_altDown = true;
    return GlobalEventManager::handleEvent(event);
}

/// The number (from 1) of a person who does not speak at the caret, so that the key changes.
int otherPerson(const CodingWindow& w) {
    const std::shared_ptr<Person> speaking =
        PersonRegistry::getPerson(w.fixture->text.get(), CARET);
    for (int n = 1; n <= 2; ++n)
        if (PersonRegistry::getNthPerson(w.fixture->text.get(), n) != speaking)
            return n;
    return 1;
}

std::size_t undoCount(const CodingWindow& w) {
    return w.fixture->stack()->getUndoCount();
}

void BM_PersonHotkey(benchmark::State& state) {
    CodingWindow& w = window();
    TextManagerEditorController::getInstance();
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    w.editor->getModel().clearSelections();
    const int n = otherPerson(w);
    int changed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        w.editor->setCaretPosition(CARET, w.fixture->text, false);
        const std::size_t before = undoCount(w);
        state.ResumeTiming();
        pressPersonKey(n);
        state.PauseTiming();
        if (undoCount(w) != before) {
            ++changed;
            w.undo();
        }
        state.ResumeTiming();
    }
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
    state.counters["changed_share"] = double(changed) / double(state.iterations());
}
BENCHMARK(BM_PersonHotkey)->Unit(benchmark::kMillisecond);

void BM_PersonChainYardstick(benchmark::State& state) {
    CodingWindow& w = window();
    GlobalSwitch::getInstance()->setMode(TRANSCRIPTION);
    const std::shared_ptr<Person> person =
        PersonRegistry::getNthPerson(w.fixture->text.get(), otherPerson(w));
    for (auto _ : state) {
        CommandChain chain(w.fixture->project, UNDO_CONTEXT_CHANGE_PERSON);
        AssignPersonCommand::chainPersonChange(chain, w.fixture->text,
                                               DocPos(w.fixture->text, CARET), person,
                                               MergeIntent{1, 1}, nullptr);
        chain.execute();
        state.PauseTiming();
        w.undo();
        state.ResumeTiming();
    }
    GlobalSwitch::getInstance()->setMode(ANALYSIS);
}
BENCHMARK(BM_PersonChainYardstick)->Unit(benchmark::kMillisecond);

} // namespace
