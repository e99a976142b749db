#pragma once

#include "editor/EditorActionObserveable.h"
#include "gui/GlobalEventManager.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/string.h>
#include <wx/weakref.h>

#include <map>

class Editor;
class MnemonicManager;

/// Carries the text selected in the active editor to the mnemonic manager as the text of a new
/// shortcut: the replacement follows the active selection of the editor that was active last
/// (SELECTIONS_CREATED, CODING_SELECTED, ACTIVE_SELECTION_SWITCHED) and is emptied by
/// SELECTIONS_CLEARED only, not when the editor becomes inactive. The new-mnemonic hotkey
/// ("NEW_MNEMONIC_KEY") adds a shortcut with that text and opens its dialog centred below the
/// active editor's caret, or at its default position without a caret or without an active
/// editor; without a mnemonic manager the key passes on. The manager's own "new" item takes the
/// same text.
///
/// Process-wide, created on first use; follows the list of live editors. The manager and the
/// active editor are weak references: a destroyed one reads as none. Every connection and the
/// key catcher's registration end with the controller. GUI thread only.
class MnemonicManagerEditorController : public GlobalEventCatcher {
public:
    static MnemonicManagerEditorController& getInstance();
    ~MnemonicManagerEditorController() override;
    MnemonicManagerEditorController(const MnemonicManagerEditorController&) = delete;
    MnemonicManagerEditorController& operator=(const MnemonicManagerEditorController&) = delete;

    /// The manager whose new shortcuts take the replacement (null: none); the previous one, if
    /// still alive, goes back to empty texts.
    void setMnemonicManager(MnemonicManager* manager);
    MnemonicManager* getMnemonicManager() const { return mnemonicManager.get(); }
    wxString getReplacement() const { return replacement; }
    /// The plain text of the active editor's active selection becomes the replacement; nothing
    /// without one.
    void updateReplacement();

    /// Follows the editor's selection and activation actions; nothing when followed already.
    void addEditor(Editor* editor);
    void removeEditor(Editor* editor);
    /// The editor that raised ACTIVE last, while it lives and is followed.
    Editor* getActiveEditor() const { return activeEditor.get(); }

    /// The new-mnemonic hotkey: false when consumed.
    bool handleEvent(wxEvent& event) override;

    SlotResult onEditorActive(EditorActionSlotData data);
    SlotResult onEditorSelectionCreated(EditorActionSlotData data);
    SlotResult onEditorSelectionCleared(EditorActionSlotData data);
    SlotResult onEditorActiveSelectionSwitched(EditorActionSlotData data);

private:
    MnemonicManagerEditorController();

    wxWeakRef<MnemonicManager> mnemonicManager;
    wxWeakRef<Editor> activeEditor;
    wxString replacement;
    std::map<Editor*, ScopedConnections> editorConnections;
    ScopedConnections liveEditorConnections;
    ObserverRegistration keyCatcher;
};
