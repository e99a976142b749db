#pragma once

class Command;

/// What a command event reports.
enum class CommandEventType {
    UNDONE = 0,         ///< undo executed this inverse
    REDONE = 1,         ///< redo executed this command again
    BEFORE_EXECUTE = 2, ///< an outermost command is about to run
    AFTER_EXECUTE = 3,  ///< an outermost command has run and its inverse is recorded
    CONTEXT_START = 4,  ///< an undo context was opened (the context is the opened id)
    CONTEXT_END = 5,    ///< an undo context was closed (the context is the closed id)
    CHAIN_START = 6,    ///< a command chain with a head of its own begins its steps
    CHAIN_END = 7,      ///< that chain has run its steps (also when one of them failed)
};

/// The notice that command observers receive. The registry delivers it and deletes it
/// afterwards: observers must keep neither the event nor the command pointer beyond the call.
class CommandEvent {
public:
    CommandEvent(Command* command, CommandEventType type, int context)
        : command_(command), type_(type), context_(context) {}
    virtual ~CommandEvent() = default;

    Command* getCommand() const { return command_; }
    CommandEventType getEventType() const { return type_; }
    /// The undo context of the project's stack when the event was sent; -1 for none.
    int getContext() const { return context_; }

private:
    Command* command_;
    CommandEventType type_;
    int context_;
};

/// Receives command events; subscribes at `CommandRegistry` and must deregister before it dies.
class CommandObserver {
public:
    virtual ~CommandObserver() = default;
    virtual void onCommandEvent(CommandEvent* event) = 0;
};
