// Memos created from a real editor window: the selection option panel's memo button and the
// memo key on a selection.
#include "EditorFixture.h"
#include "common/gui_test_app.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Selection.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/PassageHandles.h"
#include "editorcore/VisibleComments.h"
#include "input/HotkeyManager.h"

#include <gtest/gtest.h>
#include <wx/event.h>

#include <cstdlib>

namespace {

class EditorMemoWindowTest : public katest::EditorFixture {
protected:
    static void SetUpTestSuite() {
        HotkeyManager::getInstance()->init(wxString(std::getenv("HOME")) + "/");
    }
    void SetUp() override {
        EditorFixture::SetUp();
        other = new wxWindow(frame, wxID_ANY);
        frame->GetSizer()->Add(other, 0, wxEXPAND);
        editor = makeEditor(0x434 | EDITOR_STYLE_ALLOW_MEMOS);
        ASSERT_TRUE(show());
        text = makeText(u"Interview", katest::paragraphs({u"one two", u"three four"}));
        fill(editor, text);
        other->SetFocus();
    }
    void select(const Range& range) {
        EditorModel& model = editor->getModel();
        model.addSelection(text, range);
        model.getPassageHandler()->setPassage(model.getSelections().back());
    }
    void expectMemoCreated() {
        const auto comments = PassageRegistry::getComments(text.get());
        ASSERT_EQ(comments.size(), 1U);
        const auto memos = comments.front()->getMemos();
        ASSERT_EQ(memos.size(), 1U);
        EXPECT_EQ(editor->getModel().getCaretPosition().getDocument(), memos.front());
        EXPECT_FALSE(editor->hasSelections());
        EXPECT_TRUE(katest::waitFor([&] { return wxWindow::FindFocus() == editor; }))
            << "the focus goes to the editor";
    }

    wxWindow* other = nullptr;
    Editor* editor = nullptr;
    std::shared_ptr<Text> text;
};

TEST_F(EditorMemoWindowTest, TheMemoButtonCreatesACommentWithAMemo) {
    select(Range(4, 3));
    wxCommandEvent press(wxEVT_BUTTON, SelectionOptionPanel::ID_MEMO);
    press.SetEventObject(editor);
    editor->GetEventHandler()->ProcessEvent(press);
    expectMemoCreated();
    EXPECT_FALSE(editor->getSelectionOptionPanel()->IsShown());
}

TEST_F(EditorMemoWindowTest, TheMemoKeyOnASelectionCreatesACommentWithAMemo) {
    select(Range(8, 5));
    wxKeyEvent down(wxEVT_KEY_DOWN);
    down.m_keyCode = 'M';
    down.SetControlDown(true);
    down.SetEventObject(editor);
    editor->onKeyDown(down);
    expectMemoCreated();
}

TEST_F(EditorMemoWindowTest, AClickOnACommentMarkerTogglesItsMemos) {
    auto comment = PassageRegistry::create(text, Range(4, 3));
    PassageRegistry::insert(comment);
    auto memo = DocumentRegistry::createMemo(comment, u"note", {0});
    comment->addMemo(memo);
    editor->getModel().setCommentsDirty(true);
    editor->Refresh();
    editor->Update();
    const VisibleComments& markers = editor->getModel().getVisibleComments();
    ASSERT_TRUE(katest::waitFor([&] { return markers.isCommentMarkerSet(comment); }));
    const CommentMarker marker = markers.getMarkers().front();
    EXPECT_FALSE(marker.allExpanded);
    EXPECT_EQ(marker.markerRect.x + marker.markerRect.width,
              editor->GetClientSize().x - editor->getScrollBar()->GetSize().x)
        << "just left of the scroll bar";
    const auto release = [&](int x, int y) {
        wxMouseEvent up(wxEVT_LEFT_UP);
        up.SetPosition(wxPoint(x, y));
        editor->onClickUp(up);
    };
    // The right part of the square, beside the painted icon, still toggles.
    const CoreRect& square = marker.markerRect;
    release(square.x + square.width - 2, square.y + 2);
    EXPECT_TRUE(VisibleComments::isMemoVisible(comment.get(), editor->getModel().getStartBlock()));
    editor->Update();
    ASSERT_TRUE(katest::waitFor([&] {
        return !markers.getMarkers().empty() && markers.getMarkers().front().allExpanded;
    })) << "the filled marker once the memos unfold";
    release(square.x + 2, square.y + 2);
    EXPECT_FALSE(VisibleComments::isMemoVisible(comment.get(), editor->getModel().getStartBlock()));
}

} // namespace
