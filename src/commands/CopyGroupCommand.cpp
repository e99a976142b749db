/*
 * Creates the target group, maps the source group to it and then merges the source into it. The
 * first run keeps the created group, its index and the merge that ran; once runState_ is 2,
 * doStuff goes to redoStuff, which replays from these instead of creating a second group.
 */
#include "commands/CopyGroupCommand.h"

#include "commands/FusionGroupCommand.h"
#include "commands/GroupCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"

std::unique_ptr<CopyGroupCommand>
CopyGroupCommand::createCopyGroupCommand(const std::shared_ptr<Project>& target,
                                         const std::shared_ptr<Group>& source,
                                         const std::shared_ptr<ProjectMapping>& mapping) {
    return std::unique_ptr<CopyGroupCommand>(new CopyGroupCommand(target, source, mapping));
}

CopyGroupCommand::CopyGroupCommand(const std::shared_ptr<Project>& target,
                                   const std::shared_ptr<Group>& source,
                                   const std::shared_ptr<ProjectMapping>& mapping)
    : target_(target), source_(source), mapping_(mapping) {
    setProject(target);
}

CopyGroupCommand::~CopyGroupCommand() = default;

std::unique_ptr<Command> CopyGroupCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    // A snapshot gets its group straight from the registry with the source's times; other projects
    // get it through an executed command.
    if (SnapshotCopy::isSnapshot(target_)) {
        createdGroup_ = GroupRegistry::create(source_->getName(), target_, -1, false);
        SnapshotCopy::copyTimes(*source_, *createdGroup_);
    } else {
        Command::execute(GroupCommand::createNewGroupCommand(source_->getName(), target_, -1));
        // The group is picked up as the target's most recent one, so no other group may be created
        // between these two lines.
        createdGroup_ = GroupRegistry::getRecent(target_);
    }
    mapping_->addMapping(source_, createdGroup_);
    // Read back because the group was added with -1, while a redo needs the actual position.
    groupIndex_ = GroupRegistry::getGroupIndex(createdGroup_);

    auto made =
        FusionGroupCommand::createFusionGroupCommand(createdGroup_, source_, kastr(), mapping_);
    made->setKeepAllMembers(keepAllMembers_);
    FusionGroupCommand* merge = Command::execute(std::move(made));
    // Copied after the run, so that the kept merge holds whatever state the run left in it.
    groupMerge_ = std::make_shared<FusionGroupCommand>(*merge);
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> CopyGroupCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> CopyGroupCommand::redoStuff() {
    // The same group object returns first, because the merge below works on it. The merge is
    // executed as a fresh copy, which leaves the kept one for the next redo.
    Command::execute(GroupCommand::createInsertGroupCommand(createdGroup_, groupIndex_));
    Command::execute(std::unique_ptr<FusionGroupCommand>(new FusionGroupCommand(*groupMerge_)));
    return std::make_unique<EmptyCommand>(getProject());
}
