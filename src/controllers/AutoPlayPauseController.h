#pragma once

#include "editor/EditorActionObserveable.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceObserver.h"
#include "utils/SignalHub.h"

#include <wx/timer.h>
#include <wx/weakref.h>

class Editor;

/// Play/pause while typing in the text view: in the transcription working mode with
/// "PLAYPAUSE_MODE" on, typing, clicks and caret moves in the editor pause its player at once,
/// and once the user has stopped for "AUTO_PLAYPAUSE_STOPTIME" ms while the editor still has the
/// focus, the player jumps back by its seek interval and plays on; losing the focus pauses.
///
/// The working mode is the process-wide switch's (`GlobalSwitch::getMode`, followed through
/// MODE_SWITCHED), not the stored "GLOBAL_MODE" preference, which a preference reset may
/// rewrite while the switch stays. Editor and player are weak window references and the hub
/// connections end with the controller, so either may be destroyed first. GUI thread only.
class AutoPlayPauseController : public PreferenceObserver {
public:
    static constexpr int RESUME_TIMER_ID = 118;
    static constexpr long DEFAULT_STOP_TIME_MS = 2000;

    explicit AutoPlayPauseController(GlobalSwitch* modes = GlobalSwitch::getInstance());
    ~AutoPlayPauseController() override;
    AutoPlayPauseController(const AutoPlayPauseController&) = delete;
    AutoPlayPauseController& operator=(const AutoPlayPauseController&) = delete;

    /// Follows the editor's clicks, typing, user caret moves and focus.
    void setEditor(Editor* editor);
    void setMediaPlayer(MediaPlayer* player);

    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    SlotResult onEditorAction(EditorActionSlotData data);
    SlotResult onCaretMoved(EditorActionSlotData data);
    SlotResult onEditorFocusChanged(EditorActionSlotData data);
    SlotResult onModeSwitched(GlobalSwitchActionSlotData data);

    /// "PLAYPAUSE_MODE" is on and the working mode is transcription.
    bool isPlayPauseMode() const { return playPauseMode; }
    /// The resume delay: "AUTO_PLAYPAUSE_STOPTIME", its default when edited below 0.
    static long stopTimeMillis();
    bool isResumePending() const { return resumeTimer.IsRunning(); }

private:
    void readModes();
    void startResumeTimer();
    void onResumeTimer(wxTimerEvent& event);

    GlobalSwitch* modes;
    wxWeakRef<Editor> editor;
    wxWeakRef<MediaPlayer> player;
    bool playPauseMode = false;
    wxTimer resumeTimer;
    ScopedConnections modeConnections;
    ScopedConnections editorConnections;
};
