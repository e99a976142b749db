#pragma once

#include "utils/EnumNames.h"
#include "utils/SignalHub.h"

#include <memory>

class Project;

KA_SIGNAL_HUB(CustomProjectEvent);

/// A user-interface element that may work on a project of its own (an editor of a temporary
/// project, for example). While it reports itself active, application-level undo and redo act
/// on its project's stack (`CommandRegistryProjectController`).
///
/// It registers with the controller when constructed and deregisters when destroyed. It raises
/// ACTIVE and INACTIVE through `setCustomProjectActive`, and PROJECT_CHANGED when
/// `getUsedProject` starts returning another project. GUI thread only.
class CustomProjectElement : public CustomProjectEventObserveable {
public:
    CustomProjectElement();
    ~CustomProjectElement() override;
    CustomProjectElement(const CustomProjectElement&) = delete;
    CustomProjectElement& operator=(const CustomProjectElement&) = delete;

    /// The project the element works on; may be empty.
    virtual std::shared_ptr<Project> getUsedProject() = 0;

    /// Raises ACTIVE (true) or INACTIVE (false).
    void setCustomProjectActive(bool active);
    /// Raises PROJECT_CHANGED.
    void customProjectChanged();
};
