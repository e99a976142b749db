/*
 * Merges the memos and AI memos kept at project level from a source project into a target project.
 * The first run either copies them, if the target is a snapshot, or fuses them and records the
 * created memos and content merges. A later `doStuff` uses these records instead of comparing the
 * projects again. The mapping is shared with the caller and gains an entry for each pair of codes
 * handled.
 */
#include "commands/FusionAllMemoCommand.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/Code.h"
#include "data/Memo.h"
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
    // 2 marks a completed first run; from then on only the records are replayed.
    if (runState_ == 2)
        return redoStuff();
    const bool snapshot = SnapshotCopy::isSnapshot(target_);
    createdMemos_.clear();
    contentMerges_.clear();
    const std::pair<std::shared_ptr<Code>, std::shared_ptr<Code>> pairs[] = {
        {source_->getMemoCode(), target_->getMemoCode()},
        {source_->getAIMemoCode(), target_->getAIMemoCode()},
    };
    for (const auto& [source, target] : pairs) {
        // A project may lack one of these codes. Then this pair is skipped and the other still
        // handled.
        if (!source || !target)
            continue;
        // Entered before the memos are handled, because both ways below receive the mapping and
        // can then find the target code for the source code.
        mapping_->addMapping(source, target);
        if (snapshot)
            SnapshotCopy::copyMemos(target, source->getMemos(Memoable::memosAndImpulses()),
                                    target->getMemos(Memoable::memosAndImpulses()), mapping_,
                                    target_);
        else
            FusionUtils::fusionMemos(target, source->getMemos(Memoable::memosAndImpulses()),
                                     target->getMemos(Memoable::memosAndImpulses()), mapping_,
                                     identificator_, createdMemos_, contentMerges_);
    }
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionAllMemoCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

// Puts back the memos of the first run and replays their content merges; a snapshot copy
// records nothing to replay.
std::unique_ptr<Command> FusionAllMemoCommand::redoStuff() {
    for (const auto& record : createdMemos_)
        FusionUtils::restoreCreatedMemo(record, target_);
    // Each merge is executed as a copy, since `execute` takes ownership. The recorded one stays
    // for the next redo.
    for (const auto& merge : contentMerges_)
        Command::execute(std::make_unique<FusionDocumentContentCommand>(*merge));
    return std::make_unique<EmptyCommand>(getProject());
}
