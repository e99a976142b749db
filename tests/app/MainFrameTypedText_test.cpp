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
#include "editor/Editor.h"
#include "editorcore/Block.h"
#include "editorcore/EditorModel.h"
#include "prefs/GlobalSwitch.h"
#include "views/TextViewArea.h"
#include "views/ViewIds.h"
#include "views/ViewPanelArea.h"

#include <wx/uiaction.h>
#include <wx/weakref.h>

#include <cstdlib>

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
// button of the window takes them (the tool bar's first one would open its menu on the space),
// and once the text opens its editor has the focus and the text begins with what was typed.
TEST_F(MainFrameTypedTextTest, KeysTypedBeforeTheFirstTextOpensGoIntoIt) {
    StartupKeyCatcher* catcher = frame->getStartupKeyCatcher();
    ASSERT_NE(catcher, nullptr);
    wxUIActionSimulator sim;
    // Without a window manager the keyboard goes to the window under the pointer.
    katest::letKeyboardFollowPointer();
    const wxPoint centre = katest::centreOf(frame);
    sim.MouseMove(centre);
    ASSERT_TRUE(katest::waitFor([centre] { return wxGetMousePosition() == centre; }));
    ASSERT_TRUE(katest::waitFor([catcher] { return wxWindow::FindFocus() == catcher; }))
        << "the start's focus is on no button";
    sim.Text("ab c");
    EXPECT_TRUE(katest::waitFor([catcher] { return catcher->keptKeys() >= 4; }))
        << catcher->keptKeys() << " keys arrived";
    katest::processEvents();
    EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty()) << "no menu or dialog opened";
    EXPECT_FALSE(dirty());

    const fs::path file = folder / "typed-ahead.kaproject";
    openFixture(file);
    auto* view = dynamic_cast<TextViewArea*>(frame->getViewPanelArea()->getView(TEXT_VIEW_ID));
    ASSERT_NE(view, nullptr);
    Editor* editor = view->getEditor();
    ASSERT_TRUE(
        katest::waitFor([editor] { return editor->getModel().getStartBlock() != nullptr; }));
    const auto text =
        std::dynamic_pointer_cast<Text>(editor->getModel().getStartBlock()->getDocument());
    ASSERT_NE(text, nullptr);
    EXPECT_TRUE(katest::waitFor([editor] { return wxWindow::FindFocus() == editor; }))
        << "the editor takes the focus as it shows";
    EXPECT_TRUE(katest::waitFor([&text] { return text->getContent().rfind(u"ab c", 0) == 0; }))
        << Converter::kastr2str(text->getContent().substr(0, 40));
    EXPECT_FALSE(catcher->isActive());
    EXPECT_TRUE(KaDialogBase::getOpenDialogs().empty());

    // Keys typed now are the editor's own.
    sim.Text("d");
    EXPECT_TRUE(katest::waitFor([&text] { return text->getContent().rfind(u"ab cd", 0) == 0; }))
        << Converter::kastr2str(text->getContent().substr(0, 40));
}

// Lines typed in the transcription mode through the display's keyboard into the text view's
// editor, each ended by Return with its timestamp: after every line, once the caret rests, the
// display shows of the editor what a whole repaint shows (the caret and the scroll bar's picker
// included), no caret left behind where a line stood before it moved down.
TEST_F(MainFrameTypedTextTest, LinesEndedByReturnLeaveNoCaretBehind) {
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
    const int end = shown->getParagraphCount() > 1 ? shown->getParaStartPosition(1) - 1
                                                   : shown->getContentLength();
    editor->setCaretPosition(end, shown, true);
    ASSERT_TRUE(katest::editorShowsWhatItHolds(editor, "typed-lines-before"));

    wxUIActionSimulator sim;
    for (const std::string line : {"New line here.", "And another.", "Third one."}) {
        SCOPED_TRACE(line);
        const int paragraphs = shown->getParagraphCount();
        sim.Char(WXK_RETURN);
        ASSERT_TRUE(katest::waitFor([&] { return shown->getParagraphCount() == paragraphs + 1; }));
        sim.Text(line.c_str());
        const std::u16string typed(line.begin(), line.end());
        ASSERT_TRUE(katest::waitFor(
            [&] { return shown->getContent().find(typed) != std::u16string::npos; }));
        ASSERT_TRUE(katest::editorShowsWhatItHolds(editor, "typed-lines-" + line.substr(0, 3)));
    }
}

} // namespace
