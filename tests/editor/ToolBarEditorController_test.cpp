// The show-memos switch over real editor windows and recording tool bars: the hotkey, the memo
// buttons, activation, and the memo key of one editor.
#include "editor/ToolBarEditorController.h"

#include "EditorFixture.h"
#include "commands/Command.h"
#include "commands/DocumentCommand.h"
#include "commands/PassageCommand.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "editorcore/VisibleComments.h"
#include "input/HotkeyManager.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <cstdlib>
#include <memory>

namespace {

/// A tool bar's memo button that records what the switch sets.
class RecordingToolBar : public EditorMemoToolBar {
public:
    void setMemoButSelected(bool value) override {
        selected = value;
        ++sets;
    }
    bool isMemoButSelected() const override { return selected; }
    ~RecordingToolBar() override = default;
    /// The user toggles the button.
    void toggle() {
        // The flag flips before the callback runs, so a listener that asks isMemoButSelected()
        // reads the new state, as with a real toggle button.
        selected = !selected;
        memoToggled()();
    }
    bool selected = false;
    int sets = 0;
};

class ToolBarEditorControllerTest : public katest::EditorFixture {
protected:
    // Runs once, before the first test's SetUp, because the hotkey manager is a singleton that all
    // tests of the suite share.
    static void SetUpTestSuite() {
        HotkeyManager::getInstance()->init(wxString(std::getenv("HOME")) + "/");
    }
    void SetUp() override {
        EditorFixture::SetUp();
        // The controller outlives a single test, so the switch is set on here and not inherited
        // from the test that ran before. It comes before the tool bar and the editors are added,
        // which therefore join with memos on.
        controller.updateMemosInComponents(true);
        first = makeEditor();
        second = makeEditor();
        ASSERT_TRUE(show());
        text = makeText(u"Interview", katest::paragraphs({u"one two", u"three four"}));
        // Positions 4 to 6 are "two", so the comment ends right before position 7, where the memo
        // key test puts the caret.
        comment = PassageCommand::executeNewComment(text, Range(4, 3));
        ASSERT_TRUE(comment);
        memo = comment->getMemos().front();
        Command::execute(DocumentCommand::createInsertPlainTextCommand(memo, 0, u"memo", {}));
        // The views unfold the memos when they fill their editors.
        for (Editor* editor : {first, second}) {
            fill(editor, text);
            // Unfolding is done per editor, since each model keeps its own blocks. The hotkey test
            // relies on it when it first asserts that both memos are visible.
            editor->getModel().showAllComments();
        }
        controller.addToolBar(&bar);
        controller.addEditor(first);
        controller.addEditor(second);
    }
    void TearDown() override {
        // The controller is a singleton, so the bar and the editors leave it before the base
        // fixture tears down and before the bar member dies. A test may have removed an editor
        // already, as the button test does with the second one, so removing it twice has to be
        // harmless.
        controller.removeToolBar(&bar);
        controller.removeEditor(first);
        controller.removeEditor(second);
        EditorFixture::TearDown();
    }
    /// The switch's key as the global catchers see it, coming from the editor.
    bool sendSwitchKey(Editor* from, long timestamp) {
        // The event goes straight to the global handler, without the window system. A result of
        // false means the key was consumed, true that it passes on to others.
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = 'M';
        down.SetControlDown(true);
        down.SetShiftDown(true);
        // The timestamp is what tells one key press from another: the test sends 1000 twice for a
        // single press seen by two catchers, and 1001 for a new press.
        down.SetTimestamp(timestamp);
        down.SetEventObject(from);
        return GlobalEventManager::handleEvent(down);
    }
    bool memoShown(Editor* editor) {
        // Looks at the editor's blocks and not at isShowMemos(), so a test can tell the switch
        // from what is really unfolded.
        return VisibleComments::isMemoVisible(comment.get(), editor->getModel().getStartBlock());
    }

    ToolBarEditorController& controller = ToolBarEditorController::getInstance();
    RecordingToolBar bar;
    // The editors come from the base fixture's makeEditor(); this class never deletes them.
    Editor* first = nullptr;
    Editor* second = nullptr;
    std::shared_ptr<Text> text;
    std::shared_ptr<Comment> comment;
    std::shared_ptr<Memo> memo;
};

TEST_F(ToolBarEditorControllerTest, TheHotkeySwitchesEveryEditorOncePerKeyEvent) {
    ASSERT_TRUE(bar.selected) << "a new tool bar takes the switch";
    ASSERT_TRUE(memoShown(first));
    ASSERT_TRUE(memoShown(second));
    EXPECT_FALSE(sendSwitchKey(first, 1000)) << "consumed";
    EXPECT_FALSE(first->isShowMemos());
    EXPECT_FALSE(second->isShowMemos());
    EXPECT_FALSE(memoShown(first));
    EXPECT_FALSE(memoShown(second));
    EXPECT_FALSE(bar.selected);
    // The same event reaching the catcher again from the other editor passes untouched.
    EXPECT_TRUE(sendSwitchKey(second, 1000));
    EXPECT_FALSE(first->isShowMemos());
    EXPECT_FALSE(second->isShowMemos());
    // A new press from the other editor switches back.
    EXPECT_FALSE(sendSwitchKey(second, 1001));
    EXPECT_TRUE(first->isShowMemos());
    EXPECT_TRUE(second->isShowMemos());
    EXPECT_TRUE(memoShown(first));
    EXPECT_TRUE(bar.selected);
}

TEST_F(ToolBarEditorControllerTest, AnActiveEditorHandsItsStateToTheButtons) {
    // Set on one editor alone, this makes the two editors disagree, so the button's value shows
    // which of them was activated last.
    first->setShowMemos(false);
    first->activate(true);
    EXPECT_FALSE(bar.selected);
    EXPECT_TRUE(second->isShowMemos()) << "the editors are not changed";
    second->activate(true);
    EXPECT_TRUE(bar.selected);
    EXPECT_FALSE(first->isShowMemos());
}

TEST_F(ToolBarEditorControllerTest, AButtonToggleSwitchesEveryEditorButNotARemovedOne) {
    // The bar starts selected, so the toggles of this test set the switch off, on, off and on
    // again. The expectations after each follow that sequence, and an added or dropped toggle
    // would invert those behind it.
    bar.toggle();
    EXPECT_FALSE(first->isShowMemos());
    EXPECT_FALSE(second->isShowMemos());
    controller.removeEditor(second);
    EXPECT_FALSE(controller.isRegistered(second));
    bar.toggle();
    EXPECT_TRUE(first->isShowMemos());
    EXPECT_FALSE(second->isShowMemos()) << "removed from the list";
    EXPECT_FALSE(memoShown(second));
    // A destroyed editor leaves the list by itself.
    Editor* third = makeEditor();
    controller.addEditor(third);
    ASSERT_TRUE(controller.isRegistered(third));
    // The sizer gives up its item first, so that the layout does not refer to a window about to be
    // deleted.
    frame->GetSizer()->Detach(third);
    delete third;
    // The pointer serves only as the value to look for; the window behind it no longer exists.
    EXPECT_FALSE(controller.isRegistered(third));
    bar.toggle();
    EXPECT_FALSE(first->isShowMemos());
    // A tool bar that goes leaves the switch by itself.
    auto gone = std::make_unique<RecordingToolBar>();
    controller.addToolBar(gone.get());
    EXPECT_FALSE(gone->selected) << "takes the switch";
    // Destroyed without removeToolBar(), so the next toggle would reach a dead object if the
    // controller still listed it.
    gone.reset();
    bar.toggle();
    EXPECT_TRUE(first->isShowMemos());
}

TEST_F(ToolBarEditorControllerTest, TheMemoKeyTogglesTheCommentBehindTheCaret) {
    first->getModel().hideAllComments(false);
    ASSERT_FALSE(memoShown(first));
    first->setCaretPosition(7, text, false);
    // Ctrl+M without Shift, handed to the editor's own key handler and not to the global one. Each
    // call builds a fresh event, so the second press does not reuse a handled one.
    const auto press = [&] {
        wxKeyEvent down(wxEVT_KEY_DOWN);
        down.m_keyCode = 'M';
        down.SetControlDown(true);
        down.SetEventObject(first);
        first->onKeyDown(down);
    };
    press();
    EXPECT_TRUE(memoShown(first));
    press();
    EXPECT_FALSE(memoShown(first));
    EXPECT_TRUE(first->isShowMemos()) << "single comments leave the switch alone";
}

} // namespace
