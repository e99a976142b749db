// Characters typed into the text view's editor within the last tick before the window closes,
// the session ends or another project opens: the unsaved-changes question sees them, and what is
// saved or autosaved holds them.

#include "main_frame_fixture.h"

#include "app/StartupKeyCatcher.h"
#include "common/editor_pixels.h"
#include "common/focused_window.h"
#include "common/pointer_input.h"
#include "dialogs/KaDialogBase.h"

#include "data/DocumentRegistry.h"
#include "data/Text.h"
#include "editor/ActiveEditorCaret.h"
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "prefs/GlobalSwitch.h"
#include "uihooks/EditorCaret.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"

#include <wx/dialog.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

using namespace apptest;
namespace fs = std::filesystem;

class MainFrameTypedTextTest : public MainFrameFixture {
protected:
    /// Opens the fixture at `file` and waits until its first text stands in the text view's
    /// editor, which has the caret at the text's start.
    Editor* openAndShowFirstText(const fs::path& file) {
        openFixture(file);
        auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
        if (!view)
            return nullptr;
        Editor* editor = view->getEditor();
        if (!katest::waitFor([editor] { return editor->getModel().getStartBlock() != nullptr; }))
            return nullptr;
        shown = std::dynamic_pointer_cast<Text>(editor->getModel().getStartBlock()->getDocument());
        if (!shown)
            return nullptr;
        before = shown->getContent();
        editor->SetFocus();
        editor->activate(true);
        editor->setCaretPosition(0, shown, false);
        return editor;
    }
    /// The characters as the toolkit hands them to the editor, without a turn of the event loop
    /// in between: the buffer's tick cannot come.
    static void type(Editor* editor, const std::string& text) {
        for (const char c : text) {
            wxKeyEvent event(wxEVT_CHAR);
            event.m_keyCode = c;
            event.m_uniChar = static_cast<wxChar>(c);
            event.SetEventObject(editor);
            editor->GetEventHandler()->ProcessEvent(event);
        }
    }
    /// The content of the text named as the shown one in the project file, or "(missing)".
    std::u16string savedContent(const fs::path& file) const {
        KaProjectLoader loader;
        if (!loader.loadProject(file))
            return u"(missing)";
        std::u16string content = u"(missing)";
        for (const auto& text : DocumentRegistry::getAllTexts(loader.getProject()))
            if (text->getName() == shown->getName())
                content = text->getContent();
        ProjectRegistry::remove(loader.getProject());
        return content;
    }

    std::shared_ptr<Text> shown;
    std::u16string before;
};

TEST_F(MainFrameTypedTextTest, ACloseRightAfterTypingAsksAndSavingKeepsTheText) {
    const fs::path file = folder / "closed.kaproject";
    Editor* editor = openAndShowFirstText(file);
    ASSERT_NE(editor, nullptr);
    ASSERT_FALSE(dirty());
    type(editor, "abc");
    ASSERT_EQ(shown->getContent(), before) << "the characters wait in the buffer";

    BoxAnswerer answerer(MessageDlg::ID_SAVE);
    const wxWeakRef<MainFrame> window(frame);
    frame->Close(false);
    answerer.Stop();
    ASSERT_EQ(answerer.texts.size(), 1u) << "the unsaved-changes question comes";
    EXPECT_EQ(answerer.texts.front(),
              "You have changed the project. Do you want to save your changes?");
    ASSERT_TRUE(katest::waitFor([&window] { return !window; })) << "the window closes";
    frame = nullptr;
    EXPECT_EQ(savedContent(file), u"abc" + before);
}

TEST_F(MainFrameTypedTextTest, ASessionEndRightAfterTypingAutosavesTheText) {
    frame->setAutosaveClock([] { return wxDateTime(5, wxDateTime::Mar, 2026, 14, 7); });
    const fs::path file = folder / "ended.kaproject";
    Editor* editor = openAndShowFirstText(file);
    ASSERT_NE(editor, nullptr);
    type(editor, "abc");
    frame->prepareForSessionEnd();
    const fs::path autosave = folder / "autosave" / "ended_2026-03-05_1407.kaproject";
    ASSERT_TRUE(fs::exists(autosave)) << "the typed text is an unsaved change";
    EXPECT_EQ(savedContent(autosave), u"abc" + before);
    EXPECT_EQ(lock(CrashGuard::KEY_DIRTY_STATE), CrashGuard::VALUE_DIRTY);
    EXPECT_EQ(savedContent(file), before) << "the project file itself stays";
}

TEST_F(MainFrameTypedTextTest, ALoadRightAfterTypingAsksAboutTheText) {
    const fs::path file = folder / "first.kaproject";
    const fs::path other = folder / "other.kaproject";
    copyWithRecording("v3-rich.kaproject", other);
    Editor* editor = openAndShowFirstText(file);
    ASSERT_NE(editor, nullptr);
    type(editor, "abc");
    BoxAnswerer answerer(MessageDlg::ID_SAVE);
    EXPECT_TRUE(frame->loadProject(wx(other)));
    answerer.Stop();
    EXPECT_EQ(answerer.texts.size(), 1u) << "the unsaved-changes question comes";
    EXPECT_EQ(savedContent(file), u"abc" + before);
    EXPECT_EQ(frame->getProjectFile(), wx(other));
}

// Keys typed on the real keyboard while the window starts and before its first text opens: no
// button of the window takes them (the tool bar's first one would open its menu on the space).
// They are meant for the text the start opens by itself: a project named on the command line
// gets them in its first text; one the user opens afterwards never does.
class StartKeysTest : public MainFrameTypedTextTest {
protected:
    /// Types `keys` on the display's keyboard while the catcher holds the focus.
    void typeAtStart(const char* keys) {
        // What an earlier test of the process left is no change of this start.
        if (const std::shared_ptr<Project> active = Project::getActiveProject())
            CommandRegistry::setDirty(active, false);
        catcher = frame->getStartupKeyCatcher();
        ASSERT_NE(catcher, nullptr);
        // Without a window manager the keyboard goes to the window under the pointer.
        katest::letKeyboardFollowPointer();
        const wxPoint centre = katest::centreOf(frame);
        sim.MouseMove(centre);
        ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
        ASSERT_TRUE(katest::waitFor([this] { return wxWindow::FindFocus() == catcher; }))
            << "the start's focus is on no button";
        sim.Text(keys);
        const std::size_t count = std::string(keys).size();
        EXPECT_TRUE(katest::waitFor([this, count] { return catcher->keptKeys() >= count; }))
            << catcher->keptKeys() << " keys arrived";
        katest::processEvents();
        EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty()) << "no menu or dialog opened";
        EXPECT_FALSE(dirty());
    }
    /// The text the text view's editor shows once it shows one, with the focus on the editor.
    std::shared_ptr<Text> shownWithFocus(Editor*& editor) {
        auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
        if (!view)
            return nullptr;
        editor = view->getEditor();
        Editor* shownIn = editor;
        if (!katest::waitFor([shownIn] { return shownIn->getModel().getStartBlock(); }))
            return nullptr;
        EXPECT_TRUE(katest::waitFor([shownIn] { return wxWindow::FindFocus() == shownIn; }))
            << "the editor takes the focus as it shows";
        return std::dynamic_pointer_cast<Text>(editor->getModel().getStartBlock()->getDocument());
    }
    static bool isInfoPage(TextViewArea* view) {
        const TextViewAreaPages page = view->getBook()->getCurrentPage();
        return page == TextViewAreaPages::TRANSCRIPTION_INFO ||
               page == TextViewAreaPages::ANALYSIS_INFO;
    }
    StartupKeyCatcher* catcher = nullptr;
    wxUIActionSimulator sim;
};

TEST_F(StartKeysTest, KeysTypedWhileTheStartOpensItsProjectGoIntoItsFirstText) {
    typeAtStart("ab c");
    const fs::path file = folder / "named.kaproject";
    copyWithRecording("v3-rich.kaproject", file);
    wxArrayString files;
    files.Add(wx(file));
    frame->openAtStart(files);
    Editor* editor = nullptr;
    const auto text = shownWithFocus(editor);
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(katest::waitFor([&text] { return text->getContent().rfind(u"ab c", 0) == 0; }))
        << Converter::kastr2str(text->getContent().substr(0, 40));
    EXPECT_FALSE(catcher->isActive());
    EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty());
    // Keys typed now are the editor's own.
    sim.Text("d");
    EXPECT_TRUE(katest::waitFor([&text] { return text->getContent().rfind(u"ab cd", 0) == 0; }))
        << Converter::kastr2str(text->getContent().substr(0, 40));
}

TEST_F(StartKeysTest, KeysTypedBeforeTheUserOpensAProjectNeverReachIt) {
    typeAtStart("stale words ");
    const fs::path file = folder / "chosen.kaproject";
    copyWithRecording("v3-rich.kaproject", file);
    const std::u16string saved = [&] {
        KaProjectLoader loader;
        EXPECT_TRUE(loader.loadProject(file));
        const auto texts = DocumentRegistry::getAllTexts(loader.getProject());
        std::u16string all;
        for (const auto& text : texts)
            all += text->getContent();
        ProjectRegistry::remove(loader.getProject());
        return all;
    }();
    ASSERT_TRUE(frame->loadProject(wx(file)));
    EXPECT_FALSE(catcher->isActive()) << "dropped as the user's project opens";
    EXPECT_EQ(catcher->keptKeys(), 0u);
    Editor* editor = nullptr;
    const auto text = shownWithFocus(editor);
    ASSERT_NE(text, nullptr);
    katest::processEvents();
    std::u16string all;
    for (const auto& each : DocumentRegistry::getAllTexts(Project::getActiveProject()))
        all += each->getContent();
    EXPECT_EQ(all, saved) << "no typed key in any of the project's texts";
    EXPECT_FALSE(dirty());
    // The keyboard is the editor's: what is typed now goes in.
    const std::u16string before = text->getContent();
    sim.Text("d");
    EXPECT_TRUE(katest::waitFor([&] { return text->getContent().size() == before.size() + 1; }));
}

// A dialog that opens while keys are kept drops them: they were typed for no window of the
// dialog, and the start's text they were meant for is not open.
TEST_F(StartKeysTest, ADialogOpeningDropsTheKeptKeys) {
    typeAtStart("xy");
    auto* box = new wxDialog(frame, wxID_ANY, "A dialog");
    box->Show();
    EXPECT_TRUE(katest::waitFor([this] { return !catcher->isActive(); }));
    EXPECT_EQ(catcher->keptKeys(), 0u);
    box->Destroy();
    const fs::path file = folder / "later.kaproject";
    copyWithRecording("v3-rich.kaproject", file);
    wxArrayString files;
    files.Add(wx(file));
    frame->openAtStart(files);
    Editor* editor = nullptr;
    const auto text = shownWithFocus(editor);
    ASSERT_NE(text, nullptr);
    katest::processEvents();
    EXPECT_NE(text->getContent().rfind(u"xy", 0), 0u);
}

// A new text takes what is typed next on the display's keyboard; also after undo took back the
// first text made so and the view shows its start cards again (the editor had the keyboard
// while it was hidden).
TEST_F(StartKeysTest, ANewTextHasTheKeyboardAlsoAfterUndoEmptiedTheView) {
    frame->newProject();
    katest::processEvents();
    katest::letKeyboardFollowPointer();
    const wxPoint centre = katest::centreOf(frame);
    sim.MouseMove(centre);
    ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
    auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
    ASSERT_NE(view, nullptr);
    Editor* editor = view->getEditor();
    const auto newTextTyped = [&](const char* words) -> std::shared_ptr<Text> {
        if (!frame->getTextManager()->newText(true, false, wxString())) {
            ADD_FAILURE() << "no text made";
            return nullptr;
        }
        if (!katest::waitFor([editor] {
                return editor->getModel().getStartBlock() && editor->IsShownOnScreen();
            })) {
            ADD_FAILURE() << "no text shown";
            return nullptr;
        }
        EXPECT_TRUE(katest::waitFor([editor] { return wxWindow::FindFocus() == editor; }))
            << "the new text's editor has the keyboard";
        auto text =
            std::dynamic_pointer_cast<Text>(editor->getModel().getStartBlock()->getDocument());
        sim.Text(words);
        const std::u16string typed(words, words + std::strlen(words));
        EXPECT_TRUE(katest::waitFor([&text, &typed] {
            return text && text->getContent().find(typed) != std::u16string::npos;
        })) << (text ? Converter::kastr2str(text->getContent()) : std::string("no text"));
        return text;
    };
    ASSERT_NE(newTextTyped("two words"), nullptr);
    for (int i = 0; i < 20 && !isInfoPage(view); ++i) {
        frame->undo();
        katest::processEvents();
    }
    ASSERT_TRUE(isInfoPage(view)) << "undo emptied the view";
    const auto again = newTextTyped("again");
    ASSERT_NE(again, nullptr);
}

// Lines typed in the transcription mode through the display's keyboard into the text view's
// editor, each ended by Return with its timestamp: after every line, once the caret rests, the
// display shows of the editor what a whole repaint shows (the caret, the scroll bar's picker and
// the paragraph numbers included). Typed after the first paragraph, the rows below move down
// within the picture; typed at the text's end, the view scrolls with the caret, and the number
// of the paragraph whose first line leaves the view moves down to its next line.
TEST_F(MainFrameTypedTextTest, LinesEndedByReturnShowWhatARepaintShows) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    modes->setMode(TRANSCRIPTION);
    Editor* editor = openAndShowFirstText(folder / "typed.kaproject");
    ASSERT_NE(editor, nullptr);
    // The display's keyboard goes to the window: activated by the window manager where one
    // runs, given the input focus otherwise.
    const std::string title = frame->GetTitle().utf8_string();
    if (std::getenv("KA_WINDOW_MANAGER")) {
        ASSERT_TRUE(katest::windowManagerRoundTrip());
        frame->Raise();
        ASSERT_TRUE(katest::waitFor([&] { return frame->IsActive(); }));
    } else {
        ASSERT_TRUE(katest::giveKeyboardTo(title));
    }
    ASSERT_TRUE(katest::waitFor([&] { return katest::focusedWindowTitle() == title; }));
    editor->SetFocus();
    ASSERT_TRUE(katest::waitFor([&] { return editor->HasFocus() && editor->isCaretShown(); }));

    const auto firstParagraphEnd = [this] {
        return shown->getParagraphCount() > 1 ? shown->getParaStartPosition(1) - 1
                                              : shown->getContentLength();
    };
    const auto textEnd = [this] { return shown->getContentLength(); };
    const struct {
        const char* name;
        std::function<int()> caret;
    } starts[] = {{"end", textEnd}, {"first", firstParagraphEnd}};
    wxUIActionSimulator sim;
    for (const auto& start : starts) {
        SCOPED_TRACE(start.name);
        const std::string prefix = std::string("typed-lines-") + start.name;
        editor->setCaretPosition(start.caret(), shown, true);
        ASSERT_TRUE(katest::editorShowsWhatItHolds(editor, prefix + "-before"));
        for (const std::string line : {"New line here.", "And another.", "Third one."}) {
            SCOPED_TRACE(line);
            const int paragraphs = shown->getParagraphCount();
            sim.Char(WXK_RETURN);
            ASSERT_TRUE(
                katest::waitFor([&] { return shown->getParagraphCount() == paragraphs + 1; }));
            sim.Text(line.c_str());
            const std::u16string typed(line.begin(), line.end());
            ASSERT_TRUE(katest::waitFor(
                [&] { return shown->getContent().find(typed) != std::u16string::npos; }));
            ASSERT_TRUE(katest::editorShowsWhatItHolds(editor, prefix + "-" + line.substr(0, 3)));
        }
    }
}

// In the transcription mode, in a new project's new text, two speakers' lines typed through the
// display's keyboard, each ended by Return (the next paragraph gets the next speaker), then Alt+2
// on the last, empty paragraph of Person 1: it joins Person 2's paragraph before it. After the
// key, after Ctrl+Z and after Ctrl+Y the display shows of the editor what a whole repaint shows,
// and the undo shows the text as it stood before the key (the restored "Person 1:" on a line of
// its own, nothing left at the end of the line above), the redo as the key left it.
TEST_F(StartKeysTest, AfterASpeakerKeyItsUndoAndRedoShowTheTextAsItWas) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    modes->setMode(TRANSCRIPTION);
    frame->newProject();
    katest::processEvents();
    katest::letKeyboardFollowPointer();
    const wxPoint centre = katest::centreOf(frame);
    sim.MouseMove(centre);
    ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
    auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
    ASSERT_NE(view, nullptr);
    Editor* editor = view->getEditor();
    ASSERT_TRUE(frame->getTextManager()->newText(true, false, wxString()));
    ASSERT_TRUE(katest::waitFor(
        [editor] { return editor->getModel().getStartBlock() && editor->IsShownOnScreen(); }));
    ASSERT_TRUE(katest::waitFor([editor] { return wxWindow::FindFocus() == editor; }));
    const auto text =
        std::dynamic_pointer_cast<Text>(editor->getModel().getStartBlock()->getDocument());
    ASSERT_NE(text, nullptr);
    for (const std::string line : {"Hello there first", "Second speaker talks"}) {
        sim.Text(line.c_str());
        const std::u16string typed(line.begin(), line.end());
        ASSERT_TRUE(katest::waitFor(
            [&] { return text->getContent().find(typed) != std::u16string::npos; }));
        const int paragraphs = text->getParagraphCount();
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([&] { return text->getParagraphCount() == paragraphs + 1; }));
    }
    ASSERT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-key-before"));
    const wxImage typedImage = katest::screenImage(editor);
    const std::u16string typed = text->getContent();

    sim.Char('2', wxMOD_ALT);
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent() != typed; }))
        << "Alt+2 changed nothing";
    const std::u16string joined = text->getContent();
    EXPECT_EQ(text->getParagraphCount(), 2);
    EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-key-joined"));
    const wxImage joinedImage = katest::screenImage(editor);
    sim.Char('z', wxMOD_CONTROL);
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent() == typed; })) << "Ctrl+Z";
    EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-key-undone"));
    EXPECT_TRUE(katest::editorShowsAsBefore(editor, typedImage, "speaker-key-undone-as-typed"));
    sim.Char('y', wxMOD_CONTROL);
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent() == joined; })) << "Ctrl+Y";
    EXPECT_TRUE(katest::editorShowsWhatItHolds(editor, "speaker-key-redone"));
    EXPECT_TRUE(katest::editorShowsAsBefore(editor, joinedImage, "speaker-key-redone-as-joined"));
}

// In the transcription mode, after a line of Person 2 ended by Return (the new, empty paragraph
// is Person 1's), Alt+2 joins that paragraph to Person 2's line; the caret stays where the user
// was typing, so that the next words typed through the display's keyboard go on after that line,
// not before it.
TEST_F(StartKeysTest, AfterASpeakerKeyThatJoinsTheTurnBeforeTypingGoesOnAtItsEnd) {
    // The caret commands reach the active editor, as in the program.
    ActiveEditorCaret caretHook;
    EditorCaret* previousHook = EditorCaret::install(&caretHook);
    struct Uninstall {
        EditorCaret* previous;
        ~Uninstall() { EditorCaret::install(previous); }
    } uninstall{previousHook};
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    modes->setMode(TRANSCRIPTION);
    frame->newProject();
    katest::processEvents();
    katest::letKeyboardFollowPointer();
    const wxPoint centre = katest::centreOf(frame);
    sim.MouseMove(centre);
    ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
    ASSERT_TRUE(frame->getTextManager()->newText(true, false, wxString()));
    Editor* editor = nullptr;
    const std::shared_ptr<Text> text = shownWithFocus(editor);
    ASSERT_NE(text, nullptr);
    for (const std::string line : {"First words", "Second words"}) {
        sim.Text(line.c_str());
        const std::u16string typed(line.begin(), line.end());
        ASSERT_TRUE(katest::waitFor(
            [&] { return text->getContent().find(typed) != std::u16string::npos; }));
        const int paragraphs = text->getParagraphCount();
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([&] { return text->getParagraphCount() == paragraphs + 1; }));
    }
    const std::u16string typed = text->getContent();
    sim.Char('2', wxMOD_ALT);
    ASSERT_TRUE(katest::waitFor([&] { return text->getParagraphCount() == 2; }))
        << "Alt+2 joined nothing";
    const std::u16string joined = text->getContent();
    sim.Text("more");
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent().size() == joined.size() + 4; }));
    const std::u16string after = text->getContent();
    EXPECT_NE(after.find(u"Second words more"), std::u16string::npos)
        << "the word went elsewhere: " << std::string(after.begin(), after.end());
}

// In the analysis mode no speaker can be chosen: Alt+1, typed through the display's keyboard
// between letters of a new text, passes on to the editor, which types no "1".
TEST_F(StartKeysTest, ASpeakerKeyInTheAnalysisModeTypesNothing) {
    GlobalSwitch* modes = GlobalSwitch::getInstance();
    modes->enabledMode(TRANSCRIPTION);
    modes->enabledMode(ANALYSIS);
    modes->setMode(ANALYSIS);
    frame->newProject();
    katest::processEvents();
    katest::letKeyboardFollowPointer();
    const wxPoint centre = katest::centreOf(frame);
    sim.MouseMove(centre);
    ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
    ASSERT_TRUE(frame->getTextManager()->newText(true, false, wxString()));
    Editor* editor = nullptr;
    const std::shared_ptr<Text> text = shownWithFocus(editor);
    ASSERT_NE(text, nullptr);
    sim.Text("ab");
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent().find(u"ab") != kastr::npos; }));
    for (const char key : {'1', '2', '0'})
        sim.Char(key, wxMOD_ALT);
    sim.Text("c");
    ASSERT_TRUE(katest::waitFor([&] { return text->getContent().find(u'c') != kastr::npos; }));
    EXPECT_NE(text->getContent().find(u"abc"), kastr::npos) << "the speaker keys typed something";
}

} // namespace
