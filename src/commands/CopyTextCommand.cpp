/*
 * Makes a text in the target project, merges the source's content into it and then brings over the
 * memos. Snapshots are filled directly by doStuff, while other projects go through
 * copyIntoProject, which also collects the records a replay needs. Both paths end with runState_
 * at 2, and from then on doStuff hands over to redoStuff.
 */
#include "commands/CopyTextCommand.h"

#include "commands/DocumentCommand.h"
#include "commands/FusionDocumentContentCommand.h"
#include "commands/FusionUtils.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Text.h"

#include <stdexcept>

std::unique_ptr<CopyTextCommand>
CopyTextCommand::createCopyTextCommand(const std::shared_ptr<Project>& target,
                                       const std::shared_ptr<Text>& source,
                                       const std::shared_ptr<ProjectMapping>& mapping) {
    return std::unique_ptr<CopyTextCommand>(new CopyTextCommand(target, source, mapping));
}

CopyTextCommand::CopyTextCommand(const std::shared_ptr<Project>& target,
                                 const std::shared_ptr<Text>& source,
                                 const std::shared_ptr<ProjectMapping>& mapping)
    : target_(target), source_(source), mapping_(mapping) {
    setProject(target);
}

CopyTextCommand::~CopyTextCommand() = default;

std::unique_ptr<Command> CopyTextCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    if (!SnapshotCopy::isSnapshot(target_))
        return copyIntoProject();
    // Two texts may share a title (after a rename or a load); the copy keeps it.
    createdText_ = std::make_shared<Text>(source_->getTitle(), target_);
    // Times are taken over here and once more at the end, since the steps in between stamp the
    // text.
    SnapshotCopy::copyTimes(*source_, *createdText_);
    DocumentRegistry::insert(createdText_, -1, target_, false);
    documentIndex_ = DocumentRegistry::getIndex(createdText_.get());

    // The merge needs the text to exist and to be registered, so it comes after the insertion.
    contentMerge_ = FusionUtils::executeAndKeep(
        FusionDocumentContentCommand::createFusionDocumentContentCommand(createdText_, source_,
                                                                         mapping_, kastr()));

    if (source_->hasMemos())
        SnapshotCopy::copyMemos(createdText_, source_->getMemos(Memoable::memosAndImpulses()),
                                createdText_->getMemos(Memoable::memosAndImpulses()), mapping_,
                                target_);
    // The merge and the memo copies stamped the text; the copy keeps the source's times.
    SnapshotCopy::copyTimes(*source_, *createdText_);
    // Set last: if a step above throws, the state stays as it was and the next call starts again
    // with a new text.
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

// First run for a project that is no snapshot: the new text comes from an executed command and is
// then looked up, as the command's result is not used.
std::unique_ptr<Command> CopyTextCommand::copyIntoProject() {
    Command::execute(DocumentCommand::createNewTextCommand(source_->getTitle(), target_));
    // getRecent is not given a project, so this must directly follow the creation. The cast gives
    // null when the latest document is not a text, and the check below then stops before anything
    // is merged.
    createdText_ = std::dynamic_pointer_cast<Text>(DocumentRegistry::getRecent());
    if (!createdText_)
        throw std::logic_error("A new text was not registered");
    // Taken after the creation, so that a redo can insert the text at the same place.
    documentIndex_ = DocumentRegistry::getIndex(createdText_.get());

    contentMerge_ = FusionUtils::executeAndKeep(
        FusionDocumentContentCommand::createFusionDocumentContentCommand(createdText_, source_,
                                                                         mapping_, kastr()));

    if (source_->hasMemos()) {
        // fusionMemos fills both lists and redoStuff replays them. For a source without memos they
        // are left alone, and on a first run they are empty.
        createdMemos_.clear();
        memoMerges_.clear();
        FusionUtils::fusionMemos(createdText_, source_->getMemos(Memoable::memosAndImpulses()),
                                 createdText_->getMemos(Memoable::memosAndImpulses()), mapping_,
                                 kastr(), createdMemos_, memoMerges_);
    }
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> CopyTextCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

// Puts back the very text and memos of the first run; a snapshot copy is never replayed.
std::unique_ptr<Command> CopyTextCommand::redoStuff() {
    // Before a first run there is no text to put back, so nothing happens.
    if (!createdText_ || SnapshotCopy::isSnapshot(target_))
        return std::make_unique<EmptyCommand>(getProject());
    // The order follows the first run: the text, its content, the created memos, then the memo
    // merges. Each later step works on what an earlier one put back.
    Command::execute(
        DocumentCommand::createInsertDocumentCommand(createdText_, documentIndex_, target_));
    // Executes a copy, so that the kept merge can serve further redos; the memo merges below do
    // the same.
    Command::execute(std::make_unique<FusionDocumentContentCommand>(*contentMerge_));
    for (const auto& record : createdMemos_)
        FusionUtils::restoreCreatedMemo(record, target_);
    for (const auto& merge : memoMerges_)
        Command::execute(std::make_unique<FusionDocumentContentCommand>(*merge));
    return std::make_unique<EmptyCommand>(getProject());
}
