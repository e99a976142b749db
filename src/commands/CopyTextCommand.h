#pragma once

#include "commands/Command.h"
#include "commands/FusionUtils.h"

#include <memory>
#include <vector>

class FusionDocumentContentCommand;
class ProjectMapping;
class Text;

/// Creates a new text in the target project with the source text's title and fills it with
/// the source's content, passages, timestamps, speakers, media and memos (codes and meta
/// information through the mapping). Does not record the text pair itself: its caller adds
/// source text -> `getCreatedText` to the mapping. Replays like the other merge commands; the
/// inverse is an `EmptyCommand`. GUI thread.
///
/// In a normal project the new text is made by a command (the registry makes its title unique
/// among the project's texts); its memos are merged like those of a merged text. In a snapshot
/// project the title is kept as it is (never made unique) and the text takes the source's times.
class CopyTextCommand : public Command {
public:
    static std::unique_ptr<CopyTextCommand>
    createCopyTextCommand(const std::shared_ptr<Project>& target,
                          const std::shared_ptr<Text>& source,
                          const std::shared_ptr<ProjectMapping>& mapping);
    std::unique_ptr<Command> copyIntoProject();

    CopyTextCommand(const CopyTextCommand& other) = default;
    ~CopyTextCommand() override;

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> undoStuff() override;
    std::unique_ptr<Command> redoStuff() override;

    /// The text created by the first execution (empty before).
    std::shared_ptr<Text> getCreatedText() const { return createdText_; }

private:
    CopyTextCommand(const std::shared_ptr<Project>& target, const std::shared_ptr<Text>& source,
                    const std::shared_ptr<ProjectMapping>& mapping);

    std::shared_ptr<Project> target_;
    std::shared_ptr<Text> source_;
    std::shared_ptr<Text> createdText_;
    int documentIndex_ = 0;
    std::shared_ptr<FusionDocumentContentCommand> contentMerge_;
    std::vector<FusionUtils::CreatedMemo> createdMemos_;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> memoMerges_;
    std::shared_ptr<ProjectMapping> mapping_;
    int runState_ = 0;
};
