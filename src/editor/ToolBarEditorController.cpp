/*
 * Routes the show-memos state along two paths. Button toggles and the hotkey end in
 * updateMemosInComponents, which stores the state and pushes it to buttons, then editors; an
 * editor's activation runs the other way, from that editor to the buttons. Both lists hold bare
 * pointers, so entries must go before their objects do: a tool bar takes itself out in its
 * destructor, and an editor goes through the live-editor list's removed signal.
 */
#include "editor/ToolBarEditorController.h"

#include "editor/Editor.h"
#include "editor/LiveEditors.h"
#include "input/HotkeyManager.h"
#include "utils/HotkeyIds.h"

#include <wx/event.h>

#include <algorithm>

namespace {
ToolBarEditorController* liveInstance = nullptr;
} // namespace

EditorMemoToolBar::~EditorMemoToolBar() {
    // Asking getInstance() here could build a controller merely to remove a bar from it, or return
    // one already destroyed at process end; the null check covers both cases.
    if (ToolBarEditorController* controller = ToolBarEditorController::existing())
        controller->removeToolBar(this);
}

ToolBarEditorController& ToolBarEditorController::getInstance() {
    static ToolBarEditorController instance;
    return instance;
}

ToolBarEditorController* ToolBarEditorController::existing() {
    return liveInstance;
}

ToolBarEditorController::ToolBarEditorController() {
    liveInstance = this;
    removedConnection =
        LiveEditors::getInstance().removed().connect([this](Editor* e) { removeEditor(e); });
    keyCatcher = GlobalEventManager::catchEvents(this, wxEVT_KEY_DOWN);
}

ToolBarEditorController::~ToolBarEditorController() {
    liveInstance = nullptr;
}

void ToolBarEditorController::addToolBar(EditorMemoToolBar* toolBar) {
    if (!toolBar)
        return;
    // Set before the connection below is made, so a first registration cannot report this initial
    // value back as a toggle.
    toolBar->setMemoButSelected(showMemos);
    toolBars.push_back(toolBar);
    toolBarConnections[toolBar] = toolBar->memoToggled().connect(
        [this, toolBar] { updateMemosInComponents(toolBar->isMemoButSelected()); });
}

void ToolBarEditorController::removeToolBar(EditorMemoToolBar* toolBar) {
    std::erase(toolBars, toolBar);
    toolBarConnections.erase(toolBar);
}

void ToolBarEditorController::addEditor(Editor* editor) {
    if (!editor)
        return;
    editor->setShowMemos(showMemos);
    editors.push_back(editor);
    // The connection is kept per editor; a second registration keeps the first one.
    if (editorConnections.count(editor))
        return;
    editorConnections[editor] = editor->connectEditorAction(
        EditorAction::ACTIVE, &ToolBarEditorController::onEditorActive, this);
}

void ToolBarEditorController::removeEditor(Editor* editor) {
    std::erase(editors, editor);
    editorConnections.erase(editor);
}

bool ToolBarEditorController::isRegistered(const Editor* editor) const {
    return std::find(editors.begin(), editors.end(), editor) != editors.end();
}

SlotResult ToolBarEditorController::onEditorActive(EditorActionSlotData data) {
    const auto* editor = dynamic_cast<const Editor*>(data.sender);
    if (!editor || !isRegistered(editor))
        return SlotResult::NEXT_SLOT;
    const bool show = editor->isShowMemos();
    for (EditorMemoToolBar* toolBar : toolBars)
        toolBar->setMemoButSelected(show);
    return SlotResult::NEXT_SLOT;
}

void ToolBarEditorController::updateMemosInComponents(bool show) {
    showMemos = show;
    // The bar whose button was clicked already shows the new state and is skipped here.
    for (EditorMemoToolBar* toolBar : toolBars)
        if (toolBar->isMemoButSelected() != show)
            toolBar->setMemoButSelected(show);
    // A copy: an editor's switch may run code that changes the registrations.
    const std::vector<Editor*> current = editors;
    for (Editor* editor : current)
        if (isRegistered(editor))
            editor->setShowMemos(show);
}

bool ToolBarEditorController::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return true;
    const HotkeyManager* hotkeys = HotkeyManager::getInstance();
    const auto* key = dynamic_cast<const wxKeyEvent*>(&event);
    if (!hotkeys || !key || !hotkeys->isHotkeyEvent(*key, KEYID_SHOW_HIDE_MEMOS))
        return true;
    // A second sighting of the same key event would invert the state back, true to false to true,
    // so it is passed on unhandled.
    if (event.GetTimestamp() == lastKeyTimestamp)
        return true;
    // Stored before the update, so the same event arriving again while the update runs is already
    // recognised.
    lastKeyTimestamp = event.GetTimestamp();
    updateMemosInComponents(!showMemos);
    return false;
}
