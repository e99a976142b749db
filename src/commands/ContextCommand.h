#pragma once

#include "commands/Command.h"

/// The start or end marker of an undo context: a bracket around an operation that runs as one
/// undo step. While a context is open the project's stack reports its id in every command event;
/// observers hear CONTEXT_START and CONTEXT_END whenever a marker runs, also during undo and
/// redo (undo runs the inverse of the end marker first, a start marker, and the inverse of the
/// start marker last), so they can hold expensive updates until the operation is complete.
/// Contexts do not nest: an end marker always closes.
///
/// The ids are fixed per operation; the table is in UndoContexts.h.
class ContextCommand : public Command {
public:
    enum Action { START = 0, END = 1 };

    ContextCommand(Action action, int contextId, const std::shared_ptr<Project>& project);

    static std::unique_ptr<ContextCommand>
    createStartCommand(int contextId, const std::shared_ptr<Project>& project);
    static std::unique_ptr<ContextCommand>
    createEndCommand(int contextId, const std::shared_ptr<Project>& project);

    Action getAction() const { return action_; }
    int getContextId() const { return contextId_; }

    /// The inverse: an end marker for a start marker and the other way round.
    std::unique_ptr<Command> getUndoCommand();
    /// Opens (START) or closes (END) the context on the project's stack and sends
    /// CONTEXT_START or CONTEXT_END with the id.
    std::unique_ptr<Command> doStuff() override;
    /// Keeps no position of a document's content.
    bool followOutsideChange(const HistoryShift&, HistoryShift&) override { return true; }

private:
    Action action_;
    int contextId_;
};
