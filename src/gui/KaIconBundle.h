#pragma once

#include <wx/iconbndl.h>

/// The application icons (the logo at 16, 32, 48, 64, 128 and 256 pixels) that the main window
/// and the dialogs set as their icons. Built on first use on the GUI thread; lives until the
/// process ends.
class KaIconBundle : public wxIconBundle {
public:
    static KaIconBundle& getInstance();
    const wxIconBundle& getIcons() const { return *this; }

private:
    KaIconBundle();
};
