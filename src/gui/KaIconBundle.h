#pragma once

#include <wx/iconbndl.h>

/// The application icons (the logo at 16, 32, 48, 64, 128 and 256 pixels) that the main window
/// and the dialogs set as their icons. Built on first use on the GUI thread; lives until the
/// process ends.
class KaIconBundle : public wxIconBundle {
public:
    /// The largest side among the small icons.
    static constexpr int SMALL_ICON_MAX_SIDE = 64;

    static KaIconBundle& getInstance();
    const wxIconBundle& getIcons() const { return *this; }
    /// The icons up to `SMALL_ICON_MAX_SIDE` pixels (title bars and task lists), the same images
    /// as in `getIcons`: about a tenth of the set's pixels.
    const wxIconBundle& getSmallIcons() const { return smallIcons; }

private:
    KaIconBundle();

    wxIconBundle smallIcons;
};
