#pragma once

#include <wx/string.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

#include <optional>
#include <string>

namespace katest {

/// The title of the top-level window that receives the display's keyboard input: the one
/// holding the input focus, or, while the focus follows the pointer (no window manager), the
/// one under the pointer. Empty when none does or there is no display. Asks the X server
/// itself: a native dialog is no toolkit window whose focus the toolkit tracks.
std::string focusedWindowTitle();

/// The centre, in screen coordinates, of a mapped top-level window with the title; none when no
/// such window is mapped.
std::optional<std::pair<int, int>> windowCentre(const std::string& title);

/// Gives the keyboard input back to the window under the pointer (a window that took the input
/// focus keeps it otherwise, as no window manager moves it).
void letKeyboardFollowPointer();

/// Drives the modal save dialog: once the dialog (titled `title`) is mapped it points at it (the
/// display has no window manager: the keyboard follows the pointer); once the dialog receives
/// the keyboard input, types a name into its name field and confirms. Presses Escape if the
/// dialog is still open long after, so a failure never hangs.
class DialogDriver : public wxTimer {
public:
    DialogDriver(std::string title, wxString name)
        : title(std::move(title)), name(std::move(name)) {
        Start(50);
    }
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
            // Typed once the dialog has held the keyboard for a while: a dialog that has just
            // been mapped may not have given its name field the focus yet.
            sim.KeyDown('A', wxMOD_CONTROL); // select what the name field holds
            sim.KeyUp('A', wxMOD_CONTROL);
            sim.Text(name.utf8_str());
            sim.Char(WXK_RETURN);
            typed = true;
        } else if (const auto centre = katest::windowCentre(title)) {
            katest::letKeyboardFollowPointer();
            sim.MouseMove(centre->first, centre->second);
        }
    }
    wxUIActionSimulator sim;
    std::string title;
    wxString name;
    int ticks = 0;
    int focusedTicks = 0;
    /// The dialog was mapped at some tick.
    bool seen = false;
    bool typed = false;
};

} // namespace katest
