#pragma once

#include <functional>

class wxTopLevelWindow;

namespace platform {

/// Lets the first showing of the top-level window map it at once. Under an X11 window manager
/// the toolkit otherwise holds a window's first showing back until the window manager has told
/// the sizes of its frame, and then lays the window out at 2 x 1 pixels first (a menu bar in it
/// warns on standard error that its menus lack room), and the window is mapped only after
/// whatever was shown meanwhile: a dialog opened right after the main window's showing ends up
/// below it. The window's size is corrected when the frame sizes arrive. Call before the first
/// showing; GUI thread only.
void showWithoutWaitingForTheFrame(wxTopLevelWindow& window);

/// Calls `onRequest` whenever the window manager asks the window to close, before the toolkit's
/// own handler decides what to do with the request: that handler drops it without a word while
/// the window is disabled or while it counts a modal dialog as open. When `onRequest` returns
/// true it has taken the request (the toolkit's handler does not run); otherwise the toolkit
/// handles it as usual. GUI thread only; the watch ends with the window.
void watchCloseRequests(wxTopLevelWindow& window, std::function<bool()> onRequest);

} // namespace platform
