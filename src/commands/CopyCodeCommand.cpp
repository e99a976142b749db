#include "commands/CopyCodeCommand.h"

#include "commands/CodeCommand.h"
#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"

std::unique_ptr<CopyCodeCommand> CopyCodeCommand::createCopyCodeCommand(
    const std::shared_ptr<Code>& target, const std::shared_ptr<Code>& source,
    const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator) {
    return std::unique_ptr<CopyCodeCommand>(
        new CopyCodeCommand(target, source, mapping, identificator));
}

CopyCodeCommand::CopyCodeCommand(const std::shared_ptr<Code>& target,
                                 const std::shared_ptr<Code>& source,
                                 const std::shared_ptr<ProjectMapping>& mapping,
                                 const kastr& identificator)
    : target_(target), source_(source), identificator_(identificator), mapping_(mapping) {
    setProject(target ? target->getProject() : nullptr);
}

CopyCodeCommand::~CopyCodeCommand() = default;

std::unique_ptr<Command> CopyCodeCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    createMissingCodesAndMapping(source_, target_);
    copyCodesOutsideTheTree();
    copyComments();
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

void CopyCodeCommand::copyCodesOutsideTheTree() {
    // A project read from a file may hold codes that no walk from its root reaches (a parent
    // that names no code, a cycle of parents); they are registered, codings name them, and a
    // save writes them as top-level codes. A copy of the whole tree takes them along the same
    // way, so that neither they nor their codings are lost.
    const std::shared_ptr<Project> project = source_ ? source_->getProject() : nullptr;
    if (!project || source_ != project->getRootCode())
        return;
    for (const auto& code : CodeRegistry::getCodes(project)) {
        if (!code || isNullCode(code.get()) || code == source_ || code == project->getMemoCode() ||
            code == project->getAIMemoCode() || mapping_->getMapping(code))
            continue;
        copyTree({code}, target_);
    }
}

void CopyCodeCommand::createMissingCodesAndMapping(std::shared_ptr<Code> sourceParent,
                                                   std::shared_ptr<Code> targetParent) {
    copyTree(sourceParent->getChildren(), std::move(targetParent));
}

void CopyCodeCommand::copyTree(std::vector<std::shared_ptr<Code>> sources,
                               std::shared_ptr<Code> targetParent) {
    // Depth first with a stack of its own, children in order, each parent's children taken as
    // they are when the walk reaches it: no depth of the source tree drives recursion.
    struct Level {
        std::vector<std::shared_ptr<Code>> children;
        std::size_t next;
        std::shared_ptr<Code> target;
    };
    std::vector<Level> levels;
    levels.push_back({std::move(sources), 0, std::move(targetParent)});
    while (!levels.empty()) {
        Level& level = levels.back();
        if (level.next == level.children.size()) {
            levels.pop_back();
            continue;
        }
        const std::shared_ptr<Code> child = level.children[level.next++];
        const std::shared_ptr<Code> parent = level.target;
        if (createMissing_) {
            std::shared_ptr<Code> same;
            for (const auto& candidate : parent->getChildren()) {
                if (candidate->getName() == child->getName()) {
                    same = candidate;
                    break;
                }
            }
            if (same) {
                mapping_->addMapping(child, same);
                levels.push_back({child->getChildren(), 0, same});
                continue;
            }
        }
        std::shared_ptr<Code> code;
        if (SnapshotCopy::isSnapshot(getProject())) {
            code = CodeRegistry::create(parent, child->getName(), -1, false);
            SnapshotCopy::copyTimes(*child, *code);
        } else {
            auto* create = Command::execute(CodeCommand::createNewCodeCommand(
                child->getName(), parent, parent->getChildCount()));
            code = create->getOtherCode();
        }
        createdCodes_[code] = {code->getParent(), code->getParent()->getIndexOfChild(code.get())};
        createdOrder_.push_back(code);
        mapping_->addMapping(child, code);
        code->setColour(child->getColour());
        levels.push_back({child->getChildren(), 0, code});
    }
}

void CopyCodeCommand::copyComments() {
    createdMemos_.clear();
    memoMerges_.clear();
    const bool direct = SnapshotCopy::isSnapshot(getProject());
    for (const auto& [source, target] : mapping_->getCodeMapping()) {
        if (!source || !target || !source->hasMemos())
            continue;
        if (direct)
            SnapshotCopy::copyMemos(target, source->getMemos(Memoable::memosAndImpulses()),
                                    target->getMemos(Memoable::memosAndImpulses()), mapping_,
                                    getProject());
        else
            FusionUtils::fusionMemos(target, source->getMemos(Memoable::memosAndImpulses()),
                                     target->getMemos(Memoable::memosAndImpulses()), mapping_,
                                     identificator_, createdMemos_, memoMerges_);
    }
}

std::unique_ptr<Command> CopyCodeCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> CopyCodeCommand::redoStuff() {
    // In creation order: each code goes back to a parent that holds its earlier siblings, so its
    // recorded index is right again.
    for (const auto& code : createdOrder_) {
        const auto& place = createdCodes_.at(code);
        Command::execute(CodeCommand::createRestoreCodeCommand(code, place.first, place.second));
    }
    for (const auto& record : createdMemos_)
        FusionUtils::restoreCreatedMemo(record, getProject());
    for (const auto& merge : memoMerges_)
        Command::execute(std::unique_ptr<FusionDocumentContentCommand>(
            new FusionDocumentContentCommand(*merge)));
    return std::make_unique<EmptyCommand>(getProject());
}
