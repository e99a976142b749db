/*
 * Turns a pedal press into a timestamp in the editor that became active most recently. An editor's
 * ACTIVE event only stores a weak reference; a later button event reads that reference together
 * with the pedal's current button. The constructor subscribes to the live editors, which drives
 * addEditor and removeEditor, while the pedal has to be handed in through setFootSwitch.
 */
#include "controllers/FootSwitchEditorController.h"

#include "controllers/FootSwitchPlayerController.h"
#include "controllers/LiveEditorFollowing.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "utils/HotkeyIds.h"

FootSwitchEditorController& FootSwitchEditorController::getInstance() {
    static FootSwitchEditorController instance;
    return instance;
}

FootSwitchEditorController::FootSwitchEditorController() {
    followLiveEditors(*this, liveEditorConnections);
}

void FootSwitchEditorController::setFootSwitch(FootSwitch* pedal) {
    // Cleared first, so that handing in the same pedal again does not insert two timestamps per
    // press.
    pedalConnections.clear();
    footSwitch = pedal;
    if (pedal)
        pedalConnections += pedal->connectFootSwitchAction(
            FootSwitchAction::FS_BUTTON, &FootSwitchEditorController::onFootSwitchButton, this);
}

void FootSwitchEditorController::addEditor(Editor* editor) {
    if (!editor || editorConnections.count(editor))
        return;
    editorConnections[editor] += editor->connectEditorAction(
        EditorAction::ACTIVE, &FootSwitchEditorController::onEditorActive, this);
}

void FootSwitchEditorController::removeEditor(Editor* editor) {
    editorConnections.erase(editor);
    if (editor && lastActive.get() == editor)
        lastActive = nullptr;
}

SlotResult FootSwitchEditorController::onEditorActive(EditorActionSlotData data) {
    if (auto* editor = dynamic_cast<Editor*>(data.sender))
        lastActive = editor;
    return SlotResult::NEXT_SLOT;
}

SlotResult FootSwitchEditorController::onFootSwitchButton(FootSwitchActionSlotData) {
    FootSwitch* pedal = footSwitch.get();
    Editor* editor = lastActive.get();
    if (!pedal || !editor)
        return SlotResult::NEXT_SLOT;
    // A release arrives here too: the current button is then NONE, its function text is "" and
    // nothing is inserted.
    if (FootSwitchPlayerController::functionOf(pedal->getCurrentButton()) ==
        FS_FUNCTION_INSERT_TIMESTAMP)
        editor->getModel().insertCurrentTimestamp();
    return SlotResult::NEXT_SLOT;
}
