#pragma once

#include "data/Subscription.h"
#include "utils/EnumNames.h"
#include "utils/ObserverRegistration.h"

#include <functional>
#include <memory>
#include <vector>

class Project;
class ProjectEvent;
class ProjectRegistryObserver;

/// The registered projects. Process-wide; mutations on the GUI thread.
class ProjectRegistry {
public:
    /// Called with a project right after it is registered and right before it is unregistered;
    /// the command layer installs hooks that create and remove the project's command stack
    /// (`CommandRegistry::installProjectHooks`). Without a create hook `create` refuses.
    using StackHook = std::function<void(const std::shared_ptr<Project>&)>;
    static void setCommandStackHooks(StackHook onCreate, StackHook onRemove);
    /// For programs of the model alone, without the command layer (the model's own tests, the
    /// project writer's): projects are created without command stacks, by choice.
    static void installWithoutCommandStacks();
    /// Whether a create hook is installed.
    static bool hasCommandStackHooks();

    /// A new registered project with its root code ("Codes"), memo code and AI memo code, the
    /// latter two each with an empty comment memo. Calls the create hook and sends
    /// `afterCreateProject`; the project is not made active. Throws std::logic_error, creating
    /// nothing, while no create hook is installed.
    static std::shared_ptr<Project> create(ProjectType type);
    static std::shared_ptr<Project> create();

    /// For a registered project: `beforeDeleteProject`, `clearRegistries`, the remove hook,
    /// unregistering, `afterDeleteProject`. Does nothing for an unregistered project.
    static void remove(const std::shared_ptr<Project>& project);

    /// Removes every entry of the project from every registry (with their notices), between
    /// `beforeClearRegistries` and `afterClearRegistries`.
    static void clearRegistries(const std::shared_ptr<Project>& project);

    /// Gives the memo code and the AI memo code an empty comment memo when they have none.
    static void ensureSpecialCodeComments(const std::shared_ptr<Project>& project);

    /// After loading or building a project: recomputes its empty flag and sends
    /// `afterInitProject` (subject to the delivery rules).
    static void afterInitNotification(const std::shared_ptr<Project>& project);
    /// Sets the project's empty flag from what it holds now (texts, groups, AI dialogs, codes
    /// below the root); an unchanged flag sends nothing. For the GUI's observers of created and
    /// deleted items, so that a project filled in the running session counts as filled.
    static void updateEmpty(const std::shared_ptr<Project>& project);

    static bool isRegistered(const Project* project);
    static std::vector<std::shared_ptr<Project>> getProjects();

    /// Registers the observer (true: active projects only); it stays registered while the
    /// returned registration lives (keep it as a member) or until `deregisterObserver`.
    [[nodiscard]] static ObserverRegistration enregisterObserver(ProjectRegistryObserver* observer,
                                                                 bool activeOnly);
    [[nodiscard]] static ObserverRegistration enregisterObserver(ProjectRegistryObserver* observer,
                                                                 const Subscription& subscription);
    static void deregisterObserver(ProjectRegistryObserver* observer);

    /// Sends the before and after project-event notices (used by `ProjectMutator`).
    static void beforeUpdateNotification(const std::shared_ptr<ProjectEvent>& event);
    static void afterUpdateNotification(const std::shared_ptr<ProjectEvent>& event);
};
