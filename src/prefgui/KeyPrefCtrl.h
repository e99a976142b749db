#pragma once

#include "gui/GlobalEventManager.h"
#include "prefgui/PrefCtrl.h"
#include "prefs/PreferenceObserver.h"
#include "utils/ObserverRegistration.h"

#include <set>
#include <vector>

class KaButton;
class wxCommandEvent;
class wxFocusEvent;
class wxKeyEvent;
struct KeyPress;

/// The control of one hotkey: its action text on the left and, on the right, a toggle button
/// showing the hotkey's combination. A click on the button starts a capture: the next key
/// combination pressed and released becomes the hotkey's key string in the hotkey table, when
/// it passes the checks and, if another hotkey holds it, when the user agrees to move it here.
/// Tab moves on, Escape ends the capture with the key kept, Delete or Backspace (without Ctrl
/// or Alt) clear the hotkey. While capturing, the control is the first global catcher of key
/// events, consumes them before the dialog around it sees them, and is drawn selected. The
/// button shows what the table announces for the id. GUI thread only.
class KeyPrefCtrl : public PrefCtrl, public GlobalEventCatcher, public PreferenceObserver {
public:
    KeyPrefCtrl(wxWindow* parent, const wxString& label, const wxString& keyId);
    ~KeyPrefCtrl() override;

    /// A key code that counts as a combination of its own on this row (Enter, for instance).
    void addAllowedKeyCode(int keyCode);
    /// Whether the combination may become a hotkey: Ctrl or Alt held, a key code of this row's
    /// extra codes, or F1 to F12 (with or without Shift). Shift alone never makes it valid. A
    /// combination with the Super (Windows) key held never is: the key string has no word for
    /// it, and the combination without it would take an ordinary key from typing.
    bool isValidHotkey(const KeyPress& key, bool superHeld) const;

    void activate();
    void deactivate();
    bool isCapturing() const { return capturing; }
    KaButton* getButton() const { return button; }
    /// The combination's display form as the table last announced it.
    const wxString& getLabelText() const { return labelText; }

    bool handleEvent(wxEvent& event) override;
    void onPreferenceEvent(wxString keyId, PreferenceEventType type) override;
    wxWindow* getFocusObject() override;

private:
    void connectComponents();
    void onKeyField(wxCommandEvent& event);
    void onKeyFieldKillFocus(wxFocusEvent& event);
    /// A key pressed during the capture; false consumes it.
    bool onCapturedKeyDown(const wxKeyEvent& event);
    bool onCapturedKeyUp(const wxKeyEvent& event);
    /// Ends the capture with the combination released.
    void takeCombination(const KeyPress& key, bool superHeld);
    void showUnavailable(bool refocus);
    void showLabel();

    KaButton* button = nullptr;
    bool capturing = false;
    bool keyDownSeen = false;
    /// The symbols of the Super keys held, as the capture saw them go down (the toolkit's own
    /// modifier state cannot tell Super from NumLock under X11); 0 for one held before.
    std::set<int> superKeysDown;
    wxString labelText;
    std::set<int> allowedKeyCodes;
    std::vector<ObserverRegistration> catches;
};
