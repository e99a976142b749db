#include "commands/FusionAllMemoCommand.h"

#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/Code.h"
#include "data/Memo.h"
#include "data/ModelLog.h"
#include "data/Project.h"

std::unique_ptr<FusionAllMemoCommand> FusionAllMemoCommand::createFusionAllMemoCommand(
    const std::shared_ptr<Project>& target, const std::shared_ptr<Project>& source,
    const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator) {
    return std::unique_ptr<FusionAllMemoCommand>(
        new FusionAllMemoCommand(target, source, mapping, identificator));
}

FusionAllMemoCommand::FusionAllMemoCommand(const std::shared_ptr<Project>& target,
                                           const std::shared_ptr<Project>& source,
                                           const std::shared_ptr<ProjectMapping>& mapping,
                                           const kastr& identificator)
    : source_(source), target_(target), identificator_(identificator), mapping_(mapping) {
    setProject(target);
}

FusionAllMemoCommand::~FusionAllMemoCommand() = default;

std::unique_ptr<Command> FusionAllMemoCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    if (!SnapshotCopy::isSnapshot(target_)) {
        logModelWarning("Merging project memos into a project is not available yet");
        return std::make_unique<EmptyCommand>(getProject());
    }
    const std::pair<std::shared_ptr<Code>, std::shared_ptr<Code>> pairs[] = {
        {source_->getMemoCode(), target_->getMemoCode()},
        {source_->getAIMemoCode(), target_->getAIMemoCode()},
    };
    for (const auto& [source, target] : pairs) {
        if (!source || !target)
            continue;
        mapping_->addMapping(source, target);
        SnapshotCopy::copyMemos(target, source->getMemos(), target->getMemos(), mapping_, target_);
    }
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionAllMemoCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionAllMemoCommand::redoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}
