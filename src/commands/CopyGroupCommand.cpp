#include "commands/CopyGroupCommand.h"

#include "commands/FusionGroupCommand.h"
#include "commands/GroupCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/Group.h"
#include "data/GroupRegistry.h"

CopyGroupCommand*
CopyGroupCommand::createCopyGroupCommand(const std::shared_ptr<Project>& target,
                                         const std::shared_ptr<Group>& source,
                                         const std::shared_ptr<ProjectMapping>& mapping) {
    return new CopyGroupCommand(target, source, mapping);
}

CopyGroupCommand::CopyGroupCommand(const std::shared_ptr<Project>& target,
                                   const std::shared_ptr<Group>& source,
                                   const std::shared_ptr<ProjectMapping>& mapping)
    : target_(target), source_(source), mapping_(mapping) {
    setProject(target);
}

CopyGroupCommand::~CopyGroupCommand() = default;

Command* CopyGroupCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    if (SnapshotCopy::isSnapshot(target_)) {
        createdGroup_ = GroupRegistry::create(source_->getName(), target_, -1, false);
        SnapshotCopy::copyTimes(*source_, *createdGroup_);
    } else {
        GroupCommand::createNewGroupCommand(source_->getName(), target_, -1)->execute();
        createdGroup_ = GroupRegistry::getRecent(target_);
    }
    mapping_->addMapping(source_, createdGroup_);
    groupIndex_ = GroupRegistry::getGroupIndex(createdGroup_);

    auto* merge =
        FusionGroupCommand::createFusionGroupCommand(createdGroup_, source_, kastr(), mapping_);
    merge->setKeepAllMembers(keepAllMembers_);
    merge->execute();
    groupMerge_ = std::make_shared<FusionGroupCommand>(*merge);
    runState_ = 2;
    return new EmptyCommand(getProject());
}

Command* CopyGroupCommand::undoStuff() {
    return new EmptyCommand(getProject());
}

Command* CopyGroupCommand::redoStuff() {
    GroupCommand::createInsertGroupCommand(createdGroup_, groupIndex_)->execute();
    (new FusionGroupCommand(*groupMerge_))->execute();
    return new EmptyCommand(getProject());
}
