/*
 * Takes codes, texts and AI dialogs out of their groups just before they are deleted. The
 * constructor subscribes the single instance to three registries, whose notices arrive at the
 * `beforeDelete…` methods. These turn the item into a shared pointer with its project and pass
 * both to `removeFromAllGroups`, which does the work through commands.
 */
#include "commands/GroupRegistryUpdater.h"

#include "commands/GroupCommand.h"
#include "data/AIDialogRegistry.h"
#include "data/CodeRegistry.h"
#include "data/DocumentRegistry.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Text.h"

GroupRegistryUpdater& GroupRegistryUpdater::getInstance() {
    // Never destroyed: the registries it is subscribed to outlive every static destructor.
    static GroupRegistryUpdater* instance = new GroupRegistryUpdater();
    return *instance;
}

GroupRegistryUpdater::GroupRegistryUpdater() {
    registrations_ += CodeRegistry::enregisterObserver(this, true);
    registrations_ += DocumentRegistry::enregisterObserver(this, true);
    dialogConnection_ = AIDialogRegistry::actions().connect(
        AIDialogAction::BEFORE_DELETE, &GroupRegistryUpdater::beforeDeleteDialog, this,
        Subscription(true));
}

void GroupRegistryUpdater::removeFromAllGroups(const std::shared_ptr<Groupable>& member,
                                               const std::shared_ptr<Project>& project) {
    if (!member || !project)
        return;
    // An item held by three groups gives three commands, each with its own inverse for its own
    // group; an item in no group gives none.
    for (const std::shared_ptr<Group>& group : GroupRegistry::getGroupsOf(project, member.get()))
        Command::execute(GroupCommand::createRemoveFromGroupCommand(group, member));
}

void GroupRegistryUpdater::beforeDeleteCode(Code* code) {
    if (!code)
        return;
    // `lock()` yields null for an object that no shared pointer owns, and the cast passes the null
    // on; `removeFromAllGroups` then returns at once.
    removeFromAllGroups(std::dynamic_pointer_cast<Code>(code->weak_from_this().lock()),
                        code->getProject());
}

void GroupRegistryUpdater::beforeDeleteDocument(Document* document) {
    if (!document)
        return;
    // Only texts are group members; memos and the dialogs' own documents are not.
    auto text = std::dynamic_pointer_cast<Text>(document->weak_from_this().lock());
    if (text)
        removeFromAllGroups(text, text->getProject());
}

SlotResult GroupRegistryUpdater::beforeDeleteDialog(AIDialogActionData data) {
    if (data.item)
        removeFromAllGroups(data.item, data.item->getProject());
    return SlotResult::NEXT_SLOT;
}
