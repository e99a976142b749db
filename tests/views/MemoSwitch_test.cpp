// The tool bars' memo switch in the text view and the search view: a real text view and a real
// search view side by side, a recording tool bar's button, the switch's hotkey typed through
// the display into the focused editor.
#include "TextViewTestSupport.h"
#include "common/focused_window.h"
#include "common/pointer_input.h"
#include "common/program_environment.h"

#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "controls/KaTextCtrl.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "editor/Editor.h"
#include "editor/EditorMemoToolBar.h"
#include "editor/ToolBarEditorController.h"
#include "editorcore/EditorModel.h"
#include "editorcore/VisibleComments.h"
#include "filters/SearchFilter.h"
#include "views/SearchViewArea.h"
#include "views/TextViewArea.h"

#include <gtest/gtest.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

namespace {

/// A tool bar's memo button as the switch sees it.
class ButtonBar : public EditorMemoToolBar {
public:
    void setMemoButSelected(bool value) override { selected = value; }
    bool isMemoButSelected() const override { return selected; }
    /// The user presses the button.
    void press() {
        selected = !selected;
        memoToggled()();
    }
    bool selected = true;
};

class MemoSwitchTest : public katest::TextViewFixture {
public:
    void SetUp() override {
        // The hotkey table: the switch's key is looked up in it.
        katest::setUpProgramEnvironment();
        TextViewFixture::SetUp();
        switcher.updateMemosInComponents(true);
        switcher.addToolBar(&bar);
        searchView = SearchViewArea::create(frame);
        frame->GetSizer()->Add(searchView, 1, wxEXPAND);
        frame->Layout();
        katest::processEvents();
        const kastr content = u"one memo here and two";
        Command::execute(DocumentCommand::createNewTextCommand(
            u"Memo text", content, Document::computeParaStarts(content), nullptr, project));
        text = DocumentRegistry::getText(project, u"Memo text");
        ASSERT_TRUE(text);
        comment = PassageCommand::executeNewComment(text, Range(4, 4));
        ASSERT_TRUE(comment);
        Command::execute(DocumentCommand::createInsertPlainTextCommand(comment->getMemos().front(),
                                                                       0, u"the memo", {}));
    }
    void TearDown() override {
        switcher.removeToolBar(&bar);
        switcher.updateMemosInComponents(true);
        TextViewFixture::TearDown();
    }
    bool memoShown(Editor* target) const {
        return VisibleComments::isMemoVisible(comment.get(), target->getModel().getStartBlock());
    }
    /// The switch's hotkey typed into the focused window through the display.
    void typeSwitchKey(Editor* target) {
        target->SetFocus();
        ASSERT_TRUE(katest::waitFor([target] { return wxWindow::FindFocus() == target; }))
            << "the display gave no keyboard focus";
        const bool before = target->isShowMemos();
        sim.Char('M', wxMOD_CONTROL | wxMOD_SHIFT);
        ASSERT_TRUE(katest::waitFor([&] { return target->isShowMemos() != before; }));
        katest::processEvents();
    }

    ToolBarEditorController& switcher = ToolBarEditorController::getInstance();
    ButtonBar bar;
    SearchViewArea* searchView = nullptr;
    std::shared_ptr<Text> text;
    std::shared_ptr<Comment> comment;
    wxUIActionSimulator sim;
};

// With memos hidden by the button, a text opened in the text view shows its memo folded; the
// button and the hotkey fold and unfold it in the text view's editor and in the search view's
// result editor alike.
TEST_F(MemoSwitchTest, TheSwitchReachesTheTextViewAndTheSearchResults) {
    Editor* textEditor = editor();
    Editor* results = searchView->getEditor();
    ASSERT_TRUE(switcher.isRegistered(textEditor));
    ASSERT_TRUE(switcher.isRegistered(results));
    bar.press();
    ASSERT_FALSE(switcher.isShowMemos());
    show(text);
    ASSERT_TRUE(katest::waitFor([&] { return textEditor->getModel().getStartBlock() != nullptr; }));
    EXPECT_FALSE(textEditor->isShowMemos());
    EXPECT_FALSE(memoShown(textEditor)) << "filled folded";
    searchView->getFilter()->getInputCtrl()->textCtrl->SetValue("two");
    searchView->getFilter()->startSearch();
    ASSERT_GT(searchView->getFilter()->getResultCount(), 0);
    EXPECT_FALSE(memoShown(results));
    EXPECT_FALSE(results->isShowMemos());

    // (The result editor shows no memo areas of its own; it takes the switch's state.)
    bar.press();
    EXPECT_TRUE(memoShown(textEditor));
    EXPECT_TRUE(results->isShowMemos());
    bar.press();
    EXPECT_FALSE(memoShown(textEditor));
    EXPECT_FALSE(results->isShowMemos());

    frame->Raise();
    const wxPoint over = katest::centreOf(textEditor);
    sim.MouseMove(over);
    ASSERT_TRUE(katest::waitFor([over] { return wxGetMousePosition() == over; }));
    ASSERT_NO_FATAL_FAILURE(typeSwitchKey(textEditor));
    EXPECT_TRUE(memoShown(textEditor));
    EXPECT_TRUE(results->isShowMemos());
    EXPECT_TRUE(bar.selected);
    ASSERT_NO_FATAL_FAILURE(typeSwitchKey(textEditor));
    EXPECT_FALSE(memoShown(textEditor));
    EXPECT_FALSE(results->isShowMemos());
    EXPECT_EQ(katest::assertCount(), 0);
}

// The views go first: the switch toggled afterwards reaches nothing of them.
TEST_F(MemoSwitchTest, NothingOfAViewGoneIsCalled) {
    Editor* textEditor = editor();
    Editor* results = searchView->getEditor();
    view->Destroy();
    view = nullptr;
    searchView->Destroy();
    searchView = nullptr;
    katest::processEvents();
    EXPECT_FALSE(switcher.isRegistered(textEditor));
    EXPECT_FALSE(switcher.isRegistered(results));
    bar.press();
    bar.press();
    switcher.updateMemosInComponents(false);
    EXPECT_FALSE(bar.selected);
}

} // namespace
