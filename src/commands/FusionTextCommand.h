#pragma once

#include "commands/Command.h"
#include "commands/FusionUtils.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class FusionDocumentContentCommand;
class ProjectMapping;
class Text;

/// Merges a source text into a target text of the same title and content: the source's
/// passages, styles, timestamps and speakers arrive through a document content merge, and its
/// memos are merged into the target's. The caller records source text -> target text in the
/// mapping. Replays like the other merge commands (a later execution restores the memos of the
/// first run, then replays the content merge); the inverse is an `EmptyCommand`. GUI thread.
class FusionTextCommand : public Command {
public:
    static std::unique_ptr<FusionTextCommand> createFusionTextCommand(
        const std::shared_ptr<Text>& target, const std::shared_ptr<Text>& source,
        const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator);

    FusionTextCommand(const FusionTextCommand& other) = default;
    ~FusionTextCommand() override;

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> undoStuff() override;
    std::unique_ptr<Command> redoStuff() override;

    void doCopyTextComment();
    void redoCopyTextComment();

    const std::vector<FusionUtils::CreatedMemo>& getCreatedMemos() const { return createdMemos_; }

private:
    FusionTextCommand(const std::shared_ptr<Text>& target, const std::shared_ptr<Text>& source,
                      const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator);

    int runState_ = 0;
    std::shared_ptr<Text> source_;
    std::shared_ptr<Text> target_;
    std::shared_ptr<ProjectMapping> mapping_;
    kastr identificator_;
    std::vector<FusionUtils::CreatedMemo> createdMemos_;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> memoMerges_;
    std::shared_ptr<FusionDocumentContentCommand> contentMerge_;
};
