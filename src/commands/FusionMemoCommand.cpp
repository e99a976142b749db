/*
 * Carries one comment of a source text, with its memos and AI impulses, into a target text. The
 * first run goes through mergeIntoProject or, in a snapshot project, snapshotCopy; both leave the
 * new comment, its documents and the content merges in members. Once runState_ is 2, doStuff hands
 * over to redoStuff, which puts those same objects back instead of matching again. Source and
 * target documents are paired in the shared mapping before their contents are merged, as the
 * content merge is given that mapping.
 */
#include "commands/FusionMemoCommand.h"

#include "commands/CommandChain.h"
#include "commands/DocumentCommand.h"
#include "commands/FusionDocumentContentCommand.h"
#include "commands/FusionUtils.h"
#include "commands/MemoOwnershipCommand.h"
#include "commands/PassageCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/Comment.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"
#include "data/Text.h"

#include <algorithm>
#include <set>
#include <stdexcept>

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
    return comment ? comment->getMemos(Memoable::memosAndImpulses())
                   : std::vector<std::shared_ptr<Memo>>{};
}

std::vector<std::shared_ptr<Memo>>
FusionMemoCommand::documentsInUnit(const std::vector<std::shared_ptr<Memo>>& documents,
                                   const std::shared_ptr<Memo>& impulse) {
    std::vector<std::shared_ptr<Memo>> out;
    // Without an impulse the leading unit is meant, so collecting starts at once. For the
    // documents m1, I1, m2, m3, I2, m4 a null impulse gives m1, the impulse I1 gives m2 and m3,
    // and an impulse that is not in the list gives nothing.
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
    // A repeat must reuse the comment and memos of the first run; matching again would create a
    // second comment.
    if (runState_ == 2)
        return redoStuff();
    if (!SnapshotCopy::isSnapshot(getProject()))
        return mergeIntoProject();
    return snapshotCopy();
}

std::unique_ptr<Command> FusionMemoCommand::mergeIntoProject() {
    const auto project = getProject();
    const bool ai = source_->matchesExactType(PassageType::AIComment);
    Range range = source_->getRange();
    // Shift a copy of the range, so the source comment keeps its own. Candidates are then searched
    // at the shifted place in the target.
    range.move(contentOffset_);
    newComment_ = ai ? PassageRegistry::createAIComment(target_, range)
                     : PassageRegistry::create(target_, range);

    // Absorb the target's comments that the new one can merge with, their memos first.
    auto candidates = PassageRegistry::findMergeCandidates(*newComment_);
    // The order decides how the absorbed memos line up in the new comment and which candidate
    // lends its times below.
    std::sort(candidates.begin(), candidates.end(),
              [](const std::shared_ptr<Comment>& a, const std::shared_ptr<Comment>& b) {
                  return PassageRegistry::compare_pos_code(a, b);
              });
    // The steps are only collected here and run together in execute. The lambdas hold shared
    // pointers by value, so comments and memos stay alive until then.
    CommandChain chain(project, -1);
    std::vector<Range> ranges{range};
    std::vector<std::shared_ptr<Passage>> merged;
    for (const auto& candidate : candidates) {
        // Memos move out before their old comment is deleted, so that they live on in the new one.
        for (const auto& document : getCommentDocuments(candidate))
            chain.add([document, comment = newComment_]() -> std::unique_ptr<Command> {
                return MemoOwnershipCommand::createMoveMemoCommand(document, comment, -1);
            });
        chain.add([candidate]() -> std::unique_ptr<Command> {
            return PassageCommand::createDeletePassageOnlyCommand(candidate);
        });
        ranges.push_back(candidate->getRange());
        merged.push_back(candidate);
    }
    // Widen the range only after the search, so that the candidates are those of the source range
    // alone. With 10 to 20 and an absorbed comment at 15 to 30 the result is 10 to 30.
    newComment_->setRange(Range::calcCoverage(ranges));
    // A comment that absorbs others takes the times of the first one in sorted order; only one
    // that absorbs nothing takes those of the source.
    if (candidates.empty())
        SnapshotCopy::copyTimes(*source_, *newComment_);
    else
        SnapshotCopy::copyTimes(*candidates.front(), *newComment_);
    chain.add([comment = newComment_, merged]() -> std::unique_ptr<Command> {
        return PassageCommand::createInsertPassageOnlyCommand(comment, merged);
    });
    chain.execute();

    // Read after the chain has run, so the absorbed memos are included. Memos created in the loop
    // below do not enter this list and so cannot be taken as matches for later source memos.
    const auto targets = getCommentDocuments(newComment_);
    std::set<const Memo*> used;
    std::shared_ptr<Memo> impulse;
    for (const auto& document : getCommentDocuments(source_)) {
        const bool isImpulse = FusionUtils::isImpuls(*document);
        // Impulses are looked for in the whole comment, memos of an AI comment only behind the
        // current impulse. If that impulse was newly made it is not in targets, its unit is empty,
        // and its memos are all made new.
        const auto pool = isImpulse || !ai ? targets : documentsInUnit(targets, impulse);
        std::shared_ptr<Memo> match;
        for (const auto& candidate : pool) {
            // A target memo serves one source memo only: if the source has two memos "A" and the
            // target one, the first reuses it and the second gets a new memo.
            if (candidate && !used.count(candidate.get()) &&
                FusionUtils::isImpuls(*candidate) == isImpulse &&
                candidate->getContent() == document->getContent()) {
                match = candidate;
                break;
            }
        }
        if (!match) {
            std::unique_ptr<Command> make;
            if (isImpulse) {
                make = DocumentCommand::createNewImpulsCommand(newComment_);
            } else if (!ai) {
                make = DocumentCommand::createNewMemoCommand(newComment_, -1);
            } else {
                // At the end of the current unit, not at the end of the comment.
                const int start = impulse ? newComment_->indexOfMemo(impulse.get()) + 1 : 0;
                // Read the documents again, so memos inserted earlier in this loop count too. With
                // I1, m1, I2 and the impulse I1, start is 1 and the unit has one memo, so the new
                // memo goes to index 2, just before I2.
                const auto unit = documentsInUnit(getCommentDocuments(newComment_), impulse);
                make = DocumentCommand::createNewMemoCommand(newComment_,
                                                             start + static_cast<int>(unit.size()));
            }
            Command::execute(std::move(make));
            // The command does not hand out the memo it makes, so it is fetched from the registry
            // at once, before anything else is registered.
            match = std::dynamic_pointer_cast<Memo>(DocumentRegistry::getRecent());
            if (!match)
                throw std::logic_error("A new memo of a merged comment was not registered");
            SnapshotCopy::copyTimes(*document, *match);
        }
        used.insert(match.get());
        // From here on the following source memos belong to the unit of this impulse, whether it
        // was reused or made.
        if (isImpulse)
            impulse = match;
        mapping_->addMapping(std::shared_ptr<Document>(document), std::shared_ptr<Document>(match));
        contentMerges_.push_back(FusionUtils::executeAndKeep(
            FusionDocumentContentCommand::createFusionDocumentContentCommand(match, document,
                                                                             mapping_, kastr())));
    }
    // A merged comment is not left without a document: if neither side brought one, an AI comment
    // gets an impulse and any other comment a memo.
    if (!newComment_->hasMemos()) {
        if (ai)
            Command::execute(DocumentCommand::createNewImpulsCommand(newComment_));
        else
            Command::execute(DocumentCommand::createNewMemoCommand(newComment_, -1));
    }
    // Taken last, so that a replay finds absorbed, new and default documents in their final order.
    documents_ = getCommentDocuments(newComment_);
    runState_ = 2;
    return std::make_unique<EmptyCommand>(project);
}

// Puts back the comment of the first run with the very memos it held, absorbing again what it
// absorbed then; the range and times stay those of the first run.
void FusionMemoCommand::replayIntoProject() {
    const auto project = getProject();
    // Documents missing from the registry must be registered again before the chain moves them
    // into the comment.
    for (const auto& document : documents_)
        if (DocumentRegistry::getIndex(document.get()) == -1)
            Command::execute(DocumentCommand::createInsertDocumentCommand(document, -1, project));
    CommandChain chain(project, -1);
    for (const auto& document : documents_)
        chain.add([document, comment = newComment_]() -> std::unique_ptr<Command> {
            return MemoOwnershipCommand::createMoveMemoCommand(document, comment, -1);
        });
    // The search can return the comment itself, which must not be deleted just before it is
    // inserted.
    for (const auto& candidate : PassageCommand::findMergeCandidatesFor(newComment_)) {
        if (candidate == newComment_)
            continue;
        chain.add([candidate]() -> std::unique_ptr<Command> {
            return PassageCommand::createDeletePassageOnlyCommand(candidate);
        });
    }
    chain.add([comment = newComment_]() -> std::unique_ptr<Command> {
        return PassageCommand::createInsertPassageOnlyCommand(comment, {});
    });
    chain.execute();
    // The content merges come last, when their target memos are registered and in place. They run
    // as copies, so the kept ones remain for another replay.
    for (const auto& merge : contentMerges_)
        Command::execute(std::make_unique<FusionDocumentContentCommand>(*merge));
}

// Copies the comment without search, absorption or reuse, at the unshifted source range. It is
// inserted into the registry directly, and each memo is made new in source order.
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
        contentMerges_.push_back(FusionUtils::executeAndKeep(
            FusionDocumentContentCommand::createFusionDocumentContentCommand(memo, document,
                                                                             mapping_, kastr())));
    }
    // A snapshot is saved as it stands: a comment that came without memos stays without, or
    // every save would add an empty memo stamped with the time of the save.
    documents_ = getCommentDocuments(newComment_);
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> FusionMemoCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

// Repeats the first run from the kept objects, and does nothing if no comment was created yet. In
// a snapshot the comment still holds its memos, so inserting it and running the content merges is
// enough.
std::unique_ptr<Command> FusionMemoCommand::redoStuff() {
    if (!SnapshotCopy::isSnapshot(getProject()) && newComment_) {
        replayIntoProject();
        return std::make_unique<EmptyCommand>(getProject());
    }
    if (SnapshotCopy::isSnapshot(getProject()) && newComment_) {
        PassageRegistry::insert(newComment_, false);
        for (const auto& merge : contentMerges_)
            Command::execute(std::unique_ptr<FusionDocumentContentCommand>(
                new FusionDocumentContentCommand(*merge)));
    }
    return std::make_unique<EmptyCommand>(getProject());
}
