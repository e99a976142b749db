/*
 * Brings the members and memos of one group into another, finding the counterpart of each member
 * through the shared mapping. doStuff first adds the members and then calls doCopyGroupComment,
 * which either matches the memos afresh or replays what the first run kept. The mapping must
 * already hold the texts, dialogs and codes by then, because a member without an entry is skipped
 * without notice. In a snapshot project members are added to the group directly instead of through
 * commands.
 */
#include "commands/FusionGroupCommand.h"

#include "commands/FusionDocumentContentCommand.h"
#include "commands/FusionUtils.h"
#include "commands/GroupCommand.h"
#include "commands/ProjectMapping.h"
#include "commands/SnapshotCopy.h"
#include "data/AIDialog.h"
#include "data/Code.h"
#include "data/Group.h"
#include "data/Memo.h"
#include "data/Text.h"

std::unique_ptr<FusionGroupCommand> FusionGroupCommand::createFusionGroupCommand(
    const std::shared_ptr<Group>& target, const std::shared_ptr<Group>& source,
    const kastr& identificator, const std::shared_ptr<ProjectMapping>& mapping) {
    return std::unique_ptr<FusionGroupCommand>(
        new FusionGroupCommand(target, source, identificator, mapping));
}

FusionGroupCommand::FusionGroupCommand(const std::shared_ptr<Group>& target,
                                       const std::shared_ptr<Group>& source,
                                       const kastr& identificator,
                                       const std::shared_ptr<ProjectMapping>& mapping)
    : source_(source), target_(target), identificator_(identificator), mapping_(mapping) {
    setProject(target ? target->getProject() : nullptr);
}

FusionGroupCommand::~FusionGroupCommand() = default;

// Runs again on every execution (the group ignores members it holds); only the memo step
// replays what the first run did.
std::unique_ptr<Command> FusionGroupCommand::doStuff() {
    const bool direct = SnapshotCopy::isSnapshot(getProject());
    for (const auto& weak : source_->getMember()) {
        auto member = weak.lock();
        // The group refers to its members weakly, so one that no longer exists is passed over.
        if (!member)
            continue;
        std::shared_ptr<Groupable> target;
        if (auto text = std::dynamic_pointer_cast<Text>(member)) {
            auto mapped = mapping_->getMapping(text);
            // A text titled "A" stays out when the target group already has a text "A", even if
            // the mapping knows a counterpart, unless keepAllMembers_ is set.
            if (mapped && (keepAllMembers_ || !target_->getTextByName(text->getTitle())))
                target = mapped;
        } else if (auto dialog = std::dynamic_pointer_cast<AIDialog>(member)) {
            if (auto mapped = mapping_->getMapping(dialog);
                mapped && (keepAllMembers_ || !target_->getTextByName(dialog->getName())))
                target = mapped;
        } else if (auto code = std::dynamic_pointer_cast<Code>(member)) {
            // A code member goes to the code that stands for it: leaving it out would empty
            // the user's code groups in every merge.
            target = mapping_->getMapping(code);
        }
        // A member the group holds already stays out: the inverse of adding it again would
        // take it out of the group on undo.
        if (!target || target_->contains(target.get()))
            continue;
        if (direct)
            target_->add(target);
        else
            Command::execute(GroupCommand::createInsertToGroupCommand(target_, target));
    }
    doCopyGroupComment();
    // Set after the memo step, which reads the old value to tell a first run from a repeat.
    runState_ = 2;
    return std::make_unique<EmptyCommand>(getProject());
}

void FusionGroupCommand::doCopyGroupComment() {
    if (SnapshotCopy::isSnapshot(getProject())) {
        // On a repeat the memos of the first run are already there, and copying again would double
        // them.
        if (runState_ != 2 && source_->hasMemos())
            SnapshotCopy::copyMemos(target_, source_->getMemos(Memoable::memosAndImpulses()),
                                    target_->getMemos(Memoable::memosAndImpulses()), mapping_,
                                    getProject());
        return;
    }
    // Empty on a first run. On a repeat the memos must be back before the merges below write into
    // them.
    for (const auto& record : createdMemos_)
        FusionUtils::restoreCreatedMemo(record, getProject());
    // Kept merges mean the memos were matched before, so matching is not repeated. Each merge runs
    // as a copy: execute takes ownership, and the kept one must serve later runs too.
    if (!contentMerges_.empty()) {
        for (const auto& merge : contentMerges_)
            Command::execute(std::unique_ptr<FusionDocumentContentCommand>(
                new FusionDocumentContentCommand(*merge)));
        return;
    }
    if (!source_->hasMemos())
        return;
    createdMemos_.clear();
    contentMerges_.clear();
    FusionUtils::fusionMemos(target_, source_->getMemos(Memoable::memosAndImpulses()),
                             target_->getMemos(Memoable::memosAndImpulses()), mapping_,
                             identificator_, createdMemos_, contentMerges_);
}

std::unique_ptr<Command> FusionGroupCommand::undoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}

// Does no work, since doStuff handles repeated runs itself.
std::unique_ptr<Command> FusionGroupCommand::redoStuff() {
    return std::make_unique<EmptyCommand>(getProject());
}
