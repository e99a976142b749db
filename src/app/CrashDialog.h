#pragma once

#include "dialogs/MessageDlg.h"

class KaButton;
class KaCheckBox;
class wxTopLevelWindow;

/// The dialog of a start after a crash, a message box: the apology, what the user can do (reopen
/// the project state the crashed run wrote last, find the automatic backups, send a crash
/// report), the check box against the crash report and the buttons. With something to reopen
/// the buttons are "Don't reopen" (wxID_CANCEL, also Escape and the window's close) and
/// "Reopen" (wxID_OK, focused when the dialog shows); otherwise a single OK (wxID_OK). Like
/// every message box it floats above its parent (the main window), is activated when it shows
/// and keeps the keyboard: Tab goes round the buttons and the check box. When the crashed run
/// ended while it was opening a project (`loadingFile` not empty), the dialog names that file
/// and focuses "Don't reopen" instead: a file that ended the program while it was read will
/// most likely end it again. GUI thread only.
class CrashDialog : public MessageDlg {
public:
    CrashDialog(wxTopLevelWindow* parent, bool canReopen, const wxString& loadingFile = {});

    /// "Don't send a crash report" is ticked.
    bool isReportDeclined() const;
    KaCheckBox* getReportCheckBox() const { return reportBox; }
    KaButton* getReopenButton() const { return reopenButton; }
    /// Null without something to reopen.
    KaButton* getDontReopenButton() const { return dontReopenButton; }

private:
    KaCheckBox* reportBox = nullptr;
    KaButton* reopenButton = nullptr;
    KaButton* dontReopenButton = nullptr;
};
