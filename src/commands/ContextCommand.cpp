/*
 * Runs a marker by changing the project's current context and then sending the matching event. The
 * inverse takes the same id and project with the opposite action, so a START with id 5 gives back
 * an END with id 5, whose own inverse is that START again.
 */
#include "commands/ContextCommand.h"

#include "commands/CommandEvent.h"
#include "commands/CommandRegistry.h"

ContextCommand::ContextCommand(Action action, int contextId,
                               const std::shared_ptr<Project>& project)
    : action_(action), contextId_(contextId) {
    setProject(project);
}

std::unique_ptr<ContextCommand>
ContextCommand::createStartCommand(int contextId, const std::shared_ptr<Project>& project) {
    return std::unique_ptr<ContextCommand>(new ContextCommand(START, contextId, project));
}

std::unique_ptr<ContextCommand>
ContextCommand::createEndCommand(int contextId, const std::shared_ptr<Project>& project) {
    return std::unique_ptr<ContextCommand>(new ContextCommand(END, contextId, project));
}

std::unique_ptr<Command> ContextCommand::getUndoCommand() {
    switch (action_) {
    case START:
        return createEndCommand(contextId_, getProject());
    case END:
        return createStartCommand(contextId_, getProject());
    }
    // Reached only when the action is neither enumerator; doStuff then sets no context and sends
    // no event.
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> ContextCommand::doStuff() {
    std::unique_ptr<Command> inverse = getUndoCommand();
    if (action_ == START) {
        // Set before the event goes out, so that observers are told once the change is made.
        CommandRegistry::setContext(getProject(), contextId_);
        CommandRegistry::notifyAndTakeOwnership(
            new CommandEvent(this, CommandEventType::CONTEXT_START, contextId_));
    } else if (action_ == END) {
        // The event below takes its id from this marker, as the context has just been replaced by
        // -1.
        CommandRegistry::setContext(getProject(), -1);
        CommandRegistry::notifyAndTakeOwnership(
            new CommandEvent(this, CommandEventType::CONTEXT_END, contextId_));
    }
    return inverse;
}
