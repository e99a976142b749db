#include "controllers/TextManagerEditorController.h"

#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/PersonCommand.h"
#include "commands/UndoContexts.h"
#include "data/Memo.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "dialogs/KaManagerDialog.h"
#include "editor/EditorSyncController.h"
#include "gui/GlobalEventManager.h"
#include "input/HotkeyManager.h"
#include "managers/TextManager.h"

#include "ControllersFixture.h"

#include <wx/event.h>

using katest::processEvents;

namespace {

class TextManagerEditorTest : public katest::ControllersFixture {
public:
    void SetUp() override {
        ControllersFixture::SetUp();
        HotkeyManager::getInstance()->init(wxString::FromUTF8(config.path().string()) + "/");
        CommandRegistry::createCommandStack(project);
        text->setContent(u"Hello there. How are you? Fine, thanks.", {0});
        second = makeText(u"Second", {});
        second->setContent(u"Another text with words.", {0});
        for (const auto& [name, owner] :
             {std::pair{u"Anna", text}, {u"Ben", text}, {u"Cleo", second}, {u"Dan", second}})
            Command::execute(PersonCommand::createNewPersonCommand(name, owner));
        editor->clear();
        editor->addText(text);
        editor->addText(second);
        editor->renderAll(false, kastr());
        editor->activate(true);
        ASSERT_EQ(EditorSyncController::getInstance().getActiveEditor(), editor);
    }
    void TearDown() override {
        TextManagerEditorController::getInstance().setTextManager(nullptr);
        ControllersFixture::TearDown();
    }
    /// Alt and a digit, as the application's event filter hands it to the catchers; true when
    /// it went on to the focused window.
    static bool pressPersonKey(int digit) {
        wxKeyEvent event(wxEVT_KEY_DOWN);
        event.m_keyCode = '0' + digit;
        event.m_altDown = true;
        return GlobalEventManager::handleEvent(event);
    }
    int undoCount() const { return (*CommandRegistry::findCommandStack(project))->getUndoCount(); }
    std::shared_ptr<Person> speakerAt(const std::shared_ptr<Text>& in, int pos) const {
        return PersonRegistry::getPerson(in.get(), pos);
    }
    std::shared_ptr<Person> nth(const std::shared_ptr<Text>& in, int n) const {
        return PersonRegistry::getNthPerson(in.get(), n);
    }
    int at(const std::shared_ptr<Text>& in, const kastr& word) const {
        return int(in->getContent().find(word));
    }
    /// The steps since `before` were one: a single undo goes back to `before`'s state.
    void expectOneUndoStep(int before) {
        ASSERT_GT(undoCount(), before);
        CommandRegistry::undo(project);
        EXPECT_EQ(undoCount(), before);
        CommandRegistry::redo(project);
    }
    std::shared_ptr<Text> second;
};

TEST_F(TextManagerEditorTest, PersonHotkeysAtTheCaretAndOverSelections) {
    TextManagerEditorController& controller = TextManagerEditorController::getInstance();
    EXPECT_EQ(controller.getPerson(wxKeyEvent(wxEVT_KEY_DOWN)), std::nullopt);

    // Person 1 at the caret, in the transcription mode: a change of person there.
    editor->setCaretPosition(at(text, u"How"), text, false);
    int before = undoCount();
    EXPECT_FALSE(pressPersonKey(1));
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_CHANGE_PERSON));
    EXPECT_EQ(speakerAt(text, at(text, u"How") + 1), nth(text, 1));
    expectOneUndoStep(before);
    EXPECT_FALSE(pressPersonKey(1));

    // Person 3 of a text with two: consumed, nothing changes.
    before = undoCount();
    EXPECT_FALSE(pressPersonKey(3));
    EXPECT_EQ(undoCount(), before);

    // Selections in two texts: assigned within the text of the last one, person 2 of it.
    editor->getModel().addSelection(text, Range(at(text, u"Hello"), 5));
    editor->getModel().addSelection(second, Range(at(second, u"text"), 4));
    before = undoCount();
    EXPECT_FALSE(pressPersonKey(2));
    EXPECT_TRUE(CommandRegistry::undoHasContext(project, UNDO_CONTEXT_ASSIGN_PERSON));
    EXPECT_EQ(speakerAt(second, at(second, u"text") + 1), nth(second, 2));
    EXPECT_NE(speakerAt(text, at(text, u"Hello") + 1), nth(text, 2));
    expectOneUndoStep(before);
    editor->getModel().clearSelections();

    // The analysis mode: the key passes on, nothing is assigned.
    setMode(ANALYSIS);
    before = undoCount();
    EXPECT_TRUE(pressPersonKey(2));
    EXPECT_EQ(undoCount(), before);
    setMode(TRANSCRIPTION);

    // Another editor than the text view's: passes on.
    auto* pin = new Editor(frame, 168);
    pin->addText(text);
    pin->setCaretPosition(0, text, false);
    pin->activate(true);
    EXPECT_TRUE(pressPersonKey(1));
    pin->Destroy();
    processEvents();
}

TEST_F(TextManagerEditorTest, TheHotkeyWithTheCaretInAMemoPassesOn) {
    auto memo = std::make_shared<Memo>(std::weak_ptr<Memoable>{}, project);
    memo->setContent(u"A note.", {0});
    editor->clear();
    editor->addText(memo);
    editor->renderAll(false, kastr());
    editor->setCaretPosition(2, memo, false);
    editor->activate(true);
    const int before = undoCount();
    EXPECT_TRUE(pressPersonKey(1));
    EXPECT_EQ(undoCount(), before);
}

TEST_F(TextManagerEditorTest, TheTextManagersPersonActions) {
    TextManagerEditorController& controller = TextManagerEditorController::getInstance();
    auto* manager = TextManager::create(frame, 347);
    frame->GetSizer()->Add(manager, 1, wxEXPAND);
    frame->Layout();
    controller.setTextManager(manager);
    EXPECT_EQ(controller.getTextManager(), manager);
    editor->activate(true);

    // A person of another text than the caret's assigns nothing.
    editor->setCaretPosition(at(text, u"Fine"), text, false);
    int before = undoCount();
    controller.assignPerson(nth(second, 1));
    EXPECT_EQ(undoCount(), before);
    controller.assignPerson(nullptr);
    EXPECT_EQ(undoCount(), before);
    controller.assignPerson(nth(text, 2));
    EXPECT_EQ(speakerAt(text, at(text, u"Fine") + 1), nth(text, 2));
    expectOneUndoStep(before);

    // A person added in the manager while text is selected speaks in the selection at once.
    EditorModel& model = editor->getModel();
    model.clearSelections();
    model.addSelection(text, at(text, u"How"), 3);
    model.selectCurrentSelection();
    before = undoCount();
    manager->newPerson(text);
    const std::shared_ptr<Person> added = PersonRegistry::getRecent(project);
    ASSERT_TRUE(added);
    EXPECT_EQ(PersonRegistry::getPersons(text.get()).size(), 3u);
    EXPECT_EQ(speakerAt(text, at(text, u"How") + 1), added);
    if (KaManagerDialog* dialog = manager->getPersonEditDlg())
        dialog->close();
    model.clearSelections();

    // Filled up with "PERSON_ON_ENTER" in the transcription mode: the first person speaks at
    // the caret.
    mainPrefs->ChangePref(PREFID_PERSON_ON_ENTER, true);
    manager->enableSingleSelection();
    editor->setCaretPosition(at(second, u"words"), second, false);
    manager->select(second);
    ASSERT_EQ(manager->getData().selection.size(), 1u);
    manager->addPersons(nullptr, second, 1);
    EXPECT_EQ(PersonRegistry::getPersons(second.get()).size(), 3u);
    EXPECT_EQ(speakerAt(second, at(second, u"words") + 1), nth(second, 1));
    // Not in the analysis mode.
    setMode(ANALYSIS);
    editor->setCaretPosition(at(second, u"Another"), second, false);
    manager->addPersons(nullptr, second, 1);
    EXPECT_EQ(PersonRegistry::getPersons(second.get()).size(), 4u);
    EXPECT_EQ(speakerAt(second, at(second, u"Another") + 1), nullptr);

    // A manager destroyed first is forgotten.
    manager->Destroy();
    processEvents();
    EXPECT_EQ(controller.getTextManager(), nullptr);
}

} // namespace
