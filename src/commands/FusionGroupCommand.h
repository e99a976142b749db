#pragma once

#include "commands/Command.h"
#include "commands/FusionUtils.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class FusionDocumentContentCommand;
class Group;
class ProjectMapping;

/// Merges a source group into a target group: adds the targets of the source's members that
/// the mapping knows, then merges the group's memos.
///
/// By default (project merging) text, AI dialog and code members are carried over through the
/// mapping, and a text or dialog is left out when the target group already holds a text of its
/// name. With `setKeepAllMembers(true)` (the snapshot) every member is carried over in order,
/// whatever its name. A later execution runs the merge again; the group ignores
/// members it already holds. The inverse is an `EmptyCommand`. GUI thread.
class FusionGroupCommand : public Command {
public:
    static std::unique_ptr<FusionGroupCommand>
    createFusionGroupCommand(const std::shared_ptr<Group>& target,
                             const std::shared_ptr<Group>& source, const kastr& identificator,
                             const std::shared_ptr<ProjectMapping>& mapping);

    FusionGroupCommand(const FusionGroupCommand& other) = default;
    ~FusionGroupCommand() override;

    void setKeepAllMembers(bool keep) { keepAllMembers_ = keep; }
    bool isKeepAllMembers() const { return keepAllMembers_; }

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> undoStuff() override;
    std::unique_ptr<Command> redoStuff() override;

    /// The memo step, used by every execution.
    void doCopyGroupComment();

private:
    FusionGroupCommand(const std::shared_ptr<Group>& target, const std::shared_ptr<Group>& source,
                       const kastr& identificator, const std::shared_ptr<ProjectMapping>& mapping);

    int runState_ = 0;
    std::shared_ptr<Group> source_;
    std::shared_ptr<Group> target_;
    kastr identificator_;
    std::shared_ptr<ProjectMapping> mapping_;
    std::vector<FusionUtils::CreatedMemo> createdMemos_;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> contentMerges_;
    bool keepAllMembers_ = false;
};
