#include "commands/FusionDialogCommand.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/AIDialog.h"
#include "data/Memo.h"
#include "data/ModelLog.h"
#include "data/Text.h"

std::unique_ptr<FusionDialogCommand> FusionDialogCommand::createFusionDialogCommand(
    const std::shared_ptr<AIDialog>& target, const std::shared_ptr<AIDialog>& source,
    const kastr& identificator, const std::shared_ptr<ProjectMapping>& mapping) {
    return std::unique_ptr<FusionDialogCommand>(
        new FusionDialogCommand(target, source, identificator, mapping));
}

FusionDialogCommand::FusionDialogCommand(const std::shared_ptr<AIDialog>& target,
                                         const std::shared_ptr<AIDialog>& source,
                                         const kastr& identificator,
                                         const std::shared_ptr<ProjectMapping>& mapping)
    : source_(source), target_(target), identificator_(identificator), mapping_(mapping) {
    setProject(target ? target->getProject() : nullptr);
}

FusionDialogCommand::~FusionDialogCommand() = default;

std::unique_ptr<Command> FusionDialogCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    if (!SnapshotCopy::isSnapshot(getProject())) {
        logModelWarning("Merging AI dialogs into a project is not available yet");
        return std::make_unique<EmptyCommand>(getProject());
    }
    if (source_->hasMemos())
        SnapshotCopy::copyMemos(target_, source_->getMemos(), target_->getMemos(), mapping_,
                                getProject());
    const std::pair<std::shared_ptr<Document>, std::shared_ptr<Document>> documents[] = {
        {target_->getOriginal(), source_->getOriginal()},
        {target_->getDialogText(), source_->getDialogText()},
    };
    for (const auto& [target, source] : documents) {
        if (!target || !source)
            continue;
        SnapshotCopy::copyTimes(*source, *target);
        auto* merge =
            Command::execute(FusionDocumentContentCommand::createFusionDocumentContentCommand(
                target, source, mapping_, identificator_));
        contentMerges_.push_back(std::make_shared<FusionDocumentContentCommand>(*merge));
        mapping_->addMapping(source, target);
    }
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionDialogCommand::redoStuff() {
    for (const auto& merge : contentMerges_)
        Command::execute(std::unique_ptr<FusionDocumentContentCommand>(
            new FusionDocumentContentCommand(*merge)));
    return std::make_unique<EmptyCommand>(getProject());
}
