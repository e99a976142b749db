#pragma once

#include "commands/CustomProjectElement.h"

#include <map>

/// Switches the stack of application-level undo and redo to the project of the custom-project
/// element that was last reported active, and back to the active project's stack when that
/// element reports itself inactive (or is destroyed). Process-wide, created on first use and
/// never deleted. GUI thread only.
class CommandRegistryProjectController {
public:
    static CommandRegistryProjectController& getInstance();

    /// Connects to the element's ACTIVE, INACTIVE and PROJECT_CHANGED events (once per element).
    void addCustomProjectElement(CustomProjectElement* element);
    /// Disconnects them; when the element is the one last reported active, undo and redo go
    /// back to the active project's stack, as if it had reported INACTIVE.
    void removeCustomProjectElement(CustomProjectElement* element);

    /// The element last reported active, or null. Only compared, never used after its removal.
    const CustomProjectElement* getActiveElement() const { return active_; }

    SlotResult onCustomProjectElementActive(CustomProjectEventSlotData data);
    SlotResult onCustomProjectElementInActive(CustomProjectEventSlotData data);
    SlotResult onCustomProjectChange(CustomProjectEventSlotData data);

private:
    CommandRegistryProjectController() = default;

    CustomProjectElement* active_ = nullptr;
    /// The connections of each added element; erased on its removal, which the element makes
    /// before it goes, so an element made later at the same address is connected anew.
    std::map<const CustomProjectElement*, ScopedConnections> elementConnections_;
};
