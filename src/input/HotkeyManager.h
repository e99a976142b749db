#pragma once

#include <map>
#include <memory>
#include <set>
#include <vector>

#include <wx/string.h>

class GlobalHotkeyTarget;
class PreferenceManager;
class PreferenceObserver;
class wxKeyEvent;

/// A key combination as the toolkit reports it: its key code and the state of Ctrl, Shift and
/// Alt. The Windows (meta) key never takes part.
struct KeyPress {
    int keyCode = 0;
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
};

/// The process-wide table of keyboard shortcuts ("hotkeys"): for each hotkey id its label text
/// key, its default key string and its current key string, kept in "hotkeys.pref" in the
/// configuration directory. Eighteen fixed hotkeys always carry their default key.
///
/// Key string: "CTRL+", "SHIFT+", "ALT+" (each optional, in this order) and the toolkit key code
/// in decimal; "" means no key. Reading: a modifier counts when its word occurs anywhere; the key
/// code is the leading decimal integer of the text after the last "+" (no digits read as 0).
///
/// The table also keeps the system-wide registrations of chosen hotkeys: each defined id gets a
/// number (from 5000, never reused in a run) and is bound through its window's
/// GlobalHotkeyTarget.
///
/// Components never compare keys themselves: they ask isHotkeyEvent / getKeyId. The overloads
/// taking a wxKeyEvent are defined in the GUI layer (inputgui). GUI thread only.
class HotkeyManager {
public:
    /// The process-wide table; `init` must run before it is used (until then every hotkey is
    /// unknown and nothing is written).
    static HotkeyManager* getInstance();
    /// A separate, empty table (the instance is made this way; tests make their own).
    HotkeyManager();
    ~HotkeyManager();
    HotkeyManager(const HotkeyManager&) = delete;
    HotkeyManager& operator=(const HotkeyManager&) = delete;

    /// Builds the table and loads configDir + "hotkeys.pref" (configDir ends with a separator).
    void init(const wxString& configDir);
    void associateI18nAndDefaultKeys();
    void addHotkey(const wxString& id, const wxString& i18nKey, const wxString& defaultKey);
    void addStaticHotkey(const wxString& id, const wxString& i18nKey, const wxString& defaultKey);
    /// Merges the hotkey file: stored assignments in definition order (an assignment whose key
    /// another id already holds is dropped; an empty one never conflicts), then the fixed hotkeys
    /// take their defaults (a user assignment of that key is cleared and the file rewritten),
    /// then every remaining id its default unless that key is taken. Unknown ids are dropped.
    void load();
    void save();

    /// The current key string; "" for an unassigned or unknown id.
    wxString getHotkey(const wxString& id) const;
    /// Stores the key string (observers and file only when it changes), then renews the id's
    /// system-wide registration; a failed renewal is told to the user. No conflict check.
    void setHotkey(const wxString& id, const wxString& keyString);
    /// The id holding the key string; "" when none does (also for "").
    wxString getKeyId(const wxString& keyString) const;
    wxString getKeyId(const KeyPress& key) const;
    wxString getKeyId(const wxKeyEvent& event) const;
    /// Whether the key is the id's combination: every modifier of the key string down, the
    /// others up, and the same key code. False for an unassigned id.
    bool isHotkeyEvent(const KeyPress& key, const wxString& id) const;
    bool isHotkeyEvent(const wxKeyEvent& event, const wxString& id) const;

    wxString getI18nId(const wxString& id) const;
    /// The UI text of the id's label.
    wxString getI18n(const wxString& id) const;
    /// The display form of the id's key string, e.g. "Ctrl+Shift+S" with the English texts.
    wxString getLabel(const wxString& id) const;
    /// The display form of any key string ("" gives "").
    static wxString formatKeyString(const wxString& keyString);
    /// The id's combination as a menu accelerator, e.g. "Ctrl+Shift+Space": always with the
    /// English key names, the only ones the toolkit reads without its own catalogue of the UI
    /// language; the toolkit draws the accelerator in the desktop's language. "" for an
    /// unassigned id.
    wxString getAccelerator(const wxString& id) const;
    static wxString formatAccelerator(const wxString& keyString);
    /// "" when no id holds the key string; else the label text of that id (the id itself when
    /// the text is empty).
    wxString getLabelForKeyString(const wxString& keyString) const;
    /// Label text, " (", key label, ")".
    wxString getTooltip(const wxString& id) const;
    wxString addLabelWithBrackets(const wxString& text, const wxString& id) const;
    bool isStaticHotkey(const wxString& id) const;
    /// Every id back to its default key (each change notifies and rewrites the file).
    void resetToDefaultKeys();
    void registerObserver(PreferenceObserver* observer, const wxString& id);
    void deregisterObserver(PreferenceObserver* observer);
    const std::vector<wxString>& getHotkeyIds() const { return hotkeyIds; }

    // System-wide hotkeys.

    /// Whether the platform offers system-wide hotkeys; set by the GUI layer when it finds the
    /// service (false until then, e.g. under Wayland or without a display: hotkeys then act only
    /// while the program has the focus).
    bool supportsGlobalHotkeys() const { return globalHotkeysSupported; }
    void setGlobalHotkeysSupported(bool supported) { globalHotkeysSupported = supported; }
    /// Numbers and records each id for the window and registers it unless suspended; true when
    /// every registration that was tried succeeded (true for an empty list).
    bool defineGlobalHotkeys(const std::shared_ptr<GlobalHotkeyTarget>& window,
                             const std::vector<wxString>& ids);
    void undefineGlobalHotkeys(const std::vector<wxString>& ids);
    bool registerGlobalHotkey(GlobalHotkeyTarget& window, const wxString& id, int number);
    bool unregisterGlobalHotkey(GlobalHotkeyTarget& window, int number);
    void suspendGlobalHotkeys();
    bool resumeGlobalHotkeys();
    /// The id registered under the number; "" when it is not registered.
    wxString getKeyIdFromHotkeyId(int number) const;
    bool isGlobalHotkeysSuspended() const { return globalHotkeysSuspended; }

private:
    struct GlobalHotkey {
        std::weak_ptr<GlobalHotkeyTarget> window;
        int number = 0;
    };

    void renewGlobalHotkey(const wxString& id, const wxString& keyString);

    std::map<wxString, GlobalHotkey> globalHotkeys;
    std::map<int, wxString> registeredHotkeys;
    int nextHotkeyNumber = 5000;
    bool globalHotkeysSuspended = false;
    bool globalHotkeysSupported = false;

    std::vector<wxString> hotkeyIds;
    std::set<wxString> staticHotkeys;
    std::unique_ptr<PreferenceManager> hotkeyPrefs;
    std::unique_ptr<PreferenceManager> defaultKeys;
    std::unique_ptr<PreferenceManager> i18nKeys;
    wxString configDir;
};
