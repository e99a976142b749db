#pragma once

#include "utils/ObserverRegistration.h"

#include <memory>
#include <optional>

class Command;
class CommandEvent;
class CommandObserver;
class CommandStack;
class CommandStackEvent;
class CommandStackObserver;
class Project;
struct Subscription;

/// The process-wide map from projects to their command stacks and the single entry through
/// which commands reach a stack. It delivers command and stack events to subscribed observers,
/// hands out group ids and decides which stack the application-level undo and redo use: the
/// active project's, or while an element that works on a project of its own is active, that
/// project's (`setDefaultStackFor`).
///
/// Every operation that takes a project looks its stack up first; a null project logs "Null
/// project passed to findCommandStack" and a project without stack logs "No CommandStack found
/// for project ID <id>", and the operation then does nothing and returns its neutral value
/// (-1 for ids and contexts, false for queries).
///
/// GUI thread only. Observers are held by plain pointer; their registrations end when the
/// returned `ObserverRegistration` dies.
class CommandRegistry {
public:
    CommandRegistry() = delete;

    /// Makes `ProjectRegistry::create` and `remove` create and remove the projects' stacks.
    /// Every program that uses the command layer calls this once at start-up, before its first
    /// project (the project registry refuses to create projects before); calling it again is
    /// harmless.
    static void installProjectHooks();

    static std::optional<std::shared_ptr<CommandStack>>
    findCommandStack(const std::shared_ptr<Project>& project);
    /// Creates the project's stack, replacing an earlier one.
    static void createCommandStack(const std::shared_ptr<Project>& project);
    /// Forgets the project's stack; it dies with its last holder.
    static void removeCommandStack(const std::shared_ptr<Project>& project);

    /// The project whose stack application-level undo and redo use.
    static std::shared_ptr<Project> getUsedProject();
    /// A new group id: 1, 2, 3, ... (never reused).
    static int getGroupId();

    /// Hands a new command about to run to the project's stack; gives it back when there is
    /// none.
    [[nodiscard]] static std::unique_ptr<Command>
    appendRedo(const std::shared_ptr<Project>& project, std::unique_ptr<Command> command);
    /// Records an inverse on the project's stack; without a stack it dies at once.
    static void appendUndo(const std::shared_ptr<Project>& project,
                           std::unique_ptr<Command> inverse);
    static int requestId(const std::shared_ptr<Project>& project);
    static void freeId(const std::shared_ptr<Project>& project);
    static int getContext(const std::shared_ptr<Project>& project);
    static void setContext(const std::shared_ptr<Project>& project, int context);
    static bool undoHasContext(const std::shared_ptr<Project>& project, int context);
    static void undo(const std::shared_ptr<Project>& project);
    static void redo(const std::shared_ptr<Project>& project);
    static bool canUndo(const std::shared_ptr<Project>& project);
    static bool canRedo(const std::shared_ptr<Project>& project);
    /// True while the project's stack undoes a step (changes then come back through inverses).
    static bool isUndoing(const std::shared_ptr<Project>& project);
    /// false after a save (or a snapshot) that leaves the project clean; true marks it changed
    /// until the next false.
    static void setDirty(const std::shared_ptr<Project>& project, bool dirty);
    static void cleanUp(const std::shared_ptr<Project>& project);

    // The same on the used project.
    static void undo();
    static void redo();
    static bool canUndo();
    static bool canRedo();
    static void setDirty(bool dirty);
    /// Forgets the history of the active project (not the used one).
    static void cleanUp();

    /// Adds the observer with its subscription, or replaces the subscription of an observer
    /// already registered. It stays registered while the returned registration lives (keep it
    /// as a member) or until `deregisterObserver`.
    [[nodiscard]] static ObserverRegistration enregisterObserver(CommandObserver& observer,
                                                                 const Subscription& subscription);
    [[nodiscard]] static ObserverRegistration enregisterObserver(CommandStackObserver& observer,
                                                                 const Subscription& subscription);
    /// true: only projects in use (state `ACTIVE_READY`); false: every project.
    [[nodiscard]] static ObserverRegistration enregisterObserver(CommandObserver& observer,
                                                                 bool activeOnly);
    [[nodiscard]] static ObserverRegistration enregisterObserver(CommandStackObserver& observer,
                                                                 bool activeOnly);
    static void deregisterObserver(CommandObserver& observer);
    static void deregisterObserver(CommandStackObserver& observer);

    /// Delivers the event to the observers whose subscription accepts its project, then deletes
    /// it. An observer deregistered by an earlier observer during the delivery is not called.
    static void notifyAndTakeOwnership(CommandEvent* event);
    static void notifyAndTakeOwnership(CommandStackEvent* event);

    /// Application-level undo and redo now use the project's stack (not for the active project
    /// or the project already used); sends DEFAULT_STACK_CHANGED with that stack.
    static void setDefaultStackFor(const std::shared_ptr<Project>& project);
    /// Back to the active project's stack; sends DEFAULT_STACK_CHANGED with it.
    static void unsetDefaultStack();
};
