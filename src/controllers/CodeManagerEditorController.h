#pragma once

#include "analysis/ManagerData.h"
#include "editor/EditorActionObserveable.h"
#include "gui/GlobalEventManager.h"
#include "pgf/KaCanvas.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/gdicmn.h>
#include <wx/weakref.h>

#include <map>
#include <memory>
#include <optional>
#include <vector>

class Code;
class CodeManager;
class Editor;
class Passage;
class PassageHandles;
class wxMouseEvent;

/// Codes the editor's selections from the code manager. While an editor that allows coding
/// holds selections (SELECTIONS_CREATED) it is the waiting editor and the manager is in the
/// `CODE_ON_CLICK` mode, so a click on a code's row raises CLICK_CODE instead of selecting;
/// the mode ends with SELECTIONS_CLEARED or INACTIVE of the waiting editor. CLICK_CODE codes
/// every selection of the active editor with the clicked code as one undo step, gives the
/// focus back to the editor and clears its selections unless Ctrl or Shift is held. Without
/// selections a passage on the editor's drag handles takes the click: a coding is recoded (with
/// Ctrl or Shift it gets a second coding beside it), a comment's range is coded, and the code
/// assignment popup closes. Ranges locked for coding (an AI answer streams into them) are
/// refused in every path.
///
/// The text of the active editor's active selection is the in-vivo name that the manager's
/// NEW_CODE and the new-code hotkey ("NEW_CODE_KEY", analysis mode only, swallowed in the
/// transcription mode) give a new code; with an editor that allows coding the new code codes
/// the waiting selections at once. After a coding that leaves more codings over a range than
/// the editor shows underlines, the suppressible hint "CODING_NOT_VISIBLE_HINT" tells so.
/// While a dialog's memo editor or a pin's editor is active, the other editors are disabled as
/// long as the mouse is over the code manager or its new-code button, so that they do not take
/// the click; leaving either or any key enables them again.
///
/// It follows the process-wide list of live editors (joining and leaving with them) instead of
/// being called by the editor. The manager and the editors are weak references: a destroyed
/// one reads as none. Every connection and the key catcher's registration end with the
/// controller. GUI thread only.
class CodeManagerEditorController : public GlobalEventCatcher {
public:
    /// The window ids of the memo editors of the edit dialogs and of the editors in pins; every
    /// other editor is a permanent one.
    static constexpr int MEMO_EDITOR_ID = 166;
    static constexpr int PIN_EDITOR_ID = 168;

    CodeManagerEditorController();
    ~CodeManagerEditorController() override;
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
    /// The proposed name of a new code: the plain text of the active selection, as it is.
    wxString getInvivoName() const { return invivoName; }
    /// Disables every enabled live editor but the memo and pin editors, or enables again those
    /// it disabled.
    void enablePermanentEditors(bool enable);
    /// Where the new code's dialog goes: centred below the caret of the editor, in screen
    /// coordinates; (-1, -1), the default position, when the editor shows no caret.
    static wxPoint newCodeDialogPoint(const Editor& editor);
    /// The new-code hotkey and the re-enabling key: false when the hotkey was consumed.
    bool handleEvent(wxEvent& event) override;

    SlotResult onClickCode(CodeManagerActionSlotData data);
    SlotResult onNewCode(CodeManagerActionSlotData data);
    SlotResult onSelectionsCreated(EditorActionSlotData data);
    SlotResult onSelectionsCleared(EditorActionSlotData data);
    SlotResult onEditorInactive(EditorActionSlotData data);
    SlotResult onActiveSelectionSwitched(EditorActionSlotData data);
    SlotResult onMouseMovedOnCodeManagerCanvas(KaCanvasActionSlotData data);
    SlotResult onMouseLeftCodeManagerCanvas(KaCanvasActionSlotData data);

private:
    static Editor* editorOf(const EditorActionSlotData& data);
    static Editor* activeEditor();
    void setWaitingEditor(Editor* editor);
    void updateMode();
    void takeInvivoName();
    /// A click on a code while the handles hold a passage: a coding gets the code (with Ctrl or
    /// Shift a second coding of its range beside it, the handles moved to that one), a comment's
    /// range is coded; nothing for the coding's own code or a range locked for coding.
    void codeHandledPassage(Editor& editor, const std::shared_ptr<PassageHandles>& handles,
                            const std::shared_ptr<Passage>& passage,
                            const std::shared_ptr<Code>& code) const;
    /// The hint when a range of the selections holds more codings than the editor shows.
    void showHiddenCodingHint(Editor& editor,
                              const std::vector<std::shared_ptr<Passage>>& ranges) const;
    void onMouseEnteredNewCodeButton(wxMouseEvent& event);
    void onMouseLeftNewCodeButton(wxMouseEvent& event);
    void unbindHeadButton();

    wxWeakRef<CodeManager> codeManager;
    wxWeakRef<wxWindow> headButton;
    wxWeakRef<Editor> waitingEditor;
    wxString invivoName;
    std::vector<wxWeakRef<Editor>> disabledEditors;
    ObserverRegistration keyCatcher;
    ScopedConnections managerConnections;
    ScopedConnections liveEditorConnections;
    std::map<Editor*, ScopedConnections> editorConnections;
};
