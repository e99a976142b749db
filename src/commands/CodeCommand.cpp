#include "commands/CodeCommand.h"

#include "commands/DocumentCommand.h"
#include "commands/FusionUtils.h"
#include "commands/PassageCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Memo.h"
#include "data/PassageRegistry.h"

#include <algorithm>

CodeCommand::CodeCommand(EditMode mode) : mode_(mode) {}

CodeCommand* CodeCommand::createNewCodeCommand(const kastr& name,
                                               const std::shared_ptr<Code>& parent, int index) {
    auto* command = new CodeCommand(EditMode::NEW);
    command->name_ = name;
    command->code_ = parent;
    command->index_ = index;
    command->setProject(parent ? parent->getProject() : nullptr);
    return command;
}

CodeCommand* CodeCommand::createNewCodeCommand(const kastr& name,
                                               const std::shared_ptr<Code>& parent) {
    return createNewCodeCommand(name, parent, 0);
}

CodeCommand* CodeCommand::createRenameCodeCommand(const std::shared_ptr<Code>& code,
                                                  const kastr& name) {
    auto* command = new CodeCommand(EditMode::RENAME);
    command->code_ = code;
    command->name_ = name;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

CodeCommand* CodeCommand::createChangeCodeColorCommand(const std::shared_ptr<Code>& code,
                                                       const CoreColour& colour,
                                                       bool applyToChildren) {
    auto* command = new CodeCommand(EditMode::CHANGE);
    command->code_ = code;
    command->colour_ = colour;
    command->applyToChildren_ = applyToChildren;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

CodeCommand* CodeCommand::createMoveCodeCommand(const std::shared_ptr<Code>& code,
                                                const std::shared_ptr<Code>& parent, int index) {
    auto* command = new CodeCommand(EditMode::MOVE);
    command->code_ = code;
    command->otherCode_ = parent;
    command->index_ = index;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

CodeCommand* CodeCommand::createRestoreCodeCommand(const std::shared_ptr<Code>& code,
                                                   const std::shared_ptr<Code>& parent, int index) {
    auto* command = new CodeCommand(EditMode::RESTORE);
    command->code_ = code;
    command->otherCode_ = parent;
    command->index_ = index;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

CodeCommand* CodeCommand::createDeleteCodeCommand(const std::shared_ptr<Code>& code) {
    auto* command = new CodeCommand(EditMode::DELETE);
    command->code_ = code;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

CodeCommand* CodeCommand::createMergeCodesCommand(const kastr& name,
                                                  const std::shared_ptr<Code>& first,
                                                  const std::shared_ptr<Code>& second) {
    auto* command = new CodeCommand(EditMode::MERGE);
    command->name_ = name;
    command->code_ = first;
    command->otherCode_ = second;
    command->setProject(first ? first->getProject() : nullptr);
    return command;
}

Command* CodeCommand::doStuff() {
    if (!code_)
        return new EmptyCommand(getProject());
    switch (mode_) {
    case EditMode::NEW:
        return doCreateCode();
    case EditMode::RENAME:
        return doRenameCode();
    case EditMode::CHANGE:
        if (!colour_.isSet())
            return new EmptyCommand(getProject());
        return doChangeColor();
    case EditMode::MOVE:
        return doMoveCode();
    case EditMode::RESTORE:
        return doRestoreCode();
    case EditMode::DELETE:
        return doRemoveCode();
    case EditMode::MERGE:
        return doMergeCodes();
    default:
        return new EmptyCommand(getProject());
    }
}

Command* CodeCommand::doCreateCode() {
    if (!otherCode_)
        otherCode_ = CodeRegistry::create(code_, name_, index_, true);
    else
        createRestoreCodeCommand(otherCode_, code_, index_)->execute();
    return createDeleteCodeCommand(otherCode_);
}

Command* CodeCommand::doRenameCode() {
    const kastr old = code_->getName();
    code_->setName(name_);
    CodeRegistry::updateNotification(code_.get(), Code::NAME);
    return createRenameCodeCommand(code_, old);
}

Command* CodeCommand::doChangeColor() {
    Command* inverse = createChangeCodeColorCommand(code_, code_->getColour(), false);
    code_->setColour(colour_);
    if (applyToChildren_)
        for (const auto& child : code_->getChildren())
            createChangeCodeColorCommand(child, colour_, true)->execute();
    CodeRegistry::updateNotification(code_.get(), Code::COLOUR);
    return inverse;
}

Command* CodeCommand::doMoveCode() {
    Command* inverse = nullptr;
    if (auto oldParent = code_->getParent()) {
        const int former = oldParent->eraseChild(code_.get());
        CodeRegistry::updateNotification(oldParent.get(), Code::CHILDREN);
        otherCode_->addChild(code_, index_);
        code_->setParent(otherCode_);
        inverse = createMoveCodeCommand(code_, oldParent, former);
    } else {
        inverse = new EmptyCommand(getProject());
    }
    CodeRegistry::updateNotification(otherCode_.get(), Code::CHILDREN);
    CodeRegistry::updateNotification(code_.get(), Code::POSITION);
    return inverse;
}

// A restore of a code that is still registered, or still a child of the parent, leaves that
// part alone: a second registry entry or a second child entry would duplicate the code.
Command* CodeCommand::doRestoreCode() {
    if (!CodeRegistry::isRegistered(code_.get()))
        CodeRegistry::insert(code_);
    if (otherCode_ && otherCode_->getIndexOfChild(code_.get()) < 0) {
        otherCode_->addChild(code_, index_);
        code_->setParent(otherCode_);
    }
    CodeRegistry::createNotification(code_.get());
    if (otherCode_)
        CodeRegistry::updateNotification(otherCode_.get(), Code::CHILDREN);
    return createDeleteCodeCommand(code_);
}

Command* CodeCommand::doRemoveCode() {
    Command* inverse = nullptr;
    if (auto parent = code_->getParent())
        inverse = createRestoreCodeCommand(code_, parent, parent->getIndexOfChild(code_.get()));
    else
        inverse = new EmptyCommand(getProject());

    for (int n = code_->getChildCount(); n > 0; --n)
        createDeleteCodeCommand(code_->getChild(0))->execute();
    for (const auto& coding : PassageRegistry::getCodings(code_.get()))
        PassageCommand::createDeletePassageCommand(coding)->execute();
    for (const auto& memo : code_->getMemos())
        DocumentCommand::createDeleteDocumentCommand(memo)->execute();
    // The before-delete notice lets the group-membership updater remove the code from its
    // groups by nested commands.
    CodeRegistry::remove(code_);
    return inverse;
}

Command* CodeCommand::doMergeCodes() {
    const auto& first = code_;
    const auto& second = otherCode_;
    const auto parent = first->getParent();
    if (!parent || !second)
        return new EmptyCommand(getProject());
    const int position = parent->getIndexOfChild(first.get());
    if (!mergedCode_) {
        auto* create = createNewCodeCommand(name_, parent, position);
        create->execute();
        mergedCode_ = create->getOtherCode();
    } else {
        createRestoreCodeCommand(mergedCode_, parent, position)->execute();
    }
    mergedCode_->setColour(first->getColour());
    CodeRegistry::updateNotification(mergedCode_.get(), Code::COLOUR);

    const int firstCount = first->getChildCount();
    const bool bothHaveChildren = firstCount > 0 && second->hasChildren();
    for (const auto& owner : {second, first}) {
        const auto children = owner->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            createMoveCodeCommand(*it, mergedCode_, 0)->execute();
    }
    if (bothHaveChildren)
        CodeRegistry::mergeAddedCodes(firstCount, mergedCode_);

    for (const auto& owner : {second, first})
        for (const auto& coding : PassageRegistry::getCodings(owner.get()))
            PassageCommand::executeSetCode(coding, mergedCode_);

    FusionUtils::mergeMemos(mergedCode_, first->getMemos(), second->getMemos());

    createDeleteCodeCommand(second)->execute();
    createDeleteCodeCommand(first)->execute();
    return new EmptyCommand(getProject());
}

// Declared with the code registry; defined here because it works through code commands.
void CodeRegistry::mergeAddedCodes(int count, const std::shared_ptr<Code>& merged) {
    if (!merged)
        return;
    const auto children = merged->getChildren();
    const auto split = children.begin() + std::min<std::ptrdiff_t>(count, children.size());
    std::vector<std::shared_ptr<Code>> firsts(children.begin(), split);
    const std::vector<std::shared_ptr<Code>> seconds(split, children.end());
    for (const auto& second : seconds) {
        for (auto& first : firsts) {
            if (first->getName() != second->getName())
                continue;
            auto* merge = CodeCommand::createMergeCodesCommand(first->getName(), first, second);
            merge->execute();
            // A later same-named code merges into the result, not into the deleted code.
            first = merge->getMergedCode();
            break;
        }
    }
}
