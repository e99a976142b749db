#pragma once

#include "commands/Command.h"

class Document;

/// Puts the caret of the active editor at a position of a document, so that undo and redo also
/// bring the caret back: the inverse puts it where it stood before. Without an active editor, or
/// when no block of it holds the caret, nothing changes and the inverse is an `EmptyCommand`.
class EditorCommand : public Command {
public:
    enum Action { SET_CARET = 0 };

    /// The project is the document's. `scroll` non-zero scrolls the caret into view when it is
    /// set; `undoScroll` is the scroll value of the inverse.
    EditorCommand(Action action, const std::shared_ptr<Document>& document, int position,
                  int scroll, int undoScroll);

    /// Callers pass 9 for both values, or 0 for `scroll` (the caret is only placed) and 9 for
    /// `undoScroll`.
    static std::unique_ptr<EditorCommand>
    createSetCaretCommand(const std::shared_ptr<Document>& document, int position, int scroll,
                          int undoScroll);

    /// A set-caret command to where the caret of the active editor stands now.
    std::unique_ptr<Command> getUndoCommand();
    std::unique_ptr<Command> doStuff() override;
    /// The caret follows always (see `HistoryShift::mapCaret`).
    bool followOutsideChange(const HistoryShift& shift, HistoryShift& after) override;

    int getPosition() const { return position_; }
    std::shared_ptr<Document> getDocument() const { return document_; }
    int getScroll() const { return scroll_; }

private:
    int scroll_;
    int undoScroll_;
    Action action_;
    std::shared_ptr<Document> document_;
    int position_;
};
