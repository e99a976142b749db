/*
 * Turns the editors' ACTIVE and INACTIVE actions into one stored active editor: addEditor connects
 * both slots, these set or empty the reference, and removeEditor drops the connections.
 */
#include "editor/EditorSyncController.h"

#include "editor/Editor.h"

EditorSyncController& EditorSyncController::getInstance() {
    static EditorSyncController instance;
    return instance;
}

void EditorSyncController::addEditor(Editor* editor) {
    if (!editor || editorConnections.count(editor))
        return;
    ScopedConnections& connections = editorConnections[editor];
    connections += editor->connectEditorAction(EditorAction::ACTIVE,
                                               &EditorSyncController::onEditorActive, this);
    connections += editor->connectEditorAction(EditorAction::INACTIVE,
                                               &EditorSyncController::onEditorInactive, this);
}

void EditorSyncController::removeEditor(Editor* editor) {
    if (!editor)
        return;
    editorConnections.erase(editor);
    if (activeEditor.get() == editor)
        activeEditor = nullptr;
}

std::optional<Editor*> EditorSyncController::getActiveEditor() const {
    if (Editor* editor = activeEditor.get())
        return editor;
    return std::nullopt;
}

SlotResult EditorSyncController::onEditorActive(EditorActionSlotData data) {
    auto* editor = dynamic_cast<Editor*>(data.sender);
    if (!editor)
        return SlotResult::NEXT_SLOT;
    Editor* previous = activeEditor.get();
    // The previous editor goes first: the INACTIVE raised by its activate(false) reaches
    // onEditorInactive while it is still the stored one and empties the reference, and the new
    // editor is stored after that.
    if (previous && previous != editor)
        previous->activate(false);
    activeEditor = editor;
    return SlotResult::NEXT_SLOT;
}

SlotResult EditorSyncController::onEditorInactive(EditorActionSlotData data) {
    auto* editor = dynamic_cast<Editor*>(data.sender);
    // INACTIVE from an editor other than the stored one changes nothing, so it cannot clear
    // another editor's active state.
    if (editor && activeEditor.get() == editor)
        activeEditor = nullptr;
    return SlotResult::NEXT_SLOT;
}
