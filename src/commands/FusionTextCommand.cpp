/*
 * Merges one text into another by running nested commands, first for the document content and then
 * for the memos. The first run keeps a copy of each content command and a record of each memo
 * used; a later run of the same command takes the redo path, which works from what was kept.
 * Copies of this command carry its run state, so a copy made after the first run replays instead
 * of merging afresh.
 */
#include "commands/FusionTextCommand.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/FusionUtils.h"
#include "commands/ProjectMapping.h"
#include "data/Memo.h"
#include "data/Text.h"

std::unique_ptr<FusionTextCommand> FusionTextCommand::createFusionTextCommand(
    const std::shared_ptr<Text>& target, const std::shared_ptr<Text>& source,
    const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator) {
    return std::unique_ptr<FusionTextCommand>(
        new FusionTextCommand(target, source, mapping, identificator));
}

FusionTextCommand::FusionTextCommand(const std::shared_ptr<Text>& target,
                                     const std::shared_ptr<Text>& source,
                                     const std::shared_ptr<ProjectMapping>& mapping,
                                     const kastr& identificator)
    : source_(source), target_(target), mapping_(mapping), identificator_(identificator) {
    setProject(target ? target->getProject() : nullptr);
}

FusionTextCommand::~FusionTextCommand() = default;

std::unique_ptr<Command> FusionTextCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    contentMerge_ = FusionUtils::executeAndKeep(
        FusionDocumentContentCommand::createFusionDocumentContentCommand(target_, source_, mapping_,
                                                                         identificator_));
    doCopyTextComment();
    // Set only once both merges are through: executeAndKeep can throw, and the state then stays 0,
    // so a further execution starts the merge from the beginning.
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

void FusionTextCommand::doCopyTextComment() {
    if (!source_->hasMemos())
        return;
    createdMemos_.clear();
    memoMerges_.clear();
    FusionUtils::fusionMemos(target_, source_->getMemos(Memoable::memosAndImpulses()),
                             target_->getMemos(Memoable::memosAndImpulses()), mapping_,
                             identificator_, createdMemos_, memoMerges_);
}

void FusionTextCommand::redoCopyTextComment() {
    // The memos go back before any content is replayed, because the kept commands write into these
    // same objects.
    for (const auto& record : createdMemos_)
        FusionUtils::restoreCreatedMemo(record, getProject());
    // Executing gives the command away, so each redo runs a fresh copy and the kept one stays for
    // the next redo.
    for (const auto& merge : memoMerges_)
        Command::execute(std::make_unique<FusionDocumentContentCommand>(*merge));
}

std::unique_ptr<Command> FusionTextCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionTextCommand::redoStuff() {
    redoCopyTextComment();
    if (contentMerge_)
        Command::execute(std::make_unique<FusionDocumentContentCommand>(*contentMerge_));
    return std::make_unique<EmptyCommand>(getProject());
}
