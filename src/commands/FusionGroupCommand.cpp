#include "commands/FusionGroupCommand.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/ModelLog.h"
#include "data/Text.h"

FusionGroupCommand* FusionGroupCommand::createFusionGroupCommand(
    const std::shared_ptr<Group>& target, const std::shared_ptr<Group>& source,
    const kastr& identificator, const std::shared_ptr<ProjectMapping>& mapping) {
    return new FusionGroupCommand(target, source, identificator, mapping);
}

FusionGroupCommand::FusionGroupCommand(const std::shared_ptr<Group>& target,
                                       const std::shared_ptr<Group>& source,
                                       const kastr& identificator,
                                       const std::shared_ptr<ProjectMapping>& mapping)
    : source_(source), target_(target), identificator_(identificator), mapping_(mapping) {
    setProject(target ? target->getProject() : nullptr);
}

FusionGroupCommand::~FusionGroupCommand() = default;

Command* FusionGroupCommand::doStuff() {
    if (!SnapshotCopy::isSnapshot(getProject())) {
        logModelWarning("Merging groups into a project is not available yet");
        return new EmptyCommand(getProject());
    }
    for (const auto& weak : source_->getMember()) {
        auto member = weak.lock();
        if (!member)
            continue;
        std::shared_ptr<Groupable> target;
        if (auto text = std::dynamic_pointer_cast<Text>(member)) {
            auto mapped = mapping_->getMapping(text);
            if (mapped && (keepAllMembers_ || !target_->getTextByName(text->getTitle())))
                target = mapped;
        } else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(member)) {
            if (auto mapped = mapping_->getMapping(dialog);
                mapped && (keepAllMembers_ || !target_->getTextByName(dialog->getName())))
                target = mapped;
        } else if (auto code = std::dynamic_pointer_cast<Code>(member); code && keepAllMembers_) {
            target = mapping_->getMapping(code);
        }
        if (target)
            target_->add(target);
    }
    doCopyGroupComment();
    runState_ = 2;
    return new EmptyCommand(getProject());
}

void FusionGroupCommand::doCopyGroupComment() {
    if (memosCopied_ || !source_->hasMemos())
        return;
    SnapshotCopy::copyMemos(target_, source_->getMemos(), target_->getMemos(), mapping_,
                            getProject());
    memosCopied_ = true;
}

Command* FusionGroupCommand::undoStuff() {
    return new EmptyCommand(getProject());
}

Command* FusionGroupCommand::redoStuff() {
    return new EmptyCommand(getProject());
}
