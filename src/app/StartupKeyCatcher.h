#pragma once

#include <wx/event.h>
#include <wx/weakref.h>
#include <wx/window.h>

#include <functional>
#include <optional>
#include <vector>

/// Holds the keyboard focus of the main window while it starts, before the text view's editor is
/// shown: no button or list takes the keys a user types while the first text is still opening.
/// The typing keys it receives (characters, Return, Backspace; shortcuts and function keys go on
/// as usual) are kept in their order, and as soon as the editor is shown (checked
/// whenever the event loop goes idle) the editor takes the focus and gets them as if they had
/// been typed into it: what the user typed ahead goes into the text. Once another window of the
/// main window has taken the focus (a click elsewhere, the user's choice), the catcher lets go
/// of the focus for good and its kept keys with it: they were meant for no other window. A
/// 1 x 1 pixel window in the colour of what lies around it; GUI thread only.
class StartupKeyCatcher : public wxWindow {
public:
    /// `editor` tells the window that takes the keys once it is shown (null while there is
    /// none).
    StartupKeyCatcher(wxWindow* parent, std::function<wxWindow*()> editor);

    bool AcceptsFocus() const override { return active; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    /// Whether the catcher still waits for the editor.
    bool isActive() const { return active; }
    /// The keys received and not yet handed on.
    std::size_t keptKeys() const { return kept.size(); }
    /// Hands the kept keys to the editor when it is shown and the catcher holds the focus;
    /// gives up when another window of the same top-level window holds it. Also run on idle.
    void check();

private:
    struct Key {
        wxKeyEvent down;
        std::optional<wxKeyEvent> character;
    };

    /// Whether the key types into a text (and is kept): not a shortcut, function, moving or
    /// navigating key, which go on as they would without the catcher.
    static bool isTyping(const wxKeyEvent& event);
    void onKeyDown(wxKeyEvent& event);
    void onChar(wxKeyEvent& event);
    void onIdle(wxIdleEvent& event);
    void handOver(wxWindow* editor);
    void giveUp();

    std::function<wxWindow*()> editor;
    std::vector<Key> kept;
    bool active = true;
    bool hadFocus = false;
    bool reclaimed = false;
};
