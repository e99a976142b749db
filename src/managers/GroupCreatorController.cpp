/*
 * Answers a new-group signal of the registered manager by collecting the texts of the filter it
 * names and running a chain of commands that creates the group. Each source, filter or manager, is
 * held as a raw pointer beside a scoped connection, and for the filters the live connection is
 * what shows that the pointer may still be used. Filter changes flow the other way, into the
 * enabled state of the manager's menu items. Without a manager, createGroup still works but opens
 * no dialog.
 */
#include "managers/GroupCreatorController.h"

#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/GroupCommand.h"
#include "commands/UndoContexts.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Project.h"
#include "data/Text.h"
#include "managers/GroupManager.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"

GroupCreatorController& GroupCreatorController::getInstance() {
    // The instance is allocated and kept by pointer, so no destructor runs at program exit and the
    // connections are not taken down among other static objects.
    static GroupCreatorController* instance = new GroupCreatorController();
    return *instance;
}

void GroupCreatorController::setFilter(SelectionFilter& filter, const FilterDataInterface* data,
                                       FilterActionObserveable* actions,
                                       ScopedHubConnection& connection) {
    // The old connection ends before the pointers change, so no signal of the previous filter
    // arrives while the new one is stored. A filter counts only with both data and actions; one
    // without the other is stored as empty.
    connection.disconnect();
    filter = data && actions ? SelectionFilter{data, actions} : SelectionFilter{};
    if (filter.actions)
        connection = filter.actions->connectFilterAction(
            FilterAction::FILTER_CHANGED, &GroupCreatorController::onFilterChange, this);
}

void GroupCreatorController::setFilterA(const FilterDataInterface* data,
                                        FilterActionObserveable* actions) {
    setFilter(filterA, data, actions, filterAConnection);
}

void GroupCreatorController::setFilterB(const FilterDataInterface* data,
                                        FilterActionObserveable* actions) {
    setFilter(filterB, data, actions, filterBConnection);
}

void GroupCreatorController::setGroupManager(GroupManager* manager) {
    managerConnection.disconnect();
    groupManager = manager;
    if (manager)
        managerConnection = manager->connectGroupManagerAction(
            GroupManagerAction::NEW_GROUP, &GroupCreatorController::onNewGroup, this);
}

SlotResult GroupCreatorController::onFilterChange(FilterActionSlotData data) {
    if (!data.sender)
        return SlotResult::NEXT_SLOT;
    if (data.sender == filterA.actions && filterAConnection.connected())
        updateItem(filterA, true);
    else if (data.sender == filterB.actions && filterBConnection.connected())
        updateItem(filterB, false);
    return SlotResult::NEXT_SLOT;
}

void GroupCreatorController::updateItem(const SelectionFilter& filter, bool isA) {
    if (!groupManager || !filter.data)
        return;
    const bool holdsText = !filter.data->getFilterData().allTextsEmpty();
    if (isA)
        groupManager->enableGroupFromA(holdsText);
    else
        groupManager->enableGroupFromB(holdsText);
}

SlotResult GroupCreatorController::onNewGroup(GroupManagerActionSlotData) {
    if (!groupManager)
        return SlotResult::NEXT_SLOT;
    // Stays empty for ID_EMPTY_GROUP and for a filter that holds no texts, and the group is then
    // created without members.
    std::vector<std::shared_ptr<Text>> texts;
    // A filter that went away (its hub ended the connection) gives no texts.
    const int creator = groupManager->getCreatorId();
    if (creator == GroupManager::ID_GROUP_FROM_A && filterA.data && filterAConnection.connected())
        texts = filterA.data->getFilterData().getAllTexts();
    else if (creator == GroupManager::ID_GROUP_FROM_B && filterB.data &&
             filterBConnection.connected())
        texts = filterB.data->getFilterData().getAllTexts();
    createGroup(texts);
    return SlotResult::NEXT_SLOT;
}

std::shared_ptr<Group>
GroupCreatorController::createGroup(const std::vector<std::shared_ptr<Text>>& texts) {
    const std::shared_ptr<Project> project = Project::getActiveProject();
    if (!project)
        return nullptr;
    const kastr name =
        GroupRegistry::testTitle(Converter::wxstr2kastr(uiText("UNNAMED_GROUP")), project);
    // One undo step in a context of its own: the manager rebuilds its rows once, at its end,
    // instead of once per member.
    std::shared_ptr<Group> group;
    CommandChain chain(project, UNDO_CONTEXT_GROUP_CREATE);
    // The chain takes functions that make the commands, because the later ones need the group that
    // the first command creates. Three texts give five steps: the group, its memo and three
    // insertions.
    chain.add([&] { return GroupCommand::createNewGroupCommand(name, project, -1); });
    chain.add([&]() -> std::unique_ptr<Command> {
        group = GroupRegistry::getRecent(project);
        if (!group)
            return nullptr;
        return DocumentCommand::createNewMemoCommand(group, -1);
    });
    for (const std::shared_ptr<Text>& text : texts)
        chain.add([&group, text]() -> std::unique_ptr<Command> {
            if (!group || !text)
                return nullptr;
            return GroupCommand::createInsertToGroupCommand(group, text);
        });
    chain.execute();
    if (!group)
        return nullptr;
    // The dialog opens after the chain has run, when memo and members are in place.
    if (groupManager)
        groupManager->showGroupEditDlg(group, wxDefaultPosition);
    return group;
}
