/*
 * Links the active editor's selection to the AI dialog manager. Editor signals record which editor
 * is active and make the manager refresh its button, whose rule leads back to
 * `canCreateDialogFromSelection` and the cached evaluation. The manager's own signal leads to
 * `onNewDialog`, which evaluates without the cache, trims the passage and ends in
 * `newDialogOnPassage`, the same method that serves requests from the editors. Setting a manager
 * installs both the rule and the request handler, and setting null takes them back.
 */
#include "controllers/AIDialogManagerEditorController.h"

#include "controllers/LiveEditorFollowing.h"
#include "data/DocRange.h"
#include "data/Selection.h"
#include "data/Text.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "managers/AIDialogManager.h"

AIDialogManagerEditorController& AIDialogManagerEditorController::getInstance() {
    static AIDialogManagerEditorController instance;
    return instance;
}

AIDialogManagerEditorController::AIDialogManagerEditorController()
    : cache(std::make_unique<AIDialogSelectionCache>()) {
    followLiveEditors(*this, liveEditorConnections);
}

// Incoming editor signals are cut off first, so that no slot runs during the teardown. Setting a
// null manager then removes the rule, which holds a pointer to this object, from a manager that is
// still alive, and puts the earlier request handler back.
AIDialogManagerEditorController::~AIDialogManagerEditorController() {
    liveEditorConnections.clear();
    editorConnections.clear();
    setDialogManager(nullptr);
}

void AIDialogManagerEditorController::setDialogManager(AIDialogManager* manager) {
    managerConnections.clear();
    // A manager that has been destroyed reads as null and needs no cleanup. When the same manager
    // is set again, its rule is simply replaced further down.
    if (AIDialogManager* previous = dialogManager.get(); previous && previous != manager)
        previous->setSelectionRule({});
    dialogManager = manager;
    if (!manager) {
        if (requestsInstalled)
            AIDialogRequests::install(previousRequests);
        requestsInstalled = false;
        previousRequests = nullptr;
        return;
    }
    // Installs once, however often the manager changes. A second install would return this
    // controller as the previous handler, and the one that was there before could no longer be put
    // back.
    if (!requestsInstalled) {
        previousRequests = AIDialogRequests::install(this);
        requestsInstalled = true;
    }
    managerConnections += manager->connectAIDialogManagerAction(
        AIDialogManagerAction::NEW_AIDIALOG, &AIDialogManagerEditorController::onNewDialog, this);
    manager->setSelectionRule([this] { return canCreateDialogFromSelection(); });
}

void AIDialogManagerEditorController::addEditor(Editor* editor) {
    // Connecting an editor twice would run the slots twice for each action. The pointer serves as
    // a key only, so `removeEditor` has to erase the entry, or a later editor at the same address
    // would pass for one already followed.
    if (!editor || editorConnections.count(editor))
        return;
    using C = AIDialogManagerEditorController;
    ScopedConnections& connections = editorConnections[editor];
    for (const EditorAction action :
         {EditorAction::ACTIVE_SELECTION_SWITCHED, EditorAction::SELECTIONS_CREATED,
          EditorAction::SELECTIONS_CLEARED})
        connections += editor->connectEditorAction(action, &C::onEditorSelectionChanged, this);
    connections += editor->connectEditorAction(EditorAction::ACTIVE, &C::onEditorActive, this);
}

void AIDialogManagerEditorController::removeEditor(Editor* editor) {
    editorConnections.erase(editor);
    // Only the active editor has a say in the button's state, so removing another one needs no new
    // evaluation.
    if (editor && activeEditor.get() == editor) {
        activeEditor = nullptr;
        updateDialogFromSelection();
    }
}

AISelectionAvailability
AIDialogManagerEditorController::evaluateSelection(AIDialogSelectionCache* withCache) const {
    const Editor* editor = activeEditor.get();
    if (!editor || !editor->hasSelections())
        return {};
    const std::shared_ptr<Selection> selection = editor->getModel().getActiveSelection();
    if (!selection || selection->isInvisible())
        return {};
    const DocRange range(selection->getDocument(), selection->getRange());
    // The cache spares counting the words again while the selection is unchanged. Without it the
    // result is worked out from the current state, which `onNewDialog` needs before it acts.
    if (withCache)
        return AISelectionActions::evaluateDialogForDisplay(editor->getModel(), range, *withCache);
    return AISelectionActions::evaluate(editor->getModel(), range, AISelectionAction::DIALOG);
}

bool AIDialogManagerEditorController::canCreateDialogFromSelection() const {
    return evaluateSelection(cache.get()).isRunnable();
}

void AIDialogManagerEditorController::updateDialogFromSelection() {
    if (AIDialogManager* manager = dialogManager.get())
        manager->updateDialogFromSelectionButtonState();
}

SlotResult AIDialogManagerEditorController::onEditorActive(EditorActionSlotData data) {
    // With a sender that is not an editor, the active one stays as it was; the button is evaluated
    // in either case.
    if (auto* editor = dynamic_cast<Editor*>(data.sender))
        activeEditor = editor;
    updateDialogFromSelection();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIDialogManagerEditorController::onEditorSelectionChanged(EditorActionSlotData) {
    updateDialogFromSelection();
    return SlotResult::NEXT_SLOT;
}

SlotResult AIDialogManagerEditorController::onNewDialog(AIDialogManagerActionSlotData) {
    AIDialogManager* manager = dialogManager.get();
    const Editor* editor = activeEditor.get();
    // The button may show an older evaluation: the action asks afresh.
    if (!manager || !editor || !evaluateSelection(nullptr).isRunnable())
        return SlotResult::NEXT_SLOT;
    const std::shared_ptr<Selection> selection = editor->getModel().getActiveSelection();
    if (!selection)
        return SlotResult::NEXT_SLOT;
    // The editor's selection itself stays as the user made it.
    DocRange trimmed(selection->getDocument(), selection->getRange());
    // Works on a copy of the range. Trimming can leave nothing, hence the length check below, and
    // a selection in a document that is not a `Text` starts no dialog either.
    trimmed.trim();
    const auto text = std::dynamic_pointer_cast<Text>(trimmed.getDocument());
    if (trimmed.getLength() <= 0 || !text)
        return SlotResult::NEXT_SLOT;
    // Named by where it comes from ("Interview, Paragraph 2 - 3"), not by up to a limit's worth
    // of its words.
    newDialogOnPassage(text->getReferenceString(trimmed.getRange()), text, trimmed.getRange());
    return SlotResult::NEXT_SLOT;
}

bool AIDialogManagerEditorController::newDialogOnPassage(const kastr& title,
                                                         const std::shared_ptr<Text>& text,
                                                         const Range& range) {
    AIDialogManager* manager = dialogManager.get();
    if (!manager || !text)
        return false;
    const std::shared_ptr<AIDialog> dialog = manager->newDialog(title, text, range, true);
    // Without a dialog there is nothing to select or open, and false tells the caller that none
    // was made.
    if (!dialog)
        return false;
    manager->selectDialogByMode(dialog, true);
    return true;
}
