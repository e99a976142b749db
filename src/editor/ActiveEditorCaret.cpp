/*
 * Looks up the active editor afresh in every call and passes the call on, so no editor pointer is
 * kept that a change of active editor could leave out of date.
 */
#include "editor/ActiveEditorCaret.h"

#include "editor/Editor.h"
#include "editor/EditorSyncController.h"

namespace {

// An empty optional and a stored null pointer both come out as null, so callers need only one
// test.
Editor* activeEditor() {
    return EditorSyncController::getInstance().getActiveEditor().value_or(nullptr);
}

} // namespace

bool ActiveEditorCaret::hasActiveEditor() const {
    return activeEditor() != nullptr;
}

std::optional<CaretLocation> ActiveEditorCaret::getCaret() const {
    Editor* editor = activeEditor();
    return editor ? editor->getCaretLocation() : std::nullopt;
}

void ActiveEditorCaret::setCaretPosition(int position, const std::shared_ptr<Document>& document,
                                         bool flag) {
    if (Editor* editor = activeEditor())
        editor->setCaretPosition(position, document, flag);
}

void ActiveEditorCaret::setCaretPositionAndScroll(int position,
                                                  const std::shared_ptr<Document>& document,
                                                  int scrollFlags) {
    if (Editor* editor = activeEditor())
        editor->setCaretPositionAndScroll(position, document, scrollFlags);
}
