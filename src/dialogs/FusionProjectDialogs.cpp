/*
 * Builds the boxes of a project merge on the stack and runs each one to its end, so a box and its
 * controls are gone when the call returns. The button id is passed back unchanged, and the
 * identifier is written to the caller's string only after OK. While the identifier box runs, a
 * file-level pointer makes it reachable from outside.
 */
#include "dialogs/FusionProjectDialogs.h"

#include "controls/KaTextCtrl.h"
#include "gui/Fonts.h"
#include "gui/GuiSizes.h"
#include "uitexts/UiTexts.h"
#include "utils/Converter.h"
#include "utils/PrefIds.h"

#include <wx/sizer.h>

namespace {

// Points into the stack frame of `showIdentificatorDialog`, so it is valid only while `open` runs
// there.
MessageDlg* shownIdentificatorDialog = nullptr;

/// Whether the window is the field or lies inside it.
bool isInside(const wxWindow* window, const wxWindow* field) {
    // Walks up the parents because the focus may sit on a child of the field; a null window, when
    // nothing has the focus, gives false.
    for (; window; window = window->GetParent())
        if (window == field)
            return true;
    return false;
}

} // namespace

int FusionProjectDialogs::showExplanationDialog(wxTopLevelWindow* parent) {
    // Silenced: the remembered answer, without building the box.
    if (const auto answer =
            MessageDlg::getSuppressedAnswer(PREFID_FUSION_PROJECT_HINT, MessageDlg::OK))
        return *answer;
    MessageDlg box(parent, wxString(), MessageDlg::OK);
    box.setMinSize(BaseSize<wxSize>(wxSize(400, -1)));
    box.addLabel(uiText("FUSION_PROJECT_NOUN"), FontName::MESSAGE, ZERO_BASE, false);
    box.addLabel(uiText("FUSION_PROJECT_INFO_1"), MESSAGE_DIALOG_LABEL_MARGIN_TOP, false);
    box.addLabel(uiText("FUSION_PROJECT_INFO_2"), MESSAGE_DIALOG_LABEL_MARGIN_TOP, true);
    for (const char* key :
         {"FUSION_PROJECT_INFO_3", "FUSION_PROJECT_INFO_4", "FUSION_PROJECT_INFO_5"})
        box.addLabel(uiText(key), ZERO_BASE, true);
    // The box has only an OK button, so Escape gets an id of its own and callers can tell it from
    // OK.
    box.setEscapeCloseAction(MessageDlg::ID_CANCEL);
    return box.open(PREFID_FUSION_PROJECT_HINT);
}

int FusionProjectDialogs::showIdentificatorDialog(wxTopLevelWindow* parent, kastr& identificator) {
    MessageDlg box(parent, wxString(), MessageDlg::OK_CANCEL);
    box.setMinSize(BaseSize<wxSize>(wxSize(300, -1)));
    box.addLabel(uiText("FUSION_PROJECT_IDENTIFICATOR_HEADLINE"), FontName::MESSAGE, ZERO_BASE,
                 false);
    box.addLabel(uiText("FUSION_PROJECT_IDENTIFICATOR_MESSAGE"), MESSAGE_DIALOG_LABEL_MARGIN_TOP,
                 false);
    // Without `wxTE_PROCESS_ENTER` the field would not send the Enter event bound below.
    auto* field =
        new KaTextCtrl(box.getControlPanel(), wxID_ANY, Converter::kastr2wxstr(identificator),
                       wxBORDER_NONE | wxTE_PROCESS_ENTER);
    box.addControl(field, MESSAGE_DIALOG_CONTROL_MARGIN_TOP, wxSizerFlags(0).Expand().Border(0));
    box.setFocusWindowAfterShow(field);
    // Enter in the field confirms; the field also reports Enter when it loses the focus after a
    // change, which must not confirm (the focus went to Cancel, say).
    field->Bind(wxEVT_TEXT_ENTER, [&box, field](wxCommandEvent&) {
        if (box.isOpen() && isInside(wxWindow::FindFocus(), field))
            box.close(MessageDlg::ID_OK);
    });
    shownIdentificatorDialog = &box;
    const int answer = box.open();
    shownIdentificatorDialog = nullptr;
    if (answer == MessageDlg::ID_OK) {
        wxString value = field->GetValue();
        // Removes the break characters without putting a space in their place: "a\r\nb" becomes
        // "ab".
        value.Replace("\r", "");
        value.Replace("\n", "");
        identificator = Converter::wxstr2kastr(value);
    }
    return answer;
}

int FusionProjectDialogs::showDifferences(
    wxTopLevelWindow* parent, const FusionProjectDifferenceDlg::TextDifferences& texts,
    const FusionProjectDifferenceDlg::DialogDifferences& dialogs) {
    FusionProjectDifferenceDlg box(parent, texts, dialogs);
    return box.open();
}

MessageDlg* FusionProjectDialogs::getShownIdentificatorDialog() {
    return shownIdentificatorDialog;
}
