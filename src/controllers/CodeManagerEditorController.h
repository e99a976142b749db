#pragma once

#include "analysis/ManagerData.h"
#include "editor/EditorActionObserveable.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

#include <map>
#include <optional>

class CodeManager;
class Editor;

/// Codes the editor's selections from the code manager. While an editor that allows coding
/// holds selections (SELECTIONS_CREATED) it is the waiting editor and the manager is in the
/// `CODE_ON_CLICK` mode, so a click on a code's row raises CLICK_CODE instead of selecting;
/// the mode ends with SELECTIONS_CLEARED or INACTIVE of the waiting editor. CLICK_CODE codes
/// every selection of the active editor with the clicked code as one undo step, gives the
/// focus back to the editor and clears its selections unless Ctrl or Shift is held.
///
/// It follows the process-wide list of live editors (joining and leaving with them) instead of
/// being called by the editor. The manager and the editors are weak references: a destroyed
/// one reads as none. Every connection ends with the controller. GUI thread only.
class CodeManagerEditorController {
public:
    CodeManagerEditorController();
    ~CodeManagerEditorController();
    CodeManagerEditorController(const CodeManagerEditorController&) = delete;
    CodeManagerEditorController& operator=(const CodeManagerEditorController&) = delete;

    /// Hears the manager's CLICK_CODE (null: none); the waiting editor's mode goes over to it.
    void setCodeManager(CodeManager* manager);
    CodeManager* getCodeManager() const { return codeManager; }
    /// Follows the editor's selection and activation actions; nothing when followed already.
    void addEditor(Editor* editor);
    /// Stops following the editor and releases its waiting selection.
    void removeEditor(Editor* editor);
    /// The editor whose selections wait for a code; empty when none or destroyed.
    std::optional<Editor*> getWaitingEditor() const;

    SlotResult onClickCode(CodeManagerActionSlotData data);
    SlotResult onSelectionsCreated(EditorActionSlotData data);
    SlotResult onSelectionsCleared(EditorActionSlotData data);
    SlotResult onEditorInactive(EditorActionSlotData data);

private:
    static Editor* editorOf(const EditorActionSlotData& data);
    void setWaitingEditor(Editor* editor);
    void updateMode();

    wxWeakRef<CodeManager> codeManager;
    wxWeakRef<Editor> waitingEditor;
    ScopedConnections managerConnections;
    ScopedConnections liveEditorConnections;
    std::map<Editor*, ScopedConnections> editorConnections;
};
