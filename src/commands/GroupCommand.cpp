/*
 * Carries out one change to a group, its members or the order of groups, with the edit mode
 * choosing the step. The factories fill in just the fields their mode needs, and doStuff runs the
 * step and returns a command that reverses it. For all modes but NEW that inverse is built before
 * the change, because it is read from the current state. Changes to groups go through the group
 * registry, which also sends the notifications after a member or name change. A merge is composed
 * of nested commands and has an empty inverse of its own.
 */
#include "commands/GroupCommand.h"

#include "commands/DocumentCommand.h"
#include "commands/FusionUtils.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"
#include "data/Memo.h"
#include "utils/CollectionUtils.h"
#include "utils/PointerUtils.h"

#include <vector>

namespace {

// A null group gives a null project, so a command can be built without a group; the steps that
// need one check for it again.
std::shared_ptr<Project> groupCommandProjectOf(const std::shared_ptr<Group>& group) {
    return group ? group->getProject() : nullptr;
}

} // namespace

GroupCommand::GroupCommand(const std::shared_ptr<Group>& group, EditMode mode)
    : mode_(mode), group_(group) {
    setProject(groupCommandProjectOf(group));
}

GroupCommand::GroupCommand(const std::shared_ptr<Group>& group, int index, EditMode mode)
    : index_(index), mode_(mode), group_(group) {
    setProject(groupCommandProjectOf(group));
}

GroupCommand::GroupCommand(const std::shared_ptr<Group>& group,
                           const std::shared_ptr<Group>& otherGroup, EditMode mode)
    : mode_(mode), group_(group), otherGroup_(otherGroup) {
    setProject(groupCommandProjectOf(group));
}

GroupCommand::GroupCommand(const std::shared_ptr<Group>& group,
                           const std::shared_ptr<Groupable>& member, EditMode mode)
    : mode_(mode), group_(group), member_(member) {
    setProject(groupCommandProjectOf(group));
}

GroupCommand::GroupCommand(const std::shared_ptr<Group>& group,
                           const std::shared_ptr<Groupable>& member,
                           const std::shared_ptr<Groupable>& otherMember, RelativePosition position,
                           EditMode mode)
    : mode_(mode), group_(group), member_(member), otherMember_(otherMember), position_(position) {
    setProject(groupCommandProjectOf(group));
}

// The merge runs in the project of the first group, and the merged group is created there.
GroupCommand::GroupCommand(const kastr& name, const std::shared_ptr<Group>& first,
                           const std::shared_ptr<Group>& second)
    : mode_(EditMode::MERGE), name_(name), group_(first), otherGroup_(second) {
    setProject(groupCommandProjectOf(first));
}

// No group exists yet to take the project from, so it is passed in; doNew fills group_ later.
GroupCommand::GroupCommand(const kastr& name, const std::shared_ptr<Project>& project, int index)
    : index_(index), mode_(EditMode::NEW), name_(name) {
    setProject(project);
}

std::unique_ptr<GroupCommand>
GroupCommand::createNewGroupCommand(const kastr& name, const std::shared_ptr<Project>& project,
                                    int index) {
    return std::unique_ptr<GroupCommand>(new GroupCommand(name, project, index));
}

std::unique_ptr<GroupCommand>
GroupCommand::createRenameGroupCommand(const std::shared_ptr<Group>& group, const kastr& name) {
    auto command = std::unique_ptr<GroupCommand>(new GroupCommand(group, EditMode::RENAME));
    // The constructors for an existing group take no name, so it is set afterwards; doRename reads
    // it when the command runs.
    command->name_ = name;
    return command;
}

std::unique_ptr<GroupCommand>
GroupCommand::createDeleteGroupCommand(const std::shared_ptr<Group>& group) {
    return std::unique_ptr<GroupCommand>(new GroupCommand(group, EditMode::DELETE));
}

std::unique_ptr<GroupCommand>
GroupCommand::createInsertGroupCommand(const std::shared_ptr<Group>& group, int index) {
    return std::unique_ptr<GroupCommand>(new GroupCommand(group, index, EditMode::RESTORE));
}

std::unique_ptr<GroupCommand>
GroupCommand::createMoveGroupCommand(const std::shared_ptr<Group>& group,
                                     const std::shared_ptr<Group>& before) {
    return std::unique_ptr<GroupCommand>(new GroupCommand(group, before, EditMode::MOVE));
}

std::unique_ptr<GroupCommand>
GroupCommand::createInsertToGroupCommand(const std::shared_ptr<Group>& group,
                                         const std::shared_ptr<Groupable>& member) {
    return std::unique_ptr<GroupCommand>(new GroupCommand(group, member, EditMode::INSERT));
}

std::unique_ptr<GroupCommand>
GroupCommand::createInsertToGroupCommand(const std::shared_ptr<Group>& group,
                                         const std::shared_ptr<Groupable>& member, int index) {
    auto command = std::unique_ptr<GroupCommand>(new GroupCommand(group, member, EditMode::INSERT));
    // The overload without an index leaves index_ at its default, and doInsertMember passes on
    // whichever value is there.
    command->index_ = index;
    return command;
}

std::unique_ptr<GroupCommand>
GroupCommand::createRemoveFromGroupCommand(const std::shared_ptr<Group>& group,
                                           const std::shared_ptr<Groupable>& member) {
    // Shares its mode with the deletion of a whole group; a non-null member is what tells the two
    // apart, in getUndoCommand as well as in doStuff.
    return std::unique_ptr<GroupCommand>(new GroupCommand(group, member, EditMode::DELETE));
}

std::unique_ptr<GroupCommand> GroupCommand::createMoveMemberCommand(
    const std::shared_ptr<Group>& group, const std::shared_ptr<Groupable>& member,
    const std::shared_ptr<Groupable>& other, RelativePosition position) {
    return std::unique_ptr<GroupCommand>(
        new GroupCommand(group, member, other, position, EditMode::MOVE_MEMBER));
}

std::unique_ptr<GroupCommand>
GroupCommand::createMoveMemberCommand(const std::shared_ptr<Group>& group,
                                      const std::shared_ptr<Groupable>& member,
                                      const std::shared_ptr<Groupable>& other) {
    return createMoveMemberCommand(group, member, other, RelativePosition::BEFORE);
}

std::unique_ptr<GroupCommand>
GroupCommand::createMergeGroupsCommand(const kastr& name, const std::shared_ptr<Group>& first,
                                       const std::shared_ptr<Group>& second) {
    return std::unique_ptr<GroupCommand>(new GroupCommand(name, first, second));
}

// Builds the inverse from the state as it is now, so it must be called before the step changes
// anything. It changes nothing itself.
std::unique_ptr<Command> GroupCommand::getUndoCommand() const {
    switch (mode_) {
    case EditMode::INSERT:
        return createRemoveFromGroupCommand(group_, member_);
    case EditMode::DELETE:
        if (member_) {
            // The member goes back where it was, not to the end: undo gives back the order.
            const int at = group_ ? group_->indexOf(member_.get()) : -1;
            return createInsertToGroupCommand(group_, member_, at);
        }
        // The index is looked up while the group is still registered; after the deletion its old
        // place could no longer be found.
        return createInsertGroupCommand(group_, GroupRegistry::getGroupIndex(group_));
    case EditMode::MOVE_MEMBER: {
        if (!group_)
            break;
        const std::vector<std::shared_ptr<Groupable>> members =
            PointerUtils::lockList(group_->getMember());
        // The old place is described by a neighbour, not by an index. In [A, B, C], moving C gives
        // the inverse "C after B", and moving A, which has no predecessor, gives "A before B". A
        // sole member, or one that is not in the group, has no place to return to and gets an
        // empty command.
        for (size_t i = 0; i < members.size(); ++i) {
            if (members[i] != member_)
                continue;
            if (i > 0)
                return createMoveMemberCommand(group_, member_, members[i - 1],
                                               RelativePosition::AFTER);
            if (members.size() > 1)
                return createMoveMemberCommand(group_, member_, members[1],
                                               RelativePosition::BEFORE);
            break;
        }
        break;
    }
    case EditMode::RENAME:
        // This is the name before the change: renaming "X" to "Y" yields a command that renames
        // back to "X".
        return createRenameGroupCommand(group_, group_ ? group_->getName() : kastr());
    case EditMode::MOVE:
        // Moving the group before its present successor brings it back to where it stands now.
        return createMoveGroupCommand(group_, GroupRegistry::getSuccessor(group_));
    case EditMode::RESTORE:
        return createDeleteGroupCommand(group_);
    default:
        break;
    }
    // A merge ends up here: its nested commands bring their own inverses, so nothing is left for
    // the outer command to reverse.
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> GroupCommand::doStuff() {
    // The one mode whose inverse is built afterwards, because group_ does not exist until doNew
    // has run.
    if (mode_ == EditMode::NEW) {
        doNew();
        return createDeleteGroupCommand(group_);
    }
    // Taken before the switch: after the step, the old name, index, neighbour or successor would
    // be gone.
    std::unique_ptr<Command> inverse = getUndoCommand();
    switch (mode_) {
    case EditMode::INSERT:
        doInsertMember();
        break;
    case EditMode::DELETE:
        if (member_)
            doRemoveMember();
        else
            doDeleteGroup();
        break;
    case EditMode::MOVE_MEMBER:
        doMoveMember();
        break;
    case EditMode::RENAME:
        doRename();
        break;
    case EditMode::MOVE:
        doMoveGroup();
        break;
    case EditMode::RESTORE:
        doRestore();
        break;
    case EditMode::MERGE:
        doMerge();
        break;
    default:
        break;
    }
    return inverse;
}

void GroupCommand::doNew() {
    group_ = GroupRegistry::create(name_, getProject(), index_, true);
    // Executing this command again then reinserts the same group object at index_ instead of
    // creating a second one, so other commands that hold the group stay valid.
    mode_ = EditMode::RESTORE;
}

void GroupCommand::doInsertMember() {
    if (!group_ || !member_)
        return;
    // A refused insertion changes nothing, so no notification is sent for it.
    if (!group_->insert(member_, index_))
        return;
    GroupRegistry::updateNotification(group_, Group::MEMBERS);
    GroupRegistry::afterAddMemberNotification(group_, member_);
}

void GroupCommand::doRemoveMember() {
    // As with insertion, the notifications follow only when the member was really removed.
    if (!group_ || !group_->remove(member_.get()))
        return;
    GroupRegistry::updateNotification(group_, Group::MEMBERS);
    GroupRegistry::afterRemoveMemberNotification(group_, member_);
}

void GroupCommand::doDeleteGroup() {
    if (!group_)
        return;
    // Each deletion takes the memo out of the group and records how to put it back.
    for (const std::shared_ptr<Memo>& memo : group_->getMemos(Memoable::memosAndImpulses()))
        Command::execute(DocumentCommand::createDeleteDocumentCommand(memo));
    GroupRegistry::remove(group_);
}

void GroupCommand::doMoveMember() {
    if (!group_)
        return;
    group_->moveMember(member_.get(), otherMember_.get(), position_);
    GroupRegistry::updateNotification(group_, Group::MEMBERS);
}

void GroupCommand::doRename() {
    if (!group_)
        return;
    group_->setName(name_);
    GroupRegistry::updateNotification(group_, Group::NAME);
}

void GroupCommand::doMoveGroup() {
    if (group_)
        GroupRegistry::moveBefore(group_, otherGroup_);
}

void GroupCommand::doRestore() {
    if (group_)
        GroupRegistry::insert(group_, index_, true);
}

// Replaces two groups by one that holds the members and memos of both. Each change is a nested
// command, so undo can take them back one by one. Without both source groups nothing happens.
void GroupCommand::doMerge() {
    if (!group_ || !otherGroup_)
        return;
    // Read before the merged group is added, so that it takes the place of the first group.
    const int position = GroupRegistry::getGroupIndex(group_);
    // The first run creates the group and remembers it; a redo inserts that same object again, so
    // commands recorded after the merge still refer to the right group.
    if (!mergedGroup_) {
        auto* create = Command::execute(createNewGroupCommand(name_, getProject(), position));
        mergedGroup_ = create->getGroup();
    } else {
        Command::execute(createInsertGroupCommand(mergedGroup_, position));
    }
    if (!mergedGroup_)
        return;

    // The union keeps a member of both groups from being inserted twice: [A, B] and [B, C] give A,
    // B and C once each.
    const std::vector<std::shared_ptr<Groupable>> members =
        CollectionUtils::unionOfAandB(PointerUtils::lockList(group_->getMember()),
                                      PointerUtils::lockList(otherGroup_->getMember()));
    for (const std::shared_ptr<Groupable>& member : members)
        Command::execute(createInsertToGroupCommand(mergedGroup_, member));

    // Must come before the deletions below, since deleting a group also deletes its memos and they
    // could no longer be merged.
    FusionUtils::mergeMemos(mergedGroup_, group_->getMemos(Memoable::memosAndImpulses()),
                            otherGroup_->getMemos(Memoable::memosAndImpulses()));

    // The sources go last, when their members and memos have been read. Each deletion looks up its
    // group's index at that moment, so the second inverse already allows for the first group being
    // gone.
    Command::execute(createDeleteGroupCommand(group_));
    Command::execute(createDeleteGroupCommand(otherGroup_));
}
