// The code edit dialog, shown, given a code whose memo holds 10,000 words (`setCode`: the old
// content cleared, the name and the memo filled, the comment editor laid out), and the text edit
// dialog given a text whose memo holds as many (`setText`). Yardstick in the same run: the same
// memo put into a bare editor of the comment editor's size (`clear`, `addText`, `renderAll`).
// The AI impulse prompt built and shown for a passage of 600 words; its yardstick: two editors
// of the dialog's sizes filled directly with a copy of the passage and an empty prompt. Needs a
// display (xvfb-run).
#include "commands/CommandRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "data/Text.h"
#include "data/TextPassageCopy.h"
#include "editdialogs/CodeEditDlg.h"
#include "editdialogs/TextEditDlg.h"
#include "editor/AIImpulsePromptDlg.h"
#include "editor/Editor.h"
#include "gui/GuiConverter.h"
#include "prefs/Inits.h"
#include "uitexts/UiTexts.h"
#include "utils/CoreColour.h"

#include <benchmark/benchmark.h>
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>

#include <memory>

namespace {

// Words per memo, shared by the code and the text benchmarks so that both dialogs and both bare
// editors get the same content.
constexpr int WORDS = 10000;

// Builds the memo as one string in which a single separator follows each word. U+2029, the Unicode
// paragraph separator, ends every 150th word: the first paragraph ends after w = 149, the 66th
// after w = 9899, and the last 100 words form a 67th that ends in a space. With 834 seven-letter
// and 9166 four-letter words this makes 52,502 characters.
kastr memoText() {
    kastr text;
    for (int w = 0; w < WORDS; ++w) {
        text += (w % 12 == 0 ? u"Comment" : u"word");
        text += (w % 150 == 149) ? u'\u2029' : u' ';
    }
    return text;
}

// Runs the event loop by hand, since no main loop runs here. Showing, sizing and the delayed
// deletion of a destroyed top-level window all depend on events being handled. Passing true makes
// a nested Yield return quietly instead of raising an assertion.
void settle() {
    for (int i = 0; i < 20; ++i)
        wxTheApp->Yield(true);
}

/// A project with a code whose one memo holds the words, a main window and the code dialog
/// shown for another code.
struct Scene {
    std::shared_ptr<Project> project;
    std::shared_ptr<Code> code;
    std::shared_ptr<Code> other;
    wxFrame* frame = nullptr;
    CodeEditDlg* dialog = nullptr;

    Scene() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        code = CodeRegistry::create(project->getRootCode(), u"Long comment");
        other = CodeRegistry::create(project->getRootCode(), u"Other");
        const kastr text = memoText();
        // The paragraph starts have to be computed from the very string that is stored, as they
        // are positions within it.
        auto memo = DocumentRegistry::createMemo(code, text, Document::computeParaStarts(text));
        code->addMemo(memo);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(20, 20), wxSize(700, 600));
        frame->Show();
        dialog = new CodeEditDlg(GuiConverter::toWxColour(CODE_DEFAULT_CLR), frame);
        // The dialog starts on the code without a memo, so the first measured switch goes from
        // short to long content like all later ones.
        dialog->setCode(other);
        dialog->open(wxPoint(100, 100));
        settle();
    }
    // The windows go first, and settle lets their deferred deletion happen while the project they
    // show is still active and registered. Only then is the project deactivated and removed.
    ~Scene() {
        dialog->Destroy();
        frame->Destroy();
        settle();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
};

// Google Benchmark may call a benchmark function several times while it looks for an iteration
// count, and each benchmark here calls this first; the flag keeps the process-wide registration to
// a single run.
void setUp() {
    static bool done = false;
    if (done)
        return;
    done = true;
    CommandRegistry::installProjectHooks();
    registerUiTextTables();
    Inits::setLanguage();
}

void BM_CodeEditDlgSetCode(benchmark::State& state) {
    setUp();
    Scene scene;
    for (auto _ : state) {
        scene.dialog->setCode(scene.code);
        state.PauseTiming();
        // Switches back off the clock. Without this, the second iteration would set the code that
        // is already shown instead of replacing another one's content.
        scene.dialog->setCode(scene.other);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CodeEditDlgSetCode)->Unit(benchmark::kMillisecond);

void BM_BareEditorYardstick(benchmark::State& state) {
    setUp();
    Scene scene;
    // Read while the dialog is open and settled, because the size is the result of its layout. The
    // dialog is hidden afterwards, as the new window opens at the same position.
    const wxSize size = scene.dialog->getCommentEditor()->GetSize();
    scene.dialog->Hide();
    auto* window = new wxFrame(nullptr, wxID_ANY, "yardstick", wxPoint(100, 100), wxDefaultSize);
    auto* editor = new Editor(window, wxID_ANY, Theme::EDIT_DIALOG_EDITOR);
    editor->setEditorStyle(CodeEditDlg::COMMENT_EDITOR_STYLE);
    // A wxFrame stretches its only child over its client area, so the client size has to match the
    // editor's size too.
    window->SetClientSize(size);
    editor->SetSize(size);
    window->Show();
    settle();
    // Relies on Scene having added a memo; front() on an empty list would be undefined.
    const std::shared_ptr<Memo> memo = scene.code->getMemos().front();
    for (auto _ : state) {
        editor->clear();
        editor->addText(memo, 0, 0);
        editor->renderAll(true, kastr());
        state.PauseTiming();
        // Empties the editor off the clock, so the clear at the top of the next iteration meets an
        // empty editor, just as in the first.
        editor->clear();
        state.ResumeTiming();
    }
    // The editor is a child of this window and goes with it, before the destructor of scene
    // removes the project that owns the memo.
    window->Destroy();
    settle();
}
BENCHMARK(BM_BareEditorYardstick)->Unit(benchmark::kMillisecond);

/// A text whose memo holds the words and another text, the text dialog shown for the other.
struct TextScene {
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    std::shared_ptr<Text> other;
    wxFrame* frame = nullptr;
    TextEditDlg* dialog = nullptr;

    TextScene() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        text = DocumentRegistry::createText(u"Long comment", project);
        DocumentRegistry::insert(text, -1, project, false);
        other = DocumentRegistry::createText(u"Other", project);
        DocumentRegistry::insert(other, -1, project, false);
        const kastr words = memoText();
        auto memo = DocumentRegistry::createMemo(text, words, Document::computeParaStarts(words));
        text->addMemo(memo);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(20, 20), wxSize(700, 600));
        frame->Show();
        dialog = new TextEditDlg(frame);
        dialog->setText(other);
        dialog->open(wxPoint(100, 100));
        settle();
    }
    ~TextScene() {
        dialog->Destroy();
        frame->Destroy();
        settle();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
};

void BM_TextEditDlgSetText(benchmark::State& state) {
    setUp();
    TextScene scene;
    for (auto _ : state) {
        scene.dialog->setText(scene.text);
        state.PauseTiming();
        // The untimed way back, so that each timed call replaces the other text's content with the
        // long memo.
        scene.dialog->setText(scene.other);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_TextEditDlgSetText)->Unit(benchmark::kMillisecond);

void BM_TextBareEditorYardstick(benchmark::State& state) {
    setUp();
    TextScene scene;
    const wxSize size = scene.dialog->getCommentEditor()->GetSize();
    scene.dialog->Hide();
    auto* window = new wxFrame(nullptr, wxID_ANY, "yardstick", wxPoint(100, 100), wxDefaultSize);
    auto* editor = new Editor(window, wxID_ANY, Theme::EDIT_DIALOG_EDITOR);
    // The same style constant as in the code dialog's bare editor, which leaves the measured size
    // and the memo's owner as the differences between the two.
    editor->setEditorStyle(CodeEditDlg::COMMENT_EDITOR_STYLE);
    window->SetClientSize(size);
    editor->SetSize(size);
    window->Show();
    settle();
    const std::shared_ptr<Memo> memo = scene.text->getMemos().front();
    for (auto _ : state) {
        editor->clear();
        editor->addText(memo, 0, 0);
        editor->renderAll(true, kastr());
        state.PauseTiming();
        editor->clear();
        state.ResumeTiming();
    }
    window->Destroy();
    settle();
}
BENCHMARK(BM_TextBareEditorYardstick)->Unit(benchmark::kMillisecond);

constexpr int SOURCE_WORDS = 600;

/// A transcript of 600 words in paragraphs of 50 and a main window.
struct PromptScene {
    std::shared_ptr<Project> project;
    std::shared_ptr<Text> text;
    wxFrame* frame = nullptr;

    PromptScene() {
        project = ProjectRegistry::create();
        Project::setActiveProject(project);
        kastr words;
        // 600 words give twelve full paragraphs, the last one ending in U+2029 at w = 599. In all
        // there are 67 times "Interview", 533 times "said" and 600 separators: 3,335 characters.
        for (int w = 0; w < SOURCE_WORDS; ++w) {
            words += (w % 9 == 0 ? u"Interview" : u"said");
            words += (w % 50 == 49) ? u'\u2029' : u' ';
        }
        text = DocumentRegistry::createText(u"Interview", words, Document::computeParaStarts(words),
                                            project);
        DocumentRegistry::insert(text, -1, project, false);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(20, 20), wxSize(700, 600));
        frame->Show();
        settle();
    }
    ~PromptScene() {
        frame->Destroy();
        settle();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
    Range whole() const { return Range(0, text->getContentLength()); }
};

void BM_AIImpulsePromptDlgShown(benchmark::State& state) {
    setUp();
    PromptScene scene;
    for (auto _ : state) {
        AIImpulsePromptDlg* dialog =
            AIImpulsePromptDlg::create(scene.frame, scene.text, scene.whole());
        dialog->Show();
        // Update repaints what is pending without waiting for the event loop, which brings the
        // drawing into the measured time.
        dialog->Update();
        state.PauseTiming();
        dialog->Destroy();
        // Destroy only schedules a dialog for deletion; handling events here, off the clock, keeps
        // old dialogs from piling up or being deleted during the next measurement.
        settle();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_AIImpulsePromptDlgShown)->Unit(benchmark::kMillisecond);

void BM_PromptEditorsYardstick(benchmark::State& state) {
    setUp();
    PromptScene scene;
    // The dialog's two editor sizes, measured once.
    AIImpulsePromptDlg* probe = AIImpulsePromptDlg::create(scene.frame, scene.text, scene.whole());
    // The editors get their final sizes only once the dialog is shown and its events are handled.
    probe->Show();
    settle();
    const wxSize sourceSize = probe->getSourceEditor()->GetSize();
    const wxSize promptSize = probe->getPromptEditor()->GetSize();
    probe->Destroy();
    settle();
    auto* window = new wxFrame(nullptr, wxID_ANY, "yardstick", wxPoint(100, 100), wxDefaultSize);
    // Room for both editors stacked without a gap: the source from y = 0, the prompt from y =
    // sourceSize.y.
    window->SetClientSize(wxSize(sourceSize.x, sourceSize.y + promptSize.y));
    window->Show();
    settle();
    for (auto _ : state) {
        auto copy = std::make_unique<TextPassageCopy>(scene.text, scene.whole());
        const std::shared_ptr<Project> own = ProjectRegistry::create(ProjectType::TEMP);
        auto prompt = DocumentRegistry::createText(u"prompt", own);
        DocumentRegistry::insert(prompt, 1, own, false);
        auto* source = new Editor(window, wxID_ANY, Theme::TRANSCRIPT_EDITOR);
        source->SetSize(wxRect(wxPoint(0, 0), sourceSize));
        auto* input = new Editor(window, wxID_ANY, Theme::AI_PANEL);
        input->SetSize(wxRect(wxPoint(0, sourceSize.y), promptSize));
        // Set before the prompt is added, because that text lives in this iteration's temporary
        // project and not in the active one.
        input->setCustomProject(own);
        source->addText(copy->getText());
        source->renderAll(true, kastr());
        input->addText(prompt);
        input->renderAll(true, kastr());
        window->Update();
        state.PauseTiming();
        // The editors are deleted before the project and the passage copy whose texts they show.
        delete input;
        delete source;
        ProjectRegistry::remove(own);
        // Released by hand while the clock is stopped; left to the end of the scope, the copy
        // would be destroyed after timing had resumed.
        copy.reset();
        state.ResumeTiming();
    }
    window->Destroy();
    settle();
}
BENCHMARK(BM_PromptEditorsYardstick)->Unit(benchmark::kMillisecond);

} // namespace
