/*
 * Fills three preference stores with the label keys, default keys and current keys of the hotkeys:
 * init enters the definitions first, then load merges the user's file over them. Lookups either
 * match the stored key string as text or parse it into modifiers and key code, and the display
 * methods turn the same string into labels and accelerators. System-wide hotkeys use two further
 * maps: one from id to window and number, which outlasts a suspension, and one from number to id
 * for bindings the window accepted. setHotkey changes the store first and the binding second.
 */
#include "input/HotkeyManager.h"

#include "input/GlobalHotkeyTarget.h"
#include "input/KeyUtils.h"
#include "prefs/PreferenceManager.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"
#include "utils/HotkeyIds.h"

#include <wx/log.h>

#include <utility>

namespace {

constexpr const char* STATIC_HOTKEYS[] = {
    KEYID_COPY,
    KEYID_COPY2,
    KEYID_COPY_WITH_REFERENCE,
    KEYID_COPY_WITH_REFERENCE2,
    KEYID_CUT,
    KEYID_CUT2,
    KEYID_DELETE_WORD_BACKWARD,
    KEYID_DELETE_WORD_FORWARD,
    KEYID_PASTE,
    KEYID_PASTE2,
    KEYID_PLAY_STATIC,
    KEYID_PLAY_PAUSE_STATIC,
    KEYID_REDO,
    KEYID_REDO2,
    KEYID_REDO3,
    KEYID_SELECT_ALL,
    KEYID_UNDO,
    KEYID_UNDO2,
};

/// Whether a stored hotkey value names a key in the form the table writes: empty (the user
/// cleared the hotkey), or "CTRL+", "SHIFT+" and "ALT+" as far as held, in this order, and a
/// positive decimal key code of at most nine digits without leading zeros.
bool isKeyString(const wxString& value) {
    if (value.empty())
        return true;
    // StartsWith writes the rest only on a match, so an absent modifier leaves the text untouched.
    // One pass through the list also enforces the order: "ALT+CTRL+65" loses just "ALT+" and then
    // fails at the "C".
    wxString code = value;
    for (const char* modifier : {"CTRL+", "SHIFT+", "ALT+"})
        code.StartsWith(modifier, &code);
    // Nine digits give at most 999999999, so an accepted code fits an int when it is read later.
    if (code.empty() || code.length() > 9 || code[0] == '0')
        return false;
    for (wxUniChar c : code)
        if (c < '0' || c > '9')
            return false;
    return true;
}

/// The leading decimal integer of the text after the last "+" (all of it without "+"); 0
/// when it starts with no digit.
int readKeyCode(const wxString& keyString) {
    int plus = keyString.Find('+', true);
    wxString tail = plus == wxNOT_FOUND ? keyString : keyString.Mid(plus + 1);
    long long value = 0;
    // Stops at the first other character, so "CTRL+83x" reads as 83, while a blank straight after
    // the "+" gives 0.
    for (wxUniChar c : tail) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c.GetValue() - '0');
        // Tested after every digit, so the 64-bit sum cannot overflow however long the text is; a
        // code too large for an int reads as 0, like a missing one.
        if (value > 0x7fffffff)
            return 0;
    }
    return static_cast<int>(value);
}

/// Stricter reading for the system: the whole trimmed tail must be a positive decimal number.
int readWholeKeyCode(const wxString& keyString) {
    // Unlike readKeyCode, a tail such as "83x" gives 0 here, which registerGlobalHotkey takes as a
    // failure instead of binding key 83.
    int plus = keyString.Find('+', true);
    wxString tail = plus == wxNOT_FOUND ? keyString : keyString.Mid(plus + 1);
    tail.Trim(true).Trim(false);
    if (tail.empty() || tail.length() > 9)
        return 0;
    long value = 0;
    for (wxUniChar c : tail) {
        if (c < '0' || c > '9')
            return 0;
        value = value * 10 + (c.GetValue() - '0');
    }
    return static_cast<int>(value);
}

} // namespace

HotkeyManager* HotkeyManager::getInstance() {
    // Constructed at the first call and kept until the program ends, so callers never own or
    // delete the pointer.
    static HotkeyManager instance;
    return &instance;
}

// The stores exist from the start, with an empty file name, so lookups before init have something
// to ask and save does nothing.
HotkeyManager::HotkeyManager()
    : hotkeyPrefs(std::make_unique<PreferenceManager>(wxString())),
      defaultKeys(std::make_unique<PreferenceManager>(wxString())),
      i18nKeys(std::make_unique<PreferenceManager>(wxString())) {}

HotkeyManager::~HotkeyManager() = default;

void HotkeyManager::init(const wxString& dir) {
    configDir = dir;
    wxLogMessage("Start hotkey init from %s", configDir + "hotkeys.pref");
    // The stores are replaced, not emptied, and observers registered on the earlier hotkey store
    // are not carried over here.
    hotkeyPrefs = std::make_unique<PreferenceManager>(configDir + "hotkeys.pref");
    i18nKeys = std::make_unique<PreferenceManager>(wxString());
    defaultKeys = std::make_unique<PreferenceManager>(wxString());
    hotkeyIds.clear();
    staticHotkeys.clear();
    // Must come before load, which walks hotkeyIds and reads defaultKeys; with both empty, every
    // stored entry would count as unknown.
    associateI18nAndDefaultKeys();
    wxLogMessage("Default keys set");
    load();
    wxLogMessage("Hotkey init finished");
}

void HotkeyManager::associateI18nAndDefaultKeys() {
    std::set<wxString> fixed(std::begin(STATIC_HOTKEYS), std::end(STATIC_HOTKEYS));
    // The order of the definitions becomes the order of hotkeyIds, and with it decides which id
    // wins when two claim the same key in load.
    for (const HotkeyDefinition& def : HOTKEY_DEFINITIONS) {
        if (fixed.count(def.id))
            addStaticHotkey(def.id, def.label, def.defaultKey);
        else
            addHotkey(def.id, def.label, def.defaultKey);
    }
}

void HotkeyManager::addHotkey(const wxString& id, const wxString& i18nKey,
                              const wxString& defaultKey) {
    hotkeyIds.push_back(id);
    i18nKeys->Add(id, i18nKey, false);
    defaultKeys->Add(id, defaultKey, false);
}

void HotkeyManager::addStaticHotkey(const wxString& id, const wxString& i18nKey,
                                    const wxString& defaultKey) {
    // A fixed hotkey is entered in hotkeyIds too, so lookups and loops over all ids cover it; the
    // extra set just marks it.
    addHotkey(id, i18nKey, defaultKey);
    staticHotkeys.insert(id);
}

void HotkeyManager::load() {
    {
        // Reads the file into a separate store, so that its entries can be checked one by one
        // before they reach hotkeyPrefs.
        PreferenceManager stored(hotkeyPrefs->GetFile());
        stored.Load();
        // Entries that name no hotkey, or no key, are left out: those hotkeys keep their
        // defaults (a damaged file gives the default table), and the file is named in the log.
        const std::set<wxString> known(hotkeyIds.begin(), hotkeyIds.end());
        std::size_t ignored = 0;
        for (const wxString& key : stored.keys())
            ignored += known.count(key) == 0;
        // If two ids are stored with "CTRL+83", the one defined first gets it. The other is not
        // added here and has its default tried in the last loop; it does not count as ignored.
        for (const wxString& id : hotkeyIds) {
            if (!stored.keyExists(id))
                continue;
            wxString value = stored.GetPref(id);
            if (!isKeyString(value)) {
                ++ignored;
                continue;
            }
            // A cleared hotkey never conflicts with another cleared one: both stay cleared.
            if (value.empty() || hotkeyPrefs->findByVal(value).empty())
                hotkeyPrefs->Add(id, value, false);
        }
        if (ignored > 0)
            wxLogWarning("Ignored %zu entries of %s that name no hotkey or no key", ignored,
                         stored.GetFile());
    }
    for (const wxString& id : staticHotkeys) {
        wxString d = defaultKeys->GetPref(id);
        wxString holder = hotkeyPrefs->findByVal(d);
        // The holder keeps an entry with an empty value, so the last loop finds it present and
        // leaves it cleared rather than giving it its default. The comparison with id spares a
        // fixed hotkey that already holds its own key.
        if (!holder.empty() && holder != id)
            hotkeyPrefs->ChangePref(holder, wxString());
        hotkeyPrefs->Add(id, d, false);
    }
    // Runs last, when user choices and fixed keys are settled, so a default can fill a gap but
    // never displace them. An id whose default is taken gets an empty entry, so each id has an
    // entry afterwards.
    for (const wxString& id : hotkeyIds) {
        if (hotkeyPrefs->keyExists(id))
            continue;
        wxString d = defaultKeys->GetPref(id);
        if (!hotkeyPrefs->findByVal(d).empty())
            hotkeyPrefs->Add(id, wxString(), false);
        else
            hotkeyPrefs->Add(id, d, false);
    }
}

void HotkeyManager::save() {
    if (!hotkeyPrefs->GetFile().empty())
        hotkeyPrefs->Save();
}

wxString HotkeyManager::getHotkey(const wxString& id) const {
    return hotkeyPrefs->GetPref(id);
}

void HotkeyManager::setHotkey(const wxString& id, const wxString& keyString) {
    hotkeyPrefs->ChangePref(id, keyString);
    // The value is read back, so the binding follows what the store holds after the change.
    renewGlobalHotkey(id, getHotkey(id));
}

wxString HotkeyManager::getKeyId(const wxString& keyString) const {
    // Several cleared hotkeys may share the empty string, so a search for it would name one of
    // them for no key at all.
    if (keyString.empty())
        return wxString();
    return hotkeyPrefs->findByVal(keyString);
}

wxString HotkeyManager::getKeyId(const KeyPress& key) const {
    wxString prefix;
    // Just the modifier prefix is used; the returned display name is dropped. Ctrl and Shift with
    // code 83 give "CTRL+SHIFT+83", the stored form, because the prefix has the same fixed order.
    KeyUtils::keyCodeToString(key.keyCode, key.ctrl, key.shift, key.alt, prefix);
    return getKeyId(prefix + wxString::Format("%d", key.keyCode));
}

bool HotkeyManager::isHotkeyEvent(const KeyPress& key, const wxString& id) const {
    wxString k = getHotkey(id);
    if (k.empty())
        return false;
    // Each modifier must agree both ways: "CTRL+83" does not match while Shift is also down.
    if (k.Contains("CTRL") != key.ctrl)
        return false;
    if (k.Contains("ALT") != key.alt)
        return false;
    if (k.Contains("SHIFT") != key.shift)
        return false;
    return readKeyCode(k) == key.keyCode;
}

wxString HotkeyManager::getI18nId(const wxString& id) const {
    return i18nKeys->GetPref(id);
}

wxString HotkeyManager::getI18n(const wxString& id) const {
    return uiText(getI18nId(id));
}

namespace {

// The key words of a key string, each replaced by the name of its text key. BACKSPACE before
// SPACE, so a back-space key never shows as "BACK" and the space text.
constexpr std::pair<const char*, const char*> KEY_WORDS[] = {
    {"ALT", "KEY_ALT"},     {"BACKSPACE", "KEY_BACKSPACE"}, {"CTRL", "KEY_CTRL"},
    {"DEL", "KEY_DEL"},     {"ENTER", "KEY_ENTER"},         {"NUM", "KEY_NUM"},
    {"SHIFT", "KEY_SHIFT"}, {"SPACE", "KEY_SPACE"},         {"TAB", "KEY_TAB"},
};

// The toolkit's accelerator names of the same words.
constexpr std::pair<const char*, const char*> ACCELERATOR_WORDS[] = {
    {"ALT", "Alt"},     {"BACKSPACE", "Backspace"}, {"CTRL", "Ctrl"},
    {"DEL", "Del"},     {"ENTER", "Enter"},         {"NUM", "Num"},
    {"SHIFT", "Shift"}, {"SPACE", "Space"},         {"TAB", "Tab"},
};

// Swaps the key code for its name and keeps the modifiers: "CTRL+SHIFT+83" becomes "CTRL+SHIFT+S".
// An empty string reads as code 0, which has no name, so the result is empty.
wxString keyWords(const wxString& k) {
    wxString label;
    int plus = k.Find('+', true);
    if (plus != wxNOT_FOUND && plus > 0)
        label << k.Left(plus) << "+";
    label << KeyUtils::keyCodeToString(readKeyCode(k));
    return label;
}

} // namespace

wxString HotkeyManager::formatKeyString(const wxString& k) {
    wxString label = keyWords(k);
    // Each replacement works on the label left by the one before and is case-sensitive, so a UI
    // text must not contain a later key word in capitals.
    for (const auto& [word, key] : KEY_WORDS)
        label.Replace(word, uiText(key));
    return label;
}

wxString HotkeyManager::formatAccelerator(const wxString& k) {
    wxString label = keyWords(k);
    // The mixed-case names contain none of the capital words, so no replacement is hit twice:
    // "CTRL+SHIFT+SPACE" ends as "Ctrl+Shift+Space".
    for (const auto& [word, name] : ACCELERATOR_WORDS)
        label.Replace(word, name);
    return label;
}

wxString HotkeyManager::getAccelerator(const wxString& id) const {
    return formatAccelerator(getHotkey(id));
}

wxString HotkeyManager::getLabel(const wxString& id) const {
    return formatKeyString(getHotkey(id));
}

wxString HotkeyManager::getLabelForKeyString(const wxString& keyString) const {
    wxString id = getKeyId(keyString);
    if (id.empty())
        return wxString();
    wxString text = getI18n(id);
    return text.empty() ? id : text;
}

wxString HotkeyManager::getTooltip(const wxString& id) const {
    return getI18n(id) + " (" + getLabel(id) + ")";
}

wxString HotkeyManager::addLabelWithBrackets(const wxString& text, const wxString& id) const {
    return text + " (" + getLabel(id) + ")";
}

bool HotkeyManager::isStaticHotkey(const wxString& id) const {
    return staticHotkeys.count(id) > 0;
}

void HotkeyManager::resetToDefaultKeys() {
    for (const wxString& id : hotkeyIds)
        hotkeyPrefs->ChangePref(id, defaultKeys->GetPref(id));
}

void HotkeyManager::registerObserver(PreferenceObserver* observer, const wxString& id) {
    hotkeyPrefs->registerObserver(observer, id, false);
}

void HotkeyManager::deregisterObserver(PreferenceObserver* observer) {
    hotkeyPrefs->deregisterObserver(observer);
}

bool HotkeyManager::registerGlobalHotkey(GlobalHotkeyTarget& window, const wxString& id,
                                         int number) {
    wxString k = getHotkey(id);
    // Nothing to bind counts as success, but no entry is made for the number.
    if (k.empty())
        return true;
    int modifiers = 0;
    if (k.Contains("CTRL"))
        modifiers |= 2;
    if (k.Contains("ALT"))
        modifiers |= 1;
    if (k.Contains("SHIFT"))
        modifiers |= 4;
    // By now "CTRL+SHIFT+83" has modifiers 2 + 4 = 6, and the code read is 83.
    int keyCode = readWholeKeyCode(k);
    if (keyCode == 0)
        return false;
    if (!window.RegisterHotKey(number, modifiers, keyCode))
        return false;
    // Recorded only once the window has accepted the binding, so a refused number does not resolve
    // to an id.
    registeredHotkeys[number] = id;
    return true;
}

bool HotkeyManager::unregisterGlobalHotkey(GlobalHotkeyTarget& window, int number) {
    bool ok = window.UnregisterHotKey(number);
    // If the window refuses, the entry stays and the number still resolves to its id.
    if (ok)
        registeredHotkeys.erase(number);
    return ok;
}

bool HotkeyManager::defineGlobalHotkeys(const std::shared_ptr<GlobalHotkeyTarget>& window,
                                        const std::vector<wxString>& ids) {
    if (ids.empty())
        return true;
    bool allOk = true;
    for (const wxString& id : ids) {
        // A number is used up even when the id has no key or hotkeys are suspended. The record
        // made below lets setHotkey or resumeGlobalHotkeys bind the id later under that number.
        int number = nextHotkeyNumber++;
        wxString k = getHotkey(id);
        globalHotkeys[id] = GlobalHotkey{window, number};
        if (!globalHotkeysSuspended && !k.empty()) {
            // A failure, or a null window for an id with a key, is noted and the loop goes on with
            // the remaining ids.
            if (!window || !registerGlobalHotkey(*window, id, number))
                allOk = false;
        }
    }
    return allOk;
}

void HotkeyManager::undefineGlobalHotkeys(const std::vector<wxString>& ids) {
    for (const wxString& id : ids) {
        auto it = globalHotkeys.find(id);
        if (it == globalHotkeys.end())
            continue;
        // The record holds the window weakly; if it is already gone there is nothing to unbind,
        // and just the record is removed.
        if (auto window = it->second.window.lock())
            unregisterGlobalHotkey(*window, it->second.number);
        globalHotkeys.erase(it);
    }
}

void HotkeyManager::suspendGlobalHotkeys() {
    // While this is set, defineGlobalHotkeys merely records ids and renewGlobalHotkey returns at
    // once. The records keep their numbers for the resume.
    globalHotkeysSuspended = true;
    for (auto& [id, entry] : globalHotkeys)
        if (auto window = entry.window.lock())
            unregisterGlobalHotkey(*window, entry.number);
}

bool HotkeyManager::resumeGlobalHotkeys() {
    bool allOk = true;
    for (auto& [id, entry] : globalHotkeys) {
        auto window = entry.window.lock();
        // The key is read afresh, so changes made during the suspension take effect now. A
        // vanished window or a cleared key is skipped without counting as a failure.
        if (!window || getHotkey(id).empty())
            continue;
        if (!registerGlobalHotkey(*window, id, entry.number))
            allOk = false;
    }
    // Cleared even when some registrations failed, so later key changes are bound again.
    globalHotkeysSuspended = false;
    return allOk;
}

wxString HotkeyManager::getKeyIdFromHotkeyId(int number) const {
    auto it = registeredHotkeys.find(number);
    return it == registeredHotkeys.end() ? wxString() : it->second;
}

void HotkeyManager::renewGlobalHotkey(const wxString& id, const wxString& keyString) {
    if (globalHotkeysSuspended)
        return;
    auto it = globalHotkeys.find(id);
    if (it == globalHotkeys.end())
        return;
    auto window = it->second.window.lock();
    if (!window)
        return;
    // The old combination is released first because the new one reuses its number. The result is
    // not checked, since an id without a key had nothing bound.
    unregisterGlobalHotkey(*window, it->second.number);
    // On failure the new key string stays in the store and the record stays in globalHotkeys, so a
    // later setHotkey tries again.
    if (!keyString.empty() && !registerGlobalHotkey(*window, id, it->second.number)) {
        UserMessage message;
        message.text = uiText("GLOBAL_HOTKEY_REGISTER_FAILED");
        message.buttons = MessageButtons::OK;
        UserMessages::get().ask(message);
    }
}
