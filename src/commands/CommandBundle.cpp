/*
 * Collects commands and runs them in the order added as one undo group, led by an empty command:
 * `bundleWith` gives the head and its first partner a common group id, which the head then passes
 * on.
 */
#include "commands/CommandBundle.h"

#include "commands/Command.h"
#include "commands/ContextCommand.h"

CommandBundle::CommandBundle(const std::shared_ptr<Project>& project) : project_(project) {}

CommandBundle::CommandBundle(int context, const std::shared_ptr<Project>& project)
    : context_(context), project_(project) {}

void CommandBundle::addCommand(std::unique_ptr<Command> command) {
    commands_.push_back(std::move(command));
}

EmptyCommand* CommandBundle::executeCommands() {
    // Taking the list out leaves the bundle empty, so a second call runs only the head and, with a
    // context set, the context commands.
    std::vector<std::unique_ptr<Command>> commands = std::move(commands_);
    commands_.clear();
    auto* head = Command::execute(std::make_unique<EmptyCommand>(project_));
    if (!head) {
        // No stack: the changes still happen, with nothing to group them.
        for (std::unique_ptr<Command>& command : commands)
            Command::execute(std::move(command));
        return nullptr;
    }
    if (context_ != -1)
        head->executeAndBundleWith(ContextCommand::createStartCommand(context_, project_));
    for (std::unique_ptr<Command>& command : commands)
        head->executeAndBundleWith(std::move(command));
    if (context_ != -1)
        head->executeAndBundleWith(ContextCommand::createEndCommand(context_, project_));
    return head;
}
