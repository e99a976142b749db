#include "commands/CopyTextCommand.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/ModelLog.h"
#include "data/Text.h"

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
    if (!SnapshotCopy::isSnapshot(target_)) {
        logModelWarning("Copying texts into a project is not available yet");
        return std::make_unique<EmptyCommand>(getProject());
    }
    // Two texts may share a title (after a rename or a load); the copy keeps it.
    createdText_ = std::make_shared<Text>(source_->getTitle(), target_);
    SnapshotCopy::copyTimes(*source_, *createdText_);
    DocumentRegistry::insert(createdText_, -1, target_, false);
    documentIndex_ = DocumentRegistry::getIndex(createdText_.get());

    auto* merge = Command::execute(FusionDocumentContentCommand::createFusionDocumentContentCommand(
        createdText_, source_, mapping_, kastr()));
    contentMerge_ = std::make_shared<FusionDocumentContentCommand>(*merge);

    if (source_->hasMemos())
        SnapshotCopy::copyMemos(createdText_, source_->getMemos(), createdText_->getMemos(),
                                mapping_, target_);
    // The merge and the memo copies stamped the text; the copy keeps the source's times.
    SnapshotCopy::copyTimes(*source_, *createdText_);
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> CopyTextCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> CopyTextCommand::redoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}
