#pragma once

#include "editor/EditorActionObserveable.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/GlobalSwitch.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

#include <map>
#include <memory>

class Editor;

/// In the analysis working mode, playback stops as soon as the user works in one of the view's
/// editors: typing, a caret move by the user, the end of a click into the text and leaving the
/// editor pause the player. A click on a timestamp, which starts playback itself, does not
/// pause (TIMESTAMP_CLICKED arrives before the click's end and clears the click). In the
/// transcription mode nothing pauses here.
///
/// The working mode is the process-wide switch's, followed through MODE_SWITCHED. Each editor's
/// connections end with the editor's entry, the player is a weak window reference: a component
/// destroyed first is forgotten. GUI thread only.
class EditorActionPauseController {
public:
    explicit EditorActionPauseController(GlobalSwitch* modes = GlobalSwitch::getInstance());
    ~EditorActionPauseController();
    EditorActionPauseController(const EditorActionPauseController&) = delete;
    EditorActionPauseController& operator=(const EditorActionPauseController&) = delete;

    void setMediaPlayer(MediaPlayer* player);
    /// Connects the editor's actions; a second call with the same editor does nothing.
    void addEditor(Editor* editor);
    void removeEditor(Editor* editor);
    void removeAllEditors();
    /// Stops following the working mode and every editor (the destructor runs it).
    void disconnectComponents();

    /// Enabled exactly in the analysis mode.
    void updateEnabledState();
    bool isEnabled() const { return enabled; }
    std::size_t editorCount() const { return editors.size(); }
    /// Pauses a playing player while enabled.
    void pausePlayerIfNeeded();

    SlotResult onEditorClickStarted(EditorActionSlotData data);
    SlotResult onEditorClicked(EditorActionSlotData data);
    SlotResult onEditorTyping(EditorActionSlotData data);
    SlotResult onCaretMovedByUser(EditorActionSlotData data);
    SlotResult onFocusKill(EditorActionSlotData data);
    SlotResult onTimestampClicked(EditorActionSlotData data);
    SlotResult onModeSwitched(GlobalSwitchActionSlotData data);

private:
    GlobalSwitch* modes;
    wxWeakRef<MediaPlayer> player;
    std::map<Editor*, std::unique_ptr<ScopedConnections>> editors;
    ScopedConnections modeConnections;
    /// An editor that is destroyed without `removeEditor` leaves the list here.
    ScopedHubConnection liveEditorsRemoved;
    bool enabled = false;
    bool clickStarted = false;
};
