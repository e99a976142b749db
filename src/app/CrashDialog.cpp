/*
 * Builds the crash message box from top to bottom: labels, the report check box, then one or two
 * buttons. canReopen decides which buttons exist, and together with loadingFile which one gets the
 * focus.
 */
#include "app/CrashDialog.h"

#include "controls/KaButton.h"
#include "controls/KaCheckBox.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "uihooks/UserMessages.h"
#include "uitexts/UiTexts.h"

CrashDialog::CrashDialog(wxTopLevelWindow* parent, bool canReopen, const wxString& loadingFile)
    : MessageDlg(parent, wxString(), MessageDlg::NONE) {
    addLabel(uiText("CRASH_INTRO"), FontName::MESSAGE, ZERO_BASE, false);
    if (!loadingFile.empty()) {
        wxString text = uiText("CRASH_DURING_LOAD");
        text.Replace("%file%", messageUserText(loadingFile));
        addLabel(text, FontName::TEXT, MESSAGE_DIALOG_LABEL_MARGIN_TOP, false);
    }
    addLabel(uiText("CRASH_MESSAGE"), FontName::TEXT, MESSAGE_DIALOG_LABEL_MARGIN_TOP, false);

    reportBox = new KaCheckBox(getControlPanel(), wxID_ANY, uiText("CRASH_HINT"));
    reportBox->adaptToDarkBackground();
    reportBox->setFont(FontName::TEXT);
    // Unticked means a report is wanted, so declining takes a deliberate tick.
    reportBox->setChecked(false);
    addControl(reportBox, MESSAGE_DIALOG_CONTROL_MARGIN_TOP, wxSizerFlags(0).Expand());

    addButtonSpace();
    if (canReopen) {
        dontReopenButton = addButton(wxID_CANCEL, "CRASH_DONT_REOPEN");
        reopenButton = addButton(wxID_OK, "CRASH_REOPEN");
        setDefaultCloseAction(wxID_CANCEL);
    } else {
        // The single OK is kept in reopenButton too, so getReopenButton() is set in both cases.
        reopenButton = addButton(wxID_OK, "OK");
        setDefaultCloseAction(wxID_OK);
    }
    // Without canReopen there is no wxID_CANCEL button, so a loading file alone must not move the
    // focus there.
    setFocusButtonAfterShow(canReopen && !loadingFile.empty() ? wxID_CANCEL : wxID_OK);
}

bool CrashDialog::isReportDeclined() const {
    return reportBox->isChecked();
}
