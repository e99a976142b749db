#pragma once

#include "gui/GlobalEventManager.h"
#include "prefs/PreferenceObserver.h"
#include "utils/ObserverRegistration.h"

#include <wx/weakref.h>

#include <memory>
#include <optional>
#include <vector>

class Editor;
class MediaPlayer;
class Text;
class WindowHotkeyTarget;
class wxCommandEvent;
class wxKeyEvent;
class wxTopLevelWindow;

/// What a playback hotkey or media key does to a player.
enum class HotkeyPlayerAction {
    PLAY,         ///< jump back by the seek interval, then play
    PAUSE,        ///< pause
    PLAY_PAUSE,   ///< pause when playing, else jump back and play
    PLAY_ON_POS,  ///< play from the caret of the active editor
    FORWARD,      ///< accelerating jump forward
    REWIND,       ///< accelerating jump back
    STOP,         ///< stop (to the range's start when a range is set)
    FORWARD_STEP, ///< jump forward by the seek interval
    REWIND_STEP,  ///< jump back by the seek interval
};

/// The playback hotkeys and the keyboard's media keys on the active media player: key presses
/// anywhere in the program (before they reach the focused window), the system-wide hotkeys
/// while "MEDIA_GLOBAL_HOTKEYS" is on (also while another program has the focus), and the media
/// keys (XF86AudioPlay and the others) while the program has the focus.
///
/// Process-wide: the main window creates it at start-up as the window of the system-wide
/// hotkeys. A key is consumed exactly when its action was applied, so without an active player
/// it reaches the focused window. GUI thread only.
class HotkeyPlayerController : public GlobalEventCatcher, public PreferenceObserver {
public:
    /// The six hotkeys registered system-wide, in registration order.
    static const std::vector<wxString>& globalHotkeyIds();

    /// The single instance; the first call creates it with the window, later calls ignore it.
    static HotkeyPlayerController& getInstance(wxTopLevelWindow* window);
    /// A separate controller for the window (the instance is made this way; tests make their
    /// own).
    explicit HotkeyPlayerController(wxTopLevelWindow* window);
    ~HotkeyPlayerController() override;
    HotkeyPlayerController(const HotkeyPlayerController&) = delete;
    HotkeyPlayerController& operator=(const HotkeyPlayerController&) = delete;

    /// Applies the action to the player, or without one to the active player; false when there
    /// is no player (for PLAY_ON_POS: no active editor) or the value is unknown.
    static bool applyAction(HotkeyPlayerAction action, MediaPlayer* player = nullptr);
    /// Applies the action after the current event has been handled.
    static void handleMediaKeyAction(HotkeyPlayerAction action);
    /// The action of a media key, by its X11 key symbol; none for other keys.
    static std::optional<HotkeyPlayerAction> mediaKeyAction(unsigned long keySymbol);
    /// The action of a key press by the hotkey table (the first matching id); none without one.
    static std::optional<HotkeyPlayerAction> hotkeyAction(const wxKeyEvent& event);

    bool handleEvent(wxEvent& event) override;
    void onGlobalHotkey(wxCommandEvent& event);
    void onPreferenceEvent(wxString key, PreferenceEventType type) override;

    void defineGlobalHotkeys();
    void undefineGlobalHotkeys();
    bool areGlobalHotkeysDefined() const { return hotkeysDefined; }

    /// Plays from the caret: the time interpolated by words between the timestamps around it.
    static void playOnCurrentTextPosition(MediaPlayer* player, Editor* editor);
    /// The media time of a caret position: the timestamps before and after it (the text's start
    /// counting as 0 ms before the first) divided evenly among the words between them; 0 after
    /// the last timestamp and between timestamps without words.
    static long caretMediaTime(const Text& text, int caret);

private:
    wxWeakRef<wxTopLevelWindow> window;
    std::shared_ptr<WindowHotkeyTarget> hotkeyTarget;
    bool hotkeysDefined = false;
    ObserverRegistration keyCatcher;
};
