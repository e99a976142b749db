#pragma once

#include "common/test_env.h"

#include <wx/gdicmn.h>
#include <wx/string.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <chrono>
#include <optional>
#include <string>
#include <vector>

namespace katest {

/// The title of the top-level window that receives the display's keyboard input: the one
/// holding the input focus, or, while the focus follows the pointer (no window manager), the
/// one under the pointer. Empty when none does or there is no display. Asks the X server
/// itself: a native dialog is no toolkit window whose focus the toolkit tracks.
std::string focusedWindowTitle();

/// The centre, in screen coordinates, of a mapped top-level window with the title; none when no
/// such window is mapped.
std::optional<std::pair<int, int>> windowCentre(const std::string& title);

/// Whether a window with the title is viewable on the display (mapped, and every window above it
/// too), wherever it lies in the window tree: under a window manager a top-level window lies in
/// the manager's frame. False when there is no such window or no display.
bool titledWindowViewable(const std::string& title);

/// The screen rectangles of the tooltip windows mapped now (top-level windows of the tooltip
/// kind, as the display server has them; a window manager's frame never holds one). Empty when
/// none is or there is no display.
std::vector<wxRect> mappedTooltipWindows();

/// Gives the input focus to the mapped top-level window with the title, with the server's
/// current time; false when no such window is mapped as a child of the root window (under a
/// window manager it lies in the manager's frame). A toolkit asks for the focus with the time
/// of the last input it saw, and the server refuses that after another client took the focus
/// later: without a window manager, a window cannot get the focus back itself then.
bool giveKeyboardTo(const std::string& title);

/// A round trip through the window manager: returns once the window manager has handled every
/// request this process made of the display before the call (it handles its events in order,
/// and answers a request for the frame extents of a window of ours made after them), and the
/// events that came of them have reached the toolkit's queue. False when no window manager
/// answered within the time-out.
bool windowManagerRoundTrip(std::chrono::milliseconds timeout = std::chrono::seconds(30));

/// Gives the keyboard input back to the window under the pointer (a window that took the input
/// focus keeps it otherwise, as no window manager moves it).
void letKeyboardFollowPointer();

/// Puts the keysyms (X keysym values) on keycodes that carry none while it lives, and takes
/// them off again at its end. A tool typing characters missing from the keyboard map (xdotool)
/// otherwise maps a spare key for each character and unmaps it straight after the key, and a
/// toolkit that reads the map late under load reads the key as nothing.
class SpareKeys {
public:
    explicit SpareKeys(const std::vector<unsigned long>& keysyms);
    ~SpareKeys();
    SpareKeys(const SpareKeys&) = delete;
    SpareKeys& operator=(const SpareKeys&) = delete;
    /// Every keysym found a free keycode.
    bool complete() const { return complete_; }

private:
    std::vector<int> keycodes;
    bool complete_ = false;
};

/// Drives a modal file dialog titled `title`: once the dialog is mapped it points at it (the
/// display has no window manager: the keyboard follows the pointer), or, with `pointerStays`,
/// gives it the keyboard input; once the dialog receives the keyboard input, `answer` gives it
/// the keys. Presses Escape if the dialog is still open long after, so a failure never hangs.
class FileDialogDriver : public wxTimer {
public:
    explicit FileDialogDriver(std::string title) : title(std::move(title)) { Start(50); }
    void Notify() override {
        ++ticks;
        if (!seen && katest::windowCentre(title))
            seen = true;
        if (ticks > 400) {
            if (ticks % 20 == 0)
                sim.Char(WXK_ESCAPE);
        } else if (typed) {
            // waits for the dialog to close
        } else if (katest::focusedWindowTitle() == title && ++focusedTicks > 5) {
            // Answered once the dialog has held the keyboard for a while: a dialog that has
            // just been mapped may not have given its fields the focus yet.
            answer();
            typed = true;
        } else if (pointerStays) {
            katest::giveKeyboardTo(title);
        } else if (const auto centre = katest::windowCentre(title)) {
            katest::letKeyboardFollowPointer();
            sim.MouseMove(centre->first, centre->second);
        }
    }
    wxUIActionSimulator sim;
    std::string title;
    int ticks = 0;
    int focusedTicks = 0;
    /// The dialog was mapped at some tick.
    bool seen = false;
    /// The dialog got its keys.
    bool typed = false;
    /// The keyboard is given to the dialog itself instead of following the pointer to it: the
    /// pointer stays where it was when the dialog opened.
    bool pointerStays = false;

protected:
    virtual void answer() = 0;
};

/// Drives the modal save dialog: types a name into its name field and confirms.
class DialogDriver : public FileDialogDriver {
public:
    DialogDriver(std::string title, wxString name)
        : FileDialogDriver(std::move(title)), name(std::move(name)) {}
    wxString name;

protected:
    void answer() override {
        sim.KeyDown('A', wxMOD_CONTROL); // select what the name field holds
        sim.KeyUp('A', wxMOD_CONTROL);
        sim.Text(name.utf8_str());
        sim.Char(WXK_RETURN);
    }
};

/// Drives the modal open dialog: types the path into its location field and confirms, or, with
/// an empty path, presses Escape.
class OpenDialogDriver : public FileDialogDriver {
public:
    OpenDialogDriver(std::string title, wxString path)
        : FileDialogDriver(std::move(title)), path(std::move(path)) {}
    wxString path;

protected:
    void answer() override {
        if (path.empty()) {
            sim.Char(WXK_ESCAPE);
            return;
        }
        sim.KeyDown('L', wxMOD_CONTROL); // the location field
        sim.KeyUp('L', wxMOD_CONTROL);
        sim.Text(typedPath().utf8_str());
        sim.Char(WXK_RETURN);
    }

private:
    /// The path as typed: below the process's home it starts with "~/". The field lists each
    /// folder of the path as it is typed to complete it, and the toolkit's completion never frees
    /// the names it made for an entry that disappears from a folder it lists. The home belongs to
    /// this process alone; the system's temporary folder above it holds the homes of every other
    /// test process, which come and go while the path is typed.
    wxString typedPath() const {
        const wxString home = wxString::FromUTF8(processHome().string()) + "/";
        wxString below;
        if (path.StartsWith(home, &below))
            return "~/" + below;
        return path;
    }
};

} // namespace katest
