#pragma once

#include <memory>
#include <vector>

class Command;
class EmptyCommand;
class Project;

/// Commands prepared in advance and executed together as one undo step, optionally bracketed by
/// an undo context. The bundle does not own its commands: once executed they belong to the
/// stack. Callers create a bundle, add commands, call `executeCommands` and delete the bundle.
class CommandBundle {
public:
    explicit CommandBundle(const std::shared_ptr<Project>& project);
    CommandBundle(int context, const std::shared_ptr<Project>& project);
    virtual ~CommandBundle() = default;
    CommandBundle(const CommandBundle&) = delete;
    CommandBundle& operator=(const CommandBundle&) = delete;

    void addCommand(Command* command);
    bool empty() const { return commands_.empty(); }
    void setCommandContext(int context) { context_ = context; }

    /// Executes an `EmptyCommand` head, the start marker (with a context), every command in the
    /// order added and the end marker, all grouped with the head; returns the head.
    virtual EmptyCommand* executeCommands();

private:
    std::vector<Command*> commands_;
    int context_ = -1;
    std::shared_ptr<Project> project_;
};
