/*
 * Shows one group in the shared name-and-comment dialog and turns a confirmed new name into a
 * rename command. `create` runs the component steps, `setGroup` fills the fields, and the base
 * class calls back through `getEntityName` and `renameEntity` on OK. Registry callbacks keep the
 * name field current and cancel the dialog when the shown group is deleted.
 */
#include "editdialogs/GroupEditDlg.h"

#include "commands/Command.h"
#include "commands/GroupCommand.h"
#include "controls/KaTextCtrl.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

GroupEditDlg::GroupEditDlg(wxTopLevelWindow* parent)
    : NameEditDlg(parent, DIALOG_ID,
                  {.hideBeforeRename = true,
                   .refocusOnFailedValidation = false,
                   .refocusAfterButton = true}) {}

GroupEditDlg* GroupEditDlg::create(wxTopLevelWindow* parent) {
    return runComponentSteps(new GroupEditDlg(parent));
}

GroupEditDlg::~GroupEditDlg() {
    disconnectComponents();
    groupRegistration.reset();
    data.group.reset();
}

void GroupEditDlg::createComponents() {
    createNameCaption(uiText("GROUP"));
    createNameField(NAME_FIELD_ID);
    createCommentComponents();
    createOkButton();
    layoutComponents();
}

void GroupEditDlg::connectComponents() {
    NameEditDlg::connectComponents();
    groupRegistration = GroupRegistry::enregisterObserver(this, true);
}

void GroupEditDlg::setGroup(const std::shared_ptr<Group>& group) {
    clear();
    data.group = group;
    if (group)
        fillFields(group->getName(), group.get());
}

// Passes the parameter's own pointer on: `setGroup` takes a reference and clears `data.group`
// before it reads the argument, so handing it `data.group` would leave the dialog empty.
void GroupEditDlg::setData(GroupEditDlgData newData) {
    data = newData;
    setGroup(newData.group);
}

void GroupEditDlg::clear() {
    data.group.reset();
    clearFields();
}

kastr GroupEditDlg::getEntityName() const {
    return data.group->getName();
}

void GroupEditDlg::renameEntity(const kastr& name) const {
    Command::execute(GroupCommand::createRenameGroupCommand(data.group, name));
}

void GroupEditDlg::afterUpdateGroup(const std::weak_ptr<Group>& group, Group::Property property) {
    // An expired pointer locks to null and so cannot equal the shown group, which is not null at
    // that point.
    if (!data.group || group.lock() != data.group || property != Group::NAME)
        return;
    nameField->changeValue(Converter::kastr2wxstr(data.group->getName()));
}

void GroupEditDlg::beforeDeleteGroup(Group* group) {
    if (data.group && group == data.group.get())
        cancel();
}
