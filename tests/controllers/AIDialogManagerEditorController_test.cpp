// AI dialogs from the editor's selection: real editors beside a real AI dialog manager; the
// manager's button follows the active selection and the online facts (changes raised from a
// worker thread), NEW_AIDIALOG makes one dialog over the trimmed selection, named by where it
// comes from.

#include "managers/ManagerTestSupport.h"

#include "commands/DocumentCommand.h"
#include "controllers/AIDialogManagerEditorController.h"
#include "controls/KaButton.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "data/Memo.h"
#include "data/Selection.h"
#include "editor/Editor.h"
#include "editor/SelectionOptionPanel.h"
#include "editorcore/EditorModel.h"
#include "editorcore/OnlineServiceFacts.h"
#include "editorcore/PassageHandles.h"
#include "managers/AIDialogManager.h"
#include "prefs/FeatureController.h"
#include "uihooks/AIDialogRequests.h"
#include "utils/Converter.h"
#include "utils/Markers.h"

#include <wx/sizer.h>

#include <atomic>
#include <string>
#include <thread>

using namespace mgrtest;

namespace {

/// Online facts the test sets; every change is announced from a worker thread, as the service
/// client does.
struct FakeFacts : OnlineServiceFacts {
    bool isLoggedIn() const override { return loggedIn.load(); }
    ServiceAvailability getAIDialogStatus() const override { return status.load(); }
    int getDialogMaxSourceWords() const override { return limit.load(); }
    // The join means notifyChanged has finished when this returns. The button may still show its
    // old state then, because the update crosses over through the event loop, so callers wait for
    // it instead of checking at once.
    static void announceFromWorker() {
        std::thread worker([] { OnlineServiceFacts::notifyChanged(); });
        worker.join();
    }
    // The values are atomic because the test writes them on its own thread while a listener may
    // read them on the announcing one.
    std::atomic<bool> loggedIn{true};
    std::atomic<ServiceAvailability> status{ServiceAvailability::AVAILABLE};
    // 600 words lie far above the seven of the test text; a case lowers the limit to 1 so that the
    // two words of "Three four." exceed it.
    std::atomic<int> limit{600};
};

class AIDialogManagerEditorControllerTest : public ManagerFixture {
protected:
    // Starts each test with the button's conditions met except for a selection: logged in, service
    // available, feature on, and a first editor active that shows a text.
    void SetUp() override {
        ManagerFixture::SetUp();
        OnlineServiceFacts::install(facts);
        FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE);
        frame->SetSize(wxSize(900, 600));
        // The offsets in the tests follow from this text: "One two." takes 0 to 7, a paragraph
        // sign 8, "Three four." 9 to 19, the second sign 20 and "Five six." 21 to 29, so the
        // length is 30.
        const kastr content =
            kastr(u"One two.") + PAR_SIGN + u"Three four." + PAR_SIGN + u"Five six.";
        Command::execute(DocumentCommand::createNewTextCommand(
            u"Interview", content, Document::computeParaStarts(content), nullptr, project));
        text = DocumentRegistry::getText(project, u"Interview");
        auto* row = new wxBoxSizer(wxHORIZONTAL);
        editor = new Editor(frame, wxID_ANY);
        other = new Editor(frame, wxID_ANY);
        manager = AIDialogManager::create(frame, wxID_ANY);
        manager->SetMinSize(wxSize(250, -1));
        row->Add(editor, 1, wxEXPAND);
        row->Add(other, 1, wxEXPAND);
        row->Add(manager, 0, wxEXPAND);
        frame->SetSizer(row);
        // The controller is a singleton shared by the tests, so it is given this test's manager
        // here and made to let go of it in TearDown.
        controller().setDialogManager(manager);
        ASSERT_TRUE(katest::showAndWait(frame));
        frame->Layout();
        manager->initManager();
        manager->enableSingleSelection(); // as the views set it
        // Both editors show the same text, so a difference in the button between them comes from
        // which one is active and what is selected in it, not from the document.
        for (Editor* e : {editor, other}) {
            e->setData({DocRange(text, Range(0, 0))});
            e->renderAll(false, kastr());
        }
        editor->activate(true);
        katest::processEvents();
        // Connected last, so that opens counts what a test causes and nothing from the setup.
        opened = manager->connectAIDialogManagerAction(AIDialogManagerAction::OPEN_AIDIALOG,
                                                       &AIDialogManagerEditorControllerTest::onOpen,
                                                       this);
    }
    // The order matters: the slot is a member of this object and goes first, then the singleton
    // releases the manager before the base fixture tears down. The facts and the feature are
    // global state and are reset so that the next test does not inherit them.
    void TearDown() override {
        opened.disconnect();
        controller().setDialogManager(nullptr);
        ManagerFixture::TearDown();
        OnlineServiceFacts::install(nullptr);
        FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_CREATE);
    }
    static AIDialogManagerEditorController& controller() {
        return AIDialogManagerEditorController::getInstance();
    }
    // Counts the opening and returns NEXT_SLOT, so that being connected here does not keep the
    // action from slots that follow.
    SlotResult onOpen(AIDialogManagerActionSlotData) {
        ++opens;
        return SlotResult::NEXT_SLOT;
    }
    // Replaces the selections of the editor by one that runs from `from` up to but not including
    // `to`: 9 and 20 give "Three four." without the sign at 20. The earlier selections are cleared
    // first, since addSelection would otherwise add to them.
    void select(Editor* in, int from, int to) {
        EditorModel& model = in->getModel();
        model.clearSelections();
        model.addSelection(text, from, to);
        model.selectCurrentSelection();
    }
    bool buttonEnabled() const { return manager->getHeadButton()->IsEnabled(); }
    std::size_t dialogCount() const { return AIDialogRegistry::registeredItems(project).size(); }

    // Kept here as well as installed, so that a test can change the values behind the service
    // without announcing it.
    std::shared_ptr<FakeFacts> facts = std::make_shared<FakeFacts>();
    std::shared_ptr<Text> text;
    Editor* editor = nullptr;
    Editor* other = nullptr;
    AIDialogManager* manager = nullptr;
    ScopedHubConnection opened;
    int opens = 0;
};

// Each condition is broken alone while the others hold, then restored, which shows that every one
// of them is needed for the button.
TEST_F(AIDialogManagerEditorControllerTest, TheButtonFollowsTheSelectionAndTheOnlineFacts) {
    EXPECT_FALSE(buttonEnabled()) << "no selection";
    select(editor, 9, 20);
    // Checked without running events: a change of the selection reaches the button within the
    // call, unlike a change of the facts from another thread.
    EXPECT_TRUE(buttonEnabled());

    struct Case {
        const char* name;
        std::function<void()> arrange;
        std::function<void()> undo;
        bool announced; // a change of the online facts, raised from a worker thread
    };
    // The first three cases change the online facts and announce them. The mode and the feature
    // are not part of those facts, so the last two ask the manager to evaluate the button again.
    const Case cases[] = {
        {"logged out", [&] { facts->loggedIn = false; }, [&] { facts->loggedIn = true; }, true},
        {"the service unavailable", [&] { facts->status = ServiceAvailability::UNAVAILABLE; },
         [&] { facts->status = ServiceAvailability::AVAILABLE; }, true},
        {"the word limit exceeded", [&] { facts->limit = 1; }, [&] { facts->limit = 600; }, true},
        {"not offered in the transcription mode",
         [] { GlobalSwitch::getInstance()->setMode(TRANSCRIPTION); },
         [] { GlobalSwitch::getInstance()->setMode(ANALYSIS); }, false},
        {"not offered without the feature",
         [] { FeatureController::getInstance()->disableFeature(FeatureId::AI_DIALOG_CREATE); },
         [] { FeatureController::getInstance()->enableFeature(FeatureId::AI_DIALOG_CREATE); },
         false},
    };
    // A case begins and ends with an enabled button. The final wait proves that undo worked, so a
    // disabled button in the next case comes from that case's own change.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        if (c.announced) {
            FakeFacts::announceFromWorker();
            EXPECT_TRUE(katest::waitFor([&] { return !buttonEnabled(); }))
                << "the change reaches the button through the event loop";
        } else {
            manager->updateDialogFromSelectionButtonState();
            EXPECT_FALSE(buttonEnabled());
        }
        c.undo();
        if (c.announced)
            FakeFacts::announceFromWorker();
        else
            manager->updateDialogFromSelectionButtonState();
        EXPECT_TRUE(katest::waitFor([&] { return buttonEnabled(); }));
    }

    // A selection of invisible positions only (the paragraph sign) qualifies for nothing.
    select(editor, 8, 9);
    EXPECT_FALSE(buttonEnabled());
    editor->getModel().clearSelections();
    EXPECT_FALSE(buttonEnabled());
}

// Follows one button through a change of the active editor, back again, and the loss of the active
// editor. The same text range is used throughout, so the range itself never explains a change.
TEST_F(AIDialogManagerEditorControllerTest, TheActiveEditorDecidesAtOnceAndARemovedOneDisables) {
    select(editor, 9, 20);
    ASSERT_TRUE(buttonEnabled());
    other->activate(true);
    EXPECT_FALSE(buttonEnabled()) << "the new active editor has no selection";
    EXPECT_FALSE(editor->hasSelections()) << "the editor taken over lost its own";
    select(other, 9, 20);
    EXPECT_TRUE(buttonEnabled());
    editor->activate(true);
    EXPECT_FALSE(buttonEnabled()) << "back to the first editor, without a selection now";
    select(editor, 9, 20);
    EXPECT_TRUE(buttonEnabled());
    // The pointer is cleared because it dangles from here on, and the events are run so that the
    // checks see the state after the editor is gone.
    editor->Destroy();
    editor = nullptr;
    katest::processEvents();
    EXPECT_EQ(controller().getActiveEditor(), nullptr);
    EXPECT_FALSE(buttonEnabled());
}

TEST_F(AIDialogManagerEditorControllerTest, NewDialogMakesOneNamedByTheTrimmedRange) {
    // From the paragraph sign before "Three" to the end of "Five six.".
    const int end = text->getContentLength();
    // Selects 8 up to 30. Trimming drops the sign at 8, which leaves 9 up to 30, a range of length
    // 21, written below as end - 9.
    select(editor, 8, end);
    ASSERT_TRUE(buttonEnabled());
    manager->notifyAIDialogManagerAction(AIDialogManagerAction::NEW_AIDIALOG);
    ASSERT_EQ(dialogCount(), 1u);
    const std::shared_ptr<AIDialog> dialog = AIDialogRegistry::getRecent(project);
    // The name gives the paragraphs the trimmed range touches: position 9 lies in the second and
    // the end in the third.
    EXPECT_EQ(Converter::kastr2str(dialog->getName()), "Interview, Paragraph 2 - 3");
    ASSERT_TRUE(dialog->getOriginal());
    EXPECT_EQ(dialog->getOriginal()->getPlainContent(), text->getPlainContent(Range(9, end - 9)))
        << "the trimmed range is the source";
    EXPECT_EQ(opens, 1) << "opened";
    // The manager's selection holds weak pointers, so the entry is locked before it is compared
    // with the dialog.
    ASSERT_EQ(manager->getSelections().size(), 1u);
    EXPECT_EQ(manager->getSelections().front().lock(), dialog) << "and alone selected";
    EXPECT_EQ(editor->getModel().getActiveSelection()->getStart(), 8)
        << "the editor's selection stays as the user made it";

    // Invisible positions only: no dialog.
    select(editor, 8, 9);
    manager->notifyAIDialogManagerAction(AIDialogManagerAction::NEW_AIDIALOG);
    // Still the one dialog from the first action.
    EXPECT_EQ(dialogCount(), 1u);
}

TEST_F(AIDialogManagerEditorControllerTest, TheButtonUsesTheCacheAndTheActionAsksAfresh) {
    select(editor, 9, 20);
    ASSERT_TRUE(buttonEnabled());
    // Taken after the selection was evaluated once, so the three refreshes below have to find its
    // result in the cache to leave the number unchanged.
    const int counted = controller().getCache().getComputationCount();
    for (int i = 0; i < 3; ++i)
        manager->updateDialogFromSelectionButtonState();
    EXPECT_EQ(controller().getCache().getComputationCount(), counted)
        << "an unchanged selection counts no words again";

    // Logged out without an announcement: the button still shows the old state, the action
    // evaluates afresh and makes nothing.
    facts->loggedIn = false;
    EXPECT_TRUE(buttonEnabled());
    manager->notifyAIDialogManagerAction(AIDialogManagerAction::NEW_AIDIALOG);
    EXPECT_EQ(dialogCount(), 0u);
}

TEST_F(AIDialogManagerEditorControllerTest, ASelectionInAMemoMakesNoDialog) {
    Command::execute(DocumentCommand::createNewMemoCommand(text, u"A memo with words.", {0}));
    const std::vector<std::shared_ptr<Memo>> memos = text->getMemos();
    ASSERT_FALSE(memos.empty());
    // Puts the memo into the second editor in place of the text; the first editor keeps the text
    // but is no longer active.
    other->setData({DocRange(memos.back(), Range(0, 0))});
    other->renderAll(false, kastr());
    other->activate(true);
    EditorModel& model = other->getModel();
    model.clearSelections();
    // 2 up to 6 is the word "memo", visible text, so trimming to nothing cannot be why the button
    // stays disabled.
    model.addSelection(memos.back(), 2, 6);
    model.selectCurrentSelection();
    // These three checks rule out the other reasons for a disabled button: the wrong active
    // editor, no active selection, or a selection in the text.
    ASSERT_EQ(controller().getActiveEditor(), other);
    ASSERT_TRUE(model.getActiveSelection());
    ASSERT_EQ(model.getActiveSelection()->getDocument(), memos.back());
    EXPECT_FALSE(buttonEnabled());
    manager->notifyAIDialogManagerAction(AIDialogManagerAction::NEW_AIDIALOG);
    EXPECT_EQ(dialogCount(), 0u);
}

TEST_F(AIDialogManagerEditorControllerTest, TheEditorsAIMenuMakesTheDialogThroughTheManager) {
    ASSERT_TRUE(AIDialogRequests::isInstalled()) << "answered while a manager is set";
    select(editor, 9, 20);
    EditorModel& model = editor->getModel();
    // The menu item works on the passage on the handles, so the selection is put there before the
    // item is fired.
    model.getPassageHandler()->setPassage(model.getSelections().back());
    // Sent straight to the editor's event handler with the menu item's id, so it is handled within
    // the call and no panel has to be open.
    wxCommandEvent item(wxEVT_BUTTON, SelectionOptionPanel::ID_AI_DIALOG);
    editor->GetEventHandler()->ProcessEvent(item);
    ASSERT_EQ(dialogCount(), 1u);
    const std::shared_ptr<AIDialog> dialog = AIDialogRegistry::getRecent(project);
    EXPECT_EQ(Converter::kastr2str(dialog->getName()), "Interview, Paragraph 2");
    EXPECT_EQ(opens, 1) << "opened";
    ASSERT_EQ(manager->getSelections().size(), 1u);
    EXPECT_EQ(manager->getSelections().front().lock(), dialog);
    EXPECT_FALSE(editor->hasSelections()) << "the editor's selections are cleared";

    // Without a manager the request is no longer answered: nothing is made.
    controller().setDialogManager(nullptr);
    EXPECT_FALSE(AIDialogRequests::isInstalled());
    select(editor, 9, 20);
    model.getPassageHandler()->setPassage(model.getSelections().back());
    editor->GetEventHandler()->ProcessEvent(item);
    EXPECT_EQ(dialogCount(), 1u);
}

TEST_F(AIDialogManagerEditorControllerTest, AManagerLetGoOfHasNoRuleAndHearsNoAction) {
    select(editor, 9, 20);
    ASSERT_TRUE(buttonEnabled());
    // The selection stays and still qualifies. The disabled button after the refresh therefore
    // shows that the rule left together with the manager, and the action finds nothing that makes
    // a dialog.
    controller().setDialogManager(nullptr);
    manager->updateDialogFromSelectionButtonState();
    EXPECT_FALSE(buttonEnabled());
    manager->notifyAIDialogManagerAction(AIDialogManagerAction::NEW_AIDIALOG);
    EXPECT_EQ(dialogCount(), 0u);
}

} // namespace
