/*
 * Keeps an object's current and previous element style and its registration with the controller,
 * whose passes drive the updates and hooks. The autoUpdate flag mirrors the registration, so the
 * destructor knows whether a pointer has to be taken out of the controller's lists.
 */
#include "gui/ElementStyleAwareness.h"

#include "gui/ElementStyleAwarenessController.h"

ElementStyleAwareness::ElementStyleAwareness()
    : previousStyle(ElementStyleAwarenessController::getInstance().getElementStyle()),
      currentStyle(previousStyle) {}

ElementStyleAwareness::~ElementStyleAwareness() {
    if (autoUpdate)
        ElementStyleAwarenessController::getInstance().removeElementStyleAwarenessComponent(this);
}

void ElementStyleAwareness::enableElementStyleAutoUpdate(bool priority) {
    // A repeated call stops here, even with another priority: the object stays in the list it
    // first joined.
    if (autoUpdate)
        return;
    auto& controller = ElementStyleAwarenessController::getInstance();
    if (priority)
        controller.addPriorityComponent(this);
    else
        controller.addElementStyleAwarenessComponent(this);
    autoUpdate = true;
}

void ElementStyleAwareness::disableElementStyleAutoUpdate() {
    if (!autoUpdate)
        return;
    ElementStyleAwarenessController::getInstance().removeElementStyleAwarenessComponent(this);
    autoUpdate = false;
}

void ElementStyleAwareness::updateElementStyle(const ElementStyleEvent& event) {
    // The old value has to be saved before it is overwritten. After a forced change to the same
    // style both fields are equal.
    previousStyle = currentStyle;
    currentStyle = event.getElementStyle();
}
