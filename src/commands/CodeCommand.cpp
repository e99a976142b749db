/*
 * Builds and runs the changes of the code tree. A factory stores the mode and its operands,
 * `doStuff` picks the method for the mode, and that method edits the codes, notifies through
 * `CodeRegistry` and returns the inverse. Deleting, merging and recolouring a subtree run nested
 * commands that record inverses of their own, so the outer inverse covers only what the method
 * changed itself. A created or merged code stays in the command after the first run, because a
 * redo has to bring back the same object.
 */
#include "commands/CodeCommand.h"

#include "commands/DocumentCommand.h"
#include "commands/FusionUtils.h"
#include "commands/PassageCommand.h"
#include "data/Code.h"
#include "data/CodeRegistry.h"
#include "data/Coding.h"
#include "data/Memo.h"
#include "data/ModelLog.h"
#include "data/PassageRegistry.h"
#include "data/Project.h"

#include <algorithm>

CodeCommand::CodeCommand(EditMode mode) : mode_(mode) {}

std::unique_ptr<CodeCommand> CodeCommand::createNewCodeCommand(const kastr& name,
                                                               const std::shared_ptr<Code>& parent,
                                                               int index) {
    auto command = std::unique_ptr<CodeCommand>(new CodeCommand(EditMode::NEW));
    command->name_ = name;
    // In this mode `code_` is the parent; `otherCode_` stays empty until the first run puts the
    // created code there.
    command->code_ = parent;
    command->index_ = index;
    command->setProject(parent ? parent->getProject() : nullptr);
    return command;
}

std::unique_ptr<CodeCommand>
CodeCommand::createNewCodeCommand(const kastr& name, const std::shared_ptr<Code>& parent) {
    return createNewCodeCommand(name, parent, 0);
}

std::unique_ptr<CodeCommand> CodeCommand::createRenameCodeCommand(const std::shared_ptr<Code>& code,
                                                                  const kastr& name) {
    auto command = std::unique_ptr<CodeCommand>(new CodeCommand(EditMode::RENAME));
    command->code_ = code;
    command->name_ = name;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

std::unique_ptr<CodeCommand>
CodeCommand::createChangeCodeColorCommand(const std::shared_ptr<Code>& code,
                                          const CoreColour& colour, bool applyToChildren) {
    auto command = std::unique_ptr<CodeCommand>(new CodeCommand(EditMode::CHANGE));
    command->code_ = code;
    command->colour_ = colour;
    command->applyToChildren_ = applyToChildren;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

std::unique_ptr<CodeCommand> CodeCommand::createMoveCodeCommand(const std::shared_ptr<Code>& code,
                                                                const std::shared_ptr<Code>& parent,
                                                                int index) {
    auto command = std::unique_ptr<CodeCommand>(new CodeCommand(EditMode::MOVE));
    command->code_ = code;
    command->otherCode_ = parent;
    command->index_ = index;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

std::unique_ptr<CodeCommand>
CodeCommand::createRestoreCodeCommand(const std::shared_ptr<Code>& code,
                                      const std::shared_ptr<Code>& parent, int index) {
    auto command = std::unique_ptr<CodeCommand>(new CodeCommand(EditMode::RESTORE));
    command->code_ = code;
    command->otherCode_ = parent;
    command->index_ = index;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

std::unique_ptr<CodeCommand>
CodeCommand::createDeleteCodeCommand(const std::shared_ptr<Code>& code) {
    auto command = std::unique_ptr<CodeCommand>(new CodeCommand(EditMode::DELETE));
    command->code_ = code;
    command->setProject(code ? code->getProject() : nullptr);
    return command;
}

std::unique_ptr<CodeCommand>
CodeCommand::createMergeCodesCommand(const kastr& name, const std::shared_ptr<Code>& first,
                                     const std::shared_ptr<Code>& second) {
    auto command = std::unique_ptr<CodeCommand>(new CodeCommand(EditMode::MERGE));
    command->name_ = name;
    command->code_ = first;
    command->otherCode_ = second;
    command->setProject(first ? first->getProject() : nullptr);
    return command;
}

std::unique_ptr<Command> CodeCommand::doStuff() {
    // The factories let a null code through with a null project, and the run then ends here. For a
    // new code the test is on the parent.
    if (!code_)
        return std::make_unique<EmptyCommand>(getProject());
    switch (mode_) {
    case EditMode::NEW:
        return doCreateCode();
    case EditMode::RENAME:
        return doRenameCode();
    case EditMode::CHANGE:
        if (!colour_.isSet())
            return std::make_unique<EmptyCommand>(getProject());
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
        return std::make_unique<EmptyCommand>(getProject());
    }
}

std::unique_ptr<Command> CodeCommand::doCreateCode() {
    // An empty `otherCode_` marks the first run. On a redo, later commands in the history may
    // still point to the code, so it is restored, not made anew.
    if (!otherCode_)
        otherCode_ = CodeRegistry::create(code_, name_, index_, true);
    else
        Command::execute(createRestoreCodeCommand(otherCode_, code_, index_));
    return createDeleteCodeCommand(otherCode_);
}

std::unique_ptr<Command> CodeCommand::doRenameCode() {
    const kastr old = code_->getName();
    code_->setName(name_);
    CodeRegistry::updateNotification(code_.get(), Code::NAME);
    return createRenameCodeCommand(code_, old);
}

std::unique_ptr<Command> CodeCommand::doChangeColor() {
    // Built before the colour is overwritten, and without the children, whose nested commands
    // record their own old colours. When a red code with a blue child turns green, the inverses
    // give back red and blue; one applied to the children would turn the blue one red.
    auto inverse = createChangeCodeColorCommand(code_, code_->getColour(), false);
    code_->setColour(colour_);
    if (applyToChildren_)
        for (const auto& child : code_->getChildren())
            Command::execute(createChangeCodeColorCommand(child, colour_, true));
    CodeRegistry::updateNotification(code_.get(), Code::COLOUR);
    return inverse;
}

std::unique_ptr<Command> CodeCommand::doMoveCode() {
    // A code moved into its own branch would hang under itself, cut off from the root with
    // all its sub-codes and codings: such a move changes nothing.
    if (!otherCode_ || otherCode_ == code_ || otherCode_->isDescendantOf(code_.get())) {
        logModelWarning("Move of a code into its own branch left out");
        return std::make_unique<EmptyCommand>(getProject());
    }
    // Nor may the moved subtree reach deeper than the project's code tree allows.
    const std::shared_ptr<Project> project = code_->getProject();
    // The moved code will stand one level below the parent, and its height reaches down to its
    // deepest sub-code. With a parent at depth 3 and a height of 2 the sum is 6: refused for a
    // maximum of 5, allowed for 6.
    if (project && otherCode_->getDepth() + 1 + code_->getHeight() > project->getMaxCodeDepth()) {
        logModelWarning("Move of a code beyond the maximal depth left out");
        return std::make_unique<EmptyCommand>(getProject());
    }
    std::unique_ptr<Command> inverse;
    if (auto oldParent = code_->getParent()) {
        // Taken out before it is added, since `index_` counts without the code itself. Moving A to
        // index 1 within A, B, C leaves B, C and then gives B, A, C; `former` is 0, which leads
        // the inverse back to A, B, C.
        const int former = oldParent->eraseChild(code_.get());
        CodeRegistry::updateNotification(oldParent.get(), Code::CHILDREN);
        otherCode_->addChild(code_, index_);
        code_->setParent(otherCode_);
        inverse = createMoveCodeCommand(code_, oldParent, former);
    } else {
        inverse = std::make_unique<EmptyCommand>(getProject());
    }
    CodeRegistry::updateNotification(otherCode_.get(), Code::CHILDREN);
    CodeRegistry::updateNotification(code_.get(), Code::POSITION);
    return inverse;
}

// A restore of a code that is still registered, or still a child of the parent, leaves that
// part alone: a second registry entry or a second child entry would duplicate the code.
std::unique_ptr<Command> CodeCommand::doRestoreCode() {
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

std::unique_ptr<Command> CodeCommand::doRemoveCode() {
    // The place among the siblings is read first, as it is lost once the code is removed. The
    // restore returned here puts back the code alone; what hung on it comes back through the
    // inverses of the nested deletes.
    std::unique_ptr<Command> inverse;
    if (auto parent = code_->getParent())
        inverse = createRestoreCodeCommand(code_, parent, parent->getIndexOfChild(code_.get()));
    else
        inverse = std::make_unique<EmptyCommand>(getProject());

    // Each nested delete takes the front child out, so the next one moves up to index 0. Their
    // inverses all carry index 0 and, run last first, rebuild the order: C, then B before it, then
    // A.
    for (int n = code_->getChildCount(); n > 0; --n)
        Command::execute(createDeleteCodeCommand(code_->getChild(0)));
    for (const auto& coding : PassageRegistry::getCodings(code_.get()))
        Command::execute(PassageCommand::createDeletePassageCommand(coding));
    for (const auto& memo : code_->getMemos(Memoable::memosAndImpulses()))
        Command::execute(DocumentCommand::createDeleteDocumentCommand(memo));
    // The before-delete notice lets the group-membership updater remove the code from its
    // groups by nested commands.
    CodeRegistry::remove(code_);
    return inverse;
}

std::unique_ptr<Command> CodeCommand::doMergeCodes() {
    const auto& first = code_;
    const auto& second = otherCode_;
    const auto parent = first->getParent();
    if (!parent || !second)
        return std::make_unique<EmptyCommand>(getProject());
    // A code merged with itself would be deleted twice, its codings and memos with it.
    if (first == second) {
        logModelWarning("Merge of a code with itself left out");
        return std::make_unique<EmptyCommand>(getProject());
    }
    // Read while the first code is still in place. In X, first, Y it is 1, so the merged code goes
    // in before the first one, and deleting that leaves X, merged, Y.
    const int position = parent->getIndexOfChild(first.get());
    if (!mergedCode_) {
        auto* create = Command::execute(createNewCodeCommand(name_, parent, position));
        mergedCode_ = create->getOtherCode();
    } else {
        Command::execute(createRestoreCodeCommand(mergedCode_, parent, position));
    }
    // Set without a command and so without an inverse: undo takes the whole merged code away, and
    // a redo passes here again.
    mergedCode_->setColour(first->getColour());
    CodeRegistry::updateNotification(mergedCode_.get(), Code::COLOUR);

    // Read before the moves below empty the first code; it later tells the two sets of children
    // apart.
    const int firstCount = first->getChildCount();
    const bool bothHaveChildren = firstCount > 0 && second->hasChildren();
    for (const auto& owner : {second, first}) {
        // A copy, as the moves change the owner's own list. Inserting at index 0, second code
        // first and each list backwards, keeps the order: with a, b and c, d the steps give d; c,
        // d; b, c, d; a, b, c, d.
        const auto children = owner->getChildren();
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            Command::execute(createMoveCodeCommand(*it, mergedCode_, 0));
    }
    if (bothHaveChildren)
        CodeRegistry::mergeAddedCodes(firstCount, mergedCode_);

    // The codings must change over before the deletes below, because deleting a code also deletes
    // the codings still on it.
    for (const auto& owner : {second, first})
        for (const auto& coding : PassageRegistry::getCodings(owner.get()))
            PassageCommand::executeSetCode(coding, mergedCode_);

    FusionUtils::mergeMemos(mergedCode_, first->getMemos(Memoable::memosAndImpulses()),
                            second->getMemos(Memoable::memosAndImpulses()));

    Command::execute(createDeleteCodeCommand(second));
    Command::execute(createDeleteCodeCommand(first));
    return std::make_unique<EmptyCommand>(getProject());
}

// Declared with the code registry; defined here because it works through code commands.
void CodeRegistry::mergeAddedCodes(int count, const std::shared_ptr<Code>& merged) {
    if (!merged)
        return;
    const auto children = merged->getChildren();
    // A count beyond the end is cut to the list's size: 5 with 3 children leaves `seconds` empty,
    // and nothing is merged.
    const auto split = children.begin() + std::min<std::ptrdiff_t>(count, children.size());
    std::vector<std::shared_ptr<Code>> firsts(children.begin(), split);
    const std::vector<std::shared_ptr<Code>> seconds(split, children.end());
    // Only names on different sides of the split are compared. For a, b and b, c just the two b
    // are merged; equal names on one side, with no partner on the other, stay separate.
    for (const auto& second : seconds) {
        for (auto& first : firsts) {
            if (first->getName() != second->getName())
                continue;
            // The nested merge comes back to this function when both codes have children, so equal
            // names are merged level by level down the branch.
            auto* merge = Command::execute(
                CodeCommand::createMergeCodesCommand(first->getName(), first, second));
            // A later same-named code merges into the result, not into the deleted code.
            first = merge->getMergedCode();
            break;
        }
    }
}
