#pragma once

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/string.h>

#include <string>

class KaButton;
class KaDialogBase;
class KaExtendedLabel;
class KaTextCtrl;
class SecretValue;
class wxBoxSizer;
class wxDialog;
class wxPGFComponent;
class wxWindow;

/// The parts the account dialogs share: their header, fields, toggle, hints and links, and the
/// way a submit reads and checks the input. GUI thread only.
namespace accountdlg {

/// The window ids the account dialogs give their controls.
constexpr int CLOSE_BUTTON_ID = 5001;
constexpr int EMAIL_FIELD_ID = 199;
constexpr int PASSWORD_FIELD_ID = 201;
constexpr int VERIFY_FIELD_ID = 206;

/// The toolkit styles of every account dialog: no border, on top of other windows.
long dialogStyle();
/// Modal, centred on every opening, Escape cancels, moved by its drag areas.
void applyDialogSettings(KaDialogBase& dialog);

/// The header's close button (cancels): the white cross with the "Cancel" tool tip.
KaButton* createCloseButton(wxWindow* parent);
/// The header row: the title in the headline font (a drag area of the dialog), a stretching
/// space and the close button.
wxBoxSizer* createHeaderRow(KaExtendedLabel* title, KaButton* closeButton);
/// The dialog's title label in the headline font.
KaExtendedLabel* createTitleLabel(KaDialogBase& dialog, const wxString& text);
/// A masked field as high as a button, sending Enter, with a non-empty validator.
KaTextCtrl* createPasswordField(wxWindow* parent, int id);
/// The hidden "Remember access" toggle acting as a check box.
KaButton* createRememberToggle(wxWindow* parent);
/// A hidden hint: a ballot X, a blank and the text, in the validation error colour.
KaExtendedLabel* createMismatchHint(wxWindow* parent, const wxString& text);
/// A painted text in the small font, 28 px high; with a hover colour it is a link with the
/// hand cursor.
wxPGFComponent* createLink(wxWindow* parent, int id, const wxString& text, const wxColour& colour,
                           const wxColour& hovered = wxNullColour);

/// Runs the validator of every text field among the panel's children, each field's own first,
/// then those of its children; all run. True when all passed.
bool validateFields(wxWindow* panel);
/// The validation message over the dialog (no hint key); the dialog and its input stay.
void refuse(wxDialog& dialog, const wxString& textKey);
/// The field's text as UTF-8 bytes in a wiping value (empty when it cannot be converted);
/// the plain text read is wiped.
SecretValue readSecret(const KaTextCtrl* field);
std::string readUtf8(const KaTextCtrl* field);
/// Shows or hides the hint; true when its visibility changed.
bool showHint(KaExtendedLabel* hint, bool shown);
/// Both texts are non-empty and differ (whole texts, case-sensitive). The texts read are
/// wiped.
bool fieldsDiffer(const KaTextCtrl* first, const KaTextCtrl* second);
/// Both texts are non-empty and equal (case-sensitive). The texts read are wiped.
bool fieldsMatch(const KaTextCtrl* first, const KaTextCtrl* second);

} // namespace accountdlg
