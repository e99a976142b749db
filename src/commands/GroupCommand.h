#pragma once

#include "commands/Command.h"
#include "data/EditMode.h"
#include "data/RelativePosition.h"
#include "utils/kastr.h"

#include <memory>

class Group;
class Groupable;
class Project;

/// The undoable command for groups: create, rename, delete, put back, move in the project's
/// list, add, remove and move members, and merge two groups into a new one. Notices go through
/// `GroupRegistry` (update with `Group::NAME` or `Group::MEMBERS`, after-add and after-remove
/// member). The factories return a new command on the group's project (for a new group the
/// given project, for a merge the first group's); the caller owns it until it is executed.
///
/// The inverse of a member removal puts the member back at the index it had, so that undoing
/// a removal (alone or nested in the deletion of a text, code or AI dialog) restores the
/// group's member order exactly.
///
/// Group names are not tested here; callers that need unique names use
/// `GroupRegistry::testTitle`.
class GroupCommand : public Command {
public:
    /// A new group at the index of the project's list (−1: at the end). After its first run the
    /// command puts the same group object back (mode `RESTORE`).
    static std::unique_ptr<GroupCommand>
    createNewGroupCommand(const kastr& name, const std::shared_ptr<Project>& project, int index);
    static std::unique_ptr<GroupCommand>
    createRenameGroupCommand(const std::shared_ptr<Group>& group, const kastr& name);
    /// Deletes the group's memos (nested document deletions) and takes it out of the list; the
    /// group keeps its members, so undo brings it back complete.
    static std::unique_ptr<GroupCommand>
    createDeleteGroupCommand(const std::shared_ptr<Group>& group);
    /// Puts an existing group object into the project's list at the index (−1: at the end).
    static std::unique_ptr<GroupCommand>
    createInsertGroupCommand(const std::shared_ptr<Group>& group, int index);
    /// Moves the group before the other one (empty: to the end of the list).
    static std::unique_ptr<GroupCommand>
    createMoveGroupCommand(const std::shared_ptr<Group>& group,
                           const std::shared_ptr<Group>& before);
    /// Appends the member unless it is in the group.
    static std::unique_ptr<GroupCommand>
    createInsertToGroupCommand(const std::shared_ptr<Group>& group,
                               const std::shared_ptr<Groupable>& member);
    /// Puts the member before the index-th member (−1 or beyond the end: appends) unless it is
    /// in the group.
    static std::unique_ptr<GroupCommand>
    createInsertToGroupCommand(const std::shared_ptr<Group>& group,
                               const std::shared_ptr<Groupable>& member, int index);
    static std::unique_ptr<GroupCommand>
    createRemoveFromGroupCommand(const std::shared_ptr<Group>& group,
                                 const std::shared_ptr<Groupable>& member);
    static std::unique_ptr<GroupCommand>
    createMoveMemberCommand(const std::shared_ptr<Group>& group,
                            const std::shared_ptr<Groupable>& member,
                            const std::shared_ptr<Groupable>& other, RelativePosition position);
    /// The same with `RelativePosition::BEFORE`.
    static std::unique_ptr<GroupCommand>
    createMoveMemberCommand(const std::shared_ptr<Group>& group,
                            const std::shared_ptr<Groupable>& member,
                            const std::shared_ptr<Groupable>& other);
    /// A new group with the name at the first group's place holding the members of both (the
    /// first group's first) and memos merging theirs; both groups are deleted. The undo is made
    /// entirely of the nested inverses.
    static std::unique_ptr<GroupCommand>
    createMergeGroupsCommand(const kastr& name, const std::shared_ptr<Group>& first,
                             const std::shared_ptr<Group>& second);

    std::unique_ptr<Command> doStuff() override;
    /// Keeps no position of a document's content.
    bool followOutsideChange(const HistoryShift&, HistoryShift&) override { return true; }
    /// The inverse of the command in the current state (before the change); never null.
    std::unique_ptr<Command> getUndoCommand() const;

    EditMode getMode() const { return mode_; }
    /// The group acted on; for a new group the one its first run created.
    std::shared_ptr<Group> getGroup() const { return group_; }
    /// The group a merge created (empty until its first run).
    std::shared_ptr<Group> getMergedGroup() const { return mergedGroup_; }

private:
    GroupCommand(const std::shared_ptr<Group>& group, EditMode mode);
    GroupCommand(const std::shared_ptr<Group>& group, int index, EditMode mode);
    GroupCommand(const std::shared_ptr<Group>& group, const std::shared_ptr<Group>& otherGroup,
                 EditMode mode);
    GroupCommand(const std::shared_ptr<Group>& group, const std::shared_ptr<Groupable>& member,
                 EditMode mode);
    GroupCommand(const std::shared_ptr<Group>& group, const std::shared_ptr<Groupable>& member,
                 const std::shared_ptr<Groupable>& otherMember, RelativePosition position,
                 EditMode mode);
    GroupCommand(const kastr& name, const std::shared_ptr<Group>& first,
                 const std::shared_ptr<Group>& second);
    GroupCommand(const kastr& name, const std::shared_ptr<Project>& project, int index);

    void doNew();
    void doInsertMember();
    void doRemoveMember();
    void doDeleteGroup();
    void doMoveMember();
    void doRename();
    void doMoveGroup();
    void doRestore();
    void doMerge();

    /// NEW and RESTORE: the index in the project's list; INSERT: the index in the member list
    /// (−1: at the end).
    int index_ = -1;
    EditMode mode_ = EditMode::NEW;
    kastr name_;
    std::shared_ptr<Group> group_;
    std::shared_ptr<Group> otherGroup_;
    std::shared_ptr<Group> mergedGroup_;
    std::shared_ptr<Groupable> member_;
    std::shared_ptr<Groupable> otherMember_;
    RelativePosition position_ = RelativePosition::NONE;
};
