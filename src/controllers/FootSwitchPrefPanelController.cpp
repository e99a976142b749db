/*
 * Keeps the preference page's label and button display in step with the pedal. Connecting and
 * disconnecting share one slot, because showPedal reads the pedal's present handle instead of
 * relying on which event came. Pedal and page can be set in either order: showPedal does nothing
 * without a page, and handing over a page triggers it at once.
 */
#include "controllers/FootSwitchPrefPanelController.h"

#include "uitexts/UiTexts.h"

#include <utility>

FootSwitchPrefPanelController& FootSwitchPrefPanelController::getInstance() {
    static FootSwitchPrefPanelController instance;
    return instance;
}

void FootSwitchPrefPanelController::setFootSwitch(FootSwitch* pedal) {
    connections.clear();
    footSwitch = pedal;
    if (!pedal)
        return;
    using C = FootSwitchPrefPanelController;
    connections +=
        pedal->connectFootSwitchAction(FootSwitchAction::FS_CONNECT, &C::onFootSwitchConnect, this);
    connections += pedal->connectFootSwitchAction(FootSwitchAction::FS_DISCONNECT,
                                                  &C::onFootSwitchConnect, this);
}

ObserverRegistration
FootSwitchPrefPanelController::setFootswitchPrefPanel(FootSwitchPreferencePage* newPage) {
    page = newPage;
    if (!newPage)
        return {};
    // A pedal that connected before the page was opened would otherwise stay unseen until its next
    // connect or disconnect.
    showPedal();
    // A later page replaces this one; only this page's own end lets go of it.
    return ObserverRegistration([this, newPage] {
        if (page == newPage)
            page = nullptr;
    });
}

int FootSwitchPrefPanelController::definedButtons(const FootswitchModel& model) {
    const std::pair<const std::pair<int, int>&, FootSwitch::FSButton> buttons[] = {
        {model.left, FootSwitch::LEFT},
        {model.right, FootSwitch::RIGHT},
        {model.middle, FootSwitch::MIDDLE},
        {model.fourth, FootSwitch::FOURTH},
    };
    int defined = FootSwitch::NONE;
    // One value other than -1 is enough to define a button. With left {0, 1}, right {0, -1} and
    // the others {-1, -1} the result is LEFT | RIGHT.
    for (const auto& [test, bit] : buttons)
        if (test.first != -1 || test.second != -1)
            defined |= bit;
    return defined;
}

SlotResult FootSwitchPrefPanelController::onFootSwitchConnect(FootSwitchActionSlotData) {
    showPedal();
    return SlotResult::NEXT_SLOT;
}

void FootSwitchPrefPanelController::showPedal() {
    if (!page)
        return;
    const FootSwitch* pedal = footSwitch.get();
    const FootSwitch::FootswitchHandle* handle = pedal ? pedal->getHandle() : nullptr;
    // A handle whose device is null counts as no pedal, so a model name is shown only while there
    // is a device behind it.
    if (!handle || !handle->device) {
        page->setFSInfoLabel(uiText("NO_FOOTSWITCH_AVAILABLE"));
        page->setKeys(FootSwitch::NONE);
        return;
    }
    // The model names are the program's own table, in ASCII.
    page->setFSInfoLabel(wxString::FromUTF8(handle->model.name));
    page->setKeys(definedButtons(handle->model));
}
