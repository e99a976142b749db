#include "app/StartupKeyCatcher.h"

#include <wx/log.h>
#include <wx/toplevel.h>

StartupKeyCatcher::StartupKeyCatcher(wxWindow* parent, Hooks hooks)
    : wxWindow(parent, wxID_ANY, wxPoint(0, 0), wxSize(1, 1), wxWANTS_CHARS | wxBORDER_NONE,
               "startupKeys"),
      hooks(std::move(hooks)) {
    SetBackgroundColour(parent->GetBackgroundColour());
    Bind(wxEVT_KEY_DOWN, &StartupKeyCatcher::onKeyDown, this);
    Bind(wxEVT_CHAR, &StartupKeyCatcher::onChar, this);
    Bind(wxEVT_IDLE, &StartupKeyCatcher::onIdle, this);
    Bind(wxEVT_SET_FOCUS, [this](wxFocusEvent& event) {
        hadFocus = true;
        event.Skip();
    });
}

bool StartupKeyCatcher::isTyping(const wxKeyEvent& event) {
    // Typing: a character, Return or Backspace, with Shift at most. A shortcut, a function key
    // (F10 opens the menu bar), a moving or navigating key goes on as without the catcher.
    if (event.GetModifiers() & ~wxMOD_SHIFT)
        return false;
    const int code = event.GetKeyCode();
    if (code == WXK_RETURN || code == WXK_NUMPAD_ENTER || code == WXK_BACK)
        return true;
    const wxChar character = event.GetUnicodeKey();
    return character != WXK_NONE && character >= 32 && character != 127;
}

void StartupKeyCatcher::onKeyDown(wxKeyEvent& event) {
    // The toolkit makes the key's character event next, which the key keeps too.
    event.Skip();
    if (active && isTyping(event))
        kept.push_back(Key{event, std::nullopt});
}

void StartupKeyCatcher::onChar(wxKeyEvent& event) {
    if (!active || !isTyping(event)) {
        event.Skip();
        return;
    }
    if (!kept.empty() && !kept.back().character)
        kept.back().character = event;
    else
        kept.push_back(Key{event, event});
}

void StartupKeyCatcher::onIdle(wxIdleEvent& event) {
    event.Skip();
    check();
}

void StartupKeyCatcher::check() {
    if (!active)
        return;
    if (hooks.dialogOpen && hooks.dialogOpen()) {
        drop("a dialog opened");
        return;
    }
    wxWindow* focus = wxWindow::FindFocus();
    wxWindow* target = hooks.editor ? hooks.editor() : nullptr;
    // The editor shown, and the keyboard still here or given to it as its text opened.
    if (target && target->IsShownOnScreen() && (focus == this || focus == target)) {
        if (startText && hooks.showsStartText && hooks.showsStartText()) {
            handOver(target);
            return;
        }
        // A text the user opened or made: the keys were typed before it was there. The text
        // that opened has the keyboard.
        drop("another text opened first");
        target->SetFocus();
        return;
    }
    if (focus && focus != this && wxGetTopLevelParent(focus) == wxGetTopLevelParent(this)) {
        // Before the catcher first had the focus, the toolkit may have given it to the first
        // window that takes it when the window showed: taken back once. Else the user (or the
        // program) put it there.
        if (hadFocus || reclaimed) {
            drop("the focus went to another window first");
            return;
        }
        reclaimed = true;
        SetFocus();
    }
}

void StartupKeyCatcher::handOver(wxWindow* target) {
    active = false;
    target->SetFocus();
    const std::vector<Key> keys = std::move(kept);
    kept.clear();
    // In their order, as the toolkit hands keys over: the key itself, then its character when
    // the key was not taken as a key (a deleting or moving key is taken).
    for (const Key& key : keys) {
        const wxWeakRef<wxWindow> alive(target);
        bool taken = false;
        if (key.down.GetEventType() == wxEVT_KEY_DOWN) {
            wxKeyEvent down(key.down);
            down.SetEventObject(target);
            down.SetId(target->GetId());
            taken = target->GetEventHandler()->ProcessEvent(down);
        }
        if (!alive)
            break;
        if (!taken && key.character) {
            wxKeyEvent character(*key.character);
            character.SetEventObject(target);
            character.SetId(target->GetId());
            target->GetEventHandler()->ProcessEvent(character);
        }
        if (!alive)
            break;
    }
    if (!keys.empty())
        wxLogMessage("Start-up: %zu keys typed before the first text opened went into it",
                     keys.size());
    Hide();
}

void StartupKeyCatcher::drop(const char* why) {
    if (!active)
        return;
    active = false;
    if (!kept.empty())
        wxLogMessage("Start-up: %zu keys typed before the first text opened went nowhere: %s",
                     kept.size(), why);
    kept.clear();
    Hide();
}
