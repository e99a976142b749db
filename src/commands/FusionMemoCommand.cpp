#include "commands/FusionMemoCommand.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/Comment.h"
#include "data/Memo.h"
#include "data/ModelLog.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"

std::unique_ptr<FusionMemoCommand> FusionMemoCommand::createFusionMemoCommand(
    const std::shared_ptr<Text>& target, const std::shared_ptr<Comment>& source,
    const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator) {
    return std::unique_ptr<FusionMemoCommand>(
        new FusionMemoCommand(target, source, mapping, identificator));
}

FusionMemoCommand::FusionMemoCommand(const std::shared_ptr<Text>& target,
                                     const std::shared_ptr<Comment>& source,
                                     const std::shared_ptr<ProjectMapping>& mapping,
                                     const kastr& identificator)
    : source_(source), target_(target), mapping_(mapping), identificator_(identificator) {
    setProject(target ? target->getProject() : nullptr);
}

FusionMemoCommand::~FusionMemoCommand() = default;

std::vector<std::shared_ptr<Memo>>
FusionMemoCommand::getCommentDocuments(const std::shared_ptr<Comment>& comment) {
    return comment ? comment->getMemos() : std::vector<std::shared_ptr<Memo>>{};
}

std::vector<std::shared_ptr<Memo>>
FusionMemoCommand::documentsInUnit(const std::vector<std::shared_ptr<Memo>>& documents,
                                   const std::shared_ptr<Memo>& impulse) {
    std::vector<std::shared_ptr<Memo>> out;
    bool inside = !impulse;
    for (const auto& document : documents) {
        if (document && document->matchesExactType(DataItemType::AIImpuls)) {
            if (inside)
                break;
            inside = document == impulse;
            continue;
        }
        if (inside)
            out.push_back(document);
    }
    return out;
}

std::unique_ptr<Command> FusionMemoCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    if (!SnapshotCopy::isSnapshot(getProject())) {
        logModelWarning("Merging comments into a project is not available yet");
        return std::make_unique<EmptyCommand>(getProject());
    }
    return snapshotCopy();
}

std::unique_ptr<Command> FusionMemoCommand::snapshotCopy() {
    const bool ai = source_->matchesExactType(PassageType::AIComment);
    newComment_ = ai ? PassageRegistry::createAIComment(target_, source_->getRange())
                     : PassageRegistry::create(target_, source_->getRange());
    SnapshotCopy::copyTimes(*source_, *newComment_);
    PassageRegistry::insert(newComment_, false);

    for (const auto& document : getCommentDocuments(source_)) {
        const bool impulse = document->matchesExactType(DataItemType::AIImpuls);
        auto memo = SnapshotCopy::newMemo(newComment_, impulse, getProject());
        SnapshotCopy::copyTimes(*document, *memo);
        mapping_->addMapping(std::shared_ptr<Document>(document), std::shared_ptr<Document>(memo));
        auto* merge =
            Command::execute(FusionDocumentContentCommand::createFusionDocumentContentCommand(
                memo, document, mapping_, kastr()));
        contentMerges_.push_back(std::make_shared<FusionDocumentContentCommand>(*merge));
    }
    if (!newComment_->hasMemos())
        SnapshotCopy::newMemo(newComment_, ai, getProject());
    documents_ = getCommentDocuments(newComment_);
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionMemoCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionMemoCommand::redoStuff() {
    if (SnapshotCopy::isSnapshot(getProject()) && newComment_) {
        PassageRegistry::insert(newComment_, false);
        for (const auto& merge : contentMerges_)
            Command::execute(std::unique_ptr<FusionDocumentContentCommand>(
                new FusionDocumentContentCommand(*merge)));
    }
    return std::make_unique<EmptyCommand>(getProject());
}
