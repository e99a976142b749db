/*
 * Pauses and resumes the media player around the user's work in the editor, and marks the spoken
 * words of an automatic transcript. The slots share a few flags: `readModes` sets the two mode
 * flags, and `correctsText` adds the kind of text. In play/pause mode an edit pauses and starts a
 * one-shot timer whose handler plays on. A change of text or media starts a second timer, a worker
 * then computes the word times, and its result returns to the GUI thread, where position changes
 * of the player read it. The setters for editor, player and filter drop their old connections
 * first, so they take a replacement or null.
 */
#include "controllers/AutoPlayPauseController.h"

#include "commands/CommandRegistry.h"
#include "controllers/ControllerPrefs.h"
#include "controllers/CorrectionHighlight.h"
#include "data/Comment.h"
#include "data/DocumentChangeEvent.h"
#include "data/DocumentProperty.h"
#include "data/DocumentRegistry.h"
#include "data/Memo.h"
#include "data/Project.h"
#include "editor/Editor.h"
#include "editorcore/EditorModel.h"
#include "managers/AutomaticFunctionsManager.h"
#include "platform/process_info.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/PrefIds.h"
#include "utils/SafeCallAfter.h"
#include "utils/WorkerRegistry.h"

#include <memory>
#include <utility>
#include <vector>

namespace {

/// The word-time workers of every controller, joined by the next start once they have ended or
/// by `joinWorkers` at the program's end. Never destroyed: static destruction must not meet a
/// running one.
WorkerRegistry& wordTimeWorkers() {
    // A local static is initialised once even when threads race for it, which matters because
    // `getRunningWorkerCount` may be called from any thread.
    static auto* workers = new WorkerRegistry();
    return *workers;
}

// The constructor registers for these keys and `onPreferenceEvent` tells them apart by name, so a
// further key needs an entry here and a branch there.
constexpr const char* OBSERVED_KEYS[] = {PREFID_CORRECTION_MODE, PREFID_PLAYPAUSE_MODE,
                                         PREFID_AUTO_PLAYPAUSE_STOPTIME};

} // namespace

AutoPlayPauseController::AutoPlayPauseController(GlobalSwitch* modes)
    : modes(modes), resumeTimer(nullptr, RESUME_TIMER_ID),
      wordTimeTimer(nullptr, WORD_TIME_TIMER_ID) {
    // The controller is no event handler itself, so each timer is its own: it sends its event to
    // itself, and the binding leads from there to the member function. The owner can only be set
    // once the timer exists, hence the null owner in the initialiser list.
    resumeTimer.SetOwner(&resumeTimer, RESUME_TIMER_ID);
    resumeTimer.Bind(wxEVT_TIMER, &AutoPlayPauseController::onResumeTimer, this);
    wordTimeTimer.SetOwner(&wordTimeTimer, WORD_TIME_TIMER_ID);
    wordTimeTimer.Bind(wxEVT_TIMER, &AutoPlayPauseController::onWordTimeTimer, this);
    registrations += DocumentRegistry::enregisterObserver(this, false);
    registrations +=
        CommandRegistry::enregisterObserver(static_cast<CommandObserver&>(*this), false);
    if (mainPrefs)
        for (const char* key : OBSERVED_KEYS)
            mainPrefs->registerObserver(this, key);
    if (modes)
        modeConnections += modes->connectGlobalSwitchAction(
            GlobalSwitchAction::MODE_SWITCHED, &AutoPlayPauseController::onModeSwitched, this);
    // No event reports the state that already holds, so it is read once here; otherwise both modes
    // would stay off until the first switch or preference change.
    readModes();
}

AutoPlayPauseController::~AutoPlayPauseController() {
    // A computation still running hands its result to `resultTarget`, which goes with this
    // object: the result is dropped, and the worker owns everything it reads.
    registrations.clear();
    // Both timers are stopped before their handlers are unbound, so neither can fire into a
    // controller that is being taken apart.
    resumeTimer.Stop();
    resumeTimer.Unbind(wxEVT_TIMER, &AutoPlayPauseController::onResumeTimer, this);
    wordTimeTimer.Stop();
    wordTimeTimer.Unbind(wxEVT_TIMER, &AutoPlayPauseController::onWordTimeTimer, this);
    if (mainPrefs)
        mainPrefs->deregisterObserver(this);
    // The connections end with their members; a destroyed editor took its hub with it.
}

void AutoPlayPauseController::setEditor(Editor* newEditor) {
    // The old editor's connections go first, also for null: otherwise typing in an editor that is
    // no longer followed would still pause the player.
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
    playerConnections.clear();
    player = newPlayer;
    if (!newPlayer)
        return;
    using A = KaMediaPlayerAction;
    using C = AutoPlayPauseController;
    playerConnections += newPlayer->connectKaMediaPlayerAction(A::MEDIA_POSITION_CHANGED,
                                                               &C::onMediaTimeChanged, this);
    playerConnections += newPlayer->connectKaMediaPlayerAction(A::MEDIA_LENGTH_CHANGED,
                                                               &C::onMediaLengthChanged, this);
    playerConnections +=
        newPlayer->connectKaMediaPlayerAction(A::MEDIA_CLEARED, &C::onMediaCleared, this);
    playerConnections +=
        newPlayer->connectKaMediaPlayerAction(A::STATE_CHANGED, &C::onPlayerStateChanged, this);
}

void AutoPlayPauseController::setFilter(Filter* newFilter) {
    filterConnections.clear();
    // Unlike editor and player this is a plain pointer, so nothing resets it when the filter goes;
    // the filter has to live longer than its use here.
    filter = newFilter;
    if (newFilter)
        filterConnections += newFilter->connectFilterAction(
            FilterAction::FILTER_CHANGED, &AutoPlayPauseController::onFilterChange, this);
}

int AutoPlayPauseController::wordRange() {
    // The helper is the one for millisecond settings, but here it only supplies the fallback for
    // negative values: the result is a span for the highlight, not a time.
    return static_cast<int>(
        nonNegativeMillisPref(PREFID_AUTO_PLAYPAUSE_WORDRANGE, DEFAULT_WORD_RANGE));
}

long AutoPlayPauseController::stopTimeMillis() {
    return nonNegativeMillisPref(PREFID_AUTO_PLAYPAUSE_STOPTIME, DEFAULT_STOP_TIME_MS);
}

// Both flags already contain the working mode, so the slots need not ask for it again. Without a
// mode switch object both are off, whatever the preferences say.
void AutoPlayPauseController::readModes() {
    const bool transcription = modes && modes->getMode() == TRANSCRIPTION;
    playPauseMode = transcription && prefIsOn(PREFID_PLAYPAUSE_MODE);
    // Read once here, not on every keystroke.
    stopTime = static_cast<int>(stopTimeMillis());
    correctionMode = transcription && prefIsOn(PREFID_CORRECTION_MODE);
}

// With a stop time of 2000 ms, a keystroke at 0 ms and another at 1500 ms lead to one resume at
// 3500 ms, not to two.
void AutoPlayPauseController::startResumeTimer() {
    // Starting a running one-shot timer starts it anew: every action postpones the resume.
    resumeTimer.StartOnce(stopTime);
}

// Serves clicks and typing alike. Without play/pause mode it does nothing, so in correction mode
// alone typing does not stop the playback.
SlotResult AutoPlayPauseController::onEditorAction(EditorActionSlotData) {
    if (playPauseMode && player) {
        player->pause();
        startResumeTimer();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult AutoPlayPauseController::onCaretMoved(EditorActionSlotData) {
    // A caret move by the user counts as working in the text, like typing; in correction it
    // also ends the following and makes the next start begin at the caret.
    if (player && (playPauseMode || correctsText()))
        player->pause();
    // `onPlayerStateChanged` uses up the first flag at the next start; until then the highlight
    // may still move, but the caret stays where the user put it.
    if (correctsText()) {
        positionFromCaret = true;
        followCaret = false;
    }
    // Only play/pause mode resumes by itself. With correction mode alone the player stays paused
    // until it is started from elsewhere.
    if (playPauseMode && player)
        startResumeTimer();
    return SlotResult::NEXT_SLOT;
}

// One slot serves both focus events and asks the editor for its present state instead of looking
// at which event came. Gaining the focus is enough to start the resume delay, without any typing.
SlotResult AutoPlayPauseController::onEditorFocusChanged(EditorActionSlotData) {
    if (!playPauseMode || !editor || !player)
        return SlotResult::NEXT_SLOT;
    if (editor->hasEditorFocus()) {
        startResumeTimer();
    } else {
        // The pending resume is cancelled along with the pause; the timer handler would refuse to
        // play without the focus, but `isResumePending` should not report a resume that cannot
        // come.
        resumeTimer.Stop();
        player->pause();
    }
    return SlotResult::NEXT_SLOT;
}

// Everything is checked again here because the delay leaves time for the editor or player to be
// destroyed, the focus to move or the mode to end.
void AutoPlayPauseController::onResumeTimer(wxTimerEvent&) {
    if (!player || !editor || !editor->hasEditorFocus() || !playPauseMode)
        return;
    // The jump back comes before the start, so playback begins with words the user has already
    // heard.
    player->rewindPrefInterval();
    player->play();
}

void AutoPlayPauseController::onPreferenceEvent(wxString key, PreferenceEventType type) {
    if (type != PREFERENCE_CHANGED)
        return;
    if (key == PREFID_AUTO_PLAYPAUSE_STOPTIME) {
        // Only the next start of the timer uses the new value; a delay already running keeps its
        // old length.
        stopTime = static_cast<int>(stopTimeMillis());
        return;
    }
    if (key != PREFID_PLAYPAUSE_MODE && key != PREFID_CORRECTION_MODE)
        return;
    // The old state is needed because this branch also runs for the correction preference: a
    // player that play/pause mode did not control must not be paused by that change.
    const bool wasOn = playPauseMode;
    readModes();
    if (playPauseMode) {
        startResumeTimer();
    } else {
        resumeTimer.Stop();
        if (player && wasOn)
            player->pause();
    }
    if (!correctsText())
        clearHighlight();
}

// Entering transcription starts no timer: the player is left as it is until the next action in the
// editor or change of focus.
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

void AutoPlayPauseController::setAutomaticManager(AutomaticFunctionsManager* manager) {
    automaticManager = manager;
    showCorrectionModeAvailable();
}

void AutoPlayPauseController::showCorrectionModeAvailable() {
    // The kind of text is remembered in a flag that outlives the text, so the flag counts only
    // while the weak reference still leads to one.
    if (AutomaticFunctionsManager* manager = automaticManager.get())
        manager->enableCorrectionMode(automaticTranscript && !currentText.expired());
}

void AutoPlayPauseController::clearHighlight() {
    if (!editor)
        return;
    // A default range names no document and so takes away the outer and the core highlight; both
    // have to be reset, as they are set separately.
    editor->getModel().highlightTextRange(DocRange());
    editor->getModel().coreHighlightTextRange(DocRange());
}

SlotResult AutoPlayPauseController::onFilterChange(FilterActionSlotData) {
    if (!filter || filter->getData().textsEmpty()) {
        currentText.reset();
        return SlotResult::NEXT_SLOT;
    }
    // Only the first text of the filter counts. If it is already gone, the previous text and its
    // word times are left untouched.
    const std::shared_ptr<Text> text = filter->getData().getTexts().front().lock();
    if (!text)
        return SlotResult::NEXT_SLOT;
    currentText = text;
    // The old times hold positions in another text. While the list is empty `highlightAt` returns
    // at once, so nothing is marked until a result arrives.
    wordTimes.clear();
    // Started whether or not correction mode is on, so that the times of a newly shown text can be
    // ready when the user says yes to the question below or switches the mode on later.
    wordTimeTimer.StartOnce(WORD_TIME_DELAY_MS);
    automaticTranscript = text->isAutomaticTranscript();
    showCorrectionModeAvailable();
    // The question and the message read the stored preference and the working mode as they are.
    const bool transcription = modes && modes->getMode() == TRANSCRIPTION;
    UserMessages& messages = UserMessages::get();
    // A box that was shown leaves the keyboard elsewhere or nowhere when it closes: it goes back
    // to the editor, where the user types on. A box the user suppressed moves nothing.
    const auto askAndReturnToEditor = [this, &messages](const UserMessage& message) {
        // Looked up before the box is asked for: afterwards the answer would describe the next box
        // and no longer this one.
        const bool shown = !messages.getSuppressedAnswer(message.hintKey, message.buttons);
        const int answer = messages.ask(message);
        // The editor is fetched from the weak reference only after the box has closed, since it
        // may have been destroyed while the box was open.
        if (Editor* target = editor.get(); shown && target && target->IsShownOnScreen())
            target->SetFocus();
        return answer;
    };
    if (automaticTranscript && transcription && !prefIsOn(PREFID_CORRECTION_MODE)) {
        UserMessage question;
        question.text = uiText("CORRECTION_MODE_ENABLE_QUESTION");
        question.buttons = MessageButtons::YES_NO;
        question.hintKey = PREFID_SHOW_ENABLE_CORRECTIONMODE_QUESTION;
        // No flag is set here: the controller observes this key, and `onPreferenceEvent` reads the
        // modes again.
        if (askAndReturnToEditor(question) == wxID_YES && mainPrefs)
            mainPrefs->ChangePref(PREFID_CORRECTION_MODE, true);
    }
    // The stored preference stays on, so correction resumes with the next automatic transcript.
    // For this text `correctsText` is already false, which leaves just the old highlight to
    // remove.
    if (!automaticTranscript && transcription && prefIsOn(PREFID_CORRECTION_MODE)) {
        UserMessage message;
        message.text = uiText("CORRECTION_MODE_DISABLED_MSG");
        message.hintKey = PREFID_SHOW_CORRECTION_MODE_DISABLED_MESSAGE;
        askAndReturnToEditor(message);
        clearHighlight();
    }
    return SlotResult::NEXT_SLOT;
}

void AutoPlayPauseController::scheduleWordTimes() {
    const std::shared_ptr<Text> text = currentText.lock();
    if (!correctsText() || !text || !text->hasMedia())
        return;
    // Restarting the timer merges quick changes: keystrokes 50 ms apart cause one computation, 100
    // ms after the last.
    wordTimeTimer.StartOnce(WORD_TIME_DELAY_MS);
    // The highlight is redrawn from the present times meanwhile; the caret is not moved because
    // the change may come from the user's typing.
    setHighlightOnEditor(false);
}

SlotResult AutoPlayPauseController::onMediaLengthChanged(KaMediaPlayerActionSlotData) {
    const std::shared_ptr<Text> text = currentText.lock();
    if (correctsText() && text && text->hasMedia()) {
        wordTimeTimer.StartOnce(WORD_TIME_DELAY_MS);
        setHighlightOnEditor(true);
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult AutoPlayPauseController::onMediaTimeChanged(KaMediaPlayerActionSlotData) {
    // Runs at each reported position, so the highlight moves on even while `followCaret` is false
    // and the caret is left to the user.
    if (correctsText())
        setHighlightOnEditor(followCaret);
    return SlotResult::NEXT_SLOT;
}

SlotResult AutoPlayPauseController::onPlayerStateChanged(KaMediaPlayerActionSlotData) {
    if (player && player->isPlaying() && positionFromCaret) {
        // The flag is cleared before the seek, because `setPlayPosByCaretPos` calls `play` itself:
        // a state change reported from there finds it false and does not seek again.
        positionFromCaret = false;
        followCaret = true;
        setPlayPosByCaretPos();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult AutoPlayPauseController::onMediaCleared(KaMediaPlayerActionSlotData) {
    clearHighlight();
    return SlotResult::NEXT_SLOT;
}

void AutoPlayPauseController::afterUpdateDocument(const DocumentChangeEvent& event) {
    constexpr int WORDS_OR_TIMES =
        int(DocumentProperty::CONTENT) | 2 | int(DocumentProperty::TIMESTAMPS);
    // The property is tested as a set of bits: one bit in common with the mask is enough, and
    // changes without any are ignored.
    if (!correctsText() || (int(event.getProperty()) & WORDS_OR_TIMES) == 0)
        return;
    const std::shared_ptr<Project> project = Project::getActiveProject();
    // -1 stands for no open command context, here and in `pendingContext`. If a replace-all makes
    // 300 changes in context 7, the first stores 7, the other 299 find it stored, and the end of
    // context 7 schedules one computation.
    const int context = project ? CommandRegistry::getContext(project) : -1;
    if (context == -1)
        scheduleWordTimes();
    else if (pendingContext == -1)
        // One computation once the context (a paste, a replace-all) has ended.
        pendingContext = context;
}

void AutoPlayPauseController::onCommandEvent(CommandEvent* event) {
    if (!event || event->getEventType() != CommandEventType::CONTEXT_END || pendingContext == -1 ||
        event->getContext() != pendingContext)
        return;
    // Reset before scheduling, so that the next context can be noted. The end of any other context
    // does not get this far and leaves the waiting one in place.
    pendingContext = -1;
    scheduleWordTimes();
}

void AutoPlayPauseController::onWordTimeTimer(wxTimerEvent&) {
    // One computation per controller at a time. A request that meets a running one is put off, not
    // lost: if the worker is busy until 1200 ms and the timer fires at 100 ms, it tries again at
    // 600 and 1100 ms and computes at 1600 ms.
    if (computing) {
        wordTimeTimer.StartOnce(WORD_TIME_RETRY_MS);
        return;
    }
    recalcWordTimes();
}

int AutoPlayPauseController::getRunningWorkerCount() {
    return static_cast<int>(wordTimeWorkers().running());
}

void AutoPlayPauseController::joinWorkers(std::chrono::steady_clock::time_point until) {
    wordTimeWorkers().joinAll(until, "word-time computations");
}

void AutoPlayPauseController::recalcWordTimes() {
    const std::shared_ptr<Text> text = currentText.lock();
    if (!text)
        return;
    CallAfterTarget<wxEvtHandler> target(&resultTarget);
    // Set before the worker starts and cleared only on the GUI thread, by the call-after; this
    // flag is what keeps `onWordTimeTimer` from starting a second worker.
    computing = true;
    ++computations;
    wordTimeWorkers().start(WORD_TIME_THREAD_NAME, [this, target, content = text->getContent(),
                                                    stamps = text->getTimestamps()] {
        // The system keeps 15 characters of it; the log lines carry the whole name.
        platform::setCurrentThreadSystemName(WORD_TIME_THREAD_NAME);
        // The result, or an empty "failed" mark, always goes back so that computing ends.
        auto result = std::make_shared<std::vector<Text::WordTime>>();
        bool ok = true;
        // A failure leaves the previous word times in place. The flag still has to be cleared, or
        // the timer would retry forever; the exception then goes on to whoever runs the worker.
        try {
            *result = Text::getWordTimes(0, 0, content, stamps);
        } catch (...) {
            ok = false;
            SafeCallAfter(target, [this](wxEvtHandler&) { computing = false; });
            throw;
        }
        // The worker captures `this` but uses it only inside the call-after. That runs only while
        // `resultTarget` exists, and as a member it exists no longer than the controller. The list
        // is swapped on the GUI thread, so no lock is needed.
        SafeCallAfter(target, [this, result, ok](wxEvtHandler&) {
            computing = false;
            if (ok)
                wordTimes = std::move(*result);
        });
    });
}

void AutoPlayPauseController::setHighlightOnEditor(bool moveCaret) {
    if (player)
        highlightAt(player->getMediaPosMillis(), moveCaret);
}

void AutoPlayPauseController::highlightAt(long millis, bool moveCaret) {
    // An empty list has to end the step here, because the word index below points into it.
    const std::shared_ptr<Text> text = currentText.lock();
    if (!editor || !text || wordTimes.empty())
        return;
    // The list is replaced only on this thread (the worker's result comes back through the
    // call-after), so it is read in place.
    const CorrectionHighlight::Spans spans =
        CorrectionHighlight::compute(wordTimes, millis, *text, wordRange());
    EditorModel& model = editor->getModel();
    model.highlightTextRange(DocRange(text, spans.outer));
    model.coreHighlightTextRange(DocRange(text, spans.core));
    if (moveCaret)
        editor->setCaretPositionAndScroll(wordTimes[std::size_t(spans.word)].range.getEnd(), text,
                                          9);
}

void AutoPlayPauseController::setPlayPosByCaretPos() {
    const std::shared_ptr<Text> text = currentText.lock();
    if (!editor || !player || !text)
        return;
    const DocPos caret = editor->getModel().getCaretPosition();
    const std::shared_ptr<Document> document = caret.getDocument();
    // Stays -1 when the caret is in a document unrelated to the current text; playback then goes
    // on from where it was.
    int position = -1;
    if (document == text) {
        // In the text itself the caret counts directly. With the caret in the memo of a comment
        // that ends at 150, the position is 150, wherever in the memo the caret stands.
        position = caret.getPos();
    } else if (auto memo = std::dynamic_pointer_cast<Memo>(document)) {
        // A comment's memo on the current text plays from the comment's end.
        if (auto comment = std::dynamic_pointer_cast<Comment>(memo->getOwner().lock());
            comment && comment->getDocument() == text)
            position = comment->getEnd();
    }
    if (position < 0)
        return;
    // A position without a time moves nothing, but the player is started all the same.
    if (const auto time = Text::getTimeInMillis(position, text))
        player->setMediaPosition(*time);
    player->play();
}
