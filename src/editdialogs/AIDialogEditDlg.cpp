/*
 * Lets the user rename one AI dialog and edit its comment on top of a shared base class. The base
 * supplies the fields and buttons and asks here for the current name and the rename command, while
 * setDialog supplies the item. A registry connection ends the editing before the item disappears.
 */
#include "editdialogs/AIDialogEditDlg.h"

#include "commands/AIDialogCommand.h"
#include "commands/Command.h"
#include "controls/KaExtendedLabel.h"
#include "data/AIDialog.h"
#include "data/AIDialogRegistry.h"
#include "gui/GuiColours.h"
#include "gui/Styles.h"
#include "uitexts/UiTexts.h"

AIDialogEditDlg::AIDialogEditDlg(wxTopLevelWindow* parent)
    : NameEditDlg(parent, DIALOG_ID, {.hideBeforeRename = true, .refocusAfterButton = true}) {}

AIDialogEditDlg* AIDialogEditDlg::create(wxTopLevelWindow* parent) {
    return runComponentSteps(new AIDialogEditDlg(parent));
}

AIDialogEditDlg::~AIDialogEditDlg() {
    disconnectComponents();
    connections.clear();
    data.dialog.reset();
}

void AIDialogEditDlg::createComponents() {
    createNameCaption(uiText("AI_DIALOG_EMPHASIZED"));
    nameCaption->getEmphasisStyles()->setForegroundColor(AI_WORD_CLR);
    createNameField(NAME_FIELD_ID);
    createCommentComponents();
    createOkButton();
    layoutComponents();
}

void AIDialogEditDlg::connectComponents() {
    NameEditDlg::connectComponents();
    connections += AIDialogRegistry::actions().connect(AIDialogAction::BEFORE_DELETE,
                                                       &AIDialogEditDlg::onDialogRemoved, this);
}

void AIDialogEditDlg::setDialog(const std::shared_ptr<AIDialog>& dialog) {
    // Clearing first means that a null dialog leaves empty fields and nothing of the previous one.
    clear();
    data.dialog = dialog;
    if (dialog)
        fillFields(dialog->getTitle(), dialog.get());
}

void AIDialogEditDlg::setData(AIDialogEditDlgData newData) {
    data = newData;
    // Passes the parameter's pointer and not data.dialog, because setDialog starts with clear,
    // which resets that member.
    setDialog(newData.dialog);
}

void AIDialogEditDlg::clear() {
    data.dialog.reset();
    clearFields();
}

kastr AIDialogEditDlg::getEntityName() const {
    // Needs a set dialog; hasEntity tells whether there is one.
    return data.dialog->getName();
}

void AIDialogEditDlg::renameEntity(const kastr& name) const {
    Command::execute(AIDialogCommand::createRenameAIDialogCommand(data.dialog, name));
}

void AIDialogEditDlg::beforeOk() {
    NameEditDlg::beforeOk();
    if (state.jumpToDialog)
        notifyAIDialogEditDlgAction(AIDialogEditDlgAction::JUMP_TO_AI_DIALOG);
}

SlotResult AIDialogEditDlg::onDialogRemoved(AIDialogActionData removed) {
    // The signal comes for other AI dialogs too, so only the shown one cancels.
    if (data.dialog && removed.item == data.dialog)
        cancel();
    return SlotResult::NEXT_SLOT;
}
