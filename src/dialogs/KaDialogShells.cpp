/*
 * Each constructor first creates the wx window with its fixed border style and then sets up its
 * KaDialogBase part, whose setters decide how the shell closes and where it appears.
 */
#include "dialogs/KaDialogShells.h"

KaPopupWindow::KaPopupWindow(wxTopLevelWindow* parent, int /*id*/)
    : wxDialog(parent, wxID_ANY, wxEmptyString, wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxSTAY_ON_TOP, "dialog"),
      KaDialogBase(this) {
    setAutoCloseOnClick(true, false);
    setAutoCloseOnParentMoveOrResize(true);
    setAutoCloseOnHiddenHierarchy(true);
    setCloseOnEscape(true);
}

KaNonOwnedDialog::KaNonOwnedDialog(int id, const wxString& title)
    : wxDialog(nullptr, id, title, wxDefaultPosition, wxDefaultSize,
               wxBORDER_NONE | wxDIALOG_NO_PARENT, "dialog"),
      KaDialogBase(this) {
    setCentreOnFirstView(true);
}

// wxFRAME_FLOAT_ON_PARENT needs a real parent window: wxWidgets does not accept the style with a
// null parent.
KaFrame::KaFrame(wxTopLevelWindow* parent, int /*id*/, const wxString& title)
    : wxFrame(parent, wxID_ANY, title, wxDefaultPosition, wxDefaultSize,
              wxDEFAULT_FRAME_STYLE | wxFRAME_FLOAT_ON_PARENT, "frame"),
      KaDialogBase(this) {
    setCloseOnW(true);
    addIcon();
}
