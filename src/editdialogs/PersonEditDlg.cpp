/*
 * Renames one person through the shared name dialog, built without a comment editor. The
 * constructor does all the building and listens for removals; `setPerson` fills the field, and OK
 * reaches `renameEntity` if the name changed and the person still belongs to a document.
 */
#include "editdialogs/PersonEditDlg.h"

#include "commands/Command.h"
#include "commands/PersonCommand.h"
#include "controls/KaTextCtrl.h"
#include "data/Person.h"
#include "data/PersonRegistry.h"
#include "uitexts/UiTexts.h"

PersonEditDlg::PersonEditDlg(wxTopLevelWindow* parent)
    : NameEditDlg(parent, DIALOG_ID, {.comment = false, .renameOnTextEnter = false}) {
    createNameCaption(uiText("PERSON"));
    createNameField(NAME_FIELD_ID);
    createOkButton();
    layoutComponents();
    updatePPI();
    connectComponents();
    connections += PersonRegistry::actions().connect(PersonAction::BEFORE_DELETE,
                                                     &PersonEditDlg::onPersonRemoved, this);
    Show(false);
}

PersonEditDlg::~PersonEditDlg() {
    disconnectComponents();
    connections.clear();
    person.reset();
}

void PersonEditDlg::setPerson(const std::shared_ptr<Person>& value) {
    clear();
    person = value;
    if (!person)
        return;
    // Null for the memos: there is no comment editor, and `fillFields` returns before using them.
    fillFields(person->getName(), nullptr);
    nameField->setFocus(false);
}

void PersonEditDlg::clear() {
    person.reset();
    clearFields();
}

bool PersonEditDlg::hasEntity() const {
    // A person no longer in a text (removed while the dialog was hidden) is not renamed.
    return person && PersonRegistry::getDocument(person.get()) != nullptr;
}

kastr PersonEditDlg::getEntityName() const {
    return person->getName();
}

void PersonEditDlg::renameEntity(const kastr& name) const {
    // Set before the command and reset after it, so `onPersonRemoved` ignores removals sent while
    // the command runs and the dialog is not cancelled in the middle of its own OK.
    renaming = true;
    Command::execute(PersonCommand::createRenamePersonCommand(person, name));
    renaming = false;
}

SlotResult PersonEditDlg::onPersonRemoved(PersonActionData removed) {
    if (!renaming && person && removed.person == person)
        cancel();
    return SlotResult::NEXT_SLOT;
}
