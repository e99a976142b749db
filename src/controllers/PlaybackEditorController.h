#pragma once

#include "editor/EditorActionObserveable.h"
#include "mediagui/MediaPlayer.h"
#include "utils/SignalHub.h"

#include <wx/weakref.h>

class Editor;

/// Couples one editor with one media player: the editor's playback requests (insert the current
/// timestamp, play from a clicked timestamp, play from the caret, play a passage, stop) become
/// player calls, and the player's position, state and loaded media go back to the editor, which
/// draws the play marker and the passages' play buttons from them.
///
/// A timestamp asked for while the player has other media (or none) loads the caret text's media
/// without playing and is inserted once, on the next MEDIA_LOADED, at the time the load seeks to.
/// In an automatic transcript with "CORRECTION_MODE" on, a new timestamp carries the word time at
/// the caret instead of the player position. A document without playback permission, a provider
/// gone or media the user does not locate leave the player's data as it was.
///
/// Editor and player are weak window references and every connection ends with the controller,
/// so either may be destroyed first. One per view (created by its owner, which sets both). GUI
/// thread only.
class PlaybackEditorController {
public:
    /// Extra time played before and after a passage.
    static constexpr long PASSAGE_MARGIN_MS = 2000;

    PlaybackEditorController() = default;
    ~PlaybackEditorController() = default;
    PlaybackEditorController(const PlaybackEditorController&) = delete;
    PlaybackEditorController& operator=(const PlaybackEditorController&) = delete;

    void setMediaPlayer(MediaPlayer* player);
    void setEditor(Editor* editor);

    /// The media times of the editor's play range: from the time of the last word starting at or
    /// before the range's start to the time of the first word ending after the range's end (the
    /// last word's time when none does); 0..0 without words. Unchanged when the range is not in
    /// a text.
    static void getPlayRangeFromEditor(const Editor& editor, long& start, long& end);
    bool isInsertionPending() const { return pendingInsertion; }

    SlotResult onMediaLoaded(KaMediaPlayerActionSlotData data);
    SlotResult onMediaCleared(KaMediaPlayerActionSlotData data);
    SlotResult onMediaTimeChanged(KaMediaPlayerActionSlotData data);
    SlotResult onMediaStateChanged(KaMediaPlayerActionSlotData data);

    SlotResult onEditorActivated(EditorActionSlotData data);
    SlotResult onInsertCurrentTimeStamp(EditorActionSlotData data);
    SlotResult onTimestampClicked(EditorActionSlotData data);
    SlotResult onPlayRange(EditorActionSlotData data);
    SlotResult onPlayPos(EditorActionSlotData data);
    SlotResult onStop(EditorActionSlotData data);
    SlotResult onSelectionsCleared(EditorActionSlotData data);

private:
    void showPlayerState();

    bool pendingInsertion = false;
    /// Where the load for the pending insertion seeks to.
    long pendingStart = 0;
    wxWeakRef<Editor> editor;
    wxWeakRef<MediaPlayer> player;
    ScopedConnections playerConnections;
    ScopedConnections editorConnections;
};
