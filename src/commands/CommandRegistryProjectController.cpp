/*
 * Follows elements that work on a project of their own and points application-level undo and redo
 * at the project of the active one. Adding an element connects its three events to the slots
 * below, which share `active_`: the slot for activation sets it, and the other two act only for
 * the element stored there. The switch itself goes through the registry's `setDefaultStackFor` and
 * `unsetDefaultStack`.
 */
#include "commands/CommandRegistryProjectController.h"

#include "commands/CommandRegistry.h"

CommandRegistryProjectController& CommandRegistryProjectController::getInstance() {
    static auto* instance = new CommandRegistryProjectController;
    return *instance;
}

void CommandRegistryProjectController::addCustomProjectElement(CustomProjectElement* element) {
    // A second set of connections would run each slot twice per event.
    if (!element || elementConnections_.count(element))
        return;
    using C = CommandRegistryProjectController;
    ScopedConnections& connections = elementConnections_[element];
    connections += element->connectCustomProjectEvent(CustomProjectEvent::ACTIVE,
                                                      &C::onCustomProjectElementActive, this);
    connections += element->connectCustomProjectEvent(CustomProjectEvent::INACTIVE,
                                                      &C::onCustomProjectElementInActive, this);
    connections += element->connectCustomProjectEvent(CustomProjectEvent::PROJECT_CHANGED,
                                                      &C::onCustomProjectChange, this);
}

void CommandRegistryProjectController::removeCustomProjectElement(CustomProjectElement* element) {
    if (!element)
        return;
    elementConnections_.erase(element);
    // An element that dies while active would otherwise leave undo on its project for good.
    if (element == active_) {
        active_ = nullptr;
        CommandRegistry::unsetDefaultStack();
    }
}

SlotResult
CommandRegistryProjectController::onCustomProjectElementActive(CustomProjectEventSlotData data) {
    if (auto* element = dynamic_cast<CustomProjectElement*>(data.sender)) {
        active_ = element;
        CommandRegistry::setDefaultStackFor(element->getUsedProject());
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult
CommandRegistryProjectController::onCustomProjectElementInActive(CustomProjectEventSlotData data) {
    auto* element = dynamic_cast<CustomProjectElement*>(data.sender);
    // If B reports active before A reports inactive, `active_` is already B, so A's late event
    // must not take undo away from B's project.
    if (element && element == active_) {
        active_ = nullptr;
        CommandRegistry::unsetDefaultStack();
    }
    return SlotResult::NEXT_SLOT;
}

SlotResult
CommandRegistryProjectController::onCustomProjectChange(CustomProjectEventSlotData data) {
    auto* element = dynamic_cast<CustomProjectElement*>(data.sender);
    // A change in another element needs no action now: its project is read afresh when it reports
    // active.
    if (element && element == active_)
        CommandRegistry::setDefaultStackFor(element->getUsedProject());
    return SlotResult::NEXT_SLOT;
}
