#pragma once

#include "commands/Command.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class Comment;
class FusionDocumentContentCommand;
class Memo;
class ProjectMapping;
class Text;

/// Merges one comment of a source text into a target text: a new comment at the source
/// comment's range absorbs the target's comments it can merge with, and receives the source
/// comment's memos and AI impulses, each filled by a document content merge. A target memo of
/// identical content is reused. Records each source memo's target in the mapping.
///
/// In an AI comment a source memo is matched only within the unit of the current impulse, and
/// one without match is inserted at the end of that unit. No target memo is used twice.
///
/// In a snapshot project the comment is copied as it is: it absorbs nothing and reuses nothing.
/// Replays like the other merge commands; the inverse is an `EmptyCommand`. GUI thread.
class FusionMemoCommand : public Command {
public:
    static std::unique_ptr<FusionMemoCommand> createFusionMemoCommand(
        const std::shared_ptr<Text>& target, const std::shared_ptr<Comment>& source,
        const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator);

    FusionMemoCommand(const FusionMemoCommand& other) = default;
    ~FusionMemoCommand() override;

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> undoStuff() override;
    std::unique_ptr<Command> redoStuff() override;

    /// Moves the new comment by the offset at which the source content starts in the target,
    /// so that it lands on the same words as the codings and styles (0 by default).
    void setContentOffset(int offset) { contentOffset_ = offset; }

    /// The comment created in the target (empty before the first execution).
    std::shared_ptr<Comment> getNewComment() const { return newComment_; }

    /// The documents of the comment (memos and impulses, in order); empty for none.
    static std::vector<std::shared_ptr<Memo>>
    getCommentDocuments(const std::shared_ptr<Comment>& comment);
    /// The documents of the unit that starts with the impulse (the leading unit for an empty
    /// impulse): up to, not including, the next impulse.
    static std::vector<std::shared_ptr<Memo>>
    documentsInUnit(const std::vector<std::shared_ptr<Memo>>& documents,
                    const std::shared_ptr<Memo>& impulse);

private:
    FusionMemoCommand(const std::shared_ptr<Text>& target, const std::shared_ptr<Comment>& source,
                      const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator);
    std::unique_ptr<Command> snapshotCopy();
    std::unique_ptr<Command> mergeIntoProject();
    void replayIntoProject();

    int runState_ = 0;
    std::shared_ptr<Comment> source_;
    std::shared_ptr<Text> target_;
    std::shared_ptr<ProjectMapping> mapping_;
    kastr identificator_;
    std::shared_ptr<Comment> newComment_;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> contentMerges_;
    std::vector<std::shared_ptr<Memo>> documents_;
    int contentOffset_ = 0;
};
