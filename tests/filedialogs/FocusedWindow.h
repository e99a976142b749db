#pragma once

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

} // namespace katest
