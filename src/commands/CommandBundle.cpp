#include "commands/CommandBundle.h"

#include "commands/Command.h"
#include "commands/ContextCommand.h"

CommandBundle::CommandBundle(const std::shared_ptr<Project>& project) : project_(project) {}

CommandBundle::CommandBundle(int context, const std::shared_ptr<Project>& project)
    : context_(context), project_(project) {}

void CommandBundle::addCommand(Command* command) {
    commands_.push_back(command);
}

EmptyCommand* CommandBundle::executeCommands() {
    auto* head = new EmptyCommand(project_);
    head->execute();
    if (context_ != -1)
        head->executeAndBundleWith(ContextCommand::createStartCommand(context_, project_));
    for (Command* command : commands_)
        head->executeAndBundleWith(command);
    if (context_ != -1)
        head->executeAndBundleWith(ContextCommand::createEndCommand(context_, project_));
    return head;
}
