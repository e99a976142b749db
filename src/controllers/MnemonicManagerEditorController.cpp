/*
 * Supplies the mnemonic manager with the text selected in the active editor and opens a new
 * mnemonic on its hotkey. Selection events from the followed editors refresh or clear a stored
 * copy of that text, and ACTIVE events decide which editor it is read from. The manager can fetch
 * the copy through the source installed by setMnemonicManager, while the hotkey passes it directly
 * to newMnemonic. Editors are followed from construction on, but the manager must be set before
 * the hotkey has an effect.
 */
#include "controllers/MnemonicManagerEditorController.h"

#include "controllers/CaretDialogPoint.h"
#include "controllers/LiveEditorFollowing.h"
#include "data/Document.h"
#include "data/Selection.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "input/HotkeyManager.h"
#include "managers/MnemonicManager.h"
#include "utils/Converter.h"
#include "utils/HotkeyIds.h"

#include <wx/event.h>

MnemonicManagerEditorController& MnemonicManagerEditorController::getInstance() {
    static MnemonicManagerEditorController instance;
    return instance;
}

MnemonicManagerEditorController::MnemonicManagerEditorController() {
    followLiveEditors(*this, liveEditorConnections);
    keyCatcher = GlobalEventManager::catchEvents(this, wxEVT_KEY_DOWN);
}

MnemonicManagerEditorController::~MnemonicManagerEditorController() {
    // Key presses and editor events are cut off before the manager is released. The last step
    // matters because the manager's replacement source captures this object and must not outlive
    // it.
    keyCatcher = ObserverRegistration();
    liveEditorConnections.clear();
    editorConnections.clear();
    setMnemonicManager(nullptr);
}

void MnemonicManagerEditorController::setMnemonicManager(MnemonicManager* manager) {
    // A manager being replaced loses its source, which would otherwise keep calling into this
    // controller. If the same manager is set again, its source is simply overwritten below.
    if (MnemonicManager* previous = mnemonicManager.get(); previous && previous != manager)
        previous->setReplacementSource({});
    mnemonicManager = manager;
    if (manager)
        manager->setReplacementSource([this] { return getReplacement(); });
}

// Reads the editor that was last reported active, not the sender of the event. Without a selection
// or document the former text stays; emptying it is left to onEditorSelectionCleared.
void MnemonicManagerEditorController::updateReplacement() {
    Editor* editor = activeEditor.get();
    if (!editor)
        return;
    const std::shared_ptr<Selection> selection = editor->getModel().getActiveSelection();
    if (selection && selection->getDocument())
        replacement = Converter::kastr2wxstr(
            selection->getDocument()->getPlainContent(selection->getRange()));
}

void MnemonicManagerEditorController::addEditor(Editor* editor) {
    // A second round of connections would run each slot twice per event, so an editor already in
    // the map is skipped.
    if (!editor || editorConnections.count(editor))
        return;
    using C = MnemonicManagerEditorController;
    ScopedConnections& connections = editorConnections[editor];
    connections += editor->connectEditorAction(EditorAction::SELECTIONS_CREATED,
                                               &C::onEditorSelectionCreated, this);
    connections += editor->connectEditorAction(EditorAction::CODING_SELECTED,
                                               &C::onEditorSelectionCreated, this);
    connections += editor->connectEditorAction(EditorAction::SELECTIONS_CLEARED,
                                               &C::onEditorSelectionCleared, this);
    connections += editor->connectEditorAction(EditorAction::ACTIVE_SELECTION_SWITCHED,
                                               &C::onEditorActiveSelectionSwitched, this);
    connections += editor->connectEditorAction(EditorAction::ACTIVE, &C::onEditorActive, this);
}

void MnemonicManagerEditorController::removeEditor(Editor* editor) {
    // Erasing an editor that was not followed does nothing. The replacement text is a copy and is
    // not touched here, so it does not depend on the editor's lifetime.
    editorConnections.erase(editor);
    if (editor && activeEditor.get() == editor)
        activeEditor = nullptr;
}

SlotResult MnemonicManagerEditorController::onEditorActive(EditorActionSlotData data) {
    if (auto* editor = dynamic_cast<Editor*>(data.sender))
        activeEditor = editor;
    return SlotResult::NEXT_SLOT;
}

SlotResult MnemonicManagerEditorController::onEditorSelectionCreated(EditorActionSlotData) {
    updateReplacement();
    return SlotResult::NEXT_SLOT;
}

SlotResult MnemonicManagerEditorController::onEditorActiveSelectionSwitched(EditorActionSlotData) {
    updateReplacement();
    return SlotResult::NEXT_SLOT;
}

SlotResult MnemonicManagerEditorController::onEditorSelectionCleared(EditorActionSlotData) {
    replacement.clear();
    return SlotResult::NEXT_SLOT;
}

bool MnemonicManagerEditorController::handleEvent(wxEvent& event) {
    // The cast to wxKeyEvent below is valid only for this event type.
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return true;
    const HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys ||
        !hotkeys->isHotkeyEvent(static_cast<const wxKeyEvent&>(event), KEYID_NEW_MNEMONIC))
        return true;
    // Without a manager the key is nobody's here: the editor or another catcher may take it.
    MnemonicManager* manager = mnemonicManager.get();
    if (!manager)
        return true;
    const Editor* editor = activeEditor.get();
    // The dialog goes below the caret when an editor is active; otherwise the default position
    // leaves the placement open. An empty replacement is passed on as well, so a mnemonic can be
    // started without a selection.
    manager->newMnemonic(replacement, editor ? dialogPointBelowCaret(*editor) : wxDefaultPosition);
    // Consumes the key, so the focused window does not act on it a second time.
    return false;
}
