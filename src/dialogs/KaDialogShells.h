#pragma once

#include "dialogs/KaDialogBase.h"

#include <wx/dialog.h>
#include <wx/frame.h>

/// A border-less popup over a top-level window; closes on Escape, on a click outside and when
/// its parent moves, resizes or is hidden.
class KaPopupWindow : public wxDialog, public KaDialogBase {
public:
    /// The id is not used: popups always take a fresh one.
    KaPopupWindow(wxTopLevelWindow* parent, int id = wxID_ANY);
};

/// A border-less dialog without a parent window, centred on its first view.
class KaNonOwnedDialog : public wxDialog, public KaDialogBase {
public:
    KaNonOwnedDialog(int id, const wxString& title);
};

/// A tool frame with a caption over a top-level window; closes on Ctrl+W. Set modal it is
/// pseudo-modal.
class KaFrame : public wxFrame, public KaDialogBase {
public:
    /// The id is not used: frames always take a fresh one.
    KaFrame(wxTopLevelWindow* parent, int id, const wxString& title);
};
