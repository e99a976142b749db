// The code edit dialog, shown, given a code whose memo holds 10,000 words (`setCode`: the old
// content cleared, the name and the memo filled, the comment editor laid out). Yardstick in the
// same run: the same memo put into a bare editor of the comment editor's size (`clear`,
// `addText`, `renderAll`). Needs a display (xvfb-run).
#include "commands/CommandRegistry.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Document.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "data/ProjectRegistry.h"
#include "editdialogs/CodeEditDlg.h"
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

constexpr int WORDS = 10000;

kastr memoText() {
    kastr text;
    for (int w = 0; w < WORDS; ++w) {
        text += (w % 12 == 0 ? u"Comment" : u"word");
        text += (w % 150 == 149) ? u'\u2029' : u' ';
    }
    return text;
}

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
        auto memo = DocumentRegistry::createMemo(code, text, Document::computeParaStarts(text));
        code->addMemo(memo);
        frame = new wxFrame(nullptr, wxID_ANY, "bench", wxPoint(20, 20), wxSize(700, 600));
        frame->Show();
        dialog = new CodeEditDlg(GuiConverter::toWxColour(CODE_DEFAULT_CLR), frame);
        dialog->setCode(other);
        dialog->open(wxPoint(100, 100));
        settle();
    }
    ~Scene() {
        dialog->Destroy();
        frame->Destroy();
        settle();
        Project::setActiveProject(nullptr);
        ProjectRegistry::remove(project);
    }
};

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
        scene.dialog->setCode(scene.other);
        state.ResumeTiming();
    }
}
BENCHMARK(BM_CodeEditDlgSetCode)->Unit(benchmark::kMillisecond);

void BM_BareEditorYardstick(benchmark::State& state) {
    setUp();
    Scene scene;
    const wxSize size = scene.dialog->getCommentEditor()->GetSize();
    scene.dialog->Hide();
    auto* window = new wxFrame(nullptr, wxID_ANY, "yardstick", wxPoint(100, 100), wxDefaultSize);
    auto* editor = new Editor(window, wxID_ANY, Theme::EDIT_DIALOG_EDITOR);
    editor->setEditorStyle(CodeEditDlg::COMMENT_EDITOR_STYLE);
    window->SetClientSize(size);
    editor->SetSize(size);
    window->Show();
    settle();
    const std::shared_ptr<Memo> memo = scene.code->getMemos().front();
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
BENCHMARK(BM_BareEditorYardstick)->Unit(benchmark::kMillisecond);

} // namespace
