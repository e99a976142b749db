#pragma once

/// Marker of the top-level windows that contain scroll areas (the main window and dialogs):
/// the mouse wheel scrolls an area only when it lies under the same such window as the window
/// under the pointer.
class ScrollBarSupport {
public:
    virtual ~ScrollBarSupport() = default;
};
