// The AI dialog view as the user waits for it: a dialog whose chat holds 30,000 words in 40
// answers (and, for the growth, 300,000), about a paragraph of a generated text; the real view
// in a 1400 x 1000 frame, active, logged in, with features 3 (writing dialogs) and 4 (reading
// them) on, so that the writable dialog page shows. (a) From the selection of the dialog in the
// view's filter until the three editors (source, chat, prompt) have painted. Before each
// selection, with the clock paused, the filter is emptied and one recorded status message is
// placed in the chat: a document holds at most one temporary message (placing one removes the
// others), so the chat cannot keep one per answer; the one placed each round is what the
// controller removes by its recorded range on the measured path. Budget: under 300 ms; ten
// times the words at most 12 times (a). (b) Reported beside it, no target: the editors' own fill
// of the same three documents (clear, addText, renderAll) until they have painted. Needs a
// display (xvfb-run).
#include "GuiBenchSupport.h"

#include "ProjectGenerator.h"
#include "analysis/AIDialogFilter.h"
#include "commands/Command.h"
#include "commands/CommandRegistry.h"
#include "commands/DocumentCommand.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Document.h"
#include "data/MetaInfo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/OnlineServiceFacts.h"
#include "prefs/FeatureController.h"
#include "prefs/Inits.h"
#include "services/ai/DocMessageUtil.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "views/AIDialogViewArea.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <array>
#include <memory>
#include <random>

namespace {

constexpr int ANSWERS = 40;
/// Words per paragraph of an answer.
constexpr int PARAGRAPH_WORDS = 75;
constexpr char16_t PARAGRAPH = u'\u2029';

void setUpOnce() {
    static bool done = false;
    if (done)
        return;
    done = true;
    CommandRegistry::installProjectHooks();
    registerUiTextTables();
    Inits::setLanguage();
}

/// Logged in, every service available, the default limits.
struct LoggedIn : OnlineServiceFacts {
    bool isLoggedIn() const override { return true; }
    ServiceAvailability getAIQueryStatus() const override { return ServiceAvailability::AVAILABLE; }
    ServiceAvailability getAIDialogStatus() const override {
        return ServiceAvailability::AVAILABLE;
    }
};

/// 40 questions, each followed by its answer of `words / 40` words in paragraphs of 75 words.
kastr chatOf(int words) {
    static const std::array<const char16_t*, 12> vocabulary = {
        u"work",  u"family", u"school", u"the",    u"person", u"talks",
        u"about", u"later",  u"calm",   u"answer", u"shows",  u"interview"};
    std::mt19937 rng(11);
    std::uniform_int_distribution<std::size_t> pick(0, vocabulary.size() - 1);
    const int perAnswer = words / ANSWERS;
    kastr chat;
    for (int a = 0; a < ANSWERS; ++a) {
        if (a > 0)
            chat += PARAGRAPH;
        chat += u"Question " + Converter::int2kastr(a + 1) + u": what does the passage say?";
        for (int w = 0; w < perAnswer; ++w) {
            chat += w % PARAGRAPH_WORDS == 0 ? PARAGRAPH : u' ';
            chat += vocabulary[pick(rng)];
        }
    }
    return chat;
}

/// The generated project with one dialog about a paragraph of its first text, the chat filled
/// with `words` words, a prompt being written, and the shown, active view in a frame.
struct DialogWindow {
    std::shared_ptr<Project> project;
    std::shared_ptr<AIDialog> dialog;
    wxFrame* frame = nullptr;
    AIDialogViewArea* view = nullptr;

    explicit DialogWindow(int words) {
        setUpOnce();
        OnlineServiceFacts::install(std::make_shared<LoggedIn>());
        FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE);
        FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_READ);
        ProjectGeneratorOptions options;
        options.texts = 2;
        options.words = 600;
        options.codes = 2;
        options.codings = 0;
        options.aiDialogs = 1;
        options.dialogTurns = 0;
        project = generateProject(options);
        Project::setActiveProject(project);
        dialog = AIDialogRegistry::getRecent(project);
        Command::execute(DocumentCommand::createInsertTextCommand(dialog->getDialogText(), 0,
                                                                  chatOf(words), {}));
        Command::execute(DocumentCommand::createInsertTextCommand(
            dialog->getUserPrompt(), 0, u"Name the open questions of the answers.", {}));
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(20, 20), wxSize(1400, 1000));
        auto* column = new wxBoxSizer(wxVERTICAL);
        view = AIDialogViewArea::create(frame);
        column->Add(view, 1, wxEXPAND);
        frame->SetSizer(column);
        frame->Show();
        guibench::waitUntil([&] { return view->GetClientSize().GetHeight() > 500; });
        guibench::pump(30);
        view->setActive(true);
    }
    ~DialogWindow() {
        frame->Destroy();
        guibench::waitUntil([] { return !wxTheApp->Pending(); });
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
        OnlineServiceFacts::install(nullptr);
    }
    void select() { view->getDialogFilter()->setAIDialogFilterData(AIDialogFilterData{{dialog}}); }
    /// The recorded status message that an answer leaves behind.
    void placeStatusMessage() {
        DocMessageUtil::getInstance().placeTemporaryStatusMessage(
            AIStatus::THINKING, dialog->getDialogText(), DocMessagePlacement::SEPARATE_PARAGRAPH);
    }
    /// Paints what the three editors asked for, then waits for the display.
    void painted() {
        for (Editor* editor :
             {view->getInitTextEditor(), view->getChatEditor(), view->getPromptEditor()})
            editor->Update();
        guibench::dispatchPending();
    }
};

/// (a) From the selection of the dialog until the three editors have painted.
void BM_AIDialogSelection(benchmark::State& state) {
    const int words = static_cast<int>(state.range(0));
    DialogWindow window(words);
    const int bare = window.dialog->getDialogText()->getContentLength();
    int removed = 0;
    for (auto _ : state) {
        state.PauseTiming();
        window.view->getDialogFilter()->clear();
        window.painted();
        window.placeStatusMessage();
        const int withMessage = window.dialog->getDialogText()->getContentLength();
        state.ResumeTiming();
        window.select();
        window.painted();
        state.PauseTiming();
        removed += withMessage - window.dialog->getDialogText()->getContentLength();
        state.ResumeTiming();
    }
    state.counters["words"] = words;
    state.counters["chat_units"] = bare;
    // Every round's message went on the measured path: the units it took, per round.
    state.counters["removed_units_per_round"] =
        benchmark::Counter(removed, benchmark::Counter::kAvgIterations);
    state.counters["dialog_page"] =
        window.view->getViewBook()->getCurrentPage() == AIDialogViewAreaPages::DIALOG ? 1 : 0;
    state.counters["chat_shown_units"] = static_cast<double>(
        window.view->getChatEditor()->getData().empty()
            ? 0
            : window.view->getChatEditor()->getData().front().getDocument()->getContentLength());
}
BENCHMARK(BM_AIDialogSelection)
    ->Arg(30000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

/// (b) The editors' own fill of the same three documents, until they have painted.
void BM_AIDialogEditorsFill(benchmark::State& state) {
    const int words = static_cast<int>(state.range(0));
    DialogWindow window(words);
    window.select();
    window.painted();
    const std::array<std::pair<Editor*, std::shared_ptr<Document>>, 3> fills = {
        std::pair<Editor*, std::shared_ptr<Document>>{window.view->getInitTextEditor(),
                                                      window.dialog->getOriginal()},
        {window.view->getChatEditor(), window.dialog->getDialogText()},
        {window.view->getPromptEditor(), window.dialog->getUserPrompt()}};
    for (auto _ : state) {
        for (const auto& [editor, document] : fills) {
            editor->clear();
            editor->addText(document);
            editor->renderAll(true, kastr());
        }
        window.painted();
    }
    state.counters["words"] = words;
    state.counters["chat_units"] = window.dialog->getDialogText()->getContentLength();
}
BENCHMARK(BM_AIDialogEditorsFill)
    ->Arg(30000)
    ->Arg(300000)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

} // namespace
