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
/// as usual) are kept in their order. They are meant only for the first text of the project the
/// program opens by itself while it starts (named on the command line, or reopened by the crash
/// recovery): once the start has opened that project (`expectStartText`) and the editor shows
/// one of its texts (checked whenever the event loop goes idle), the editor takes the focus and
/// gets them as if they had been typed into it. They are dropped, with a log line, as soon as
/// anything else comes first: the user opens another project or makes a text (the editor shows
/// a text that is not the start's), a dialog opens, or another window of the main window takes
/// the focus (a click elsewhere). A 1 x 1 pixel window in the colour of what lies around it;
/// GUI thread only.
class StartupKeyCatcher : public wxWindow {
public:
    struct Hooks {
        /// The window that takes the keys once it is shown (null while there is none).
        std::function<wxWindow*()> editor;
        /// Whether that window shows a text of the project the start opened, as it was opened.
        std::function<bool()> showsStartText;
        /// Whether a dialog of the program is open.
        std::function<bool()> dialogOpen;
    };
    StartupKeyCatcher(wxWindow* parent, Hooks hooks);

    bool AcceptsFocus() const override { return active; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    /// Whether the catcher still waits for the editor.
    bool isActive() const { return active; }
    /// The keys received and not yet handed on.
    std::size_t keptKeys() const { return kept.size(); }
    /// Whether the start has opened its project, whose first text the kept keys are for.
    bool expectsStartText() const { return startText; }
    /// The start has opened its own project: its text, once shown, takes the kept keys.
    void expectStartText() { startText = true; }
    /// Drops the kept keys for good, the log naming `why`; a no-op once inactive.
    void drop(const char* why);
    /// Hands the kept keys to the editor when it is shown with the start's text and the catcher
    /// holds the focus; drops them when the editor shows another text, a dialog is open or
    /// another window of the same top-level window holds the focus. Also run on idle.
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

    Hooks hooks;
    std::vector<Key> kept;
    bool active = true;
    bool startText = false;
    bool hadFocus = false;
    bool reclaimed = false;
};
