#pragma once

#include "commands/Command.h"
#include "commands/FusionUtils.h"
#include "utils/kastr.h"

#include <memory>
#include <vector>

class AIDialog;
class FusionDocumentContentCommand;
class ProjectMapping;

/// Merges a source AI dialog into a target dialog: its memos and AI impulses, its original
/// and its dialog text (each by a document content merge), and records the two document pairs
/// in the mapping. Replays like the other merge commands; the inverse is an `EmptyCommand`.
/// GUI thread.
class FusionDialogCommand : public Command {
public:
    static std::unique_ptr<FusionDialogCommand>
    createFusionDialogCommand(const std::shared_ptr<AIDialog>& target,
                              const std::shared_ptr<AIDialog>& source, const kastr& identificator,
                              const std::shared_ptr<ProjectMapping>& mapping);

    FusionDialogCommand(const FusionDialogCommand& other) = default;
    ~FusionDialogCommand() override;

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> redoStuff() override;

private:
    FusionDialogCommand(const std::shared_ptr<AIDialog>& target,
                        const std::shared_ptr<AIDialog>& source, const kastr& identificator,
                        const std::shared_ptr<ProjectMapping>& mapping);
    std::unique_ptr<Command> mergeIntoProject();

    int runState_ = 0;
    std::shared_ptr<AIDialog> source_;
    std::shared_ptr<AIDialog> target_;
    kastr identificator_;
    std::shared_ptr<ProjectMapping> mapping_;
    std::vector<FusionUtils::CreatedMemo> createdMemos_;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> contentMerges_;
};
