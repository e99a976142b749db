/*
 * Assigns persons to text passages in the text view's editor, triggered by hotkeys or by signals
 * of the text manager. Key events go from handleEvent through getPerson to assignNth, which picks
 * the person by number in the target text. The signal handlers hand a given person to
 * assignPerson, which first checks that it belongs to that text. Both routes find the text with
 * targetText and end in assign, where the selection decides which undoable command chain runs.
 */
#include "controllers/TextManagerEditorController.h"

#include "commands/AssignPersonCommand.h"
#include "commands/CommandChain.h"
#include "commands/UndoContexts.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "data/UserDocumentActions.h"
#include "editor/Editor.h"
#include "editor/EditorSyncController.h"
#include "editorcore/EditorModel.h"
#include "input/HotkeyManager.h"
#include "managers/TextManager.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceManager.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/event.h>

namespace {

// The position sets the person number: index 0 stands for person 1. Reordering the entries would
// reassign the keys, and getPerson takes its upper limit from the array's size.
constexpr const char* PERSON_KEYS[] = {
    KEYID_PERSON_1, KEYID_PERSON_2, KEYID_PERSON_3, KEYID_PERSON_4, KEYID_PERSON_5,
    KEYID_PERSON_6, KEYID_PERSON_7, KEYID_PERSON_8, KEYID_PERSON_9, KEYID_PERSON_10,
};

/// The document as a text whose persons the user may assign now; null otherwise.
std::shared_ptr<Text> assignableText(const std::shared_ptr<Document>& document) {
    auto text = std::dynamic_pointer_cast<Text>(document);
    return text && UserDocumentActions::canAssignPerson(text) ? text : nullptr;
}

/// The active editor when it is the text view's.
Editor* textViewEditor() {
    const std::optional<Editor*> active = EditorSyncController::getInstance().getActiveEditor();
    // The optional may be empty or hold a null pointer, so both are ruled out before the id is
    // read.
    if (!active || !*active ||
        (*active)->GetId() != TextManagerEditorController::TEXT_VIEW_EDITOR_ID)
        return nullptr;
    return *active;
}

} // namespace

TextManagerEditorController& TextManagerEditorController::getInstance() {
    // Created on the first call, and the constructor is what hooks up the key events. Hotkeys
    // therefore have no effect here until someone has asked for the instance.
    static TextManagerEditorController instance;
    return instance;
}

TextManagerEditorController::TextManagerEditorController() {
    keyCatcher = GlobalEventManager::catchEvents(this, wxEVT_KEY_DOWN);
}

TextManagerEditorController::~TextManagerEditorController() = default;

void TextManagerEditorController::setTextManager(TextManager* manager) {
    // Clearing comes before the null check, so passing null detaches the old manager completely.
    managerConnections.clear();
    textManager = manager;
    if (!manager)
        return;
    using A = TextManagerAction;
    using C = TextManagerEditorController;
    managerConnections +=
        manager->connectTextManagerAction(A::PERSONS_FILLED_UP, &C::onPersonsFilledUp, this);
    managerConnections +=
        manager->connectTextManagerAction(A::PERSON_ADDED, &C::onPersonAdded, this);
    managerConnections +=
        manager->connectTextManagerAction(A::PERSON_CLICKED, &C::onPersonClicked, this);
}

std::shared_ptr<Text> TextManagerEditorController::targetText(const Editor& editor) {
    const EditorModel& model = editor.getModel();
    const EditorModel::SelectionList& selections = model.getSelections();
    // The caret counts only when nothing is selected. If selections exist but none lies in an
    // assignable text, the result is null and the caret's text is not tried.
    if (selections.empty())
        return assignableText(model.getCaretPosition().getDocument());
    // The search runs from the last selection to the first and skips null entries. With selections
    // in A, B and C, where C is not assignable, B's text is the target.
    for (auto it = selections.rbegin(); it != selections.rend(); ++it)
        if (*it)
            if (auto text = assignableText((*it)->getDocument()))
                return text;
    return nullptr;
}

// Target and person must not be null; the callers check both. Without a selection the person is
// changed at the caret, otherwise it is assigned to the selections, each under its own undo
// context. The chain is filled first and takes effect with execute().
void TextManagerEditorController::assign(Editor& editor, const std::shared_ptr<Text>& target,
                                         const std::shared_ptr<Person>& person) {
    const EditorModel& model = editor.getModel();
    const DocPos caret = model.getCaretPosition();
    if (model.getSelections().empty()) {
        CommandChain chain(target->getProject(), UNDO_CONTEXT_CHANGE_PERSON);
        AssignPersonCommand::chainPersonChange(chain, target, caret, person, MergeIntent{1, 1},
                                               nullptr);
        chain.execute();
        return;
    }
    CommandChain chain(target->getProject(), UNDO_CONTEXT_ASSIGN_PERSON);
    AssignPersonCommand::chainAssignPerson(chain, target, model.getSelections(), caret, person);
    chain.execute();
}

void TextManagerEditorController::assignPerson(const std::shared_ptr<Person>& person) const {
    // The parent is checked first, so a person without an assignable text ends the call before any
    // editor is looked up.
    if (!person || !assignableText(person->getLockedParent()))
        return;
    Editor* editor = textViewEditor();
    if (!editor)
        return;
    const std::shared_ptr<Text> target = targetText(*editor);
    // The person must belong to the target text as well. Clicking a person of text A while the
    // caret is in text B changes nothing.
    if (target && PersonRegistry::hasPerson(target.get(), person.get()))
        assign(*editor, target, person);
}

bool TextManagerEditorController::assignNth(Editor& editor, int n) {
    const std::shared_ptr<Text> target = targetText(editor);
    if (!target)
        return false;
    // The person comes from the target itself, so no membership check is needed. A number without
    // a person assigns nothing but still returns true, so the key counts as handled.
    if (auto person = PersonRegistry::getNthPerson(target.get(), n))
        assign(editor, target, person);
    return true;
}

std::optional<int> TextManagerEditorController::getPerson(const wxKeyEvent& event) {
    const HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys)
        return std::nullopt;
    // Numbers run from 1 to 10 while the array starts at 0, hence n - 1. If several hotkeys match
    // the event, the lowest number wins.
    for (int n = 1; n <= int(std::size(PERSON_KEYS)); ++n)
        if (hotkeys->isHotkeyEvent(event, PERSON_KEYS[n - 1]))
            return n;
    return std::nullopt;
}

bool TextManagerEditorController::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return true;
    // The cast relies on the type check above, which lets only key-down events through.
    const std::optional<int> n = getPerson(static_cast<const wxKeyEvent&>(event));
    if (!n)
        return true;
    Editor* editor = textViewEditor();
    // False is returned only if the text view's editor is active and assignNth found a target
    // text; in all other cases the result is true, as for a key that is no person hotkey.
    return !editor || !assignNth(*editor, *n);
}

SlotResult TextManagerEditorController::onPersonClicked(TextManagerActionSlotData) {
    if (textManager)
        assignPerson(textManager->getClickedPerson().lock());
    return SlotResult::NEXT_SLOT;
}

SlotResult TextManagerEditorController::onPersonAdded(TextManagerActionSlotData) {
    Editor* editor = textViewEditor();
    // A selection is required, because without one assignPerson would go on to change the person
    // at the caret merely because a person was added.
    if (textManager && editor && editor->getModel().hasSelections())
        assignPerson(textManager->getAddedPerson().lock());
    return SlotResult::NEXT_SLOT;
}

SlotResult TextManagerEditorController::onPersonsFilledUp(TextManagerActionSlotData) {
    // The pointers are tested before they are used, so the order of these conditions matters.
    if (!textManager || !mainPrefs || !mainPrefs->GetPrefBool(PREFID_PERSON_ON_ENTER) ||
        GlobalSwitch::getInstance()->getMode() != TRANSCRIPTION)
        return SlotResult::NEXT_SLOT;
    const TextManagerData data = textManager->getData();
    // With no text or several texts selected it would be open whose first person is meant, so just
    // a single selected text goes on.
    if (data.selection.size() != 1)
        return SlotResult::NEXT_SLOT;
    const std::shared_ptr<Text> text = data.selection.front().lock();
    if (text && PersonRegistry::hasPersons(text.get()))
        assignPerson(PersonRegistry::getNthPerson(text.get(), 1));
    return SlotResult::NEXT_SLOT;
}
