#pragma once

#include "analysis/FilterBase.h"
#include "analysis/FilterData.h"
#include "commands/CommandEvent.h"
#include "data/DocumentRegistryObserver.h"
#include "data/Text.h"
#include "editor/EditorActionObserveable.h"
#include "mediagui/MediaPlayer.h"
#include "prefs/GlobalSwitch.h"
#include "prefs/PreferenceObserver.h"
#include "utils/ObserverRegistration.h"
#include "utils/SignalHub.h"

#include <wx/event.h>
#include <wx/timer.h>
#include <wx/weakref.h>

#include <chrono>
#include <memory>
#include <vector>

class AutomaticFunctionsManager;
class Editor;

/// Play/pause while typing in the text view: in the transcription working mode with
/// "PLAYPAUSE_MODE" on, typing, clicks and caret moves in the editor pause its player at once,
/// and once the user has stopped for "AUTO_PLAYPAUSE_STOPTIME" ms while the editor still has the
/// focus, the player jumps back by its seek interval and plays on; losing the focus pauses.
///
/// Correction mode ("CORRECTION_MODE", transcription mode, automatic transcripts only): while
/// the media plays, the words being spoken are highlighted (outer and core range) and the caret
/// follows them; a caret moved by the user stops the following, and the next start of playback
/// begins at the caret's word and follows again. The word times of the filter's text are
/// computed on a worker from copies, 100 ms after a change of the text, its timestamps or its
/// media, once per command context; the result comes back through the weak call-after and is
/// picked up by the next highlight. The automatic-functions panel's correction-mode row is
/// enabled exactly while the filter's text is an automatic transcript.
///
/// The working mode is the process-wide switch's (`GlobalSwitch::getMode`, followed through
/// MODE_SWITCHED), not the stored "GLOBAL_MODE" preference, which a preference reset may
/// rewrite while the switch stays. Editor and player are weak window references, the hub
/// connections and registrations end with the controller, and a result arriving after the
/// controller is gone is dropped, so any of them may be destroyed first. GUI thread only.
class AutoPlayPauseController : public PreferenceObserver,
                                public DocumentRegistryObserver,
                                public CommandObserver {
public:
    using Filter = FilterBase<FilterData, FilterState>;
    static constexpr int RESUME_TIMER_ID = 118;
    static constexpr int WORD_TIME_TIMER_ID = 119;
    static constexpr long DEFAULT_STOP_TIME_MS = 2000;
    static constexpr int DEFAULT_WORD_RANGE = 10;
    /// The delay of a word-time computation after its cause, and of its retry while another
    /// runs.
    static constexpr int WORD_TIME_DELAY_MS = 100;
    static constexpr int WORD_TIME_RETRY_MS = 500;
    /// The name of the word-time worker (in the system's thread list cut to its 15 characters).
    static constexpr char WORD_TIME_THREAD_NAME[] = "AutoPlayPauseController::recalcWordTimes";

    explicit AutoPlayPauseController(GlobalSwitch* modes = GlobalSwitch::getInstance());
    ~AutoPlayPauseController() override;
    AutoPlayPauseController(const AutoPlayPauseController&) = delete;
    AutoPlayPauseController& operator=(const AutoPlayPauseController&) = delete;

    /// Follows the editor's clicks, typing, user caret moves and focus.
    void setEditor(Editor* editor);
    void setMediaPlayer(MediaPlayer* player);
    /// Follows the text of the view's filter (the filter outlives the controller).
    void setFilter(Filter* filter);
    /// The panel whose correction-mode row is enabled exactly while the filter's text is an
    /// automatic transcript (null: none); it is told the current text's state at once.
    void setAutomaticManager(AutomaticFunctionsManager* manager);

    void onPreferenceEvent(wxString key, PreferenceEventType type) override;
    void afterUpdateDocument(const DocumentChangeEvent& event) override;
    void onCommandEvent(CommandEvent* event) override;

    SlotResult onEditorAction(EditorActionSlotData data);
    SlotResult onCaretMoved(EditorActionSlotData data);
    SlotResult onEditorFocusChanged(EditorActionSlotData data);
    SlotResult onModeSwitched(GlobalSwitchActionSlotData data);
    SlotResult onFilterChange(FilterActionSlotData data);
    SlotResult onMediaTimeChanged(KaMediaPlayerActionSlotData data);
    SlotResult onMediaLengthChanged(KaMediaPlayerActionSlotData data);
    SlotResult onMediaCleared(KaMediaPlayerActionSlotData data);
    SlotResult onPlayerStateChanged(KaMediaPlayerActionSlotData data);

    /// "PLAYPAUSE_MODE" is on and the working mode is transcription.
    bool isPlayPauseMode() const { return playPauseMode; }
    /// The resume delay: "AUTO_PLAYPAUSE_STOPTIME", its default when edited below 0.
    static long stopTimeMillis();
    bool isResumePending() const { return resumeTimer.IsRunning(); }
    /// "CORRECTION_MODE" is on and the working mode is transcription.
    bool isCorrectionMode() const { return correctionMode; }
    /// The highlight span for long segments: "AUTO_PLAYPAUSE_WORDRANGE", its default below 0.
    static int wordRange();
    /// The word times the highlight uses (empty until the first computation has come back).
    const std::vector<Text::WordTime>& getWordTimes() const { return wordTimes; }
    bool isComputing() const { return computing; }
    /// How many word-time workers were started.
    int getComputationCount() const { return computations; }
    /// Word-time workers of every controller still running. One whose controller went meanwhile
    /// runs to its end, its result dropped. Any thread.
    static int getRunningWorkerCount();
    /// The program's end (GUI thread, after the windows have closed): joins every worker,
    /// waiting until `until` at the latest; one still running then is abandoned with a log line.
    static void joinWorkers(
        std::chrono::steady_clock::time_point until = std::chrono::steady_clock::time_point::max());
    bool isFollowingCaret() const { return followCaret; }
    /// One highlight step: the spans around the player's position, on the editor; the caret
    /// moves to the current word's end with `moveCaret`.
    void setHighlightOnEditor(bool moveCaret);
    /// The same step at a given media time (the player's position in `setHighlightOnEditor`).
    void highlightAt(long millis, bool moveCaret);

private:
    void readModes();
    void startResumeTimer();
    void onResumeTimer(wxTimerEvent& event);
    void onWordTimeTimer(wxTimerEvent& event);
    bool correctsText() const { return correctionMode && automaticTranscript; }
    void clearHighlight();
    void showCorrectionModeAvailable();
    void scheduleWordTimes();
    void recalcWordTimes();
    void setPlayPosByCaretPos();

    GlobalSwitch* modes;
    wxWeakRef<Editor> editor;
    wxWeakRef<MediaPlayer> player;
    wxWeakRef<AutomaticFunctionsManager> automaticManager;
    Filter* filter = nullptr;
    std::weak_ptr<Text> currentText;
    std::vector<Text::WordTime> wordTimes;
    bool playPauseMode = false;
    int stopTime = static_cast<int>(DEFAULT_STOP_TIME_MS);
    bool correctionMode = false;
    bool automaticTranscript = false;
    bool positionFromCaret = false;
    bool followCaret = true;
    bool computing = false;
    int pendingContext = -1;
    int computations = 0;
    wxTimer resumeTimer;
    wxTimer wordTimeTimer;
    /// The call-after target of the worker's result; it goes with the controller.
    wxEvtHandler resultTarget;
    ScopedConnections modeConnections;
    ScopedConnections editorConnections;
    ScopedConnections playerConnections;
    ScopedConnections filterConnections;
    ObserverRegistrations registrations;
};
