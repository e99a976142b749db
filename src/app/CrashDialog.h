#pragma once

#include <wx/dialog.h>

class wxKeyEvent;
class KaCheckBox;
class wxButton;

/// The dialog of a start after a crash: the apology, what the user can do (reopen the project
/// state the crashed run wrote last, find the automatic backups, send a crash report), the
/// check box against the crash report and the buttons. With something to reopen the buttons are
/// "Reopen" (the default, answering wxID_OK) and "Don't reopen" (wxID_CANCEL, also Escape and the
/// window's close); otherwise a single OK. GUI thread only.
class CrashDialog : public wxDialog {
public:
    CrashDialog(wxWindow* parent, bool canReopen);

    /// "Don't send a crash report" is ticked.
    bool isReportDeclined() const;
    KaCheckBox* getReportCheckBox() const { return reportBox; }
    wxButton* getReopenButton() const { return reopenButton; }
    /// Null without something to reopen.
    wxButton* getDontReopenButton() const { return dontReopenButton; }

    /// Moves the keyboard focus from `from` (by default the window the toolkit reports as
    /// focused) to the next (or previous) of the check box and the buttons, wrapping around;
    /// Tab and Shift+Tab do this, as the painted check box is outside the toolkit's own focus
    /// chain. From a window that is none of them the focus goes to the check box.
    void moveFocus(bool forward, const wxWindow* from = nullptr);

private:
    void onCharHook(wxKeyEvent& event);

    KaCheckBox* reportBox = nullptr;
    wxButton* reopenButton = nullptr;
    wxButton* dontReopenButton = nullptr;
};
