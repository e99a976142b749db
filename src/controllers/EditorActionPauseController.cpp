/*
 * Turns editor actions into pauses of one media player. All followed editors share two flags:
 * enabled, recomputed from the working mode at each switch, and clickStarted, which spans the time
 * from the start of a click to its end. The action handlers that pause do so through
 * pausePlayerIfNeeded, so a missing player, a player that is not playing or another mode makes
 * them do nothing.
 */
#include "controllers/EditorActionPauseController.h"

#include "editor/Editor.h"
#include "editor/LiveEditors.h"

EditorActionPauseController::EditorActionPauseController(GlobalSwitch* modes) : modes(modes) {
    if (modes)
        modeConnections += modes->connectGlobalSwitchAction(
            GlobalSwitchAction::MODE_SWITCHED, &EditorActionPauseController::onModeSwitched, this);
    // The map is keyed by plain address. Without this connection the entry of a destroyed editor
    // would stay, and addEditor would take a new editor at the same address for one already
    // followed.
    liveEditorsRemoved =
        LiveEditors::getInstance().removed().connect([this](Editor* gone) { removeEditor(gone); });
    updateEnabledState();
}

EditorActionPauseController::~EditorActionPauseController() {
    disconnectComponents();
}

void EditorActionPauseController::setMediaPlayer(MediaPlayer* newPlayer) {
    player = newPlayer;
}

void EditorActionPauseController::addEditor(Editor* editor) {
    if (!editor || editors.count(editor))
        return;
    auto connections = std::make_unique<ScopedConnections>();
    using A = EditorAction;
    using C = EditorActionPauseController;
    *connections +=
        editor->connectEditorAction(A::EDITOR_CLICK_STARTED, &C::onEditorClickStarted, this);
    *connections += editor->connectEditorAction(A::EDITOR_CLICKED, &C::onEditorClicked, this);
    *connections += editor->connectEditorAction(A::EDITOR_TYPING, &C::onEditorTyping, this);
    *connections +=
        editor->connectEditorAction(A::CARET_MOVED_BY_USR, &C::onCaretMovedByUser, this);
    *connections += editor->connectEditorAction(A::FOCUS_KILL, &C::onFocusKill, this);
    *connections += editor->connectEditorAction(A::TIMESTAMP_CLICKED, &C::onTimestampClicked, this);
    editors.emplace(editor, std::move(connections));
}

void EditorActionPauseController::removeEditor(Editor* editor) {
    // Needs only the address and never touches the editor, so it also suits one that is going
    // away; an unknown editor changes nothing.
    editors.erase(editor);
}

void EditorActionPauseController::removeAllEditors() {
    editors.clear();
}

void EditorActionPauseController::disconnectComponents() {
    modeConnections.clear();
    liveEditorsRemoved.disconnect();
    removeAllEditors();
}

void EditorActionPauseController::updateEnabledState() {
    // Without a mode switch the controller stays disabled.
    enabled = modes && modes->getMode() == ANALYSIS;
}

void EditorActionPauseController::pausePlayerIfNeeded() {
    if (enabled && player && player->isPlaying())
        player->pause();
}

SlotResult EditorActionPauseController::onEditorClickStarted(EditorActionSlotData) {
    clickStarted = true;
    return SlotResult::NEXT_SLOT;
}

SlotResult EditorActionPauseController::onEditorClicked(EditorActionSlotData) {
    // Still set only when no timestamp took the click: start sets the flag, TIMESTAMP_CLICKED
    // clears it, and this test then skips the pause.
    if (clickStarted)
        pausePlayerIfNeeded();
    clickStarted = false;
    return SlotResult::NEXT_SLOT;
}

SlotResult EditorActionPauseController::onEditorTyping(EditorActionSlotData) {
    pausePlayerIfNeeded();
    return SlotResult::NEXT_SLOT;
}

SlotResult EditorActionPauseController::onCaretMovedByUser(EditorActionSlotData) {
    // A caret move inside a click is left to the click's end, because the click may still turn out
    // to hit a timestamp. Other moves find the flag clear and pause at once.
    if (!clickStarted)
        pausePlayerIfNeeded();
    return SlotResult::NEXT_SLOT;
}

SlotResult EditorActionPauseController::onFocusKill(EditorActionSlotData) {
    pausePlayerIfNeeded();
    return SlotResult::NEXT_SLOT;
}

SlotResult EditorActionPauseController::onTimestampClicked(EditorActionSlotData) {
    clickStarted = false;
    return SlotResult::NEXT_SLOT;
}

SlotResult EditorActionPauseController::onModeSwitched(GlobalSwitchActionSlotData) {
    updateEnabledState();
    return SlotResult::NEXT_SLOT;
}
