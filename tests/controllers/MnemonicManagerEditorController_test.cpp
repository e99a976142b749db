// The selected text as a new mnemonic's text: a real editor beside a real mnemonic manager; the
// replacement follows the active selection, the manager's "new" item and the new-mnemonic
// hotkey take it, and the hotkey places the dialog below the caret.

#include "managers/ManagerTestSupport.h"

#include "KeyCatchers.h"

#include "controllers/MnemonicManagerEditorController.h"
#include "data/Mnemonic.h"
#include "data/Mnemonics.h"
#include "editdialogs/MnemonicEditDlg.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "gui/GlobalEventManager.h"
#include "managers/MnemonicManager.h"
#include "utils/Converter.h"

#include <wx/sizer.h>

#include <string>

using namespace mgrtest;

namespace {

bool pressCtrl(int keyCode) {
    return katest::pressKeyThroughCatchers(keyCode, true);
}

// The editor and the manager are children of the frame, which destroys them; the raw pointers here
// own nothing and dangle once a test destroys a window itself.
class MnemonicManagerEditorControllerTest : public ManagerFixture {
protected:
    void SetUp() override {
        ManagerFixture::SetUp();
        // The mnemonic list is shared by the process. Emptying it before and after each test makes
        // count() and lastText() speak of this test alone.
        Mnemonics::getInstance().setMnemonics({});
        frame->SetSize(wxSize(900, 600));
        const kastr content = u"alpha beta gamma delta";
        Command::execute(DocumentCommand::createNewTextCommand(
            u"T", content, Document::computeParaStarts(content), nullptr, project));
        // The command registers the text in the project under its name, so the same name "T"
        // fetches the shared pointer that the selections need.
        text = DocumentRegistry::getText(project, u"T");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        editor = new Editor(frame, wxID_ANY);
        manager = MnemonicManager::create(frame);
        manager->SetMinSize(wxSize(300, -1));
        row->Add(editor, 1, wxEXPAND);
        row->Add(manager, 0, wxEXPAND);
        frame->SetSizer(row);
        controller().setMnemonicManager(manager);
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        manager->initManager();
        editor->setData({DocRange(text, Range(0, 0))});
        editor->renderAll(false, kastr());
        editor->activate(true);
        katest::processEvents();
    }
    void TearDown() override {
        // The controller outlives every test, so it must let go of the manager before the base
        // fixture tears down.
        controller().setMnemonicManager(nullptr);
        ManagerFixture::TearDown();
        Mnemonics::getInstance().setMnemonics({});
    }
    static MnemonicManagerEditorController& controller() {
        return MnemonicManagerEditorController::getInstance();
    }
    // Offsets count characters and the end is exclusive: in "alpha beta gamma delta", 6 to 10 is
    // "beta" and 17 to 22 is "delta". Clearing first leaves this as the only selection.
    void select(int from, int to) {
        EditorModel& model = editor->getModel();
        model.clearSelections();
        model.addSelection(text, from, to);
        model.selectCurrentSelection();
    }
    static std::string lastText() {
        const auto& list = Mnemonics::getInstance().getMnemonics();
        return list.empty() ? "<none>" : Converter::kastr2str(list.back().getText());
    }
    static std::size_t count() { return Mnemonics::getInstance().getMnemonics().size(); }
    /// The hotkey's dialog: shown, its position, then closed again.
    wxPoint dialogAfterHotkey() {
        EXPECT_FALSE(pressCtrl('K')) << "the hotkey is consumed";
        MnemonicEditDlg* dialog = manager->getMnemonicEditDlg();
        EXPECT_TRUE(dialog);
        // EXPECT does not leave the function, and ASSERT cannot be used in one that returns a
        // value, so a missing dialog is caught by hand before it is dereferenced.
        if (!dialog)
            return {};
        EXPECT_TRUE(katest::waitFor([&] { return dialog->IsShown(); }));
        const wxPoint at = dialog->GetPosition();
        dialog->close();
        // Without waiting for the dialog to hide, the next call could take this showing for its
        // own and read an old position.
        EXPECT_TRUE(katest::waitFor([&] { return !dialog->IsShown(); }));
        return at;
    }

    std::shared_ptr<Text> text;
    Editor* editor = nullptr;
    MnemonicManager* manager = nullptr;
};

TEST_F(MnemonicManagerEditorControllerTest, TheReplacementFollowsTheActiveSelection) {
    select(6, 10);
    EXPECT_EQ(controller().getReplacement(), "beta");
    EditorModel& model = editor->getModel();
    // "beta" stays selected as well, so this shows that the replacement is the current selection's
    // text and not both joined.
    model.addSelection(text, 11, 16);
    model.selectCurrentSelection();
    EXPECT_EQ(controller().getReplacement(), "gamma");
    // INACTIVE alone (deactivating the editor also removes its selections first).
    editor->notifyEditorAction(EditorAction::INACTIVE);
    EXPECT_EQ(controller().getReplacement(), "gamma") << "INACTIVE keeps it";
    editor->activate(true);
    model.clearSelections();
    EXPECT_EQ(controller().getReplacement(), "") << "SELECTIONS_CLEARED empties it";

    // The manager's menu item takes the same text; a cleared selection gives an empty one.
    select(17, 22);
    // The event goes straight to the handler with the item's id, so no menu has to be opened.
    wxCommandEvent item(wxEVT_MENU, MnemonicManager::ID_NEW);
    manager->onMenuButton(item);
    EXPECT_EQ(lastText(), "delta");
    manager->getMnemonicEditDlg()->close();
    model.clearSelections();
    manager->onMenuButton(item);
    EXPECT_EQ(lastText(), "");
    // Each use of the item adds an entry, even with empty text, and closing the dialog does not
    // remove it.
    EXPECT_EQ(count(), 2u);
    manager->getMnemonicEditDlg()->close();
}

TEST_F(MnemonicManagerEditorControllerTest, TheHotkeyPlacesTheDialogBelowTheCaretOrAtItsDefault) {
    select(0, 5);
    editor->setCaretPosition(5, text, false);
    // The rectangle stays empty until the caret has been painted, and an empty one would make the
    // comparison below meaningless.
    ASSERT_TRUE(katest::waitFor([&] { return !editor->getPaintedCaretRect().IsEmpty(); }));
    const wxRect caret = editor->getPaintedCaretRect();
    // The caret's rectangle is relative to the editor while the dialog's position is on the
    // screen. With the editor at y 100 and a caret at y 20, 16 high, the bottom is 35 and the foot
    // 135.
    const int caretFoot = editor->GetScreenPosition().y + caret.GetBottom();
    const wxPoint belowCaret = dialogAfterHotkey();
    EXPECT_EQ(lastText(), "alpha");
    EXPECT_GT(belowCaret.y, caretFoot) << "below the caret";

    // No caret in any block, and no active editor at all: the default position.
    editor->getModel().clearSelections();
    editor->clear();
    const wxPoint withoutCaret = dialogAfterHotkey();
    EXPECT_EQ(lastText(), "");
    EXPECT_NE(withoutCaret, belowCaret);
    editor->Destroy();
    // Cleared because the window is gone; the controller has to notice the loss by itself, which
    // the null active editor confirms.
    editor = nullptr;
    katest::processEvents();
    EXPECT_EQ(controller().getActiveEditor(), nullptr);
    EXPECT_EQ(dialogAfterHotkey(), withoutCaret);
    // Three presses of the hotkey gave three entries: "alpha" and two empty ones.
    EXPECT_EQ(count(), 3u);
    EXPECT_TRUE(pressCtrl('J')) << "other keys pass on";
}

TEST_F(MnemonicManagerEditorControllerTest, WithoutAManagerTheHotkeyPassesOn) {
    select(6, 10);
    controller().setMnemonicManager(nullptr);
    EXPECT_TRUE(pressCtrl('K'));
    EXPECT_EQ(count(), 0u);
    wxCommandEvent item(wxEVT_MENU, MnemonicManager::ID_NEW);
    // Called directly, the manager still creates a mnemonic, but "beta", though selected, does not
    // reach it.
    manager->onMenuButton(item);
    EXPECT_EQ(lastText(), "") << "a manager let go of takes no text from the editor";
    manager->getMnemonicEditDlg()->close();

    // A destroyed manager reads as none.
    controller().setMnemonicManager(manager);
    // Destroyed while still registered, to show that the controller drops it unasked. The member
    // pointer dangles from here on, and TearDown does not use it.
    manager->Destroy();
    katest::processEvents();
    EXPECT_EQ(controller().getMnemonicManager(), nullptr);
    EXPECT_TRUE(pressCtrl('K'));
}

} // namespace
