/*
 * Moves the caret of the active editor and returns a command that brings it back. The inverse is
 * made from the live caret, so `doStuff` asks for it before it sets the new position. If no caret
 * can be read, an empty command takes its place. When a document changes outside the history, the
 * stored position is mapped along with it.
 */
#include "commands/EditorCommand.h"

#include "commands/HistoryShift.h"
#include "data/Document.h"
#include "uihooks/EditorCaret.h"

EditorCommand::EditorCommand(Action action, const std::shared_ptr<Document>& document, int position,
                             int scroll, int undoScroll)
    : scroll_(scroll), undoScroll_(undoScroll), action_(action), document_(document),
      position_(position) {
    setProject(document ? document->getProject() : nullptr);
}

std::unique_ptr<EditorCommand>
EditorCommand::createSetCaretCommand(const std::shared_ptr<Document>& document, int position,
                                     int scroll, int undoScroll) {
    return std::unique_ptr<EditorCommand>(
        new EditorCommand(SET_CARET, document, position, scroll, undoScroll));
}

std::unique_ptr<Command> EditorCommand::getUndoCommand() {
    EditorCaret& editor = EditorCaret::get();
    if (action_ == SET_CARET && editor.hasActiveEditor()) {
        if (const std::optional<CaretLocation> caret = editor.getCaret()) {
            // `undoScroll_` becomes the scroll value of the inverse: a command made with 0 and 9
            // does not scroll itself, but its undo does.
            auto inverse =
                std::make_unique<EditorCommand>(SET_CARET, caret->document, caret->position,
                                                undoScroll_, EditorCaret::SCROLL_INTO_VIEW);
            // The caret belongs to the step being undone, whichever document it was in.
            inverse->setProject(getProject());
            return inverse;
        }
    }
    return std::make_unique<EmptyCommand>(getProject());
}

std::unique_ptr<Command> EditorCommand::doStuff() {
    std::unique_ptr<Command> inverse = getUndoCommand();
    EditorCaret& editor = EditorCaret::get();
    if (action_ == SET_CARET && editor.hasActiveEditor()) {
        if (scroll_ != 0)
            editor.setCaretPositionAndScroll(position_, document_, EditorCaret::SCROLL_INTO_VIEW);
        else
            editor.setCaretPosition(position_, document_, false);
    }
    return inverse;
}

bool EditorCommand::followOutsideChange(const HistoryShift& shift, HistoryShift&) {
    // Compared by identity: a change in another document says nothing about this position.
    if (document_.get() == &shift.getDocument())
        shift.mapCaret(position_);
    return true;
}
