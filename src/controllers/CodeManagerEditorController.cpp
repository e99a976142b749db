#include "controllers/CodeManagerEditorController.h"

#include "controllers/LiveEditorFollowing.h"
#include "controllers/SelectionCoding.h"
#include "data/Code.h"
#include "data/Project.h"
#include "data/Selection.h"
#include "editor/Editor.h"
#include "editor/EditorSyncController.h"
#include "editorcore/EditorModel.h"
#include "editorcore/EditorRecords.h"
#include "managers/CodeManager.h"

#include <wx/utils.h>

#include <vector>

namespace {

bool allowsCoding(const Editor& editor) {
    return (editor.getEditorStyle() & EDITOR_STYLE_ALLOW_CODING) != 0;
}

bool isMemoCode(const Code& code) {
    const std::shared_ptr<Project> project = code.getProject();
    return project &&
           (&code == project->getMemoCode().get() || &code == project->getAIMemoCode().get());
}

} // namespace

CodeManagerEditorController::CodeManagerEditorController() {
    followLiveEditors(*this, liveEditorConnections);
}

CodeManagerEditorController::~CodeManagerEditorController() {
    liveEditorConnections.clear();
    editorConnections.clear();
    setCodeManager(nullptr);
}

void CodeManagerEditorController::setCodeManager(CodeManager* manager) {
    if (codeManager && waitingEditor)
        codeManager->setMode(static_cast<CodeManagerMode>(
            codeManager->getMode() & ~static_cast<int>(CodeManagerMode::CODE_ON_CLICK)));
    managerConnections.clear();
    codeManager = manager;
    if (manager)
        managerConnections += manager->connectCodeManagerAction(
            CodeManagerAction::CLICK_CODE, &CodeManagerEditorController::onClickCode, this);
    updateMode();
}

void CodeManagerEditorController::addEditor(Editor* editor) {
    if (!editor || editorConnections.count(editor))
        return;
    ScopedConnections& connections = editorConnections[editor];
    connections += editor->connectEditorAction(
        EditorAction::SELECTIONS_CREATED, &CodeManagerEditorController::onSelectionsCreated, this);
    connections += editor->connectEditorAction(
        EditorAction::SELECTIONS_CLEARED, &CodeManagerEditorController::onSelectionsCleared, this);
    connections += editor->connectEditorAction(
        EditorAction::INACTIVE, &CodeManagerEditorController::onEditorInactive, this);
}

void CodeManagerEditorController::removeEditor(Editor* editor) {
    editorConnections.erase(editor);
    if (editor && waitingEditor.get() == editor)
        setWaitingEditor(nullptr);
}

std::optional<Editor*> CodeManagerEditorController::getWaitingEditor() const {
    if (!waitingEditor)
        return std::nullopt;
    return waitingEditor.get();
}

Editor* CodeManagerEditorController::editorOf(const EditorActionSlotData& data) {
    return dynamic_cast<Editor*>(data.sender);
}

void CodeManagerEditorController::setWaitingEditor(Editor* editor) {
    waitingEditor = editor;
    updateMode();
}

void CodeManagerEditorController::updateMode() {
    if (!codeManager)
        return;
    int mode = codeManager->getMode() & ~static_cast<int>(CodeManagerMode::CODE_ON_CLICK);
    if (waitingEditor)
        mode |= static_cast<int>(CodeManagerMode::CODE_ON_CLICK);
    codeManager->setMode(static_cast<CodeManagerMode>(mode));
}

SlotResult CodeManagerEditorController::onSelectionsCreated(EditorActionSlotData data) {
    Editor* editor = editorOf(data);
    if (editor && allowsCoding(*editor))
        setWaitingEditor(editor);
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeManagerEditorController::onSelectionsCleared(EditorActionSlotData data) {
    if (waitingEditor && editorOf(data) == waitingEditor.get())
        setWaitingEditor(nullptr);
    return SlotResult::NEXT_SLOT;
}

SlotResult CodeManagerEditorController::onEditorInactive(EditorActionSlotData data) {
    return onSelectionsCleared(data);
}

SlotResult CodeManagerEditorController::onClickCode(CodeManagerActionSlotData) {
    if (!codeManager || !codeManager->isInMode(CodeManagerMode::CODE_ON_CLICK))
        return SlotResult::NEXT_SLOT;
    const std::optional<Editor*> active = EditorSyncController::getInstance().getActiveEditor();
    if (!active || !allowsCoding(**active))
        return SlotResult::NEXT_SLOT;
    Editor* editor = *active;
    const std::optional<std::shared_ptr<Code>> code = codeManager->getLastClickedCode();
    if (!code || isMemoCode(**code))
        return SlotResult::NEXT_SLOT;
    const EditorModel::SelectionList& held = editor->getModel().getSelections();
    if (held.empty())
        return SlotResult::NEXT_SLOT;
    // The coding hotkey of every editor codes with this code from now on.
    EditorModel::setLastCodingCode(*code);
    const std::vector<std::shared_ptr<Passage>> selections(held.begin(), held.end());
    // A refused click (a range locked for coding, nothing to code) keeps the selections.
    const bool coded = SelectionCoding::codeSelections(selections, *code) > 0;
    editor->SetFocus();
    if (coded && !wxGetKeyState(WXK_CONTROL) && !wxGetKeyState(WXK_SHIFT))
        editor->getModel().clearSelections();
    return SlotResult::BREAK_HANDLING;
}
