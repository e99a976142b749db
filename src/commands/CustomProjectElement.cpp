/*
 * Registers an element with the project controller for its lifetime and turns its state changes
 * into events for its observers.
 */
#include "commands/CustomProjectElement.h"

#include "commands/CommandRegistryProjectController.h"

CustomProjectElement::CustomProjectElement() {
    // `getUsedProject` is still pure virtual here, so it must not be called during registration.
    CommandRegistryProjectController::getInstance().addCustomProjectElement(this);
}

CustomProjectElement::~CustomProjectElement() {
    CommandRegistryProjectController::getInstance().removeCustomProjectElement(this);
}

void CustomProjectElement::setCustomProjectActive(bool active) {
    notifyCustomProjectEvent(active ? CustomProjectEvent::ACTIVE : CustomProjectEvent::INACTIVE);
}

void CustomProjectElement::customProjectChanged() {
    notifyCustomProjectEvent(CustomProjectEvent::PROJECT_CHANGED);
}
