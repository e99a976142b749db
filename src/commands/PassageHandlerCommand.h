#pragma once

#include "commands/Command.h"

#include <memory>

class Passage;
class PassageHandler;

/// Makes the choice of the editor's active passage part of the undo history: running the
/// command attaches the editor's drag handles to the passage, or, when that passage object is no
/// longer registered, to the passage that took its place (`findAlternativePassage`). The inverse
/// sets the same passage again, so undo and redo both re-attach the handles.
///
/// The command refers to the handler weakly: once the editor that owns it is gone, running the
/// command changes nothing. GUI thread only.
class PassageHandlerCommand : public Command {
public:
    enum Action { SET_PASSAGE = 0 };

    /// The project is the passage's document's (the active project without a passage).
    PassageHandlerCommand(Action action, std::weak_ptr<PassageHandler> handler,
                          const std::shared_ptr<Passage>& passage);

    static std::unique_ptr<PassageHandlerCommand>
    createSetPassageCommand(std::weak_ptr<PassageHandler> handler,
                            const std::shared_ptr<Passage>& passage);

    /// For a coding: the first coding of the same code object that covers the coding's start.
    /// For a comment: the first comment that covers its start. Null otherwise or when there is
    /// none.
    static std::shared_ptr<Passage> findAlternativePassage(const std::shared_ptr<Passage>& passage);

    /// For SET_PASSAGE a set-passage command for the same handler and passage; otherwise an
    /// `EmptyCommand`.
    std::unique_ptr<Command> getUndoCommand();
    std::unique_ptr<Command> doStuff() override;
    /// Keeps no position of a document's content.
    bool followOutsideChange(const HistoryShift&, HistoryShift&) override { return true; }

    Action getAction() const { return action_; }
    const std::shared_ptr<Passage>& getPassage() const { return passage_; }

private:
    Action action_;
    std::weak_ptr<PassageHandler> handler_;
    std::shared_ptr<Passage> passage_;
};
