#include "commands/CopyCodeCommand.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Memo.h"
#include "data/ModelLog.h"

CopyCodeCommand* CopyCodeCommand::createCopyCodeCommand(
    const std::shared_ptr<Code>& target, const std::shared_ptr<Code>& source,
    const std::shared_ptr<ProjectMapping>& mapping, const kastr& identificator) {
    return new CopyCodeCommand(target, source, mapping, identificator);
}

CopyCodeCommand::CopyCodeCommand(const std::shared_ptr<Code>& target,
                                 const std::shared_ptr<Code>& source,
                                 const std::shared_ptr<ProjectMapping>& mapping,
                                 const kastr& identificator)
    : target_(target), source_(source), identificator_(identificator), mapping_(mapping) {
    setProject(target ? target->getProject() : nullptr);
}

CopyCodeCommand::~CopyCodeCommand() = default;

Command* CopyCodeCommand::doStuff() {
    if (runState_ == 2)
        return redoStuff();
    if (!SnapshotCopy::isSnapshot(getProject())) {
        logModelWarning("Copying codes into a project is not available yet");
        return new EmptyCommand(getProject());
    }
    createMissingCodesAndMapping(source_, target_);
    copyComments();
    runState_ = 2;
    return new EmptyCommand(getProject());
}

void CopyCodeCommand::createMissingCodesAndMapping(std::shared_ptr<Code> sourceParent,
                                                   std::shared_ptr<Code> targetParent) {
    for (const auto& child : sourceParent->getChildren()) {
        if (createMissing_) {
            std::shared_ptr<Code> same;
            for (const auto& candidate : targetParent->getChildren()) {
                if (candidate->getName() == child->getName()) {
                    same = candidate;
                    break;
                }
            }
            if (same) {
                mapping_->addMapping(child, same);
                createMissingCodesAndMapping(child, same);
                continue;
            }
        }
        auto code = CodeRegistry::create(targetParent, child->getName(), -1, false);
        createdCodes_[code] = {targetParent, targetParent->getIndexOfChild(code.get())};
        mapping_->addMapping(child, code);
        code->setColour(child->getColour());
        SnapshotCopy::copyTimes(*child, *code);
        createMissingCodesAndMapping(child, code);
    }
}

void CopyCodeCommand::copyComments() {
    memoMerges_.clear();
    for (const auto& [source, target] : mapping_->getCodeMapping()) {
        if (!source || !target || !source->hasMemos())
            continue;
        SnapshotCopy::copyMemos(target, source->getMemos(), target->getMemos(), mapping_,
                                getProject());
    }
}

Command* CopyCodeCommand::undoStuff() {
    return new EmptyCommand(getProject());
}

Command* CopyCodeCommand::redoStuff() {
    return new EmptyCommand(getProject());
}
