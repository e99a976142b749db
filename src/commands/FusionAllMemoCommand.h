#pragma once

#include "commands/Command.h"
#include "commands/FusionUtils.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class FusionDocumentContentCommand;
class ProjectMapping;

/// Merges the project-wide memos of a source project into the target project: the memos of
/// its memo code (standing for all memos) and of its AI memo code (standing for all AI
/// impulses). Maps the two special codes onto the target's. Replays like the other merge
/// commands; the inverse is an `EmptyCommand`. GUI thread.
class FusionAllMemoCommand : public Command {
public:
    static std::unique_ptr<FusionAllMemoCommand> createFusionAllMemoCommand(
        const std::shared_ptr<Project>& target, const std::shared_ptr<Project>& source,
        const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator);

    FusionAllMemoCommand(const FusionAllMemoCommand& other) = default;
    ~FusionAllMemoCommand() override;

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> undoStuff() override;
    std::unique_ptr<Command> redoStuff() override;

private:
    FusionAllMemoCommand(const std::shared_ptr<Project>& target,
                         const std::shared_ptr<Project>& source,
                         const std::shared_ptr<ProjectMapping>& mapping,
                         const kastr& identificator);

    std::shared_ptr<Project> source_;
    std::shared_ptr<Project> target_;
    kastr identificator_;
    std::shared_ptr<ProjectMapping> mapping_;
    std::vector<FusionUtils::CreatedMemo> createdMemos_;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> contentMerges_;
    int runState_ = 0;
};
