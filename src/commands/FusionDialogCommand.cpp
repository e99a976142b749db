/*
 * Merges one AI dialog into another in one of two ways, chosen by whether the target's project is
 * a snapshot: a direct copy with SnapshotCopy, or a merge through FusionUtils that also records
 * the memos it made. On both paths memos come first, then the original and the dialog text each go
 * through a document content merge that is kept in contentMerges_. Setting runState_ to 2 ends the
 * first run; from then on doStuff hands over to redoStuff, which works from those records.
 */
#include "commands/FusionDialogCommand.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/FusionUtils.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/AIDialog.h"
#include "data/Memo.h"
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
    const bool snapshot = SnapshotCopy::isSnapshot(getProject());
    if (!snapshot)
        return mergeIntoProject();
    if (source_->hasMemos())
        SnapshotCopy::copyMemos(target_, source_->getMemos(Memoable::memosAndImpulses()),
                                target_->getMemos(Memoable::memosAndImpulses()), mapping_,
                                getProject());
    const std::pair<std::shared_ptr<Text>, std::shared_ptr<Text>> documents[] = {
        {target_->getOriginal(), source_->getOriginal()},
        {target_->getDialogText(), source_->getDialogText()},
    };
    // Inside the loop, target and source are the two documents of a pair, not the dialogs. A pair
    // with one side missing is skipped whole, so it gets no title, no merge and no mapping entry.
    for (const auto& [target, source] : documents) {
        if (!target || !source)
            continue;
        target->setTitle(source->getTitle());
        SnapshotCopy::copyTimes(*source, *target);
        contentMerges_.push_back(FusionUtils::executeAndKeep(
            FusionDocumentContentCommand::createFusionDocumentContentCommand(
                target, source, mapping_, identificator_)));
        mapping_->addMapping(source, target);
    }
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionDialogCommand::mergeIntoProject() {
    if (source_->hasMemos())
        FusionUtils::fusionMemos(target_, source_->getMemos(Memoable::memosAndImpulses()),
                                 target_->getMemos(Memoable::memosAndImpulses()), mapping_, kastr(),
                                 createdMemos_, contentMerges_);
    const std::pair<std::shared_ptr<Document>, std::shared_ptr<Document>> documents[] = {
        {target_->getOriginal(), source_->getOriginal()},
        {target_->getDialogText(), source_->getDialogText()},
    };
    for (const auto& [target, source] : documents) {
        if (!target || !source)
            continue;
        contentMerges_.push_back(FusionUtils::executeAndKeep(
            FusionDocumentContentCommand::createFusionDocumentContentCommand(
                target, source, mapping_, identificator_)));
    }
    // Here the pairs enter the mapping only after both content merges have run, whereas the
    // snapshot path adds each pair straight after its own merge.
    for (const auto& [target, source] : documents)
        if (target && source)
            mapping_->addMapping(source, target);
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionDialogCommand::redoStuff() {
    for (const auto& record : createdMemos_)
        FusionUtils::restoreCreatedMemo(record, getProject());
    // Each merge runs as a copy because execute takes ownership of the command it is given, while
    // contentMerges_ must still hold the original for the next redo. The copy takes over runState_
    // and the recorded objects, so a merge that has already run replays instead of starting anew.
    for (const auto& merge : contentMerges_)
        Command::execute(std::unique_ptr<FusionDocumentContentCommand>(
            new FusionDocumentContentCommand(*merge)));
    return std::make_unique<EmptyCommand>(getProject());
}
