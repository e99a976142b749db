#include "commands/CommandChain.h"

#include "commands/Command.h"
#include "commands/CommandEvent.h"
#include "commands/CommandRegistry.h"
#include "commands/CommandStack.h"
#include "commands/ContextCommand.h"
#include "data/ProjectMutator.h"

CommandChain::CommandChain(const std::shared_ptr<Project>& project, int context)
    : project_(project), context_(context) {}

CommandChain::CommandChain(Command* head)
    : project_(head ? head->getProject() : nullptr), head_(head), givenHead_(true) {}

void CommandChain::add(std::function<std::unique_ptr<Command>()> make) {
    steps_.push_back([make = std::move(make)](Command* head) {
        std::unique_ptr<Command> command = make();
        if (command && head)
            head->executeAndBundleWith(std::move(command));
    });
}

void CommandChain::addToBundle(Step step) {
    steps_.push_back(std::move(step));
}

void CommandChain::addDeferred(std::function<void(CommandChain&)> fill) {
    steps_.push_back([fill = std::move(fill)](Command* head) {
        CommandChain sub(head);
        fill(sub);
        sub.execute();
    });
}

Command* CommandChain::execute() {
    // Only the steps present now run; a running step never adds to this chain.
    const std::vector<Step> steps = steps_;
    if (givenHead_) {
        for (const Step& step : steps)
            step(head_);
        return head_;
    }
    // Without a stack the steps still run, around a head that only lives for the run.
    std::unique_ptr<Command> unrecordedHead;
    const bool recorded = CommandRegistry::findCommandStack(project_).has_value();
    if (recorded) {
        head_ = Command::execute(std::make_unique<EmptyCommand>(project_));
    } else {
        unrecordedHead = std::make_unique<EmptyCommand>(project_);
        head_ = unrecordedHead.get();
    }
    // The steps are outermost commands of one undo step: observers that apply changes once
    // per user action (the table calculations) wait for the chain's end.
    const auto tell = [&](CommandEventType type) {
        if (recorded)
            CommandRegistry::notifyAndTakeOwnership(new CommandEvent(head_, type, context_));
    };
    tell(CommandEventType::CHAIN_START);
    try {
        if (context_ != -1)
            head_->executeAndBundleWith(ContextCommand::createStartCommand(context_, project_));
        for (const Step& step : steps)
            step(head_);
        if (context_ != -1)
            head_->executeAndBundleWith(ContextCommand::createEndCommand(context_, project_));
    } catch (...) {
        // Not a handler: the end is told and the exception goes on.
        tell(CommandEventType::CHAIN_END);
        throw;
    }
    tell(CommandEventType::CHAIN_END);
    if (unrecordedHead)
        head_ = nullptr;
    return head_;
}

Command* CommandChain::fire() {
    const std::optional<std::shared_ptr<CommandStack>> found =
        CommandRegistry::findCommandStack(project_);
    if (!found) {
        Command* head = execute();
        if (project_)
            ProjectMutator::getInstance().setDirty(project_, true);
        return head;
    }
    const std::shared_ptr<CommandStack> stack = *found;
    const ExecMode mode = stack->getMode();
    // As in Command::fire: only what the fire collects is deleted when it ends.
    const std::size_t mark = stack->getToDeleteCount();
    stack->setMode(ExecMode::NO_STACK);
    Command* head = nullptr;
    try {
        head = execute();
    } catch (...) {
        // Not a handler: the mode is restored, the changes made count, the exception goes on.
        stack->setMode(mode);
        if (mode != ExecMode::NO_STACK)
            stack->cleanupNoStack(mark);
        stack->setDirty(true);
        throw;
    }
    stack->setMode(mode);
    if (mode != ExecMode::NO_STACK) {
        stack->retain(head, mark);
        stack->cleanupNoStack(mark);
    }
    stack->setDirty(true);
    return head;
}
