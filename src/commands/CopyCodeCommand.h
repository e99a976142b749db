#pragma once

#include "commands/Command.h"
#include "commands/FusionUtils.h"
#include "utils/kastr.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class Code;
class FusionDocumentContentCommand;
class ProjectMapping;

/// Copies the code tree below a source code into the tree below a target code (the two given
/// codes themselves are not copied or mapped). With `createMissing` (the default) a source code
/// whose name a target child has exactly (case counts) is mapped onto the first such child and
/// merged below it; otherwise, and always without `createMissing`, a new last child with the
/// source code's name and colour is created. Then the memos of every code pair of the mapping
/// are merged. When the source code is its project's root, the project's codes that no walk
/// from the root reaches (a cycle of parents read from a file) come along as top-level codes,
/// as a save writes them. Replays like the other merge commands; the inverse is an
/// `EmptyCommand`.
/// GUI thread.
class CopyCodeCommand : public Command {
public:
    using CreatedCodes = std::map<std::shared_ptr<Code>, std::pair<std::shared_ptr<Code>, int>,
                                  std::owner_less<std::shared_ptr<Code>>>;

    static std::unique_ptr<CopyCodeCommand>
    createCopyCodeCommand(const std::shared_ptr<Code>& target, const std::shared_ptr<Code>& source,
                          const std::shared_ptr<ProjectMapping>& mapping,
                          const kastr& identificator);

    CopyCodeCommand(const CopyCodeCommand& other) = default;
    ~CopyCodeCommand() override;

    bool isCreateMissing() const { return createMissing_; }
    /// false: every source code becomes a new code, also where a same-named one exists.
    void setCreateMissing(bool createMissing) { createMissing_ = createMissing; }

    std::unique_ptr<Command> doStuff() override;
    std::unique_ptr<Command> undoStuff() override;
    std::unique_ptr<Command> redoStuff() override;

    /// The copy step: the tree below the source parent into the target parent.
    void createMissingCodesAndMapping(std::shared_ptr<Code> sourceParent,
                                      std::shared_ptr<Code> targetParent);
    /// When the source is its project's root: the codes of the source project outside its
    /// tree, each as a new last top-level code of the target (or onto a same-named one), with
    /// the codes below it.
    void copyCodesOutsideTheTree();
    /// Merges the memos of every code pair of the mapping.
    void copyComments();

    const CreatedCodes& getCreatedCodes() const { return createdCodes_; }

private:
    /// The copy step for the source codes (and the trees below them) as children of the
    /// target parent.
    void copyTree(std::vector<std::shared_ptr<Code>> sources, std::shared_ptr<Code> targetParent);

    CopyCodeCommand(const std::shared_ptr<Code>& target, const std::shared_ptr<Code>& source,
                    const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator);

    std::shared_ptr<Code> target_;
    std::shared_ptr<Code> source_;
    int runState_ = 0;
    kastr identificator_;
    std::shared_ptr<ProjectMapping> mapping_;
    CreatedCodes createdCodes_;
    std::vector<std::shared_ptr<Code>> createdOrder_;
    std::vector<FusionUtils::CreatedMemo> createdMemos_;
    std::vector<std::shared_ptr<FusionDocumentContentCommand>> memoMerges_;
    bool createMissing_ = true;
};
