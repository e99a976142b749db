#include "prefgui/KeyPrefCtrl.h"

#include "controls/KaButton.h"
#include "dialogs/KaDialogBase.h"
#include "dialogs/MessageDlg.h"
#include "gui/Fonts.h"
#include "gui/GuiColours.h"
#include "gui/GuiSizes.h"
#include "gui/GuiUtils.h"
#include "gui/Themeable.h"
#include "input/HotkeyManager.h"
#include "input/KeyUtils.h"
#include "uitexts/UiTexts.h"

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace {

constexpr int KEY_TAB = 9;
constexpr int KEY_BACKSPACE = 8;
constexpr int KEY_ESCAPE = 27;
constexpr int KEY_DELETE = 127;
constexpr int KEY_F1 = 340;
constexpr int KEY_F12 = 351;

/// The Super (Windows) keys, and Meta and Hyper where a keyboard map has them apart: by the
/// toolkit's code or by the key's symbol.
bool isSuperKey(const wxKeyEvent& event) {
    const int code = event.GetKeyCode();
    if (code == WXK_WINDOWS_LEFT || code == WXK_WINDOWS_RIGHT)
        return true;
    switch (event.GetRawKeyCode()) {
    case 0xffe7: // Meta_L
    case 0xffe8: // Meta_R
    case 0xffeb: // Super_L
    case 0xffec: // Super_R
    case 0xffed: // Hyper_L
    case 0xffee: // Hyper_R
        return true;
    default:
        return false;
    }
}

KeyPress keyPressOf(const wxKeyEvent& event) {
    KeyPress key;
    key.keyCode = event.GetKeyCode();
    key.ctrl = event.RawControlDown();
    key.shift = event.ShiftDown();
    key.alt = event.AltDown();
    return key;
}

/// The text with its first "%s" and its first "%ls" replaced, each where the text has it (the
/// languages put the combination and the action in either order).
wxString fillPlaceholders(const wxString& text, const wxString& first, const wxString& second) {
    const size_t combination = text.find("%s");
    const size_t action = text.find("%ls");
    struct Slot {
        size_t at;
        size_t length;
        const wxString* value;
    };
    std::vector<Slot> slots;
    if (combination != wxString::npos)
        slots.push_back({combination, 2, &first});
    if (action != wxString::npos)
        slots.push_back({action, 3, &second});
    if (slots.size() == 2 && slots[1].at < slots[0].at)
        std::swap(slots[0], slots[1]);
    wxString result;
    size_t from = 0;
    for (const Slot& slot : slots) {
        result += text.substr(from, slot.at - from);
        result += *slot.value;
        from = slot.at + slot.length;
    }
    result += text.substr(from);
    return result;
}

} // namespace

KeyPrefCtrl::KeyPrefCtrl(wxWindow* parent, const wxString& actionText, const wxString& keyId)
    : PrefCtrl(parent, wxID_ANY, actionText, nullptr, keyId) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    labelText = hotkeys->getLabel(key);
    button = KaButton::createLabelButton(this, wxID_ANY, labelText, Theme::LIGHT_BUTTON);
    button->getStyles()
        ->setContentAlignment(wxALIGN_RIGHT | wxALIGN_CENTRE_VERTICAL)
        .setBackgroundColor(*wxWHITE)
        .setBackgroundColorSelected(KA_ORANGE)
        .setBackgroundColorHovered(wxColour(254, 216, 177))
        .setScaledHeight(PREFERENCE_PANEL_HEIGHT_BASE);
    button->enableToggleButton(true);
    button->SetToolTip(labelText);
    button->updatePPI();
    grid->Add(button, 0, wxEXPAND);
    connectComponents();
}

KeyPrefCtrl::~KeyPrefCtrl() {
    HotkeyManager::getInstance()->deregisterObserver(this);
    // The button goes after this part of the control: its focus loss then calls nothing here.
    button->Unbind(wxEVT_KILL_FOCUS, &KeyPrefCtrl::onKeyFieldKillFocus, this);
    // The registrations end the capture's catch; the catcher base deregisters the rest.
    catches.clear();
}

void KeyPrefCtrl::connectComponents() {
    HotkeyManager::getInstance()->registerObserver(this, key);
    // The button tells its parent of a press, after the press, with the selection it left.
    Bind(wxEVT_BUTTON, &KeyPrefCtrl::onKeyField, this);
    button->Bind(wxEVT_KILL_FOCUS, &KeyPrefCtrl::onKeyFieldKillFocus, this);
}

void KeyPrefCtrl::addAllowedKeyCode(int keyCode) {
    allowedKeyCodes.insert(keyCode);
}

bool KeyPrefCtrl::isValidHotkey(const KeyPress& pressed, bool superHeld) const {
    if (superHeld)
        return false;
    if (pressed.ctrl || pressed.alt)
        return true;
    if (allowedKeyCodes.count(pressed.keyCode))
        return true;
    return pressed.keyCode >= KEY_F1 && pressed.keyCode <= KEY_F12;
}

void KeyPrefCtrl::activate() {
    if (capturing)
        return;
    capturing = true;
    keyDownSeen = false;
    superKeysDown.clear();
    // A Super key already held when the capture starts sends no key-down to the capture.
    if (wxGetKeyState(WXK_WINDOWS_LEFT) || wxGetKeyState(WXK_WINDOWS_RIGHT))
        superKeysDown.insert(0);
    button->setSelected(true);
    button->SetFocus();
    // The char hook comes before the key-down and is where the dialog around the control
    // closes on Escape and the button presses itself on Enter or Space: the capture takes
    // the keys there. A pointer press elsewhere ends the capture even where it moves no focus.
    for (int type : {int(wxEVT_CHAR_HOOK), int(wxEVT_KEY_DOWN), int(wxEVT_KEY_UP),
                     int(wxEVT_KILL_FOCUS), int(wxEVT_LEFT_DOWN)})
        catches.push_back(GlobalEventManager::catchEvents(this, type, true));
    button->Refresh();
}

void KeyPrefCtrl::deactivate() {
    if (!capturing)
        return;
    catches.clear();
    capturing = false;
    keyDownSeen = false;
    superKeysDown.clear();
    button->setSelected(false);
    button->Refresh();
}

void KeyPrefCtrl::onKeyField(wxCommandEvent& event) {
    if (event.GetEventObject() != button) {
        event.Skip();
        return;
    }
    if (event.GetInt() != 0 && button->isSelected())
        activate();
    else
        deactivate();
}

void KeyPrefCtrl::onKeyFieldKillFocus(wxFocusEvent& event) {
    if (!GuiUtils::isChildOf(this, event.GetWindow()))
        deactivate();
    event.Skip();
}

bool KeyPrefCtrl::handleEvent(wxEvent& event) {
    if (!capturing)
        return true;
    const wxEventType type = event.GetEventType();
    if (type == wxEVT_KILL_FOCUS) {
        if (!GuiUtils::isChildOf(this, static_cast<wxFocusEvent&>(event).GetWindow()))
            deactivate();
        return true;
    }
    if (type == wxEVT_LEFT_DOWN) {
        if (!GuiUtils::isChildOf(this, dynamic_cast<wxWindow*>(event.GetEventObject())))
            deactivate();
        return true;
    }
    if (type == wxEVT_CHAR_HOOK || type == wxEVT_KEY_DOWN)
        return onCapturedKeyDown(static_cast<wxKeyEvent&>(event));
    if (type == wxEVT_KEY_UP)
        return onCapturedKeyUp(static_cast<wxKeyEvent&>(event));
    return true;
}

bool KeyPrefCtrl::onCapturedKeyDown(const wxKeyEvent& event) {
    keyDownSeen = true;
    const int code = event.GetKeyCode();
    if (code == KEY_TAB)
        return true; // moves the focus on, which ends the capture
    if (isSuperKey(event)) {
        superKeysDown.insert(event.GetRawKeyCode());
        return false;
    }
    if (code == KEY_ESCAPE) {
        // Consumed: the dialog around the control must not close on it.
        deactivate();
        return false;
    }
    if ((code == KEY_DELETE || code == KEY_BACKSPACE) && !event.RawControlDown() &&
        !event.AltDown()) {
        const wxString id = key;
        deactivate();
        HotkeyManager::getInstance()->setHotkey(id, wxString());
        return false;
    }
    // Every other key waits for its release.
    return false;
}

bool KeyPrefCtrl::onCapturedKeyUp(const wxKeyEvent& event) {
    // The release of the key that started the capture (or of one held before it) is not the
    // user's combination.
    if (!keyDownSeen)
        return false;
    const int code = event.GetKeyCode();
    if (code == KEY_TAB)
        return true;
    if (isSuperKey(event)) {
        superKeysDown.erase(event.GetRawKeyCode());
        return false;
    }
    if (code == KEY_ESCAPE || KeyUtils::keyCodeToString(code).empty())
        return false; // a modifier or a key without a name: the capture goes on
    takeCombination(keyPressOf(event), !superKeysDown.empty());
    return false;
}

void KeyPrefCtrl::takeCombination(const KeyPress& pressed, bool superHeld) {
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    wxString modifiers;
    KeyUtils::keyCodeToString(pressed.keyCode, pressed.ctrl, pressed.shift, pressed.alt, modifiers);
    const wxString keyString = modifiers + wxString::Format("%d", pressed.keyCode);
    const wxString usedBy = hotkeys->getLabelForKeyString(keyString);
    const bool valid = isValidHotkey(pressed, superHeld);
    deactivate();
    if (!superHeld && keyString == hotkeys->getHotkey(key))
        return;
    if (!valid) {
        showUnavailable(true);
        return;
    }
    if (usedBy.empty()) {
        hotkeys->setHotkey(key, keyString);
        return;
    }
    const wxString otherId = hotkeys->getKeyId(keyString);
    if (hotkeys->isStaticHotkey(otherId)) {
        showUnavailable(false);
        return;
    }
    const wxString question =
        fillPlaceholders(uiText("HOTKEY_USED"), HotkeyManager::formatKeyString(keyString), usedBy) +
        "\n" + uiText("HOTKEY_MOVE_QUESTION");
    // The question runs a nested loop in which the page may go: the id is kept here.
    const wxString id = key;
    if (!MessageDlg::askIfYes(KaDialogBase::resolveDialogParent(this), question))
        return;
    // The other hotkey may have taken another key meanwhile; move only what it still holds.
    if (hotkeys->getHotkey(otherId) == keyString)
        hotkeys->setHotkey(otherId, wxString());
    if (hotkeys->getKeyId(keyString).empty())
        hotkeys->setHotkey(id, keyString);
}

void KeyPrefCtrl::showUnavailable(bool refocus) {
    wxWeakRef<KeyPrefCtrl> alive(this);
    MessageDlg::notify(KaDialogBase::resolveDialogParent(this), uiText("HOTKEY_UNAVAILABLE"));
    if (refocus && alive)
        button->SetFocus();
}

void KeyPrefCtrl::onPreferenceEvent(wxString, PreferenceEventType type) {
    switch (type) {
    case PREFERENCE_CHANGED:
    case PREFERENCE_REMOVED:
        showLabel();
        break;
    case PREFERENCE_DISABLED:
        button->Enable(false);
        break;
    case PREFERENCE_ENABLED:
        button->Enable(true);
        break;
    }
}

void KeyPrefCtrl::showLabel() {
    labelText = HotkeyManager::getInstance()->getLabel(key);
    button->setLabel(labelText, FontName::BUTTON, wxNullColour);
    button->SetToolTip(labelText);
    button->Refresh();
}

wxWindow* KeyPrefCtrl::getFocusObject() {
    return button;
}
