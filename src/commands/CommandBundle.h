#pragma once

#include "commands/Command.h"

#include <memory>
#include <vector>

class EmptyCommand;
class Project;

/// Commands prepared in advance and executed together as one undo step, optionally bracketed by
/// an undo context. The bundle owns the commands added until `executeCommands` hands them to
/// the stack; commands still in a bundle that dies die with it.
class CommandBundle {
public:
    explicit CommandBundle(const std::shared_ptr<Project>& project);
    CommandBundle(int context, const std::shared_ptr<Project>& project);
    virtual ~CommandBundle() = default;
    CommandBundle(const CommandBundle&) = delete;
    CommandBundle& operator=(const CommandBundle&) = delete;

    void addCommand(std::unique_ptr<Command> command);
    bool empty() const { return commands_.empty(); }
    void setCommandContext(int context) { context_ = context; }

    /// Executes an `EmptyCommand` head, the start marker (with a context), every command in the
    /// order added and the end marker, all grouped with the head; returns the head (a handle,
    /// see `Command::execute`). The bundle is empty afterwards.
    virtual EmptyCommand* executeCommands();

private:
    std::vector<std::unique_ptr<Command>> commands_;
    int context_ = -1;
    std::shared_ptr<Project> project_;
};
