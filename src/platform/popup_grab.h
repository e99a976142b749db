#pragma once

class wxWindow;

namespace platform {

/// Lets a shown popup see presses outside the program, as the toolkit's own menus do: the
/// pointer is grabbed for the popup's window with the program's own windows still receiving
/// their events, so that a press on another program's window or on the desktop reaches the
/// popup (at a position outside it) and nothing else. Nothing when the popup is not mapped yet
/// or the pointer is grabbed already (a capture of the program, another grab). True while the
/// popup holds the grab. GUI thread only.
bool grabPointerForPopup(wxWindow& popup);
/// Ends the grab the popup took; nothing when it holds none.
void releasePointerForPopup(wxWindow& popup);

} // namespace platform
