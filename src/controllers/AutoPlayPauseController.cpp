#include "controllers/AutoPlayPauseController.h"

#include "controllers/ControllerPrefs.h"
#include "editor/Editor.h"
#include "prefs/PreferenceManager.h"
#include "utils/PrefIds.h"

namespace {

constexpr const char* OBSERVED_KEYS[] = {PREFID_CORRECTION_MODE, PREFID_PLAYPAUSE_MODE};

} // namespace

AutoPlayPauseController::AutoPlayPauseController(GlobalSwitch* modes)
    : modes(modes), resumeTimer(nullptr, RESUME_TIMER_ID) {
    resumeTimer.SetOwner(&resumeTimer, RESUME_TIMER_ID);
    resumeTimer.Bind(wxEVT_TIMER, &AutoPlayPauseController::onResumeTimer, this);
    if (mainPrefs)
        for (const char* key : OBSERVED_KEYS)
            mainPrefs->registerObserver(this, key);
    if (modes)
        modeConnections += modes->connectGlobalSwitchAction(
            GlobalSwitchAction::MODE_SWITCHED, &AutoPlayPauseController::onModeSwitched, this);
    readModes();
}

AutoPlayPauseController::~AutoPlayPauseController() {
    resumeTimer.Stop();
    resumeTimer.Unbind(wxEVT_TIMER, &AutoPlayPauseController::onResumeTimer, this);
    if (mainPrefs)
        mainPrefs->deregisterObserver(this);
    // The connections end with their members; a destroyed editor took its hub with it.
}

void AutoPlayPauseController::setEditor(Editor* newEditor) {
    editorConnections.clear();
    editor = newEditor;
    if (!newEditor)
        return;
    using A = EditorAction;
    using C = AutoPlayPauseController;
    editorConnections +=
        newEditor->connectEditorAction(A::EDITOR_CLICKED, &C::onEditorAction, this);
    editorConnections += newEditor->connectEditorAction(A::EDITOR_TYPING, &C::onEditorAction, this);
    editorConnections +=
        newEditor->connectEditorAction(A::CARET_MOVED_BY_USR, &C::onCaretMoved, this);
    editorConnections +=
        newEditor->connectEditorAction(A::FOCUS_KILL, &C::onEditorFocusChanged, this);
    editorConnections +=
        newEditor->connectEditorAction(A::FOCUS_SET, &C::onEditorFocusChanged, this);
}

void AutoPlayPauseController::setMediaPlayer(MediaPlayer* newPlayer) {
    player = newPlayer;
}

long AutoPlayPauseController::stopTimeMillis() {
    return nonNegativeMillisPref(PREFID_AUTO_PLAYPAUSE_STOPTIME, DEFAULT_STOP_TIME_MS);
}

void AutoPlayPauseController::readModes() {
    const bool transcription = modes && modes->getMode() == TRANSCRIPTION;
    playPauseMode = transcription && prefIsOn(PREFID_PLAYPAUSE_MODE);
}

void AutoPlayPauseController::startResumeTimer() {
    // Starting a running one-shot timer starts it anew: every action postpones the resume.
    resumeTimer.StartOnce(static_cast<int>(stopTimeMillis()));
}

SlotResult AutoPlayPauseController::onEditorAction(EditorActionSlotData) {
    if (playPauseMode && player) {
        player->pause();
        startResumeTimer();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult AutoPlayPauseController::onCaretMoved(EditorActionSlotData data) {
    // A caret move by the user counts as working in the text, like typing.
    return onEditorAction(data);
}

SlotResult AutoPlayPauseController::onEditorFocusChanged(EditorActionSlotData) {
    if (!playPauseMode || !editor || !player)
        return SlotResult::NEXT_SLOT;
    if (editor->hasEditorFocus()) {
        startResumeTimer();
    } else {
        resumeTimer.Stop();
        player->pause();
    }
    return SlotResult::NEXT_SLOT;
}

void AutoPlayPauseController::onResumeTimer(wxTimerEvent&) {
    if (!player || !editor || !editor->hasEditorFocus() || !playPauseMode)
        return;
    player->rewindPrefInterval();
    player->play();
}

void AutoPlayPauseController::onPreferenceEvent(wxString key, PreferenceEventType type) {
    if (type != PREFERENCE_CHANGED)
        return;
    if (key != PREFID_PLAYPAUSE_MODE && key != PREFID_CORRECTION_MODE)
        return;
    readModes();
    if (playPauseMode) {
        startResumeTimer();
    } else {
        resumeTimer.Stop();
        if (player)
            player->pause();
    }
}

SlotResult AutoPlayPauseController::onModeSwitched(GlobalSwitchActionSlotData) {
    const bool wasOn = playPauseMode;
    readModes();
    if (wasOn && !playPauseMode) {
        resumeTimer.Stop();
        if (player)
            player->pause();
    }
    return SlotResult::NEXT_SLOT;
}
