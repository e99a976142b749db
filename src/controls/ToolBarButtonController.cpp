/*
 * Keeps the images of registered buttons as wide as the tool bar's icons. setToolBar connects to
 * one tool bar's width signal; the slot takes the width from the signal's sender, and
 * applyIconWidth passes it to the buttons. Buttons are held weakly, so their owners may destroy
 * them, and each use checks the reference first.
 */
#include "controls/ToolBarButtonController.h"

#include "controls/KaButton.h"

#include <algorithm>

ToolBarButtonController& ToolBarButtonController::getInstance() {
    static ToolBarButtonController* instance = new ToolBarButtonController;
    return *instance;
}

void ToolBarButtonController::addButton(KaButton* button) {
    if (!button)
        return;
    // The list only grows while buttons live; the references of destroyed ones are dropped
    // here, so a long run of panels that come and go keeps it short.
    buttons.erase(std::remove_if(buttons.begin(), buttons.end(),
                                 [](const wxWeakRef<KaButton>& ref) { return !ref; }),
                  buttons.end());
    buttons.emplace_back(button);
}

void ToolBarButtonController::setToolBar(IconWidthSource* bar) {
    // Cleared before the new connection is made, so that the previous tool bar no longer drives
    // the buttons; with null the list stays empty.
    connections.clear();
    toolBar = bar;
    if (bar)
        connections +=
            bar->connectToolBarAction(ToolBarAction::ICON_WIDTH_CHANGED,
                                      &ToolBarButtonController::onToolbarIconWidthChanged, this);
}

void ToolBarButtonController::applyIconWidth(int width) {
    for (const wxWeakRef<KaButton>& ref : buttons) {
        if (KaButton* button = ref.get())
            button->setImageSize(BaseSize<wxSize>(wxSize(width, width)));
    }
}

std::size_t ToolBarButtonController::countLiveButtons() const {
    return static_cast<std::size_t>(std::count_if(
        buttons.begin(), buttons.end(), [](const wxWeakRef<KaButton>& ref) { return !!ref; }));
}

SlotResult ToolBarButtonController::onToolbarIconWidthChanged(ToolBarActionSlotData data) {
    // A sender of another type casts to null and changes nothing; a width of 23.9 becomes 23.
    auto* source = dynamic_cast<IconWidthSource*>(data.sender);
    if (source)
        applyIconWidth(static_cast<int>(source->getRectIconWidth()));
    return SlotResult::NEXT_SLOT;
}
