/*
 * Ties a floating edit frame to the life of the project it shows. The constructor registers it as
 * an observer of the project registry, and the notice before the registries are cleared closes it.
 * A subclass fills a column, gets its button from `createCloseButton` and passes both to
 * `finishLayout`.
 */
#include "dialogs/KaManagerDialog.h"

#include "controls/KaButton.h"
#include "data/ProjectRegistry.h"
#include "gui/GuiSizes.h"
#include "uitexts/UiTexts.h"

#include <wx/panel.h>
#include <wx/sizer.h>
#include <wx/toplevel.h>

KaManagerDialog::KaManagerDialog(wxTopLevelWindow* parent, int id)
    : wxFrame(parent, id, wxString(), wxDefaultPosition, wxDefaultSize,
              wxBORDER_NONE | wxFRAME_FLOAT_ON_PARENT, "frame"),
      KaDialogBase(this) {
    setMoveable(true);
    setCloseOnEscape(true);
    setAutoCloseOnHiddenHierarchy(true);
    setAutoCloseOnParentMoveOrResize(true);
    projectRegistration = ProjectRegistry::enregisterObserver(this, true);
}

KaManagerDialog::~KaManagerDialog() {
    // Ends the registration while the object is still whole, so that the registry cannot notify a
    // partly destroyed dialog.
    projectRegistration.reset();
}

void KaManagerDialog::beforeClearRegistries(Project*) {
    close();
}

void KaManagerDialog::beforeCancel() {
    clear();
}

wxWindow* KaManagerDialog::createCloseButton() {
    KaButton* button = KaButton::createLabelButton(getContentPanel(), CLOSE_BUTTON_ID, uiText("OK"),
                                                   DARK_BUTTON_THEME);
    button->getStyles()->setScaledWidth(BUTTON_CTA_MIN_WIDTH_BASE);
    // wxWidgets caches the best size, so the new width counts in the layout only after the cached
    // value is dropped.
    button->InvalidateBestSize();
    return button;
}

void KaManagerDialog::finishLayout(wxSizer* column, wxWindow* closeButton) {
    auto* bottomRow = new wxBoxSizer(wxHORIZONTAL);
    // The spacer takes all spare width, which pushes the button to the right edge.
    bottomRow->AddStretchSpacer(1);
    bottomRow->Add(closeButton, 0, wxEXPAND);
    column->Add(bottomRow, 0, wxEXPAND);
    getContentPanel()->SetSizer(column);
    setPadding(DIALOG_PADDING_BASE);
}

// For a panel at y 100 with height 400 and an offset of 50, the top edge is 100 + 200 - 50 = 250.
// The point 50 pixels down the dialog then lies at 300, the panel's middle.
wxPoint KaManagerDialog::defaultPosition(const wxRect& managerScreenRect, int x, int offset) {
    return wxPoint(x, managerScreenRect.y + managerScreenRect.height / 2 - offset);
}
