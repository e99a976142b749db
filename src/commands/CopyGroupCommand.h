#pragma once

#include "commands/Command.h"

#include <memory>

class FusionGroupCommand;
class Group;
class ProjectMapping;

/// Creates a group with the source group's name at the end of the target project's groups
/// (also when a group of that name exists), records the pair and merges the source group into
/// it (`FusionGroupCommand`, whose member rule `setKeepAllMembers` selects). Replays like the
/// other merge commands; the inverse is an `EmptyCommand`. GUI thread.
class CopyGroupCommand : public Command {
public:
    static std::unique_ptr<CopyGroupCommand>
    createCopyGroupCommand(const std::shared_ptr<Project>& target,
                           const std::shared_ptr<Group>& source,
                           const std::shared_ptr<ProjectMapping>& mapping);

    CopyGroupCommand(const CopyGroupCommand& other) = default;
    ~CopyGroupCommand() override;

    /// Passed on to the group merge: every member carried over, codes included (snapshot).
    void setKeepAllMembers(bool keep) { keepAllMembers_ = keep; }

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> undoStuff() override;
    std::unique_ptr<Command> redoStuff() override;

    std::shared_ptr<Group> getCreatedGroup() const { return createdGroup_; }

private:
    CopyGroupCommand(const std::shared_ptr<Project>& target, const std::shared_ptr<Group>& source,
                     const std::shared_ptr<ProjectMapping>& mapping);

    std::shared_ptr<Project> target_;
    std::shared_ptr<Group> source_;
    std::shared_ptr<Group> createdGroup_;
    int groupIndex_ = 0;
    std::shared_ptr<FusionGroupCommand> groupMerge_;
    std::shared_ptr<ProjectMapping> mapping_;
    int runState_ = 0;
    bool keepAllMembers_ = false;
};
