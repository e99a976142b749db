#include "dialogs/KaManagerDialog.h"

#include "controls/KaButton.h"
#include "data/ProjectRegistry.h"
#include "gui/GuiSizes.h"
#include "uitexts/UiTexts.h"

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
    button->InvalidateBestSize();
    return button;
}

wxPoint KaManagerDialog::defaultPosition(const wxRect& managerScreenRect, int x, int offset) {
    return wxPoint(x, managerScreenRect.y + managerScreenRect.height / 2 - offset);
}
