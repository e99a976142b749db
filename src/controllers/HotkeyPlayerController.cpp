/*
 * Brings three kinds of key input together in applyAction, which drives the given or the active
 * media player. Key presses inside the program pass through handleEvent, which tries the media
 * keys first and the hotkey table second. System-wide hotkeys arrive as a command event at the
 * window and are looked up in GLOBAL_ACTIONS. Their registration follows a preference, with
 * hotkeysDefined making repeated calls harmless. Playing from the caret takes a path of its own,
 * which estimates a media time from the timestamps around the caret.
 */
#include "controllers/HotkeyPlayerController.h"

#include "controllers/ControllerPrefs.h"
#include "data/DocRange.h"
#include "data/Text.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "editor/Editor.h"
#include "editor/EditorSyncController.h"
#include "editorcore/EditorModel.h"
#include "filedialogs/Files.h"
#include "input/HotkeyManager.h"
#include "inputgui/WindowHotkeyTarget.h"
#include "mediagui/MediaPlayer.h"
#include "mediagui/PlayerSyncController.h"
#include "prefs/PreferenceManager.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"
#include "utils/PrefIds.h"

#include <wx/app.h>
#include <wx/toplevel.h>

#include <utility>

namespace {

/// The application-wide hotkeys in the order a key press is tested against them.
const std::pair<const char*, HotkeyPlayerAction> KEY_ACTIONS[] = {
    {KEYID_PLAY_PAUSE, HotkeyPlayerAction::PLAY_PAUSE},
    {KEYID_PLAY_PAUSE_STATIC, HotkeyPlayerAction::PLAY_PAUSE},
    {KEYID_PLAY, HotkeyPlayerAction::PLAY},
    {KEYID_PLAY_STATIC, HotkeyPlayerAction::PLAY},
    {KEYID_PLAY_ON_POS, HotkeyPlayerAction::PLAY_ON_POS},
    {KEYID_FORWARD, HotkeyPlayerAction::FORWARD},
    {KEYID_REWIND, HotkeyPlayerAction::REWIND},
    {KEYID_STOP, HotkeyPlayerAction::STOP},
};

/// The system-wide hotkeys and their actions, in registration order.
const std::pair<const char*, HotkeyPlayerAction> GLOBAL_ACTIONS[] = {
    {KEYID_PLAY, HotkeyPlayerAction::PLAY},
    {KEYID_PLAY_PAUSE, HotkeyPlayerAction::PLAY_PAUSE},
    {KEYID_PLAY_ON_POS, HotkeyPlayerAction::PLAY_ON_POS},
    {KEYID_FORWARD, HotkeyPlayerAction::FORWARD},
    {KEYID_REWIND, HotkeyPlayerAction::REWIND},
    {KEYID_STOP, HotkeyPlayerAction::STOP},
};

// The X11 key symbols of the media keys (XF86keysym.h).
constexpr unsigned long XF86_AUDIO_PLAY = 0x1008FF14;
constexpr unsigned long XF86_AUDIO_STOP = 0x1008FF15;
constexpr unsigned long XF86_AUDIO_PREV = 0x1008FF16;
constexpr unsigned long XF86_AUDIO_NEXT = 0x1008FF17;
constexpr unsigned long XF86_AUDIO_PAUSE = 0x1008FF31;
constexpr unsigned long XF86_AUDIO_REWIND = 0x1008FF3E;
constexpr unsigned long XF86_AUDIO_FORWARD = 0x1008FF97;

} // namespace

const std::vector<wxString>& HotkeyPlayerController::globalHotkeyIds() {
    // Built once from GLOBAL_ACTIONS, so the registered ids and those onGlobalHotkey looks up
    // cannot drift apart.
    static const std::vector<wxString> ids = [] {
        std::vector<wxString> list;
        for (const auto& [id, action] : GLOBAL_ACTIONS)
            list.emplace_back(id);
        return list;
    }();
    return ids;
}

HotkeyPlayerController& HotkeyPlayerController::getInstance(wxTopLevelWindow* window) {
    static HotkeyPlayerController instance(window);
    return instance;
}

HotkeyPlayerController::HotkeyPlayerController(wxTopLevelWindow* topLevel) : window(topLevel) {
    keyCatcher = GlobalEventManager::catchEvents(this, wxEVT_KEY_DOWN);
    if (topLevel)
        topLevel->Bind(KA_EVT_GLOBAL_HOTKEY, &HotkeyPlayerController::onGlobalHotkey, this);
    if (mainPrefs) {
        mainPrefs->registerObserver(this, PREFID_MEDIA_GLOBAL_HOTKEYS);
        // The observer only hears of later changes, so the present value has to be applied here.
        if (mainPrefs->GetPrefBool(PREFID_MEDIA_GLOBAL_HOTKEYS))
            defineGlobalHotkeys();
    }
}

HotkeyPlayerController::~HotkeyPlayerController() {
    undefineGlobalHotkeys();
    if (mainPrefs)
        mainPrefs->deregisterObserver(this);
    // The window may be gone before the controller; the weak reference is null then and there is
    // nothing to unbind.
    if (wxTopLevelWindow* topLevel = window.get())
        topLevel->Unbind(KA_EVT_GLOBAL_HOTKEY, &HotkeyPlayerController::onGlobalHotkey, this);
}

bool HotkeyPlayerController::applyAction(HotkeyPlayerAction action, MediaPlayer* player) {
    if (!player) {
        std::optional<MediaPlayer*> active =
            PlayerSyncController::getInstance().getActiveMediaPlayer();
        if (!active || !*active)
            return false;
        player = *active;
    }
    switch (action) {
    case HotkeyPlayerAction::PLAY:
        player->rewindPrefInterval();
        player->play();
        return true;
    case HotkeyPlayerAction::PAUSE:
        player->pause();
        return true;
    case HotkeyPlayerAction::PLAY_PAUSE:
        player->playPause();
        return true;
    // With an active editor this counts as applied even when playOnCurrentTextPosition gives up
    // early, for example on a document that does not allow playback. The player is then merely
    // paused and the key is still consumed.
    case HotkeyPlayerAction::PLAY_ON_POS: {
        std::optional<Editor*> editor = EditorSyncController::getInstance().getActiveEditor();
        if (!editor || !*editor)
            return false;
        playOnCurrentTextPosition(player, *editor);
        return true;
    }
    case HotkeyPlayerAction::FORWARD:
        player->forwardAccelerating();
        return true;
    case HotkeyPlayerAction::REWIND:
        player->rewindAccelerating();
        return true;
    case HotkeyPlayerAction::STOP:
        player->stop();
        return true;
    case HotkeyPlayerAction::FORWARD_STEP:
        player->forwardPrefInterval();
        return true;
    case HotkeyPlayerAction::REWIND_STEP:
        player->rewindPrefInterval();
        return true;
    }
    // Each enumerator returns above, so only a value from outside the enumeration gets here.
    return false;
}

void HotkeyPlayerController::handleMediaKeyAction(HotkeyPlayerAction action) {
    // CallAfter queues the action on the application object; without one there is no queue to wait
    // in, so the action runs at once.
    if (wxTheApp)
        wxTheApp->CallAfter([action] { applyAction(action); });
    else
        applyAction(action);
}

std::optional<HotkeyPlayerAction> HotkeyPlayerController::mediaKeyAction(unsigned long keySymbol) {
    switch (keySymbol) {
    case XF86_AUDIO_NEXT:
        return HotkeyPlayerAction::FORWARD_STEP;
    case XF86_AUDIO_PREV:
        return HotkeyPlayerAction::REWIND_STEP;
    case XF86_AUDIO_STOP:
        return HotkeyPlayerAction::STOP;
    // Both symbols toggle, so a keyboard with just one of the two keys can still start and pause.
    case XF86_AUDIO_PLAY:
    case XF86_AUDIO_PAUSE:
        return HotkeyPlayerAction::PLAY_PAUSE;
    case XF86_AUDIO_FORWARD:
        return HotkeyPlayerAction::FORWARD;
    case XF86_AUDIO_REWIND:
        return HotkeyPlayerAction::REWIND;
    default:
        return std::nullopt;
    }
}

std::optional<HotkeyPlayerAction> HotkeyPlayerController::hotkeyAction(const wxKeyEvent& event) {
    const HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys)
        return std::nullopt;
    // The table's order decides when two ids share a key: if PLAY_PAUSE and PLAY are both assigned
    // to it, PLAY_PAUSE wins.
    for (const auto& [id, action] : KEY_ACTIONS)
        if (hotkeys->isHotkeyEvent(event, id))
            return action;
    return std::nullopt;
}

// Returning true passes the event on, false consumes it. The cast below relies on the type check,
// as other event classes have no key data.
bool HotkeyPlayerController::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN)
        return true;
    const auto& key = static_cast<const wxKeyEvent&>(event);
    if (std::optional<HotkeyPlayerAction> media = mediaKeyAction(key.GetRawKeyCode())) {
        // The action runs later, so its result cannot decide about the key; whether a player is
        // reported as active decides instead.
        if (!PlayerSyncController::getInstance().getActiveMediaPlayer())
            return true;
        handleMediaKeyAction(*media);
        return false;
    }
    std::optional<HotkeyPlayerAction> action = hotkeyAction(key);
    if (!action)
        return true;
    // Negated because applyAction answers "applied" while this method answers "pass it on".
    return !applyAction(*action);
}

void HotkeyPlayerController::onGlobalHotkey(wxCommandEvent& event) {
    const HotkeyManager* hotkeys = HotkeyManager::getInstance();
    if (!hotkeys)
        return;
    // The event carries the numeric hotkey id, which the manager translates back into the key id
    // used in GLOBAL_ACTIONS.
    const wxString id = hotkeys->getKeyIdFromHotkeyId(event.GetInt());
    for (const auto& [globalId, action] : GLOBAL_ACTIONS)
        if (id == globalId) {
            applyAction(action);
            return;
        }
}

void HotkeyPlayerController::onPreferenceEvent(wxString key, PreferenceEventType) {
    if (key != PREFID_MEDIA_GLOBAL_HOTKEYS)
        return;
    // Reads the current value instead of the event type, so any kind of change to this preference
    // leads to the matching state.
    if (prefIsOn(PREFID_MEDIA_GLOBAL_HOTKEYS))
        defineGlobalHotkeys();
    else
        undefineGlobalHotkeys();
}

void HotkeyPlayerController::defineGlobalHotkeys() {
    wxTopLevelWindow* topLevel = window.get();
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    // Leaving here keeps hotkeysDefined false, so a later call can try again once window and
    // manager exist.
    if (hotkeysDefined || !topLevel || !hotkeys)
        return;
    // Created once and reused when the preference is switched off and on again.
    if (!hotkeyTarget)
        hotkeyTarget = WindowHotkeyTarget::create(topLevel);
    if (!hotkeys->defineGlobalHotkeys(hotkeyTarget, globalHotkeyIds())) {
        // After the current event (at start-up: once the start has finished), so that the
        // message of a second instance never holds up its start.
        auto tell = [parent = window] {
            // The queued call may run after the window has been destroyed, so it holds a weak
            // reference and stays silent then.
            if (wxTopLevelWindow* shown = parent.get())
                MessageDlg::notify(shown, uiText("GLOBAL_HOTKEY_PLAYER_REGISTRATION_FAILED"));
        };
        if (wxTheApp)
            wxTheApp->CallAfter(tell);
        else
            tell();
    }
    // Also after a failure: the message comes once per attempt.
    hotkeysDefined = true;
}

void HotkeyPlayerController::undefineGlobalHotkeys() {
    // The flag is set after a failed registration as well, so hotkeys that were registered only in
    // part are also given back.
    if (!hotkeysDefined)
        return;
    if (HotkeyManager* hotkeys = HotkeyManager::getInstance())
        hotkeys->undefineGlobalHotkeys(globalHotkeyIds());
    hotkeysDefined = false;
}

// Example: timestamps at position 100 (10000 ms) and 200 (20000 ms) with 20 words between them, 5
// of them before the caret. Each word counts 10000 / 20 = 500 ms, so the result is 10000 + 5 * 500
// = 12500 ms.
long HotkeyPlayerController::caretMediaTime(const Text& text, int caret) {
    Text::TimestampEntry prev = text.getPrevTimestampFrom(caret);
    if (prev.first < 0)
        prev = Text::TimestampEntry(0, Timestamp(0L));
    const Text::TimestampEntry next = text.getNextTimestampFrom(caret);
    // Since prev.first is at least 0 by now, a negative next position ends here too. Past this
    // check the first range below has a positive length.
    if (next.first <= prev.first)
        return 0;
    const int words = text.getWordCountInRange(Range(prev.first, next.first - prev.first));
    const int before = text.getWordCountInRange(Range(prev.first, caret - prev.first));
    // Guards the division by words.
    if (words <= 0)
        return 0;
    // Kept as a double so that rounding does not add up over the words: 1000 ms over 7 words with
    // 6 before the caret gives 857 ms, where whole milliseconds per word would give 852. The cast
    // drops the fraction.
    const double span = next.second.getMillis() - prev.second.getMillis();
    return static_cast<long>(prev.second.getMillis() + span / words * before);
}

void HotkeyPlayerController::playOnCurrentTextPosition(MediaPlayer* player, Editor* editor) {
    if (!player)
        return;
    // Pausing comes before the checks, so the player is halted even when no position can be
    // derived from the caret.
    player->pause();
    if (!editor)
        return;
    const DocPos caret = editor->getModel().getCaretPosition();
    const std::shared_ptr<Document>& document = caret.getDocument();
    if (!document || !document->allowsPlayback())
        return;
    // Timestamps and word counts come from Text, so other document types end here.
    auto text = std::dynamic_pointer_cast<Text>(document);
    if (!text)
        return;
    // A false result leaves the player paused with its data unchanged.
    if (!Files::checkAndAskForMedia(KaDialogBase::resolveDialogParent(editor), text))
        return;
    const long position = caretMediaTime(*text, caret.getPos());
    // The position travels inside the data together with the text it belongs to, so no separate
    // seek or play call follows here.
    player->setData(KaMediaPlayerData(text, position, true, PlaybackRange()));
}
