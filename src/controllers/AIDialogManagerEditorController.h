#pragma once

#include "analysis/ManagerData.h"
#include "editor/EditorActionObserveable.h"
#include "editorcore/AISelection.h"
#include "uihooks/AIDialogRequests.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

#include <map>
#include <memory>

class AIDialogManager;
class Editor;

/// Starts AI dialogs from the active editor's selection. The AI dialog manager's button for it
/// is enabled exactly while the active selection is acceptable for a dialog: offered, the user
/// logged in, the AI dialog service not unavailable, no AI comment met and the word limit not
/// exceeded. The button is evaluated again whenever the active editor changes (ACTIVE, or its
/// removal) or its selections do; the evaluation for the button goes through a selection cache,
/// so that repeated evaluations of an unchanged selection count no words. The manager's
/// NEW_AIDIALOG evaluates afresh and makes one dialog over the trimmed selection, named by the
/// text's reference string (title and paragraphs), opens it and selects it alone.
///
/// While it has a manager it answers the editors' AI dialog requests (the AI menu beside a
/// passage): the dialog is made quietly on the passage, selected and opened in the AI dialog
/// view.
///
/// Process-wide, created on first use; follows the list of live editors. The manager and the
/// active editor are weak references: a destroyed one reads as none. Every connection ends with
/// the controller. GUI thread only.
class AIDialogManagerEditorController : public AIDialogRequests {
public:
    static AIDialogManagerEditorController& getInstance();
    ~AIDialogManagerEditorController() override;
    AIDialogManagerEditorController(const AIDialogManagerEditorController&) = delete;
    AIDialogManagerEditorController& operator=(const AIDialogManagerEditorController&) = delete;

    /// Hears the manager's NEW_AIDIALOG and gives it the button's rule (null: none); the
    /// previous manager, if still alive, loses both.
    void setDialogManager(AIDialogManager* manager);
    AIDialogManager* getDialogManager() const { return dialogManager.get(); }

    /// Follows the editor's selection and activation actions; nothing when followed already.
    void addEditor(Editor* editor);
    /// Stops following the editor; when it was the active one, the button is evaluated again.
    void removeEditor(Editor* editor);
    /// The editor that raised ACTIVE last, while it lives and is followed.
    Editor* getActiveEditor() const { return activeEditor.get(); }

    /// The evaluation of the active editor's active selection (through the cache when one is
    /// given); everything false without an active editor, a selection, or for an invisible one.
    AISelectionAvailability evaluateSelection(AIDialogSelectionCache* cache) const;
    /// Whether the active selection is acceptable for a dialog, evaluated through the cache.
    bool canCreateDialogFromSelection() const;
    /// The manager's button evaluated again.
    void updateDialogFromSelection();
    const AIDialogSelectionCache& getCache() const { return *cache; }

    SlotResult onEditorActive(EditorActionSlotData data);
    SlotResult onEditorSelectionChanged(EditorActionSlotData data);
    SlotResult onNewDialog(AIDialogManagerActionSlotData data);

    /// Through the manager (none without one): `newDialog` quietly, then `selectDialogByMode`
    /// with opening.
    bool newDialogOnPassage(const kastr& title, const std::shared_ptr<Text>& text,
                            const Range& range) override;

private:
    AIDialogManagerEditorController();

    /// Evaluation for the button writes to it; it belongs to the controller's state.
    std::unique_ptr<AIDialogSelectionCache> cache;
    wxWeakRef<AIDialogManager> dialogManager;
    wxWeakRef<Editor> activeEditor;
    ScopedConnections managerConnections;
    std::map<Editor*, ScopedConnections> editorConnections;
    ScopedConnections liveEditorConnections;
    /// Installed as the editors' AI dialog request while a manager is set; what was installed
    /// before comes back when it goes.
    bool requestsInstalled = false;
    AIDialogRequests* previousRequests = nullptr;
};
