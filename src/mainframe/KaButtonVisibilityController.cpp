/*
 * Both triggers, the button signal in onButtonPressed and the key-down event in handleEvent, end
 * in hideAndShow and raise the signal only after it, so observers find the new layout in place; a
 * direct call of hideAndShow raises none. The guards differ: the key is passed on unless the first
 * window to hide is shown, while a button press switches unconditionally. Windows, sizers and
 * buttons are held as raw pointers, so they have to outlive the last switch.
 */
#include "mainframe/KaButtonVisibilityController.h"

#include "controls/KaButton.h"
#include "input/HotkeyManager.h"

#include <wx/event.h>
#include <wx/sizer.h>
#include <wx/window.h>

#include <algorithm>

KaButtonVisibilityController::KaButtonVisibilityController() = default;
KaButtonVisibilityController::~KaButtonVisibilityController() = default;

void KaButtonVisibilityController::setKeyId(const wxString& id) {
    keyId = id;
    keyCatcher = GlobalEventManager::catchEvents(this, wxEVT_KEY_DOWN);
}

void KaButtonVisibilityController::setButtonToHide(KaButton* button) {
    buttonToHide = button;
    // Drops the connection to an earlier button, so that only the current one triggers the switch;
    // with null none is left.
    connections.clear();
    if (button)
        connections += button->connectKaButtonAction(
            KaButtonAction::PRESSED, &KaButtonVisibilityController::onButtonPressed, this);
}

void KaButtonVisibilityController::addWindowToHide(wxWindow* window) {
    windowsToHide.push_back(window);
    addWindowToDoubleBuffer(window);
    if (window && window->GetParent())
        addWindowToDoubleBuffer(window->GetParent());
}

void KaButtonVisibilityController::addWindowToShow(wxWindow* window) {
    windowsToShow.push_back(window);
    addWindowToDoubleBuffer(window);
    if (window && window->GetParent())
        addWindowToDoubleBuffer(window->GetParent());
}

void KaButtonVisibilityController::addWindowToDoubleBuffer(wxWindow* window) {
    // A window double-buffered by its owner keeps it: the switch must not turn it off.
    if (!window || window->IsDoubleBuffered())
        return;
    // A parent shared by several windows is listed once.
    if (std::find(windowsToDoubleBuffer.begin(), windowsToDoubleBuffer.end(), window) ==
        windowsToDoubleBuffer.end())
        windowsToDoubleBuffer.push_back(window);
}

bool KaButtonVisibilityController::isActive() const {
    return buttonToHide && buttonToHide->IsShown();
}

// The order matters: buffering goes on before the first change and off after the last, and the
// sizers are laid out once visibility is settled, as a wxSizer by default gives hidden windows no
// space.
void KaButtonVisibilityController::hideAndShow() {
    for (wxWindow* window : windowsToDoubleBuffer)
        window->SetDoubleBuffered(true);
    if (buttonToHide)
        buttonToHide->Hide();
    for (wxWindow* window : windowsToHide)
        window->Hide();
    if (buttonToShow)
        buttonToShow->Show();
    for (wxWindow* window : windowsToShow)
        window->Show();
    for (wxSizer* sizer : sizers)
        sizer->Layout();
    for (wxWindow* window : windowsToDoubleBuffer)
        window->SetDoubleBuffered(false);
}

SlotResult KaButtonVisibilityController::onButtonPressed(KaButtonActionSlotData) {
    hideAndShow();
    notifyKaButtonVisibilityControllerAction(
        KaButtonVisibilityControllerAction::VISIBILITY_SWITCHED);
    return SlotResult::NEXT_SLOT;
}

bool KaButtonVisibilityController::handleEvent(wxEvent& event) {
    if (event.GetEventType() != wxEVT_KEY_DOWN || keyId.empty())
        return true;
    HotkeyManager* hotkeys = HotkeyManager::getInstance();
    auto* key = dynamic_cast<wxKeyEvent*>(&event);
    if (!hotkeys || !key || !hotkeys->isHotkeyEvent(*key, keyId))
        return true;
    // The partner of the pair takes the key while this side has nothing shown to hide.
    if (windowsToHide.empty() || !windowsToHide.front()->IsShown())
        return true;
    hideAndShow();
    notifyKaButtonVisibilityControllerAction(
        KaButtonVisibilityControllerAction::VISIBILITY_SWITCHED);
    return false;
}
